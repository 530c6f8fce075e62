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
#include "tests/HangLimit.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"
#include "ui/SplashProcess.h"
#include "ui/VirtualKeyboard.h"
#include "tests/TestFolders.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/PageBar.h"
#include "files/FileBrowser.h"
#include "instruments/Calculator.h"
#include "instruments/GroupListSetup.h"
#include "online/EnterUrlDialog.h"
#include "shapes/structured/TaskDialog.h"
#include "startscreen/ConfigDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QtTest>

namespace {

bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(HangLimit::kMs))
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

/// The pixel a top-level window of ours holds at a point of its own, as the X
/// server keeps it for the window (its own pixels, not the compositor's copy on
/// the root). For what a window itself shows: xcompmgr now and then goes on
/// showing a freshly mapped window's first frames and takes no more damage from
/// it until it is restacked, while the window holds the right pixels.
QColor inWindow(const QWidget *window, QPoint local)
{
    QByteArray out;
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("0x%1").arg(quint64(window->winId()), 0, 16), QStringLiteral("-crop"),
         QStringLiteral("1x1+%1+%2").arg(local.x()).arg(local.y()), QStringLiteral("-depth"), QStringLiteral("8"),
         QStringLiteral("txt:-")},
        &out);
    const QRegularExpressionMatch hex = QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).match(QString::fromLatin1(out));
    return hex.hasMatch() ? QColor(hex.captured()) : QColor();
}

/// Where the X server has a top-level window of ours, on the root.
QPoint serverPosition(const QWidget *window)
{
    QByteArray out;
    run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(quint64(window->winId()))}, &out);
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(QString::fromLatin1(out));
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(QString::fromLatin1(out));
    return x.hasMatch() && y.hasMatch() ? QPoint(x.captured(1).toInt(), y.captured(1).toInt()) : QPoint(-1, -1);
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

// What the program wrote to the log while a check ran (warnings and notes).
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logged().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

/// The lines of the log that are noise a teacher's log should not hold.
QStringList noise()
{
    QStringList found;
    for (const QString &line : logged()) {
        if (line.contains(QLatin1String("TypeError")) || line.contains(QLatin1String("Cannot find style"))
            || line.contains(QLatin1String("QPushButton {")))
            found.append(line);
    }
    return found;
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
        previousHandler = qInstallMessageHandler(recordMessage);
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
        // Fields that open a modal picker (a date) get it answered at once.
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Rejected); });
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        // xcompmgr claims the compositing selection once it runs.
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, HangLimit::kMs);
    }
    void cleanupTestCase()
    {
        TextEditSession::setSystemKeyboardChooser({});
        ModalDialogs::setRunner({});
        LessonWindowServices::instance().reset();
    }
    void init()
    {
        window = new MainWindow;
        window->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window, HangLimit::kMs));
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), HangLimit::kMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QGuiApplication::primaryScreen()->geometry(), HangLimit::kMs);
        QVERIFY(window->canvas() && window->canvas()->page());
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void quietLog();
    void textBoxKeyboardAboveTheLesson_data();
    void textBoxKeyboardAboveTheLesson();
    void messageBoxFrame();
    void pageBulletsTogglePageBar_data();
    void pageBulletsTogglePageBar();
    void keyboardClearOfDialogFields_data();
    void keyboardClearOfDialogFields();
    void framesShowWhatLiesUnder_data();
    void framesShowWhatLiesUnder();
    void frameFollowsTheCompositor();

private:
    /// A full-screen window of one colour (not the board's white) above the
    /// lesson, for the frames to be seen over; shown once the screen shows it.
    std::unique_ptr<QWidget> showBackdrop();

    /// Taps the page with the text tool and waits for the edit. A tap near
    /// the last one (of an earlier test function too) goes a little lower:
    /// Qt takes a click within its double-click time and distance of the one
    /// before, in whichever window, for the second click of a double click,
    /// which the canvas gets as a double click and not as a press.
    TextEditSession *tapTextBox(QPoint inCanvas);

    MainWindow *window = nullptr;
    QPoint lastTap{-1000, -1000};
};

