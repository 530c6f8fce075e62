/*
 * Exercises OneDrive end to end against a local fake cloud server: login and token renewal,
 * listings, chunked uploads, thumbnails and downloads. One server runs for the whole class, while
 * init() resets it and builds a new account and drive before each test. A test steers the server
 * through control(), calls the drive, waits in the event loop for the callback, then reads the
 * server's request log to see what was really sent. Tests that list, upload or download first get
 * a token through grantByRefresh().
 */
#include "FakeCloud.h"
#include "../QuietWait.h"

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/AuthorizationCodeFlow.h"
#include "files/OneDrive.h"
#include "tests/HangLimit.h"

#include <QDesktopServices>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// The same pair goes to the fake in init() and to the drive's settings in useSettings(), so a
// change here reaches both sides together.
const QString kClientId = QStringLiteral("6f2c1b0e-4a57-4c1e-9a43-0d5e8e1f2a3b");
const QString kClientSecret = QStringLiteral("Ab3~dEf5.gHi7-jKl9_mNoP");

// Repeatable test content: byte i is (i * 13 + 5) % 256, so it starts 5, 18, 31. As 13 is odd, all
// 256 values come up before the pattern repeats. The product fits an int for sizes up to about 165
// million, far above the few chunks used here.
QByteArray bytesOf(int size)
{
    // Left unfilled because the loop writes each byte; a loop that skipped one would make the
    // content random.
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 13 + 5) % 256);
    return data;
}

// An entry for the fake's "files" list, with the MIME type at the top level. It is not the shape
// the drive parses: parseItem() is given the type nested under "file", see
// parsedThumbnailsPreferMedium().
QJsonObject graphFile(const QString &id, const QString &name, const QString &mimeType,
                      const QString &parent = QStringLiteral("root"))
{
    return QJsonObject{{"id", id}, {"name", name}, {"mimeType", mimeType}, {"parents", QJsonArray{parent}}};
}

// Same form as graphFile(), but marked by "folder" and without a MIME type.
QJsonObject graphFolder(const QString &id, const QString &name, const QString &parent = QStringLiteral("root"))
{
    return QJsonObject{{"id", id}, {"name", name}, {"folder", true}, {"parents", QJsonArray{parent}}};
}

// Keeps the order of the listing, so comparisons with it check order as well as content.
QStringList namesOf(const QList<CloudFile> &files)
{
    QStringList names;
    for (const CloudFile &file : files)
        names.append(file.name);
    return names;
}

} // namespace

