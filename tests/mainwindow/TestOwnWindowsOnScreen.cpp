// The windows the program opens on their own (message and question boxes, the
// file browser, address boxes, the on-screen keyboard, the page chooser, an
// instrument taken to the desktop, the busy spinner) on a desktop with a window
// manager: openbox alone, with xcompmgr, and with xcompmgr's soft shadows (-c).
// Run by tests/private_x.sh with KL_X_WM (and KL_XCOMPMGR_OPTIONS), driven with
// real X input (xdotool), read back from the X server's screen:
// - a tap anywhere in a close button's square closes the window, and the
//   window beneath gets none of it;
// - through a window's clear margins the screen shows what lies under it,
//   never a dark layer (a compositor's shadow of the window's rectangle).
// KL_SHOTS=<folder> keeps screenshots.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "files/FileBrowser.h"
#include "importexport/DocumentModifiedDialog.h"
#include "importexport/SelectPagesDialog.h"
#include "instruments/Calculator.h"
#include "online/EnterUrlDialog.h"
#include "tests/HangLimit.h"
#include "tests/TestFolders.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"
#include "ui/SplashProcess.h"
#include "ui/VirtualKeyboard.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QtTest>

namespace {

const QColor kUnder(0x30, 0x70, 0xB0);

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(HangLimit::kMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool click(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

/// The pixel the screen shows (the root window's: the compositor's picture
/// where one runs).
QColor onScreen(QPoint global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

/// Where the X server shows a point of a top-level window of ours. (Qt may
/// keep a wrong position for a window that a window manager frames and that
/// grew as it was shown, as the question for a modified lesson does.)
QPoint at(const QWidget *window, QPoint local)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(quint64(window->winId()))});
    info.waitForFinished(HangLimit::kMs);
    const QString out = QString::fromLatin1(info.readAllStandardOutput());
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(out);
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(out);
    if (!x.hasMatch() || !y.hasMatch())
        return window->mapToGlobal(local);
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt()) + local;
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString wmName()
{
    QString name = qEnvironmentVariable("KL_X_WM");
    if (!qEnvironmentVariableIsEmpty("KL_XCOMPMGR_OPTIONS"))
        name += qEnvironmentVariable("KL_XCOMPMGR_OPTIONS").remove(QLatin1Char(' '));
    return name;
}

void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Not a verdict: only lets the last paint reach the screen for the picture.
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + wmName() + QLatin1Char('-')
                                                         + QString(name).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                         + QStringLiteral(".png"));
}

/// A full-screen window of one colour under the program's windows that
/// counts the presses reaching it.
class Underneath : public QWidget
{
public:
    Underneath()
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, kUnder);
        // One look whether active or not: the window is not repainted when
        // another takes the focus, which would repaint the screen over what
        // a shadow left around a window above it.
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto which = QPalette::ColorRole(role);
            colours.setBrush(QPalette::Inactive, which, colours.brush(QPalette::Active, which));
        }
        setPalette(colours);
        setAutoFillBackground(true);
        setWindowFlags(Qt::FramelessWindowHint);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

/// A window of the test's own, translucent: a dark panel at the bottom left,
/// clear above it and right of it, as the program's windows are.
class PanelWindow : public QWidget
{
public:
    PanelWindow()
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        resize(300, 200);
    }
    static QRect panel() { return QRect(0, 60, 240, 140); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(panel(), QColor(0x38, 0x38, 0x38));
    }
};

/// The kinds of window, with what each needs to come up.
const QStringList &kinds()
{
    static const QStringList names{QStringLiteral("message box"),   QStringLiteral("save file"),
                                   QStringLiteral("add bookmark"),  QStringLiteral("feed address"),
                                   QStringLiteral("document modified"), QStringLiteral("keyboard"),
                                   QStringLiteral("page chooser"),  QStringLiteral("calculator on the desktop")};
    return names;
}

} // namespace

class TestOwnWindowsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
            QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
        initIcons();
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, HangLimit::kMs);
        canvas.resize(1000, 700);
        document.appendNewPage();
        canvas.setDocument(&document);
        canvas.setPage(document.pageAt(0));
    }
    void init()
    {
        underneath = std::make_unique<Underneath>();
        // Full screen, as the lesson window is.
        underneath->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(underneath.get(), HangLimit::kMs));
        const QPoint probe(40, 40);
        QTRY_VERIFY_WITH_TIMEOUT(near(onScreen(probe), kUnder, 2), HangLimit::kMs);
    }
    void cleanup()
    {
        owner.reset();
        underneath.reset();
    }

    // First: run after the other checks, once many windows came and went,
    // it found xcompmgr making its window no early shadow.
    void shadowOfAWindowUpAlreadyGoes();
    void closeSquareTakesEveryTap_data();
    void closeSquareTakesEveryTap();
    void marginsShowWhatLiesUnder_data();
    void marginsShowWhatLiesUnder();
    void spinnerShowsWhatLiesUnder();

private:
    /// Opens a window of the kind over the one underneath, `shift` px right
    /// of the middle of the screen; returns it once the screen shows it.
    Dialog *open(const QString &kind, int shift);

    Document document;
    Canvas canvas;
    std::unique_ptr<Underneath> underneath;
    std::unique_ptr<Dialog> owner;
    // Where the last window opened was put, before it was shown.
    QPoint placed;
};

Dialog *TestOwnWindowsOnScreen::open(const QString &kind, int shift)
{
    Dialog *shown = nullptr;
    if (kind == QLatin1String("message box")) {
        auto *box = new MessageBox(underneath.get());
        box->setWindowTitle(QStringLiteral("Delete Page"));
        box->setText(QStringLiteral("Do you really want to delete this page?"));
        box->setButtonTexts(QStringLiteral("Yes"), QStringLiteral("No"));
        shown = box;
    } else if (kind == QLatin1String("save file")) {
        auto *browser = new FileBrowser(nullptr);
        browser->setAttribute(Qt::WA_DeleteOnClose, false);
        browser->setMode(FileBrowser::SaveFile);
        shown = browser;
    } else if (kind == QLatin1String("add bookmark") || kind == QLatin1String("feed address")
               || kind == QLatin1String("keyboard")) {
        auto *address = new EnterUrlDialog(nullptr);
        if (kind == QLatin1String("add bookmark"))
            address->setBookmarkMode();
        else
            address->setFeedMode();
        shown = address;
    } else if (kind == QLatin1String("document modified")) {
        shown = new DocumentModifiedDialog(nullptr);
    } else if (kind == QLatin1String("page chooser")) {
        shown = new SelectPagesDialog(&document, &canvas);
    } else {
        // (what the lesson window makes of an instrument on the desktop)
        shown = new Calculator(nullptr);
    }
    owner.reset(shown);
    centerOnParent(shown, underneath.get());
    shown->move(shown->pos() + QPoint(shift, 0));
    placed = shown->pos();
    shown->show();
    if (!QTest::qWaitForWindowExposed(shown, HangLimit::kMs))
        return nullptr;
    if (kind == QLatin1String("keyboard")) {
        // The address box takes the focus as the dialog shows, and its keyboard comes up.
        const auto keyboard = [shown] {
            auto *found = shown->findChild<VirtualKeyboard *>();
            return found && found->isVisible() ? found : nullptr;
        };
        if (!QTest::qWaitFor([&] { return keyboard() != nullptr; }, HangLimit::kMs))
            return nullptr;
        shown = keyboard();
        if (!QTest::qWaitForWindowExposed(shown, HangLimit::kMs))
            return nullptr;
    }
    // Up once the screen shows its panel.
    const QPoint panel(12, shown->height() / 2);
    if (!QTest::qWaitFor([&] { return !near(onScreen(at(shown, panel)), kUnder, 12); }, HangLimit::kMs))
        return nullptr;
    return shown;
}

