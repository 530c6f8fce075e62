#pragma once

/// The user settings: process-wide values with free getters and setters.
///
/// Every setting starts from its built-in default, is filled once from
/// app.config in the data folder by loadSettings() and written back whole by
/// saveSettings(). Setters only change the value in memory. The lists and
/// the SearchProviders record are handed out live and edited in place by
/// their users.
///
/// Secrets (the SMTP password, the lock-screen code and the cloud tokens) are
/// never written to app.config: they go to the CredentialStore (of the
/// lock-screen code app.config keeps only a verifier, see LockPinState).
/// Older files that still hold them are read, the secrets handed to the store
/// and the file rewritten at once; each old value leaves the file only once
/// the store keeps it lastingly (an old lock-screen code: once its verifier
/// is made). Without a lasting store (no secret service, a refusing one), or
/// for a password that cannot be deciphered (no legacy cipher key), the old
/// value stays in the file as it was, and this is logged once.
///
/// The secrets that live in the store are not read by loadSettings(): asking
/// the secret service can mean starting it (or the session bus) first, which
/// the first window must not wait for. They are read by loadSecrets(), which
/// the start-up calls once the first window is up and which every getter of a
/// secret, cloudAccounts() and saveSettings() call first on the GUI thread. A
/// secret set before that read wins over the stored one. On another thread a
/// secret that is not read yet gives the empty text.
///
/// A file that cannot be read or parsed is renamed aside
/// (app.config.unreadable-<date>-<time>), logged and reported to the user
/// once (ConfigFile), so the next save never replaces it with defaults.
///
/// Thread: GUI thread, except the e-mail settings and the task template,
/// which the e-mail worker may read on its own thread (guarded by a lock).

#include "app/SearchProviders.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class CloudAccount;

void loadSettings();
/// Reads the secrets that loadSettings() left to the credential store; does
/// nothing when none is left. GUI thread.
void loadSecrets();
void saveSettings();
/// Puts every setting back to its built-in default and empties the lists
/// (used before loading another file, and by tests).
void restoreDefaultSettings();

QString skippedUpdateVersion();
void setSkippedUpdateVersion(const QString &version);
/// The installer's maintenance tool that answers the update check: the
/// app.config entry "maintenanceTool" when set, else "maintenancetool" in
/// the program's folder. Setting an empty text goes back to that default.
QString maintenanceToolPath();
void setMaintenanceToolPath(const QString &path);
/// Address of the change-log page the update dialog opens: the app.config
/// entry "changeLogUrl" when set, else a placeholder that never resolves.
QString changeLogUrl();
void setChangeLogUrl(const QString &url);

/// Address of the privacy policy that the settings dialog's About page links
/// to: the app.config entry "privacyPolicyUrl" when set, else a placeholder
/// that never resolves.
QString privacyPolicyUrl();
void setPrivacyPolicyUrl(const QString &url);