TextEditSession *TestDesktopWindows::tapTextBox(QPoint inCanvas)
{
    window->toggleTextTool(QStringLiteral("draw_text"));
    QPoint at = window->canvas()->mapToGlobal(inCanvas);
    if ((at - lastTap).manhattanLength() <= 4 * QGuiApplication::styleHints()->mouseDoubleClickDistance())
        at.ry() += 8 * QGuiApplication::styleHints()->mouseDoubleClickDistance();
    lastTap = at;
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
    QVERIFY(QTest::qWaitForWindowExposed(keyboard, HangLimit::kMs));

    // The window manager stacks the keyboard above the full-screen lesson ...
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(keyboard, window), HangLimit::kMs);
    // ... and the screen shows it: the grey pane beside its keys.
    const QPoint pane = keyboard->mapToGlobal(QPoint(4, keyboard->height() / 2));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(pane), QColor(0x6A, 0x6A, 0x6A)), qPrintable(describe(onScreen(pane))), HangLimit::kMs);

    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()), HangLimit::kMs);
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("Photosynthesis: light + water")}));
    QTRY_COMPARE_WITH_TIMEOUT(edit->editor()->toPlainText(), QStringLiteral("Photosynthesis: light + water"), HangLimit::kMs);
    shoot(QStringLiteral("textbox-keyboard"));

    if (ending == QLatin1String("close")) {
        const QPoint close = keyboard->mapToGlobal(keyboard->closeButtonRect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), number(close.x()), number(close.y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
    } else {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!box->isEditing(), HangLimit::kMs);
    QCOMPARE(box->document()->toPlainText(), QStringLiteral("Photosynthesis: light + water"));
    QTRY_VERIFY_WITH_TIMEOUT(!keyboard, HangLimit::kMs);
    QVERIFY(!TextEditSession::of(box.get()));
    if (ending == QLatin1String("close"))
        shoot(QStringLiteral("textbox-wrapped"));

    // The page takes input again: a pen stroke lands on it.
    window->toggleSolidLinesTool(QStringLiteral("draw_pencil"));
    const PagePtr page = window->canvas()->page();
    const int before = strokes(page);
    const QPoint from = window->canvas()->mapToGlobal(QPoint(400, 600));
    QVERIFY(xdotool({QStringLiteral("mousemove"), number(from.x()), number(from.y()), QStringLiteral("mousedown"),
                     QStringLiteral("1"), QStringLiteral("mousemove"), number(from.x() + 60), number(from.y() + 30),
                     QStringLiteral("mousemove"), number(from.x() + 150), number(from.y() + 60),
                     QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(strokes(page), before + 1, HangLimit::kMs);
}

void TestDesktopWindows::quietLog()
{
    logged().clear();
    // A keyboard in the program's own style, typed on and closed ...
    TextEditSession *edit = tapTextBox(QPoint(300, 200));
    QVERIFY(edit);
    QPointer<VirtualKeyboard> keyboard = edit->keyboard();
    QVERIFY(keyboard && QTest::qWaitForWindowExposed(keyboard, HangLimit::kMs));
    QTRY_VERIFY_WITH_TIMEOUT(keyboard->rootItem(), HangLimit::kMs);
    // The keys are up once the screen shows the keyboard's pane.
    const QPoint pane = keyboard->mapToGlobal(QPoint(4, keyboard->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(near(onScreen(pane), QColor(0x6A, 0x6A, 0x6A)), HangLimit::kMs);
    emit keyboard->rejected();
    QTRY_VERIFY_WITH_TIMEOUT(!keyboard, HangLimit::kMs);
    // ... and a calculator resized: no script errors, no missing style, no
    // style sheet in the log.
    {
        Calculator calculator(window);
        calculator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calculator, HangLimit::kMs));
        calculator.resize(calculator.width() + 40, calculator.height() + 40);
        calculator.resize(calculator.width() - 20, calculator.height() - 20);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(noise().isEmpty(), qPrintable(noise().mid(0, 3).join(QLatin1Char('\n'))));
}

void TestDesktopWindows::messageBoxFrame()
{
    MessageBox box(window);
    box.setWindowTitle(QStringLiteral("Delete Page"));
    box.setText(QStringLiteral("Do you really want to delete this page?"));
    box.setButtonTexts(QStringLiteral("Yes"), QStringLiteral("No"));
    centerOnParent(&box, window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, HangLimit::kMs));
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(&box, window), HangLimit::kMs);
    shoot(QStringLiteral("messagebox"));
    // Beside the rounded panel (top-left corner, the close button's margin at
    // the top right) the board shows, not black; inside, the dark panel.
    const QPoint corner = box.mapToGlobal(QPoint(1, box.height() - 2));
    const QPoint margin = box.mapToGlobal(QPoint(box.width() / 2, 4));
    const QPoint panel = box.mapToGlobal(QPoint(3, box.height() / 2 + 10));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(corner), Qt::white, 24), qPrintable(describe(onScreen(corner))), HangLimit::kMs);
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(margin), Qt::white, 4), qPrintable(describe(onScreen(margin))), HangLimit::kMs);
    // The panel: "#383838" at 85 % over the white board.
    const QColor expected(int(0x38 * 0.85 + 255 * 0.15), int(0x38 * 0.85 + 255 * 0.15), int(0x38 * 0.85 + 255 * 0.15));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(panel), expected, 8), qPrintable(describe(onScreen(panel))), HangLimit::kMs);
}

