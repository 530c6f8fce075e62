#include "app/Settings.h"

#include "app/AtomicFile.h"
#include "app/ConfigFile.h"
#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/PinVerifier.h"
#include "app/StringCipher.h"
#include "app/CloudAccount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

#include <atomic>

namespace {

const QString kDefaultEmailServer = QStringLiteral("smtp.gmail.com");
const QString kDefaultEmailAddress = QStringLiteral("your.name@gmail.com");

// ".invalid" never resolves: a deployment names its real page in app.config.
const QString kDefaultChangeLogUrl = QStringLiteral("https://www.kelpalumo.invalid/changelog");
const QString kDefaultPrivacyPolicyUrl = QStringLiteral("https://www.kelpalumo.invalid/privacy");
// The home pages of the two default bookmarks (added to an empty list).
const QString kDefaultGoogleBookmarkUrl = QStringLiteral("http://www.google.com");
const QString kDefaultBingBookmarkUrl = QStringLiteral("http://www.bing.com");
// Most samples per pixel the OpenGL scene may ask for.
constexpr int kMaxSceneSamples = 16;

constexpr qint64 kDefaultMaxUploadBytes = 512LL * 1024 * 1024;
constexpr int kDefaultSignalingPort = 8001;

// The lock screen PIN: its verifier (what app.config keeps), its text only
// where it is known.
struct LockPin
{
    LockPinState state = LockPinState::NotSet;
    PinVerifier verifier; // valid when Set or NotTypable
    QString text;         // set in this run, or read from the key store and matching
    bool textRead = false;    // the key store was asked for the text in this run
    bool textChanged = false; // set in this run: the key store gets it at the next save
    QJsonValue damaged{QJsonValue::Undefined}; // a record that could not be read, written back as it was
};

struct Values
{
    QString skippedUpdateVersion;
    // Empty: the built-in default (kept out of app.config, so the file does not
    // pin an old program folder).
    QString maintenanceToolPath;
    QString changeLogUrl;
    QString privacyPolicyUrl;
    // Empty: "osm".
    QString mapProvider;
    QJsonObject mapPluginParameters;
    QString googleBookmarkUrl;
    QString bingBookmarkUrl;
    QJsonArray defaultFeeds;
    QString uiLanguage;
    bool fullScreen = true;
    bool osxAdjustScrollbar = false;
    bool suppressClickSynthesis = false;
    bool startScreenWater = false;
    bool disableLogFile = false;
    bool lessonsImported = false;
    QString saveLocation;
    QString exportLocation;
    QString streetViewHost;
    // Empty: the first non-loopback IPv4 address.
    QString collaborationListenAddress;
    qint64 collaborationMaxUploadBytes = kDefaultMaxUploadBytes;
    QString videoHost;
    // Empty: the account service and the call relay are not set up.
    QString accountApiBaseUrl;
    QString signalingHost;
    int signalingPort = kDefaultSignalingPort;
    // Empty: video chat is not set up.
    QString videoChatPageUrl;
    int commandBarEdge = 3;
    bool systemKeyboard = false;
    bool directSound = false;
    bool openGLScene = false;
    int sceneSamples = 0;
    QSize videoRecordingSize{640, 480};
    QString videoHttpProxy;
    bool emailWhenAssigned = true;
    bool emailWhenUnassigned = true;
    double lineWidth = 10.0;
    QColor lineColor{Qt::black};
    LockPin lockPin;
    int searchFilter = 2;
    SearchProviders searchProviders;
    QStringList favoriteFolders;
    QList<QColor> pinnedColors;
    QStringList hl7AllowedSenders;
    QList<std::shared_ptr<CloudAccount>> cloudAccounts;
};

// What the e-mail worker reads on its own thread.
struct MailValues
{
    QString server = kDefaultEmailServer;
    QString address = kDefaultEmailAddress;
    QString password;
    int port = 465;
    int encryption = 1;
    QString taskTemplate;
    bool taskTemplateModified = false;
};

Values s_values;
MailValues s_mail;
// Cloud provider settings, by provider; read from installation.ini on first use.
QHash<int, CloudProviderSettings> s_cloudProviders;
QMutex s_mailLock;
// Number of account slots whose tokens the credential store may hold, so a
// save can remove the entries of accounts no longer in the list.
int s_storedAccountSlots = 0;

// A secret that an app.config of an older version holds. It stays in the file
// as it was until the credential store keeps the setting lastingly, so a
// machine without a secret service (or without the legacy cipher key) never
// loses it.
struct LegacyPassword
{
    QString text;   // as the file holds it (enciphered)
    QString plain;  // deciphered; empty when it could not be
    QString loaded; // the setting's value after the load
};
QHash<QString, LegacyPassword> s_legacyPasswords; // by app.config key

struct LegacyTokens
{
    std::weak_ptr<CloudAccount> account;
    QString token;        // empty: none left in the file
    QString refreshToken; // empty: none left in the file
};
QList<LegacyTokens> s_legacyTokens;
bool s_legacyKeptLogged = false;

// The secrets that loadSettings() leaves to the credential store are read on
// first use (loadSecrets()), so the start-up never waits for the secret service.
struct PendingToken
{
    std::weak_ptr<CloudAccount> account;
    int slot = 0;
    bool token = false;
    bool refreshToken = false;
};
struct PendingSecrets
{
    bool emailPassword = false;
    bool lockScreenPassword = false;
    QList<PendingToken> tokens;
};
PendingSecrets s_pending;
// Set while s_pending holds anything; read by the e-mail worker too.
std::atomic<bool> s_secretsPending{false};
bool s_loadingSecrets = false;

// The store answers on the GUI thread only (its jobs run in a local event loop).
bool mayReadSecretsHere()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

void loadSecretsIfPending()
{
    if (s_secretsPending.load() && mayReadSecretsHere())
        loadSecrets();
}

LegacyTokens *legacyTokensOf(const CloudAccount *account)
{
    for (LegacyTokens &entry : s_legacyTokens) {
        if (entry.account.lock().get() == account)
            return &entry;
    }
    return nullptr;
}

QString configPath()
{
    return dataPath() + QStringLiteral("app.config");
}

qint32 colorToJson(const QColor &color)
{
    return static_cast<qint32>(color.rgba());
}

QColor colorFromJson(const QJsonValue &value)
{
    return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(value.toInt())));
}

