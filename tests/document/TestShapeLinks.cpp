/*
 * Checks what happens when a shape's link is followed and when a shape enters or leaves full
 * screen, along with the buttons and the shared file that depend on a link. The functions
 * LinkOpener uses to open an address and to ask the user are replaced before each test, so nothing
 * is really opened: the calls are recorded in members and compared afterwards. Signals of the
 * Canvas show whether it asked for navigation or to be minimized. The full-screen tests put shapes
 * on a page and compare their geometry before and after, two of them through the undo history of
 * the Document.
 */
#include "canvas/Canvas.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "document/Document.h"
#include "document/LinkOpener.h"
#include "document/Page.h"
#include "mainwindow/CommandBarButton.h"
#include "document/Container.h"
#include "shapes/media/Image.h"
#include "shapes/structured/TaskBoard.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestShapeLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageLinks_data();
    void pageLinks();
    void webLinks_data();
    void webLinks();
    void fileLinkPaths_data();
    void fileLinkPaths();
    void fileLinkAsksFirst();
    void fileLinkNeverRunsPrograms_data();
    void fileLinkNeverRunsPrograms();
    void fullScreenUndoRestoresGeometryExactly_data();
    void fullScreenUndoRestoresGeometryExactly();
    void secondShapeTakesFirstOutOfFullScreen();
    void resizingShapeTakesCanvasSize();
    void contextButtons();
    void sharedFileCarriesWebLinkOnly();

private:
    // What the replaced open and confirm functions were called with, in order of the calls.
    QList<QUrl> m_opened;
    QStringList m_asked;
    // What the replaced confirm function returns; true stands for a user who agrees.
    bool m_answer = true;
};

// Qt Test calls this before every test function and again for every data row, so no row sees the
// records or the answer of the one before.
void TestShapeLinks::init()
{
    m_opened.clear();
    m_asked.clear();
    m_answer = true;
    LinkOpener::setOpenFunction([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    LinkOpener::setConfirmFunction([this](const QString &path, QWidget *) {
        m_asked << path;
        return m_answer;
    });
}

// Runs after each row, also after a failed one. It takes out the lambdas, which hold a pointer to
// this object.
void TestShapeLinks::cleanup()
{
    LinkOpener::setOpenFunction({});
    LinkOpener::setConfirmFunction({});
}

// An expected value of -1 means that no navigation may be requested.
void TestShapeLinks::pageLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("expected");
    QTest::newRow("page 3") << "page://3" << 3;
    QTest::newRow("first page") << "page://0" << 0;
    // QString::toInt() returns 0 for text it cannot read, so a conversion without a check would
    // jump to the first page.
    QTest::newRow("bad number ignored, not page 0") << "page://three" << -1;
    QTest::newRow("empty number ignored") << "page://" << -1;
    QTest::newRow("negative ignored") << "page://-2" << -1;
    // The document has five pages, numbered 0 to 4, so 5 is the first number out of range.
    QTest::newRow("out of range ignored") << "page://5" << -1;
}

void TestShapeLinks::pageLinks()
{
    QFETCH(QString, link);
    QFETCH(int, expected);

    // Declared before the canvas, which is given a pointer to it, and therefore destroyed after
    // it.
    Document document; // starts with one blank page
    for (int i = 1; i < 5; ++i)
        document.appendPage(std::make_shared<Page>(&document));
    Canvas canvas;
    canvas.setDocument(&document);
    // The spies must exist before the tap, because they record only signals emitted after they are
    // made.
    QSignalSpy navigation(&canvas, &Canvas::requestNavigation);
    QSignalSpy minimize(&canvas, &Canvas::requestMinimize);
    auto shape = std::make_shared<Container>(&canvas);
    shape->setLink(link);
    shape->doubleTapped(QPointF());
    if (expected < 0) {
        QCOMPARE(navigation.count(), 0);
    } else {
        QCOMPARE(navigation.count(), 1);
        QCOMPARE(navigation.first().first().toInt(), expected);
    }
    QCOMPARE(minimize.count(), 0);
    QVERIFY(m_opened.isEmpty());
}

// An empty second column means that the link is refused: nothing is opened and the canvas does not
// ask to be minimized.
void TestShapeLinks::webLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "https://example.org/lesson?a=1" << "https://example.org/lesson?a=1";
    QTest::newRow("http") << "http://example.org" << "http://example.org";
    QTest::newRow("typed address") << "www.example.org/x" << "http://www.example.org/x";
    QTest::newRow("javascript refused") << "javascript:alert(1)" << "";
    QTest::newRow("smb refused") << "smb://server/share/run.exe" << "";
    QTest::newRow("ftp refused") << "ftp://example.org/file" << "";
    QTest::newRow("file url spelled differently refused") << "FILE:///bin/sh" << "";
}

