#pragma once

#include "ui/Dialog.h"

#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

/// The small dialog in which the user types an address to look up on a map.
///
/// Made without a parent on the map's stack and run with exec(); OK, or
/// Return in the text box (100 ms later), accepts; Cancel and the close
/// button reject. The text is handed back as typed, empty included. The
/// on-screen keyboard shows below the text box. GUI thread.
class MapSearchDialog : public Dialog
{
    Q_OBJECT

public:
    /// How long after Return the dialog is accepted, in ms.
    static constexpr int acceptDelayMs = 100;

    explicit MapSearchDialog(QWidget *parent = nullptr);
    ~MapSearchDialog() override;

    QString address() const;
    int keyboardPlacement(QWidget *widget) override;

private:
    void setupUi();
    void retranslateUi();

    QVBoxLayout *m_verticalLayout = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_textBox = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
