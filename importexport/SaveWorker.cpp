/*
 * Saves a copied lesson and reports the outcome by signal: the constructor copies the document,
 * save() writes that copy, and finished is emitted whether the write succeeded, failed or threw a
 * standard exception.
 */
#include "importexport/SaveWorker.h"

#include <exception>

SaveWorker::SaveWorker(const QString &path, Document *document, const QPixmap &thumbnail, Document::PackageUse use)
    : m_path(path)
    , m_snapshot(document ? document->snapshot() : DocumentSnapshot())
    , m_thumbnail(thumbnail)
    , m_use(use)
{
}

void SaveWorker::save()
{
    m_report = SaveReport();
    // A lesson without pages is refused before the file at m_path is touched.
    if (m_snapshot.pages.isEmpty()) {
        m_ok = false;
        m_report.error = Document::tr("There was no lesson to save.");
    } else {
        try {
            m_ok = Document::writeSnapshot(m_snapshot, m_path, m_thumbnail,
                                           [this](int percentage) { emit progress(percentage); }, &m_report, {},
                                           m_use);
        } catch (const std::exception &e) {
            m_ok = false;
            m_report.error = Document::tr("Could not save the lesson: %1").arg(QString::fromLocal8Bit(e.what()));
        }
    }
    emit finished(m_ok, m_report.error, m_report.warnings);
}
