#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <functional>

/// The log writer: every message sent to Qt's message system is formatted as
/// "<type>: <text>\n(<function>)\n\n", secrets in it are masked, entries that
/// contain a known noise text are dropped, and the rest is appended as
/// Latin-1 to one file per run, "<logFolder>/log_<seconds>.txt". The file and
/// its folder are made with the first entry that passes the filter.
///
/// Threads: logMessageHandler runs on whichever thread logs; it only formats
/// and queues. The Logger object lives on the thread that made it (the GUI
/// thread), so appendToFile and all file work run there, one entry at a
/// time. The Logger's own thread runs an idle event loop until stop.
class Logger : public QThread
{
    Q_OBJECT

public:
    /// logFolder: where the log file goes (made on the first entry).
    explicit Logger(const QString &logFolder);
    ~Logger() override;

    /// Wall-clock seconds since 1970 used to name the file; tests pass their own.
    void setSecondsSource(std::function<qint64()> source);

    QString logFolder() const { return m_folder; }
    /// Path of the open log file; empty until the first entry was written.
    QString filePath() const;
    const QStringList &ignoreList() const { return m_ignoreList; }

    /// "Debug", "Warning", "Critical", "Fatal" or "Info".
    static QString typeName(QtMsgType type);
    /// One log entry, with secrets masked.
    static QString formatEntry(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);

signals:
    void log(const QString &entry);
    void stop();

public slots:
    /// Filters the entry, masks secrets and appends it; opens the file first
    /// when needed. Failures drop the entry silently (reporting them would
    /// log again); the next entry tries again.
    void appendToFile(const QString &entry);

private:
    bool openFile();

    QString m_folder;
    QFile m_file;
    QStringList m_ignoreList;
    std::function<qint64()> m_seconds;
};

/// Latin-1 bytes of text; each character outside Latin-1 becomes one "?".
QByteArray toLatin1Lossy(const QString &text);

/// The folder of log files and crash reports: dataPath() + "Logs/".
QString logFolderPath();

/// Starts the log writer into logFolder and installs logMessageHandler,
/// keeping the handler it replaces. Does nothing when one already runs.
void startLogger(const QString &logFolder);
/// startLogger(logFolderPath()).
void startLogger();
/// Puts the previous message handler back, writes the entries still queued,
/// ends the writer's thread and deletes the writer. Harmless when none runs.
void stopLogger();
/// The message handler: formats the entry, queues it to the active writer and
/// hands the message (secrets masked) on to the previous handler. A fatal
/// message logged on the writer's own thread is written at once, since the
/// previous handler then ends the process.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
/// The running writer, or null.
Logger *activeLogger();
