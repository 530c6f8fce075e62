// Times the page strip's work: repainting the visible thumbnails of a
// 60-page lesson with 200 shapes a page after one change, and rendering one
// thumbnail of a 1000-shape page. Target: the strip repaint under 16 ms.
#include "BenchSupport.h"

#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTextStream>

namespace {

void fill(Page &page, int count)
{
    QPixmap picture(64, 48);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < count; ++i) {
        auto shape = std::make_shared<Image>(picture, static_cast<QObject *>(nullptr));
        shape->setFrameSize(QSizeF(120, 90));
        shape->setCenter(QPointF(60 + (i * 37) % 1160, 45 + (i * 53) % 630));
        page.addShape(shape);
    }
}

double medianMs(const std::function<void()> &work, int runs)
{
    return BenchSupport::median(BenchSupport::timesMs(runs, work));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    Document document;
    document.setBoardSize(QSize(1280, 720));
    fill(*document.pages().first(), 200);
    for (int i = 1; i < 60; ++i) {
        auto page = std::make_shared<Page>(&document);
        fill(*page, 200);
        document.appendPage(page);
    }
    // The strip shows about six thumbnails at a time.
    const int visible = 6;
    const double strip = medianMs(
        [&] {
            for (int row = 0; row < visible; ++row)
                document.data(document.index(row), Qt::DecorationRole);
        },
        15);
    out << "strip repaint, " << visible << " thumbnails of 200 shapes: " << strip << " ms (target 16 ms)\n";

    Page large(&document);
    fill(large, 1000);
    QPixmap target(Document::thumbnailSize());
    const double one = medianMs(
        [&] {
            QPainter painter(&target);
            large.renderThumbnail(&painter, QSize(1280, 720), QRect(QPoint(0, 0), target.size()));
        },
        15);
    out << "renderThumbnail of 1000 shapes: " << one << " ms\n";
    return 0;
}
