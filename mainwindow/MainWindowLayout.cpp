// The lesson window's hand layout around the command bar, and its keys.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "mainwindow/AccountWidget.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/DesktopToolbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {

// How long a lesson window stays out of the minimised state before it counts
// as brought back (the window manager's own steps take a few milliseconds).
constexpr int kRestoreSettleMs = 250;

} // namespace

void MainWindow::createCommandBar()
{
    QWidget *holder = centralWidget() ? centralWidget() : this;
    m_commandBar = new CommandBar(m_buttonSize, holder);
    m_commandBar->setObjectName(QStringLiteral("commandBar"));
    // The instruments are the window's own children and lie over the bar;
    // its popups, while open, lie over them.
    m_commandBar->setPopupsParent(this);
    // The bar lives in the central widget: a window given another central
    // widget loses it, and must not reach it afterwards.
    connect(m_commandBar, &QObject::destroyed, this, [this] { m_commandBar = nullptr; });
    connect(m_commandBar, &CommandBar::docked, this, &MainWindow::commandBarDocked);
    connect(m_commandBar->undoButton(), &CommandBarButton::clicked, this, [this] {
        if (Document *lesson = document())
            lesson->undo();
    });
    connect(m_commandBar->redoButton(), &CommandBarButton::clicked, this, [this] {
        if (Document *lesson = document())
            lesson->redo();
    });
    buildCatalogue(catalogueEdition());
    m_commandBar->show();
    layoutCommandBar();
}

void MainWindow::showCommandBar()
{
    if (!m_commandBar)
        return;
    m_commandBar->show();
    m_commandBar->raise();
    layoutCommandBar();
}

void MainWindow::hideCommandBar()
{
    if (m_commandBar)
        m_commandBar->hide();
}

void MainWindow::commandBarDocked(int)
{
    layoutCommandBar();
}

void MainWindow::layoutCommandBar()
{
    if (m_commandBar) {
        QWidget *host = parentWidget() ? parentWidget() : this;
        QRect r = host->rect();
        if (r.isEmpty() && host->parentWidget())
            r = host->parentWidget()->rect();
        const int t = m_commandBar->buttonSize();
        QRect bar;
        QPoint account(20, 20);
        switch (m_commandBar->edge()) {
        case 0:
            bar = QRect(0, 0, t, r.height());
            account = QPoint(t + 20, 20);
            break;
        case 1:
            bar = QRect(0, 0, r.width(), t);
            account = QPoint(20, t + 20);
            break;
        case 2:
            bar = QRect(r.width() - t, 0, t, r.height());
            break;
        default:
            bar = QRect(0, r.height() - t, r.width(), t);
            break;
        }
        // The scene under the bar's old place repaints itself only when asked.
        const QRect before = m_commandBar->geometry();
        m_commandBar->setGeometry(bar);
        m_commandBar->raise();
        if (before != bar && m_commandBar->parentWidget())
            m_commandBar->parentWidget()->update(before);
        if (m_accountWidget)
            m_accountWidget->setGeometry(QRect(account, QSize(80, 80)));
    }
    placeBullets();
}

void MainWindow::placeBullets()
{
    if (!m_bullets)
        return;
    if (width() < m_bullets->width())
        m_bullets->resize(width(), m_bullets->height());
    const int margin = m_commandBar && m_commandBar->edge() == 3 ? m_commandBar->height() : 10;
    const QRect central = centralWidget() ? centralWidget()->geometry() : rect();
    // The scene under the old place repaints itself only when asked.
    const QRect before = m_bullets->geometry();
    m_bullets->move(width() / 2 - m_bullets->width() / 2, central.bottom() - m_bullets->height() - margin);
    stackBulletsOverCanvas();
    if (m_quickScene && centralWidget() && before != m_bullets->geometry())
        centralWidget()->update(before);
}

