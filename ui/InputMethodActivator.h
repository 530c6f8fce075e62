#pragma once

#include <QObject>

/// True while the system is taken to be driven by a mouse (the initial
/// value); an InputMethodActivator decides it on the first press it sees.
/// Dialogs let the mouse drag them by their contents only in this mode.
bool isMouseInput();

/// Application-wide event filter that decides, on the first mouse press or
/// touch begin it sees, whether the system is driven by mouse or by touch,
/// then removes itself. Install it on the application object. Never consumes
/// an event. GUI thread only.
class InputMethodActivator : public QObject
{
    Q_OBJECT

public:
    explicit InputMethodActivator(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_decided = false;
};