void TestOwnWindowsOnScreen::closeSquareTakesEveryTap_data()
{
    QTest::addColumn<QString>("kind");
    // Places of the close square, from its middle (the circle's).
    QTest::addColumn<QPoint>("offset");
    const QList<QPair<const char *, QPoint>> places{{"outer corner", QPoint(18, -18)},
                                                    {"beside the circle", QPoint(11, -11)},
                                                    {"13 px out", QPoint(13, 0)},
                                                    {"top edge", QPoint(-6, -18)},
                                                    {"corner over the panel", QPoint(-18, 18)}};
    for (const QString &kind : kinds()) {
        for (const auto &place : places)
            QTest::newRow(qPrintable(kind + QStringLiteral(", ") + QLatin1String(place.first))) << kind << place.second;
    }
}

void TestOwnWindowsOnScreen::closeSquareTakesEveryTap()
{
    QFETCH(QString, kind);
    QFETCH(QPoint, offset);
    // Each tap lands far from the one before: Qt takes a click close to the
    // last one, in time and place, for the second click of a double click.
    static int taps = 0;
    const int shift = (taps++ % 2 == 0 ? -1 : 1) * 6 * QGuiApplication::styleHints()->mouseDoubleClickDistance();
    Dialog *window = open(kind, shift);
    QVERIFY(window);
    QPointer<Dialog> dialog = owner.get();
    const QRect square = window->closeButtonRect();
    const QPoint tap = square.center() + offset;
    QVERIFY(square.contains(tap));
    QVERIFY(click(at(window, tap)));
    // The tap reaches the window or the one beneath it.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible() || underneath->presses > 0, HangLimit::kMs);
    QCOMPARE(underneath->presses, 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    // The keyboard's dialog stays.
    if (window != dialog)
        QVERIFY(dialog->isVisible());
}

void TestOwnWindowsOnScreen::marginsShowWhatLiesUnder_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestOwnWindowsOnScreen::marginsShowWhatLiesUnder()
{
    QFETCH(QString, kind);
    Dialog *window = open(kind, 0);
    QVERIFY(window);
    shoot(kind);
    // The close button's margin above the panel and beside it, and the corner
    // outside the panel's rounding.
    const QList<QPoint> clear{QPoint(4, 4), QPoint(window->width() / 2, 4), QPoint(window->width() / 2, 20),
                              QPoint(window->width() - 4, 60), QPoint(window->width() - 4, window->height() / 2),
                              QPoint(window->width() - 4, window->height() - 4), QPoint(1, window->height() - 2)};
    // Around the window, where a shadow would reach out: beside the close
    // button's margin, beside and below the panel, off its top left corner
    // (what lies there, not the window that opened the keyboard).
    const QList<QPoint> around{QPoint(window->width() + 8, 20), QPoint(window->width() + 8, window->height() / 2),
                               QPoint(window->width() / 2, window->height() + 8),
                               QPoint(window->width() + 8, window->height() + 8), QPoint(-6, -6)};
    const QRect opener = window == owner.get() ? QRect() : QRect(at(owner.get(), QPoint()), owner->size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QPoint &place : clear + around) {
        const QPoint global = at(window, place);
        // (Off the screen only if the window went astray: told below.)
        if (opener.contains(global) || !screen.contains(global))
            continue;
        QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(global), kUnder, 4),
                                  qPrintable(QStringLiteral("(%1, %2) of %3 x %4 shows %5")
                                                 .arg(place.x())
                                                 .arg(place.y())
                                                 .arg(window->width())
                                                 .arg(window->height())
                                                 .arg(onScreen(global).name())),
                                  10000);
    }
    // And the window is where it was put (the keyboard puts itself).
    if (window == owner.get())
        QCOMPARE(at(window, QPoint()), placed);
}

