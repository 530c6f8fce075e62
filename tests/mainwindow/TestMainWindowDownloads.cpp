// Online items placed by the lesson window: placeholders that fill when the
// item's file has arrived from a server on 127.0.0.1, one download at a
// time; failed downloads take the placeholder away, a stalled one fails at
// its deadline so the next goes on, a window closed while a download runs
// hears nothing more, and an item whose address is not on the web (a local
// file named by a search answer) gives no shape.

#include "mainwindow/MainWindow.h"

#include "app/CloudAccount.h"
#include "app/DataPaths.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/CloudDrive.h"
#include "files/CloudFileData.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "files/ZipDriveFileData.h"
#include "importexport/MediaDownloadQueue.h"
#include "importexport/OfficeImporter.h"
#include "mainwindow/LessonWindowServices.h"
#include "online/AudioData.h"
#include "online/DocumentData.h"
#include "online/FileDownloader.h"
#include "online/ImageData.h"
#include "online/SearchEndpoints.h"
#include "online/WebPageData.h"
#include "online/WebPageSummary.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "tests/DocxFixture.h"
#include "tests/HostileHttpServer.h"
#include "tests/PeerCheck.h"
#include "tests/QuietWait.h"

#include <QBuffer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

/// An HTTP server on 127.0.0.1 that answers GET /<name> with the body set
/// for that name (404 for any other), after a delay; it records the order
/// of the requests and how many were open at once.
class FileServer : public QObject
{
public:
    // Collects what each connection sends until its header is complete, then notes the request and
    // answers it after the delay. Everything runs on the test's own event loop, so the server
    // moves on only while a test waits in a QTRY macro or otherwise processes events.
    FileServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They are gathered per socket until the blank
                    // line that ends an HTTP header, and until then the handler just returns.
                    m_request[socket] += socket->readAll();
                    if (!m_request[socket].contains("\r\n\r\n"))
                        return;
                    // Taking the entry out also forgets the connection's text. For "GET /pic
                    // HTTP/1.1" the second word is "/pic", and dropping its first character leaves
                    // the name "pic".
                    const QByteArray line = m_request.take(socket).split('\r').first();
                    const QString name = QString::fromLatin1(line.split(' ').value(1)).mid(1);
                    requested << name;
                    // A request counts as open from its complete header until its answer, so with
                    // a delay set, requests that overlap push mostOpen above 1.
                    ++open;
                    mostOpen = qMax(mostOpen, open);
                    // The socket is the timer's context, so no answer is written to a destroyed
                    // socket. A client that hangs up does not destroy it, and the request is then
                    // still counted as answered.
                    QTimer::singleShot(delayMs, socket, [this, socket, name] { answer(socket, name); });
                });
            }
        });
        // No port is given, so the system picks a free one; url() asks the server for it.
        // Addresses are therefore valid only for this server object's run.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &name) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(name));
    }

    // Bodies by request name. The lookup happens when the answer is written, so a file may be
    // added as late as that.
    QHash<QString, QByteArray> files;
    int delayMs = 0;
    // Names in the order in which their headers were complete, including names that end in a 404.
    QStringList requested;
    int open = 0;
    int mostOpen = 0;
    // Counts 404 answers as well, so a test can wait for a failed download by this number. It says
    // that the server is done, not that the window has handled the reply.
    int answered = 0;

