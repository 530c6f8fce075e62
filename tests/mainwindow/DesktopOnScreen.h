#pragma once

// What the on-screen checks of the draw-on-desktop mode share (they run under
// tests/private_x.sh with KL_X_WM): real X input through xdotool, the screen as
// the X server shows it, a flat desktop colour, the X stacking order.
// KL_SHOTS=<folder> keeps screenshots.

#include "tests/HangLimit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace DesktopOnScreen {

/// The flat colour the checks give the desktop (also xcompmgr's own root colour).
inline const QColor kDesktop(0x80, 0x80, 0x80);

inline bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(HangLimit::kMs))
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

/// Gives the root window a flat colour, as xsetroot -solid does (libX11
/// through Python: no further tool on the machine).
inline bool setDesktopColour(const QColor &colour)
{
    const QString script = QStringLiteral(R"(
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
root = x.XDefaultRootWindow(display)
x.XSetWindowBackground(display, root, int(sys.argv[1], 16))
x.XClearWindow(display, root)
x.XCloseDisplay(display)
)");
    return run(QStringLiteral("python3"), {QStringLiteral("-c"), script, QString::number(colour.rgb() & 0xffffff, 16)});
}

inline bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

inline QStringList at(QPoint global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

/// A click of the X server's pointer at a point of the desktop.
inline bool clickAt(QPoint global)
{
    return xdotool(at(global) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

/// A click in the middle of a widget.
inline bool click(const QWidget *widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

/// A stroke of the pointer with its button down, from `from` to the right by `length`.
inline bool stroke(QPoint from, int length)
{
    QStringList steps = at(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 12; ++step)
        steps << at(from + QPoint(step * length / 12, (step % 2) * 3));
    steps << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(steps);
}

/// The screens as the X server shows them (the root window's picture: what a
/// compositor made of the windows, where one runs), in the desktop's
/// coordinates: pixel (x, y) is the desktop's point (x, y).
inline QImage desktop()
{
    const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage picture(all.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen *screen : QGuiApplication::screens())
        painter.drawPixmap(screen->geometry().topLeft() - all.topLeft(), screen->grabWindow(0));
    return picture;
}

/// What the screen that shows a point of the desktop shows there (a screen's
/// grab counts from that screen's corner).
inline QColor shownAt(QPoint global)
{
    QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen)
        return QColor();
    const QPoint onScreen = global - screen->geometry().topLeft();
    return screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage().pixelColor(0, 0);
}

/// What the screen shows of an area of the desktop (on the screen that shows its middle).
inline QImage shownIn(const QRect &global)
{
    QScreen *screen = QGuiApplication::screenAt(global.center());
    if (!screen)
        return QImage();
    const QRect onScreen = global.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height()).toImage();
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline bool dark(const QColor &c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

/// The colours of a picture at the points, for a failure's message.
inline QString colours(const QImage &picture, const QList<QPoint> &points)
{
    QStringList names;
    for (const QPoint &p : points)
        names << picture.pixelColor(p).name();
    return names.join(QLatin1Char(' '));
}

/// Whether the picture shows `colour` at every point.
inline bool allOf(const QImage &picture, const QList<QPoint> &points, const QColor &colour = kDesktop)
{
    for (const QPoint &p : points) {
        if (!picture.valid(p) || !near(picture.pixelColor(p), colour))
            return false;
    }
    return true;
}

/// What the screens show at the points, for a failure's message.
inline QString coloursAt(const QList<QPoint> &points)
{
    QStringList names;
    for (const QPoint &p : points)
        names << shownAt(p).name();
    return names.join(QLatin1Char(' '));
}

/// Whether the screens show `colour` at every point.
inline bool showAll(const QList<QPoint> &points, const QColor &colour = kDesktop)
{
    for (const QPoint &p : points) {
        if (!near(shownAt(p), colour))
            return false;
    }
    return true;
}

/// The children of the root window, top first (xwininfo's order).
inline QList<quint64> stackingTopFirst()
{
    QByteArray out;
    run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &out);
    QList<quint64> ids;
    const QRegularExpression line(QStringLiteral("^\\s+(0x[0-9a-fA-F]+)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromLatin1(out)); it.hasNext();)
        ids.append(it.next().captured(1).toULongLong(nullptr, 16));
    return ids;
}

/// The child of the root that holds a window (the frame a window manager put
/// around it, or the window itself).
inline quint64 topOf(quint64 window)
{
    for (int depth = 0; depth < 16; ++depth) {
        QByteArray out;
        if (!run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)}, &out))
            return 0;
        const QString text = QString::fromLatin1(out);
        const auto root = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-fA-F]+)")).match(text);
        const auto parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)")).match(text);
        if (!root.hasMatch() || !parent.hasMatch())
            return 0;
        if (parent.captured(1) == root.captured(1))
            return window;
        window = parent.captured(1).toULongLong(nullptr, 16);
    }
    return 0;
}