/// The Qt Location plug-in that shows a map whose own provider (the name the
/// lesson gives, "googlemaps" for new maps) has no installed plug-in: the
/// app.config entry "mapProvider" when set, else "osm". The map keeps and
/// saves its own provider name.
QString mapProvider();
void setMapProvider(const QString &provider);
/// Qt Location plug-in parameters of the installation (the app.config object
/// "mapPluginParameters", empty by default), such as the osm plug-in's
/// "osm.mapping.custom.host" or "osm.geocoding.host": where a site keeps its
/// own tile and geocoding servers. No keys here: the map service keys live in
/// the credential store.
QVariantMap mapPluginParameters();
void setMapPluginParameters(const QVariantMap &parameters);
/// The addresses of the two bookmarks an empty bookmark list starts with
/// ("Google", then "Bing"): the app.config entries "googleBookmarkUrl" and
/// "bingBookmarkUrl" when set, else the engines' home pages over http.
QString googleBookmarkUrl();
QString bingBookmarkUrl();
/// The news feeds the RSS reader shows while no feed is subscribed: the
/// app.config entry "defaultFeeds", an array of {"name": ..., "feed": ...}
/// objects (the feed's address, normally without "http://"), in order;
/// entries without an address are skipped. None unless set.
struct DefaultFeed
{
    QString name;
    QString feed;
};
QList<DefaultFeed> defaultFeeds();
void setDefaultFeeds(const QList<DefaultFeed> &feeds);
/// Locale name such as "de-DE"; empty means the system language.
QString uiLanguage();
void setUiLanguage(const QString &language);
/// Windows open full screen when true, maximised when false.
bool fullScreen();
bool osxAdjustScrollbar();
bool suppressClickSynthesis();
void setSuppressClickSynthesis(bool suppress);
/// How the lesson window's QML scene is drawn: with Qt Quick's software
/// renderer (false, the default) or with OpenGL (app.config "sceneRenderer":
/// "opengl"; any other text is the software renderer). The start-up reads it
/// once, before the first scene exists; a change counts from the next start.
bool openGLScene();
void setOpenGLScene(bool openGL);
/// Whether this run will draw anything with OpenGL, asked before the
/// application object exists (so before loadSettings): the OpenGL scene, or
/// the start screen's water background, in the app.config of the data folder
/// that `programName` (the program's file name, as Qt names the folder after
/// it) will use; an explicit QT_QUICK_BACKEND other than the software one
/// counts as the OpenGL scene. A missing, unreadable or oversized file is
/// neither (loadSettings deals with it). Reads the file and nothing else.
bool openGLWantedAtStart(const QString &programName);
/// Samples per pixel of the OpenGL scene's multisampling (app.config
/// "sceneSamples"; 0, the default, is none; at most 16). The software
/// renderer smooths its edges without it.
int sceneSamples();
void setSceneSamples(int samples);
bool startScreenWater();
void setStartScreenWater(bool water);
/// Read from app.config only; never written back.
bool disableLogFile();
bool lessonsImported();
void setLessonsImported(bool imported);
QString saveLocation();
void setSaveLocation(const QString &folder);
QString exportLocation();
void setExportLocation(const QString &folder);
/// Host of the map service whose street-view page a map opens (empty: none,
/// the default; the menu item then only says so).
QString streetViewHost();
void setStreetViewHost(const QString &host);
/// The address the phone server listens on (an IPv4 literal such as
/// "127.0.0.1"); empty, the default, means the first non-loopback IPv4
/// address of the machine.
QString collaborationListenAddress();
void setCollaborationListenAddress(const QString &address);
/// The largest upload body a phone may send, in bytes (512 MiB unless set);
/// a larger one is refused before any of it is read.
qint64 collaborationMaxUploadBytes();
void setCollaborationMaxUploadBytes(qint64 bytes);
/// Host of the online video service (a name, optionally ":port"): its watch
/// pages "https://<host>/watch?v=<id>" are what the link tool is handed for a
/// video id (app.config entry "videoHost"). Empty, the default: online videos
/// cannot be played.
QString videoHost();
void setVideoHost(const QString &host);
/// Base address of the school's account service (app.config entry
/// "accountApiBaseUrl"), ending in "/"; the account requests add relative
/// paths such as "accounts/login/". Empty, the default: the account service
/// is not set up and nothing is sent. Only an https address is used (http
/// only for the loopback host, see cloudEndpointAllowed).
QString accountApiBaseUrl();
/// Stores `url` trimmed, with a "/" added when it lacks one (empty stays empty).
void setAccountApiBaseUrl(const QString &url);
/// Host of the call relay (a name or an address, no scheme or port; app.config
/// entry "signalingHost"), reached after a log-in on signalingPort(). Empty,
/// the default: no call connection is opened.
QString signalingHost();
void setSignalingHost(const QString &host);
/// TCP port of the call relay (app.config entry "signalingPort"), 8001 unless
/// set; a value outside 1..65535 gives 8001.
int signalingPort();
void setSignalingPort(int port);
/// Address of the video chat web page shown by the chat window and the chat
/// shape (app.config entry "videoChatPageUrl"). Empty, the default: video
/// chat is not set up and no page is loaded. Only an https address is used
/// (http only for the loopback host, see cloudEndpointAllowed).
QString videoChatPageUrl();
/// Stores `url` trimmed.
void setVideoChatPageUrl(const QString &url);
/// Edge of the command bar, in the command bar's own numbering.
int commandBarEdge();
void setCommandBarEdge(int edge);
bool systemKeyboard();
void setSystemKeyboard(bool system);
bool directSound();
void setDirectSound(bool direct);
/// Frame size of screen recordings in pixels; a height of 0 means the screen's size.
QSize videoRecordingSize();
void setDefaultRecordingSize(const QSize &size);
QString videoHttpProxy();
void setVideoHttpProxy(const QString &proxy);

QString emailServer();
void setEmailServer(const QString &server);
/// Sender address, also the SMTP user name.
QString emailAddress();
void setEmailAddress(const QString &address);
/// SMTP password (secret: kept in the credential store).
QString emailPassword();
void setEmailPassword(const QString &password);
int emailPort();
void setEmailPort(int port);
/// 0 plain, 1 SSL, 2 TLS.
int emailEncryption();
void setEmailEncryption(int encryption);
bool emailWhenAssigned();
void setEmailWhenAssigned(bool send);
bool emailWhenUnassigned();
void setEmailWhenUnassigned(bool send);
/// True when a sender address is set and is not the built-in placeholder.
bool emailSenderConfigured();