private:
    void answer(QTcpSocket *socket, const QString &name)
    {
        // Lowered before the reply is written: by the time the client can react and send its next
        // request, this one no longer counts as open. A strictly sequential client therefore keeps
        // mostOpen at 1.
        --open;
        ++answered;
        const bool found = files.contains(name);
        const QByteArray body = files.value(name);
        // An unknown name gives an empty body, so the 404 goes out with a length of 0. The exact
        // length lets the client tell a complete body from a cut one.
        socket->write((found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") + QByteArray("\r\nContent-Length: ")
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the bytes still waiting have been sent, so a large body is not cut
        // off.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Header text received so far, by connection; an entry is there only while its header is
    // incomplete.
    QHash<QTcpSocket *, QByteArray> m_request;
};

/// A cloud drive whose file content is a plain GET of the file's id on the
/// file server.
class LoopbackDrive : public CloudDrive
{
public:
    // The server is borrowed, not owned, and has to outlive the drive.
    LoopbackDrive(CloudAccount *account, FileServer *server)
        : CloudDrive(account, CloudProvider::Google, nullptr)
        , m_server(server)
    {
    }
    QString name() const override { return QStringLiteral("Loopback"); }
    // Calls neither callback, so a caller waiting for a listing would wait for ever; these tests
    // hand their files over directly and do not browse.
    void listFolder(const QString &, const QString &, ListCallback, FailureCallback) override {}
    void fileInfo(const QString &, FileCallback) override {}
    // The file's id becomes the name on the server, so an id that is missing from
    // FileServer::files ends in a 404. The byte count in the second argument is ignored.
    void downloadWithProgress(const QString &fileId, qint64, DownloadCallback callback) override
    {
        fetchAuthorized(m_server->url(fileId), callback);
    }
    void upload(QByteArray, const QString &, const QString &, const QString &, UploadCallback,
                FailureCallback onFailure) override
    {
        // Uploading fails at once. The callback may be empty, and calling an empty std::function
        // would throw.
        if (onFailure)
            onFailure();
    }
    CloudFile cachedFile(const QString &, const QString &) const override { return {}; }
    void setThumbnail(const QString &, const QPixmap &) override {}
    // A plain request with no token added, sent through the drive's own network manager. Its
    // replies are children of that manager, so destroying the drive ends them too.
    QNetworkReply *authorizedGet(const QUrl &url) override { return m_network.get(QNetworkRequest(url)); }

protected:
    void emitAccessGranted() override {}
    void emitAccessDenied() override {}
    QAbstractOAuthReplyHandler *makeGrantHandler(quint16) override { return nullptr; }

private:
    FileServer *m_server;
    QNetworkAccessManager m_network;
};

/// A drive whose file content comes from a hostile server (by the file's id
/// as the path).
class HostileDrive : public LoopbackDrive
{
public:
    // The file server is handed on only because the base class wants one; downloads from this
    // drive go to the hostile server.
    HostileDrive(CloudAccount *account, FileServer *unused, HostileHttpServer *server)
        : LoopbackDrive(account, unused), m_hostile(server)
    {
    }
    void downloadWithProgress(const QString &fileId, qint64, DownloadCallback callback) override
    {
        // This server's url() is given the leading slash, while FileServer::url() adds its own.
        // The id "stalled.png" thus asks for the same path as the web picture in the stalled
        // download test.
        fetchAuthorized(m_hostile->url(QLatin1Char('/') + fileId), callback);
    }

private:
    HostileHttpServer *m_hostile;
};

// Produces a really encoded picture, so the shape under test has to decode it. The size is what
// tests recognise it by, and it differs from the 120 by 80 placeholder.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray pdfBytes(int pages)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a first page already open, so a new page is begun only from the
        // second on: three pages need two calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter finishes the document in the buffer. Without it the bytes returned would
    // be an incomplete PDF.
    painter.end();
    return pdf;
}


// Shows a lesson window and catches its messages for the length of one scope. It replaces
// process-wide state, the service hooks and MainWindow::current, so two of these must not be alive
// together.
struct Window
{
    Window()
    {
        // The hook keeps a pointer to this object, which is why the destructor has to reset the
        // services before the object is gone.
        LessonWindowServices::instance().showMessage = [this](const QString &title, const QString &text, QWidget *) {
            messages << title + QStringLiteral(": ") + text;
        };
        window->resize(1280, 800);
        window->show();
        MainWindow::current = window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // As the browsers do when they open.
        window->canvas()->resetInsertPosition();
    }
    // The window goes first, while the message hook and the list behind it still exist, so a
    // message raised during its destruction has somewhere to go. Only then are the hooks and the
    // current window cleared.
    ~Window()
    {
        delete window;
        LessonWindowServices::instance().reset();
        MainWindow::current = nullptr;
    }
    // Reads the page in view at the moment of the call. After a page change it lists the new page,
    // not the one an item was placed on.
    QList<ShapePtr> shapes() const { return window->canvas()->page()->shapes(); }

    MainWindow *window = new MainWindow;
    QStringList messages;
};

} // namespace

// The tests share one file server and hand items to addOnlineMediaToWorkspace, then compare the
// shapes on the page with the server's record of requests. Shapes are checked right after the call
// for the placeholder, and again in polling macros for the downloaded content.
class TestMainWindowDownloads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cloudPictureFillsItsPlaceholder();
    void failedDownloadTakesThePlaceholderAway_data();
    void failedDownloadTakesThePlaceholderAway();
    void itemsDownloadOneAfterAnother();
    void cloudPdfIsStoredInTheDownloadsAndShown();
    void cloudVideoStaysInTheMoviesFolder();
    void cloudWordDocumentIsStoredThenConverted();
    void libraryEntryIsReadAtOnce();
    void downloadEndingOnAnotherPage_data();
    void downloadEndingOnAnotherPage();
    void itemsWithoutADownload_data();
    void itemsWithoutADownload();
    void closingTheWindowDropsARunningDownload();
    void webSearchPictureAndDocumentFillTheirPlaceholders();
    void webPageItemsBecomeCards();
    void aStalledDownloadFailsAndTheNextOneFills_data();
    void aStalledDownloadFailsAndTheNextOneFills();
    void searchItemsWithAddressesOffTheWebGiveNoShape_data();
    void searchItemsWithAddressesOffTheWebGiveNoShape();

