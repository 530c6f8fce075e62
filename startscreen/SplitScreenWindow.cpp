/*
 * Holds lesson windows as children of one central widget, tiles them and keeps one of them active.
 * Windows join in a single call, which also connects their signals; from then on those signals
 * drive activation and removal. The window list decides both the tiling order and which window
 * becomes active when the active one leaves. Once a removal leaves a single window, that window is
 * released as a top-level one and the container schedules its own deletion.
 */
#include "startscreen/SplitScreenWindow.h"

#include "app/CurrentWindow.h"
#include "mainwindow/MainWindow.h"

#include <QCoreApplication>

namespace Ui {

// The container's form: one plain central widget that the lesson windows
// become children of.
class SplitScreenWindow
{
public:
    QWidget *centralwidget = nullptr;

    void setupUi(QMainWindow *window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("SplitScreenWindow"));
        window->resize(800, 600);
        centralwidget = new QWidget(window);
        centralwidget->setObjectName(QStringLiteral("centralwidget"));
        window->setCentralWidget(centralwidget);
        retranslateUi(window);
        QMetaObject::connectSlotsByName(window);
    }

    void retranslateUi(QMainWindow *window)
    {
        window->setWindowTitle(QCoreApplication::translate("SplitScreenWindow", "MainWindow"));
    }
};

} // namespace Ui

SplitScreenWindow::SplitScreenWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::SplitScreenWindow)
{
    ui->setupUi(this);
}

SplitScreenWindow::~SplitScreenWindow()
{
    forgetCurrentWindow(this);
    // The lesson windows still inside are deleted with the central widget,
    // after this body: they must not call back into the list.
    for (MainWindow *window : qAsConst(m_windows))
        disconnect(window, nullptr, this, nullptr);
    m_windows.clear();
    delete ui;
}

void SplitScreenWindow::setWindows(const QList<MainWindow *> &windows)
{
    m_windows.clear();
    for (MainWindow *window : windows) {
        if (window)
            m_windows.append(window);
    }
    for (MainWindow *window : qAsConst(m_windows)) {
        window->joinSplitScreen(ui->centralwidget);
        connect(window, &MainWindow::removeFromSplitScreen, this, &SplitScreenWindow::windowRemoved);
        connect(window, &MainWindow::activateInSplitScreen, this, &SplitScreenWindow::windowActivated);
        // A window deleted on another path must not stay in the layout.
        connect(window, &QObject::destroyed, this, [this, window] { m_windows.removeAll(window); });
    }
    // Uses the central widget's size at this moment, so the container needs its final size before
    // the windows are set.
    layoutWindows();
    if (!m_windows.isEmpty())
        activate(m_windows.first());
    currentWindow = this;
}

void SplitScreenWindow::windowActivated(MainWindow *window)
{
    if (m_windows.contains(window))
        activate(window);
}

void SplitScreenWindow::activate(MainWindow *window)
{
    if (!window)
        return;
    // A current lesson window outside this container keeps its command bar and frame.
    if (MainWindow *previous = MainWindow::current; previous && m_windows.contains(previous)) {
        previous->hideCommandBar();
        previous->hideCanvasFrame();
    }
    MainWindow::setCurrent(window);
    window->showCommandBar();
    window->showCanvasFrame();
}

void SplitScreenWindow::windowRemoved(MainWindow *window)
{
    if (!window || !m_windows.contains(window))
        return;
    // Read before the window leaves, so that a change of the current window during the leave
    // cannot affect the answer.
    const bool wasCurrent = MainWindow::current == window;
    window->leaveSplitScreen();
    m_windows.removeAll(window);
    // Also drops the destroyed handler, so the departed window no longer reaches this container.
    disconnect(window, nullptr, this, nullptr);

    if (m_windows.size() == 1) {
        MainWindow *last = m_windows.takeFirst();
        disconnect(last, nullptr, this, nullptr);
        // Without a parent the window no longer dies with the central widget. Clearing the type
        // bits makes it an ordinary window, and since setParent hides a widget, it has to be shown
        // again afterwards.
        last->setParent(nullptr, last->windowFlags() & ~Qt::WindowType_Mask);
        last->showWindow(false);
        last->leaveSplitScreen();
        // Deferred because this can run inside a signal from a lesson window, and the container
        // must outlive that call.
        deleteLater();
        return;
    }
    if (wasCurrent && !m_windows.isEmpty())
        activate(m_windows.first());
    layoutWindows();
}

QVector<QRect> SplitScreenWindow::layoutRects(int n, QSize size)
{
    QVector<QRect> rects;
    if (n <= 0)
        return rects;
    const int W = size.width();
    const int H = size.height();
    if (n == 1) {
        rects.append(QRect(0, 0, W, H));
        return rects;
    }
    const int rows = n == 2 ? 1 : 2;
    // Four windows give 2 rows of 2 columns. Five give (5 + 1) / 2 = 3 columns, of which the first
    // two hold four windows and the third is kept for the last.
    const int columns = rows == 1 ? 2 : (n + 1) / rows;
    const bool odd = n % 2 == 1;
    const int perRow = odd ? columns - 1 : columns;
    const int cellWidth = W / columns;
    const int cellHeight = H / rows;
    int x = 0;
    int y = 0;
    for (int i = 0; i < n; ++i) {
        rects.append(QRect(x, y, cellWidth, cellHeight));
        x += cellWidth;
        // Three windows over 1920x1080 have one cell per row: 960x540 at (0, 0) and at (0, 540).
        if ((i + 1) % perRow == 0) {
            x = 0;
            y += cellHeight;
        }
    }
    // The loop put the odd last window in a row below the container, so its cell is replaced: for
    // three windows over 1920x1080, by 960x1080 at (960, 0). Measuring from the right edge keeps
    // it flush when the width does not divide evenly: at 1000 pixels and three columns it starts
    // at 667, not 666.
    if (odd)
        rects.last() = QRect(W - cellWidth, 0, cellWidth, H);
    return rects;
}

void SplitScreenWindow::layoutWindows()
{
    const QVector<QRect> rects = layoutRects(m_windows.size(), ui->centralwidget->rect().size());
    for (int i = 0; i < rects.size(); ++i) {
        MainWindow *window = m_windows.at(i);
        // Positions are relative to the central widget, the parent the windows were given on
        // joining.
        window->move(rects.at(i).topLeft());
        window->resize(rects.at(i).size());
        window->show();
    }
}
