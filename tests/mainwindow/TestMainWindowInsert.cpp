// The lesson window's content commands on a real window, canvas and
// history: where inserted files, pictures, cameras, maps, tables, task
// boards, sports fields (and the field's own button strip) and team rosters
// land, and what is left alone.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/FileBrowser.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/LessonWindowServices.h"
#include "shapes/media/Camera2.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Map.h"
#include "shapes/structured/TaskBoard.h"
#include "sports/AnimationTool.h"
#include "sports/SportPlayer.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportConfig.h"
#include "sports/SportsField.h"
#include "sports/SportConfigDialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDataStream>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QtTest>

#include <zlib.h>

namespace {

/// A lesson window on screen, with its answers to the outside world.
struct Window
{
    // Puts itself in place of the message box: each message is kept as one "title: text" string
    // that a test can compare. The window is also made the current one, and its exposure awaited,
    // before the test body goes on.
    Window()
    {
        LessonWindowServices::instance().showMessage = [this](const QString &title, const QString &text, QWidget *) {
            messages << title + QStringLiteral(": ") + text;
        };
        window.resize(1280, 800);
        window.show();
        MainWindow::current = &window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The body runs before the members are destroyed, and messages goes before window. The hook
    // captures this, so it has to be given up first, or a message during the window's teardown
    // would be written to a list that is gone.
    ~Window()
    {
        LessonWindowServices::instance().reset();
        MainWindow::current = nullptr;
    }

    Canvas *canvas() const { return window.canvas(); }
    // A copy of the list as it is now: one that a test keeps does not follow later insertions, so
    // the tests call this again after each step.
    QList<ShapePtr> shapes() const { return canvas()->page()->shapes(); }
    Document *lesson() const { return window.document(); }

    MainWindow window;
    QStringList messages;
};

// Writes a plain one-colour PNG of the given size, whatever suffix the name has, and returns its
// full path. A file of the same name in the folder is overwritten.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    pixmap.save(path, "PNG");
    return path;
}

/// Writes a fake video4linux folder with one device per name.
void writeDevices(const QTemporaryDir &dir, const QStringList &names)
{
    // The layout is video0/name, video1/name and so on, each file holding the device's name and a
    // line feed. An empty list writes nothing and leaves the folder empty.
    for (int i = 0; i < names.size(); ++i) {
        const QString folder = dir.filePath(QStringLiteral("video%1").arg(i));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/name"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(names.at(i).toUtf8() + "\n");
    }
}

// Builds one chunk in the order PNG wants: length, type, data, checksum. QDataStream writes
// big-endian by default, which is also PNG's byte order. An empty chunk such as IEND comes to 12
// bytes.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    // The length counts the data alone, without type and checksum: 13 for the header chunk below.
    out << quint32(data.size());
    const QByteArray body = QByteArray(type, 4) + data;
    // Written raw because the stream operator for a QByteArray would put a length of its own in
    // front.
    out.writeRawData(body.constData(), body.size());
    // The checksum covers type and data but not the length, which is why both were joined in body
    // first.
    out << quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return chunk;
}

/// A PNG whose header claims `width` x `height` pixels and that holds none.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Two four-byte sizes and five single bytes (bit depth, colour type, compression, filter,
    // interlace) make the 13 bytes of an IHDR. The checksums are right, so a reader accepts the
    // header and finds out only from the claimed size or the absent pixel data that the picture is
    // no good.
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << width << height << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IEND", QByteArray());
}

QRectF frameOf(const ShapePtr &shape)
{
    return shape->boundingRect();
}

/// One finger put down and lifted at `at` on the canvas, as the touch screen
/// delivers it.
void tapCanvas(Canvas *canvas, QPointF at)
{
    // Created once and reused, because a touch device stays registered with Qt and each further
    // call would add another.
    static QTouchDevice *device = QTest::createTouchDevice();
    const QList<QPair<QEvent::Type, Qt::TouchPointState>> steps{{QEvent::TouchBegin, Qt::TouchPointPressed},
                                                                 {QEvent::TouchEnd, Qt::TouchPointReleased}};
    for (const auto &step : steps) {
        // Both steps use the id 1, so the canvas sees the same finger go down and come up. Start,
        // last and current position are equal, which makes it a tap and not a drag.
        QTouchEvent::TouchPoint point(1);
        point.setState(step.second);
        point.setStartPos(at);
        point.setLastPos(at);
        point.setPos(at);
        point.setScreenPos(canvas->mapToGlobal(at.toPoint()));
        QTouchEvent event(step.first, device, Qt::NoModifier, step.second, {point});
        canvas->deliverEvent(&event);
    }
}