private:
    // The id is both the cloud file's key and the name the server answers, so a test picks success
    // or a 404 by whether it registered that id. The item points to the drive, which init()
    // replaces, so it must not be kept beyond its test.
    MediaDataPtr cloudItem(const QString &id, const QString &name, const QString &mimeType)
    {
        CloudFile file;
        file.id = id;
        file.name = name;
        file.mimeType = mimeType;
        return std::make_shared<CloudFileData>(m_drive.get(), file, QUrl());
    }

    // Declared before the drive, as the account is, because members are destroyed in reverse order
    // and the drive holds pointers to both.
    FileServer m_server;
    CloudAccount m_account;
    std::unique_ptr<LoopbackDrive> m_drive;
};

// Qt Test calls this before each test function and each data row. The new drive ends transfers the
// last one still had running, and the cleared counters let each test wait for numbers counted from
// zero.
void TestMainWindowDownloads::init()
{
    m_drive = std::make_unique<LoopbackDrive>(&m_account, &m_server);
    m_server.files.clear();
    m_server.requested.clear();
    m_server.delayMs = 0;
    m_server.mostOpen = 0;
    m_server.answered = 0;
}

void TestMainWindowDownloads::cloudPictureFillsItsPlaceholder()
{
    m_server.files.insert(QStringLiteral("pic"), pngBytes(QSize(300, 100)));
    // Gives the test time to look at the placeholder before the picture replaces it.
    m_server.delayMs = 100;
    Window w;
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("pic"), QStringLiteral("wide.png"),
                                                  QStringLiteral("image/png")));
    // The placeholder shows at once, at the insertion point (low enough for
    // its control row to stay on the board).
    QCOMPARE(w.shapes().size(), 1);
    auto image = std::dynamic_pointer_cast<Image>(w.shapes().first());
    QVERIFY(image);
    QCOMPARE(image->boundingRect().topLeft(), QPointF(20, 35));
    QCOMPARE(image->picture().size(), QSize(120, 80));
    // Kept from before the download, since the shape's rectangle changes once the picture is
    // fitted into it.
    const QRectF box = image->boundingRect();

    QTRY_COMPARE(image->picture().size(), QSize(300, 100));
    // The picture keeps its own aspect inside the placeholder's box.
    const QSizeF fitted = image->boundingRect().size();
    // 300 by 100 is a ratio of 3, while the placeholder's picture has 120 / 80 = 1.5. A picture
    // stretched to the old proportions would fail here.
    QVERIFY2(qAbs(fitted.width() / fitted.height() - 3.0) < 0.05, qPrintable(QString::number(fitted.width())));
    QVERIFY(fitted.width() <= box.width() + 0.5 && fitted.height() <= box.height() + 0.5);
    QCOMPARE(w.shapes().size(), 1);
    // Placing the item is the one step in the history; filling the placeholder later adds none, so
    // a single undo is enough for the whole item.
    QCOMPARE(w.window->document()->historySize(), 1);
    QCOMPARE(m_server.requested, QStringList{QStringLiteral("pic")});
}

// The three types lead to different shapes and different handling after the download, yet a
// failure has to end the same way for each.
void TestMainWindowDownloads::failedDownloadTakesThePlaceholderAway_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("picture") << "image/jpeg";
    QTest::newRow("pdf") << "application/pdf";
    QTest::newRow("word document") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
}

void TestMainWindowDownloads::failedDownloadTakesThePlaceholderAway()
{
    QFETCH(QString, mimeType);
    Window w;
    // A shape already on the page stays.
    m_server.files.insert(QStringLiteral("ok"), pngBytes(QSize(10, 10)));
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("ok"), QStringLiteral("ok.png"),
                                                  QStringLiteral("image/png")));
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("missing"), QStringLiteral("gone"), mimeType));
    // Both placeholders are there before the event loop has run, so neither download can have
    // ended yet.
    QCOMPARE(w.shapes().size(), 2);
    const ShapePtr kept = w.shapes().first();
    // Waits for the picture and the 404 first. The reply still has to travel from the server to
    // the window, so the shape count is polled as well.
    QTRY_COMPARE(m_server.answered, 2);
    QTRY_COMPARE(w.shapes().size(), 1);
    QCOMPARE(w.shapes().first(), kept);
    // A failed download is silent: the user sees the placeholder go and gets no message box.
    QVERIFY(w.messages.isEmpty());
}