QString filterName(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("off");
    case 1:
        return QStringLiteral("moderate");
    default:
        return QStringLiteral("active");
    }
}

QJsonObject searchProvidersToJson(const SearchProviders &p)
{
    QJsonObject search;
    search.insert(QStringLiteral("bingDocuments"), p.bingDocuments);
    search.insert(QStringLiteral("bingImages"), p.bingImages);
    search.insert(QStringLiteral("eol"), p.eol);
    search.insert(QStringLiteral("nasa"), p.nasa);
    search.insert(QStringLiteral("museum"), p.museum);
    search.insert(QStringLiteral("wikipedia"), p.wikipedia);
    search.insert(QStringLiteral("youtube"), p.youtube);
    search.insert(QStringLiteral("podcasts"), p.podcasts);
    search.insert(QStringLiteral("bingImageType"),
                  p.bingImageType.isEmpty() ? QStringLiteral("All") : p.bingImageType);
    return search;
}

SearchProviders searchProvidersFromJson(const QJsonObject &search)
{
    SearchProviders p;
    p.bingDocuments = search.value(QLatin1String("bingDocuments")).toBool();
    p.bingImages = search.value(QLatin1String("bingImages")).toBool();
    p.eol = search.value(QLatin1String("eol")).toBool();
    p.nasa = search.value(QLatin1String("nasa")).toBool();
    p.museum = search.value(QLatin1String("museum")).toBool();
    p.wikipedia = search.value(QLatin1String("wikipedia")).toBool();
    p.youtube = search.value(QLatin1String("youtube")).toBool();
    p.podcasts = search.value(QLatin1String("podcasts")).toBool();
    p.bingImageType = search.contains(QLatin1String("bingImageType"))
        ? search.value(QLatin1String("bingImageType")).toString()
        : QStringLiteral("Photo");
    if (p.bingImageType == QLatin1String("All"))
        p.bingImageType.clear();
    return p;
}

QJsonObject configObject()
{
    const Values &v = s_values;
    QJsonArray folders;
    for (const QString &folder : v.favoriteFolders)
        folders.append(folder);
    QJsonArray colors;
    for (const QColor &color : v.pinnedColors)
        colors.append(colorToJson(color));
    QJsonArray accounts;
    for (const auto &account : v.cloudAccounts) {
        QJsonObject entry;
        entry.insert(QStringLiteral("driveName"), account->driveName());
        entry.insert(QStringLiteral("driveType"), account->driveType());
        entry.insert(QStringLiteral("autoLogOut"), account->autoLogOut());
        entry.insert(QStringLiteral("inactiveHoursLogOut"), account->inactiveHoursLogOut());
        entry.insert(QStringLiteral("showInContentBrowser"), account->showInContentBrowser());
        if (const LegacyTokens *legacy = legacyTokensOf(account.get())) {
            if (!legacy->token.isEmpty())
                entry.insert(QStringLiteral("token"), legacy->token);
            if (!legacy->refreshToken.isEmpty())
                entry.insert(QStringLiteral("refreshToken"), legacy->refreshToken);
        }
        accounts.append(entry);
    }

    MailValues mail;
    {
        QMutexLocker lock(&s_mailLock);
        mail = s_mail;
    }

    QJsonObject root;
    root.insert(QStringLiteral("skippedUpdateVersion"), v.skippedUpdateVersion);
    if (!v.maintenanceToolPath.isEmpty())
        root.insert(QStringLiteral("maintenanceTool"), v.maintenanceToolPath);
    if (!v.changeLogUrl.isEmpty())
        root.insert(QStringLiteral("changeLogUrl"), v.changeLogUrl);
    if (!v.privacyPolicyUrl.isEmpty())
        root.insert(QStringLiteral("privacyPolicyUrl"), v.privacyPolicyUrl);
    if (!v.mapProvider.isEmpty())
        root.insert(QStringLiteral("mapProvider"), v.mapProvider);
    if (!v.mapPluginParameters.isEmpty())
        root.insert(QStringLiteral("mapPluginParameters"), v.mapPluginParameters);
    if (!v.googleBookmarkUrl.isEmpty())
        root.insert(QStringLiteral("googleBookmarkUrl"), v.googleBookmarkUrl);
    if (!v.bingBookmarkUrl.isEmpty())
        root.insert(QStringLiteral("bingBookmarkUrl"), v.bingBookmarkUrl);
    if (!v.defaultFeeds.isEmpty())
        root.insert(QStringLiteral("defaultFeeds"), v.defaultFeeds);
    if (!v.uiLanguage.isEmpty())
        root.insert(QStringLiteral("uiLanguage"), v.uiLanguage);
    root.insert(QStringLiteral("fullScreen"), v.fullScreen);
    root.insert(QStringLiteral("osxAdjustScrollbar"), v.osxAdjustScrollbar);
    root.insert(QStringLiteral("suppressClickSynthesis"), v.suppressClickSynthesis);
    root.insert(QStringLiteral("startScreenWater"), v.startScreenWater);
    root.insert(QStringLiteral("sceneRenderer"), v.openGLScene ? QStringLiteral("opengl") : QStringLiteral("software"));
    root.insert(QStringLiteral("sceneSamples"), v.sceneSamples);
    root.insert(QStringLiteral("lessonsImported"), v.lessonsImported);
    root.insert(QStringLiteral("saveLocation"), v.saveLocation);
    root.insert(QStringLiteral("exportLocation"), v.exportLocation);
    root.insert(QStringLiteral("streetViewHost"), v.streetViewHost);
    if (!v.collaborationListenAddress.isEmpty())
        root.insert(QStringLiteral("collaborationListenAddress"), v.collaborationListenAddress);
    if (v.collaborationMaxUploadBytes != kDefaultMaxUploadBytes)
        root.insert(QStringLiteral("collaborationMaxUploadBytes"), double(v.collaborationMaxUploadBytes));
    if (!v.videoHost.isEmpty())
        root.insert(QStringLiteral("videoHost"), v.videoHost);
    if (!v.accountApiBaseUrl.isEmpty())
        root.insert(QStringLiteral("accountApiBaseUrl"), v.accountApiBaseUrl);
    if (!v.signalingHost.isEmpty())
        root.insert(QStringLiteral("signalingHost"), v.signalingHost);
    if (v.signalingPort != kDefaultSignalingPort)
        root.insert(QStringLiteral("signalingPort"), v.signalingPort);
    if (!v.videoChatPageUrl.isEmpty())
        root.insert(QStringLiteral("videoChatPageUrl"), v.videoChatPageUrl);
    root.insert(QStringLiteral("lineWidth"), v.lineWidth);
    root.insert(QStringLiteral("lineColor"), colorToJson(v.lineColor));
    root.insert(QStringLiteral("search"), searchProvidersToJson(v.searchProviders));
    root.insert(QStringLiteral("favoriteFolders"), folders);
    if (!v.hl7AllowedSenders.isEmpty())
        root.insert(QStringLiteral("hl7AllowedSenders"), QJsonArray::fromStringList(v.hl7AllowedSenders));
    root.insert(QStringLiteral("pinnedColors"), colors);
    root.insert(QStringLiteral("commandBarEdge"), v.commandBarEdge);
    root.insert(QStringLiteral("systemKeyboard"), v.systemKeyboard);
    root.insert(QStringLiteral("directSound"), v.directSound);
    root.insert(QStringLiteral("videoRecordingWidth"), v.videoRecordingSize.width());
    root.insert(QStringLiteral("videoRecordingHeight"), v.videoRecordingSize.height());
    root.insert(QStringLiteral("videoHttpProxy"), v.videoHttpProxy);
    root.insert(QStringLiteral("emailServer"), mail.server);
    root.insert(QStringLiteral("emailAddress"), mail.address);
    root.insert(QStringLiteral("emailPort"), mail.port);
    root.insert(QStringLiteral("emailEncryption"), mail.encryption);
    root.insert(QStringLiteral("emailWhenAssigned"), v.emailWhenAssigned);
    root.insert(QStringLiteral("emailWhenUnassigned"), v.emailWhenUnassigned);
    root.insert(QStringLiteral("cloudAccounts"), accounts);
    root.insert(QStringLiteral("searchFilter"), filterName(v.searchFilter));
    if (v.lockPin.verifier.isValid())
        root.insert(QStringLiteral("lockScreenPin"), v.lockPin.verifier.toJson());
    else if (v.lockPin.state == LockPinState::NotSet)
        root.insert(QStringLiteral("lockScreenPin"), QJsonObject());
    else if (!v.lockPin.damaged.isUndefined())
        root.insert(QStringLiteral("lockScreenPin"), v.lockPin.damaged);
    for (auto it = s_legacyPasswords.cbegin(); it != s_legacyPasswords.cend(); ++it)
        root.insert(it.key(), it.value().text);
    return root;
}

