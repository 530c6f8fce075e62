/*
 * Paints a cross-fade between two pictures that are kept both as decoded images and as pixmaps at
 * the widget's size. A new path shifts the current picture to previous and starts a background
 * load; the loader's callback fills in the current one, and each transition value just triggers a
 * repaint. A resize rebuilds both pixmaps from the kept images.
 */
#include "startscreen/SlideShowWidget.h"

#include "startscreen/SlidePictureLoader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

SlideShowWidget::SlideShowWidget(QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_loader(new SlidePictureLoader([this](const QImage &picture) { pictureLoaded(picture); }, this))
{
}

SlideShowWidget::~SlideShowWidget()
{
    delete current;
    delete previous;
}

void SlideShowWidget::setGeometry(const QRect &rect)
{
    // The qualified call reaches QWidget's own version; an unqualified one would call this
    // override again without end.
    QWidget::setGeometry(rect);
}

void SlideShowWidget::setImage(const QString &path)
{
    // Before the widget has its size, decode for the screen it will cover.
    QSize target = size();
    if (target.isEmpty() && QGuiApplication::primaryScreen())
        target = QGuiApplication::primaryScreen()->size();

    // While a picture is still loading it never showed: the newer one takes
    // its place and the previous picture stays.
    if (!m_loader->isLoading()) {
        // With A previous and B current, loading C drops A and makes B previous. If D arrives
        // before C is decoded, this block is skipped: B stays previous and D takes C's place.
        delete previous;
        previous = current;
        previousSource = currentSource;
        current = nullptr;
    }
    delete current;
    // An empty pixmap rather than a null pointer: painting stops at a null current, which would
    // hide the previous picture during the load.
    current = new QPixmap;
    currentSource = QImage();
    m_loader->load(path, target);
    update();
}

bool SlideShowWidget::isLoading() const
{
    return m_loader->isLoading();
}

void SlideShowWidget::waitForPicture()
{
    m_loader->waitForPicture();
}

void SlideShowWidget::pictureLoaded(const QImage &picture)
{
    currentSource = picture;
    delete current;
    // Scales again only if the widget's size differs from the size the picture was decoded for, as
    // after a resize during the load.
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
    if (source.size() == size())
        return new QPixmap(QPixmap::fromImage(source));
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
        // The previous picture is painted opaque and the current one over it, so 0.25 shows a
        // quarter of the new and three quarters of the old. Without a previous picture the opacity
        // stays 1, whatever the transition.
        painter.setOpacity(transition);
    }
    if (!current->isNull())
        painter.drawPixmap(area, *current);
}