void TestMainWindowDownloads::itemsDownloadOneAfterAnother()
{
    // Holds each request open for 60 ms. Without a delay, overlapping downloads could be answered
    // so fast that mostOpen would not show them.
    m_server.delayMs = 60;
    for (const char *name : {"a", "b", "c"})
        m_server.files.insert(QLatin1String(name), pngBytes(QSize(40, 40)));
    Window w;
    for (const char *name : {"a", "b", "c"})
        w.window->addOnlineMediaToWorkspace(cloudItem(QLatin1String(name), QLatin1String(name),
                                                      QStringLiteral("image/png")));
    QCOMPARE(w.shapes().size(), 3);
    QTRY_COMPARE(m_server.answered, 3);
    QCOMPARE(m_server.requested, (QStringList{"a", "b", "c"}));
    QCOMPARE(m_server.mostOpen, 1);
    // The server counts an answer when it writes it, so the last picture may still be on its way;
    // each shape is therefore polled.
    for (const ShapePtr &shape : w.shapes())
        QTRY_COMPARE(std::dynamic_pointer_cast<Image>(shape)->picture().size(), QSize(40, 40));
}

void TestMainWindowDownloads::cloudPdfIsStoredInTheDownloadsAndShown()
{
    m_server.files.insert(QStringLiteral("doc"), pdfBytes(3));
    Window w;
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("doc"), QStringLiteral("worksheet.pdf"),
                                                  QStringLiteral("application/pdf")));
    QCOMPARE(w.shapes().size(), 1);
    auto pdf = std::dynamic_pointer_cast<PdfDocument>(w.shapes().first());
    QVERIFY(pdf);
    // An empty source marks the placeholder, so a source that is set shows that the download was
    // stored.
    QVERIFY(pdf->source().isEmpty());
    QTRY_VERIFY(!pdf->source().isEmpty());
    // The stored name begins with "document" and not with the item's own "worksheet", so the name
    // given by the cloud does not decide the name in the downloads folder.
    QVERIFY2(pdf->source().startsWith(downloadsPath() + QStringLiteral("document")), qPrintable(pdf->source()));
    QVERIFY(pdf->source().endsWith(QStringLiteral(".pdf")));
    QTRY_COMPARE(pdf->pageCount(), 3);
}

void TestMainWindowDownloads::cloudVideoStaysInTheMoviesFolder()
{
    // The bytes need not play: the test follows where the file is stored and whether its content
    // is unchanged.
    const QByteArray clip("not really a video, but bytes to keep");
    m_server.files.insert(QStringLiteral("clip"), clip);
    QDir().mkpath(moviesPath());
    // Takes the very name the item would get once its folders are stripped, to force a clash.
    QFile existing(moviesPath() + QStringLiteral("escape.mp4"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the teacher's own recording");
    existing.close();

    Window w;
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("clip"), QStringLiteral("../../escape.mp4"),
                                                  QStringLiteral("video/mp4")));
    auto video = std::dynamic_pointer_cast<Video>(w.shapes().value(0));
    QVERIFY(video);
    QTRY_VERIFY(!video->sourceLocation().isEmpty());
    const QFileInfo stored(video->sourceLocation());
    // absolutePath() has no slash at the end, so one is added to match the folder's path. Equality
    // means the "../../" in the item's name did not lead out of the folder.
    QCOMPARE(stored.absolutePath() + QLatin1Char('/'), QFileInfo(moviesPath()).absoluteFilePath());
    // "../../escape.mp4" loses its folders and becomes "escape.mp4"; that name is taken, so the
    // new file gets the number 2.
    QCOMPARE(stored.fileName(), QStringLiteral("escape (2).mp4"));
    QFile file(stored.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), clip);
    // Reads the earlier recording again, since a matching new name alone would not prove that the
    // old file was left as it was.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the teacher's own recording"));
    // Both files have to go, or the next run would find "escape (2).mp4" taken and get another
    // number.
    existing.remove();
    QFile::remove(stored.filePath());
}

