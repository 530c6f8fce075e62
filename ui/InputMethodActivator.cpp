/*
 * Watches passing events until a mouse press or a touch begin settles the input mode, which is
 * kept in one flag for the whole process. isMouseInput() reads that flag, so its answer can change
 * once the first press arrives.
 */
#include "ui/InputMethodActivator.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
bool mouseInput = true;
}

bool isMouseInput()
{
    return mouseInput;
}

InputMethodActivator::InputMethodActivator(QObject *parent)
    : QObject(parent)
{
}

bool InputMethodActivator::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_decided) {
        if (event->type() == QEvent::MouseButtonPress) {
            qInfo("using mouse input");
            m_decided = true;
            mouseInput = true;
            // This undoes only an installation on the application object; for a filter installed
            // elsewhere, m_decided is what stops a second decision.
            if (QCoreApplication *app = QCoreApplication::instance())
                app->removeEventFilter(this);
            QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, true);
        } else if (event->type() == QEvent::TouchBegin) {
            qInfo("using touch input");
            m_decided = true;
            mouseInput = false;
            if (QCoreApplication *app = QCoreApplication::instance())
                app->removeEventFilter(this);
        }
    }
    return QObject::eventFilter(watched, event);
}