// A legacy text leaves the file once the store keeps the setting lastingly:
// its own deciphered value, or one the user set in its place. A text that
// could not be deciphered stays until the user sets the password anew.
void storePassword(const QString &key, const QString &name, const QString &value)
{
    const bool lasting = CredentialStore::instance().write(name, value);
    const auto legacy = s_legacyPasswords.constFind(key);
    if (legacy != s_legacyPasswords.constEnd() && lasting
        && (!legacy->plain.isEmpty() || value != legacy->loaded))
        s_legacyPasswords.erase(legacy);
}

void storePasswords()
{
    storePassword(QStringLiteral("emailPassword"), SecretNames::emailPassword(), emailPassword());
    // Only a PIN set in this run: an entry whose text was never read stays as it is.
    LockPin &pin = s_values.lockPin;
    if (pin.textChanged) {
        CredentialStore::instance().write(SecretNames::lockScreenPassword(), pin.text);
        pin.textChanged = false;
    }
}

void setLockPin(LockPin *pin, const QString &text)
{
    *pin = LockPin();
    if (!text.isEmpty()) {
        pin->verifier = PinVerifier::make(text);
        pin->state = pin->verifier.fourDigits() ? LockPinState::Set : LockPinState::NotTypable;
    }
    pin->text = text;
    pin->textRead = true;
}

// The lock screen PIN of a file: its verifier, the record that none is set,
// or (files of older versions) nothing, which leaves it to the key store's
// entry, read with the other secrets. An enciphered PIN of an older version
// becomes the verifier at once and leaves the file; one that cannot be
// deciphered stays in it until a new PIN is set.
void loadLockPin(const QJsonObject &o, bool *legacySecrets)
{
    LockPin &pin = s_values.lockPin;
    pin = LockPin();
    const QJsonValue record = o.value(QLatin1String("lockScreenPin"));
    if (record.isObject() && record.toObject().isEmpty()) {
        pin.state = LockPinState::NotSet;
    } else if (!record.isUndefined()) {
        pin.verifier = PinVerifier::fromJson(record.toObject());
        if (pin.verifier.isValid()) {
            pin.state = pin.verifier.fourDigits() ? LockPinState::Set : LockPinState::NotTypable;
        } else {
            pin.state = LockPinState::Unknown;
            pin.damaged = record;
            qWarning("settings: the lock screen PIN record of app.config cannot be read; the board cannot be "
                     "locked until a new PIN is set");
        }
    }
    if (o.contains(QLatin1String("lockScreenPassword"))) {
        *legacySecrets = true;
        const QString text = o.value(QLatin1String("lockScreenPassword")).toString();
        const QString plain = text.isEmpty() ? QString() : decryptSetting(text);
        if (!plain.isEmpty() && record.isUndefined()) {
            setLockPin(&pin, plain);
            pin.textChanged = true;
        } else if (plain.isEmpty() && !text.isEmpty()) {
            s_legacyPasswords.insert(QStringLiteral("lockScreenPassword"), LegacyPassword{text, {}, {}});
        }
    }
    s_pending.lockScreenPassword = record.isUndefined() && !pin.verifier.isValid();
    if (s_pending.lockScreenPassword)
        pin.state = LockPinState::Unknown;
}

// The first read of a PIN that only the key store holds (files of older
// versions): it becomes the verifier. An entry that cannot be read leaves the
// state unknown for this run, so the board never opens with any digits.
void migrateLockPin(const QString &text, bool readFailed)
{
    LockPin &pin = s_values.lockPin;
    if (!text.isEmpty()) {
        setLockPin(&pin, text);
    } else if (readFailed) {
        pin.state = LockPinState::Unknown;
        qWarning("settings: the lock screen PIN cannot be read from the key store; the board cannot be locked "
                 "in this run");
    } else {
        pin.state = LockPinState::NotSet;
    }
}