/// The extent of strip button `index` of the field along its strip, as the
/// field's own hit test has it.
QRectF stripButton(const SportsField &field, int index)
{
    // Walks along the middle of the strip in steps of 0.5 and asks the hit test at each point; the
    // first hit gives the left edge, the last one the right. Hits from 100 to 131.5 give a width
    // of 31.5. The result is exact to half a unit.
    const QRectF first = field.controlButtonRect();
    // A left below 0 means no hit so far, so the strip must lie at positive x. A button that is
    // never hit comes back with width 0 at x = -1.
    double left = -1, right = -1;
    for (double x = first.left(); x <= field.frameRect().right(); x += 0.5) {
        if (field.controlButtonAt(QPointF(x, first.center().y()), field.controlButtonCount()) == index) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return QRectF(left, first.top(), right - left, first.height());
}

/// Where `point` lies on the field's frame: (0, 0) at its top-left corner,
/// (1, 1) at its bottom-right one.
QPointF onField(const SportsField &field, QPointF point)
{
    // The result does not depend on where the field lies or how large it is, so places can be
    // compared across a resize. In a frame 800 wide that starts at x = 100, the point x = 300
    // gives 0.25. Points outside the frame give values below 0 or above 1.
    const QRectF frame(field.center() - QPointF(field.frameSize().width(), field.frameSize().height()) / 2,
                       field.frameSize());
    return QPointF((point.x() - frame.left()) / frame.width(), (point.y() - frame.top()) / frame.height());
}

/// The same, a shape's centre, in thousandths of the field (rounded).
QPoint thousandthsOnField(const SportsField &field, QPointF point)
{
    // Rounding to thousandths absorbs the small differences that scaling leaves: 0.2504 and 0.2498
    // both become 250.
    return (onField(field, point) * 1000).toPoint();
}

} // namespace

// Each test builds its own Window and calls the window's commands as the buttons would. Dialogs
// are answered through static hooks on SportsField and MainWindow, set before the command runs.
// Hooks, group list and camera folder outlive a single test, so init and cleanup put them back.
class TestMainWindowInsert : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeFilesFromOneBrowserLandLeftToRight();
    void largePhotoLandsAtTheInsertSizeWithItsBytes();
    void unsupportedOrBrokenFileAddsNothing_data();
    void unsupportedOrBrokenFileAddsNothing();
    void secondContentTapShowsTheSameBrowser();
    void desktopPictureKeepsThePenAFileSwitchesItOff();
    void withoutACameraTheNoCameraBoxShows_data();
    void withoutACameraTheNoCameraBoxShows();
    void mapAndCameraLandCentredUnselected();
    void taskBoardAndMedicalTableAreas();
    void secondSportTapOpensTheFieldsSettings();
    void cancelledSportsFieldLeavesPageAndHistory();
    void fieldPlayersAndRostersAreOneHistoryEntry();
    void fieldsButtonStripLiesOnTheBoard_data();
    void fieldsButtonStripLiesOnTheBoard();
    void openedLessonsFieldIsFittedToTheView_data();
    void openedLessonsFieldIsFittedToTheView();
    void rostersForTheFieldsTeamsWithoutAsking();
    void withARosterOnThePageOneGuestRosterForAChosenGroup();
    void cancelledGroupChoiceAddsNothing();

private:
    // One folder for the whole run, removed with its content when the test object goes. Tests
    // share it, so a file name used twice means the same file.
    QTemporaryDir m_dir;
};

// The group list belongs to the whole process, so groups added by one test would otherwise give
// the next one filled rosters. The camera folder named here is never created, which keeps the
// cameras of the machine running the tests out of the results.
void TestMainWindowInsert::init()
{
    groupList() = GroupList();
    Camera2::setDeviceFolder(m_dir.filePath(QStringLiteral("no-devices")));
}

// Called after every test, also a failed one. Some runners and choosers capture local variables of
// their test by reference, so they must be dropped before another test can call them.
void TestMainWindowInsert::cleanup()
{
    SportsField::setSettingsRunner({});
    Image::setDisplayBox(QSize());
    MainWindow::setGroupChooser({});
    Camera2::setDeviceFolder(QString());
}

