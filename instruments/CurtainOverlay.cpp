/*
 * Covers the widget with a black sheet that a finger can push off along one axis. The sheet is the
 * widget's rectangle moved by m_deltaX and m_deltaY, and painting, the rest test and the decision
 * on release all work from these two offsets. A press chooses the contact to follow and, from
 * exact rest, the axis; moves add to the offset; the release closes the widget, lets the sheet
 * bounce back or leaves it where it is. Moves and the offset setters pass through sheetMoved(),
 * which repaints only what may have changed.
 */
#include "instruments/CurtainOverlay.h"

#include "instruments/OverlayGeometry.h"
#include "ui/Animations.h"
#include "ui/IconSet.h"
#include "ui/PointerEvent.h"
#include "ui/SvgRecolorer.h"

#include <QJsonObject>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSvgRenderer>

#include <array>
#include <cmath>

namespace {

constexpr int kArrowSize = 16;
/// Offsets beyond this many pixels cover nothing of any board; a stored value
/// is held inside it so that painting never leaves the int range.
constexpr double kMaxStoredOffset = 1.0e6;

double readOffset(const QJsonObject &json, const QString &key)
{
    const double value = json.value(key).toDouble();
    // The limit applies before sheetRect() converts the offset to int, where a number out of range
    // would be undefined. A missing key gives 0.
    return std::isfinite(value) ? qBound(-kMaxStoredOffset, value, kMaxStoredOffset) : 0.0;
}

int readCoordinate(const QJsonObject &json, const QString &key)
{
    const double value = json.value(key).toDouble();
    return std::isfinite(value) ? int(qBound(-kMaxStoredOffset, value, kMaxStoredOffset)) : 0;
}

struct Arrow
{
    QPoint corner; ///< top-left corner of its 2s x 2s square
    int turn;      ///< degrees, clockwise
    bool vertical; ///< the top and bottom arrows
};

/// The four arrows of a sheet, each pointing into it.
std::array<Arrow, 4> arrowsOf(const QRect &sheet)
{
    // A square is 32 wide, with a gap of about 16 to its edge. On an 800 x 600 sheet at the origin
    // the centre is (399, 299) and the top arrow's corner (383, 16). The turns follow from the
    // icon pointing up when unturned.
    const QPoint c = sheet.center();
    const int s = kArrowSize;
    return {{{QPoint(c.x() - s, sheet.top() + s), 180, true},
             {QPoint(c.x() - s, sheet.bottom() - 3 * s), 0, true},
             {QPoint(sheet.right() - 3 * s, c.y() - s), 270, false},
             {QPoint(sheet.left() + s, c.y() - s), 90, false}}};
}

} // namespace

CurtainOverlay::CurtainOverlay(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
{
    SvgRecolorer arrow(QStringLiteral(":/icons/svg/up-arrow.svg"));
    m_arrowRenderer = arrow.createRenderer(QStringLiteral("white"), this);
    connect(&m_bounceTimer, &QTimer::timeout, this, &CurtainOverlay::timerTick);
    m_geometry = new OverlayGeometry(this);
}

CurtainOverlay::~CurtainOverlay()
{
    // A running bounce keeps changing this object's offsets, so it must end before they do.
    if (m_bounce)
        m_bounce->stop(); // deletes it
}

void CurtainOverlay::setDeltaX(double value)
{
    // Read before the offset changes, because sheetMoved() compares the old and new rectangles.
    const QRect before = sheetRect();
    m_deltaX = value;
    sheetMoved(before);
}

void CurtainOverlay::setDeltaY(double value)
{
    const QRect before = sheetRect();
    m_deltaY = value;
    sheetMoved(before);
}

bool CurtainOverlay::isAtRest() const
{
    // The divisions are in whole pixels: 800 x 600 gives 53 and 46, so a sheet moved 52 sideways
    // still counts as at rest and one moved 53 does not.
    return std::abs(m_deltaX) < double(width() / 15) && std::abs(m_deltaY) < double(height() / 13);
}

QRect CurtainOverlay::sheetRect() const
{
    return rect().translated(int(m_deltaX), int(m_deltaY));
}

QRect CurtainOverlay::closeRect() const
{
    return QRect(width() - closeSquare, 0, closeSquare, closeSquare);
}

QRegion CurtainOverlay::arrowRegion(const QRect &sheet)
{
    QRegion region;
    // Antialiased edges of the turned icon may reach a pixel outside.
    for (const Arrow &arrow : arrowsOf(sheet))
        region += QRect(arrow.corner, QSize(2 * kArrowSize, 2 * kArrowSize)).adjusted(-2, -2, 2, 2);
    return region;
}

void CurtainOverlay::sheetMoved(const QRect &before)
{
    // Where the two rectangles overlap the sheet is black before and after, so apart from the
    // arrows only the strips that differ need repainting.
    const QRect after = sheetRect();
    // Arrows may appear or disappear with the rest state: both sets are redrawn.
    QRegion dirty = QRegion(before).xored(QRegion(after));
    dirty += arrowRegion(before);
    dirty += arrowRegion(after);
    update(dirty & rect());
}

void CurtainOverlay::save(QJsonObject &json)
{
    json.insert(QStringLiteral("width"), width());
    json.insert(QStringLiteral("height"), height());
    json.insert(QStringLiteral("prevX"), m_prevPos.x());
    json.insert(QStringLiteral("prevY"), m_prevPos.y());
    json.insert(QStringLiteral("deltaX"), m_deltaX);
    json.insert(QStringLiteral("deltaY"), m_deltaY);
    json.insert(QStringLiteral("horizontalDrag"), m_horizontalDrag);
}

void CurtainOverlay::load(const QJsonObject &json)
{
    // The saved size is that of the board it was saved on: the curtain keeps
    // covering this window instead (a missing size would cover nothing).
    m_geometry->follow();
    m_prevPos = QPoint(readCoordinate(json, QStringLiteral("prevX")), readCoordinate(json, QStringLiteral("prevY")));
    m_deltaX = readOffset(json, QStringLiteral("deltaX"));
    m_deltaY = readOffset(json, QStringLiteral("deltaY"));
    // Needed after loading: a press on a displaced sheet keeps this axis instead of choosing a new
    // one.
    m_horizontalDrag = json.value(QStringLiteral("horizontalDrag")).toBool(false);
}

void CurtainOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect sheet = sheetRect();
    painter.fillRect(sheet, Qt::black);

    const bool atRest = isAtRest();
    for (const Arrow &arrow : arrowsOf(sheet)) {
        // A displaced sheet shows just the two arrows of its own axis: for a horizontal drag,
        // those whose `vertical` is false.
        if (!(atRest || arrow.vertical != m_horizontalDrag))
            continue;
        const QRect square(arrow.corner, QSize(2 * kArrowSize, 2 * kArrowSize));
        if (!square.intersects(rect()))
            continue;
        painter.save();
        painter.translate(QRectF(square).center());
        painter.rotate(arrow.turn);
        m_arrowRenderer->render(&painter, QRectF(-kArrowSize, -kArrowSize, 2 * kArrowSize, 2 * kArrowSize));
        painter.restore();
    }

    drawIcon(&painter, windowsCloseIcon, QRectF(closeRect()), Qt::transparent);
}

