/*
 * Copies the stored settings into the widgets of a tabbed form and gives the edited values back
 * through getters that read those widgets. Account changes are kept in the rows of
 * m_accountsModel, where a row made from a stored account remembers its index in cloudAccounts()
 * and a row added here has none. applyCloudAccounts() later uses these indexes to update, remove
 * and append accounts, so the account list must keep its order while the dialog is open. accept()
 * holds the dialog open until the PIN boxes are acceptable. Logging out works on the live account
 * at once instead of on its row.
 */
#include "startscreen/ConfigDialog.h"

#include "app/Clock.h"
#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Edition.h"
#include "app/GlobalConstants.h"
#include "app/SearchProviders.h"
#include "app/Settings.h"
#include "files/CloudAccountDelegate.h"
#include "files/CloudAccountDialog.h"
#include "files/CloudDrive.h"
#include "files/FileBrowser.h"
#include "ui/MessageBox.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/VirtualKeyboard.h"

#include "ui_ConfigDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <utility>

namespace {

// Data kept on an account row beside its text, icon and check state. Qt::UserRole itself holds the
// drive type, so these start one above it. kAccountIndexRole is unset on a row added in this
// dialog.
constexpr int kAccountIndexRole = Qt::UserRole + 1;
constexpr int kAutoLogOutRole = Qt::UserRole + 2;
constexpr int kInactiveHoursRole = Qt::UserRole + 3;

// End of the last account edit that a double click opened (Clock time, ms);
// double clicks closer to it than this are taken as the dialog's own echo.
qint64 s_lastDoubleClickEdit = 0;
constexpr qint64 kDoubleClickGuardMs = 500;

// The chooser lives in a function-local static, so it is built on first use and shared by every
// dialog. It is returned by reference so that setFolderChooser() can assign to it.
std::function<QString()> &folderChooserOverride()
{
    static std::function<QString()> chooser;
    return chooser;
}

QString &buildFileOverride()
{
    static QString path;
    return path;
}

// Every type other than Google Drive gets the OneDrive icon.
QIcon driveIcon(int driveType)
{
    return QIcon(driveType == CloudAccount::GoogleDriveType
                     ? QStringLiteral(":/icons/svg/filebrowser_google_drive.svg")
                     : QStringLiteral(":/icons/svg/filebrowser_one_drive.svg"));
}

bool isPin(const QString &text)
{
    // The validator on the PIN boxes lets 0 to 4 digits through, so "12" can be typed and has to
    // be turned down here. The pattern is static and so built just once.
    static const QRegularExpression pin(QStringLiteral("^[0-9]{4}$"));
    return pin.match(text).hasMatch();
}

// The file browser asks for a folder in its folder mode once it has one; a
// browser without modes can only be shown, and then gives no folder.
template <class Browser>
auto runFolderBrowser(Browser &browser, int) -> decltype(browser.setMode(5), browser.selectedPath())
{
    // The mode is set before exec() because exec() blocks until the browser closes. Its result is
    // not looked at, so a caller sees a cancelled choice only as an empty path.
    browser.setMode(5);
    browser.exec();
    return browser.selectedPath();
}

// Fallback picked by overload resolution. The caller passes 0, an int, so the overload above is
// the better match as long as its decltype compiles. For a Browser without setMode() or
// selectedPath() that overload drops out, and 0 converts to long to land here.
template <class Browser>
QString runFolderBrowser(Browser &browser, long)
{
    browser.exec();
    return QString();
}

} // namespace

