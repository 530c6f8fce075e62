/*
 * Registers the job pointer type once for queued signals and supplies the default time-out.
 */
#include "shapes/media/AsyncJob.h"

AsyncJob::AsyncJob()
{
    static const int registered = qRegisterMetaType<AsyncJob *>("AsyncJob*");
    (void)registered;
}

void AsyncJob::timeOut()
{
    emit finished(this);
}
