#pragma once

#include <QQuickWidget>

/// The host of the canvas's QML scene. It registers the image provider
/// "PixmapProvider" on its own engine, so every host serves the shapes' and
/// overlays' textures, and it can render a pending frame at once instead of
/// waiting for its update timer (renderNow). GUI thread only.
class QuickWidget : public QQuickWidget
{
    Q_OBJECT

public:
    explicit QuickWidget(QWidget *parent = nullptr);
    QuickWidget(const QUrl &source, QWidget *parent = nullptr);

    /// Renders the pending frame now by delivering the widget's own 5 ms
    /// update timer at once. Throttled, nothing happens within 12 ms of the
    /// last timer event; without a pending update nothing happens either.
    void renderNow(bool throttled);

    /// Clock::nowMs() of the last timer event the widget received, 0 before.
    qint64 lastTimerEventTime() const { return m_lastTimerEventTime; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void addImageProvider();

    qint64 m_lastTimerEventTime = 0;
};
