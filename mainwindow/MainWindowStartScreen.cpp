#include "mainwindow/MainWindow.h"

// What the start screen and the split-screen container ask of a lesson window.

void MainWindow::setCurrent(MainWindow *window)
{
    current = window;
}
