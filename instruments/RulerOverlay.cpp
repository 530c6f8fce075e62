#include "instruments/RulerOverlay.h"

#include "instruments/OverlayGeometry.h"
#include "ui/EventTarget.h"
#include "ui/PointerEvent.h"

#include <QJsonObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QTransform>

#include <cmath>

namespace {

/// Positions beyond this many pixels are far off any board; stored values
/// are held inside it so that painting stays in the int range.
constexpr double kMaxStoredCoordinate = 1.0e6;

double readNumber(const QJsonObject &json, const char *key)
{
    const double value = json.value(QLatin1String(key)).toDouble();
    return std::isfinite(value) ? qBound(-kMaxStoredCoordinate, value, kMaxStoredCoordinate) : 0.0;
}

} // namespace

RulerOverlay::RulerOverlay(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
{
    if (parent) {
        const QPoint centre = parent->rect().center();
        m_rulerCenter = QPointF(centre.x(), centre.y() * 7.0 / 6.0);
    }
    connect(&m_recognizer, &GestureRecognizer::panGesture, this, &RulerOverlay::panGesture);
    connect(&m_recognizer, &GestureRecognizer::pinchGesture, this, &RulerOverlay::pinchGesture);
    m_geometry = new OverlayGeometry(this);
}

RulerOverlay::~RulerOverlay() = default;

void RulerOverlay::setRulerCenter(const QPointF &centre)
{
    m_rulerCenter = centre;
    update();
}

void RulerOverlay::setAngle(double degrees)
{
    m_angle = degrees;
    update();
}

void RulerOverlay::save(QJsonObject &json)
{
    json.insert(QStringLiteral("x"), m_rulerCenter.x());
    json.insert(QStringLiteral("y"), m_rulerCenter.y());
    json.insert(QStringLiteral("width"), width());
    json.insert(QStringLiteral("height"), height());
    json.insert(QStringLiteral("angle"), m_angle);
}

void RulerOverlay::load(const QJsonObject &json)
{
    m_rulerCenter = QPointF(readNumber(json, "x"), readNumber(json, "y"));
    m_angle = readNumber(json, "angle");
    // Cover this window, not the board the lesson was saved on.
    m_geometry->follow();
}

void RulerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.translate(m_rulerCenter);
    painter.rotate(m_angle);
    painter.translate(-m_rulerCenter);

    const int w = width();
    const double top = m_rulerCenter.y() - bandWidth / 2;
    const double bottom = m_rulerCenter.y() + bandWidth / 2;
    const double pi = 4.0 * std::atan(1.0);
    const double ext = m_angle == 0.0 ? 0.0 : w * std::abs(std::sin(m_angle * pi / 180.0));

    m_lines.clear();
    m_lines.append(QLine(int(-ext), int(top), int(w + ext), int(top)));
    m_lines.append(QLine(int(-ext), int(bottom), int(w + ext), int(bottom)));
    int n = 0;
    for (double x = tickSpacing - ext; x < w + ext; x += tickSpacing, ++n) {
        const int phase = n % 4;
        const int length = phase == 0 ? longTick : phase == 2 ? mediumTick : shortTick;
        m_lines.append(QLine(int(x), int(top), int(x), int(top + length)));
        m_lines.append(QLine(int(x), int(bottom), int(x), int(bottom - length)));
    }
    painter.drawLines(m_lines);
}

void RulerOverlay::pointerPressEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::pointerMoveEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::pointerReleaseEvent(PointerEvent *event)
{
    m_recognizer.processPointerEvent(event);
}

void RulerOverlay::panGesture(TouchState *state, GestureState)
{
    m_rulerCenter += state->pos - state->lastPos;
    update();
}

void RulerOverlay::pinchGesture(const QVector<TouchState *> &, GestureState, double, double angleDelta)
{
    m_angle += angleDelta;
    update();
}

bool RulerOverlay::isOnBand(const QPointF &point) const
{
    QTransform back;
    back.translate(m_rulerCenter.x(), m_rulerCenter.y());
    back.rotate(-m_angle);
    back.translate(-m_rulerCenter.x(), -m_rulerCenter.y());
    const double y = back.map(point).y();
    return y > m_rulerCenter.y() - bandWidth / 2 && y < m_rulerCenter.y() + bandWidth / 2;
}

bool RulerOverlay::allPointsOnBand(const QTouchEvent *event) const
{
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        if (!isOnBand(point.pos()))
            return false;
    }
    return true;
}

EventTarget *RulerOverlay::targetUnder(const QPointF &point) const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    QPoint at = mapToParent(point.toPoint());
    QWidget *found = nullptr;
    QWidget *container = parent;
    for (;;) {
        QWidget *hit = nullptr;
        const QObjectList &children = container->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto *child = qobject_cast<QWidget *>(*it);
            if (!child || child == this || child->isHidden() || !child->geometry().contains(at))
                continue;
            hit = child;
            break;
        }
        if (!hit)
            break;
        found = hit;
        at = hit->mapFromParent(at);
        container = hit;
    }
    return dynamic_cast<EventTarget *>(found);
}
