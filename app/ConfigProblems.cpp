#include "app/ConfigProblems.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &problemsMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList &problemList()
{
    static QStringList list;
    return list;
}

} // namespace

namespace ConfigProblems {

void report(const QString &message)
{
    QMutexLocker lock(&problemsMutex());
    problemList().append(message);
}

QStringList take()
{
    QMutexLocker lock(&problemsMutex());
    QStringList taken;
    taken.swap(problemList());
    return taken;
}

QStringList pending()
{
    QMutexLocker lock(&problemsMutex());
    return problemList();
}

} // namespace ConfigProblems
