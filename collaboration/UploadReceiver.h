#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QFile;

// Stores the file parts of one upload from a phone as they stream in: each
// part goes into a new temporary file of the Received folder, and only when
// the whole request has arrived are the parts given their names there (the
// upload's file name, a counter from 1 and the suffix of the type their bytes
// show, e.g. photo.jpg1.jpeg). An upload that is cut off, malformed, larger
// than the limit or stopped leaves nothing behind.
//
// One receiver per request, on the thread that reads its body.
class UploadReceiver
{
public:
    // `fallbackName` names parts that bring no usable file name (the phone
    // user's name); `limit` bounds the bytes of all parts together; `stop`
    // aborts the upload when set; `counter` adds up every byte received.
    UploadReceiver(const QString &folder, const QString &fallbackName, qint64 limit, const std::atomic<bool> *stop,
                   std::atomic<qint64> *counter);
    // Removes whatever was not committed.
    ~UploadReceiver();

    // A new part begins (the previous one ended with its boundary).
    void beginPart(const QString &fileName);
    // Bytes of the current part; false when the upload must stop (limit, stop).
    bool append(const char *data, size_t size);
    // The request ended before it was whole: every part is removed.
    void discard();
    // The request arrived whole: the parts are given their names, in order.
    // Returns the stored paths; `failed` counts parts that could not be stored
    // (their file is removed). Empty parts are passed over.
    QStringList commit(int *failed);

    bool aborted() const { return m_aborted; }

    // The last path component of a phone's file name, without control
    // characters or leading dots; `fallback` (cleaned the same way, else
    // "upload") when nothing is left.
    static QString cleanName(const QString &name, const QString &fallback);

private:
    struct Part {
        QString temporaryPath;
        QString name;
        QByteArray head; // the first bytes, for the type
        qint64 size = 0;
        bool failed = false;
    };
    void closeCurrent();
    bool flushBuffer();

    QString m_folder;
    QString m_fallback;
    qint64 m_limit;
    qint64 m_total = 0;
    const std::atomic<bool> *m_stop;
    std::atomic<qint64> *m_counter;
    QList<Part> m_parts;
    std::unique_ptr<QFile> m_file;
    // civetweb hands the bytes over in pieces of about a kilobyte: they are
    // gathered here (allocated once) and written in large blocks.
    QByteArray m_buffer;
    int m_buffered = 0;
    bool m_aborted = false;
    bool m_finished = false;
};