/// Whether the X server stacks the window `upper` (with its frame) above `lower`.
inline bool stackedAbove(quint64 upper, quint64 lower)
{
    const QList<quint64> order = stackingTopFirst();
    const int up = order.indexOf(topOf(upper));
    const int low = order.indexOf(topOf(lower));
    return up >= 0 && low >= 0 && up < low;
}

inline bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    return stackedAbove(upper->winId(), lower->winId());
}

/// Waits until `condition` holds, for HangLimit::kMs by the clock at most:
/// for conditions that take time themselves (they run X tools), which
/// QTRY_VERIFY's count of waits would stretch to many times that.
template<typename Condition>
bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, HangLimit::kMs);
}

/// A window of another program on the desktop, of one colour, without a
/// frame (a python3 process of its own through libX11, managed by the window
/// manager as any program's window): the surface lies above it.
class ForeignWindow
{
public:
    ForeignWindow(const QRect &geometry, const QColor &colour)
    {
        static const char script[] = R"(
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [(n, ctypes.c_int) for n in
                ("x", "y", "width", "height", "min_width", "min_height", "max_width", "max_height",
                 "width_inc", "height_inc", "min_aspect_x", "min_aspect_y", "max_aspect_x", "max_aspect_y",
                 "base_width", "base_height", "win_gravity")]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(SizeHints)]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_void_p, ctypes.c_int]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
left, top, width, height = (int(a) for a in sys.argv[1:5])
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), left, top, width, height, 0, 0, int(sys.argv[5], 16))
hints = SizeHints(flags=1 | 2, x=left, y=top, width=width, height=height)  # USPosition, USSize
x.XSetWMNormalHints(d, w, ctypes.byref(hints))
motif = x.XInternAtom(d, b"_MOTIF_WM_HINTS", 0)
undecorated = (ctypes.c_ulong * 5)(2, 0, 0, 0, 0)
x.XChangeProperty(d, w, motif, motif, 32, 0, undecorated, 5)
x.XMapWindow(d, w)
x.XSync(d, 0)
print(w, flush=True)
for line in sys.stdin:
    x.XSetWindowBackground(d, w, int(line, 16))
    x.XClearWindow(d, w)
    x.XSync(d, 0)
)";
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(geometry.x()),
                         QString::number(geometry.y()), QString::number(geometry.width()),
                         QString::number(geometry.height()), QString::number(colour.rgb() & 0xffffff, 16)});
        if (m_process.waitForStarted(HangLimit::kMs) && m_process.waitForReadyRead(HangLimit::kMs))
            m_id = m_process.readLine().trimmed().toULongLong();
    }
    ~ForeignWindow()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(HangLimit::kMs))
            m_process.kill();
        m_process.waitForFinished(HangLimit::kMs);
    }
    /// The X window, 0 when it could not be made.
    quint64 id() const { return m_id; }
    void paint(const QColor &colour)
    {
        m_process.write(QByteArray::number(colour.rgb() & 0xffffff, 16) + '\n');
        m_process.waitForBytesWritten(HangLimit::kMs);
    }

private:
    QProcess m_process;
    quint64 m_id = 0;
};

/// A plain window of the program of one colour (not a stay-on-top window, no
/// dialog, unless `more` says): it is the program's all the same.
inline std::unique_ptr<QWidget> desktopWindow(const QRect &geometry, const QColor &colour,
                                              Qt::WindowFlags more = {})
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | more);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setGeometry(geometry);
    window->show();
    return window;
}

inline void paint(QWidget *window, const QColor &colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->update();
}

/// Keeps a screenshot named `name` when KL_SHOTS names a folder.
inline void shoot(const QString &name, const QImage &picture = QImage())
{
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString wm = qEnvironmentVariable("KL_X_WM");
    if (!qEnvironmentVariableIsEmpty("KL_XCOMPMGR_OPTIONS"))
        wm += qEnvironmentVariable("KL_XCOMPMGR_OPTIONS").remove(QLatin1Char(' '));
    const QString path = folder + QLatin1Char('/') + wm + QStringLiteral("-desktop-") + name + QStringLiteral(".png");
    if (!picture.isNull()) {
        picture.save(path);
        return;
    }
    // Not a verdict: only lets the last paint reach the screen for the picture.
    QTest::qWait(300);
    desktop().save(path);
}

} // namespace DesktopOnScreen
