#pragma once

#include "online/DownloadableMedia.h"

#include <QByteArray>
#include <QObject>

/// Fetches the content of one item that is downloaded through its source
/// (a cloud file) and keeps the bytes until the next download. GUI thread.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    /// Sets the downloader busy and starts item's download; downloaded()
    /// follows. A null item fails at once (still through downloaded()).
    void download(DownloadableMedia *item);

    /// True from download() until downloaded() was emitted.
    bool isBusy() const { return m_busy; }
    /// Whether the last download delivered the content.
    bool succeeded() const { return m_ok; }
    /// The bytes of the last download (empty after a failure).
    QByteArray data() const { return m_data; }

signals:
    void downloaded();

private:
    void deliver(const QByteArray &data, bool ok);

    QByteArray m_data;
    bool m_busy = false;
    bool m_ok = false;
    /// Counts downloads, so a late answer of an earlier one is dropped.
    quint64 m_number = 0;
};