void CurtainOverlay::pointerPressEvent(PointerEvent *event)
{
    if (event->contactPoints().isEmpty())
        return;
    m_bounceTimer.stop();
    // A finger that catches the bouncing sheet holds it where it is.
    if (m_bounce)
        m_bounce->stop();
    const PointerEvent::ContactPoint *contact = event->contactPoints().first();
    const QPoint pos = contact->pos().toPoint();
    m_prevPos = pos;
    m_contactId = contact->id();
    // Stays false for a press on the close square, so the moves and the release that follow are
    // ignored.
    m_dragging = false;
    if (closeRect().contains(pos)) {
        emit requestClose();
        return;
    }
    m_dragging = true;
    // The axis is chosen only with the sheet exactly at rest; a press on a
    // displaced sheet goes on along the previous axis.
    if (m_deltaX != 0.0 || m_deltaY != 0.0)
        return;
    const QRect r = rect();
    const QPoint c = r.center();
    // Clockwise from the top, so indexes 1 and 3 are right and left. On 800 x 600 a press at (50,
    // 300) is nearest the left middle and selects the horizontal axis; a tie keeps the earlier
    // entry.
    const QPoint middles[] = {QPoint(c.x(), r.top()), QPoint(r.right(), c.y()), QPoint(c.x(), r.bottom()),
                              QPoint(r.left(), c.y())};
    int nearest = 0;
    double nearestDistance = QLineF(pos, middles[0]).length();
    for (int i = 1; i < 4; ++i) {
        const double distance = QLineF(pos, middles[i]).length();
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    m_horizontalDrag = nearest == 1 || nearest == 3;
}

void CurtainOverlay::pointerMoveEvent(PointerEvent *event)
{
    if (!m_dragging)
        return;
    for (const PointerEvent::ContactPoint *contact : event->contactPoints()) {
        if (contact->id() != m_contactId)
            continue;
        const QPoint pos = contact->pos().toPoint();
        const QRect before = sheetRect();
        if (m_horizontalDrag)
            m_deltaX += pos.x() - m_prevPos.x();
        else
            m_deltaY += pos.y() - m_prevPos.y();
        m_prevPos = pos;
        sheetMoved(before);
        return;
    }
}

void CurtainOverlay::pointerReleaseEvent(PointerEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const int w = width();
    const int h = height();
    // On 800 x 600 the curtain closes beyond 746 sideways or 553 up or down. Between the rest
    // range and these limits the sheet stays where it was released.
    if (std::abs(m_deltaX) > double((w * 14) / 15) || std::abs(m_deltaY) > double((h * 12) / 13)) {
        emit closed();
        close();
        return;
    }
    if (isAtRest()) {
        m_bounceTimer.setSingleShot(true);
        m_bounceTimer.start(10);
    }
}

void CurtainOverlay::timerTick()
{
    if (m_deltaX == 0.0 && m_deltaY == 0.0)
        return;
    if (m_bounce)
        m_bounce->stop();
    // Dragging changes one axis at a time, and a new axis needs both offsets at zero, so one
    // animation is enough; should both be set, X goes first.
    const QByteArray property = m_deltaX != 0.0 ? QByteArrayLiteral("deltaX") : QByteArrayLiteral("deltaY");
    const double from = m_deltaX != 0.0 ? m_deltaX : m_deltaY;
    QPropertyAnimation *bounce =
        createPropertyAnimation(this, property, from, 0.0, bounceMs, QEasingCurve::OutBounce);
    m_bounce = bounce;
    bounce->start(QAbstractAnimation::DeleteWhenStopped);
}
