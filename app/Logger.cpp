#include "app/Logger.h"

#include "app/DataPaths.h"
#include "app/SecretMasking.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <array>
#include <atomic>

namespace {

std::atomic<Logger *> currentLogger{nullptr};
QtMessageHandler previousMessageHandler = nullptr;

} // namespace

QByteArray toLatin1Lossy(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside Latin-1, one "?"
            bytes.append('?');
        } else {
            bytes.append(c.unicode() < 256 ? char(c.unicode()) : '?');
        }
    }
    return bytes;
}

Logger::Logger(const QString &logFolder)
    : m_folder(logFolder)
    , m_ignoreList{QStringLiteral("Critical: libvlc: Too high level of recursion"),
                   QStringLiteral("Critical: libvlc: Failed to create video converter"),
                   QStringLiteral("Warning: libvlc Error:"),
                   QStringLiteral("Warning: QProcess: Destroyed while process"),
                   QStringLiteral("Info: setting vlc callbacks"),
                   QStringLiteral("logCallback"),
                   QStringLiteral("VlcAbstractVideoStream::setCallbacks"),
                   QStringLiteral("showErrmsg"),
                   QStringLiteral("Warning: QSslSocket::waitForDisconnected() is not allowed in UnconnectedState"),
                   QStringLiteral("Debug: Processing state 0"),
                   QStringLiteral("QProcess::~QProcess")}
    , m_seconds([] { return QDateTime::currentSecsSinceEpoch(); })
{
    connect(this, &Logger::log, this, &Logger::appendToFile, Qt::QueuedConnection);
    // quit() is thread-safe; a direct call lets stopLogger() end the thread at once.
    connect(this, &Logger::stop, this, &QThread::quit, Qt::DirectConnection);
}

Logger::~Logger()
{
    if (isRunning()) {
        quit();
        wait();
    }
    if (m_file.isOpen())
        m_file.close();
}

void Logger::setSecondsSource(std::function<qint64()> source)
{
    m_seconds = std::move(source);
}

QString Logger::filePath() const
{
    return m_file.isOpen() ? m_file.fileName() : QString();
}

QString Logger::typeName(QtMsgType type)
{
    static const std::array<QString, 5> names = {
        QStringLiteral("Debug"), QStringLiteral("Warning"), QStringLiteral("Critical"),
        QStringLiteral("Fatal"), QStringLiteral("Info")};
    const int index = int(type);
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : names[0];
}

QString Logger::formatEntry(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return QStringLiteral("%1: %2\n(%3)\n\n")
        .arg(typeName(type), maskSecrets(message),
             context.function ? QString::fromUtf8(context.function) : QString());
}

bool Logger::openFile()
{
    QDir dir(m_folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    const QString stem = QStringLiteral("log_") + QString::number(m_seconds());
    // Two runs within one second must not write over each other's log.
    for (int n = 1; n <= 100; ++n) {
        const QString name = (n == 1 ? stem : stem + QLatin1Char('_') + QString::number(n))
                             + QStringLiteral(".txt");
        m_file.setFileName(dir.filePath(name));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!m_file.exists())
            return false;
    }
    return false;
}

void Logger::appendToFile(const QString &entry)
{
    for (const QString &noise : qAsConst(m_ignoreList)) {
        if (entry.contains(noise))
            return;
    }
    if (!m_file.isOpen() && !openFile())
        return;
    m_file.write(toLatin1Lossy(maskSecrets(entry)));
    m_file.flush();
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString masked = maskSecrets(message);
    if (Logger *logger = currentLogger.load(std::memory_order_acquire)) {
        const QString entry = Logger::formatEntry(type, context, masked);
        // A fatal message ends the process in the previous handler, before a
        // queued entry could be written: write it now when this thread owns
        // the file.
        if (type == QtFatalMsg && logger->thread() == QThread::currentThread())
            logger->appendToFile(entry);
        else
            emit logger->log(entry);
    }
    if (previousMessageHandler)
        previousMessageHandler(type, context, masked);
}

QString logFolderPath()
{
    return dataPath() + QStringLiteral("Logs/");
}

void startLogger()
{
    startLogger(logFolderPath());
}

void startLogger(const QString &logFolder)
{
    if (currentLogger.load())
        return;
    auto *logger = new Logger(logFolder);
    logger->start();
    currentLogger.store(logger, std::memory_order_release);
    previousMessageHandler = qInstallMessageHandler(logMessageHandler);
}

void stopLogger()
{
    Logger *logger = currentLogger.load();
    if (!logger)
        return;
    qInstallMessageHandler(previousMessageHandler);
    currentLogger.store(nullptr, std::memory_order_release);
    emit logger->stop();
    logger->wait();
    if (logger->thread() == QThread::currentThread()) {
        // Entries queued just before the stop still reach the file.
        QCoreApplication::sendPostedEvents(logger, QEvent::MetaCall);
        delete logger;
    } else {
        logger->deleteLater();
    }
}

Logger *activeLogger()
{
    return currentLogger.load(std::memory_order_acquire);
}
