#pragma once

#include "ui/Dialog.h"

#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QVBoxLayout;

/// A choice among map types, one entry per type of every installed map
/// provider ("<provider>: <type>"). Given its entries with setEntries(), run
/// with exec(); selectedIndex() is the chosen row. No command opens it yet:
/// the map's provider button cycles the types of the map's own provider.
/// GUI thread.
class MapTypeDialog : public Dialog
{
    Q_OBJECT

public:
    explicit MapTypeDialog(QWidget *parent = nullptr);

    /// Lists the entries and selects the first.
    void setEntries(const QStringList &entries);
    /// The row chosen, -1 with no entries.
    int selectedIndex() const;

private:
    void setupUi();
    void retranslateUi();

    QVBoxLayout *m_verticalLayout = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_mapTypesBox = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
