#include "startscreen/SlideShowWidget.h"

#include "startscreen/SlidePicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

SlideShowWidget::SlideShowWidget(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
{
}

SlideShowWidget::~SlideShowWidget()
{
    delete current;
    delete previous;
}

void SlideShowWidget::setGeometry(const QRect &rect)
{
    QWidget::setGeometry(rect);
}

void SlideShowWidget::setImage(const QString &path)
{
    // Before the widget has its size, decode for the screen it will cover.
    QSize target = size();
    if (target.isEmpty() && QGuiApplication::primaryScreen())
        target = QGuiApplication::primaryScreen()->size();

    delete previous;
    previous = current;
    previousSource = currentSource;
    currentSource = readSlidePicture(path, target);
    current = scaledToWidget(currentSource);
    if (!current)
        current = new QPixmap;
    update();
}

void SlideShowWidget::setTransition(double value)
{
    transition = value;
    update();
}

QPixmap *SlideShowWidget::scaledToWidget(const QImage &source) const
{
    if (source.isNull() || width() <= 0 || height() <= 0)
        return nullptr;
    return new QPixmap(QPixmap::fromImage(
        source.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void SlideShowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (current) {
        delete current;
        current = scaledToWidget(currentSource);
        if (!current)
            current = new QPixmap;
    }
    if (previous) {
        delete previous;
        previous = scaledToWidget(previousSource);
        if (!previous)
            previous = new QPixmap;
    }
}

void SlideShowWidget::paintEvent(QPaintEvent *)
{
    if (!current)
        return;
    QPainter painter(this);
    const QRect area = rect();
    if (previous) {
        if (!previous->isNull())
            painter.drawPixmap(area, *previous);
        painter.setOpacity(transition);
    }
    if (!current->isNull())
        painter.drawPixmap(area, *current);
}