void TestMainWindowInsert::threeFilesFromOneBrowserLandLeftToRight()
{
    Window w;
    w.window.insertFile();
    FileBrowser *browser = w.window.insertFileBrowser();
    QVERIFY(browser);
    QVERIFY(browser->isVisible());
    // Emitting the signal stands for the user picking a file; the browser stays the same for all
    // three.
    for (int i = 0; i < 3; ++i)
        emit browser->addFile(writePicture(m_dir, QStringLiteral("p%1.png").arg(i), QSize(60, 40)));

    // The frames start at x = 20, 200 and 380, and each file is a history step of its own, so they
    // can be undone one by one.
    QCOMPARE(w.shapes().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(std::dynamic_pointer_cast<Image>(w.shapes().at(i)));
        // Low enough for the control row above it (32 + 3) to stay on the board.
        QCOMPARE(frameOf(w.shapes().at(i)).topLeft(), QPointF(20 + i * 180, 35));
    }
    QVERIFY(w.canvas()->selectedShapes().isEmpty());
    QCOMPARE(w.lesson()->historySize(), 3);
}

void TestMainWindowInsert::largePhotoLandsAtTheInsertSizeWithItsBytes()
{
    // Given a photo far larger than the screen it is shown on,
    Image::setDisplayBox(QSize(300, 300));
    QImage photo(2400, 1800, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(QStringLiteral("large.jpg"));
    QVERIFY(photo.save(path, "JPEG", 90));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // when it comes from the browser,
    Window w;
    w.window.insertFile();
    emit w.window.insertFileBrowser()->addFile(path);

    // then it lands where and as large as any picture, keeping the file.
    QCOMPARE(w.shapes().size(), 1);
    auto image = std::dynamic_pointer_cast<Image>(w.shapes().first());
    QVERIFY(image);
    // The 2400 x 1800 photo is scaled to a width of 160, and 160 * 1800 / 2400 gives the height of
    // 120.
    QCOMPARE(frameOf(image), QRectF(20, 35, 160, 120));
    QCOMPARE(image->naturalSize(), QSize(2400, 1800));
    // The pixels arrive later than the shape, so this waits for them. The natural size above is
    // asked for without waiting.
    QTRY_VERIFY(!image->picture().isNull());
    // The decoded picture is held to the display box, while the natural size and the encoded bytes
    // still describe the full photo.
    QVERIFY(image->picture().width() <= 300 && image->picture().height() <= 300);
    QCOMPARE(image->encodedData(), bytes);
    // The next place is one picture further right: 20 + 160 and a gap of 20. Its y remains 20, the
    // 35 of the frame being the room kept for the control row.
    QCOMPARE(w.canvas()->insertPosition(), QPointF(200, 20));
    Image::setDisplayBox(QSize());

    // A sound header with broken pixels behind it: the picture leaves the page.
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(photo.scaled(60, 40).save(&buffer, "PNG"));
    }
    // Skips the four letters of the chunk type to reach the data. The byte changed below is the
    // third one, just behind the two-byte zlib header, so the file keeps its sound start and only
    // the pixel data is damaged.
    const int data = png.indexOf("IDAT") + 4;
    png[data + 2] = char(png[data + 2] ^ 0x55); // fails its checksum
    const QString empty = m_dir.filePath(QStringLiteral("broken-pixels.png"));
    QFile header(empty);
    QVERIFY(header.open(QIODevice::WriteOnly));
    header.write(png);
    header.close();
    // Has to be announced before the warning comes. It also makes the test fail if the warning
    // never comes, so it proves that decoding was really tried.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not decode")));
    emit w.window.insertFileBrowser()->addFile(empty);
    QTRY_COMPARE(w.shapes().size(), 1);
    QCOMPARE(w.shapes().first(), ShapePtr(image));
    // Its insertion step undoes and redoes without harm.
    w.lesson()->undo();
    // The step undone is that of the broken picture, which has already left the page; the photo
    // inserted before it must not go in its place.
    QCOMPARE(w.shapes().size(), 1);
    w.lesson()->redo();
    QVERIFY(w.shapes().contains(ShapePtr(image)));
}

// Each row fails at a different point: the suffix, the content, the file itself, and the size. At
// four bytes a pixel, 20000 x 20000 would need 1.6 GB, so the last row must be turned down before
// memory is taken for it.
void TestMainWindowInsert::unsupportedOrBrokenFileAddsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("unknown suffix") << "notes.xyz" << QByteArray("hello");
    QTest::newRow("broken picture") << "broken.png" << QByteArray("not a png at all");
    QTest::newRow("missing file") << "" << QByteArray();
    QTest::newRow("header claims 20000 x 20000") << "huge.png" << pngClaiming(20000, 20000);
}

