#pragma once

// Answers a modal dialog that a test's action opens: the dialog runs its own
// event loop, so the test cannot act on it after the call that shows it.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace TestDialogs {

/// Once a modal dialog of class `className` shows, runs `act` on it.
inline void whenShown(const char *className, std::function<void(QDialog *)> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, className, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->inherits(className) || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(20);
}

} // namespace TestDialogs