void TestOwnWindowsOnScreen::spinnerShowsWhatLiesUnder()
{
    // Left alone the spinner quits after 20 s; this one lasts the whole check.
    qputenv("WHIRLO_QUIT_AFTER_MS", QByteArray::number(3 * HangLimit::kMs));
    QPointer<QProcess> splash = startSplash(TestFolders::program(QStringLiteral("Whirlo")));
    QVERIFY(splash && splash->waitForStarted(HangLimit::kMs));
    const auto stop = qScopeGuard([&splash] {
        if (splash)
            splash->kill();
    });
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Up once a dot shows: the ring's dots 72 px from its centre, the first at the top.
    const QPoint dot = centre + QPoint(0, -72);
    QTRY_VERIFY2_WITH_TIMEOUT(!near(onScreen(dot), kUnder, 12), qPrintable(onScreen(dot).name()), HangLimit::kMs);
    shoot(QStringLiteral("busy spinner"));
    // The middle of the ring, between its first two dots, the corners of its
    // square, and around the square, where a shadow would reach out.
    for (const QPoint &place : {centre, centre + QPoint(18, -69), centre + QPoint(-96, -96), centre + QPoint(96, 96),
                                centre + QPoint(96, -96), centre + QPoint(108, 0), centre + QPoint(0, 108),
                                centre + QPoint(108, 108), centre + QPoint(-106, -106)}) {
        QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(place), kUnder, 4),
                                  qPrintable(QStringLiteral("(%1, %2) from the middle shows %3")
                                                 .arg(place.x() - centre.x())
                                                 .arg(place.y() - centre.y())
                                                 .arg(onScreen(place).name())),
                                  10000);
    }
    splash->kill();
    QTRY_VERIFY_WITH_TIMEOUT(!splash, HangLimit::kMs);
}

void TestOwnWindowsOnScreen::shadowOfAWindowUpAlreadyGoes()
{
    // A window whose native window is moved before it is shown: xcompmgr
    // makes it a shadow, which shows through its clear parts once painted.
    PanelWindow window;
    window.winId();
    const QPoint put = QGuiApplication::primaryScreen()->geometry().center() - QPoint(150, 100);
    window.move(put);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, HangLimit::kMs));
    // (Not every time: whether xcompmgr makes one is up to its own state, and
    // without -c it makes none.) Either way the window ends up clean, where
    // it was put.
    const QPoint clearPart(150, 30);
    const bool shadows = qEnvironmentVariable("KL_XCOMPMGR_OPTIONS").contains(QLatin1String("-c"));
    if (shadows && !QTest::qWaitFor([&] { return !near(onScreen(at(&window, clearPart)), kUnder, 12); }, 5000))
        qInfo("xcompmgr made this window no early shadow this time");
    dropEarlyShadows(&window);
    if (!compositingActive()) {
        // Nothing composes its clear parts over what lies under it: the
        // drop only must leave the window where it was put.
        QTRY_COMPARE_WITH_TIMEOUT(at(&window, QPoint()), put, HangLimit::kMs);
        return;
    }
    // Through the window's clear parts and around it, where the shadow reached out.
    for (const QPoint &place : {clearPart, QPoint(4, 4), QPoint(270, 100), QPoint(296, 196), QPoint(308, 100),
                                QPoint(150, 208), QPoint(308, 208), QPoint(308, 20), QPoint(-6, -6)}) {
        const QPoint global = at(&window, place);
        QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(global), kUnder, 4),
                                  qPrintable(QStringLiteral("(%1, %2) shows %3")
                                                 .arg(place.x())
                                                 .arg(place.y())
                                                 .arg(onScreen(global).name())),
                                  10000);
    }
    QCOMPARE(at(&window, QPoint()), put);
}

QTEST_MAIN(TestOwnWindowsOnScreen)
#include "TestOwnWindowsOnScreen.moc"
