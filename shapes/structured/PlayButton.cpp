/*
 * Draws a two-state button and toggles the activity of the canvas it lies on. Nothing is cached:
 * painting, tapping and the lock test each ask the canvas for the running state, so a state change
 * needs no more than a redraw. Without a canvas the button draws nothing, ignores taps and counts
 * as locked.
 */
#include "shapes/structured/PlayButton.h"

#include "app/StyleConstants.h"
#include "canvas/Canvas.h"
#include "document/ShapeFactory.h"
#include "ui/IconSet.h"

#include <QFont>
#include <QPainter>

PlayButton::PlayButton(QObject *parent)
    : FramedShape(parent)
{
}

PlayButton::PlayButton(const PlayButton &other)
    : FramedShape(other)
{
}

ShapePtr PlayButton::clone(bool)
{
    return std::make_shared<PlayButton>(*this);
}

QString PlayButton::typeName() const
{
    return QStringLiteral("playButton");
}

void PlayButton::finish(std::shared_ptr<Tool> self)
{
    // Each side is tested alone. If controlButtonSize() were 40, a drag of 300 by 10 would become
    // 300 by 80, and a mere tap 200 by 80. The size is set before the base class finishes the
    // gesture.
    QSizeF size = frameSize();
    if (size.width() < controlButtonSize())
        size.setWidth(defaultWidth);
    if (size.height() < controlButtonSize())
        size.setHeight(defaultHeight);
    setFrameSize(size);
    FramedShape::finish(self);
}

void PlayButton::paint(QPainter *painter)
{
    const QRectF b = boundingRect();
    // A button with a quick item is drawn here only for an export; frames under 5 units on either
    // side are skipped.
    if ((!hasQuickItem() || isExporting()) && b.width() >= 5 && b.height() >= 5)
        paintButton(painter);
}

void PlayButton::paintContent(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::HighQualityAntialiasing);
    paintButton(painter);
}

QRectF PlayButton::itemRect() const
{
    const double w = lineWidth();
    // Grows the frame by a full line width per side: 200 by 80 with a line width of 2 gives 204 by
    // 84.
    return boundingRect().adjusted(-w, -w, w, w);
}

void PlayButton::paintButton(QPainter *painter)
{
    Canvas *c = canvas();
    if (!c)
        return;
    const bool running = c->isActivityRunning();
    const QRectF b = boundingRect();
    painter->save();
    drawIcon(painter, running ? buttonRedIcon : buttonGreenIcon, b);
    QFont font(uiFontFamily);
    font.setPointSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(b, Qt::AlignCenter, running ? tr("Stop") : tr("Play"));
    painter->restore();
}

bool PlayButton::activate(QPointF)
{
    Canvas *c = canvas();
    if (!c)
        return false;
    c->setActivityRunning(!c->isActivityRunning());
    update(true);
    repaint();
    return true;
}

bool PlayButton::creatableByTap() const
{
    return true;
}

bool PlayButton::isLocked() const
{
    Canvas *c = canvas();
    // The canvas is tested first because the running state can't be asked without one.
    if (!c || c->isActivityRunning())
        return true;
    return Shape::isLocked();
}

void PlayButton::activityStateChanged()
{
    update(true);
}

bool PlayButton::canArrange() const
{
    return false;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration playButtonRegistration(QStringLiteral("playButton"), [](QObject *p) -> ShapePtr {
    return std::make_shared<PlayButton>(p);
});
} // namespace