void MainWindow::stackBulletsOverCanvas()
{
    // Right over the board: under everything else the window puts over it
    // (the command bar and its popups, menus, the account button), which
    // takes its own taps where it lies over the bullets.
    QWidget *holder = m_bullets->parentWidget();
    if (!holder || !m_canvas || m_canvas->parentWidget() != holder) {
        m_bullets->raise();
        return;
    }
    const QObjectList &stack = holder->children(); // bottom first
    for (int i = stack.indexOf(m_canvas) + 1; i < stack.size(); ++i) {
        auto *above = qobject_cast<QWidget *>(stack.at(i));
        if (above && above != m_bullets && above != m_quickScene) {
            m_bullets->stackUnder(above);
            return;
        }
    }
    m_bullets->raise();
}

QRect MainWindow::freeCanvasArea() const
{
    QRect area = m_canvas ? m_canvas->rect() : QRect();
    if (!m_commandBar)
        return area;
    const int t = m_commandBar->buttonSize();
    switch (m_commandBar->edge()) {
    case 0:
        area.setLeft(area.left() + t);
        break;
    case 1:
        area.setTop(area.top() + t);
        break;
    case 2:
        area.setRight(area.right() - t);
        break;
    default:
        area.setBottom(area.bottom() - t);
        break;
    }
    return area;
}

QRect MainWindow::uncoveredCanvasArea(const QWidget *canvas) const
{
    if (!canvas)
        return QRect();
    QRect area = canvas->rect();
    if (!m_commandBar || m_commandBar->isHidden())
        return area;
    const QRect bar(canvas->mapFromGlobal(m_commandBar->mapToGlobal(QPoint(0, 0))), m_commandBar->size());
    const QRect covered = bar & area;
    if (covered.isEmpty())
        return area;
    switch (m_commandBar->edge()) {
    case 0:
        area.setLeft(covered.right() + 1);
        break;
    case 1:
        area.setTop(covered.bottom() + 1);
        break;
    case 2:
        area.setRight(covered.left() - 1);
        break;
    default:
        area.setBottom(covered.top() - 1);
        break;
    }
    return area;
}

CommandBar *MainWindow::commandBar() const
{
    return m_commandBar;
}

void MainWindow::refreshPopups()
{
    if (m_commandBar)
        m_commandBar->updatePopups();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    const bool ctrlOnly = event->modifiers() == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F2:
        QApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, true);
        break;
    case Qt::Key_F3:
        if (m_canvas)
            m_canvas->toggleFrameCounter();
        break;
    case Qt::Key_Z:
        if (ctrlOnly && document())
            document()->undo();
        break;
    case Qt::Key_Y:
        if (ctrlOnly && document())
            document()->redo();
        break;
    case Qt::Key_V:
        if (ctrlOnly && m_canvas)
            m_canvas->paste();
        break;
    case Qt::Key_M:
        if (ctrlOnly && m_canvas)
            m_canvas->logUnloadedVideos();
        break;
    case Qt::Key_W:
        if (ctrlOnly)
            insertVideoChat();
        break;
    default:
        break;
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        // Brought back from the task bar while drawing on the desktop. The
        // window manager's own steps while it minimises the window (openbox
        // with a full-screen one) can read as a moment out of the minimised
        // state: only a window that stays out of it has come back. The
        // settle time is a timer of the window's own, "restoreSettle", so
        // that its end can be waited for.
        if (m_desktopToolbar && (old & Qt::WindowMinimized) && !isMinimized()) {
            auto *settle = new QTimer(this);
            settle->setObjectName(QStringLiteral("restoreSettle"));
            settle->setSingleShot(true);
            connect(settle, &QTimer::timeout, this, [this, settle, toolbar = m_desktopToolbar] {
                settle->deleteLater();
                if (toolbar && toolbar == m_desktopToolbar && !isMinimized())
                    endDrawDesktop(toolbar);
            });
            settle->start(kRestoreSettleMs);
        }
        if ((old & Qt::WindowFullScreen) && !(old & Qt::WindowMinimized))
            layOutOverlays();
    }
    QMainWindow::changeEvent(event);
}
