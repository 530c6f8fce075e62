// A canvas in draw mode with the pen tool, for real X pointer input
// (draw_demo.sh drives it with xdotool). Prints "ready <window id>", then
// "added <type> <line style> <x> <y> <w> <h>" for every finished shape; after
// the second it grabs itself, prints "inked <pixels that are not white>",
// saves the picture when --shot <file> is given and quits.
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QImage>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString shot;
    int style = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (args[i].startsWith(QLatin1String("--pen=")))
            style = args[i].mid(6).toInt();
    }
    QTextStream out(stdout);
    Document document;
    auto page = std::make_shared<Page>();
    document.insertPage(0, page);
    Canvas canvas;
    canvas.setDocument(&document);
    canvas.resize(1024, 768);
    canvas.move(0, 0);
    canvas.setPage(page);
    canvas.setToolMode(ToolMode::Draw);
    canvas.setLineStyle(style);
    canvas.setLineWidth(6);
    canvas.setLineColor(Qt::darkBlue);
    Canvas *view = &canvas;
    canvas.setToolFactory([view]() -> ShapePtr { return std::make_shared<Scribble>(view); });
    int added = 0;
    QObject::connect(page.get(), &Page::shapeAdded, &canvas, [&](ShapePtr shape) {
        const QRect r = shape->boundingRect().toRect();
        out << "added " << shape->typeName() << ' ' << shape->property("lineStyle").toInt() << ' ' << r.x() << ' '
            << r.y() << ' ' << r.width() << ' ' << r.height() << Qt::endl;
        if (++added < 2)
            return;
        QTimer::singleShot(200, &app, [&] {
            const QImage picture = canvas.grab().toImage();
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (picture.pixelColor(x, y).lightness() < 200)
                        ++inked;
                }
            }
            out << "inked " << inked << Qt::endl;
            if (!shot.isEmpty())
                picture.save(shot);
            app.quit();
        });
    });
    canvas.show();
    QTimer::singleShot(300, &app, [&] { out << "ready " << canvas.winId() << Qt::endl; });
    return app.exec();
}
