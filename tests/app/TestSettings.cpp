/*
 * Tests how settings travel between memory, the file app.config and the credential store. The
 * settings are global functions over shared state, so one test can act out several program runs:
 * restoreDefaultSettings() forgets what is in memory, loadSettings() reads the file and
 * saveSettings() writes it back. init() gives each case an empty start with an in-memory store,
 * and cases about a failing store swap in another backend before they load. The cases go from
 * single values and the round trip to secrets, secrets of older files, unusable files and the lock
 * screen PIN.
 */
#include "app/ConfigProblems.h"
#include "app/CredentialStore.h"
#include "app/DataPaths.h"
#include "app/PinVerifier.h"
#include "app/Settings.h"
#include "app/CloudAccount.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

// QtTest carries table values as QVariant, so the enum needs a metatype before it can be a column
// and be fetched. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(LockPinState)

namespace {

// Collects warnings so tests can check what the settings reported.
QStringList *s_warnings = nullptr;
// Holds what qInstallMessageHandler() returned, so the destructor of WarningCollector can put it
// back.
QtMessageHandler s_previousHandler = nullptr;

// Warnings go into the list and are not passed on; other messages go to the handler that was
// active before. A Qt message handler is a plain function without user data, which is why the list
// is reached through a static pointer.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_warnings && type == QtWarningMsg)
        s_warnings->append(message);
    else if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// Catches warnings for as long as it lives. There is one static pointer and one saved handler, so
// two collectors must not be alive at once: the second would save collectWarnings() as the handler
// to pass messages on to.
class WarningCollector
{
public:
    WarningCollector()
    {
        // Set before the handler goes in, so that the first message already finds the list.
        s_warnings = &warnings;
        s_previousHandler = qInstallMessageHandler(collectWarnings);
    }
    ~WarningCollector()
    {
        // The old handler is back before the pointer is cleared, and both happen before the member
        // list is destroyed.
        qInstallMessageHandler(s_previousHandler);
        s_warnings = nullptr;
    }
    // Counts the warnings that contain the text, with upper and lower case told apart.
    int count(const QString &part) const { return warnings.filter(part).size(); }
    QStringList warnings;
};

// The name is appended directly, so dataPath() has to end with a separator.
QString configPath() { return dataPath() + QStringLiteral("app.config"); }

void writeConfig(const QByteArray &bytes)
{
    // Truncate drops the rest of a longer older text. The file is closed when this object goes, so
    // a load that follows sees all the bytes.
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing file reads as empty, just like an empty one; the checks for absence therefore ask
// QFile::exists().
QByteArray readConfig()
{
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that is missing or does not hold a JSON object gives an empty object and no error, so
// every value then reads as missing.
QJsonObject savedObject()
{
    return QJsonDocument::fromJson(readConfig()).object();
}

// Writes each account as its name and type number, such as "Google Drive:1", so that a whole list
// compares in one line.
QStringList accountNames()
{
    QStringList names;
    for (const auto &account : cloudAccounts())
        names << QStringLiteral("%1:%2").arg(account->driveName()).arg(account->driveType());
    return names;
}

// The current value of a setting by its app.config key, for table-driven checks.
QVariant current(const QString &key)
{
    // Refers to the live providers; the "search" getter captures it and runs before this function
    // returns.
    const SearchProviders &p = *searchProviders();
    // Maps the key named in a table row to the getter behind it. The getters are stored, not
    // called, so just the wanted one runs. "search", "cloudAccounts" and "pinnedColors" turn their
    // objects into lists of text, which QVariant can compare.
    const QHash<QString, std::function<QVariant()>> getters = {
        {"fullScreen", [] { return QVariant(fullScreen()); }},
        {"commandBarEdge", [] { return QVariant(commandBarEdge()); }},
        {"emailPort", [] { return QVariant(emailPort()); }},
        {"emailServer", [] { return QVariant(emailServer()); }},
        {"emailWhenAssigned", [] { return QVariant(emailWhenAssigned()); }},
        {"lineWidth", [] { return QVariant(defaultLineWidth()); }},
        {"lineColor", [] { return QVariant(defaultLineColor()); }},
        {"videoHttpProxy", [] { return QVariant(videoHttpProxy()); }},
        {"videoRecordingSize", [] { return QVariant(videoRecordingSize()); }},
        {"searchFilter", [] { return QVariant(searchFilter()); }},
        {"search", [&p] {
             // The rows rely on these positions: index 1 is bingImages and index 8 the image type.
             return QVariant(QStringList{QString::number(p.bingDocuments), QString::number(p.bingImages),
                                         QString::number(p.eol), QString::number(p.nasa),
                                         QString::number(p.museum), QString::number(p.wikipedia),
                                         QString::number(p.youtube), QString::number(p.podcasts),
                                         p.bingImageType});
         }},
        {"cloudAccounts", [] { return QVariant(accountNames()); }},
        {"showInContentBrowser", [] { return QVariant(cloudAccounts().value(0)->showInContentBrowser()); }},
        {"pinnedColors", [] {
             QStringList names;
             for (const QColor &color : pinnedColors())
                 names << color.name(QColor::HexArgb);
             return QVariant(names);
         }},
        {"disableLogFile", [] { return QVariant(disableLogFile()); }},
        {"hl7AllowedSenders", [] { return QVariant(hl7AllowedSenders()); }},
        {"sceneRenderer", [] { return QVariant(openGLScene() ? "opengl" : "software"); }},
        {"sceneSamples", [] { return QVariant(sceneSamples()); }},
    };
    // value() gives an empty std::function for an unknown key, and calling that throws, so a new
    // key in a table needs an entry above.
    return getters.value(key)();
}

MemoryCredentialBackend *installMemoryStore()
{
    // The store becomes the owner. The raw pointer is there to look at the entries while this
    // backend is installed and must not be deleted.
    auto backend = std::make_unique<MemoryCredentialBackend>();
    MemoryCredentialBackend *raw = backend.get();
    CredentialStore::instance().setBackend(std::move(backend));
    return raw;
}

// A keyring that holds entries but cannot be read this run.
class LockedBackend : public MemoryCredentialBackend
{
public:
    // write() and entries() are inherited and still work, so a test can fill the backend first and
    // see afterwards whether the entries were touched.
    Result read(const QString &, QString *) override { return Result::Failed; }
};

// Fails each write while reads are inherited: a service that answers but keeps nothing.
class RefusingBackend : public MemoryCredentialBackend
{
public:
    Result write(const QString &, const QString &) override { return Result::Failed; }
};

// Counts the requests that reach the store.
class CountingBackend : public MemoryCredentialBackend
{
public:
    Result read(const QString &name, QString *secret) override
    {
        // Counts before the base class looks, so a read of a missing entry counts as well.
        ++reads;
        return MemoryCredentialBackend::read(name, secret);
    }
    int reads = 0;
};

// A credential store that keeps nothing lastingly, as the row names it.
void installPassingStore(const QString &kind)
{
    // Texts other than "refusing" get the unavailable backend. Each call installs a new and empty
    // one, so nothing from an earlier run is found in it.
    if (kind == QLatin1String("refusing")) {
        CredentialStore::instance().setBackend(std::make_unique<RefusingBackend>());
    } else {
        auto backend = std::make_unique<MemoryCredentialBackend>();
        backend->setUnavailable(true);
        CredentialStore::instance().setBackend(std::move(backend));
    }
}

// An enciphered password as an older file holds it. A test that wants it read sets
// KELPALUMO_LEGACY_CIPHER_KEY before the load; init() removes that variable, so no key is left
// over from another case.
const QString kLegacyPassword = QStringLiteral("AwW1/+U8kKCysCKw8RVbFWGMSUezFtYR7emLbKT4Q1bbVR5QpXAtFihPUGYClM56");

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Points to the backend installed by init(), which the store owns. A test that installs
    // another backend has to set this anew or leave it alone from then on.
    MemoryCredentialBackend *m_store = nullptr;

private slots:
    // QtTest calls this before each test function and before each row of a table, so no row sees
    // the files, settings or secrets of another. It removes the files directly in the data folder;
    // subfolders stay.
    void init()
    {
        QDir data(dataPath());
        for (const QString &name : data.entryList(QDir::Files))
            data.remove(name);
        // Several tests set the key and leave it set.
        qunsetenv("KELPALUMO_LEGACY_CIPHER_KEY");
        restoreDefaultSettings();
        m_store = installMemoryStore();
    }

    void firstStartWithoutFile()
    {
        // Shows that restoreDefaultSettings() really resets: the load below finds no file, so a
        // value that was not reset would still be there.
        setEmailServer(QStringLiteral("changed.example"));
        restoreDefaultSettings();
        m_store->write(SecretNames::lockScreenPassword(), QStringLiteral("2580"));
        // Without a file the defaults stand as they are. A file that merely lacks a key is another
        // case: fullScreen is true here, but false for an empty object in the table below.
        loadSettings();

        QCOMPARE(fullScreen(), true);
        QCOMPARE(commandBarEdge(), 3);
        QCOMPARE(emailServer(), QStringLiteral("smtp.gmail.com"));
        QCOMPARE(emailPort(), 465);
        QCOMPARE(emailEncryption(), 1);
        QCOMPARE(defaultLineWidth(), 10.0);
        QCOMPARE(defaultLineColor(), QColor(Qt::black));
        QCOMPARE(openGLScene(), false);
        QCOMPARE(sceneSamples(), 0);
        QCOMPARE(videoRecordingSize(), QSize(640, 480));
        QCOMPARE(searchFilter(), 2);
        QCOMPARE(*searchProviders(), SearchProviders());
        QCOMPARE(searchProviders()->bingImageType, QStringLiteral("Photo"));
        QCOMPARE(accountNames(), QStringList({"Google Drive:1", "OneDrive:2"}));
        QCOMPARE(cloudAccounts().at(0)->showInContentBrowser(), true);
        QCOMPARE(lockScreenPassword(), QStringLiteral("2580"));
        // Each placeholder is also the failure message, so a missing one is named.
        for (const char *placeholder : {"{{heading-text}}", "{{summary}}", "{{priority}}", "{{description}}", "{{due-date}}"})
            QVERIFY2(taskTemplate().contains(QLatin1String(placeholder)), placeholder);
        QVERIFY(QDir(lessonsPath()).exists());
        // Loading writes no file when there was none; a save creates it.
        QVERIFY(!QFile::exists(configPath()));
    }

    void readsExistingFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // Nine entries in the order in which current() builds them: eight switches and the image
        // type.
        const QStringList noProviders = {"0", "0", "0", "0", "0", "0", "0", "0", "Photo"};

        // An empty object stands for a file that exists but lacks the key. fullScreen then reads
        // false although its default is true, while the next five rows keep their defaults. The
        // difference is intended and must survive a change to the loading.
        QTest::newRow("missing fullScreen reads false") << QByteArray("{}") << "fullScreen" << QVariant(false);
        QTest::newRow("missing commandBarEdge keeps 3") << QByteArray("{}") << "commandBarEdge" << QVariant(3);
        QTest::newRow("missing emailPort keeps 465") << QByteArray("{}") << "emailPort" << QVariant(465);
        QTest::newRow("missing emailServer keeps default") << QByteArray("{}") << "emailServer" << QVariant("smtp.gmail.com");
        QTest::newRow("missing emailWhenAssigned keeps true") << QByteArray("{}") << "emailWhenAssigned" << QVariant(true);
        QTest::newRow("missing lineWidth keeps 10") << QByteArray("{}") << "lineWidth" << QVariant(10.0);
        QTest::newRow("present commandBarEdge") << QByteArray(R"({"commandBarEdge": 1})") << "commandBarEdge" << QVariant(1);
        // Without a "search" object the providers do not fall back to their first-start values:
        // all eight are off and only the image type keeps "Photo".
        QTest::newRow("no search object turns every provider off")
            << QByteArray("{}") << "search" << QVariant(noProviders);
        QStringList allTypes = noProviders;
        // "All" in the file is an empty image type in memory. The round trip checks the way back,
        // from empty to "All".
        allTypes[1] = "1";
        allTypes[8] = "";
        QTest::newRow("bingImageType All reads as all types")
            << QByteArray(R"({"search": {"bingImages": true, "bingImageType": "All"}})") << "search" << QVariant(allTypes);
        // imageFilter is the key of older files and gives way to searchFilter when both are there.
        // In memory "off" is 0 and "moderate" is 1; 2 is the default.
        QTest::newRow("imageFilter of older files") << QByteArray(R"({"imageFilter": "moderate"})") << "searchFilter" << QVariant(1);
        QTest::newRow("searchFilter wins over imageFilter")
            << QByteArray(R"({"searchFilter": "off", "imageFilter": "moderate"})") << "searchFilter" << QVariant(0);
        // The text is compared with upper and lower case told apart: "Moderate" is not "moderate",
        // so the default 2 stays and the result is not 1.
        QTest::newRow("unknown filter text keeps active") << QByteArray(R"({"searchFilter": "Moderate"})") << "searchFilter" << QVariant(2);
        // The width decides. 1280 alone gives 1280 x 0, where the height 0 stands for the screen's
        // height; a height alone is ignored and leaves 640 x 480.
        QTest::newRow("width without height records at screen height")
            << QByteArray(R"({"videoRecordingWidth": 1280})") << "videoRecordingSize" << QVariant(QSize(1280, 0));
        QTest::newRow("height without width keeps the size")
            << QByteArray(R"({"videoRecordingHeight": 720})") << "videoRecordingSize" << QVariant(QSize(640, 480));
        // Colours are stored as the signed 32-bit value of 0xAARRGGBB. Opaque black is 0xFF000000
        // = 4278190080, and less 2^32 (4294967296) that is -16777216. An alpha of 128 or more sets
        // the top bit and so makes the number negative.
        QTest::newRow("opaque black is negative")
            << QByteArray(R"({"lineColor": -16777216})") << "lineColor" << QVariant(QColor(Qt::black));
        QTest::newRow("colour #0077A2") << QByteArray(R"({"lineColor": -16746590})") << "lineColor" << QVariant(QColor("#0077A2"));
        // 0x80FF0000 is 2164195328 and reads as -2130771968 when signed: alpha 0x80 = 128, red
        // 0xFF = 255, no green or blue.
        QTest::newRow("half transparent red keeps alpha")
            << QByteArray(R"({"lineColor": -2130771968})") << "lineColor" << QVariant(QColor(255, 0, 0, 128));
        // The second number is positive because its alpha is below 128: 2130706687 is 0x7F0000FF,
        // a blue with alpha 127. The names put alpha first as well.
        QTest::newRow("pinned colours with alpha")
            << QByteArray(R"({"pinnedColors": [-16746590, 2130706687]})") << "pinnedColors"
            << QVariant(QStringList{"#ff0077a2", "#7f0000ff"});
        // An empty list counts as no list and brings the two default accounts. A single stored
        // account, as in the next row, replaces both.
        QTest::newRow("empty cloudAccounts gives the defaults")
            << QByteArray(R"({"cloudAccounts": []})") << "cloudAccounts" << QVariant(QStringList{"Google Drive:1", "OneDrive:2"});
        QTest::newRow("stored accounts replace the defaults")
            << QByteArray(R"({"cloudAccounts": [{"driveName": "School", "driveType": 2}]})") << "cloudAccounts"
            << QVariant(QStringList{"School:2"});
        // Like fullScreen, a missing key reads false here, although the default accounts start
        // with true.
        QTest::newRow("account without showInContentBrowser reads false")
            << QByteArray(R"({"cloudAccounts": [{"driveName": "School", "driveType": 2}]})") << "showInContentBrowser"
            << QVariant(false);
        QTest::newRow("disableLogFile read by hand") << QByteArray(R"({"disableLogFile": true})") << "disableLogFile" << QVariant(true);
        QTest::newRow("no HL7 senders: this machine only")
            << QByteArray("{}") << "hl7AllowedSenders" << QVariant(QStringList());
        QTest::newRow("HL7 senders: dotted IPv4 only, once each")
            << QByteArray(R"({"hl7AllowedSenders": [" 10.20.30.40", "ward-pc", "10.1", "::1", "300.1.1.1", 7,
                                                    "10.20.30.40", "192.168.0.7"]})")
            << "hl7AllowedSenders" << QVariant(QStringList{"10.20.30.40", "192.168.0.7"});
        QTest::newRow("missing sceneRenderer is the software scene")
            << QByteArray("{}") << "sceneRenderer" << QVariant("software");
        QTest::newRow("sceneRenderer opengl") << QByteArray(R"({"sceneRenderer": "opengl"})") << "sceneRenderer"
                                              << QVariant("opengl");
        QTest::newRow("unknown sceneRenderer is the software scene")
            << QByteArray(R"({"sceneRenderer": "vulkan"})") << "sceneRenderer" << QVariant("software");
        QTest::newRow("missing sceneSamples is none") << QByteArray("{}") << "sceneSamples" << QVariant(0);
        // Values outside 0 to 16 are moved to the nearer end and not replaced by the default: 64
        // becomes 16, and -4 in the next row becomes 0.
        QTest::newRow("sceneSamples kept within 16")
            << QByteArray(R"({"sceneSamples": 64})") << "sceneSamples" << QVariant(16);
        QTest::newRow("negative sceneSamples is none")
            << QByteArray(R"({"sceneSamples": -4})") << "sceneSamples" << QVariant(0);
    }

    void readsExistingFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        writeConfig(json);
        loadSettings();
        QCOMPARE(current(key), expected);
    }

    // Sets values that differ from their defaults, since a value equal to its default would pass
    // even if it was never written. fullScreen is left alone at true: a missing key reads false,
    // so true after the second load shows that it was saved.
    void roundTripKeepsEveryValue()
    {
        loadSettings();
        setSkippedUpdateVersion(QStringLiteral("2.4.1"));
        setUiLanguage(QStringLiteral("de-DE"));
        setSuppressClickSynthesis(true);
        setStartScreenWater(true);
        setLessonsImported(true);
        setSaveLocation(QStringLiteral("/home/teacher/Lessons"));
        setExportLocation(QStringLiteral("/home/teacher/Export"));
        setCommandBarEdge(0);
        setSystemKeyboard(true);
        setDirectSound(true);
        setOpenGLScene(true);
        setSceneSamples(4);
        setDefaultRecordingSize(QSize(1920, 0));
        setVideoHttpProxy(QStringLiteral("http://proxy:3128"));
        setEmailServer(QStringLiteral("mail.school.example"));
        setEmailAddress(QStringLiteral("teacher@school.example"));
        setEmailPort(587);
        setEmailEncryption(2);
        setEmailWhenAssigned(false);
        setEmailWhenUnassigned(false);
        setDefaultLineWidth(3.5);
        setDefaultLineColor(QColor(10, 20, 30, 128));
        setSearchFilter(0);
        SearchProviders providers;
        providers.nasa = true;
        providers.youtube = false;
        providers.bingImageType.clear();
        *searchProviders() = providers;
        // favoriteFolders(), pinnedColors() and searchProviders() hand out the live objects, so
        // changing them here changes the settings without a setter.
        favoriteFolders() << QStringLiteral("/media/stick") << QStringLiteral("/home/teacher/Maps");
        // White with alpha 0 checks that a fully transparent colour keeps its red, green and blue.
        pinnedColors() << QColor(255, 255, 255, 0) << QColor("#0077A2");
        setHl7AllowedSenders({QStringLiteral("10.0.0.5")});
        // Only the second account is changed; the last check of this test sees that the first one
        // kept its own value.
        cloudAccounts().at(1)->setAutoLogOut(true);
        cloudAccounts().at(1)->setInactiveHoursLogOut(4);
        cloudAccounts().at(1)->setShowInContentBrowser(false);
        saveSettings();

        // Looks at the file itself, because a wrong form could be written and read back without
        // the later checks noticing. qRgba(10, 20, 30, 128) is 0x800A141E, as a signed number
        // -2146823138.
        const QJsonObject saved = savedObject();
        QCOMPARE(saved.value("search").toObject().value("bingImageType").toString(), QStringLiteral("All"));
        QCOMPARE(saved.value("lineColor").toInt(), int(qRgba(10, 20, 30, 128)));
        QCOMPARE(saved.value("searchFilter").toString(), QStringLiteral("off"));

        // Forgets the values in memory, so that what is compared below can only come from the
        // file.
        restoreDefaultSettings();
        loadSettings();
        QCOMPARE(skippedUpdateVersion(), QStringLiteral("2.4.1"));
        QCOMPARE(uiLanguage(), QStringLiteral("de-DE"));
        QCOMPARE(fullScreen(), true);
        QCOMPARE(suppressClickSynthesis(), true);
        QCOMPARE(startScreenWater(), true);
        QCOMPARE(lessonsImported(), true);
        QCOMPARE(saveLocation(), QStringLiteral("/home/teacher/Lessons"));
        QCOMPARE(exportLocation(), QStringLiteral("/home/teacher/Export"));
        QCOMPARE(commandBarEdge(), 0);
        QCOMPARE(systemKeyboard(), true);
        QCOMPARE(directSound(), true);
        QCOMPARE(openGLScene(), true);
        QCOMPARE(sceneSamples(), 4);
        QCOMPARE(videoRecordingSize(), QSize(1920, 0));
        QCOMPARE(videoHttpProxy(), QStringLiteral("http://proxy:3128"));
        QCOMPARE(emailServer(), QStringLiteral("mail.school.example"));
        QCOMPARE(emailAddress(), QStringLiteral("teacher@school.example"));
        QCOMPARE(emailPort(), 587);
        QCOMPARE(emailEncryption(), 2);
        QCOMPARE(emailWhenAssigned(), false);
        QCOMPARE(emailWhenUnassigned(), false);
        QCOMPARE(defaultLineWidth(), 3.5);
        QCOMPARE(defaultLineColor(), QColor(10, 20, 30, 128));
        QCOMPARE(searchFilter(), 0);
        QCOMPARE(*searchProviders(), providers);
        QCOMPARE(favoriteFolders(), QStringList({"/media/stick", "/home/teacher/Maps"}));
        QCOMPARE(pinnedColors(), QList<QColor>({QColor(255, 255, 255, 0), QColor("#0077A2")}));
        QCOMPARE(hl7AllowedSenders(), QStringList{QStringLiteral("10.0.0.5")});
        QCOMPARE(accountNames(), QStringList({"Google Drive:1", "OneDrive:2"}));
        QCOMPARE(cloudAccounts().at(1)->autoLogOut(), true);
        QCOMPARE(cloudAccounts().at(1)->inactiveHoursLogOut(), 4);
        QCOMPARE(cloudAccounts().at(1)->showInContentBrowser(), false);
        QCOMPARE(cloudAccounts().at(0)->showInContentBrowser(), true);
    }

    void defaultFeedsAreReadAndKept()
    {
        // The entry without an address is left out of defaultFeeds(), and the spaces around an
        // address are cut. The save still writes all three entries, so an entry the program cannot
        // use is not lost from the file.
        writeConfig("{\"defaultFeeds\": [{\"name\": \"World\", \"feed\": \" news.example/world.xml \"}, "
                    "{\"name\": \"No address\"}, {\"name\": \"Science\", \"feed\": \"https://sci.example/rss\"}]}");
        loadSettings();
        const QList<DefaultFeed> feeds = defaultFeeds();
        QCOMPARE(feeds.size(), 2);
        QCOMPARE(feeds.at(0).name, QStringLiteral("World"));
        QCOMPARE(feeds.at(0).feed, QStringLiteral("news.example/world.xml"));
        QCOMPARE(feeds.at(1).feed, QStringLiteral("https://sci.example/rss"));
        saveSettings();
        QCOMPARE(savedObject().value("defaultFeeds").toArray().size(), 3);
        // Resetting the settings drops the feeds as well, and without feeds the save leaves the
        // key out instead of writing an empty list.
        restoreDefaultSettings();
        QVERIFY(defaultFeeds().isEmpty());
        saveSettings();
        QVERIFY(!savedObject().contains("defaultFeeds"));
    }

    void saveWritesOnlyKnownKeys()
    {
        // A save carries over only what it knows. The older imageFilter comes back as
        // searchFilter, an empty uiLanguage is left out, and the unknown key is gone.
        // disableLogFile is read but not written, so one save ends its effect: after the next load
        // it is false.
        writeConfig(R"({"imageFilter": "moderate", "disableLogFile": true, "uiLanguage": "", "someOldKey": 1})");
        loadSettings();
        QCOMPARE(searchFilter(), 1);
        saveSettings();
        const QJsonObject saved = savedObject();
        QCOMPARE(saved.value("searchFilter").toString(), QStringLiteral("moderate"));
        QVERIFY(!saved.contains("imageFilter"));
        QVERIFY(!saved.contains("disableLogFile"));
        QVERIFY(!saved.contains("uiLanguage"));
        QVERIFY(!saved.contains("someOldKey"));
        restoreDefaultSettings();
        loadSettings();
        QCOMPARE(uiLanguage(), QString());
        QCOMPARE(disableLogFile(), false);
    }

    // Compares the file byte for byte, so the order of the keys and the form of the numbers count
    // too. A save after a fresh load has to give the same text as the first one, or a start
    // without any change would alter the file.
    void twoSavesGiveIdenticalFiles()
    {
        loadSettings();
        setDefaultLineColor(QColor(1, 2, 3, 4));
        favoriteFolders() << QStringLiteral("/a");
        saveSettings();
        const QByteArray first = readConfig();
        saveSettings();
        QCOMPARE(readConfig(), first);
        restoreDefaultSettings();
        loadSettings();
        saveSettings();
        QCOMPARE(readConfig(), first);
        QVERIFY(first.contains("\n    \"")); // indented by four spaces
    }

    void secretsGoToTheStoreNotTheFile()
    {
        loadSettings();
        setEmailPassword(QStringLiteral("smtp-Secret-1"));
        setLockScreenPassword(QStringLiteral("9173"));
        cloudAccounts().at(0)->setToken(QStringLiteral("access-Token-A"));
        cloudAccounts().at(0)->setRefreshToken(QStringLiteral("refresh-Token-A"));
        cloudAccounts().at(1)->setAutoLogOut(true);
        cloudAccounts().at(1)->setToken(QStringLiteral("access-Token-B"));
        saveSettings();

        const QByteArray file = readConfig();
        // The list holds values and key names alike, so an empty key for a secret would be found
        // as well. "token" is searched with its quotes, which limits the match to the key itself.
        for (const char *secret : {"smtp-Secret-1", "9173", "access-Token", "refresh-Token", "emailPassword",
                                   "lockScreenPassword", "\"token\"", "refreshToken"})
            QVERIFY2(!file.contains(secret), secret);
        // Entries of accounts are named by the account's position in the list, here 0 and 1.
        const auto &stored = m_store->entries();
        QCOMPARE(stored.value(SecretNames::emailPassword()), QStringLiteral("smtp-Secret-1"));
        QCOMPARE(stored.value(SecretNames::lockScreenPassword()), QStringLiteral("9173"));
        QCOMPARE(stored.value(SecretNames::accountToken(0)), QStringLiteral("access-Token-A"));
        QCOMPARE(stored.value(SecretNames::accountRefreshToken(0)), QStringLiteral("refresh-Token-A"));
        QVERIFY(!stored.contains(SecretNames::accountToken(1))); // auto log-out: for this run only

        restoreDefaultSettings();
        loadSettings();
        QCOMPARE(emailPassword(), QStringLiteral("smtp-Secret-1"));
        QCOMPARE(lockScreenPassword(), QStringLiteral("9173"));
        QCOMPARE(cloudAccounts().at(0)->token(), QStringLiteral("access-Token-A"));
        QCOMPARE(cloudAccounts().at(1)->token(), QString());

        // A removed account takes its entries with it; cleared secrets are removed.
        cloudAccounts().removeFirst();
        setEmailPassword(QString());
        saveSettings();
        // The former second account has moved to position 0. Its token was never stored because of
        // the auto log-out, so the entries under 0, which belonged to the removed account, have to
        // disappear and are not filled again.
        QVERIFY(!m_store->entries().contains(SecretNames::accountToken(0)));
        QVERIFY(!m_store->entries().contains(SecretNames::accountRefreshToken(0)));
        QVERIFY(!m_store->entries().contains(SecretNames::emailPassword()));
        QCOMPARE(m_store->entries().value(SecretNames::lockScreenPassword()), QStringLiteral("9173"));
    }

    // The start-up must not wait for the secret service: the load leaves the
    // secrets to their first use.
    void secretsAreReadOnFirstUseNotByTheLoad()
    {
        // The raw pointer is taken before the move, because the store owns the backend afterwards.
        // This backend replaces the one from init(), so m_store plays no part in this case.
        auto owned = std::make_unique<CountingBackend>();
        CountingBackend *store = owned.get();
        CredentialStore::instance().setBackend(std::move(owned));
        store->write(SecretNames::emailPassword(), QStringLiteral("smtp-1"));
        store->write(SecretNames::lockScreenPassword(), QStringLiteral("4711"));
        loadSettings();
        saveSettings(); // app.config with the two default accounts
        store->write(SecretNames::accountToken(0), QStringLiteral("token-A"));
        restoreDefaultSettings();
        // The set-up above may have read from the store; the count starts here.
        store->reads = 0;

        // Given the settings loaded from the file: the store was not asked
        loadSettings();
        QCOMPARE(store->reads, 0);

        // Regression: a save before any secret was read must not wipe the stored ones
        saveSettings();
        // The secrets had not been read when the save ran. It has to tell "not read yet" from
        // "empty", since saving an empty secret removes the entry.
        QCOMPARE(store->entries().value(SecretNames::emailPassword()), QStringLiteral("smtp-1"));
        QCOMPARE(store->entries().value(SecretNames::accountToken(0)), QStringLiteral("token-A"));
        restoreDefaultSettings();
        loadSettings();
        store->reads = 0;

        // A worker thread never talks to the store; it gets what is read so far
        QString fromWorker = QStringLiteral("unset");
        // The text starts as "unset", so an empty result shows that the worker ran and was given
        // an empty password.
        QThread *worker = QThread::create([&fromWorker] { fromWorker = emailPassword(); });
        worker->start();
        // The worker writes to a local variable of this test, so it has to end before the value is
        // compared and the thread object deleted.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(fromWorker, QString());
        QCOMPARE(store->reads, 0);

        // A value set before the read wins over the stored one
        setLockScreenPassword(QStringLiteral("1234"));

        // The first use on the GUI thread reads every pending secret, once
        QCOMPARE(emailPassword(), QStringLiteral("smtp-1"));
        QVERIFY(store->reads > 0);
        QCOMPARE(lockScreenPassword(), QStringLiteral("1234"));
        QCOMPARE(cloudAccounts().at(0)->token(), QStringLiteral("token-A"));
        const int reads = store->reads;
        // Nothing is pending any more, so even an explicit request costs no further read.
        loadSecrets();
        QCOMPARE(emailPassword(), QStringLiteral("smtp-1"));
        QCOMPARE(store->reads, reads);
    }

    void legacySecretsMoveToTheStore()
    {
        // The key has to be in the environment before the load, or the password would stay
        // enciphered in the file.
        qputenv("KELPALUMO_LEGACY_CIPHER_KEY", "0x0123456789ABCDEF");
        writeConfig(QStringLiteral(R"({"emailPassword": "%1", "lockScreenPassword": "", "fullScreen": true,
            "cloudAccounts": [{"driveName": "Mine", "driveType": 1, "token": "old-access", "refreshToken": "old-refresh"},
                              {"driveName": "Shared", "driveType": 2, "autoLogOut": true, "token": "other-access"}]})")
                        .arg(kLegacyPassword).toUtf8());
        m_store->write(SecretNames::lockScreenPassword(), QStringLiteral("1234"));
        loadSettings();

        QCOMPARE(emailPassword(), QStringLiteral("Geheim-123 ü"));
        QCOMPARE(lockScreenPassword(), QStringLiteral("1234")); // an empty legacy text keeps the stored code
        QCOMPARE(cloudAccounts().at(0)->token(), QStringLiteral("old-access"));
        QCOMPARE(cloudAccounts().at(0)->refreshToken(), QStringLiteral("old-refresh"));
        // The second account logs out by itself, so its old token is dropped and not moved: it is
        // neither in memory nor in the store, and the check on the file below finds it gone there
        // too.
        QCOMPARE(cloudAccounts().at(1)->token(), QString());
        QCOMPARE(m_store->entries().value(SecretNames::emailPassword()), QStringLiteral("Geheim-123 ü"));
        QCOMPARE(m_store->entries().value(SecretNames::accountToken(0)), QStringLiteral("old-access"));
        QVERIFY(!m_store->entries().contains(SecretNames::accountToken(1)));

        // Rewritten at once, without waiting for the save at exit.
        const QByteArray file = readConfig();
        QVERIFY(!file.contains("emailPassword"));
        QVERIFY(!file.contains("lockScreenPassword"));
        // One search covers the tokens of both accounts, "old-access" and "other-access". The next
        // one covers the value "old-refresh" as well as the key name refreshToken.
        QVERIFY(!file.contains("access"));
        QVERIFY(!file.contains("refresh"));
        QCOMPARE(savedObject().value("fullScreen").toBool(), true);
        QCOMPARE(savedObject().value("cloudAccounts").toArray().size(), 2);
    }

    // Regression: a password that could not be deciphered was removed from
    // the file, so it was lost for good.
    void legacyPasswordWithoutKeyStaysInTheFile()
    {
        m_store->write(SecretNames::emailPassword(), QStringLiteral("from-store"));
        writeConfig(QStringLiteral(R"({"emailPassword": "%1"})").arg(kLegacyPassword).toUtf8());
        {
            WarningCollector log;
            loadSettings();
            // Without the key the text in the file cannot be used, so the stored password is
            // handed out. The file still has to keep its text, even through the save below.
            QCOMPARE(emailPassword(), QStringLiteral("from-store"));
            QCOMPARE(log.count("no legacy cipher key"), 1);
            saveSettings();
        }
        QCOMPARE(savedObject().value("emailPassword").toString(), kLegacyPassword);

        // Once the key is configured, the next start moves it.
        qputenv("KELPALUMO_LEGACY_CIPHER_KEY", "0x0123456789ABCDEF");
        restoreDefaultSettings();
        loadSettings();
        // The password from the file takes the place of "from-store": once it can be read, the
        // older file wins over the entry in the store.
        QCOMPARE(emailPassword(), QStringLiteral("Geheim-123 ü"));
        QCOMPARE(m_store->entries().value(SecretNames::emailPassword()), QStringLiteral("Geheim-123 ü"));
        QVERIFY(!readConfig().contains("emailPassword"));
    }

    // Regression: without a lasting credential store the first run read the
    // legacy secrets and removed them from the file; the second read "". The
    // lock screen PIN needs no store: it becomes its verifier at once.
    void legacySecretsStayWithoutALastingStore_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("no secret service") << "unavailable";
        QTest::newRow("service refuses to keep them") << "refusing";
    }

    void legacySecretsStayWithoutALastingStore()
    {
        QFETCH(QString, store);
        qputenv("KELPALUMO_LEGACY_CIPHER_KEY", "0x0123456789ABCDEF");
        // arg() puts the same text in both places of %1, so the mail password and the lock screen
        // code are equal here.
        writeConfig(QStringLiteral(R"({"emailPassword": "%1", "lockScreenPassword": "%1", "cloudAccounts": [
            {"driveName": "Mine", "driveType": 1, "token": "old-access", "refreshToken": "old-refresh"}]})")
                        .arg(kLegacyPassword).toUtf8());
        {
            WarningCollector log;
            // Each run starts with a new store that holds nothing, so the second run can read the
            // secrets only if the first one left them in the file. Saving twice in each run checks
            // that the second save does not drop what the first one kept.
            for (int run = 1; run <= 2; ++run) {
                restoreDefaultSettings();
                installPassingStore(store);
                loadSettings();
                QCOMPARE(emailPassword(), QStringLiteral("Geheim-123 ü"));
                // This code is not a row of digits and gets a state of its own instead of Set; the
                // check still accepts the full text.
                QCOMPARE(lockScreenPinState(), LockPinState::NotTypable);
                QVERIFY(checkLockScreenPin(QStringLiteral("Geheim-123 ü")));
                QCOMPARE(cloudAccounts().at(0)->token(), QStringLiteral("old-access"));
                QCOMPARE(cloudAccounts().at(0)->refreshToken(), QStringLiteral("old-refresh"));
                saveSettings();
                saveSettings();
                const QJsonObject saved = savedObject();
                QCOMPARE(saved.value("emailPassword").toString(), kLegacyPassword);
                // The PIN does not wait for a store: its text leaves the file in the first run,
                // and a record with a hash takes its place. The second run therefore checks
                // against that record alone.
                QVERIFY(!saved.contains("lockScreenPassword"));
                QVERIFY(saved.value("lockScreenPin").toObject().contains("hash"));
                const QJsonObject account = saved.value("cloudAccounts").toArray().at(0).toObject();
                QCOMPARE(account.value("token").toString(), QStringLiteral("old-access"));
                QCOMPARE(account.value("refreshToken").toString(), QStringLiteral("old-refresh"));
                QCOMPARE(account.value("driveName").toString(), QStringLiteral("Mine"));
            }
            // Two runs with two saves each make four saves, but only two warnings.
            QCOMPARE(log.count("keeps passwords or tokens of an older version"), 2); // once a run
        }

        // A run with a lasting store moves them, and they leave the file.
        restoreDefaultSettings();
        // The backend from init() was replaced in the loop, so m_store has to be taken anew before
        // its entries are read.
        m_store = installMemoryStore();
        loadSettings();
        QCOMPARE(m_store->entries().value(SecretNames::emailPassword()), QStringLiteral("Geheim-123 ü"));
        QCOMPARE(m_store->entries().value(SecretNames::accountRefreshToken(0)), QStringLiteral("old-refresh"));
        QVERIFY(checkLockScreenPin(QStringLiteral("Geheim-123 ü")));
        const QByteArray file = readConfig();
        QVERIFY(!file.contains("emailPassword"));
        QVERIFY(!file.contains("lockScreenPassword"));
        QVERIFY(!file.contains("old-"));
    }

    void passwordSetInARunWithoutStoreKeepsTheOldOneInTheFile()
    {
        qputenv("KELPALUMO_LEGACY_CIPHER_KEY", "0x0123456789ABCDEF");
        writeConfig(QStringLiteral(R"({"emailPassword": "%1"})").arg(kLegacyPassword).toUtf8());
        installPassingStore("unavailable");
        loadSettings();
        // The new password has no lasting place and must not reach the file as plain text. The
        // save therefore leaves the old enciphered text where it is, and the new one counts until
        // the run ends.
        setEmailPassword(QStringLiteral("new for this run"));
        saveSettings();
        QCOMPARE(savedObject().value("emailPassword").toString(), kLegacyPassword);
        QVERIFY(!readConfig().contains("new for this run"));
        QCOMPARE(emailPassword(), QStringLiteral("new for this run"));
    }

    // Regression: a failed read of the keyring gave "", and the save at exit
    // wrote "" over the entries, which removed them.
    void failedReadsLeaveTheStoredSecretsAlone()
    {
        auto backend = std::make_unique<LockedBackend>();
        LockedBackend *locked = backend.get();
        locked->write(SecretNames::emailPassword(), QStringLiteral("smtp-real"));
        locked->write(SecretNames::lockScreenPassword(), QStringLiteral("4711"));
        locked->write(SecretNames::accountToken(0), QStringLiteral("token-real"));
        // A copy, so that later changes to the backend show up in the comparison. The move below
        // passes on the ownership; the object itself stays where it is, and the raw pointer stays
        // good.
        const QHash<QString, QString> before = locked->entries();
        CredentialStore::instance().setBackend(std::move(backend));
        writeConfig(R"({"cloudAccounts": [{"driveName": "Mine", "driveType": 1}]})");

        loadSettings();
        // The caller gets the same empty text as for a secret that does not exist. Only the
        // settings know that the read failed, and the save has to respect that.
        QCOMPARE(emailPassword(), QString());
        QCOMPARE(cloudAccounts().at(0)->token(), QString());
        saveSettings();
        // Even an explicit change to no PIN must leave the entry alone here, because its text
        // could not be read in this run.
        setLockScreenPassword(QString());
        saveSettings();
        QCOMPARE(locked->entries(), before);
    }

    void legacyPasswordWithWrongKeyReadsEmpty()
    {
        qputenv("KELPALUMO_LEGACY_CIPHER_KEY", "12345");
        writeConfig(QStringLiteral(R"({"lockScreenPassword": "%1"})").arg(kLegacyPassword).toUtf8());
        loadSettings();
        // With a key that does not fit, the result is an empty text and not a string of garbage
        // that would then serve as the code.
        QCOMPARE(lockScreenPassword(), QString());
    }

    void unusableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut off before the closing brace. Nothing of it is used: commandBarEdge has to stay 3
        // and not become the 1 that stands in the text.
        QTest::newRow("not JSON") << QByteArray("{\"fullScreen\": true, \"commandBarEdge\": 1");
        // Valid JSON, but the settings need an object at the top level.
        QTest::newRow("top level is an array") << QByteArray("[1, 2, 3]");
        // The length is given because the text begins with a zero byte, where a plain C string
        // would end: three bytes, a space and six letters make 10.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\x13 config", 10);
    }

    void unusableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        writeConfig(content);
        // Discards problems reported by earlier cases, so that the count below is that of this
        // load.
        ConfigProblems::take();
        {
            WarningCollector log;
            loadSettings();
            QCOMPARE(log.count("kept as"), 1);
        }
        QCOMPARE(ConfigProblems::take().size(), 1);
        QCOMPARE(commandBarEdge(), 3);
        // The result is that of an empty object and not of a first start, where fullScreen is
        // true.
        QCOMPARE(fullScreen(), false);
        QCOMPARE(accountNames(), QStringList({"Google Drive:1", "OneDrive:2"}));
        // The file is gone from its old name, and the checks below find its bytes unchanged under
        // the new one. A save can then write a new app.config without destroying anything.
        QVERIFY(!QFile::exists(configPath()));
        const QStringList aside = QDir(dataPath()).entryList({"app.config.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dataPath() + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);

        saveSettings();
        QVERIFY(QFile::exists(configPath()));
        // The same single name as before: the save neither removes the kept file nor adds another.
        QCOMPARE(QDir(dataPath()).entryList({"app.config.unreadable-*"}, QDir::Files), aside);
    }

    void unavailableStoreKeepsSecretsForTheRun()
    {
        // The backend takes no entries, yet CredentialStore itself still answers with the value
        // until the run ends. The warning comes once, although there are two secrets and two
        // saves.
        m_store->setUnavailable(true);
        WarningCollector log;
        loadSettings();
        setEmailPassword(QStringLiteral("run-only-secret"));
        cloudAccounts().at(0)->setToken(QStringLiteral("run-only-token"));
        saveSettings();
        saveSettings();
        QVERIFY(!readConfig().contains("run-only"));
        QVERIFY(m_store->entries().isEmpty());
        QCOMPARE(emailPassword(), QStringLiteral("run-only-secret"));
        QCOMPARE(CredentialStore::instance().read(SecretNames::emailPassword()), QStringLiteral("run-only-secret"));
        QCOMPARE(log.count("kept for this run only"), 1);
    }

    // ---- lock screen PIN ----

    // The PIN lasts in app.config as a verifier, with a key store or without:
    // a restart (the settings loaded again over the same files, the store as
    // the next run finds it) checks it without its text and refuses others.
    void lockPinLastsAcrossRestarts_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("key store") << "lasting";
        QTest::newRow("no key store") << "unavailable";
        QTest::newRow("key store refuses to keep it") << "refusing";
    }

    void lockPinLastsAcrossRestarts()
    {
        QFETCH(QString, store);
        const bool lasting = store == QLatin1String("lasting");
        auto restart = [&] {
            // Copied before the backend is replaced. A lasting store is acted out by a new backend
            // that is filled with the entries of the old one.
            const QHash<QString, QString> kept = m_store ? m_store->entries() : QHash<QString, QString>();
            restoreDefaultSettings();
            // Stays null in the rows without a lasting store, so the next restart has nothing to
            // copy.
            m_store = nullptr;
            if (lasting) {
                m_store = installMemoryStore();
                for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                    m_store->write(it.key(), it.value());
            } else {
                installPassingStore(store);
            }
            loadSettings();
        };
        // Brings in the store of this row before anything is set; with neither a record nor an
        // entry the state is NotSet.
        restart();
        QCOMPARE(lockScreenPinState(), LockPinState::NotSet);
        setLockScreenPassword(QStringLiteral("2468"));
        saveSettings();
        QVERIFY(!readConfig().contains("2468"));
        QVERIFY(savedObject().value("lockScreenPin").toObject().contains("hash"));

        restart();
        QCOMPARE(lockScreenPinState(), LockPinState::Set);
        QVERIFY(checkLockScreenPin(QStringLiteral("2468")));
        QVERIFY(!checkLockScreenPin(QStringLiteral("0000")));
        // Differs from the right PIN in the last digit only.
        QVERIFY(!checkLockScreenPin(QStringLiteral("2467")));
        // Its text only where a key store keeps it.
        QCOMPARE(lockScreenPassword(), lasting ? QStringLiteral("2468") : QString());

        setLockScreenPassword(QStringLiteral("1357"));
        saveSettings();
        restart();
        QVERIFY(checkLockScreenPin(QStringLiteral("1357")));
        QVERIFY(!checkLockScreenPin(QStringLiteral("2468")));
        QCOMPARE(lockScreenPassword(), lasting ? QStringLiteral("1357") : QString());
        // Saving again without a change keeps the same verifier.
        const QJsonValue record = savedObject().value("lockScreenPin");
        saveSettings();
        // The whole record is compared, so a save that made a new verifier with other contents
        // would be noticed.
        QCOMPARE(savedObject().value("lockScreenPin"), record);
    }

    // Older versions kept the PIN's text in the key store only: the first
    // read makes its verifier, which then holds without the store.
    void lockPinOfAnOlderVersionMovesToTheVerifier()
    {
        m_store->write(SecretNames::lockScreenPassword(), QStringLiteral("2580"));
        writeConfig(R"({"fullScreen": true})");
        loadSettings();
        // The file has no lockScreenPin, so the state comes from the text in the store. The save
        // below writes the record made from it, again without the PIN's text.
        QCOMPARE(lockScreenPinState(), LockPinState::Set);
        QVERIFY(checkLockScreenPin(QStringLiteral("2580")));
        QVERIFY(!checkLockScreenPin(QStringLiteral("0000")));
        saveSettings();
        QVERIFY(savedObject().value("lockScreenPin").toObject().contains("hash"));
        QVERIFY(!readConfig().contains("2580"));

        // The next run has no store at all, so the right answers below can only come from the
        // record in the file.
        restoreDefaultSettings();
        installPassingStore("unavailable");
        loadSettings();
        QCOMPARE(lockScreenPinState(), LockPinState::Set);
        QVERIFY(checkLockScreenPin(QStringLiteral("2580")));
        QVERIFY(!checkLockScreenPin(QStringLiteral("0000")));
    }

    // "No PIN" is what the user chose, recorded in app.config, never what a
    // store forgot; what cannot be known stays unknown (the board then
    // refuses to lock) and is not written as "none".
    void noPinIsRecordedNotGuessed_data()
    {
        QTest::addColumn<QByteArray>("file"); // app.config before the start; empty: none
        QTest::addColumn<QString>("store");   // "empty", "unavailable", "locked" or "holding" (an old "4711")
        QTest::addColumn<LockPinState>("state");
        QTest::addColumn<QByteArray>("saved"); // "lockScreenPin" written back; empty: none
        const QByteArray older = R"({"fullScreen": true})";
        const QByteArray damaged = R"({"lockScreenPin":{"kdf":"pbkdf2-sha256","rounds":5}})";
        QTest::newRow("first start") << QByteArray() << "empty" << LockPinState::NotSet << QByteArray("{}");
        QTest::newRow("first start, no key store") << QByteArray() << "unavailable" << LockPinState::NotSet
                                                    << QByteArray("{}");
        // A store that is not available counts as holding no PIN, so the state is known and "none"
        // is written as an empty object.
        QTest::newRow("older file, no key store") << older << "unavailable" << LockPinState::NotSet
                                                   << QByteArray("{}");
        // This store is there but fails to read, and it does hold a PIN. The state is Unknown, and
        // the save leaves the key out, so a later run with a readable store can still find the
        // PIN.
        QTest::newRow("older file, key store cannot be read") << older << "locked" << LockPinState::Unknown
                                                               << QByteArray();
        // An empty record is a decision and outweighs the entry in the store, which would
        // otherwise bring an old PIN back.
        QTest::newRow("recorded none, store holds an old PIN") << QByteArray(R"({"lockScreenPin": {}})") << "holding"
                                                                << LockPinState::NotSet << QByteArray("{}");
        // The record has no hash, so it cannot check a PIN. It is not taken for "none" either, and
        // the save writes it back with the same contents.
        QTest::newRow("damaged record") << damaged << "empty" << LockPinState::Unknown
                                        << QByteArray(R"({"kdf":"pbkdf2-sha256","rounds":5})");
    }

    void noPinIsRecordedNotGuessed()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, store);
        QFETCH(LockPinState, state);
        QFETCH(QByteArray, saved);
        // "empty" has no branch, since the store from init() is already empty.
        if (store == QLatin1String("locked")) {
            auto locked = std::make_unique<LockedBackend>();
            locked->write(SecretNames::lockScreenPassword(), QStringLiteral("4711"));
            CredentialStore::instance().setBackend(std::move(locked));
        } else if (store == QLatin1String("unavailable")) {
            installPassingStore(store);
        } else if (store == QLatin1String("holding")) {
            m_store->write(SecretNames::lockScreenPassword(), QStringLiteral("4711"));
        }
        if (!file.isEmpty())
            writeConfig(file);
        loadSettings();
        QCOMPARE(lockScreenPinState(), state);
        // Refused in every row, even where the store holds exactly this text.
        QVERIFY(!checkLockScreenPin(QStringLiteral("4711")));
        saveSettings();
        const QJsonValue record = savedObject().value("lockScreenPin");
        // toObject() gives an empty object for a missing key too, so the missing key is sorted out
        // first; otherwise "not written" and "none" would both read as {}. QJsonObject keeps its
        // keys sorted, so the compact text has a single form to compare.
        QCOMPARE(record.isUndefined() ? QByteArray() : QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact),
                 saved);
    }

    // A key store entry that does not match the verifier is the text of an
    // older PIN: it is neither handed out nor kept.
    void staleTextInTheKeyStoreIsDropped()
    {
        m_store->write(SecretNames::lockScreenPassword(), QStringLiteral("1111"));
        writeConfig(QJsonDocument(QJsonObject{{"lockScreenPin", PinVerifier::make(QStringLiteral("2468")).toJson()}})
                        .toJson());
        loadSettings();
        // The load does not ask the store, so this first request is what reads 1111, finds that it
        // does not fit the record made from 2468, and has the entry removed.
        QCOMPARE(lockScreenPassword(), QString());
        QVERIFY(!m_store->entries().contains(SecretNames::lockScreenPassword()));
        QVERIFY(checkLockScreenPin(QStringLiteral("2468")));
    }

    void taskTemplateIsSavedOnlyWhenChanged()
    {
        loadSettings();
        const QString builtIn = taskTemplate();
        const QString templatePath = dataPath() + QStringLiteral("task_template.html");
        // Setting the built-in text counts as no change. A file with that text would take
        // precedence from then on, even over a later built-in template.
        setTaskTemplate(builtIn);
        saveSettings();
        QVERIFY(!QFile::exists(templatePath));

        // The dash and the umlaut lie outside ASCII, so the way through the file checks its
        // encoding as well.
        setTaskTemplate(QStringLiteral("<p>{{summary}} – fällig {{due-date}}</p>"));
        saveSettings();
        QVERIFY(QFile::exists(templatePath));
        restoreDefaultSettings();
        loadSettings();
        QCOMPARE(taskTemplate(), QStringLiteral("<p>{{summary}} – fällig {{due-date}}</p>"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
