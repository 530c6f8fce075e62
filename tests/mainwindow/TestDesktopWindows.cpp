// The lesson window's own windows on a desktop with a window manager (openbox,
// with or without a compositor): run by tests/private_x.sh with KL_X_WM set, driven with
// real X input (xdotool), read back from the X server (stacking order, pixels).

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"
#include "ui/VirtualKeyboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

namespace {

bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

QString number(int value)
{
    return QString::number(value);
}

/// The managed windows, bottom first, as the window manager stacks them.
QList<quint64> stacking()
{
    QByteArray out;
    run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<quint64> ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(QString::fromLatin1(out)); it.hasNext();)
        ids.append(it.next().captured().toULongLong(nullptr, 16));
    return ids;
}

bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<quint64> ids = stacking();
    const int up = ids.indexOf(quint64(upper->winId()));
    const int low = ids.indexOf(quint64(lower->winId()));
    return up >= 0 && low >= 0 && up > low;
}

/// The pixel the X server shows at a screen position (the root window's, so
/// whatever is stacked on top there).
QColor onScreen(QPoint global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return c.name();
}

std::shared_ptr<Text> onlyText(const PagePtr &page)
{
    std::shared_ptr<Text> found;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto text = std::dynamic_pointer_cast<Text>(shape))
            found = text;
    }
    return found;
}

int strokes(const PagePtr &page)
{
    int count = 0;
    for (const ShapePtr &shape : page->shapes())
        count += std::dynamic_pointer_cast<Scribble>(shape) ? 1 : 0;
    return count;
}

void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Not a verdict: only lets the last paint reach the screen for the picture.
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        folder + QLatin1Char('/') + qEnvironmentVariable("KL_X_WM") + QLatin1Char('-') + name + QStringLiteral(".png"));
}

} // namespace

class TestDesktopWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
            QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        // xcompmgr claims the compositing selection once it runs.
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, 20000);
    }
    void cleanupTestCase()
    {
        TextEditSession::setSystemKeyboardChooser({});
        LessonWindowServices::instance().reset();
    }
    void init()
    {
        window = new MainWindow;
        window->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(window->isActiveWindow());
        QTRY_COMPARE(window->geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(window->canvas() && window->canvas()->page());
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void textBoxKeyboardAboveTheLesson_data();
    void textBoxKeyboardAboveTheLesson();
    void messageBoxFrame();

private:
    /// Taps the page with the text tool and waits for the edit.
    TextEditSession *tapTextBox(QPoint inCanvas);

    MainWindow *window = nullptr;
};

TextEditSession *TestDesktopWindows::tapTextBox(QPoint inCanvas)
{
    window->toggleTextTool(QStringLiteral("draw_text"));
    const QPoint at = window->canvas()->mapToGlobal(inCanvas);
    if (!xdotool({QStringLiteral("mousemove"), number(at.x()), number(at.y()), QStringLiteral("click"), QStringLiteral("1")}))
        return nullptr;
    const PagePtr page = window->canvas()->page();
    if (!QTest::qWaitFor([&] { return onlyText(page) && TextEditSession::of(onlyText(page).get()); }, 10000))
        return nullptr;
    return TextEditSession::of(onlyText(page).get());
}

void TestDesktopWindows::textBoxKeyboardAboveTheLesson_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("close button") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

void TestDesktopWindows::textBoxKeyboardAboveTheLesson()
{
    QFETCH(QString, ending);
    TextEditSession *edit = tapTextBox(QPoint(300, 200));
    QVERIFY(edit);
    const std::shared_ptr<Text> box = onlyText(window->canvas()->page());
    QPointer<VirtualKeyboard> keyboard = edit->keyboard();
    QVERIFY(keyboard);
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));

    // The window manager stacks the keyboard above the full-screen lesson ...
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(keyboard, window), 10000);
    // ... and the screen shows it: the grey pane beside its keys.
    const QPoint pane = keyboard->mapToGlobal(QPoint(4, keyboard->height() / 2));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(pane), QColor(0x6A, 0x6A, 0x6A)), qPrintable(describe(onScreen(pane))), 10000);

    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("Photosynthesis: light + water")}));
    QTRY_COMPARE(edit->editor()->toPlainText(), QStringLiteral("Photosynthesis: light + water"));
    shoot(QStringLiteral("textbox-keyboard"));

    if (ending == QLatin1String("close")) {
        const QPoint close = keyboard->mapToGlobal(keyboard->closeButtonRect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), number(close.x()), number(close.y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
    } else {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }
    QTRY_VERIFY(!box->isEditing());
    QCOMPARE(box->document()->toPlainText(), QStringLiteral("Photosynthesis: light + water"));
    QTRY_VERIFY(!keyboard);
    QVERIFY(!TextEditSession::of(box.get()));

    // The page takes input again: a pen stroke lands on it.
    window->toggleSolidLinesTool(QStringLiteral("draw_pencil"));
    const PagePtr page = window->canvas()->page();
    const int before = strokes(page);
    const QPoint from = window->canvas()->mapToGlobal(QPoint(400, 600));
    QVERIFY(xdotool({QStringLiteral("mousemove"), number(from.x()), number(from.y()), QStringLiteral("mousedown"),
                     QStringLiteral("1"), QStringLiteral("mousemove"), number(from.x() + 60), number(from.y() + 30),
                     QStringLiteral("mousemove"), number(from.x() + 150), number(from.y() + 60),
                     QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE(strokes(page), before + 1);
}

void TestDesktopWindows::messageBoxFrame()
{
    MessageBox box(window);
    box.setWindowTitle(QStringLiteral("Delete Page"));
    box.setText(QStringLiteral("Do you really want to delete this page?"));
    box.setButtonTexts(QStringLiteral("Yes"), QStringLiteral("No"));
    centerOnParent(&box, window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(&box, window), 10000);
    shoot(QStringLiteral("messagebox"));
    // Beside the rounded panel (top-left corner, the close button's margin at
    // the top right) the board shows, not black; inside, the dark panel.
    const QPoint corner = box.mapToGlobal(QPoint(1, box.height() - 2));
    const QPoint margin = box.mapToGlobal(QPoint(box.width() / 2, 4));
    const QPoint panel = box.mapToGlobal(QPoint(3, box.height() / 2 + 10));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(corner), Qt::white, 24), qPrintable(describe(onScreen(corner))), 10000);
    QTRY_VERIFY2(near(onScreen(margin), Qt::white, 4), qPrintable(describe(onScreen(margin))));
    // The panel: "#383838" at 85 % over the white board.
    const QColor expected(int(0x38 * 0.85 + 255 * 0.15), int(0x38 * 0.85 + 255 * 0.15), int(0x38 * 0.85 + 255 * 0.15));
    QTRY_VERIFY2(near(onScreen(panel), expected, 8), qPrintable(describe(onScreen(panel))));
}

QTEST_MAIN(TestDesktopWindows)
#include "TestDesktopWindows.moc"
