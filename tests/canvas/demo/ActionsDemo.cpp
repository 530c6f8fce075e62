// The shape actions end to end in a lesson window, for a look by eye and for
// a second process (actions_demo.sh runs it):
//   actions_demo write <folder>  exports a picture as PNG and a PDF shape as
//       PDF into <folder>, prints the picture into <folder>/printed.pdf,
//       deletes a shape, changes the page while it fades, saves
//       <folder>/lesson.klp and prints what it did;
//   actions_demo read <lesson>   prints "shapes <n>" for the lesson's first page.
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/MainWindow.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "ui/ModalDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextStream>
#include <QWindow>

#include <functional>

namespace {

// Runs events until `done` holds (30 s at most: a hang).
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool writeTwoPagePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRectF(0, 0, 595, 842), Qt::white);
        painter.fillRect(QRectF(60, 60, 200, 120), page == 0 ? Qt::red : Qt::blue);
        QFont font;
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(QRectF(0, 300, 595, 100), Qt::AlignCenter, QStringLiteral("Page %1").arg(page + 1));
    }
    return painter.end();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    if (args.at(1) == QLatin1String("read")) {
        Document lesson;
        if (!lesson.load(args.at(2)))
            return 1;
        out << "shapes " << lesson.pageAt(0)->shapes().size() << "\n";
        return 0;
    }
    const QString folder = args.at(2);
    setExportLocation(folder);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    if (!waitUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return 1;
    Canvas *canvas = window.canvas();
    Document *lesson = window.document();
    const PagePtr first = canvas->page();
    lesson->insertPage(1, std::make_shared<Page>());

    QPixmap picture(320, 200);
    picture.fill(QColor(40, 160, 80));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(160, 0, 160, 200), QColor(30, 90, 200));
    }
    auto image = std::make_shared<Image>(picture, canvas);
    image->setCenter(QPointF(300, 250));
    canvas->addShape(image);
    canvas->exportShape(image);

    const QString source = QDir(folder).filePath(QStringLiteral("source.pdf"));
    if (!writeTwoPagePdf(source))
        return 1;
    auto pdf = std::make_shared<PdfDocument>(source, canvas);
    pdf->setCenter(QPointF(700, 300));
    canvas->addShape(pdf);
    CanvasShapeActions::exportPdfDocument(canvas, pdf);

    const QString printed = QDir(folder).filePath(QStringLiteral("printed.pdf"));
    ModalDialogs::setRunner([printed](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(printed);
        return int(QDialog::Accepted);
    });
    canvas->printShape(image);
    ModalDialogs::setRunner({});

    // Delete the picture and turn the page while it fades (its fade takes
    // Canvas::deleteFadeMs; the page turns at once).
    canvas->deleteShape(image);
    out << "fading " << canvas->pendingDeleteCount() << "\n";
    window.changePage(1);
    window.changePage(0);
    out << "after page change: fading " << canvas->pendingDeleteCount() << ", shapes " << first->shapes().size()
        << "\n";
    const QString path = QDir(folder).filePath(QStringLiteral("lesson.klp"));
    out << (lesson->save(path, QPixmap()) ? "saved " : "not saved ") << path << "\n";
    for (const QString &name : QDir(folder).entryList({QStringLiteral("kelpa_*")}, QDir::Files))
        out << "exported " << name << "\n";
    out.flush();
    return 0;
}