void TestMainWindowInsert::unsupportedOrBrokenFileAddsNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    // Nothing ever writes this file, so a row with an empty name tests a path that does not exist.
    QString path = m_dir.filePath(QStringLiteral("absent.png"));
    if (!name.isEmpty()) {
        path = m_dir.filePath(name);
        // The inner scope closes the file, and so flushes it, before the window reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Window w;
    w.window.insertFile();
    emit w.window.insertFileBrowser()->addFile(path);
    QVERIFY(w.shapes().isEmpty());
    // A refused file uses up no place and shows no message, so the next good one lands as if it
    // were the first.
    QCOMPARE(w.canvas()->insertPosition(), QPointF(20, 20));
    QVERIFY(w.messages.isEmpty());
    // The next good file still lands at the start.
    emit w.window.insertFileBrowser()->addFile(writePicture(m_dir, QStringLiteral("ok.png"), QSize(30, 30)));
    QCOMPARE(w.shapes().size(), 1);
    QCOMPARE(frameOf(w.shapes().first()).topLeft(), QPointF(20, 35));
}

void TestMainWindowInsert::secondContentTapShowsTheSameBrowser()
{
    Window w;
    w.window.insertFile();
    QPointer<FileBrowser> first = w.window.insertFileBrowser();
    QVERIFY(first);
    // Hidden, not deleted: the window still holds the browser, and the next command has to show
    // this one again instead of making another.
    first->hide();
    w.window.insertFile();
    QCOMPARE(w.window.insertFileBrowser(), first.data());
    QVERIFY(first->isVisible());

    // Once the browser is really gone the window must answer null instead of a stale pointer, and
    // the command must build a new one.
    delete first;
    QVERIFY(!w.window.insertFileBrowser());
    w.window.insertFile();
    QVERIFY(w.window.insertFileBrowser());
}

void TestMainWindowInsert::desktopPictureKeepsThePenAFileSwitchesItOff()
{
    Window w;
    w.window.toggleSolidLinesTool(QStringLiteral("draw_pencil"));
    QPixmap picture(50, 50);
    picture.fill(Qt::red);
    w.window.addImageToWorkspace(picture);
    QCOMPARE(w.shapes().size(), 1);
    // The pencil gives tool kind 1. A pixmap handed over directly leaves it on, whereas the file
    // added below sets the kind back to 0.
    QCOMPARE(w.window.activeToolKind(), 1);

    w.window.addFileToWorkspace(writePicture(m_dir, QStringLiteral("f.png"), QSize(30, 30)));
    QCOMPARE(w.shapes().size(), 2);
    QCOMPARE(w.window.activeToolKind(), 0);
}

// The first row has an existing but empty device folder. The second has one device, which must not
// count as a camera although it is listed like one.
void TestMainWindowInsert::withoutACameraTheNoCameraBoxShows_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::newRow("no device") << QStringList();
    QTest::newRow("only the screen recorder") << QStringList{"screen-capture-recorder"};
}

void TestMainWindowInsert::withoutACameraTheNoCameraBoxShows()
{
    QFETCH(QStringList, devices);
    QTemporaryDir folder;
    writeDevices(folder, devices);
    Camera2::setDeviceFolder(folder.path());
    Window w;
    w.window.insertCamera();
    // The window's message hook joins title and text with a colon, hence the single string.
    QCOMPARE(w.messages, QStringList{"No camera: No camera detected."});
    QVERIFY(w.shapes().isEmpty());
    QCOMPARE(w.lesson()->historySize(), 0);
}

void TestMainWindowInsert::mapAndCameraLandCentredUnselected()
{
    QTemporaryDir folder;
    // The recorder comes first, as video0, so the command has to pass over it and go on to video1
    // to find a camera.
    writeDevices(folder, {"screen-capture-recorder", "USB Camera"});
    Camera2::setDeviceFolder(folder.path());
    Window w;
    w.window.insertMap();
    w.window.insertCamera();
    QVERIFY(w.messages.isEmpty());
    QCOMPARE(w.shapes().size(), 2);
    QVERIFY(std::dynamic_pointer_cast<Map>(w.shapes().at(0)));
    QVERIFY(std::dynamic_pointer_cast<Camera2>(w.shapes().at(1)));
    // Both get the same rectangle, so the camera lies exactly over the map. Unlike files, they do
    // not move along from one insertion to the next.
    for (const ShapePtr &shape : w.shapes())
        QCOMPARE(frameOf(shape), QRectF(200, 250, 400, 300));
    QVERIFY(w.canvas()->selectedShapes().isEmpty());
}