/// Default line thickness of the drawing tools, in page pixels.
double defaultLineWidth();
void setDefaultLineWidth(double width);
QColor defaultLineColor();
void setDefaultLineColor(const QColor &color);
/// The lock screen PIN. app.config keeps a salted verifier of it (key
/// "lockScreenPin", an empty object when the user set none), so it lasts and
/// can be checked with or without a key store; its text goes to the key store
/// only, for the settings dialog. A file of an older version, which records
/// neither, gets the verifier of the PIN its key store (or its enciphered
/// "lockScreenPassword") holds on the first read of the secrets.
enum class LockPinState {
    NotSet,     ///< the user never set a PIN (or removed it)
    Set,        ///< a PIN of four digits is set
    NotTypable, ///< the PIN set is not four digits (older versions took any text)
    Unknown,    ///< no record, and the key store could not be read; or a damaged record
};
LockPinState lockScreenPinState();
/// True when `pin` is the PIN set (compared with the verifier: needs no key store).
bool checkLockScreenPin(const QString &pin);
/// The PIN's text when it is known: set in this run or kept by the key store
/// (and matching the verifier); else empty, also while a PIN is set.
QString lockScreenPassword();
/// Sets the PIN (an empty text: no PIN).
void setLockScreenPassword(const QString &password);
/// 0 off, 1 moderate, 2 active.
int searchFilter();
void setSearchFilter(int level);

/// The live record of enabled search services.
SearchProviders *searchProviders();
QStringList &favoriteFolders();
QList<QColor> &pinnedColors();
/// The machines that may send HL7 messages to the ward schedule's listener:
/// IPv4 addresses in dotted form (app.config "hl7AllowedSenders"; other
/// entries are logged and dropped). Empty, the default: only this machine,
/// and the listener binds the loopback address alone.
QStringList hl7AllowedSenders();
void setHl7AllowedSenders(const QStringList &addresses);
QList<std::shared_ptr<CloudAccount>> &cloudAccounts();
/// A new account with the default fields and no Qt parent.
std::shared_ptr<CloudAccount> makeSharedCloudAccount();
/// Appends "Google Drive" (type 1) and then "OneDrive" (type 2).
void addDefaultCloudAccounts();

/// The cloud storage services the drives talk to.
enum class CloudProvider { Google, Microsoft };

/// Where one cloud provider is reached and how the program identifies itself
/// there. The defaults are the provider's real addresses with empty client
/// values; the group [GoogleDrive] or [OneDrive] of installation.ini beside
/// the program overrides them (keys authorizationUrl, tokenUrl, apiUrl,
/// uploadUrl, clientId, clientSecret, redirectPort). The client secret is
/// installation configuration and is never logged or shown.
struct CloudProviderSettings
{
    QUrl authorizationUrl; ///< consent page; its query items go into every authorisation request
    QUrl tokenUrl;         ///< token endpoint (code exchange and refresh)
    QUrl apiUrl;           ///< base of the REST API (scheme, host, port, optional path)
    QUrl uploadUrl;        ///< base of content uploads
    QString clientId;
    QString clientSecret;
    /// Port of the local listener that receives the sign-in redirect; 0: any free port.
    quint16 redirectPort = 0;
};

/// The provider's settings: the ones set in this run, else installation.ini
/// over the defaults (read once).
CloudProviderSettings cloudProviderSettings(CloudProvider provider);
/// Replaces the provider's settings for this run (nothing is written to
/// disk). Refused (false, nothing changed) when an address is not allowed
/// (cloudEndpointAllowed).
bool setCloudProviderSettings(CloudProvider provider, const CloudProviderSettings &settings);
/// True for an https address, and for an http one only when its host is the
/// loopback host (127.0.0.1, ::1, localhost).
bool cloudEndpointAllowed(const QUrl &url);

/// The HTML template of task e-mails.
QString taskTemplate();
/// Stores a changed template and marks it for saving; an equal text changes nothing.
void setTaskTemplate(const QString &text);
/// task_template.html of the data folder when present, else the built-in one.
void loadTaskTemplate();
/// Writes the template to the data folder, only when it was changed.
void saveTaskTemplate();

/// Deciphers a password text of the legacy app.config form; an empty text,
/// a text that fails and any text while no legacy key is configured give
/// the empty text.
QString decryptSetting(const QString &text);
/// The 64-bit key of the legacy password form, from the environment
/// variable KELPALUMO_LEGACY_CIPHER_KEY or, failing that, the entry
/// "legacyCipherKey" of installation.ini beside the program (decimal or
/// 0x-prefixed hexadecimal). False when neither gives a key.
bool legacyCipherKey(quint64 *key);

/// Names under which the settings keep their secrets in the credential store.
namespace SecretNames {
QString emailPassword();
QString lockScreenPassword();
QString accountToken(int index);
QString accountRefreshToken(int index);
} // namespace SecretNames