void TestShapeLinks::webLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    Canvas canvas;
    QSignalSpy minimize(&canvas, &Canvas::requestMinimize);
    auto shape = std::make_shared<Container>(&canvas);
    shape->setLink(link);
    shape->activateLink();
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(minimize.count(), 0);
    } else {
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
        QCOMPARE(minimize.count(), 1);
    }
}

void TestShapeLinks::fileLinkPaths_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path"); // empty: refused
    QTest::newRow("absolute path") << "file:///home/t/a.pdf" << "/home/t/a.pdf";
    // The path handed on is a plain file name, so %20 has to become a space; the next row shows
    // that a space typed as such works too.
    QTest::newRow("encoded space is decoded") << "file:///home/t/My%20Docs/a.pdf" << "/home/t/My Docs/a.pdf";
    QTest::newRow("space written as is") << "file:///home/t/My Docs/a.pdf" << "/home/t/My Docs/a.pdf";
    QTest::newRow("localhost") << "file://localhost/home/t/a.pdf" << "/home/t/a.pdf";
    // What follows the two slashes is a host name, so "links" is a host here and not a folder.
    QTest::newRow("host is not a relative folder") << "file://links/x.pdf" << "";
    QTest::newRow("network host refused") << "file://server/share/a.pdf" << "";
    // The host is empty, but the path is //server/share/a.pdf, and its two leading slashes name a
    // network share.
    QTest::newRow("network share behind an empty host refused") << "file:////server/share/a.pdf" << "";
    QTest::newRow("no path refused") << "file://" << "";
}

// Tests classify() alone, without a canvas or a shape. The test creates none of these files, so
// the result must follow from the text of the link.
void TestShapeLinks::fileLinkPaths()
{
    QFETCH(QString, link);
    QFETCH(QString, path);
    QString parsed;
    const LinkOpener::Kind kind = LinkOpener::classify(link, nullptr, &parsed);
    if (path.isEmpty()) {
        QCOMPARE(kind, LinkOpener::Kind::Refused);
    } else {
        QCOMPARE(kind, LinkOpener::Kind::File);
        QCOMPARE(parsed, path);
    }
}

// The same link is followed twice, first with the user declining and then agreeing. The file must
// really exist, since a link to a missing file is refused before anyone is asked.
void TestShapeLinks::fileLinkAsksFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("worksheet.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // Closing writes the buffered bytes to disk, so that they are there when the link is followed.
    file.close();

    Canvas canvas;
    QSignalSpy minimize(&canvas, &Canvas::requestMinimize);
    auto shape = std::make_shared<Container>(&canvas);
    shape->setLink(QStringLiteral("file://") + path);

    m_answer = false;
    shape->activateLink();
    QCOMPARE(m_asked, QStringList{path});
    QVERIFY(m_opened.isEmpty());

    m_answer = true;
    shape->activateLink();
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The spy has watched both attempts, so a count of one also shows that declining did not
    // minimize the canvas.
    QCOMPARE(minimize.count(), 1);
}

// Covers files recognised by name, by content and by permission. An empty name stands for a file
// that is never created.
void TestShapeLinks::fileLinkNeverRunsPrograms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::newRow("desktop entry") << "open.desktop" << QByteArray("[Desktop Entry]\nExec=rm -rf ~\n") << false;
    // The name says plain text; only the #! at the start of the content marks it as a script.
    QTest::newRow("shell script by content") << "notes.txt" << QByteArray("#!/bin/sh\necho hi\n") << false;
    QTest::newRow("executable bit") << "tool" << QByteArray("data") << true;
    QTest::newRow("windows program") << "setup.exe" << QByteArray("MZ") << false;
    QTest::newRow("python script") << "run.py" << QByteArray("print(1)\n") << false;
    QTest::newRow("missing file") << "" << QByteArray() << false;
}