void TestMainWindowInsert::taskBoardAndMedicalTableAreas()
{
    Window w;
    w.window.commandBar()->setEdge(CommandBar::Edge(3));
    const QRect free = w.window.freeCanvasArea();
    // Makes sure the bar really takes height from the canvas. If both areas were equal, the two
    // rectangles below could not show which one each command uses.
    QVERIFY(free.height() < w.canvas()->height());
    w.window.insertProject();
    w.window.insertGrid();
    QCOMPARE(w.shapes().size(), 2);
    QVERIFY(std::dynamic_pointer_cast<TaskBoard>(w.shapes().at(0)));
    // The task board keeps 50 from each side of the free area and then takes two thirds of that
    // width in whole pixels: 1180 * 2 / 3 gives 786.
    QRect board = free.adjusted(50, 50, -50, -50);
    board.setWidth(board.width() * 2 / 3);
    QCOMPARE(frameOf(w.shapes().at(0)), QRectF(board));
    auto grid = std::dynamic_pointer_cast<Grid>(w.shapes().at(1));
    QVERIFY(grid);
    // The table is measured from the whole canvas instead, so the command bar does not make it
    // smaller.
    QCOMPARE(frameOf(grid), QRectF(w.canvas()->rect().adjusted(50, 50, -50, -50)));
    QCOMPARE(w.lesson()->historySize(), 2);
}

void TestMainWindowInsert::secondSportTapOpensTheFieldsSettings()
{
    QList<bool> asked; // whether the roster box was offered (a new field)
    // The runner stands in for running the dialog: it gets the dialog ready built and returns the
    // result code. It asks isHidden because isVisible would also be false for a box whose dialog
    // is not on screen.
    SportsField::setSettingsRunner([&](SportConfigDialog &dialog) {
        asked << !dialog.showRostersBox()->isHidden();
        return int(QDialog::Accepted);
    });
    Window w;
    w.window.insertSportsField();
    const int shapes = w.shapes().size();
    const int history = w.lesson()->historySize();
    w.window.insertSportsField();
    QCOMPARE(asked, (QList<bool>{true, false}));
    QCOMPARE(w.shapes().size(), shapes);
    // The accepted settings of the existing field are one undo step.
    QCOMPARE(w.lesson()->historySize(), history + 1);
}

// A rejected dialog must leave no trace, not even a history entry that undoes nothing.
void TestMainWindowInsert::cancelledSportsFieldLeavesPageAndHistory()
{
    SportsField::setSettingsRunner([](SportConfigDialog &) { return int(QDialog::Rejected); });
    Window w;
    w.window.insertSportsField();
    QVERIFY(w.shapes().isEmpty());
    QCOMPARE(w.lesson()->historySize(), 0);
}

void TestMainWindowInsert::fieldPlayersAndRostersAreOneHistoryEntry()
{
    SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
        dialog.showRostersBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    Window w;
    w.window.insertSportsField();
    const QList<ShapePtr> shapes = w.shapes();
    auto field = std::dynamic_pointer_cast<SportsField>(shapes.first());
    QVERIFY(field);
    QVERIFY(field->isPinned());
    // With 11 positions a side this gives 23, and the page then holds 26 shapes: the field, these,
    // and two rosters. The field comes first, the home roster last but one, the guest roster last.
    const int players = field->config()->guestPositions.size() + field->config()->homePositions.size() + 1; // and the ball
    QCOMPARE(shapes.size(), 1 + players + 2);
    auto home = std::dynamic_pointer_cast<Grid>(shapes.at(shapes.size() - 2));
    auto guest = std::dynamic_pointer_cast<Grid>(shapes.last());
    QVERIFY(home && guest);
    QCOMPARE(home->title(), field->homeTeamName());
    QCOMPARE(guest->title(), field->guestTeamName());
    QVERIFY(!qobject_cast<SportTeamRoster *>(home->tableModel())->isVisitingTeam());
    QVERIFY(qobject_cast<SportTeamRoster *>(guest->tableModel())->isVisitingTeam());
    // No group is stored, so the roster has no members to list and comes with 20 rows. A roster
    // for a stored group has one row per member instead.
    QCOMPARE(qobject_cast<SportTeamRoster *>(home->tableModel())->rowCount(), 20);
    const QRect area = w.window.freeCanvasArea();
    // The home roster stands 50 from the left edge and the guest roster 50 from the right, both
    // 270 wide. On a canvas 1280 wide the guest roster starts at 960.
    QCOMPARE(frameOf(home), QRectF(50, area.top() + 50, 270, area.height() - 100));
    QCOMPARE(frameOf(guest).x(), w.canvas()->width() - 50.0 - 270);

    // One undo takes away field, players, ball and rosters together, and one redo brings them all
    // back.
    QCOMPARE(w.lesson()->historySize(), 1);
    w.lesson()->undo();
    QVERIFY(w.shapes().isEmpty());
    w.lesson()->redo();
    QCOMPARE(w.shapes().size(), 1 + players + 2);
}