void TestDesktopWindows::pageBulletsTogglePageBar_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("click") << QStringLiteral("1");
    QTest::newRow("right click") << QStringLiteral("3");
}

void TestDesktopWindows::pageBulletsTogglePageBar()
{
    QFETCH(QString, button);
    auto *bullets = window->findChild<BulletsWidget *>(QStringLiteral("bulletsWidget"));
    QVERIFY(bullets && bullets->isVisible());
    const QPoint at = bullets->mapToGlobal(bullets->rect().center());
    auto press = [&] {
        return xdotool({QStringLiteral("mousemove"), number(at.x()), number(at.y()), QStringLiteral("click"), button});
    };
    QVERIFY(press());
    QTRY_VERIFY_WITH_TIMEOUT(window->pageBar() && window->pageBar()->isVisible(), HangLimit::kMs);
    // The same press closes it again, and the window shows the page under it.
    QVERIFY(press());
    QTRY_VERIFY_WITH_TIMEOUT(!window->pageBar(), HangLimit::kMs);
    const QPoint underBar(100, 300);
    QTRY_VERIFY2_WITH_TIMEOUT(near(inWindow(window, underBar), Qt::white), qPrintable(describe(inWindow(window, underBar))), HangLimit::kMs);
    if (button == QLatin1String("1"))
        shoot(QStringLiteral("pagebar-closed"));
    QVERIFY(press());
    QTRY_VERIFY_WITH_TIMEOUT(window->pageBar(), HangLimit::kMs);
}

