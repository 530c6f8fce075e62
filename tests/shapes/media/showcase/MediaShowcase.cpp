// Pictures and PDF documents in a real lesson window, for looking at under
// Xvfb. A program to look at, not a test:
//   media_showcase pdf <file.pdf> <lesson.klp> <out folder>
//       places the PDF, turns to page 3, annotates pages 1 and 3, saves
//   media_showcase reopen <lesson.klp> <out folder>
//       opens the lesson in a fresh window, shows pages 3 and 1, exports it
//   media_showcase docx <file.docx> <out folder>
//       places an Office file: the progress animation, then the page
//   media_showcase gif <file.gif> <out folder>    two shots 1.3 s apart
//   media_showcase erase <photo> <out folder>     a photo erased across
// Every step writes a screenshot (<out folder>/<name>.png) and a line on stdout.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"

#include <QQuickItem>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

QString g_out;

void shot(QWidget &window, const QString &name)
{
    // A picture for the eye, not a verdict.
    QTest::qWait(300); // the scene's frame and the shapes' fades end before the screen is taken
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    // The screen's pixels: the QML scene under the canvas included.
    QGuiApplication::primaryScreen()->grabWindow(window.winId()).save(path);
    std::printf("shot %s\n", qPrintable(path));
    std::fflush(stdout);
}

std::shared_ptr<Scribble> stroke(Canvas *canvas, QPointF from, QPointF to, QColor colour)
{
    auto s = std::make_shared<Scribble>(canvas);
    Shape *shape = s.get();
    shape->setLineColor(colour);
    for (int i = 0; i <= 40; ++i)
        s->addPoint(from + (to - from) * (i / 40.0) + QPointF(0, 8 * std::sin(i / 4.0)), 8);
    s->finish(s);
    s->setLineWidth(8);
    return s;
}