void TestMainWindowInsert::fieldsButtonStripLiesOnTheBoard_data()
{
    QTest::addColumn<int>("edge");
    QTest::newRow("bar at the bottom") << 3;
    QTest::newRow("bar at the top") << 1;
}

void TestMainWindowInsert::fieldsButtonStripLiesOnTheBoard()
{
    QFETCH(int, edge);
    SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
        dialog.showRostersBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    Window w;
    CommandBar *bar = w.window.commandBar();
    bar->setEdge(CommandBar::Edge(edge));
    w.window.insertSportsField();
    auto field = std::dynamic_pointer_cast<SportsField>(w.shapes().first());
    QVERIFY(field);
    QVERIFY(field->isPinned());

    // The strip above the frame: the eight sport buttons from the left, the
    // full-screen button by the right edge. Each lies on the board, where
    // the command bar covers none of it.
    const QRectF first = field->controlButtonRect();
    const int count = field->controlButtonCount();
    // Checks that the scan through the hit test and the field's own rectangle agree on where the
    // strip starts, as the button positions below rest on that scan.
    QCOMPARE(stripButton(*field, 0).left(), first.left());
    const QRectF animation = stripButton(*field, 7);
    const QRectF fullScreen = stripButton(*field, count - 1);
    // A button that the scan did not find has width 0, so the minimum width also proves that
    // button 7 exists.
    QVERIFY(animation.width() > 20 && fullScreen.left() > animation.right());
    const QRectF board(w.canvas()->rect());
    QVERIFY(bar->isVisible());
    // The bar's corner goes through global coordinates to reach the canvas's own, in which the
    // buttons are given.
    const QRectF barArea(w.canvas()->mapFromGlobal(bar->mapToGlobal(QPoint())), QSizeF(bar->size()));
    for (const QRectF &button : {first, animation, fullScreen}) {
        QVERIFY2(board.contains(button), qPrintable(QStringLiteral("(%1, %2) off the board")
                                                        .arg(button.x()).arg(button.y())));
        QVERIFY2(!barArea.intersects(button), qPrintable(QStringLiteral("(%1, %2) under the command bar")
                                                             .arg(button.x()).arg(button.y())));
    }

    // A tap on the animation button opens the formation animation, the
    // field left unselected and pinned under its players.
    tapCanvas(w.canvas(), animation.center());
    // The tool is null until it is first opened, so the pointer is tested before its visibility,
    // and both are retried while events run.
    QTRY_VERIFY(field->animationTool() && field->animationTool()->isVisible());
    QVERIFY(w.canvas()->selectedShapes().isEmpty());
    QVERIFY(field->isPinned());
}

void TestMainWindowInsert::openedLessonsFieldIsFittedToTheView_data()
{
    QTest::addColumn<int>("edge");
    // Whether the field fills the whole free board, as fields were inserted
    // before they were fitted to the view.
    QTest::addColumn<bool>("old");
    QTest::newRow("old field, bar at the bottom") << 3 << true;
    QTest::newRow("old field, bar at the top") << 1 << true;
    QTest::newRow("fitted field: left as it is") << 3 << false;
}