// Account tokens are filed by the account's place in the list, so they are
// stored only together with a list that reached the disk. True when a legacy
// token may leave the file now.
bool storeAccountTokens()
{
    CredentialStore &store = CredentialStore::instance();
    bool legacyStored = false;
    const auto &accounts = s_values.cloudAccounts;
    for (int i = 0; i < accounts.size(); ++i) {
        const CloudAccount *account = accounts.at(i).get();
        LegacyTokens *legacy = legacyTokensOf(account);
        auto stored = [&legacyStored](QString *legacyToken) {
            legacyStored = legacyStored || !legacyToken->isEmpty();
            legacyToken->clear();
        };
        if (account->autoLogOut()) {
            // Tokens of such an account live for the run only, also old ones.
            store.remove(SecretNames::accountToken(i));
            store.remove(SecretNames::accountRefreshToken(i));
            if (legacy) {
                stored(&legacy->token);
                stored(&legacy->refreshToken);
            }
        } else {
            const bool token = store.write(SecretNames::accountToken(i), account->token());
            const bool refresh = store.write(SecretNames::accountRefreshToken(i), account->refreshToken());
            if (legacy && token)
                stored(&legacy->token);
            if (legacy && refresh)
                stored(&legacy->refreshToken);
        }
    }
    for (int i = accounts.size(); i < s_storedAccountSlots; ++i) {
        store.remove(SecretNames::accountToken(i));
        store.remove(SecretNames::accountRefreshToken(i));
    }
    s_storedAccountSlots = accounts.size();
    return legacyStored;
}

bool legacySecretsLeft()
{
    if (!s_legacyPasswords.isEmpty())
        return true;
    for (const LegacyTokens &entry : qAsConst(s_legacyTokens)) {
        if (!entry.account.expired() && (!entry.token.isEmpty() || !entry.refreshToken.isEmpty()))
            return true;
    }
    return false;
}

// Writes app.config and the secrets; the task template is not touched.
void writeConfigAndSecrets()
{
    // Writing a secret that was never read would replace the stored one.
    loadSecrets();
    storePasswords();
    // A failed write is logged by the writer and keeps the old file.
    if (ConfigFile::writeObject(configPath(), configObject()) && storeAccountTokens())
        ConfigFile::writeObject(configPath(), configObject());
    if (legacySecretsLeft() && !s_legacyKeptLogged) {
        s_legacyKeptLogged = true;
        qWarning("settings: app.config keeps passwords or tokens of an older version until the "
                 "credential store can keep them lastingly");
    }
}

} // namespace

namespace SecretNames {
QString emailPassword() { return QStringLiteral("emailPassword"); }
QString lockScreenPassword() { return QStringLiteral("lockScreenPassword"); }
QString accountToken(int index) { return QStringLiteral("cloudAccounts/%1/token").arg(index); }
QString accountRefreshToken(int index) { return QStringLiteral("cloudAccounts/%1/refreshToken").arg(index); }
} // namespace SecretNames

void restoreDefaultSettings()
{
    s_values = Values();
    s_cloudProviders.clear();
    s_legacyPasswords.clear();
    s_legacyTokens.clear();
    s_legacyKeptLogged = false;
    s_pending = PendingSecrets();
    s_secretsPending = false;
    QMutexLocker lock(&s_mailLock);
    s_mail = MailValues();
}

void loadSecrets()
{
    if (!s_secretsPending.load() || s_loadingSecrets)
        return;
    // The store's local event loop may run code that asks for a secret again;
    // it gets what is read so far instead of a second round of requests.
    s_loadingSecrets = true;
    CredentialStore &store = CredentialStore::instance();
    const PendingSecrets pending = s_pending;
    if (pending.emailPassword) {
        const QString password = store.read(SecretNames::emailPassword());
        // A value the user set meanwhile wins over the stored one.
        if (s_pending.emailPassword) {
            QMutexLocker lock(&s_mailLock);
            s_mail.password = password;
        }
    }
    if (pending.lockScreenPassword) {
        const QString pin = store.read(SecretNames::lockScreenPassword());
        if (s_pending.lockScreenPassword)
            migrateLockPin(pin, store.readFailed(SecretNames::lockScreenPassword()));
    }
    for (const PendingToken &entry : pending.tokens) {
        const std::shared_ptr<CloudAccount> account = entry.account.lock();
        if (!account)
            continue;
        if (entry.token)
            account->setToken(store.read(SecretNames::accountToken(entry.slot)));
        if (entry.refreshToken)
            account->setRefreshToken(store.read(SecretNames::accountRefreshToken(entry.slot)));
    }
    s_pending = PendingSecrets();
    s_secretsPending = false;
    s_loadingSecrets = false;
}