// init() has set the answer to true, so the question could not be what stops the file from
// opening. The list of questions must be empty as well: the refusal comes before the user is
// asked.
void TestShapeLinks::fileLinkNeverRunsPrograms()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("absent.pdf"));
    if (!name.isEmpty()) {
        path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    Canvas canvas;
    auto shape = std::make_shared<Container>(&canvas);
    shape->setLink(QStringLiteral("file://") + path);
    shape->activateLink();
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_asked.isEmpty());

    // A link to the program through a symbolic link is refused as well.
    if (!name.isEmpty()) {
        // The alias ends in .pdf, so its own name gives nothing away and the target has to be
        // looked at.
        const QString alias = dir.filePath(QStringLiteral("alias.pdf"));
        QVERIFY(QFile::link(path, alias));
        shape->setLink(QStringLiteral("file://") + alias);
        shape->activateLink();
        QVERIFY(m_opened.isEmpty());
    }
}

void TestShapeLinks::fullScreenUndoRestoresGeometryExactly_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("upright") << 0.0 << QSizeF(120, 80) << QPointF(300, 200);
    QTest::newRow("rotated") << 33.3 << QSizeF(97.3, 41.7) << QPointF(123.4, 567.8);
    // An extreme shape: filling a width of 1280 from 13 takes a factor of about 98.5, which would
    // make it some 76,500 high. Rounding errors on the way back would show here first.
    QTest::newRow("upside down, odd size") << 180.0 << QSizeF(13, 777) << QPointF(-20, 40);
}

// Puts a shape into full screen, then undoes and redoes that step three times. The geometry must
// return each time without drifting.
void TestShapeLinks::fullScreenUndoRestoresGeometryExactly()
{
    QFETCH(double, angle);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, centre);

    Document document;
    auto page = std::make_shared<Page>(&document);
    document.appendPage(page);
    Canvas canvas;
    canvas.resize(1280, 720);
    canvas.setDocument(&document);
    canvas.setPage(page);
    auto shape = std::make_shared<Container>(&canvas);
    shape->setCenter(centre);
    shape->setFrameSize(size);
    shape->setAngle(angle);
    page->addShape(shape);
    // Read back from the shape instead of taken from the row, so that the same measure is compared
    // before and after.
    const QPointF centreBefore = shape->boundingRect().center();
    const QSizeF sizeBefore = shape->boundingRect().size();
    QSignalSpy toggled(&canvas, &Canvas::fullScreenToggled);

    shape->toggleFullScreen();
    QVERIFY(shape->isFullScreen());
    // Converted to ShapePtr because QCOMPARE needs both sides to have the same type.
    QCOMPARE(page->fullScreenShape(), ShapePtr(shape));
    QCOMPARE(shape->angle(), 0.0);
    QCOMPARE(shape->boundingRect().center(), QPointF(640, 360));
    // It covers the canvas: one side fits exactly, the other overflows.
    const QSizeF full = shape->boundingRect().size();
    QVERIFY(full.width() >= 1280 - 1e-6 && full.height() >= 720 - 1e-6);
    // For 120 by 80 the sides need factors of 1280/120 = 10.67 and 720/80 = 9. Covering the canvas
    // in proportion takes the larger one, which gives 1280 by about 853.
    QVERIFY(near(full.width(), 1280) || near(full.height(), 720));
    QVERIFY(shape->isLocked());
    QCOMPARE(toggled.count(), 1);

    for (int round = 0; round < 3; ++round) {
        document.undo();
        QVERIFY(!shape->isFullScreen());
        QCOMPARE(page->fullScreenShape(), ShapePtr());
        QVERIFY(near(shape->angle(), angle));
        QVERIFY(near(shape->boundingRect().center().x(), centreBefore.x()));
        QVERIFY(near(shape->boundingRect().center().y(), centreBefore.y()));
        // The tolerance grows with the size, so a side of 777 may be off by less than 0.000000777.
        QVERIFY(std::abs(shape->boundingRect().width() - sizeBefore.width()) < 1e-9 * sizeBefore.width());
        QVERIFY(std::abs(shape->boundingRect().height() - sizeBefore.height()) < 1e-9 * sizeBefore.height());
        document.redo();
        QVERIFY(shape->isFullScreen());
        QCOMPARE(shape->boundingRect().center(), QPointF(640, 360));
    }
}