void TestDesktopWindows::keyboardClearOfDialogFields_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char *name : {"save", "feed", "bookmark", "settings e-mail", "settings", "task", "groups"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDesktopWindows::keyboardClearOfDialogFields()
{
    QFETCH(QString, dialog);
    std::unique_ptr<Dialog> shown;
    if (dialog == QLatin1String("save")) {
        auto *browser = new FileBrowser(nullptr);
        browser->setAttribute(Qt::WA_DeleteOnClose, false);
        browser->setMode(FileBrowser::SaveFile);
        shown.reset(browser);
    } else if (dialog == QLatin1String("feed") || dialog == QLatin1String("bookmark")) {
        auto *address = new EnterUrlDialog(nullptr);
        if (dialog == QLatin1String("feed"))
            address->setFeedMode();
        else
            address->setBookmarkMode();
        shown.reset(address);
    } else if (dialog.startsWith(QLatin1String("settings"))) {
        auto *settings = new ConfigDialog(window);
        if (dialog.endsWith(QLatin1String("e-mail"))) {
            if (auto *tabs = settings->findChild<QTabWidget *>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->tabText(i).contains(QLatin1String("mail"), Qt::CaseInsensitive))
                        tabs->setCurrentIndex(i);
                }
            }
        }
        shown.reset(settings);
    } else if (dialog == QLatin1String("task")) {
        shown.reset(new TaskDialog(nullptr));
    } else {
        shown.reset(new GroupListSetup(nullptr));
    }
    Dialog *box = shown.get();
    centerOnParent(box, window);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box, HangLimit::kMs));
    box->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(box->isActiveWindow(), HangLimit::kMs);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    int checked = 0;
    QList<QWidget *> fields;
    for (QWidget *child : box->findChildren<QWidget *>()) {
        const bool editable = (qobject_cast<QLineEdit *>(child) && !static_cast<QLineEdit *>(child)->isReadOnly())
            || (qobject_cast<QTextEdit *>(child) && !static_cast<QTextEdit *>(child)->isReadOnly())
            || qobject_cast<QPlainTextEdit *>(child);
        if (editable && child->isVisibleTo(box) && child->isEnabled() && child->focusPolicy() != Qt::NoFocus
            && child->window() == box->window())
            fields.append(child);
    }
    for (QWidget *field : fields) {
        if (!field->isVisible())
            continue;
        // The keyboard may lie over the next field of a dialog too tall for
        // both: closed first, as the teacher would.
        for (VirtualKeyboard *k : box->findChildren<VirtualKeyboard *>())
            k->hide();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // A tap on the field, as the teacher's.
        const QPoint tap = field->mapToGlobal(QPoint(std::min(20, field->width() / 2), field->height() / 2));
        QVERIFY(xdotool({QStringLiteral("mousemove"), number(tap.x()), number(tap.y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
        // (A field that opens a picker instead, the due date, keeps no focus.)
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }, 2000))
            continue;
        VirtualKeyboard *keyboard = nullptr;
        // Fields without a keyboard (placement 3) show none.
        if (!QTest::qWaitFor([&] {
                keyboard = nullptr;
                for (VirtualKeyboard *k : box->findChildren<VirtualKeyboard *>())
                    keyboard = k->isVisible() ? k : keyboard;
                return keyboard != nullptr;
            }, 1500))
            continue;
        ++checked;
        auto fieldRect = [field] { return QRect(field->mapToGlobal(QPoint(0, 0)), field->size()); };
        // The focused field is clear of it; where the screen has room for
        // both, the whole dialog (its buttons too).
        const bool room = box->frameGeometry().height() + keyboard->height() + 8 <= screen.height();
        QTRY_VERIFY2_WITH_TIMEOUT(!keyboard->frameGeometry().intersects(room ? box->frameGeometry() : fieldRect()),
                     qPrintable(QStringLiteral("%1 (%2) under the keyboard").arg(field->objectName(),
                                                                               QLatin1String(field->metaObject()->className()))), HangLimit::kMs);
        QVERIFY2(screen.contains(fieldRect()), qPrintable(field->objectName()));
        if (dialog == QLatin1String("save") && field->objectName() == QLatin1String("fileNameBox")) {
            QTest::keyClicks(field, QStringLiteral("Photosynthesis lesson"));
            QTRY_COMPARE_WITH_TIMEOUT(static_cast<QLineEdit *>(field)->text(), QStringLiteral("Photosynthesis lesson"), HangLimit::kMs);
            shoot(QStringLiteral("save-dialog-keyboard"));
        }
    }
    QVERIFY2(checked > 0, "no field showed the keyboard");
}