void loadSettings()
{
    createUserFolders();
    CredentialStore &store = CredentialStore::instance();
    s_pending = PendingSecrets();
    s_secretsPending = false;
    Values &v = s_values;
    v.favoriteFolders.clear();
    v.pinnedColors.clear();
    v.hl7AllowedSenders.clear();
    v.cloudAccounts.clear();
    s_storedAccountSlots = 0;
    s_legacyPasswords.clear();
    s_legacyTokens.clear();

    const QString path = configPath();
    if (!QFileInfo::exists(path)) {
        setEmailPassword(QString());
        v.lockPin = LockPin();
        v.lockPin.state = LockPinState::Unknown;
        s_pending.emailPassword = true;
        s_pending.lockScreenPassword = true;
        s_secretsPending = true;
        addDefaultCloudAccounts();
        loadTaskTemplate();
        return;
    }

    // An unusable file is kept aside (and the user told) by the reader.
    const QJsonObject o = ConfigFile::readObject(path);
    auto has = [&o](const char *key) { return o.contains(QLatin1String(key)); };
    auto value = [&o](const char *key) { return o.value(QLatin1String(key)); };

    v.skippedUpdateVersion = value("skippedUpdateVersion").toString();
    v.maintenanceToolPath = value("maintenanceTool").toString();
    v.changeLogUrl = value("changeLogUrl").toString();
    v.privacyPolicyUrl = value("privacyPolicyUrl").toString();
    v.mapProvider = value("mapProvider").toString();
    v.mapPluginParameters = value("mapPluginParameters").toObject();
    v.googleBookmarkUrl = value("googleBookmarkUrl").toString();
    v.bingBookmarkUrl = value("bingBookmarkUrl").toString();
    v.defaultFeeds = value("defaultFeeds").toArray();
    v.uiLanguage = value("uiLanguage").toString();
    v.fullScreen = value("fullScreen").toBool();
    v.osxAdjustScrollbar = value("osxAdjustScrollbar").toBool();
    v.suppressClickSynthesis = value("suppressClickSynthesis").toBool();
    v.startScreenWater = value("startScreenWater").toBool();
    v.openGLScene = value("sceneRenderer").toString() == QLatin1String("opengl");
    v.sceneSamples = qBound(0, value("sceneSamples").toInt(), kMaxSceneSamples);
    v.disableLogFile = value("disableLogFile").toBool();
    v.lessonsImported = value("lessonsImported").toBool();
    v.saveLocation = value("saveLocation").toString();
    v.exportLocation = value("exportLocation").toString();
    v.streetViewHost = value("streetViewHost").toString();
    v.collaborationListenAddress = value("collaborationListenAddress").toString().trimmed();
    if (has("collaborationMaxUploadBytes") && value("collaborationMaxUploadBytes").toDouble() > 0)
        v.collaborationMaxUploadBytes = qint64(value("collaborationMaxUploadBytes").toDouble());
    v.videoHost = value("videoHost").toString().trimmed();
    setAccountApiBaseUrl(value("accountApiBaseUrl").toString());
    v.signalingHost = value("signalingHost").toString().trimmed();
    setSignalingPort(value("signalingPort").toInt()); // absent: 0, the default
    v.videoChatPageUrl = value("videoChatPageUrl").toString().trimmed();
    if (has("commandBarEdge"))
        v.commandBarEdge = value("commandBarEdge").toInt();
    v.systemKeyboard = value("systemKeyboard").toBool();
    v.directSound = value("directSound").toBool();
    if (has("videoRecordingWidth"))
        v.videoRecordingSize = QSize(value("videoRecordingWidth").toInt(), value("videoRecordingHeight").toInt());
    if (has("videoHttpProxy"))
        v.videoHttpProxy = value("videoHttpProxy").toString();
    {
        QMutexLocker lock(&s_mailLock);
        if (has("emailServer"))
            s_mail.server = value("emailServer").toString();
        if (has("emailAddress"))
            s_mail.address = value("emailAddress").toString();
        if (has("emailPort"))
            s_mail.port = value("emailPort").toInt();
        if (has("emailEncryption"))
            s_mail.encryption = value("emailEncryption").toInt();
    }
    if (has("emailWhenAssigned"))
        v.emailWhenAssigned = value("emailWhenAssigned").toBool();
    if (has("emailWhenUnassigned"))
        v.emailWhenUnassigned = value("emailWhenUnassigned").toBool();
    if (has("lineWidth"))
        v.lineWidth = value("lineWidth").toDouble();
    if (has("lineColor"))
        v.lineColor = colorFromJson(value("lineColor"));

    const QString filter = has("searchFilter") ? value("searchFilter").toString() : value("imageFilter").toString();
    if (filter == QLatin1String("moderate"))
        v.searchFilter = 1;
    else if (filter == QLatin1String("off"))
        v.searchFilter = 0;
    else if (filter == QLatin1String("active"))
        v.searchFilter = 2;

    v.searchProviders = searchProvidersFromJson(value("search").toObject());

    // Secrets that older versions kept in the file move to the credential
    // store (writeConfigAndSecrets below); a legacy text that cannot be
    // deciphered leaves the stored one in use.
    bool legacySecrets = false;
    // Without an old value in the file the secret is the store's, read on first
    // use (*pending set); an old value is migrated at once, below.
    auto loadPassword = [&](const char *key, const QString &name, bool *pending) {
        if (!has(key)) {
            *pending = true;
            return QString();
        }
        QString secret;
        const QString text = value(key).toString();
        legacySecrets = true;
        if (!text.isEmpty())
            secret = decryptSetting(text);
        const QString loaded = secret.isEmpty() ? store.read(name) : secret;
        if (!text.isEmpty())
            s_legacyPasswords.insert(QLatin1String(key), LegacyPassword{text, secret, loaded});
        return loaded;
    };
    bool emailPasswordPending = false;
    setEmailPassword(loadPassword("emailPassword", SecretNames::emailPassword(), &emailPasswordPending));
    s_pending.emailPassword = emailPasswordPending;
    loadLockPin(o, &legacySecrets);

    for (const QJsonValue &folder : value("favoriteFolders").toArray())
        v.favoriteFolders.append(folder.toString());
    for (const QJsonValue &color : value("pinnedColors").toArray())
        v.pinnedColors.append(colorFromJson(color));
    QStringList senders;
    for (const QJsonValue &sender : value("hl7AllowedSenders").toArray())
        senders.append(sender.toString());
    setHl7AllowedSenders(senders);

    const QJsonArray accounts = value("cloudAccounts").toArray();
    for (int i = 0; i < accounts.size(); ++i) {
        const QJsonObject entry = accounts.at(i).toObject();
        auto account = makeSharedCloudAccount();
        account->setDriveName(entry.value(QLatin1String("driveName")).toString());
        account->setDriveType(entry.value(QLatin1String("driveType")).toInt());
        account->setAutoLogOut(entry.value(QLatin1String("autoLogOut")).toBool());
        account->setInactiveHoursLogOut(entry.value(QLatin1String("inactiveHoursLogOut")).toInt());
        account->setShowInContentBrowser(entry.value(QLatin1String("showInContentBrowser")).toBool());
        const bool legacyToken = entry.contains(QLatin1String("token"));
        const bool legacyRefresh = entry.contains(QLatin1String("refreshToken"));
        legacySecrets = legacySecrets || legacyToken || legacyRefresh;
        if (!account->autoLogOut()) {
            const QString token = entry.value(QLatin1String("token")).toString();
            const QString refreshToken = entry.value(QLatin1String("refreshToken")).toString();
            account->setToken(token);
            account->setRefreshToken(refreshToken);
            if (!legacyToken || !legacyRefresh)
                s_pending.tokens.append(PendingToken{account, i, !legacyToken, !legacyRefresh});
            if (!token.isEmpty() || !refreshToken.isEmpty())
                s_legacyTokens.append(LegacyTokens{account, token, refreshToken});
        }
        v.cloudAccounts.append(account);
    }
    s_storedAccountSlots = accounts.size();
    s_secretsPending = s_pending.emailPassword || s_pending.lockScreenPassword || !s_pending.tokens.isEmpty();

    if (v.cloudAccounts.isEmpty())
        addDefaultCloudAccounts();

    if (legacySecrets) {
        qInfo("settings: app.config holds passwords or tokens of an older version; handing them to the credential store");
        writeConfigAndSecrets();
    }

    loadTaskTemplate();
}

