// Shows a page through the canvas's QML scene for a look by eye: framed
// shapes (pictures), strokes, a group of strokes, a pinned picture and a
// pinned stroke, a selected rotated picture and a background picture
// (--background none|aligned|centred). Whenever the window shows the scene
// laid out at a new size (the first time, and after each resize) and the X
// server holds those pixels, it prints "shown <w>x<h>"; before the first of
// these, "ready <window id>". With --desktop <file>, after each resize it also
// writes the same page as a canvas without QML host paints it (over white),
// for comparison.
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QPixmap swatch(QColor colour, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(QRect(QPoint(2, 2), size - QSize(4, 4)));
    painter.drawLine(0, 0, size.width(), size.height());
    return pixmap;
}

ShapePtr wave(QObject *canvas, QPointF start, QColor colour, double width)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    for (int i = 0; i < 50; ++i)
        stroke->addPoint(start + QPointF(i * 6, 30 * std::sin(i / 5.0)), width);
    stroke->setLineWidth(width);
    stroke->setLineColor(colour);
    return stroke;
}

std::shared_ptr<Image> picture(Canvas *canvas, QColor colour, QRectF frame)
{
    auto image = std::make_shared<Image>(swatch(colour, frame.size().toSize()), canvas);
    image->setFrameSize(frame.size());
    image->setCenter(frame.center());
    return image;
}

// The demo page; its shapes belong to `canvas`.
PagePtr buildPage(Canvas *canvas, const QString &background)
{
    auto page = std::make_shared<Page>();
    if (background != QLatin1String("none")) {
        QPixmap sky(160, 90);
        QPainter painter(&sky);
        QLinearGradient gradient(0, 0, 160, 90);
        gradient.setColorAt(0, QColor(180, 210, 255));
        gradient.setColorAt(1, QColor(255, 230, 180));
        painter.fillRect(sky.rect(), gradient);
        painter.setPen(QPen(Qt::darkGreen, 3));
        painter.drawEllipse(QRect(50, 20, 60, 50));
        painter.end();
        page->setBackgroundImage(sky);
        page->setBackgroundAligned(background == QLatin1String("aligned"));
    }
    auto pinned = picture(canvas, QColor(220, 220, 220), QRectF(40, 40, 500, 300));
    pinned->setPinned(true);
    page->addShape(pinned);
    auto pinnedStroke = wave(canvas, QPointF(60, 200), QColor(120, 120, 120), 14);
    pinnedStroke->setPinned(true);
    page->addShape(pinnedStroke);
    page->addShape(wave(canvas, QPointF(100, 120), Qt::red, 8));
    page->addShape(picture(canvas, QColor(255, 200, 0), QRectF(300, 150, 220, 160)));
    page->addShape(wave(canvas, QPointF(250, 230), Qt::blue, 10));

    auto group = std::make_shared<Container>(canvas);
    group->addChild(wave(canvas, QPointF(600, 420), Qt::darkGreen, 6), false);
    group->addChild(wave(canvas, QPointF(600, 480), Qt::magenta, 6), false);
    group->fitToChildren();
    page->addShape(group);

    auto rotated = picture(canvas, QColor(0, 200, 220), QRectF(700, 120, 240, 150));
    rotated->setAngle(20);
    page->addShape(rotated);
    page->addShape(wave(canvas, QPointF(680, 180), Qt::black, 5));
    return page;
}

class Window : public QuickWidget
{
public:
    Window(const QString &background, const QString &desktopFile)
        : QuickWidget(QUrl(QStringLiteral("qrc:/Root.qml")))
        , m_background(background)
        , m_desktopFile(desktopFile)
    {
        setResizeMode(QQuickWidget::SizeRootObjectToView);
        setClearColor(Qt::white);
        m_document.setBackground(Qt::white);
        m_canvas.setAttribute(Qt::WA_DontShowOnScreen);
        m_canvas.setDocument(&m_document);
        m_canvas.setQuickWidget(this);
        m_page = buildPage(&m_canvas, background);
        m_canvas.setPage(m_page);
        m_canvas.createBackgroundItem();
        m_canvas.selectShape(m_page->shapes().at(m_page->shapes().size() - 2), false);
        m_canvas.redraw();
        m_settle.setInterval(10);
        connect(&m_settle, &QTimer::timeout, this, [this] { announceWhenShown(); });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QuickWidget::resizeEvent(event);
        m_canvas.resize(event->size());
        m_canvas.show();
        if (!m_desktopFile.isEmpty())
            QTimer::singleShot(300, this, [this] { writeDesktopPicture(); });
        m_settle.start();
    }

private:
    // Whether the scene has asked for a frame that is not rendered yet
    // (QQuickWidget's 5 ms update timer runs).
    bool framePending()
    {
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(this);
        return std::any_of(timers.cbegin(), timers.cend(), [](const auto &timer) { return timer.interval == 5; });
    }

    // Once the window is exposed and the scene has rendered every frame its
    // layout at this size asked for: paints that frame into the window, waits
    // until the X server has it (a round trip) and says so.
    void announceWhenShown()
    {
        if (!windowHandle() || !windowHandle()->isExposed() || framePending())
            return;
        m_settle.stop();
        repaint();
        QGuiApplication::sync();
        if (!m_announced) {
            m_announced = true;
            std::printf("ready %llu\n", static_cast<unsigned long long>(winId()));
        }
        std::printf("shown %dx%d\n", width(), height());
        std::fflush(stdout);
    }

    // The same page painted by a canvas without QML host.
    void writeDesktopPicture()
    {
        Canvas desktop;
        desktop.setAttribute(Qt::WA_DontShowOnScreen);
        desktop.resize(size());
        desktop.show();
        PagePtr copy = buildPage(&desktop, QStringLiteral("none"));
        desktop.setPage(copy);
        desktop.selectShape(copy->shapes().at(copy->shapes().size() - 2), false);
        QImage picture(size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        desktop.paintInteractionLayer(&painter, desktop.rect());
        painter.end();
        picture.save(m_desktopFile);
        std::printf("desktop %dx%d\n", width(), height());
        std::fflush(stdout);
        desktop.setPage(nullptr);
    }

    QString m_background;
    QString m_desktopFile;
    Document m_document;
    Canvas m_canvas;
    PagePtr m_page;
    QTimer m_settle;
    bool m_announced = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString background = QStringLiteral("centred");
    QString desktopFile;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--background"))
            background = args[i + 1];
        if (args[i] == QLatin1String("--desktop"))
            desktopFile = args[i + 1];
    }
    Window window(background, desktopFile);
    window.setWindowTitle(QStringLiteral("scene demo"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
