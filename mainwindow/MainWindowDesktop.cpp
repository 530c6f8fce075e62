// The draw-on-desktop mode of the lesson window: the floating tool bar, and
// the instrument windows that stay on screen while the window is minimised.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "instruments/Calculator.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastsModel.h"
#include "online/RssReader.h"
#include "mainwindow/DesktopToolbar.h"
#include "ui/Dialog.h"

namespace {

// Keeps the slide-in of dialogs off while it lives.
struct SlideSuppression {
    SlideSuppression() { setDialogSlideSuppressed(true); }
    ~SlideSuppression() { setDialogSlideSuppressed(false); }
};

} // namespace

// Gathers the open instruments and online windows that go along to the desktop. drawOnDesktop and
// endDrawDesktop both walk this list, so a window added here is moved out and back alike. Closed
// ones are null and skipped.
QList<QWidget *> MainWindow::desktopInstrumentWindows() const
{
    QList<QWidget *> windows;
    const auto add = [&windows](QWidget *window) {
        if (window)
            windows << window;
    };
    add(m_calculator.data());
    for (const char *type : {"analogClock", "clock", "analogStopwatch", "stopwatch", "trafficLight"})
        add(m_openInstruments.value(QLatin1String(type)).data());
    add(m_rssReader.data());
    add(m_podcastBrowser.data());
    return windows;
}

void MainWindow::moveInstrumentWindow(QWidget *window, QWidget *parent, bool topLevel, QPoint shift)
{
    // Position, flags and the delete attribute are read first, because setParent hides the widget
    // and resets its position.
    const bool deleteOnClose = window->testAttribute(Qt::WA_DeleteOnClose);
    const Qt::WindowFlags flags = window->windowFlags();
    const QPoint place = window->pos() + shift;
    window->setParent(parent, flags);
    // Closing only hides it now; it must not be deleted on the way.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    window->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    // Qt::Dialog (0x3) contains the Window bit (0x1), and SubWindow is 0x12. Going out, 0x3
    // becomes 0x1, a plain window; coming back, 0x1 becomes 0x12. Hint flags are kept.
    Qt::WindowFlags moved = window->windowFlags();
    if (topLevel) {
        moved &= ~Qt::SubWindow;
        moved |= Qt::Window;
    } else {
        moved &= ~Qt::Window;
        moved |= Qt::SubWindow;
    }
    // Changing the flags hides the widget, so show() has to come last.
    window->setWindowFlags(moved);
    window->move(place);
    window->show();
}

void MainWindow::drawOnDesktop()
{
    if (m_canvas)
        m_canvas->resetInsertPosition();
    // Taken before the window is minimised; it places the tool bar and later shifts the
    // instruments.
    const QRect area = geometry();
    if (m_desktopToolbar) {
        m_desktopToolbar->hide();
        m_desktopToolbar->deleteLater();
    }
    m_desktopToolbar = new DesktopToolbar(this);
    m_desktopToolbar->setFreeWindows([window = QPointer<MainWindow>(this)] {
        return window ? window->desktopInstrumentWindows() : QList<QWidget *>();
    });
    // For a window of 1920 x 1080 at the origin this gives x = 1919 - 48 = 1871 and y = 539 - 100
    // = 439.
    m_desktopToolbar->setGeometry(area.right() - 48, area.center().y() - 100, 48, 280);
    m_desktopToolbar->show();
    connect(m_desktopToolbar, &DesktopToolbar::imageCaptured, this, &MainWindow::addImageToWorkspace);
    connect(m_desktopToolbar, &DesktopToolbar::saveScreenshot, this, &MainWindow::saveImage);
    connect(m_desktopToolbar, &DesktopToolbar::closed, this, &MainWindow::endDrawDesktop);
    if (m_canvas)
        m_canvas->pauseAllMedia();
    showMinimized();
    // A parent that is not minimised with the lesson window. It has no parent itself, so
    // endDrawDesktop has to delete it.
    if (!m_instrumentHolder)
        m_instrumentHolder = new QMainWindow;
    SlideSuppression quiet;
    // (where they were on the lesson window, on whichever monitor)
    for (QWidget *window : desktopInstrumentWindows())
        moveInstrumentWindow(window, m_instrumentHolder, true, area.topLeft());
}

void MainWindow::endDrawDesktop(QWidget *toolbar)
{
    // Cleared before the window comes back, since changeEvent starts its restore timer only while
    // a tool bar is set.
    if (toolbar == m_desktopToolbar)
        m_desktopToolbar = nullptr;
    showWindow(false);
    // Read once the window is shown again: a clock at (2020, 50) over a window at (1920, 0)
    // returns to (100, 50).
    const QPoint origin = geometry().topLeft();
    if (toolbar) {
        toolbar->hide();
        toolbar->deleteLater();
    }
    {
        SlideSuppression quiet;
        for (QWidget *window : desktopInstrumentWindows())
            moveInstrumentWindow(window, this, false, -origin);
    }
    // Only after the instruments have left it, as a deleted parent takes its children along.
    if (m_instrumentHolder) {
        m_instrumentHolder->deleteLater();
        m_instrumentHolder = nullptr;
    }
}

DesktopToolbar *MainWindow::desktopToolbar() const
{
    return m_desktopToolbar;
}