void saveSettings()
{
    writeConfigAndSecrets();
    saveTaskTemplate();
}

QString skippedUpdateVersion() { return s_values.skippedUpdateVersion; }
void setSkippedUpdateVersion(const QString &version) { s_values.skippedUpdateVersion = version; }

QString maintenanceToolPath()
{
    if (!s_values.maintenanceToolPath.isEmpty())
        return s_values.maintenanceToolPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/maintenancetool");
}

void setMaintenanceToolPath(const QString &path) { s_values.maintenanceToolPath = path; }

QString changeLogUrl()
{
    return s_values.changeLogUrl.isEmpty() ? kDefaultChangeLogUrl : s_values.changeLogUrl;
}

void setChangeLogUrl(const QString &url) { s_values.changeLogUrl = url; }

QString privacyPolicyUrl()
{
    return s_values.privacyPolicyUrl.isEmpty() ? kDefaultPrivacyPolicyUrl : s_values.privacyPolicyUrl;
}

void setPrivacyPolicyUrl(const QString &url) { s_values.privacyPolicyUrl = url; }

QString mapProvider()
{
    return s_values.mapProvider.isEmpty() ? QStringLiteral("osm") : s_values.mapProvider;
}

void setMapProvider(const QString &provider) { s_values.mapProvider = provider; }

QVariantMap mapPluginParameters() { return s_values.mapPluginParameters.toVariantMap(); }

void setMapPluginParameters(const QVariantMap &parameters)
{
    s_values.mapPluginParameters = QJsonObject::fromVariantMap(parameters);
}

QString googleBookmarkUrl()
{
    return s_values.googleBookmarkUrl.isEmpty() ? kDefaultGoogleBookmarkUrl : s_values.googleBookmarkUrl;
}

QString bingBookmarkUrl()
{
    return s_values.bingBookmarkUrl.isEmpty() ? kDefaultBingBookmarkUrl : s_values.bingBookmarkUrl;
}

QList<DefaultFeed> defaultFeeds()
{
    QList<DefaultFeed> feeds;
    for (const QJsonValue &value : qAsConst(s_values.defaultFeeds)) {
        const QJsonObject object = value.toObject();
        DefaultFeed feed{object.value(QStringLiteral("name")).toString(),
                         object.value(QStringLiteral("feed")).toString().trimmed()};
        if (!feed.feed.isEmpty())
            feeds.append(feed);
    }
    return feeds;
}

void setDefaultFeeds(const QList<DefaultFeed> &feeds)
{
    QJsonArray array;
    for (const DefaultFeed &feed : feeds)
        array.append(QJsonObject{{QStringLiteral("name"), feed.name}, {QStringLiteral("feed"), feed.feed}});
    s_values.defaultFeeds = array;
}
QString uiLanguage() { return s_values.uiLanguage; }
void setUiLanguage(const QString &language) { s_values.uiLanguage = language; }
bool fullScreen() { return s_values.fullScreen; }
bool osxAdjustScrollbar() { return s_values.osxAdjustScrollbar; }
bool suppressClickSynthesis() { return s_values.suppressClickSynthesis; }
void setSuppressClickSynthesis(bool suppress) { s_values.suppressClickSynthesis = suppress; }
bool openGLScene() { return s_values.openGLScene; }

bool openGLWantedAtStart(const QString &programName)
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
        if (backend != "software" && backend != "softwarecontext")
            return true;
    }
    // The folder dataPath() names once the application object knows its name.
    const QString folder = QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(folder + QLatin1Char('/') + programName + QStringLiteral("/app.config"));
    if (programName.isEmpty() || file.size() > ConfigFile::maximumFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && o.value(QLatin1String("sceneRenderer")).toString() == QLatin1String("opengl"))
        return true;
    return o.value(QLatin1String("startScreenWater")).toBool();
}
void setOpenGLScene(bool openGL) { s_values.openGLScene = openGL; }
int sceneSamples() { return s_values.sceneSamples; }
void setSceneSamples(int samples) { s_values.sceneSamples = qBound(0, samples, kMaxSceneSamples); }
bool startScreenWater() { return s_values.startScreenWater; }
void setStartScreenWater(bool water) { s_values.startScreenWater = water; }
bool disableLogFile() { return s_values.disableLogFile; }
bool lessonsImported() { return s_values.lessonsImported; }
void setLessonsImported(bool imported) { s_values.lessonsImported = imported; }
QString saveLocation() { return s_values.saveLocation; }
void setSaveLocation(const QString &folder) { s_values.saveLocation = folder; }
QString exportLocation() { return s_values.exportLocation; }
void setExportLocation(const QString &folder) { s_values.exportLocation = folder; }
QString streetViewHost() { return s_values.streetViewHost; }
void setStreetViewHost(const QString &host) { s_values.streetViewHost = host; }
QString collaborationListenAddress() { return s_values.collaborationListenAddress; }
void setCollaborationListenAddress(const QString &address) { s_values.collaborationListenAddress = address.trimmed(); }
qint64 collaborationMaxUploadBytes() { return s_values.collaborationMaxUploadBytes; }
void setCollaborationMaxUploadBytes(qint64 bytes)
{
    s_values.collaborationMaxUploadBytes = bytes > 0 ? bytes : kDefaultMaxUploadBytes;
}
QString videoHost() { return s_values.videoHost; }
void setVideoHost(const QString &host) { s_values.videoHost = host.trimmed(); }
QString accountApiBaseUrl() { return s_values.accountApiBaseUrl; }
void setAccountApiBaseUrl(const QString &url)
{
    QString value = url.trimmed();
    if (!value.isEmpty() && !value.endsWith(QLatin1Char('/')))
        value += QLatin1Char('/');
    s_values.accountApiBaseUrl = value;
}
QString videoChatPageUrl() { return s_values.videoChatPageUrl; }
void setVideoChatPageUrl(const QString &url) { s_values.videoChatPageUrl = url.trimmed(); }
QString signalingHost() { return s_values.signalingHost; }
void setSignalingHost(const QString &host) { s_values.signalingHost = host.trimmed(); }
int signalingPort() { return s_values.signalingPort; }
void setSignalingPort(int port)
{
    s_values.signalingPort = port >= 1 && port <= 65535 ? port : kDefaultSignalingPort;
}
int commandBarEdge() { return s_values.commandBarEdge; }
void setCommandBarEdge(int edge) { s_values.commandBarEdge = edge; }
bool systemKeyboard() { return s_values.systemKeyboard; }
void setSystemKeyboard(bool system) { s_values.systemKeyboard = system; }
bool directSound() { return s_values.directSound; }
void setDirectSound(bool direct) { s_values.directSound = direct; }
QSize videoRecordingSize() { return s_values.videoRecordingSize; }
void setDefaultRecordingSize(const QSize &size) { s_values.videoRecordingSize = size; }
QString videoHttpProxy() { return s_values.videoHttpProxy; }
void setVideoHttpProxy(const QString &proxy) { s_values.videoHttpProxy = proxy; }