std::shared_ptr<PdfDocument> firstPdf(Canvas *canvas)
{
    for (const ShapePtr &shape : canvas->page()->shapes()) {
        if (auto pdf = std::dynamic_pointer_cast<PdfDocument>(shape))
            return pdf;
    }
    return nullptr;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: media_showcase pdf|reopen|docx|gif|erase <file> [<lesson>] <out folder>\n");
        return 2;
    }
    const QString mode = args.at(1);
    g_out = args.last();

    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    Canvas *canvas = window.canvas();
    ShapeFactory factory(canvas);

    if (mode == QLatin1String("pdf")) {
        auto pdf = std::dynamic_pointer_cast<PdfDocument>(factory.createShapeFromFile(args.at(2)));
        if (!pdf)
            return 1;
        pdf->setCenter(QPointF(700, 500));
        pdf->setSize(QSizeF(560, 800));
        canvas->addShape(pdf);
        pdf->showPage(0);
        shot(window, QStringLiteral("pdf-placed-page1"));
        const QRectF b = pdf->boundingRect();
        pdf->addChild(stroke(canvas, b.topLeft() + QPointF(60, 150), b.topRight() + QPointF(-60, 150), Qt::red), true);
        pdf->nextPage();
        pdf->nextPage();
        const QRectF c = pdf->boundingRect();
        pdf->addChild(stroke(canvas, c.bottomLeft() + QPointF(60, -150), c.bottomRight() + QPointF(-60, -150),
                             Qt::blue),
                      true);
        shot(window, QStringLiteral("pdf-page3-annotated"));
        pdf->previousPage();
        pdf->previousPage();
        shot(window, QStringLiteral("pdf-page1-annotated"));
        pdf->nextPage();
        pdf->nextPage();
        QString error;
        const bool saved = window.document()->save(args.at(3), QPixmap(), &error);
        std::printf("saved %s: %s %s (page %d of %d)\n", qPrintable(args.at(3)), saved ? "ok" : "FAILED",
                    qPrintable(error), pdf->currentPage() + 1, pdf->pageCount());
        return saved ? 0 : 1;
    }
    if (mode == QLatin1String("reopen")) {
        if (!window.loadLesson(args.at(2), nullptr, false))
            return 1;
        canvas = window.canvas();
        auto pdf = firstPdf(canvas);
        if (!pdf)
            return 1;
        std::printf("reopened: page %d of %d, annotations on pages 1 and 3: %d and %d\n", pdf->currentPage() + 1,
                    pdf->pageCount(), int(pdf->pageChildren(0).size()), int(pdf->pageChildren(2).size()));
        shot(window, QStringLiteral("reopened-page3"));
        pdf->showPage(0);
        shot(window, QStringLiteral("reopened-page1"));
        QString error;
        const bool ok = pdf->exportPdf(g_out + QStringLiteral("/exported.pdf"), &error);
        std::printf("exported: %s %s\n", ok ? "ok" : "FAILED", qPrintable(error));
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("docx")) {
        auto pdf = std::dynamic_pointer_cast<PdfDocument>(factory.createShapeFromFile(args.at(2)));
        if (!pdf)
            return 1;
        canvas->insertShapeAtNextPosition(pdf);
        pdf->setCenter(QPointF(700, 500));
        pdf->updateQuickItem(true);
        shot(window, QStringLiteral("docx-converting"));
        std::printf("while converting: %s, progress item %s, frame %.0f x %.0f at (%.0f, %.0f)\n",
                    pdf->isConverting() ? "converting" : "done",
                    pdf->progressItem() && pdf->progressItem()->parentItem() ? "shown" : "not shown",
                    pdf->frameSize().width(), pdf->frameSize().height(), pdf->center().x(), pdf->center().y());
        if (QQuickItem *item = pdf->progressItem())
            std::printf("  item at (%.0f, %.0f) %.0f x %.0f, z %.1f, visible %d, opacity %.2f, parent %s\n", item->x(),
                        item->y(), item->width(), item->height(), item->z(), item->isVisible(), item->opacity(),
                        qPrintable(item->parentItem()->objectName()));
        const bool converted = waitFor([&] { return !pdf->isConverting(); }, 180000);
        pdf->setCenter(QPointF(700, 500));
        pdf->shrinkToFit(2000, 2000);
        shot(window, QStringLiteral("docx-converted"));
        std::printf("converted: %s, %d page(s), error \"%s\"\n", converted ? "yes" : "no", pdf->pageCount(),
                    qPrintable(pdf->errorText()));
        return converted && pdf->hasDocument() ? 0 : 1;
    }
    if (mode == QLatin1String("gif")) {
        ShapePtr gif = factory.createShapeFromFile(args.at(2));
        auto image = std::dynamic_pointer_cast<Image>(gif);
        if (!image)
            return 1;
        image->setCenter(QPointF(700, 500));
        image->scaleToFit(QSize(600, 600));
        canvas->addShape(image);
        shot(window, QStringLiteral("gif-1"));
        QTest::qWait(1000); // the animation's own time: a second on, another frame shows
        shot(window, QStringLiteral("gif-2"));
        std::printf("animated: %s\n", image->isAnimated() ? "yes" : "no");
        return 0;
    }
    if (mode == QLatin1String("erase")) {
        auto image = std::dynamic_pointer_cast<Image>(factory.createShapeFromFile(args.at(2)));
        if (!image)
            return 1;
        image->setCenter(QPointF(700, 500));
        image->scaleToFit(QSize(900, 700));
        canvas->addShape(image);
        shot(window, QStringLiteral("photo"));
        QVector<QPointF> trail;
        for (int i = 0; i <= 60; ++i)
            trail << QPointF(350 + i * 12, 300 + 200 * std::sin(i / 9.0) + i * 4);
        const auto result = image->erase(trail, 40);
        if (!result || result->isEmpty())
            return 1;
        canvas->discardShape(image);
        canvas->addShape(result->first());
        shot(window, QStringLiteral("photo-erased"));
        return 0;
    }
    return 2;
}
