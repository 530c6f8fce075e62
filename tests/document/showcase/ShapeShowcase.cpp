// A page with a selected, rotated picture shape: its frame, handles, lock
// buttons and link and full-screen buttons. A program to look at, not a test:
//   shape_showcase [--shot out.png]

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();

    Canvas canvas;
    canvas.resize(900, 600);
    canvas.setScaleLocked(true);
    canvas.setRotationLocked(true);
    auto page = std::make_shared<Page>();
    canvas.setPage(page);

    QPixmap picture(320, 200);
    {
        // The inner scope ends the painter before the pixmap is handed to the shape.
        QPainter p(&picture);
        QLinearGradient sky(0, 0, 0, 200);
        sky.setColorAt(0, QColor(80, 150, 230));
        sky.setColorAt(1, QColor(200, 230, 255));
        p.fillRect(picture.rect(), sky);
        p.setBrush(QColor(60, 160, 70));
        p.setPen(Qt::NoPen);
        // The ellipse spans y 130 to 290 and x -60 to 380, so the 320 x 200 picture cuts it down
        // to a hill along the lower edge.
        p.drawEllipse(QRectF(-60, 130, 440, 160));
        p.setBrush(QColor(255, 210, 60));
        p.drawEllipse(QRectF(230, 25, 50, 50));
    }
    auto shape = std::make_shared<Image>(picture, &canvas);
    shape->setCenter(QPointF(450, 300));
    shape->setAngle(-15);
    shape->setLink(QStringLiteral("https://example.org/lesson"));
    page->addShape(shape);
    shape->activateControlButton(Shape::scaleUnlockButtonId);
    canvas.selectShape(shape, false);

    const QStringList args = app.arguments();
    const int shot = args.indexOf(QStringLiteral("--shot"));
    canvas.show();
    // A --shot without a path after it is ignored, and the window stays open as in a plain run.
    if (shot >= 0 && shot + 1 < args.size()) {
        // The timer can fire only once app.exec() runs; the 300 ms give the shown canvas time to
        // paint before it is grabbed, and quitting then ends the program without a user.
        QTimer::singleShot(300, &canvas, [&canvas, path = args.at(shot + 1)] {
            canvas.grab().save(path);
            QApplication::quit();
        });
    }
    return app.exec();
}