// A page has one full-screen shape at a time: when the second enters, the first must leave and get
// its old geometry back.
void TestShapeLinks::secondShapeTakesFirstOutOfFullScreen()
{
    Document document;
    auto page = std::make_shared<Page>(&document);
    document.appendPage(page);
    Canvas canvas;
    canvas.resize(800, 600);
    canvas.setDocument(&document);
    canvas.setPage(page);
    auto first = std::make_shared<Container>(&canvas);
    first->setCenter(QPointF(100, 100));
    first->setFrameSize(QSizeF(50, 50));
    auto second = std::make_shared<Container>(&canvas);
    second->setCenter(QPointF(400, 300));
    second->setFrameSize(QSizeF(80, 40));
    page->addShape(first);
    page->addShape(second);

    first->toggleFullScreen();
    second->toggleFullScreen();
    QVERIFY(!first->isFullScreen());
    QVERIFY(second->isFullScreen());
    QCOMPARE(page->fullScreenShape(), ShapePtr(second));
    // Centre 100, 100 and size 50 by 50 put the corner at 100 - 25 = 75.
    QCOMPARE(first->boundingRect(), QRectF(75, 75, 50, 50));

    // Each change is its own step of the history.
    QCOMPARE(document.historySize(), 3);
    // The three steps are first enters, first leaves, second enters; adding pages and shapes
    // counts for none. Undoing two of them leaves only the first, so the first shape fills the
    // screen again.
    document.undo();
    document.undo();
    QVERIFY(first->isFullScreen());
    QVERIFY(!second->isFullScreen());
    QCOMPARE(page->fullScreenShape(), ShapePtr(first));
}

// A TaskBoard takes the size of the canvas instead of being scaled. Scaled to cover 800 by 600,
// its 300 by 200 would grow by a factor of 3 to 900 by 600. The page belongs to no document, so
// the test enters and leaves full screen directly, without the history.
void TestShapeLinks::resizingShapeTakesCanvasSize()
{
    auto page = std::make_shared<Page>();
    Canvas canvas;
    canvas.resize(800, 600);
    canvas.setPage(page);
    auto board = std::make_shared<TaskBoard>(&canvas);
    board->setCenter(QPointF(100, 100));
    board->setFrameSize(QSizeF(300, 200));
    page->addShape(board);
    board->enterFullScreen(page);
    QCOMPARE(board->boundingRect(), QRectF(0, 0, 800, 600));
    board->exitFullScreen(page);
    // The old centre is back as well: 100 - 300/2 = -50 and 100 - 200/2 = 0.
    QCOMPARE(board->boundingRect(), QRectF(-50, 0, 300, 200));
}

// The full-screen button is there with or without a link; setting one puts the link button in
// front of it.
void TestShapeLinks::contextButtons()
{
    Canvas canvas;
    auto shape = std::make_shared<Container>(&canvas);
    QList<CommandBarButton *> buttons = shape->contextButtons();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->name(), QStringLiteral("ctFullscreen"));
    QCOMPARE(buttons.first()->iconPath(), QStringLiteral(":/icons/svg/ctFullscreen.svg"));
    // As children of the canvas the buttons are deleted with it, so the test does not delete them.
    QCOMPARE(buttons.first()->parent(), &canvas);

    shape->setLink(QStringLiteral("https://example.org"));
    buttons = shape->contextButtons();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.first()->name(), QStringLiteral("btnLink"));
    // Emitting the signal stands in for a click. Exactly one recorded address shows that the
    // button follows the link once.
    emit buttons.first()->clicked();
    QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
}

void TestShapeLinks::sharedFileCarriesWebLinkOnly()
{
    // A real picture of 20 by 20 is used here, as the shared file is expected to be a PNG.
    auto shape = std::make_shared<Image>(QPixmap(20, 20), static_cast<QObject *>(nullptr));
    shape->setFrameSize(QSizeF(20, 20));
    shape->setLink(QStringLiteral("https://example.org"));
    auto file = shape->createSharedFile();
    QCOMPARE(file->link(), QStringLiteral("https://example.org"));
    QCOMPARE(file->mimeType(), QStringLiteral("image/png"));
    QVERIFY(file->fileName().endsWith(QLatin1String(".png")));

    // A page link refers to a page of this document, so the shared file must leave it out.
    shape->setLink(QStringLiteral("page://2"));
    QVERIFY(shape->createSharedFile()->link().isEmpty());
}

// QTEST_MAIN creates the application object that widgets such as the canvas need before they can
// be constructed.
QTEST_MAIN(TestShapeLinks)
#include "TestShapeLinks.moc"