namespace {

const QColor backdropColour(0x30, 0x70, 0xB0);

/// What a pixel of the dialog panel shows: "#383838" at 85 % over `under`.
QColor panelOver(const QColor &under)
{
    auto mix = [](int under) { return int(0x38 * 0.85 + under * 0.15); };
    return QColor(mix(under.red()), mix(under.green()), mix(under.blue()));
}

} // namespace

std::unique_ptr<QWidget> TestDesktopWindows::showBackdrop()
{
    auto backdrop = std::make_unique<QWidget>();
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, backdropColour);
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    backdrop->setWindowFlags(Qt::FramelessWindowHint);
    backdrop->showFullScreen();
    if (!QTest::qWaitForWindowExposed(backdrop.get()))
        return nullptr;
    const QPoint probe(40, 40);
    if (!QTest::qWaitFor([&] { return near(onScreen(probe), backdropColour, 2); }, 10000))
        return nullptr;
    return backdrop;
}

void TestDesktopWindows::framesShowWhatLiesUnder_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("message box") << QStringLiteral("message box");
    QTest::newRow("feed address") << QStringLiteral("feed address");
    QTest::newRow("keyboard") << QStringLiteral("keyboard");
    QTest::newRow("busy spinner") << QStringLiteral("busy spinner");
}

void TestDesktopWindows::framesShowWhatLiesUnder()
{
    // With a compositor the margin beside a rounded panel is clear; without
    // one the window takes the panel's shape. Either way the screen shows
    // there what lies under the window (here a blue window), never white
    // bands or a black square.
    QFETCH(QString, frame);
    const std::unique_ptr<QWidget> backdrop = showBackdrop();
    QVERIFY(backdrop);
    auto seen = [](QPoint global) { return describe(onScreen(global)); };

    if (frame == QLatin1String("busy spinner")) {
        QPointer<QProcess> splash = startSplash(TestFolders::program(QStringLiteral("Whirlo")));
        QVERIFY(splash && splash->waitForStarted(10000));
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Up once a dot shows: the ring's dots 72 px from its centre, the
        // first at the top.
        const QPoint dot = centre + QPoint(0, -72);
        QTRY_VERIFY2_WITH_TIMEOUT(!near(onScreen(dot), backdropColour, 12), qPrintable(seen(dot)), 15000);
        shoot(QStringLiteral("busy-spinner"));
        // The middle of the ring, and between its first two dots.
        const QPoint between = centre + QPoint(18, -69);
        QTRY_VERIFY2(near(onScreen(centre), backdropColour, 4), qPrintable(seen(centre)));
        QTRY_VERIFY2(near(onScreen(between), backdropColour, 4), qPrintable(seen(between)));
        QTRY_VERIFY2(near(onScreen(centre + QPoint(-90, 90)), backdropColour, 4), qPrintable(seen(centre + QPoint(-90, 90))));
        splash->kill();
        QTRY_VERIFY(!splash);
        return;
    }

    std::unique_ptr<Dialog> owner;
    Dialog *framed = nullptr;
    if (frame == QLatin1String("message box")) {
        auto *box = new MessageBox(window);
        box->setWindowTitle(QStringLiteral("Delete Page"));
        box->setText(QStringLiteral("Do you really want to delete this page?"));
        box->setButtonTexts(QStringLiteral("Yes"), QStringLiteral("No"));
        owner.reset(box);
        framed = box;
    } else {
        auto *address = new EnterUrlDialog(nullptr);
        address->setFeedMode();
        owner.reset(address);
        framed = address;
    }
    centerOnParent(owner.get(), window);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(owner.get(), backdrop.get()), 10000);
    if (frame == QLatin1String("keyboard")) {
        // The address box takes the focus as the dialog shows, and its keyboard comes up.
        QTRY_VERIFY_WITH_TIMEOUT(owner->findChild<VirtualKeyboard *>() && owner->findChild<VirtualKeyboard *>()->isVisible(),
                                 10000);
        framed = owner->findChild<VirtualKeyboard *>();
        QVERIFY(QTest::qWaitForWindowExposed(framed));
        // Where the program has it is where the screen shows it: placed
        // clear of the dialog as it came up, the keyboard must not keep the
        // corner the window manager first reported for its frame.
        QTRY_COMPARE_WITH_TIMEOUT(framed->geometry().topLeft(), serverPosition(framed), 10000);
        QTRY_VERIFY(!framed->frameGeometry().intersects(owner->frameGeometry()));
        const QPoint pane = framed->mapToGlobal(QPoint(4, framed->height() / 2));
        QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(pane), QColor(0x6A, 0x6A, 0x6A)), qPrintable(seen(pane)), 10000);
    }
    shoot(frame == QLatin1String("keyboard") ? QStringLiteral("keyboard-frame") : QStringLiteral("dialog-frame"));

    // The close button's margin above the panel and beside it, and the
    // corner outside the panel's rounding.
    const QPoint above = framed->mapToGlobal(QPoint(framed->width() / 2, 4));
    const QPoint beside = framed->mapToGlobal(QPoint(framed->width() - 4, framed->height() / 2));
    const QPoint corner = framed->mapToGlobal(QPoint(1, framed->height() - 2));
    QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(above), backdropColour, 4), qPrintable(seen(above)), 10000);
    QTRY_VERIFY2(near(onScreen(beside), backdropColour, 4), qPrintable(seen(beside)));
    QTRY_VERIFY2(near(onScreen(corner), backdropColour, 8), qPrintable(seen(corner)));
    // The close button still shows: its black cross at the circle's middle.
    const QPoint cross = framed->mapToGlobal(framed->closeButtonRect().center() + QPoint(0, -1));
    QTRY_VERIFY2(onScreen(cross).lightness() < 0x90, qPrintable(seen(cross)));
    if (frame != QLatin1String("keyboard")) {
        // The panel: over the blue window where a compositor shows it, over
        // the board's white where the window is drawn opaque.
        const QPoint panel = framed->mapToGlobal(QPoint(6, framed->height() - 8));
        const QColor expected = panelOver(compositingActive() ? backdropColour : QColor(Qt::white));
        QTRY_VERIFY2(near(onScreen(panel), expected, 8), qPrintable(seen(panel) + QLatin1String(" for ") + describe(expected)));
    }
}