void TestMainWindowDownloads::cloudWordDocumentIsStoredThenConverted()
{
    // The conversion is done by the installed office program, so the test depends on one being
    // found.
    KL_REQUIRE_PEER(!OfficeImporter::program().isEmpty(), "LibreOffice (libreoffice-writer-nogui)");
    const QByteArray docx = docxBytes(QStringLiteral("Rivers and lakes"));
    QVERIFY(!docx.isEmpty());
    m_server.files.insert(QStringLiteral("word"), docx);
    Window w;
    w.window->addOnlineMediaToWorkspace(cloudItem(
        QStringLiteral("word"), QStringLiteral("rivers.docx"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")));
    auto pdf = std::dynamic_pointer_cast<PdfDocument>(w.shapes().value(0));
    QVERIFY(pdf);
    // Stored under its own type, then converted: the shape waits meanwhile.
    QTRY_VERIFY(pdf->isConverting());
    // The folder may hold documents from elsewhere under similar names, so the file is recognised
    // by its content and not by its name.
    const QStringList stored = QDir(downloadsPath()).entryList({QStringLiteral("document*.docx")}, QDir::Files);
    QVERIFY(!stored.isEmpty());
    bool found = false;
    for (const QString &name : stored) {
        QFile file(downloadsPath() + name);
        found = found || (file.open(QIODevice::ReadOnly) && file.readAll() == docx);
    }
    QVERIFY(found);
    // Starting the office program can be slow, hence up to three minutes; the wait ends as soon as
    // the conversion does.
    QTRY_VERIFY_WITH_TIMEOUT(!pdf->isConverting(), 180000);
    QCOMPARE(pdf->pageCount(), 1);
    QVERIFY(pdf->source().endsWith(QStringLiteral(".pdf")));
    QCOMPARE(w.shapes().size(), 1);
}

void TestMainWindowDownloads::libraryEntryIsReadAtOnce()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("library.zip"));
    const QByteArray png = pngBytes(QSize(64, 32));
    {
        // The inner scope closes the archive, which writes its directory. ZipDrive could not list
        // the entries of an archive still being written.
        QuaZip zip(archive);
        QVERIFY(zip.open(QuaZip::mdCreate));
        for (const auto &entry : QList<QPair<QString, QByteArray>>{{QStringLiteral("signs/exit.png"), png},
                                                                  {QStringLiteral("signs/notes.txt"), "text"}}) {
            // Made anew for each entry and closed at the end of the pass, because a zip archive is
            // written one entry at a time.
            QuaZipFile file(&zip);
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)));
            file.write(entry.second);
        }
    }
    // Declared before the window, so it outlives the items that point to it.
    ZipDrive drive(archive, "", nullptr);
    const auto entries = drive.children(QStringLiteral("signs"));
    QCOMPARE(entries.size(), 2);
    Window w;
    for (const auto &entry : entries)
        w.window->addOnlineMediaToWorkspace(std::make_shared<ZipDriveFileData>(&drive, entry));
    // The picture is placed with its own bytes; the text entry gives nothing.
    QCOMPARE(w.shapes().size(), 1);
    auto image = std::dynamic_pointer_cast<Image>(w.shapes().first());
    QVERIFY(image);
    // Compared without waiting: a library entry is read inside the call, with no placeholder stage
    // in between.
    QCOMPARE(image->picture().size(), QSize(64, 32));
    // The stored bytes equal the archive's, so the picture was kept as it came and not encoded
    // again.
    QCOMPARE(image->encodedData(), png);
    QVERIFY(m_server.requested.isEmpty());
}

void TestMainWindowDownloads::downloadEndingOnAnotherPage_data()
{
    QTest::addColumn<bool>("found");
    QTest::newRow("arrives") << true;
    QTest::newRow("fails") << false;
}

void TestMainWindowDownloads::downloadEndingOnAnotherPage()
{
    QFETCH(bool, found);
    if (found)
        m_server.files.insert(QStringLiteral("clip"), QByteArray("clip bytes"));
    // Leaves 200 ms to change the page while the download is still running.
    m_server.delayMs = 200;
    Window w;
    w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("clip"), QStringLiteral("lesson clip.mp4"),
                                                  QStringLiteral("video/mp4")));
    auto video = std::dynamic_pointer_cast<Video>(w.shapes().value(0));
    QVERIFY(video);
    // A shared pointer, so the first page can still be examined when another one is in view.
    const PagePtr first = w.window->canvas()->page();
    w.window->addPage();
    QTRY_VERIFY(w.window->canvas()->page() != first);
    QTRY_COMPARE(m_server.answered, 1);
    // The server's count rises before the window has dealt with the reply. Only an idle queue
    // shows that the item has been filled or removed.
    QTRY_VERIFY(!MediaDownloadQueue::of(w.window->canvas()->shapeFactory())->isBusy());
    if (found) {
        // The video stays with its page: nothing of it shows on the page in view.
        QVERIFY(first->findShape(video.get()));
        // A quick item is drawn only when it has a parent in the scene. Either none was made or it
        // hangs nowhere, and both mean that the video does not show on the other page.
        QVERIFY(!video->hasQuickItem() || !video->quickItem()->parentItem());
        QFile::remove(video->sourceLocation());
    } else {
        // The placeholder leaves its own page, though another one is shown.
        QVERIFY(!first->findShape(video.get()));
    }
    // Holds for both rows: neither the result nor the failure may touch the page in view.
    QVERIFY(w.shapes().isEmpty());
}

// The first two rows are types the window refuses. The episode gives a shape but needs no
// download, so all three must leave the queue empty.
void TestMainWindowDownloads::itemsWithoutADownload_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shape");
    QTest::newRow("old Word document") << "application/msword" << false;
    QTest::newRow("cloud folder") << "application/vnd.google-apps.folder" << false;
    QTest::newRow("podcast episode") << "episode" << true;
}

