#pragma once

#include "ui/Dialog.h"

#include <QPointer>
#include <QString>

#include <QQuickItem>

namespace Ui {
class CloudAccountDialog;
}

/// The small modal dialog that adds or edits one cloud account of the
/// settings dialog: its name, its drive type, whether the content browser
/// lists it, whether it is logged out when the program closes and after how
/// many hours without use (1 to 12, picked on a QML tumbler).
///
/// It only edits values: the caller fills it with the setters, runs exec()
/// and on QDialog::Accepted reads the getters. It stores, logs in or logs out
/// nothing. Texts are translated in the context "CloudAccountDialog".
/// Made without a Qt parent, as a local object. GUI thread only.
class CloudAccountDialog : public Dialog
{
    Q_OBJECT

public:
    /// `parent` is not used: the dialog is a top-level window.
    explicit CloudAccountDialog(QWidget *parent = nullptr);
    ~CloudAccountDialog() override;

    QString driveName() const;
    void setDriveName(const QString &name);
    /// 2 (OneDrive) when the second entry is selected, else 1 (Google Drive).
    int driveType() const;
    /// 1 selects Google Drive, 2 OneDrive; other values change nothing.
    void setDriveType(int type);
    bool showInContentBrowser() const;
    void setShowInContentBrowser(bool show);
    bool autoLogOut() const;
    void setAutoLogOut(bool autoLogOut);
    /// 0 while the inactivity box is unchecked, else the tumbler's hours.
    int inactiveHoursLogOut() const;
    /// 0 or less unchecks the inactivity box; otherwise checks it and turns
    /// the tumbler to the hours.
    void setInactiveHoursLogOut(int hours);

    /// The form; owned by the dialog.
    Ui::CloudAccountDialog *form() const { return ui; }
    /// The tumbler's QML root; null when HourTumbler.qml did not load.
    QQuickItem *tumblerRoot() const { return m_tumblerRoot; }

    /// The name box gets the keyboard above it; other widgets none.
    int keyboardPlacement(QWidget *widget) override;

private slots:
    /// Shows the tumbler while the inactivity box is checked.
    void inactiveHoursToggled(int state);

private:
    Ui::CloudAccountDialog *ui;
    QPointer<QQuickItem> m_tumblerRoot;
};