// Holds one fake server for the run and one account with its drive per test. The private helpers
// report failures through QVERIFY, which returns from the helper only, so the calling test runs on
// after a failed helper.
class TestOneDrive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeCloud> m_fake;
    std::shared_ptr<CloudAccount> m_account;
    // Borrowed from m_account->drive(), so it is good only while m_account holds that account;
    // cleanup() clears both.
    OneDrive *m_drive = nullptr;
    // Stands in for the system browser during the whole run. As it outlives each test, init() has
    // to put its members back.
    FakeBrowser m_browser;

    // Points each address at the fake, so no request of the drive is meant for the real service.
    // Drives are made after this call, in init() and again in the test that picks its own port.
    void useSettings(quint16 redirectPort = 0)
    {
        CloudProviderSettings s;
        s.authorizationUrl = m_fake->url(QStringLiteral("/common/oauth2/v2.0/authorize"));
        s.tokenUrl = m_fake->url(QStringLiteral("/common/oauth2/v2.0/token"));
        s.apiUrl = m_fake->url(QString());
        s.uploadUrl = m_fake->url(QString());
        s.clientId = kClientId;
        s.clientSecret = kClientSecret;
        s.redirectPort = redirectPort;
        QVERIFY(setCloudProviderSettings(CloudProvider::Microsoft, s));
    }

    // Replaces the account and drive of an earlier call. The drive type is set before drive() is
    // asked for, and the cast gives null if the account then hands out another kind of drive.
    void makeDrive()
    {
        m_account = makeSharedCloudAccount();
        m_account->setDriveName(QStringLiteral("Class OneDrive"));
        m_account->setDriveType(CloudAccount::OneDriveType);
        m_drive = qobject_cast<OneDrive *>(m_account->drive());
        QVERIFY(m_drive);
    }

    // Signs in without the browser: the fake is told to accept a refresh token, the account is
    // given the same one, and login() trades it in. This leaves one request in the token log,
    // which tests that count token requests must include.
    void grantByRefresh()
    {
        m_fake->control({{"grant_refresh", "M.known"}});
        m_account->setRefreshToken(QStringLiteral("M.known"));
        // The spy is set up before login(), or a grant signalled early would be missed.
        QSignalSpy granted(m_drive, &OneDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        QVERIFY(m_drive->isGranted());
    }

    // Turns the asynchronous listing into a plain call. Some callers ignore the result and want
    // only the side effect, that the drive remembers the items it has seen.
    QList<CloudFile> list(const QString &query, const QString &folderId = QStringLiteral("root"))
    {
        QList<CloudFile> result;
        bool done = false;
        m_drive->listFolder(query, folderId, [&](QList<CloudFile> files) {
            result = files;
            done = true;
        });
        // QTRY_VERIFY contains a bare return, which does not compile in a function that returns a
        // value; the void lambda gives it a place to return from. On a timeout the list comes back
        // empty.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return result;
    }

    // Counts rather than flags, so that a callback run twice, or both callbacks run, can be told
    // from a single outcome.
    struct UploadResult
    {
        int successes = 0;
        int failures = 0;
        QByteArray answer;
    };

    // Uploads and waits for the outcome.
    UploadResult upload(const QByteArray &data, const QString &name, const QString &folderId = QStringLiteral("root"),
                        const QString &mimeType = QStringLiteral("application/x.kelpa"))
    {
        // Shared with both callbacks, so a callback that comes after this function has returned
        // still writes to live memory.
        auto result = std::make_shared<UploadResult>();
        m_drive->upload(
            data, name, folderId, mimeType,
            [result](QByteArray answer) {
                ++result->successes;
                result->answer = answer;
            },
            [result] { ++result->failures; });
        [&] {
            // First waits for any outcome, then keeps watching that it stays the only one: a
            // success followed by a failure would make the sum 2.
            QTRY_VERIFY_WITH_TIMEOUT(result->successes + result->failures > 0, 20000);
            QVERIFY(expectQuietFor([&] { return result->successes + result->failures == 1; }));
        }();
        return *result;
    }

    // Requests to the fake's content server, as opposed to its API, in log order. The prefix tells
    // upload chunks ("/upload/") from download hops ("/download/").
    QJsonArray contentRequests(const QString &prefix)
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_fake->log()) {
            const QJsonObject o = entry.toObject();
            if (o.value("server").toString() == QLatin1String("content") && o.value("path").toString().startsWith(prefix))
                out.append(o);
        }
        return out;
    }

    // Matched by the end of the path, since what comes before it varies with the item's name and
    // folder. Log order is kept, so last() is the session of the latest upload.
    QJsonArray sessions()
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_fake->log()) {
            if (entry.toObject().value("path").toString().endsWith(QLatin1String("/createUploadSession")))
                out.append(entry);
        }
        return out;
    }

    // Matched by the end of the path as well, because the item's id stands in front of it.
    QJsonArray thumbnailPuts()
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_fake->log()) {
            if (entry.toObject().value("path").toString().endsWith(QLatin1String("/thumbnails/0/source/content")))
                out.append(entry);
        }
        return out;
    }

