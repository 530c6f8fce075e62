#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

/// Decodes the start screen's pictures on the global thread pool, so that a
/// large photo never stalls the GUI thread (and with it the water's 30 ms
/// ticks and the hold gesture's timers). Each load() replaces the one before:
/// only the latest request's picture is delivered, through the callback given
/// at construction, on the GUI thread. The picture comes at `target` pixels
/// (stretched), or null when the file does not decode. GUI thread only.
class SlidePictureLoader : public QObject
{
    Q_OBJECT

public:
    using Delivery = std::function<void(const QImage &)>;

    SlidePictureLoader(Delivery delivery, QObject *parent = nullptr);
    ~SlidePictureLoader() override;

    /// Starts decoding `path` for `target`, converted to `format` unless that
    /// is Format_Invalid; a load still running is dropped.
    void load(const QString &path, QSize target, QImage::Format format = QImage::Format_Invalid);
    /// Whether a load is still running (its picture not yet delivered).
    bool isLoading() const { return m_loading; }
    /// Blocks until the running load is done and delivers its picture now.
    void waitForPicture();

private:
    void deliver();

    Delivery m_delivery;
    QFutureWatcher<QImage> *m_watcher = nullptr;
    bool m_loading = false;
};
