#include "startscreen/SplitScreenWindow.h"

#include "mainwindow/MainWindow.h"

#include <QHBoxLayout>

SplitScreenWindow::SplitScreenWindow(const QList<MainWindow *> &windows, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SplitScreenWindow"));
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    for (MainWindow *window : windows) {
        if (!window)
            continue;
        window->joinSplitScreen(this);
        layout()->addWidget(window);
        window->show();
        connect(window, &MainWindow::activateInSplitScreen, this, &SplitScreenWindow::activate);
        connect(window, &MainWindow::removeFromSplitScreen, this, &SplitScreenWindow::remove);
        m_windows.append(window);
    }
    if (!m_windows.isEmpty())
        activate(m_windows.first());
}

QList<MainWindow *> SplitScreenWindow::windows() const
{
    QList<MainWindow *> result;
    for (const QPointer<MainWindow> &window : m_windows) {
        if (window)
            result.append(window);
    }
    return result;
}

void SplitScreenWindow::activate(MainWindow *window)
{
    MainWindow *previous = MainWindow::current;
    if (previous && previous != window && windows().contains(previous)) {
        previous->hideCommandBar();
        previous->hideCanvasFrame();
    }
    MainWindow::current = window;
    window->showCommandBar();
    window->showCanvasFrame();
}

void SplitScreenWindow::remove(MainWindow *window)
{
    for (int i = m_windows.size() - 1; i >= 0; --i) {
        if (m_windows.at(i) == window || !m_windows.at(i))
            m_windows.removeAt(i);
    }
    layout()->removeWidget(window);
    window->leaveSplitScreen();
}