void TestDesktopWindows::frameFollowsTheCompositor()
{
    // A compositor that starts while a dialog shows makes it translucent, and
    // one that stops gives it its shape back. The display's own compositor
    // belongs to the runner: where one runs, the dialog is only seen composed.
    const std::unique_ptr<QWidget> backdrop = showBackdrop();
    QVERIFY(backdrop);
    MessageBox box(window);
    box.setWindowTitle(QStringLiteral("Delete Page"));
    box.setText(QStringLiteral("Do you really want to delete this page?"));
    centerOnParent(&box, window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint above = box.mapToGlobal(QPoint(box.width() / 2, 4));
    const QPoint panel = box.mapToGlobal(QPoint(6, box.height() - 8));
    auto showsFrame = [&](bool composed) {
        const QColor expected = panelOver(composed ? backdropColour : QColor(Qt::white));
        return box.mask().isEmpty() == composed && near(onScreen(above), backdropColour, 4)
            && near(onScreen(panel), expected, 8);
    };
    const bool composedByRunner = compositingActive();
    QTRY_VERIFY2_WITH_TIMEOUT(showsFrame(composedByRunner), qPrintable(describe(onScreen(panel))), 10000);
    if (composedByRunner)
        return;

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    QVERIFY2(compositor.waitForStarted(10000), "xcompmgr is missing");
    QTRY_VERIFY_WITH_TIMEOUT(compositingActive(), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsFrame(true), qPrintable(describe(onScreen(panel))), 10000);
    shoot(QStringLiteral("compositor-started"));
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!compositingActive(), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(showsFrame(false), qPrintable(describe(onScreen(panel))), 10000);
}

QTEST_MAIN(TestDesktopWindows)
#include "TestDesktopWindows.moc"