void TestMainWindowDownloads::itemsWithoutADownload()
{
    QFETCH(QString, kind);
    QFETCH(bool, shape);
    Window w;
    MediaDataPtr item = kind == QLatin1String("episode")
                            ? MediaDataPtr(std::make_shared<AudioData>(m_server.url(QStringLiteral("ep.mp3")),
                                                                       QUrl(), QStringLiteral("Episode")))
                            : cloudItem(QStringLiteral("x"), QStringLiteral("x.doc"), kind);
    // Remembered because a refused item must not use up a place: the next item has to land where
    // this one would have.
    const QPointF start = w.window->canvas()->insertPosition();
    w.window->addOnlineMediaToWorkspace(item);
    QCOMPARE(w.shapes().size(), shape ? 1 : 0);
    if (shape) {
        auto audio = std::dynamic_pointer_cast<Audio>(w.shapes().first());
        QVERIFY(audio);
        // The player streams the address itself.
        QCOMPARE(audio->sourceLocation(), m_server.url(QStringLiteral("ep.mp3")).toString());
    } else {
        QCOMPARE(w.window->canvas()->insertPosition(), start);
    }
    const MediaDownloadQueue *queue = MediaDownloadQueue::of(w.window->canvas()->shapeFactory());
    // Checked right after the call, before events run, so even a download that was queued and
    // failed quickly would show here.
    QVERIFY(!queue->isBusy());
    QCOMPARE(queue->waiting(), 0);
    // That no request comes can only be shown by watching for a while; a single look could be too
    // early.
    QVERIFY(expectQuietFor([this] { return m_server.requested.isEmpty(); }));
}

void TestMainWindowDownloads::closingTheWindowDropsARunningDownload()
{
    m_server.delayMs = 150;
    m_server.files.insert(QStringLiteral("slow"), pngBytes(QSize(20, 20)));
    m_server.files.insert(QStringLiteral("next"), pngBytes(QSize(20, 20)));
    {
        Window w;
        w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("slow"), QStringLiteral("s.png"),
                                                      QStringLiteral("image/png")));
        w.window->addOnlineMediaToWorkspace(cloudItem(QStringLiteral("next"), QStringLiteral("n.png"),
                                                      QStringLiteral("image/png")));
        // Closing the window proves something only once the first download has reached the server.
        // The second is then still waiting in the queue.
        QTRY_COMPARE(m_server.requested.size(), 1);
    }
    // The answer arrives after the window is gone; the queued item never starts.
    QTRY_COMPARE(m_server.answered, 1);
    // The queue would start the second item when the first one ends, so the watch begins after
    // that answer and allows 100 ms for a stray request.
    QVERIFY(expectQuietFor([this] { return m_server.requested.size() == 1; }, 100));
    QCOMPARE(m_server.requested, QStringList{QStringLiteral("slow")});
}

void TestMainWindowDownloads::webSearchPictureAndDocumentFillTheirPlaceholders()
{
    m_server.files.insert(QStringLiteral("owl.png"), pngBytes(QSize(60, 30)));
    m_server.files.insert(QStringLiteral("owls.pdf"), pdfBytes(2));
    Window w;
    // An item without its preview yet: the placeholder is the grey card, and
    // the preview is not fetched for it.
    w.window->addOnlineMediaToWorkspace(std::make_shared<ImageData>(m_server.url(QStringLiteral("owl.png")),
                                                                    m_server.url(QStringLiteral("owl-thumb.png")),
                                                                    QStringLiteral("Owl"), QStringLiteral("png"), false));
    w.window->addOnlineMediaToWorkspace(
        std::make_shared<DocumentData>(m_server.url(QStringLiteral("owls.pdf")), QStringLiteral("Owls")));
    QCOMPARE(w.shapes().size(), 2);
    auto image = std::dynamic_pointer_cast<Image>(w.shapes().at(0));
    auto pdf = std::dynamic_pointer_cast<PdfDocument>(w.shapes().at(1));
    QVERIFY(image);
    QVERIFY(pdf);
    QCOMPARE(image->picture().size(), QSize(120, 80));
    // (60, 40) is the middle of the 120 by 80 placeholder, so the grey there shows a plain card
    // and no preview.
    QCOMPARE(image->picture().toImage().pixelColor(60, 40), QColor(0xd0, 0xd0, 0xd0));
    QTRY_COMPARE(image->picture().size(), QSize(60, 30));
    QTRY_VERIFY(!pdf->source().isEmpty());
    QVERIFY(pdf->source().startsWith(downloadsPath()));
    QTRY_COMPARE(pdf->pageCount(), 2);
    // The list holds the two files in the order they were placed. The preview's name is missing
    // from it, which shows that it was not asked for.
    QCOMPARE(m_server.requested, (QStringList{QStringLiteral("owl.png"), QStringLiteral("owls.pdf")}));

    // An item whose address is no web address gives no shape and no request.
    w.window->addOnlineMediaToWorkspace(
        std::make_shared<DocumentData>(QUrl(QStringLiteral("ftp://127.0.0.1/x.pdf")), QStringLiteral("x")));
    QCOMPARE(w.shapes().size(), 2);
}