QString emailServer()
{
    QMutexLocker lock(&s_mailLock);
    return s_mail.server;
}
void setEmailServer(const QString &server)
{
    QMutexLocker lock(&s_mailLock);
    s_mail.server = server;
}
bool emailSenderConfigured()
{
    const QString address = emailAddress();
    return !address.isEmpty() && address != kDefaultEmailAddress;
}

QString emailAddress()
{
    QMutexLocker lock(&s_mailLock);
    return s_mail.address;
}
void setEmailAddress(const QString &address)
{
    QMutexLocker lock(&s_mailLock);
    s_mail.address = address;
}
QString emailPassword()
{
    loadSecretsIfPending();
    QMutexLocker lock(&s_mailLock);
    return s_mail.password;
}
void setEmailPassword(const QString &password)
{
    s_pending.emailPassword = false;
    QMutexLocker lock(&s_mailLock);
    s_mail.password = password;
}
int emailPort()
{
    QMutexLocker lock(&s_mailLock);
    return s_mail.port;
}
void setEmailPort(int port)
{
    QMutexLocker lock(&s_mailLock);
    s_mail.port = port;
}
int emailEncryption()
{
    QMutexLocker lock(&s_mailLock);
    return s_mail.encryption;
}
void setEmailEncryption(int encryption)
{
    QMutexLocker lock(&s_mailLock);
    s_mail.encryption = encryption;
}
bool emailWhenAssigned() { return s_values.emailWhenAssigned; }
void setEmailWhenAssigned(bool send) { s_values.emailWhenAssigned = send; }
bool emailWhenUnassigned() { return s_values.emailWhenUnassigned; }
void setEmailWhenUnassigned(bool send) { s_values.emailWhenUnassigned = send; }

double defaultLineWidth() { return s_values.lineWidth; }
void setDefaultLineWidth(double width) { s_values.lineWidth = width; }
QColor defaultLineColor() { return s_values.lineColor; }
void setDefaultLineColor(const QColor &color) { s_values.lineColor = color; }
LockPinState lockScreenPinState()
{
    loadSecretsIfPending();
    return s_values.lockPin.state;
}
bool checkLockScreenPin(const QString &pin)
{
    loadSecretsIfPending();
    return s_values.lockPin.verifier.matches(pin);
}
QString lockScreenPassword()
{
    loadSecretsIfPending();
    LockPin &pin = s_values.lockPin;
    if (pin.text.isEmpty() && pin.verifier.isValid() && !pin.textRead && mayReadSecretsHere()) {
        pin.textRead = true;
        CredentialStore &store = CredentialStore::instance();
        const QString text = store.read(SecretNames::lockScreenPassword());
        if (pin.verifier.matches(text))
            pin.text = text;
        else if (!text.isEmpty())
            store.remove(SecretNames::lockScreenPassword()); // the text of an older PIN
    }
    return pin.text;
}
void setLockScreenPassword(const QString &password)
{
    s_pending.lockScreenPassword = false;
    setLockPin(&s_values.lockPin, password);
    s_values.lockPin.textChanged = true;
    s_legacyPasswords.remove(QStringLiteral("lockScreenPassword"));
}
int searchFilter() { return s_values.searchFilter; }
void setSearchFilter(int level) { s_values.searchFilter = level; }

SearchProviders *searchProviders() { return &s_values.searchProviders; }
QStringList &favoriteFolders() { return s_values.favoriteFolders; }
QList<QColor> &pinnedColors() { return s_values.pinnedColors; }

QStringList hl7AllowedSenders() { return s_values.hl7AllowedSenders; }

void setHl7AllowedSenders(const QStringList &addresses)
{
    QStringList kept;
    for (const QString &entry : addresses) {
        const QString text = entry.trimmed();
        QHostAddress address;
        // Dotted IPv4 only, as the listener compares its peers' addresses.
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol
            || text.count(QLatin1Char('.')) != 3) {
            qWarning().noquote() << "hl7AllowedSenders: ignored" << text << "(no dotted IPv4 address)";
            continue;
        }
        const QString dotted = address.toString();
        if (!kept.contains(dotted))
            kept.append(dotted);
    }
    s_values.hl7AllowedSenders = kept;
}
QList<std::shared_ptr<CloudAccount>> &cloudAccounts()
{
    // The tokens travel inside the accounts: read them before handing any out.
    loadSecretsIfPending();
    return s_values.cloudAccounts;
}

std::shared_ptr<CloudAccount> makeSharedCloudAccount()
{
    return std::make_shared<CloudAccount>();
}

void addDefaultCloudAccounts()
{
    auto google = makeSharedCloudAccount();
    google->setDriveName(QStringLiteral("Google Drive"));
    google->setDriveType(CloudAccount::GoogleDriveType);
    s_values.cloudAccounts.append(google);
    auto oneDrive = makeSharedCloudAccount();
    oneDrive->setDriveName(QStringLiteral("OneDrive"));
    oneDrive->setDriveType(CloudAccount::OneDriveType);
    s_values.cloudAccounts.append(oneDrive);
}

