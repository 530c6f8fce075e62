#pragma once

#include "shapes/media/DocumentConverter.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;
class QTimer;

/// Converts Office documents (Word, PowerPoint, Excel, OpenDocument) to PDF
/// with LibreOffice, started as a program with its argument list:
/// "--headless --convert-to pdf --outdir <folder> <file>", with a profile
/// folder of its own (-env:UserInstallation) so that an office suite the
/// teacher has open neither blocks nor receives the conversion. The profile
/// is kept between conversions (the first one makes it); conversions run one
/// after the other, since one profile serves one office process at a time.
///
/// The result is written next to nothing else: the office program writes
/// into a private folder, from which the PDF is moved onto the target path
/// only when it is complete. A conversion that takes longer than
/// timeoutMs() is stopped and fails. GUI thread.
class OfficeImporter : public DocumentConverter
{
    Q_OBJECT

public:
    OfficeImporter(ShapePtr target, QObject *parent);
    ~OfficeImporter() override;

    bool convert(const QString &sourcePath, const QString &pdfPath) override;

    /// The office program: the setting made with setProgram(), else
    /// "libreoffice" or "soffice" from PATH; empty when there is none.
    static QString program();
    static void setProgram(const QString &path);
    /// The profile folder the office program uses (made when missing).
    static QString profileFolder();
    static int timeoutMs();
    static void setTimeoutMs(int milliseconds);

private:
    void start();
    void finished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &why);
    void startNextQueued();

    QString m_source;
    QString m_target;
    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_outputFolder;
    QTimer *m_timer = nullptr;
    bool m_running = false;
    bool m_done = false;
};