void TestMainWindowDownloads::webPageItemsBecomeCards()
{
    Window w;
    // The first card brings its own summary, and the second has to fetch one. Both are placed
    // without the download queue's placeholders.
    w.window->addOnlineMediaToWorkspace(std::make_shared<WebPageData>(
        3, QStringLiteral("Night Watch"), QStringLiteral("A militia company."), QUrl(),
        m_server.url(QStringLiteral("web")), m_server.url(QStringLiteral("big.jpg")), QStringLiteral("https://x/extract")));
    // Page "-1" has no extract, "7" has one and "8" has another after it. The text of "7" is
    // expected, so entries without an extract are passed over and later ones are not used.
    m_server.files.insert(QStringLiteral("extract"),
                          R"({"query":{"pages":{"-1":{"title":"x"},"7":{"extract":"The oldest wonder."},"8":{"extract":"no"}}}})");
    // Taken from the endpoints in force, so the expected link follows whatever address they are
    // set to.
    const QString wikipedia = SearchEndpoints::current().wikipediaUrl;
    w.window->addOnlineMediaToWorkspace(std::make_shared<WebPageData>(
        0, QStringLiteral("Great Pyramid"), QStringLiteral("File:Pyramid.jpg"), QUrl(), QUrl(), QUrl(),
        m_server.url(QStringLiteral("extract")).toString()));
    QCOMPARE(w.shapes().size(), 2);
    auto museum = std::dynamic_pointer_cast<WebPageSummary>(w.shapes().at(0));
    auto article = std::dynamic_pointer_cast<WebPageSummary>(w.shapes().at(1));
    QVERIFY(museum);
    QVERIFY(article);
    QCOMPARE(museum->title(), QStringLiteral("Night Watch"));
    QCOMPARE(museum->summary(), QStringLiteral("A militia company."));
    QCOMPARE(museum->hiresImageUrl(), m_server.url(QStringLiteral("big.jpg")));
    QVERIFY(!museum->thumbnail().isNull());
    QCOMPARE(museum->contentType(), 3);
    QCOMPARE(museum->link(), m_server.url(QStringLiteral("web")).toString());
    // An article's summary comes from its extract, not the picture's title.
    QCOMPARE(article->title(), QStringLiteral("Great Pyramid"));
    QCOMPARE(article->contentType(), 0);
    // The link is built from the title, with the space turned into an underscore: "Great Pyramid"
    // gives "/wiki/Great_Pyramid".
    QCOMPARE(article->link(), wikipedia + QStringLiteral("/wiki/Great_Pyramid"));
    // The card appears before its text. The request needs the event loop, so nothing can have
    // arrived yet and the next line polls for it.
    QVERIFY(article->summary().isEmpty());
    QTRY_COMPARE(article->summary(), QStringLiteral("The oldest wonder."));
    // One request in all at this server: the first card's large picture is known by address but is
    // not fetched when the card is placed.
    QCOMPARE(m_server.requested, QStringList{QStringLiteral("extract")});
}

void TestMainWindowDownloads::aStalledDownloadFailsAndTheNextOneFills_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::newRow("web picture") << false;
    QTest::newRow("cloud picture") << true;
}

