#pragma once

// A canvas with a QML scene, a document and a page (1000 x 800), and touch
// events built the way the canvas hands them to a shape that captured them
// (widget and scene positions alike).

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "ui/PointerEvent.h"

#include <QMap>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>

struct MapScene
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();

    MapScene()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1000, 800);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(1000, 800);
        canvas.setPage(page);
    }
};

/// One contact of a touch event.
struct Finger {
    int id;
    Qt::TouchPointState state;
    QPointF pos;
};

/// Builds touch events whose points remember their press and previous
/// positions, as Qt gives them.
struct TouchFeed
{
    QTouchDevice *device = QTest::createTouchDevice();
    QMap<int, QPointF> starts;
    QMap<int, QPointF> lasts;

    QTouchEvent event(QEvent::Type type, const QList<Finger> &fingers)
    {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (const Finger &f : fingers) {
            QTouchEvent::TouchPoint p(f.id);
            p.setState(f.state);
            if (f.state == Qt::TouchPointPressed)
                starts[f.id] = lasts[f.id] = f.pos;
            p.setStartPos(starts.value(f.id, f.pos));
            p.setLastPos(lasts.value(f.id, f.pos));
            p.setPos(f.pos);
            p.setStartScenePos(starts.value(f.id, f.pos));
            p.setLastScenePos(lasts.value(f.id, f.pos));
            p.setScenePos(f.pos);
            p.setScreenPos(f.pos);
            lasts[f.id] = f.pos;
            states |= f.state;
            points << p;
        }
        return QTouchEvent(type, device, Qt::NoModifier, states, points);
    }
};