private slots:
    // The peer check comes first, as the fake server needs python3 to start. The URL handler then
    // sends each http address opened through QDesktopServices to m_browser, so a login never opens
    // a real browser window.
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "Debian's python3 for the fake server");
        m_fake = std::make_unique<FakeCloud>();
        QVERIFY2(m_fake->running(), "the fake cloud server did not start");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    // Qt keeps a pointer to the handler object, so it is taken out while m_browser still exists.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        m_fake.reset();
    }

    // The order matters. The server is reset before it learns the client pair, the default
    // settings are restored before useSettings() puts the fake's addresses over them, and the
    // drive is made last, when settings and credential backend are in place.
    void init()
    {
        m_fake->control({{"reset", true}});
        m_fake->control({{"client_id", kClientId}, {"client_secret", kClientSecret}});
        restoreDefaultSettings();
        // A new backend for each test, so that credentials stored by one test do not reach the
        // next.
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
        m_browser.opened.clear();
        m_browser.page.clear();
        m_browser.beforeRedirect = nullptr;
        m_browser.follow = true;
        useSettings();
        makeDrive();
    }

    // Clears the borrowed pointer before the account goes. A test may have done both already, as
    // removingTheAccountMidUploadFailsIt() does; doing it again is harmless.
    void cleanup()
    {
        m_drive = nullptr;
        m_account.reset();
    }

    // ---- login and 401

    void theBrowserGrantRedirectsToTheLocalhostPortSet()
    {
        // A free port from the system (the default, 54345, may be taken by
        // another run on this machine).
        quint16 port = 0;
        {
            // The inner block closes the probe before the login starts, since the port must be
            // free again for the drive's own redirect listener.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        useSettings(port);
        // init() made its drive before this port was set, so the login runs on a new one.
        makeDrive();
        QSignalSpy granted(m_drive, &OneDrive::accessGranted);
        m_drive->login();
        QVERIFY(granted.wait(10000));
        QCOMPARE(granted.first().first().value<OneDrive *>(), m_drive);
        const QJsonArray auth = m_fake->requests(QStringLiteral("/common/oauth2/v2.0/authorize"));
        QCOMPARE(auth.size(), 1);
        const QJsonObject query = auth.first().toObject().value("query").toObject();
        // The redirect address must name localhost, the chosen port and the closing slash exactly,
        // as the login server compares it with the registered one.
        QCOMPARE(query.value("redirect_uri").toString(), QStringLiteral("http://localhost:%1/").arg(port));
        QCOMPARE(query.value("scope").toString(), QStringLiteral("offline_access Files.ReadWrite.All"));
        QCOMPARE(query.value("code_challenge_method").toString(), QStringLiteral("S256"));
        const QJsonArray token = m_fake->requests(QStringLiteral("/common/oauth2/v2.0/token"));
        QCOMPARE(token.size(), 1);
        // The fake's verdict shows that the code verifier sent for the token matched the S256
        // challenge sent to the authorize page.
        QCOMPARE(token.first().toObject().value("verdict").toString(), QStringLiteral("pkce ok"));
        // The grant has to reach the account too, not just the OAuth object, or the refresh token
        // would be lost with the drive.
        QCOMPARE(m_account->token(), m_drive->oauth()->token());
        QVERIFY(!m_account->refreshToken().isEmpty());
    }

    void aRefusedListingIsResentOnceWithTheRotatedRefreshToken()
    {
        grantByRefresh();
        // The fake answers a refresh with a new refresh token, so "M.known" must be gone from the
        // account after the first grant.
        const QString firstRotation = m_account->refreshToken();
        QVERIFY(!firstRotation.isEmpty());
        QVERIFY(firstRotation != QLatin1String("M.known"));
        const QJsonObject refresh = m_fake->requests(QStringLiteral("/common/oauth2/v2.0/token")).first().toObject();
        const QJsonObject form = refresh.value("form").toObject();
        QCOMPARE(form.value("scope").toString(), QStringLiteral("offline_access Files.ReadWrite.All"));
        QCOMPARE(form.value("client_secret").toString(), kClientSecret);
        // A refresh has no redirect step, so the form carries the scope and the client secret but
        // no redirect address.
        QVERIFY(!form.contains("redirect_uri"));

        m_fake->control({{"files", QJsonArray{graphFile("p1", "a.png", "image/png")}}});
        // Makes the fake refuse the current access token. The listing below is then turned down,
        // the drive renews the token and sends the listing again, all behind a single callback.
        m_fake->control({{"expire_access", true}});
        int calls = 0;
        QList<CloudFile> files;
        m_drive->listFolder(QStringLiteral("images"), QStringLiteral("root"), [&](QList<CloudFile> listed) {
            ++calls;
            files = listed;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        // Keeps watching for a while, so that a second callback from the refused first attempt
        // would be noticed.
        QVERIFY(expectQuietFor([&calls] { return calls == 1; }, 200));
        QCOMPARE(namesOf(files), QStringList{"a.png"});
        QVERIFY(!m_drive->loginInProgress());
        // The refresh used the rotated token, and the account holds the newest.
        const QJsonArray tokens = m_fake->requests(QStringLiteral("/common/oauth2/v2.0/token"));
        // One request from grantByRefresh() and one from the renewal; a third would mean the drive
        // renewed more than once for a single refusal.
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(tokens.at(1).toObject().value("form").toObject().value("refresh_token").toString(), firstRotation);
        QCOMPARE(tokens.at(1).toObject().value("verdict").toString(), QStringLiteral("refresh ok"));
        QVERIFY(m_account->refreshToken() != firstRotation);
    }

    // ---- kinds and items

    void listingsKeepOneKind_data()
    {
        // The rows fix the filter's edges: "images" takes a.png but not F.PNG, whose type is in
        // capitals, and "content" leaves out x.txt. "kelpa" finds e.klp by its name although its
        // type is a zip, and passes over the folder f.klp. A query in other capitals matches
        // nothing.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("images") << "images" << QStringList{"a.png"};
        QTest::newRow("content") << "content" << QStringList{"a.png", "b.mp4", "c.pdf", "d.docx"};
        QTest::newRow("kelpa") << "kelpa" << QStringList{"e.klp"};
        QTest::newRow("Images") << "Images" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void listingsKeepOneKind()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{graphFile("1", "a.png", "image/png"), graphFile("2", "b.mp4", "video/mp4"),
                                              graphFile("3", "c.pdf", "application/pdf"),
                                              graphFile("4", "d.docx",
                                                        "application/vnd.openxmlformats-officedocument."
                                                        "wordprocessingml.document"),
                                              graphFile("5", "e.klp", "application/zip"),
                                              graphFile("6", "F.PNG", "IMAGE/PNG"), graphFolder("7", "f.klp"),
                                              graphFile("8", "x.txt", "text/plain")}}});
        // The filter narrows only what the callback gets; the checks below show that items it left
        // out are still remembered under their name and folder.
        QCOMPARE(namesOf(list(query)), names);
        // Every listed item is remembered, folders too.
        QVERIFY(m_drive->fileExists(QStringLiteral("f.klp"), QStringLiteral("root")));
        QVERIFY(m_drive->fileExists(QStringLiteral("x.txt"), QStringLiteral("root")));
        QCOMPARE(m_drive->fileId(QStringLiteral("c.pdf"), QStringLiteral("root")), QStringLiteral("3"));
    }

    // Folder F1 holds seven files and one subfolder, eight items, so pages of two make four
    // requests. The drive asks for 1000 at a time, and the fake's smaller page size forces it to
    // follow the links to the next page.
    void listingsFollowEveryPage()
    {
        grantByRefresh();
        QJsonArray files;
        for (int i = 0; i < 7; ++i)
            files.append(graphFile(QStringLiteral("k%1").arg(i), QStringLiteral("%1.klp").arg(i), "application/zip",
                                   QStringLiteral("F1")));
        files.append(graphFolder("sub1", "Sub one", "F1"));
        files.append(graphFile("k9", "not-a-folder.klp", "application/zip", "root"));
        files.append(graphFolder("top1", "Top one"));
        files.append(graphFolder("top2", "Top two"));
        m_fake->control({{"files", files}, {"page_size", 2}});
        QCOMPARE(list(QStringLiteral("kelpa"), QStringLiteral("F1")).size(), 7);
        const QJsonArray pages = m_fake->requests(QStringLiteral("/v1.0/me/drive/items/F1/children"));
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages.first().toObject().value("query").toObject().value("$top").toString(), QStringLiteral("1000"));

        CloudFile *root = nullptr;
        m_drive->listRootFolders([&](CloudFile *node) { root = node; });
        QTRY_VERIFY_WITH_TIMEOUT(root, 10000);
        // Only Top one and Top two count: not-a-folder.klp also lies in the root but is a file,
        // and Sub one belongs to F1.
        QCOMPARE(root->children.size(), 2);
        QCOMPARE(root->children.at(1)->name, QStringLiteral("Top two"));
    }

    // The order of preference is medium, large, small, and only the first set is looked at: with
    // an empty first set the link stays empty, even if a second set has a medium picture.
    void parsedThumbnailsPreferMedium_data()
    {
        QTest::addColumn<QJsonArray>("thumbnails");
        QTest::addColumn<QString>("link");
        const QJsonObject m{{"url", "https://t.example/m"}}, l{{"url", "https://t.example/l"}},
            s{{"url", "https://t.example/s"}};
        QTest::newRow("all three") << QJsonArray{QJsonObject{{"small", s}, {"large", l}, {"medium", m}}}
                                   << "https://t.example/m";
        QTest::newRow("large and small") << QJsonArray{QJsonObject{{"small", s}, {"large", l}}} << "https://t.example/l";
        QTest::newRow("small") << QJsonArray{QJsonObject{{"small", s}}} << "https://t.example/s";
        QTest::newRow("empty array") << QJsonArray{} << "";
        QTest::newRow("later sets ignored") << QJsonArray{QJsonObject{}, QJsonObject{{"medium", m}}} << "";
    }

    void parsedThumbnailsPreferMedium()
    {
        QFETCH(QJsonArray, thumbnails);
        QFETCH(QString, link);
        // parseItem() is static and works on the JSON alone, so no grant is needed. The size of
        // 5000000000 does not fit in 32 bits and would come out wrong if it were narrowed on the
        // way.
        const CloudFile file = OneDrive::parseItem(QJsonObject{{"id", "i"}, {"name", "n.png"},
                                                               {"size", 5000000000.0},
                                                               {"file", QJsonObject{{"mimeType", "image/png"}}},
                                                               {"thumbnails", thumbnails}});
        QCOMPARE(file.thumbnailLink, link);
        QCOMPARE(file.mimeType, QStringLiteral("image/png"));
        QCOMPARE(file.size, Q_INT64_C(5000000000));
    }

    void theFolderTreeHoldsItsNodes()
    {
        // Asked twice on purpose: looking up an unknown id must not leave an entry behind that the
        // second lookup would find.
        QVERIFY(!m_drive->folder(QStringLiteral("nobody")));
        QVERIFY(!m_drive->folder(QStringLiteral("nobody")));

        grantByRefresh();
        m_fake->control({{"files", QJsonArray{graphFolder("A", "Alpha"), graphFile("x", "x.png", "image/png"),
                                              graphFolder("A1", "Alpha one", "A"),
                                              graphFile("y", "y.png", "image/png", "A")}}});
        CloudFile *first = nullptr;
        m_drive->listRootFolders([&](CloudFile *node) { first = node; });
        QTRY_VERIFY_WITH_TIMEOUT(first, 10000);
        CloudFile *second = nullptr;
        m_drive->listRootFolders([&](CloudFile *node) { second = node; });
        QTRY_VERIFY_WITH_TIMEOUT(second, 10000);
        // Each root listing builds a new node, and folder("root") answers with the newest. Earlier
        // nodes must not be deleted by it, since callers keep plain pointers to them.
        QVERIFY(first != second);
        QCOMPARE(m_drive->folder(QStringLiteral("root")), second);
        // The node of the first listing is still shown by the browser: it stays valid.
        QCOMPARE(first->id, QStringLiteral("root"));
        QCOMPARE(first->children.size(), 1);

        CloudFile *alpha = m_drive->folder(QStringLiteral("A"));
        QVERIFY(alpha);
        // isFolder is still false on a node that is known only from its parent's listing; it turns
        // true when listSubfolders() has finished. Code that reads it before then sees a folder
        // reported as not one.
        QVERIFY(!alpha->isFolder);
        bool listed = false;
        m_drive->listSubfolders(alpha, [&] { listed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(listed, 10000);
        QVERIFY(alpha->isFolder);
        QCOMPARE(alpha->children.size(), 1);
        // The id lookup and the tree share the same node, not a copy: the parent's children own it
        // and folder() hands out the plain pointer.
        QCOMPARE(m_drive->folder(QStringLiteral("A1")), alpha->children.first().get());
    }

    // ---- chunks

    void chunksCoverTheDataExactly_data()
    {
        // Range ends are inclusive, so 3276800 bytes run from 0 to 3276799 in one chunk. One byte
        // more opens a second chunk that starts and ends at 3276800. The number after the slash is
        // the total and is the same in each chunk.
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("ranges");
        QTest::newRow("one chunk") << 3276800 << QStringList{"bytes 0-3276799/3276800"};
        QTest::newRow("one byte more") << 3276801
                                       << QStringList{"bytes 0-3276799/3276801", "bytes 3276800-3276800/3276801"};
        QTest::newRow("small") << 10 << QStringList{"bytes 0-9/10"};
    }

    void chunksCoverTheDataExactly()
    {
        QFETCH(int, size);
        QFETCH(QStringList, ranges);
        grantByRefresh();
        QList<int> progress;
        const auto watch = connect(m_drive, &CloudDrive::progress, this, [&](int p) { progress.append(p); });
        const QByteArray data = bytesOf(size);
        const UploadResult result = upload(data, QStringLiteral("big.png"), QStringLiteral("root"),
                                           QStringLiteral("image/png"));
        // The lambda writes to a local list, so it is disconnected as soon as the upload is over;
        // the download further down cannot add to the figures.
        disconnect(watch);
        QCOMPARE(result.failures, 0);
        QCOMPARE(result.successes, 1);
        QCOMPARE(QJsonDocument::fromJson(result.answer).object().value("name").toString(), QStringLiteral("big.png"));
        const QJsonArray chunks = contentRequests(QStringLiteral("/upload/"));
        QStringList seen;
        for (const QJsonValue &chunk : chunks) {
            seen.append(chunk.toObject().value("content_range").toString());
            QCOMPARE(chunk.toObject().value("content_type").toString(), QStringLiteral("image/png"));
            // The upload address from the session is itself the permission to write, so the access
            // token is not sent along with the chunks.
            QVERIFY(!chunk.toObject().value("authorization").toBool());
            QVERIFY(!chunk.toObject().contains("verdict"));
        }
        QCOMPARE(seen, ranges);
        // Progress never falls back: the second chunk starts where the first ended.
        QVERIFY(!progress.isEmpty());
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY2(progress.at(i) >= progress.at(i - 1), qPrintable(QStringLiteral("progress %1 after %2")
                                                                          .arg(progress.at(i))
                                                                          .arg(progress.at(i - 1))));
        QCOMPARE(progress.last(), 100);
        // The stored file is the data, byte for byte.
        int calls = 0;
        QByteArray back;
        // No listing ran in this test: the id is known only because the drive took in the item
        // from the upload's answer.
        m_drive->downloadWithProgress(m_drive->fileId(QStringLiteral("big.png"), QStringLiteral("root")), 0,
                                      [&](QByteArray bytes, bool ok) {
                                          ++calls;
                                          // A failed check returns from this lambda only. The
                                          // bytes are then not stored, and the comparison at the
                                          // end fails the test.
                                          QVERIFY(ok);
                                          back = bytes;
                                      });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(back, data);
    }

    // The session is requested first and the upload fails after it, once, without a chunk: a byte
    // range with inclusive ends cannot describe zero bytes.
    void anEmptyUploadOpensASessionAndFails()
    {
        grantByRefresh();
        const UploadResult result = upload(QByteArray(), QStringLiteral("empty.klp"));
        QCOMPARE(result.failures, 1);
        QCOMPARE(result.successes, 0);
        QCOMPARE(sessions().size(), 1);
        QCOMPARE(contentRequests(QStringLiteral("/upload/")).size(), 0);
    }

    void aFailedMiddleChunkStopsTheUpload()
    {
        grantByRefresh();
        m_fake->control({{"fail_chunk", 2}});
        // Two full chunks and ten bytes make three, so there is a third left to send when the fake
        // refuses the second.
        const UploadResult result = upload(bytesOf(2 * OneDrive::kChunkSize + 10), QStringLiteral("three.klp"));
        QCOMPARE(result.failures, 1);
        QCOMPARE(result.successes, 0);
        // No third chunk follows the failed second.
        QVERIFY(expectQuietFor([this] { return contentRequests(QStringLiteral("/upload/")).size() == 2; }, 200));
        QVERIFY(!m_drive->lastUploadError().isEmpty());
        // The name is not remembered after a failure, so a later upload of it is not treated as
        // replacing a known file.
        QVERIFY(!m_drive->fileExists(QStringLiteral("three.klp"), QStringLiteral("root")));
    }

    // Whoever started an upload must hear its end exactly once, even if the account and its drive
    // vanish while a chunk is on its way.
    void removingTheAccountMidUploadFailsIt()
    {
        grantByRefresh();
        // Slow answers leave time to drop the account while the first of the three chunks is still
        // unanswered.
        m_fake->control({{"latency_ms", 200}});
        // The counters are shared with the callbacks, which can outlive the drive and even this
        // function if a check returns early.
        auto failures = std::make_shared<int>(0);
        auto successes = std::make_shared<int>(0);
        m_drive->upload(
            bytesOf(3 * OneDrive::kChunkSize), QStringLiteral("gone.klp"), QStringLiteral("root"),
            QStringLiteral("application/x.kelpa"), [successes](QByteArray) { ++*successes; },
            [failures] { ++*failures; });
        QTRY_VERIFY_WITH_TIMEOUT(contentRequests(QStringLiteral("/upload/")).size() >= 1, 10000);
        // Nothing may use the drive from here on: letting go of the account takes the drive with
        // it, and the failure callback has to come all the same.
        m_drive = nullptr;
        m_account.reset();
        QTRY_COMPARE_WITH_TIMEOUT(*failures, 1, HangLimit::kMs);
        // The chunk under way (its answer 200 ms late) changes nothing.
        QVERIFY(expectQuietFor([&] { return *failures == 1 && *successes == 0; }, 300));
        m_fake->control({{"latency_ms", 0}});
    }

    // Without a type from the caller the chunks still name one, the general type for binary data.
    void anEmptyMimeTypeIsSentAsOctetStream()
    {
        grantByRefresh();
        QCOMPARE(upload("abc", QStringLiteral("raw.bin"), QStringLiteral("root"), QString()).successes, 1);
        QCOMPARE(contentRequests(QStringLiteral("/upload/")).first().toObject().value("content_type").toString(),
                 QStringLiteral("application/octet-stream"));
    }

    void anUploadAddressOffTheSafeSchemesIsNotUsed()
    {
        grantByRefresh();
        // Makes the session answer name a plain http address on a foreign host. The drive must
        // then report a failure and send no content at all.
        m_fake->control({{"upload_url", "http://203.0.113.9/upload/x"}});
        const UploadResult result = upload("data", QStringLiteral("plain.klp"));
        QCOMPARE(result.failures, 1);
        QCOMPARE(contentRequests(QStringLiteral("/upload/")).size(), 0);
        QVERIFY(!m_drive->lastUploadError().isEmpty());
    }

    // ---- upload

    void itemPathsEncodeEverySegment_data()
    {
        // Each name and id becomes one path segment: a space turns into %20, "#" into %23, "!"
        // into %21 and a slash into %2F, so none of them can end the path or add a level. The name
        // ".." has its dots encoded too, or it would climb to the parent. In the last row the
        // encoded slash already keeps "..%2Fx" a single ordinary segment.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::newRow("root") << "a b#c.klp" << "root" << "/v1.0/me/drive/root:/a%20b%23c.klp:";
        QTest::newRow("folder") << "a b#c.klp" << "F!1" << "/v1.0/me/drive/items/F%211:/a%20b%23c.klp:";
        QTest::newRow("slash") << "x/y" << "root" << "/v1.0/me/drive/root:/x%2Fy:";
        QTest::newRow("dots") << ".." << "root" << "/v1.0/me/drive/root:/%2E%2E:";
        QTest::newRow("id with slash") << "n" << "../x" << "/v1.0/me/drive/items/..%2Fx:/n:";
    }

    void itemPathsEncodeEverySegment()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QCOMPARE(OneDrive::itemPath(name, folder), path);
    }

    // The other side of itemPathsEncodeEverySegment(): the fake decodes the path again and must
    // arrive at the same name and folder. The same name is used in two folders to show that the
    // folder decides the target.
    void uploadsReachTheNamedItem()
    {
        grantByRefresh();
        QCOMPARE(upload("one", QStringLiteral("a b#c.klp")).successes, 1);
        QCOMPARE(upload("two", QStringLiteral("a b#c.klp"), QStringLiteral("F1")).successes, 1);
        const QJsonArray s = sessions();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.at(0).toObject().value("upload_name").toString(), QStringLiteral("a b#c.klp"));
        QCOMPARE(s.at(0).toObject().value("upload_parent").toString(), QStringLiteral("root"));
        QCOMPARE(s.at(1).toObject().value("upload_name").toString(), QStringLiteral("a b#c.klp"));
        QCOMPARE(s.at(1).toObject().value("upload_parent").toString(), QStringLiteral("F1"));
    }

    void onlyAKnownNameIsReplaced()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{graphFile("k", "known.klp", "application/x.kelpa"),
                                              graphFile("u", "unlisted.klp", "application/x.kelpa", "F2")}}});
        // Called for its side effect: listing the root makes known.klp a known name there, which
        // is what turns the next upload into a replacement.
        list(QStringLiteral("kelpa"));
        QCOMPARE(upload("new content", QStringLiteral("known.klp")).successes, 1);
        QCOMPARE(sessions().last().toObject().value("json").toObject().value("item").toObject()
                     .value("@microsoft.graph.conflictBehavior").toString(),
                 QStringLiteral("replace"));

        // A file nobody was asked about (folder F2 never listed) is not replaced.
        const UploadResult refused = upload("other", QStringLiteral("unlisted.klp"), QStringLiteral("F2"));
        // The drive asks the service to fail on a conflict when it has not seen the name in that
        // folder. The file does exist on the fake, so the upload is refused and the error names
        // it.
        QCOMPARE(refused.failures, 1);
        QCOMPARE(sessions().last().toObject().value("json").toObject().value("item").toObject()
                     .value("@microsoft.graph.conflictBehavior").toString(),
                 QStringLiteral("fail"));
        QVERIFY(m_drive->lastUploadError().contains(QLatin1String("already exists")));
        QVERIFY(m_drive->lastUploadError().contains(QLatin1String("unlisted.klp")));
    }

    void savingTwiceReplaces()
    {
        grantByRefresh();
        QCOMPARE(upload("first", QStringLiteral("twice.klp")).successes, 1);
        QVERIFY(m_drive->fileExists(QStringLiteral("twice.klp"), QStringLiteral("root")));
        // Name and size come from the upload's answer, five bytes for "first", without a listing.
        // That is also why the second save asks for "replace" and not "fail".
        QCOMPARE(m_drive->fileSize(QStringLiteral("twice.klp"), QStringLiteral("root")), Q_INT64_C(5));
        const UploadResult second = upload("second!", QStringLiteral("twice.klp"));
        QCOMPARE(second.successes, 1);
        QCOMPARE(sessions().last().toObject().value("json").toObject().value("item").toObject()
                     .value("@microsoft.graph.conflictBehavior").toString(),
                 QStringLiteral("replace"));
    }

    // The thumbnail is tied to a file name, not to a folder. Another name and a refused upload
    // leave it unsent; then each success of t.klp sends it, first in the root and again in F4, so
    // it is kept after use.
    void aThumbnailFollowsOnlySuccessfulUploadsOfItsName()
    {
        grantByRefresh();
        QImage picture(640, 320, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        m_drive->setThumbnail(QStringLiteral("t.klp"), QPixmap::fromImage(picture));
        m_fake->control({{"files", QJsonArray{graphFile("tt", "t.klp", "application/x.kelpa", "F3")}}});

        QCOMPARE(upload("x", QStringLiteral("other.klp")).successes, 1);
        // F3 was never listed and already holds a t.klp, so this upload is refused, as in
        // onlyAKnownNameIsReplaced().
        QCOMPARE(upload("x", QStringLiteral("t.klp"), QStringLiteral("F3")).failures, 1);
        QCOMPARE(thumbnailPuts().size(), 0);
        QCOMPARE(upload("x", QStringLiteral("t.klp")).successes, 1);
        // The thumbnail goes out after the upload has reported success, so its request has to be
        // waited for.
        QTRY_COMPARE(thumbnailPuts().size(), 1);
        QCOMPARE(upload("x", QStringLiteral("t.klp"), QStringLiteral("F4")).successes, 1);
        QTRY_COMPARE(thumbnailPuts().size(), 2);
        // Unlike the chunks, this request goes to the API and needs the access token.
        QVERIFY(thumbnailPuts().first().toObject().value("authorization").toBool());
    }

    // ---- download

    void theDownloadHostSeesNoBearer()
    {
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "d.klp"}, {"content", "lesson bytes"}}}}});
        int calls = 0;
        bool ok = false;
        QByteArray data;
        m_drive->downloadWithProgress(QStringLiteral("d1"), 0, [&](QByteArray bytes, bool success) {
            ++calls;
            ok = success;
            data = bytes;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QVERIFY(ok);
        QCOMPARE(data, QByteArray("lesson bytes"));
        const QJsonArray graph = m_fake->requests(QStringLiteral("/v1.0/me/drive/items/d1/content"));
        QCOMPARE(graph.size(), 1);
        QVERIFY(graph.first().toObject().value("authorization").toBool());
        const QJsonArray hops = contentRequests(QStringLiteral("/download/"));
        QCOMPARE(hops.size(), 1);
        QVERIFY(!hops.first().toObject().value("authorization").toBool());
    }

    // The content answer's Location, relative ones resolved against the
    // request: followed within the safe endpoints, else a failure (never an
    // empty file taken for the content).
    void downloadRedirects_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("ok");
        QTest::newRow("absolute path on the API host") << "/moved/r1" << true;
        // Resolved against /v1.0/me/drive/items/r1/content: the five steps up leave r1, items,
        // drive, me and v1.0, which gives /moved/r1 as in the first row.
        QTest::newRow("relative with dot segments") << "../../../../../moved/r1" << true;
        QTest::newRow("unsafe host") << "http://203.0.113.9/download/r1" << false;
        QTest::newRow("scheme-relative to an unsafe host") << "//203.0.113.9/download/r1" << false;
        QTest::newRow("off the web") << "file:///etc/hostname" << false;
        QTest::newRow("no Location") << "" << false;
        QTest::newRow("unreadable Location") << "http://[::1" << false;
    }
    void downloadRedirects()
    {
        QFETCH(QString, location);
        QFETCH(bool, ok);
        grantByRefresh();
        m_fake->control({{"files", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "r.klp"}, {"content", "moved bytes"}}}},
                         {"download_redirect", location}});
        int calls = 0;
        // Starts as the opposite of the expected result, so the comparison can only succeed if the
        // callback has set it.
        bool success = !ok;
        QByteArray data;
        m_drive->downloadWithProgress(QStringLiteral("r1"), 0, [&](QByteArray bytes, bool answer) {
            ++calls;
            success = answer;
            data = bytes;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(success, ok);
        QCOMPARE(data, ok ? QByteArray("moved bytes") : QByteArray());
        // The log shows whether the redirect was followed: one request for the accepted rows and
        // none for the others, which must end in a failure with no bytes.
        QCOMPARE(m_fake->requests(QStringLiteral("/moved/r1")).size(), ok ? 1 : 0);
    }
};

// QPixmap needs a GUI application object, which this macro creates when Qt Gui is in use. The moc
// include has to stay because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestOneDrive)
#include "TestOneDrive.moc"
