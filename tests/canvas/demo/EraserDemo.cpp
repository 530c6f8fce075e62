// A look by eye at the eraser and the colour picker on a canvas with its QML
// scene: draws solid, calligraphic and marker strokes and a line, erases
// across them and writes screenshots before, after and after undo into the
// folder given; then saves the lesson. With --reopen <lesson> it loads a
// lesson in a fresh process and prints every stroke's style, alpha and
// outline size. With --pick it picks a point over a background picture and
// prints the picked and the picture's colour.
// Usage: eraser_demo <folder> | eraser_demo --reopen <lesson> | eraser_demo --pick

#include "canvas/Canvas.h"
#include "canvas/ColorPicker.h"
#include "canvas/Eraser.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

struct Board
{
    Board()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(900, 600);
        quick.show();
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(900, 600);
        canvas.show();
        document.setBackground(Qt::white);
        document.appendPage(page);
        canvas.setPage(page);
    }

    void draw(int lineStyle, double y, QColor colour, int alpha)
    {
        auto s = std::make_shared<Scribble>(&canvas);
        s->setLineStyle(lineStyle);
        Shape *shape = s.get();
        shape->setLineColor(colour);
        shape->setLineAlpha(alpha);
        // As the canvas styles a new stroke before its first point.
        s->setLineWidth(12);
        for (int i = 0; i <= 120; ++i)
            s->addPoint(QPointF(100 + 6 * i, y + 25 * std::sin(i / 8.0)), 12);
        s->finish(s);
        canvas.addShape(s);
    }

    // The grab brings the resting layers up to date and renders the scene.
    void save(const QString &path) { canvas.grabPixmap().save(path); }

    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

int reopen(const QString &path)
{
    Document document;
    QString error;
    if (!document.load(path, &error)) {
        std::printf("load failed: %s\n", qPrintable(error));
        return 1;
    }
    // The lesson page follows the empty first page of a new document.
    for (const ShapePtr &shape : document.pageAt(document.rowCount() - 1)->shapes()) {
        if (auto s = std::dynamic_pointer_cast<Scribble>(shape))
            std::printf("scribble style %d alpha %d points %d erasedShape elements %d\n", s->lineStyle(),
                        s->lineAlpha(), int(s->points().size()), s->erasedShape().elementCount());
        else
            std::printf("%s\n", qPrintable(shape->typeName()));
    }
    return 0;
}

int pick()
{
    Board board;
    QImage picture(90, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            picture.setPixelColor(x, y, QColor(x * 2, y * 4, 120));
    board.page->setBackgroundAligned(true);
    board.page->setBackgroundImage(QPixmap::fromImage(picture));
    board.canvas.createBackgroundItem();
    board.canvas.grabColorPickImage();
    QSignalSpy picked(&board.canvas, &Canvas::colorPicked);
    auto picker = std::make_shared<ColorPicker>(&board.canvas);
    // The picture covers the 900 x 600 canvas scaled by 10: pixel (45, 30)
    // shows at about (455, 305).
    picker->addPoint(QPointF(455, 305), 0);
    picker->finish(picker);
    const QColor got = picked.isEmpty() ? QColor() : picked.first().first().value<QColor>();
    const QColor want = picture.pixelColor(45, 30);
    std::printf("picked %d %d %d, picture %d %d %d\n", got.red(), got.green(), got.blue(), want.red(),
                want.green(), want.blue());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--reopen"))
        return reopen(args.value(2));
    if (args.value(1) == QLatin1String("--pick"))
        return pick();
    const QDir folder(args.value(1, QStringLiteral(".")));

    Board board;
    board.draw(Scribble::SolidLine, 120, Qt::black, 255);
    board.draw(Scribble::Calligraphic, 250, Qt::blue, 255);
    board.draw(Scribble::Marker, 380, Qt::red, 100);
    auto line = std::make_shared<Line>(false, &board.canvas);
    line->addPoint(QPointF(100, 500), 6);
    line->addPoint(QPointF(820, 520), 6);
    line->finish(line);
    board.canvas.addShape(line);
    board.save(folder.filePath(QStringLiteral("before.png")));

    auto eraser = std::make_shared<Eraser>(&board.canvas);
    eraser->setDiameter(Eraser::kLineWidthFactor * board.canvas.lineWidth() / 2);
    for (int i = 0; i <= 40; ++i)
        eraser->addPoint(QPointF(400 + 60 * std::sin(i / 6.0), 40 + 13 * i), 0);
    eraser->finish(eraser);
    board.save(folder.filePath(QStringLiteral("after.png")));
    const QString lesson = folder.filePath(QStringLiteral("erased.kelpa"));
    QString error;
    if (!board.document.save(lesson, QPixmap(), &error))
        std::printf("save failed: %s\n", qPrintable(error));
    reopen(lesson);

    board.document.undo();
    board.save(folder.filePath(QStringLiteral("undone.png")));
    std::printf("shapes after undo: %d\n", int(board.page->shapes().size()));
    return 0;
}
