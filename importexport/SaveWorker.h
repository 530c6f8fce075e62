#pragma once

#include "document/Document.h"

#include <QObject>
#include <QPixmap>
#include <QString>

/// Writes one lesson package on a worker thread.
///
/// The constructor takes the lesson's snapshot (Document::snapshot) on the
/// GUI thread; save() then writes only that copy, so the live document, its
/// pages and their QML items stay on the GUI thread and may change while the
/// file is written. Move the worker to its thread and run save() there.
class SaveWorker : public QObject
{
    Q_OBJECT

public:
    /// Call on the GUI thread: copies what the save needs of `document`.
    /// `use` says whether `path` is the lesson's file or a transfer copy
    /// (Document::writeSnapshot).
    SaveWorker(const QString &path, Document *document, const QPixmap &thumbnail,
               Document::PackageUse use = Document::PackageUse::LessonFile);

    bool succeeded() const { return m_ok; }
    /// Why the save failed, and what it saved without (valid after finished).
    const SaveReport &report() const { return m_report; }

public slots:
    /// Writes the package; emits progress per page, then finished.
    void save();

signals:
    void progress(int percentage);
    /// Always emitted at the end of save(), with its outcome.
    void finished(bool ok, const QString &error, const QStringList &warnings);

private:
    QString m_path;
    DocumentSnapshot m_snapshot;
    QPixmap m_thumbnail;
    Document::PackageUse m_use;
    SaveReport m_report;
    bool m_ok = false;
};