void TestMainWindowInsert::openedLessonsFieldIsFittedToTheView()
{
    QFETCH(int, edge);
    QFETCH(bool, old);
    SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
        dialog.showRostersBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    // Edge and old are both part of the name, so each row saves to its own file, for example
    // field-3-1.klp.
    const QString path = m_dir.filePath(QStringLiteral("field-%1-%2.klp").arg(edge).arg(old));
    QRectF fitted;
    QMap<int, QPoint> places;   // each team shape's centre on the field, by page index
    QPoint keyPlace;            // player 3's place in the key frame at 3, on the field
    QPoint strokePlace;         // the annotation's centre on the field
    int playerIndex = -1;
    {
        // The first window lives only in this block. It must be gone before the second is built,
        // because its destructor resets the services and the current window that both share.
        Window w;
        w.window.commandBar()->setEdge(CommandBar::Edge(edge));
        w.window.insertSportsField();
        auto field = std::dynamic_pointer_cast<SportsField>(w.shapes().first());
        QVERIFY(field);
        // Taken before the old rows enlarge the field, so it is the size a new field gets and the
        // one each row expects after loading.
        fitted = field->boundingRect();
        if (old) {
            // The field as it was inserted then: over the whole free part of
            // the board, its players placed on it, its strip off the view.
            const QRect area = w.window.freeCanvasArea();
            // The order matters: the players are placed by the field's new centre and size, and
            // the animation frames are reset after that so that they start from these places.
            field->setCenter(QRectF(area).center());
            field->setSize(QSizeF(area.size()));
            field->resetPlayers();
            field->resetAnimationFrames();
            // Confirms the starting point of the old rows: the strip is not fully in view, so
            // loading has something to put right.
            QVERIFY(!w.window.viewportArea().contains(field->controlStripRect()));
        }
        // A formation: player 3 elsewhere at time 3; an arrow drawn on the grass.
        const auto player = field->homePlayers().at(3);
        // Shape pointers do not survive saving and loading, so the player is found again by its
        // index on the page.
        playerIndex = w.shapes().indexOf(player);
        // The time is set first, then the player moved and the place recorded, so that the key
        // frame belongs to time 3 and time 0 keeps the start formation.
        field->setAnimationTime(3);
        player->moveBy(60, -80);
        field->recordKeyPosition(player);
        keyPlace = thousandthsOnField(*field, player->boundingRect().center());
        const QPointF grass = field->center() + QPointF(0, field->frameSize().height() / 5);
        auto stroke = std::make_shared<Scribble>(w.canvas());
        stroke->setPoints({grass, grass + QPointF(90, 40), grass + QPointF(150, 20)}, 6, false);
        // As a child of the field the stroke is not a shape of the page, so it shifts none of the
        // page indexes gathered below.
        field->addChild(stroke, false);
        strokePlace = thousandthsOnField(*field, stroke->boundingRect().center());
        for (const ShapePtr &shape : field->teamShapes())
            places.insert(w.shapes().indexOf(shape), thousandthsOnField(*field, shape->boundingRect().center()));
        QVERIFY(w.window.saveTo(false, path, nullptr));
    }

    Window w;
    w.window.commandBar()->setEdge(CommandBar::Edge(edge));
    QVERIFY(w.window.loadLesson(path, nullptr, true));
    auto field = std::dynamic_pointer_cast<SportsField>(w.shapes().first());
    QVERIFY(field);
    // Fitted as a new field is: its strip on the board, clear of the bar.
    QCOMPARE(field->boundingRect(), fitted);
    QVERIFY(w.window.viewportArea().contains(field->controlStripRect()));
    QVERIFY(field->isPinned());
    // Fitting the field while loading must not count as an edit by the user.
    QVERIFY(!w.canvas()->isModified());
    // Team, formation and annotation keep their places on the field.
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        QCOMPARE(thousandthsOnField(*field, w.shapes().at(it.key())->boundingRect().center()), it.value());
    const ShapePtr player = w.shapes().at(playerIndex);
    // A frame or player missing after loading would give a default point of (0, 0), which does not
    // match the place recorded before.
    QCOMPARE(thousandthsOnField(*field, field->animationFrames().value(3).positions.value(player)), keyPlace);
    QCOMPARE(field->children().size(), 1);
    QCOMPARE(thousandthsOnField(*field, field->children().first()->boundingRect().center()), strokePlace);

    // The strip works: its animation button opens the formation animation,
    // whose time 0 shows the start formation and time 3 the key frame.
    tapCanvas(w.canvas(), stripButton(*field, 7).center());
    QTRY_VERIFY(field->animationTool() && field->animationTool()->isVisible());
    field->showAnimationAt(3);
    QCOMPARE(thousandthsOnField(*field, player->boundingRect().center()), keyPlace);
}

