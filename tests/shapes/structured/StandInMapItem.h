#pragma once

// A stand-in for Qt Location's Map item with the properties and the pan
// method the map shape uses; it writes down what reaches it. The Map item
// itself needs OpenGL, so the routing tests run against this one offscreen.

#include <QGeoCoordinate>
#include <QPoint>
#include <QQuickItem>
#include <QTouchEvent>
#include <QVector>

class StandInMapItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double minimumZoomLevel MEMBER minimumZoomLevel CONSTANT)
    Q_PROPERTY(double maximumZoomLevel MEMBER maximumZoomLevel CONSTANT)
    Q_PROPERTY(double tilt MEMBER tilt)
    Q_PROPERTY(QGeoCoordinate center MEMBER center)

public:
    struct Received {
        QEvent::Type type;
        QList<QPointF> positions; ///< touch points in this item's coordinates
    };

    double zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(double zoom)
    {
        if (zoom == m_zoomLevel)
            return;
        m_zoomLevel = zoom;
        emit zoomLevelChanged();
    }

    Q_INVOKABLE void pan(int dx, int dy) { pans << QPoint(dx, dy); }

    double minimumZoomLevel = 2;
    double maximumZoomLevel = 20;
    double tilt = 0;
    QGeoCoordinate center;
    QVector<QPoint> pans;
    QVector<Received> received;

signals:
    void zoomLevelChanged();

protected:
    void touchEvent(QTouchEvent *event) override
    {
        Received r{event->type(), {}};
        for (const QTouchEvent::TouchPoint &point : event->touchPoints())
            r.positions << point.pos();
        received << r;
        event->accept();
    }

private:
    double m_zoomLevel = 0;
};
