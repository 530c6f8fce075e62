#pragma once

#include <QList>
#include <QMainWindow>

class MainWindow;

// The window the user meets when the program starts without a lesson to open, and
// when a lesson window is closed or minimised back to it. For now it shows the
// product name on the start background; the lesson list, buttons and menus grow
// into it later.
//
// Created without parent and deleted when it is closed (Qt::WA_DeleteOnClose).
// GUI thread only.
class StartScreen : public QMainWindow
{
    Q_OBJECT

public:
    explicit StartScreen(QWidget *parent = nullptr);
    ~StartScreen() override;

    // Shows the start screen full screen when the fullScreen setting is on, else
    // maximised; makes it currentWindow; emits hasShown. With fadeIn, the window
    // opacity then runs from 0.05 to 1 over 1000 ms and transitionDone follows.
    void showWindow(bool fadeIn);

    // The lesson windows minimised to the start screen, oldest first.
    static QList<MainWindow *> &minimizedLessons();

signals:
    void hasShown();
    void transitionDone();
};

// Hides window, lists it among the minimised lessons and shows a new start
// screen.
void minimizeToStartScreen(MainWindow *window);