void TestMainWindowInsert::rostersForTheFieldsTeamsWithoutAsking()
{
    groupList().addGroup(QStringLiteral("Eagles"), {GroupMember::fromName(QStringLiteral("Ann"))});
    groupList().addGroup(QStringLiteral("Hawks"), {GroupMember::fromName(QStringLiteral("Bo")),
                                                   GroupMember::fromName(QStringLiteral("Cy"))});
    SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
        dialog.setHomeTeamName(QStringLiteral("Eagles"));
        dialog.setGuestTeamName(QStringLiteral("Hawks"));
        // The field is to come without rosters, so that the roster command finds none on the page
        // and adds both.
        dialog.showRostersBox()->setChecked(false);
        return int(QDialog::Accepted);
    });
    int questions = 0;
    // Counts the questions and would cancel each one, so a wrongly asked question shows in the
    // count as well as in the absent rosters.
    MainWindow::setGroupChooser([&](QString *) {
        ++questions;
        return false;
    });
    Window w;
    w.window.insertSportsField();
    const int before = w.shapes().size();
    w.window.insertTeamRoster();
    QCOMPARE(questions, 0);
    QCOMPARE(w.shapes().size(), before + 2);
    auto home = std::dynamic_pointer_cast<Grid>(w.shapes().at(before));
    auto guest = std::dynamic_pointer_cast<Grid>(w.shapes().at(before + 1));
    QCOMPARE(home->title(), QStringLiteral("Eagles"));
    QCOMPARE(guest->title(), QStringLiteral("Hawks"));
    // The first roster starts 40 from the left, the second 40 to the right of where the first
    // ends.
    QCOMPARE(frameOf(home).x(), 40.0);
    QCOMPARE(frameOf(guest).x(), frameOf(home).right() + 40);
    auto *homeRoster = qobject_cast<SportTeamRoster *>(home->tableModel());
    auto *guestRoster = qobject_cast<SportTeamRoster *>(guest->tableModel());
    QVERIFY(!homeRoster->isVisitingTeam());
    QVERIFY(guestRoster->isVisitingTeam());
    QCOMPARE(homeRoster->rowCount(), 1);
    // Row 1 is the second member of the Hawks, and column 1 holds the name, so the members keep
    // the order of their group.
    QCOMPARE(guestRoster->data(guestRoster->index(1, 1)).toString(), QStringLiteral("Cy"));
}

void TestMainWindowInsert::withARosterOnThePageOneGuestRosterForAChosenGroup()
{
    groupList().addGroup(QStringLiteral("Eagles"), {GroupMember::fromName(QStringLiteral("Ann"))});
    SportsField::setSettingsRunner([](SportConfigDialog &dialog) {
        dialog.setHomeTeamName(QStringLiteral("Eagles"));
        dialog.showRostersBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    int questions = 0;
    MainWindow::setGroupChooser([&](QString *group) {
        // Now the command has to ask, because the field already brought its two rosters. The
        // chooser hands back the group through its pointer and returns true to accept.
        ++questions;
        *group = QStringLiteral("Eagles");
        return true;
    });
    Window w;
    w.window.insertSportsField(); // the field comes with its two rosters
    const int before = w.shapes().size();
    w.window.insertTeamRoster();
    QCOMPARE(questions, 1);
    QCOMPARE(w.shapes().size(), before + 1);
    auto roster = std::dynamic_pointer_cast<Grid>(w.shapes().last());
    QCOMPARE(roster->title(), QStringLiteral("Eagles"));
    // The single roster takes the left place at 40, yet it is a guest roster even though the
    // chosen group bears the home team's name.
    QCOMPARE(frameOf(roster).x(), 40.0);
    QVERIFY(qobject_cast<SportTeamRoster *>(roster->tableModel())->isVisitingTeam());
}

void TestMainWindowInsert::cancelledGroupChoiceAddsNothing()
{
    // Returning false cancels. The page has no field here, so there are no team names to go by and
    // the choice decides alone.
    MainWindow::setGroupChooser([](QString *) { return false; });
    Window w;
    w.window.insertTeamRoster();
    QVERIFY(w.shapes().isEmpty());
    QCOMPARE(w.lesson()->historySize(), 0);
}

QTEST_MAIN(TestMainWindowInsert)
#include "TestMainWindowInsert.moc"
