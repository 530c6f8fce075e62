// Writes a lesson for trying the video magnifier by hand: one page with the
// given video (640 x 360, centred at (420, 300)) whose magnifier is shown
// inside it. The education edition offers no magnifier control, so the
// magnifier comes with the lesson.
//
//     magnifier_lesson <video file> <lesson.klp>
//
// Then `KelpaLumo <lesson.klp>`: pressing on the circle and dragging takes it
// out beside the video; dropping it on the video puts it back.

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Video.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: magnifier_lesson <video file> <lesson.klp>\n";
        return 2;
    }
    Document document;
    QuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
    quick.resize(1280, 800);
    Canvas canvas;
    canvas.setDocument(&document);
    canvas.setQuickWidget(&quick);
    canvas.resize(1280, 800);
    auto page = std::make_shared<Page>(&document);
    canvas.setPage(page);
    auto video = std::make_shared<Video>(QString::fromLocal8Bit(argv[1]), &canvas);
    video->setCenter(QPointF(420, 300));
    video->setFrameSize(QSizeF(640, 360));
    page->addShape(video);
    video->toggleMagnifier();
    document.replacePages({page}, 0);
    QString error;
    if (!document.save(QString::fromLocal8Bit(argv[2]), QPixmap(), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    return 0;
}
