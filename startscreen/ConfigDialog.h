#pragma once

#include "ui/Dialog.h"

#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QSize>
#include <QString>

#include <functional>

class QStandardItem;
class QStandardItemModel;
class CloudAccount;
class CloudAccountDialog;
struct SearchProviders;

namespace Ui {
class ConfigDialog;
}

/// The modal settings dialog of the start screen's "Configure" entry, with
/// the pages Settings, Video, Cloud, Search, E-mail and About.
///
/// The constructor copies the current settings into the widgets; the dialog
/// writes no setting while it runs. After QDialog::Accepted the caller reads
/// the getters and stores the values itself, and runs writeSearchProviders()
/// and, when cloudAccountsModified(), applyCloudAccounts(). The one thing
/// that acts at once is an account log-out: it clears the account's tokens
/// and saves the settings, so the log-out holds whether the dialog is
/// accepted or not, and after a crash as well.
///
/// OK is refused with a message while the two PIN boxes differ or hold other
/// than 4 digits (both left as they were, or both emptied, keeps the PIN).
/// The boxes show the PIN's text only where the key store keeps it; a PIN set
/// without it leaves them empty with the hint "PIN set".
///
/// When this computer has no key store (CredentialStore::probeSessionOnly),
/// the E-mail page says so beside the password and the Cloud page above the
/// accounts: those secrets last only until the program ends.
///
/// Texts are translated in the context "ConfigDialog". GUI thread only.
class ConfigDialog : public Dialog
{
    Q_OBJECT

public:
    /// `owner` (the start screen) is not the Qt parent: the dialog is a
    /// top-level window; the caller centres it on the owner.
    explicit ConfigDialog(QWidget *owner = nullptr);
    ~ConfigDialog() override;

    QString uiLanguage() const;
    double lineWidth() const;
    QColor lineColor() const;
    bool startScreenWater() const;
    bool systemKeyboard() const;
    bool suppressClickSynthesis() const;
    /// 0 off, 1 moderate, 2 active.
    int searchFilter() const;
    /// With "/" separators.
    QString saveLocation() const;
    QString exportLocation() const;
    /// True when both PIN boxes hold the same 4 digits, other than the PIN
    /// they were filled with: only then does the caller set the PIN.
    bool lockScreenPinChanged() const;
    /// The PIN typed in both boxes when lockScreenPinChanged(), else the
    /// stored PIN's text (empty when it is not known, see lockScreenPassword()
    /// of the settings).
    QString lockScreenPassword() const;
    QSize videoRecordingSize() const;
    bool directSound() const;
    QString videoHttpProxy() const;
    QString emailServer() const;
    QString emailAddress() const;
    QString emailPassword() const;
    /// 0 when the box holds no decimal number.
    int emailPort() const;
    /// 0 plain, 1 SSL, 2 TLS.
    int emailEncryption() const;
    /// The template with "\n" line breaks; the stored text itself while the
    /// box was not changed.
    QString taskTemplate() const;
    bool emailWhenAssigned() const;
    bool emailWhenUnassigned() const;
    /// True after any accepted add, edit or remove of an account row.
    bool cloudAccountsModified() const { return m_cloudAccountsModified; }

    /// Writes the Search page into `record` (podcasts is left alone).
    void writeSearchProviders(SearchProviders *record) const;
    /// Writes the account rows into the settings' cloudAccounts(): edited
    /// accounts keep their tokens, removed ones leave the list, new rows
    /// become new accounts without tokens.
    void applyCloudAccounts();

    /// Validates the PIN boxes before accepting (see the class note).
    void accept() override;

    /// The form; owned by the dialog.
    Ui::ConfigDialog *form() const { return ui; }
    QStandardItemModel *accountsModel() const { return m_accountsModel; }

    /// Every line edit gets the keyboard above it; nothing else gets one.
    int keyboardPlacement(QWidget *widget) override;

    /// How a folder button asks for a folder: returns the chosen path, empty
    /// when cancelled. The default runs the file browser; tests replace it
    /// (an empty function restores the default).
    static void setFolderChooser(std::function<QString()> chooser);
    /// The build file of the About page; empty: "buildnr.txt" in the
    /// program's folder.
    static void setBuildFilePath(const QString &path);

private slots:
    void lineWidthChanged(int value);
    void lineColorChanged(const QColor &value);
    void selectSaveLocation();
    void selectExportLocation();
    void addCloudAccount();
    void editCloudAccount();
    void removeCloudAccount();
    void cloudLogOut();
    void accountDoubleClicked(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectSignals();
    void fillSettingsTab();
    void fillVideoTab();
    void fillCloudTab();
    void fillSearchTab();
    void fillEmailTab();
    void fillAboutTab();
    void showSecretNotices(bool sessionOnly);
    void appendScrollBarStyle();
    void editAccount(const QModelIndex &index);
    static void writeDialogToRow(const CloudAccountDialog &dialog, QStandardItem *row);
    static void applyRowToAccount(const QStandardItem *row, CloudAccount *account);
    static QString chooseFolder();
    /// The document text with paragraph and line separators as "\n".
    QString templateText() const;

    Ui::ConfigDialog *ui;
    bool m_scrollStyleAppended = false;
    QStandardItemModel *m_accountsModel = nullptr;
    bool m_cloudAccountsModified = false;
    QList<int> m_removedAccounts;
    QStandardItemModel *m_languageModel = nullptr;
    QStandardItemModel *m_sizeModel = nullptr;
    /// The stored template and the box's text right after filling it.
    QString m_storedTemplate;
    QString m_filledTemplate;
    /// The PIN's text the boxes were filled with (empty when not known).
    QString m_filledPin;
};
