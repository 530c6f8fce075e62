/*
 * Keeps one optional starter in a function-local static; start() passes each timer to it when set,
 * else to QTimer::singleShot with the same context.
 */
#include "collaboration/CallTimers.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

CallTimers::Starter &installed()
{
    static CallTimers::Starter starter;
    return starter;
}

} // namespace

void CallTimers::start(int ms, QObject *context, std::function<void()> fire)
{
    if (installed()) {
        installed()(ms, context, std::move(fire));
        return;
    }
    QTimer::singleShot(ms, context, std::move(fire));
}

void CallTimers::setStarter(Starter starter)
{
    installed() = std::move(starter);
}