namespace {

CloudProviderSettings defaultCloudProviderSettings(CloudProvider provider)
{
    CloudProviderSettings s;
    if (provider == CloudProvider::Google) {
        s.authorizationUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/auth?access_type=offline"));
        s.tokenUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/token"));
        s.apiUrl = QUrl(QStringLiteral("https://www.googleapis.com"));
        s.uploadUrl = QUrl(QStringLiteral("https://www.googleapis.com"));
    } else {
        s.authorizationUrl = QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"));
        s.tokenUrl = QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token"));
        s.apiUrl = QUrl(QStringLiteral("https://graph.microsoft.com"));
        s.uploadUrl = QUrl(QStringLiteral("https://graph.microsoft.com"));
        s.redirectPort = 54345;
    }
    return s;
}

// installation.ini over the defaults; an address that is not allowed keeps the default.
CloudProviderSettings installedCloudProviderSettings(CloudProvider provider)
{
    CloudProviderSettings s = defaultCloudProviderSettings(provider);
    if (!QCoreApplication::instance())
        return s;
    const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/installation.ini");
    if (!QFileInfo::exists(ini))
        return s;
    QSettings file(ini, QSettings::IniFormat);
    file.beginGroup(provider == CloudProvider::Google ? QStringLiteral("GoogleDrive") : QStringLiteral("OneDrive"));
    auto readUrl = [&file](const char *key, QUrl *target) {
        const QString text = file.value(QLatin1String(key)).toString().trimmed();
        if (text.isEmpty())
            return;
        const QUrl url(text, QUrl::StrictMode);
        if (cloudEndpointAllowed(url))
            *target = url;
        else
            qWarning("settings: installation.ini: %s of %s is not an https address (http only for the loopback "
                     "host); the default stays",
                     key, qPrintable(file.group()));
    };
    readUrl("authorizationUrl", &s.authorizationUrl);
    readUrl("tokenUrl", &s.tokenUrl);
    readUrl("apiUrl", &s.apiUrl);
    readUrl("uploadUrl", &s.uploadUrl);
    if (file.contains(QStringLiteral("clientId")))
        s.clientId = file.value(QStringLiteral("clientId")).toString().trimmed();
    if (file.contains(QStringLiteral("clientSecret")))
        s.clientSecret = file.value(QStringLiteral("clientSecret")).toString().trimmed();
    if (file.contains(QStringLiteral("redirectPort"))) {
        bool ok = false;
        const uint port = file.value(QStringLiteral("redirectPort")).toString().toUInt(&ok);
        if (ok && port <= 65535)
            s.redirectPort = static_cast<quint16>(port);
        else
            qWarning("settings: installation.ini: redirectPort of %s is not a port number", qPrintable(file.group()));
    }
    return s;
}

} // namespace

CloudProviderSettings cloudProviderSettings(CloudProvider provider)
{
    const int key = static_cast<int>(provider);
    auto it = s_cloudProviders.find(key);
    if (it == s_cloudProviders.end())
        it = s_cloudProviders.insert(key, installedCloudProviderSettings(provider));
    return it.value();
}

bool setCloudProviderSettings(CloudProvider provider, const CloudProviderSettings &settings)
{
    for (const QUrl &url : {settings.authorizationUrl, settings.tokenUrl, settings.apiUrl, settings.uploadUrl}) {
        if (!cloudEndpointAllowed(url))
            return false;
    }
    s_cloudProviders.insert(static_cast<int>(provider), settings);
    return true;
}

bool cloudEndpointAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString taskTemplate()
{
    QMutexLocker lock(&s_mailLock);
    return s_mail.taskTemplate;
}

void setTaskTemplate(const QString &text)
{
    QMutexLocker lock(&s_mailLock);
    if (text == s_mail.taskTemplate)
        return;
    s_mail.taskTemplate = text;
    s_mail.taskTemplateModified = true;
}

void loadTaskTemplate()
{
    const QString path = dataPath() + QStringLiteral("task_template.html");
    QString text;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        else
            qWarning("settings: could not read %s", qPrintable(path));
    } else {
        QFile builtIn(QStringLiteral(":/task_template.html"));
        if (!builtIn.open(QIODevice::ReadOnly))
            return;
        text = QString::fromUtf8(builtIn.readAll());
    }
    QMutexLocker lock(&s_mailLock);
    s_mail.taskTemplate = text;
}

void saveTaskTemplate()
{
    QByteArray bytes;
    {
        QMutexLocker lock(&s_mailLock);
        if (!s_mail.taskTemplateModified)
            return;
        bytes = s_mail.taskTemplate.toUtf8();
    }
    const QString path = dataPath() + QStringLiteral("task_template.html");
    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        qWarning("settings: could not write %s: %s", qPrintable(path), qPrintable(error));
        return;
    }
    QMutexLocker lock(&s_mailLock);
    if (s_mail.taskTemplate.toUtf8() == bytes)
        s_mail.taskTemplateModified = false;
}

bool legacyCipherKey(quint64 *key)
{
    QString text = qEnvironmentVariable("KELPALUMO_LEGACY_CIPHER_KEY").trimmed();
    if (text.isEmpty() && QCoreApplication::instance()) {
        const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/installation.ini");
        if (QFileInfo::exists(ini))
            text = QSettings(ini, QSettings::IniFormat).value(QStringLiteral("legacyCipherKey")).toString().trimmed();
    }
    if (text.isEmpty())
        return false;
    bool ok = false;
    const quint64 parsed = text.toULongLong(&ok, 0);
    if (!ok) {
        qWarning("settings: the legacy cipher key is not a number");
        return false;
    }
    *key = parsed;
    return true;
}

QString decryptSetting(const QString &text)
{
    if (text.isEmpty())
        return {};
    quint64 key = 0;
    if (!legacyCipherKey(&key)) {
        qWarning("settings: app.config holds a password of an older version, but no legacy cipher key is configured");
        return {};
    }
    StringCipher cipher;
    cipher.setKey(key);
    cipher.setCompressionMode(StringCipher::CompressionAlways);
    cipher.setIntegrityProtectionMode(StringCipher::ProtectionHash);
    const QString plain = cipher.decryptToString(text);
    return cipher.lastError() == StringCipher::ErrorNoError ? plain : QString();
}
