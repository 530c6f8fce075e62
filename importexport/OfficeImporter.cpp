/*
 * Turns an Office document into a PDF by running LibreOffice as a child process, with conversions
 * lined up in one queue shared by the importers. convert() checks its input and joins the queue,
 * and the importer at the head runs start(). The run ends in finished() or fail(), which take the
 * importer out of the queue, schedule the next and then emit the outcome. An importer serves a
 * single conversion, since m_done is not cleared again. A static initialiser registers the class
 * as the maker of document converters.
 */
#include "importexport/OfficeImporter.h"

#include "app/DataPaths.h"
#include "importexport/LessonImporter.h"
#include "shapes/media/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

QString g_program;
// Three minutes by default; start() reads it, so a change does not affect a conversion already
// running.
int g_timeoutMs = 180000;

/// Conversions waiting for the office program, oldest first; the first one
/// runs.
QList<QPointer<OfficeImporter>> &queue()
{
    static QList<QPointer<OfficeImporter>> importers;
    return importers;
}

} // namespace

OfficeImporter::OfficeImporter(ShapePtr target, QObject *parent)
    : DocumentConverter(std::move(target), parent)
{
    // With both channels merged, one readAll() in finished() also picks up the error output for
    // the failure message.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &OfficeImporter::finished);
    // QProcess does not emit finished() when the program fails to start, so that case is reported
    // here; after a crash finished() does arrive.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(tr("Cannot find Office"));
    });
}

OfficeImporter::~OfficeImporter()
{
    // If the process ends within this wait, finished() is called and m_running is cleared on that
    // path; the block below covers the case where that did not happen.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    queue().removeAll(this);
    if (m_running)
        QTimer::singleShot(0, [] {
            if (!queue().isEmpty() && queue().first())
                queue().first()->start();
        });
}

QString OfficeImporter::program()
{
    if (!g_program.isEmpty())
        return g_program;
    for (const QString &name : {QStringLiteral("libreoffice"), QStringLiteral("soffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void OfficeImporter::setProgram(const QString &path)
{
    g_program = path;
}

QString OfficeImporter::profileFolder()
{
    const QString folder = dataPath() + QStringLiteral("OfficeProfile");
    QDir().mkpath(folder);
    return folder;
}

int OfficeImporter::timeoutMs()
{
    return g_timeoutMs;
}

void OfficeImporter::setTimeoutMs(int milliseconds)
{
    g_timeoutMs = milliseconds;
}

// True means queued or started, and the result comes by signal; a refusal gives false and an error
// string without a signal. If start() fails at once, conversionFailed is emitted before this call
// returns.
bool OfficeImporter::convert(const QString &sourcePath, const QString &pdfPath)
{
    if (m_running || m_done || queue().contains(this)) {
        setErrorString(tr("A conversion is already running"));
        return false;
    }
    if (!QFileInfo(sourcePath).isFile()) {
        setErrorString(tr("The document %1 does not exist").arg(sourcePath));
        return false;
    }
    if (program().isEmpty()) {
        setErrorString(tr("Cannot find Office"));
        return false;
    }
    // An absolute path never starts with "-", so the office program never
    // takes a file name for one of its options.
    m_source = QFileInfo(sourcePath).absoluteFilePath();
    m_target = pdfPath;
    queue().append(this);
    if (queue().first() == this)
        start();
    return true;
}

void OfficeImporter::start()
{
    if (m_running || m_done)
        return;
    m_running = true;
    m_outputFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelpa-office-XXXXXX"));
    if (!m_outputFolder->isValid()) {
        fail(tr("Cannot make a folder for the conversion"));
        return;
    }
    const QString profile = QUrl::fromLocalFile(profileFolder()).toString();
    const QStringList arguments{QStringLiteral("-env:UserInstallation=") + profile,
                                QStringLiteral("--headless"),
                                QStringLiteral("--norestore"),
                                QStringLiteral("--nolockcheck"),
                                QStringLiteral("--convert-to"),
                                QStringLiteral("pdf"),
                                QStringLiteral("--outdir"),
                                m_outputFolder->path(),
                                m_source};
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_process.kill();
        fail(tr("The conversion took too long"));
    });
    m_timer->start(g_timeoutMs);
    m_process.start(program(), arguments);
}

void OfficeImporter::finished(int exitCode, QProcess::ExitStatus status)
{
    if (m_done)
        return;
    if (m_timer)
        m_timer->stop();
    const QString output = QString::fromLocal8Bit(m_process.readAll()).trimmed();
    // LibreOffice names its output after the source without the last suffix: "plan.v2.docx"
    // becomes "plan.v2.pdf", which is why completeBaseName() is used and not baseName().
    const QString made = m_outputFolder ? m_outputFolder->filePath(QFileInfo(m_source).completeBaseName()
                                                                   + QStringLiteral(".pdf"))
                                        : QString();
    // An exit code of 0 is not taken as proof; the PDF must also exist and hold data.
    if (status != QProcess::NormalExit || exitCode != 0 || !QFileInfo(made).isFile() || QFileInfo(made).size() == 0) {
        fail(output.isEmpty() ? tr("The office program could not convert the document")
                              : tr("The office program could not convert the document: %1").arg(output));
        return;
    }
    // The reserved target is replaced only by the finished PDF.
    QFile::remove(m_target);
    // Neither call overwrites an existing file, so the old target has to be gone first.
    if (!QFile::rename(made, m_target) && !QFile::copy(made, m_target)) {
        fail(tr("Cannot write %1").arg(m_target));
        return;
    }
    m_done = true;
    m_running = false;
    setErrorString(QString());
    startNextQueued();
    emit conversionDone(m_target, target());
}

// The first outcome wins: after a timeout, the finished signal caused by the kill finds m_done set
// and is ignored.
void OfficeImporter::fail(const QString &why)
{
    if (m_done)
        return;
    m_done = true;
    m_running = false;
    if (m_timer)
        m_timer->stop();
    setErrorString(why);
    qWarning("Office conversion of %s failed: %s", qPrintable(m_source), qPrintable(why));
    startNextQueued();
    emit conversionFailed(target());
}

// The next conversion starts from the event loop and not inside this call, so the outcome of this
// one is emitted first. Using the importer as the timer's context drops the call if it is deleted
// meanwhile.
void OfficeImporter::startNextQueued()
{
    queue().removeAll(this);
    queue().removeAll(nullptr);
    if (!queue().isEmpty()) {
        QPointer<OfficeImporter> next = queue().first();
        QTimer::singleShot(0, next, [next] {
            if (next)
                next->start();
        });
    }
}

namespace {
[[maybe_unused]] const bool makerInstalled = [] {
    // Office records of legacy lessons convert at once in a package import,
    // not in the batch import of the whole legacy database.
    PdfDocument::setLegacyConvertsAtOnce([] { return LessonImporter::importingLegacyPackage(); });
    DocumentConverter::setMaker([](ShapePtr target, QObject *parent) -> DocumentConverter * {
        return new OfficeImporter(std::move(target), parent);
    });
    return true;
}();
} // namespace
