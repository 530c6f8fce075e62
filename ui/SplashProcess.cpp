#include "ui/SplashProcess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

QString splashProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Whirlo");
}

QProcess *startSplash()
{
    return startSplash(splashProgramPath());
}

QProcess *startSplash(const QString &program)
{
    auto *process = new QProcess;
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                     process, &QObject::deleteLater);
    // A program that never starts never finishes either.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qInfo().noquote() << "The splash program could not be started:" << process->errorString();
            process->deleteLater();
        }
    });
    process->start(program, QStringList(), QIODevice::ReadWrite);
    return process;
}
