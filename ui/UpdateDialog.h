#pragma once

#include "ui/Dialog.h"

#include <QString>

#include <memory>

namespace Ui {
class UpdateDialog;
}

/// The small modal dialog that offers a new version: update now, not now,
/// skip this version, or read the change log (which leaves the dialog open).
/// Every choice button accepts the dialog; closing it without a button rejects
/// it. Made by the update offer the launcher shows (RunHooks::offerUpdate),
/// always without a parent. GUI thread.
class UpdateDialog : public Dialog
{
    Q_OBJECT

public:
    enum Choice { UpdateNow = 0, NotNow = 1, SkipVersion = 2 };

    /// `parent` is ignored: the dialog is its own window.
    explicit UpdateDialog(QWidget *parent);
    ~UpdateDialog() override;

    /// Shows `version` in the label's text.
    void setVersion(const QString &version);
    /// The button that accepted the dialog; UpdateNow until one did.
    int choice() const { return m_choice; }

public slots:
    void yes();
    void notNow();
    void skipVersion();
    /// Opens changeLogUrl() with the desktop's web browser.
    void showChangeLog();

private:
    std::unique_ptr<Ui::UpdateDialog> m_ui;
    QString m_labelTemplate;
    int m_choice = UpdateNow;
};

/// Sets this folder's RunHooks: the update offer: an UpdateDialog over the window. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installUpdateOffer();