// A byte every 50 ms: the transfer never stalls long enough for its time-out,
// so only the download's deadline (lowered here) ends it.
void TestMainWindowDownloads::aStalledDownloadFailsAndTheNextOneFills()
{
    QFETCH(bool, cloud);
    HostileHttpServer dripping([](const QByteArray &) {
        HostileHttpServer::Answer answer;
        answer.kind = HostileHttpServer::Answer::Kind::Drip;
        // At one byte every 50 ms the whole body would take 5000 seconds, far longer than the
        // waits below, so this download cannot end by completing.
        answer.dripBytes = 100000;
        answer.intervalMs = 50;
        return answer;
    });
    QVERIFY(dripping.isListening());
    // Declared outside the window's scope, so the drive is still there while the window is
    // destroyed with a transfer running.
    HostileDrive drive(&m_account, &m_server, &dripping);
    m_server.files.insert(QStringLiteral("next.png"), pngBytes(QSize(30, 20)));
    // Has to be set before the first item is added, because the downloader takes over the default
    // when it is made. In 800 ms about 16 bytes arrive, so the transfer is alive but nowhere near
    // done.
    FileDownloader::setDefaultDeadlineMs(800);
    {
        Window w;
        CloudFile file;
        file.id = QStringLiteral("stalled.png");
        file.name = file.id;
        file.mimeType = QStringLiteral("image/png");
        // Both ways ask the dripping server for the same path, once through a cloud drive and once
        // as a web address, so the deadline has to work for each kind of download.
        const MediaDataPtr stalled =
            cloud ? MediaDataPtr(std::make_shared<CloudFileData>(&drive, file, QUrl()))
                  : MediaDataPtr(std::make_shared<ImageData>(dripping.url(QStringLiteral("/stalled.png")), QUrl(),
                                                             QStringLiteral("Stalled"), QStringLiteral("png"), false));
        w.window->addOnlineMediaToWorkspace(stalled);
        w.window->addOnlineMediaToWorkspace(std::make_shared<ImageData>(
            m_server.url(QStringLiteral("next.png")), QUrl(), QStringLiteral("Next"), QStringLiteral("png"), false));
        // The window's downloader is made with the first download.
        FileDownloader::setDefaultDeadlineMs(10 * 60 * 1000);
        QCOMPARE(w.shapes().size(), 2);
        const auto next = std::dynamic_pointer_cast<Image>(w.shapes().at(1));
        QVERIFY(next);
        // The stalled placeholder leaves the page; the next item is fetched and shown.
        QTRY_COMPARE_WITH_TIMEOUT(w.shapes().size(), 1, 30000);
        // The shape that stays is the very one placed for the second item, so the failure removed
        // its own placeholder and not its neighbour's.
        QCOMPARE(w.shapes().first(), ShapePtr(next));
        QTRY_COMPARE_WITH_TIMEOUT(next->picture().size(), QSize(30, 20), 30000);
        // The stalled request went to the other server, so a single name here means that the
        // second item was fetched once and not tried again.
        QCOMPARE(m_server.requested, QStringList{QStringLiteral("next.png")});
        QVERIFY(w.messages.isEmpty());
    }
    // A web download is given up at the server too; a cloud file's transfer
    // is the drive's, which this test's drive leaves running.
    if (!cloud)
        QTRY_COMPARE_WITH_TIMEOUT(dripping.abandoned(), 1, 30000);
    // Confirms that the deadline ended the wait, not a body that arrived in full after all.
    QCOMPARE(dripping.completed(), 0);
}

void TestMainWindowDownloads::searchItemsWithAddressesOffTheWebGiveNoShape_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("local");
    // Four kinds with two addresses each make eight rows, named for instance "picture, local
    // file", so a failure tells which item type let the address through.
    for (const char *kind : {"picture", "document", "web page", "episode"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, local file").arg(QLatin1String(kind)))) << kind << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, data").arg(QLatin1String(kind)))) << kind << false;
    }
}

// A search answer names file:///.../secret.png as its content: no shape, and
// the file is never opened (inotify would see it).
void TestMainWindowDownloads::searchItemsWithAddressesOffTheWebGiveNoShape()
{
    QFETCH(QString, kind);
    QFETCH(bool, local);
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.png"));
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(QSize(8, 8)));
    file.close();
    // Without IN_NONBLOCK the read at the end would hang whenever no event had come, which is the
    // result hoped for.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Added only after the file has been written and closed, so the test's own access is not
    // reported. From here on, opening or reading the file leaves an event.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(secret).constData(), IN_OPEN | IN_ACCESS) >= 0);

    // The second form carries the picture inside the address itself. It needs neither disk nor
    // network, so it would succeed if only file addresses were turned away.
    const QUrl address = local ? QUrl::fromLocalFile(secret)
                               : QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(QSize(8, 8)).toBase64()));
    MediaDataPtr item;
    if (kind == QLatin1String("picture"))
        item = std::make_shared<ImageData>(address, QUrl(), QStringLiteral("Secret"), QStringLiteral("png"), false);
    else if (kind == QLatin1String("document"))
        item = std::make_shared<DocumentData>(address, QStringLiteral("Secret"));
    else if (kind == QLatin1String("web page"))
        item = std::make_shared<WebPageData>(3, QStringLiteral("Secret"), QStringLiteral("s"), QUrl(), address, QUrl(),
                                             QString());
    else
        item = std::make_shared<AudioData>(address, QUrl(), QStringLiteral("Secret"));
    Window w;
    const QPointF start = w.window->canvas()->insertPosition();
    w.window->addOnlineMediaToWorkspace(item);
    // Runs work that the call may have posted for later, so a shape or a file access that comes
    // slightly late is seen too.
    QCoreApplication::processEvents();
    QVERIFY(w.shapes().isEmpty());
    QCOMPARE(w.window->canvas()->insertPosition(), start);
    char events[4096];
    // An empty non-blocking watch gives -1. Had the file been opened or read, the call would
    // return the size of the event, a positive number.
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
    ::close(watch);
    QVERIFY(m_server.requested.isEmpty());
}

// Supplies main() with an application object and the run over the private slots. The class is
// defined in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestMainWindowDownloads)
#include "TestMainWindowDownloads.moc"