ConfigDialog::ConfigDialog(QWidget *)
    : Dialog(nullptr)
    , ui(new Ui::ConfigDialog)
{
    // Creates the widgets; everything below reaches them through ui, so this has to come first.
    ui->setupUi(this);
    setupDialog();

    // The view takes ownership of the new bar and deletes the one it had.
    ui->listView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, ui->listView));
    ui->videoSizeView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, ui->videoSizeView));

    // Only digits reach the lock pad, so only digits are taken here.
    for (QLineEdit *box : {ui->passwordBox, ui->confirmPasswordBox})
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), box));

    // Connected before the pages are filled, so a slider value that changes during filling already
    // reaches lineWidthChanged().
    connectSignals();
    fillSettingsTab();
    fillVideoTab();
    fillCloudTab();
    fillSearchTab();
    fillEmailTab();
    fillAboutTab();
    // Asked once the pages are filled: by then the secrets have been read.
    showSecretNotices(CredentialStore::instance().probeSessionOnly());

    keyboard = new VirtualKeyboard(this);
}

ConfigDialog::~ConfigDialog()
{
    // Closing the window moves the focus; by then this is no longer a
    // Dialog, so the focus must not reach widgetFocused any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The keyboard is a child of this dialog. Deleting it here takes it off the child list, so
    // QObject does not delete it again, and the null keeps later teardown from meeting a dangling
    // pointer.
    delete keyboard;
    keyboard = nullptr;
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void ConfigDialog::connectSignals()
{
    connect(ui->lineWidthSlider, &QSlider::valueChanged, this, &ConfigDialog::lineWidthChanged);
    connect(ui->colorSpectrum, &ColorSpectrum::colorChanged, this, &ConfigDialog::lineColorChanged);
    connect(ui->saveLocationBtn, &QToolButton::clicked, this, &ConfigDialog::selectSaveLocation);
    connect(ui->exportLocationBtn, &QToolButton::clicked, this, &ConfigDialog::selectExportLocation);
    connect(ui->addCloudAccountBtn, &QPushButton::clicked, this, &ConfigDialog::addCloudAccount);
    connect(ui->editCloudAccountBtn, &QPushButton::clicked, this, &ConfigDialog::editCloudAccount);
    connect(ui->removeCloudAccountBtn, &QPushButton::clicked, this, &ConfigDialog::removeCloudAccount);
    connect(ui->cloudLogOutBtn, &QPushButton::clicked, this, &ConfigDialog::cloudLogOut);
    connect(ui->accountsView, &QListView::doubleClicked, this, &ConfigDialog::accountDoubleClicked);
    // accept() is virtual, so this runs ConfigDialog::accept() and its PIN check although QDialog
    // is named.
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // This signal reports focus changes in the whole application, not just in this window. The
    // connection would last until the QObject part is destroyed, which is why the destructor cuts
    // it by hand.
    connect(qApp, &QApplication::focusChanged, this, &ConfigDialog::widgetFocused);
}

void ConfigDialog::fillSettingsTab()
{
    m_languageModel = new QStandardItemModel(this);
    // The first entry has an empty code. A stored language that is not listed matches no row, and
    // currentRow then stays at 0, the default entry.
    const std::pair<const char *, const char *> languages[] = {
        {"(default)", ""}, {"English", "en-US"}, {"German", "de-DE"},
        {"French", "fr-FR"}, {"Italian", "it-IT"}, {"Dutch", "nl-NL"},
    };
    // The leading colons call the global settings function. Without them the member getter of the
    // same name would run and read the still empty list back. The same holds for the other calls
    // written this way in the fill methods.
    const QString current = ::uiLanguage();
    int currentRow = 0;
    for (const auto &language : languages) {
        auto *item = new QStandardItem(QString::fromLatin1(language.first));
        const QString code = QString::fromLatin1(language.second);
        item->setData(code, Qt::UserRole);
        // The row count before appending is the row this item is about to get: for "de-DE" two
        // rows are already there, so currentRow becomes 2.
        if (code == current)
            currentRow = m_languageModel->rowCount();
        m_languageModel->appendRow(item);
    }
    ui->listView->setModel(m_languageModel);
    ui->listView->setCurrentIndex(m_languageModel->index(currentRow, 0));

    const int width = int(defaultLineWidth()); // truncates toward zero
    ui->lineWidthSlider->setValue(width);
    const QColor color = defaultLineColor();
    ui->colorSpectrum->assignColor(color);
    // The slider clamps the width; the preview shows the stored one until moved.
    lineWidthChanged(width);
    // Called directly, so the preview takes the stored color without relying on assignColor() to
    // send a signal.
    lineColorChanged(color);

    ui->waterEffectCheck->setChecked(::startScreenWater());
    ui->systemKeyboardBox->setChecked(::systemKeyboard());
    ui->suppressClickSynthBox->setChecked(::suppressClickSynthesis());
    // Shown with the platform's separators, on Windows "C:\Docs" for "C:/Docs"; the getters turn
    // them back.
    ui->saveLocationBox->setText(QDir::toNativeSeparators(::saveLocation()));
    ui->exportLocationBox->setText(QDir::toNativeSeparators(::exportLocation()));
    // The PIN's text is known only where the key store keeps it; a PIN set
    // without it leaves the boxes empty (which keeps it) and says it is set.
    m_filledPin = ::lockScreenPassword();
    ui->passwordBox->setText(m_filledPin);
    ui->confirmPasswordBox->setText(m_filledPin);
    const LockPinState state = lockScreenPinState();
    // With the state Unknown no hint is shown either, since it cannot be said that a PIN exists.
    if (m_filledPin.isEmpty() && state != LockPinState::NotSet && state != LockPinState::Unknown)
        ui->passwordBox->setPlaceholderText(tr("PIN set"));
}

void ConfigDialog::showSecretNotices(bool sessionOnly)
{
    ui->emailSecretNoticeLbl->setVisible(sessionOnly);
    ui->cloudSecretNoticeLbl->setVisible(sessionOnly);
}

void ConfigDialog::fillVideoTab()
{
    m_sizeModel = new QStandardItemModel(this);
    const QSize current = ::videoRecordingSize();
    // A stored size missing from recordingResolutions leaves row 0 selected, and
    // videoRecordingSize() then returns the first entry's size.
    int currentRow = 0;
    for (const auto &entry : recordingResolutions) {
        auto *item = new QStandardItem(entry.second);
        item->setData(entry.first, Qt::UserRole);
        if (entry.first == current)
            currentRow = m_sizeModel->rowCount();
        m_sizeModel->appendRow(item);
    }
    ui->videoSizeView->setModel(m_sizeModel);
    ui->videoSizeView->setCurrentIndex(m_sizeModel->index(currentRow, 0));
    ui->directSoundBox->setChecked(::directSound());
    ui->httpProxyBox->setText(::videoHttpProxy());
}

void ConfigDialog::fillCloudTab()
{
    m_accountsModel = new QStandardItemModel(this);
    // The list is copied but its pointers still lead to the live accounts; they are only read
    // here.
    const auto accounts = cloudAccounts(); // a copy
    for (int i = 0; i < accounts.size(); ++i) {
        const CloudAccount *account = accounts.at(i).get();
        auto *row = new QStandardItem(account->driveName());
        row->setData(driveIcon(account->driveType()), Qt::DecorationRole);
        row->setData(account->showInContentBrowser() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        row->setData(account->driveType(), Qt::UserRole);
        // Ties the row to its account however the rows move. With three accounts, removing row 0
        // leaves rows 0 and 1, which still carry 1 and 2.
        row->setData(i, kAccountIndexRole);
        row->setData(account->autoLogOut(), kAutoLogOutRole);
        row->setData(account->inactiveHoursLogOut(), kInactiveHoursRole);
        m_accountsModel->appendRow(row);
    }
    ui->accountsView->setModel(m_accountsModel);
    // Standard items are editable by default, so a double click would otherwise open an in-place
    // editor as well as the account dialog.
    ui->accountsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->accountsView->setItemDelegate(new CloudAccountDelegate(ui->accountsView));
}

void ConfigDialog::fillSearchTab()
{
    // Any other value checks no button here and leaves the form's own preset in place.
    switch (::searchFilter()) {
    case 0: ui->offRadio->setChecked(true); break;
    case 1: ui->moderateRadio->setChecked(true); break;
    case 2: ui->activeRadio->setChecked(true); break;
    default: break;
    }
    const SearchProviders *providers = searchProviders();
    ui->cbBingDocuments->setChecked(providers->bingDocuments);
    ui->cbBingImages->setChecked(providers->bingImages);
    ui->cbEOL->setChecked(providers->eol);
    ui->cbNASA->setChecked(providers->nasa);
    ui->cbMuseum->setChecked(providers->museum);
    ui->cbWikipedia->setChecked(providers->wikipedia);
    ui->cbYouTube->setChecked(providers->youtube);

    const std::pair<QRadioButton *, QString> types[] = {
        {ui->photoRadio, QStringLiteral("Photo")},
        {ui->animatedGifRadio, QStringLiteral("AnimatedGif")},
        {ui->clipartRadio, QStringLiteral("Clipart")},
        {ui->lineRadio, QStringLiteral("Line")},
        {ui->transparentRadio, QStringLiteral("Transparent")},
    };
    // An empty or unknown type shows as "all", and writeSearchProviders() then writes it back as
    // an empty string.
    QRadioButton *typeRadio = ui->allRadio;
    for (const auto &type : types) {
        if (type.second == providers->bingImageType)
            typeRadio = type.first;
    }
    typeRadio->setChecked(true);
}

void ConfigDialog::fillEmailTab()
{
    ui->emailServerBox->setText(::emailServer());
    ui->emailAddressBox->setText(::emailAddress());
    ui->emailPasswordBox->setText(::emailPassword());
    ui->emailPortBox->setText(QString::number(::emailPort(), 10));
    switch (::emailEncryption()) {
    case 0: ui->emailUnencryptedRadio->setChecked(true); break;
    case 1: ui->emailSslRadio->setChecked(true); break;
    case 2: ui->emailTlsRadio->setChecked(true); break;
    default: break;
    }
    m_storedTemplate = ::taskTemplate();
    ui->taskEmailTemplateBox->setPlainText(m_storedTemplate);
    // Must be read back after setPlainText() and before the user can type. The document does not
    // keep the original line ends: a stored "a\r\nb" comes back as "a\nb", which would look like
    // an edit if it were compared with the stored text.
    m_filledTemplate = templateText();
    ui->emailAssignedCheck->setChecked(::emailWhenAssigned());
    ui->emailUnassignedCheck->setChecked(::emailWhenUnassigned());
}

void ConfigDialog::fillAboutTab()
{
    ui->editionNameLbl->setText(edition->productName());
    const QString path = buildFileOverride().isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/buildnr.txt")
                             : buildFileOverride();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        // The first line of the file is the build number and the second the version. In a file
        // with one line the second read gives a null string, so the version label is empty.
        ui->buildNumLbl->setText(stream.readLine());
        ui->versionNumLbl->setText(stream.readLine());
        file.close();
    } else {
        // Clears whatever text the form gave the labels, so a missing file does not show a made-up
        // number.
        ui->buildNumLbl->setText(QString());
        ui->versionNumLbl->setText(QString());
    }
    // The address goes into the label's link markup, where a raw quote or ampersand could break
    // the tag.
    const QString url = privacyPolicyUrl().toHtmlEscaped();
    // The form's text holds the link with "%1" for the address.
    ui->privacyPolicyLbl->setText(ui->privacyPolicyLbl->text().arg(url));
}

QString ConfigDialog::uiLanguage() const
{
    // With no current row the index is invalid and its data is empty, which gives the empty code
    // of the default entry.
    return ui->listView->currentIndex().data(Qt::UserRole).toString();
}

double ConfigDialog::lineWidth() const { return double(ui->lineWidthSlider->value()); }

QColor ConfigDialog::lineColor() const { return ui->colorSpectrum->color(); }

bool ConfigDialog::startScreenWater() const { return ui->waterEffectCheck->isChecked(); }

bool ConfigDialog::systemKeyboard() const { return ui->systemKeyboardBox->isChecked(); }

bool ConfigDialog::suppressClickSynthesis() const { return ui->suppressClickSynthBox->isChecked(); }

int ConfigDialog::searchFilter() const
{
    if (ui->offRadio->isChecked())
        return 0;
    if (ui->moderateRadio->isChecked())
        return 1;
    // Stands for the active button and also for the case that none of the three is checked.
    return 2;
}

QString ConfigDialog::saveLocation() const { return QDir::fromNativeSeparators(ui->saveLocationBox->text()); }

QString ConfigDialog::exportLocation() const { return QDir::fromNativeSeparators(ui->exportLocationBox->text()); }

bool ConfigDialog::lockScreenPinChanged() const
{
    const QString pin = ui->passwordBox->text();
    // With "1234" filled in, "5678" in both boxes is a change, while "1234" in both, or "5678" and
    // "567", is not. When the stored PIN's text is unknown, m_filledPin is empty, so retyping that
    // same PIN counts as a change.
    return pin == ui->confirmPasswordBox->text() && isPin(pin) && pin != m_filledPin;
}

QString ConfigDialog::lockScreenPassword() const
{
    return lockScreenPinChanged() ? ui->passwordBox->text() : m_filledPin;
}

QSize ConfigDialog::videoRecordingSize() const
{
    // Without a current row this is an invalid QSize.
    return ui->videoSizeView->currentIndex().data(Qt::UserRole).toSize();
}

bool ConfigDialog::directSound() const { return ui->directSoundBox->isChecked(); }

QString ConfigDialog::videoHttpProxy() const { return ui->httpProxyBox->text(); }

QString ConfigDialog::emailServer() const { return ui->emailServerBox->text(); }

QString ConfigDialog::emailAddress() const { return ui->emailAddressBox->text(); }

QString ConfigDialog::emailPassword() const { return ui->emailPasswordBox->text(); }

int ConfigDialog::emailPort() const { return ui->emailPortBox->text().toInt(nullptr, 10); }

int ConfigDialog::emailEncryption() const
{
    if (ui->emailSslRadio->isChecked())
        return 1;
    if (ui->emailTlsRadio->isChecked())
        return 2;
    // Also the answer when none of the three buttons is checked.
    return 0;
}

QString ConfigDialog::templateText() const
{
    // The raw text keeps what was typed (non-breaking spaces too) but marks
    // line breaks with the Unicode separators, which would break tags and
    // style rules spread over lines in the HTML file.
    QString text = ui->taskEmailTemplateBox->document()->toRawText();
    // A new paragraph, made by Enter, is U+2029 in the raw text; a line break inside a paragraph,
    // made by Shift+Enter, is U+2028. Both become "\n", so the two cannot be told apart
    // afterwards.
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

QString ConfigDialog::taskTemplate() const
{
    // The comparison is by content, so text that was typed and then taken back also counts as
    // untouched.
    const QString text = templateText();
    // Untouched, the stored text comes back as it was (line ends and all),
    // so OK does not rewrite the file.
    return text == m_filledTemplate ? m_storedTemplate : text;
}

bool ConfigDialog::emailWhenAssigned() const { return ui->emailAssignedCheck->isChecked(); }

bool ConfigDialog::emailWhenUnassigned() const { return ui->emailUnassignedCheck->isChecked(); }

void ConfigDialog::writeSearchProviders(SearchProviders *record) const
{
    record->bingDocuments = ui->cbBingDocuments->isChecked();
    record->bingImages = ui->cbBingImages->isChecked();
    record->eol = ui->cbEOL->isChecked();
    record->nasa = ui->cbNASA->isChecked();
    record->museum = ui->cbMuseum->isChecked();
    record->wikipedia = ui->cbWikipedia->isChecked();
    record->youtube = ui->cbYouTube->isChecked();
    const std::pair<QRadioButton *, const char *> types[] = {
        {ui->photoRadio, "Photo"}, {ui->animatedGifRadio, "AnimatedGif"},
        {ui->clipartRadio, "Clipart"}, {ui->lineRadio, "Line"},
        {ui->transparentRadio, "Transparent"},
    };
    // Cleared first, so the type stays empty when none of the listed buttons is checked, as with
    // allRadio.
    record->bingImageType.clear();
    for (const auto &type : types) {
        if (type.first->isChecked()) {
            record->bingImageType = QString::fromLatin1(type.second);
            break;
        }
    }
}

// Copies the fields the account dialog can edit and nothing else, which is how an existing account
// keeps its tokens.
void ConfigDialog::applyRowToAccount(const QStandardItem *row, CloudAccount *account)
{
    account->setDriveName(row->data(Qt::DisplayRole).toString());
    account->setDriveType(row->data(Qt::UserRole).toInt());
    account->setAutoLogOut(row->data(kAutoLogOutRole).toBool());
    account->setInactiveHoursLogOut(row->data(kInactiveHoursRole).toInt());
    // Qt::Unchecked is 0 and Qt::Checked is 2, so any nonzero state means shown.
    account->setShowInContentBrowser(row->data(Qt::CheckStateRole).toInt() != 0);
}

// Works in three passes: update, remove, append. The updates come first because the rows hold
// indexes from the time the page was filled, and a removal shifts them. Run it once per dialog:
// neither the row indexes nor m_removedAccounts are renewed, so a second call would remove and
// append again.
void ConfigDialog::applyCloudAccounts()
{
    // A reference this time, unlike in fillCloudTab(), because the live list is to change.
    auto &accounts = cloudAccounts();
    for (int r = 0; r < m_accountsModel->rowCount(); ++r) {
        const QStandardItem *row = m_accountsModel->item(r);
        const QVariant index = row->data(kAccountIndexRole);
        // The range check skips a row whose index no longer fits the list.
        if (index.isValid() && index.toInt() >= 0 && index.toInt() < accounts.size())
            applyRowToAccount(row, accounts.at(index.toInt()).get());
    }
    QList<int> removed = m_removedAccounts;
    std::sort(removed.begin(), removed.end());
    // Goes from the highest index down, so a removal does not shift those still to come. With
    // accounts A, B, C, D and removals 0 and 2, C goes first and then A, leaving B and D; going
    // upwards, index 2 would hit D after A was gone.
    for (int i = removed.size() - 1; i >= 0; --i) {
        const int index = removed.at(i);
        if (index >= 0 && index < accounts.size())
            accounts.removeAt(index);
    }
    for (int r = 0; r < m_accountsModel->rowCount(); ++r) {
        const QStandardItem *row = m_accountsModel->item(r);
        // A valid index marks an account handled in the first pass; the rows left over were added
        // in this dialog.
        if (row->data(kAccountIndexRole).isValid())
            continue;
        auto account = makeSharedCloudAccount();
        applyRowToAccount(row, account.get());
        accounts.append(account);
    }
}

void ConfigDialog::accept()
{
    const QString pin = ui->passwordBox->text();
    const QString confirm = ui->confirmPasswordBox->text();
    // Both boxes emptied, or left with the stored PIN, keep the stored PIN.
    const bool keep = (pin.isEmpty() && confirm.isEmpty()) || (pin == m_filledPin && confirm == m_filledPin);
    // A mismatch is reported before a wrong length. With "1234" stored, "1234" and "" gives the
    // mismatch text, while "12" in both boxes gives the one about 4 digits.
    if (!keep && (pin != confirm || !isPin(pin))) {
        MessageBox box(this);
        box.setWindowTitle(tr("Lock screen PIN"));
        box.setText(pin != confirm ? tr("The two PIN boxes do not match. Type the same 4 digits in both.")
                                   : tr("The PIN must have exactly 4 digits."));
        centerOnParent(&box, this);
        box.exec();
        // OK can be pressed from another page, so the page with the boxes is brought to the front
        // before the focus goes there.
        ui->tabWidget->setCurrentWidget(ui->settingsTab);
        ui->passwordBox->setFocus();
        // Leaving without Dialog::accept() keeps the dialog open with everything typed so far.
        return;
    }
    Dialog::accept();
}

void ConfigDialog::lineWidthChanged(int value)
{
    // The minimum height keeps the layout from squeezing the preview line below the chosen width;
    // resize() makes the new height visible at once.
    ui->line->setMinimumHeight(value);
    ui->line->resize(ui->line->width(), value);
    ui->line->setMidLineWidth(value);
}

void ConfigDialog::lineColorChanged(const QColor &value)
{
    // name() gives "#rrggbb" without alpha, so pure red becomes "background-color: #ff0000;".
    ui->line->setStyleSheet(QStringLiteral("background-color: %1;").arg(value.name()));
}

QString ConfigDialog::chooseFolder()
{
    // The first pair of parentheses fetches the stored function, the second calls it. An empty
    // std::function tests false and falls through to the browser.
    if (folderChooserOverride())
        return folderChooserOverride()();
    FileBrowser browser(nullptr);
    return runFolderBrowser(browser, 0);
}

void ConfigDialog::selectSaveLocation()
{
    const QString path = chooseFolder();
    if (!path.isEmpty())
        ui->saveLocationBox->setText(QDir::toNativeSeparators(path));
}

void ConfigDialog::selectExportLocation()
{
    const QString path = chooseFolder();
    if (!path.isEmpty())
        ui->exportLocationBox->setText(QDir::toNativeSeparators(path));
}

// Leaves kAccountIndexRole alone on purpose of both callers: an edited row stays tied to its
// account, and a new row stays without an index, which is how applyCloudAccounts() knows it as
// new.
void ConfigDialog::writeDialogToRow(const CloudAccountDialog &dialog, QStandardItem *row)
{
    row->setData(dialog.driveName(), Qt::DisplayRole);
    row->setData(dialog.driveType(), Qt::UserRole);
    row->setData(dialog.autoLogOut(), kAutoLogOutRole);
    row->setData(dialog.inactiveHoursLogOut(), kInactiveHoursRole);
    row->setData(dialog.showInContentBrowser() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // The icon follows from the type, so it is renewed here in case an edit changed the type.
    row->setData(driveIcon(dialog.driveType()), Qt::DecorationRole);
}

void ConfigDialog::addCloudAccount()
{
    CloudAccountDialog dialog(nullptr);
    centerOnParent(&dialog, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Made only after the dialog was accepted, so a cancel leaves nothing to free; appendRow()
    // passes the item to the model.
    auto *row = new QStandardItem;
    writeDialogToRow(dialog, row);
    m_accountsModel->appendRow(row);
    m_cloudAccountsModified = true;
}

void ConfigDialog::editAccount(const QModelIndex &index)
{
    // Null for an index that does not belong to an item of this model.
    QStandardItem *row = m_accountsModel->itemFromIndex(index);
    if (!row)
        return;
    CloudAccountDialog dialog(nullptr);
    dialog.setDriveName(row->data(Qt::DisplayRole).toString());
    dialog.setDriveType(row->data(Qt::UserRole).toInt());
    dialog.setAutoLogOut(row->data(kAutoLogOutRole).toBool());
    dialog.setInactiveHoursLogOut(row->data(kInactiveHoursRole).toInt());
    dialog.setShowInContentBrowser(row->data(Qt::CheckStateRole).toInt() != 0);
    centerOnParent(&dialog, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The row is written only after acceptance, so a cancelled edit leaves both it and the
    // modified flag as they were.
    writeDialogToRow(dialog, row);
    m_cloudAccountsModified = true;
}

void ConfigDialog::editCloudAccount()
{
    const QModelIndex current = ui->accountsView->currentIndex();
    if (current.isValid())
        editAccount(current);
}

void ConfigDialog::accountDoubleClicked(const QModelIndex &index)
{
    // If the last edit ended at 10000, a double click at 10300 is dropped and one at 10500 is
    // taken, as 500 is not below the limit.
    if (Clock::nowMs() - s_lastDoubleClickEdit < kDoubleClickGuardMs)
        return;
    editAccount(index);
    // editAccount() returns once its dialog has closed, so the time is that of the closing, not of
    // the double click.
    s_lastDoubleClickEdit = Clock::nowMs();
}

void ConfigDialog::removeCloudAccount()
{
    const QModelIndex current = ui->accountsView->currentIndex();
    if (!current.isValid())
        return;
    MessageBox box(this);
    box.setWindowTitle(tr("Remove account"));
    box.setText(tr("Are you sure you want to remove this account?"));
    box.setButtonTexts(tr("Yes"), tr("No"));
    centerOnParent(&box, this);
    if (box.exec() != QDialog::Accepted)
        return;
    // Read before removeRow(), after which this index no longer stands for the removed row. A row
    // added here has no index and simply disappears, while a stored account is noted for
    // applyCloudAccounts().
    const QVariant index = current.data(kAccountIndexRole);
    if (index.isValid())
        m_removedAccounts.append(index.toInt());
    m_accountsModel->removeRow(current.row());
    m_cloudAccountsModified = true;
}

void ConfigDialog::cloudLogOut()
{
    const QModelIndex current = ui->accountsView->currentIndex();
    if (!current.isValid())
        return;
    const QVariant index = current.data(kAccountIndexRole);
    if (!index.isValid())
        return; // added here: no account, nothing signed in yet
    const auto &accounts = cloudAccounts();
    if (index.toInt() < 0 || index.toInt() >= accounts.size())
        return;
    // The live account, not the row, so edits to the row that are not yet applied play no part;
    // the message below shows the stored name. The modified flag stays as it is because no row
    // changes.
    CloudAccount *account = accounts.at(index.toInt()).get();
    if (CloudDrive *drive = account->drive()) {
        drive->logout();
    } else {
        // A type without a drive has no sign-in to end, but its tokens go too.
        account->setToken(QString());
        account->setRefreshToken(QString());
    }
    // The tokens leave the credential store now, not only at exit: a crash
    // or a power cut must not sign the teacher back in.
    saveSettings();

    MessageBox box(this);
    box.setWindowTitle(tr("Logged out"));
    box.setText(tr("Logged out from ") + account->driveName());
    centerOnParent(&box, this);
    box.exec();
}

int ConfigDialog::keyboardPlacement(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget))
        return 1;
    return Dialog::keyboardPlacement(widget);
}

void ConfigDialog::resizeEvent(QResizeEvent *event)
{
    // The plain widget handling: this dialog has no size grip.
    QWidget::resizeEvent(event);
    // Resizes come again and again; without the flag the sheet would be appended each time and the
    // style would keep growing.
    if (!m_scrollStyleAppended)
        appendScrollBarStyle();
}

void ConfigDialog::appendScrollBarStyle()
{
    const QString sheet = scrollbarsStyleSheet();
    // Added after the style the view already has, so the form's own rules stay in force beside the
    // scroll bar rules.
    ui->listView->setStyleSheet(ui->listView->styleSheet() + sheet);
    ui->videoSizeView->setStyleSheet(ui->videoSizeView->styleSheet() + sheet);
    m_scrollStyleAppended = true;
}

void ConfigDialog::setFolderChooser(std::function<QString()> chooser)
{
    // Holds for the whole process, not for one dialog, so a replacement stays until the next call.
    folderChooserOverride() = std::move(chooser);
}

// The path is read while the constructor fills the About page, so it has to be set before the
// dialog is made.
void ConfigDialog::setBuildFilePath(const QString &path) { buildFileOverride() = path; }
