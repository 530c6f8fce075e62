#include "ui/RoundedScrollbar.h"

#include "app/StyleConstants.h"

#include <QPainter>

namespace {

constexpr int trackInset = 9;
constexpr int barThickness = 32;

} // namespace

RoundedScrollbar::RoundedScrollbar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    if (orientation == Qt::Vertical)
        setMinimumWidth(barThickness);
    else
        setMinimumHeight(barThickness);
}

QRect RoundedScrollbar::trackRect() const
{
    if (orientation() == Qt::Vertical)
        return rect().adjusted(trackInset, 0, -trackInset, 0);
    return rect().adjusted(0, trackInset, 0, -trackInset);
}

QRect RoundedScrollbar::handleRect() const
{
    // 64-bit products: a long list's range times the track length can pass int.
    const qint64 total = qint64(maximum()) - minimum() + pageStep();
    if (total <= 0)
        return {};
    // Measured from the minimum, so a range that does not start at 0 still
    // puts the handle inside the track.
    const qint64 offset = qint64(value()) - minimum();
    QRect handle = trackRect();
    if (orientation() == Qt::Vertical) {
        const qint64 length = handle.height();
        const int top = int(offset * length / total) + handle.top();
        handle.setHeight(int(pageStep() * length / total));
        handle.moveTop(top);
    } else {
        const qint64 length = handle.width();
        const int left = int(offset * length / total) + handle.left();
        handle.setWidth(int(pageStep() * length / total));
        handle.moveLeft(left);
    }
    return handle;
}

void RoundedScrollbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const bool vertical = orientation() == Qt::Vertical;
    const int trackRadius = vertical ? 7 : 4;
    painter.setBrush(scrollTrackColor);
    painter.drawRoundedRect(trackRect(), trackRadius, trackRadius);

    const QRect handle = handleRect();
    if (handle.isNull())
        return;
    painter.setBrush(scrollHandleColor);
    painter.drawRoundedRect(handle, 7, 7);
}
