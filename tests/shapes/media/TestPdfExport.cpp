#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "tests/PeerCheck.h"
#include "tests/shapes/media/MediaFixtures.h"

#include <QtTest>

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace media_test;

namespace {

const QString kPdftoppm = QStringLiteral("/usr/bin/pdftoppm");

/// The pages of `pdf` as pictures at 72 dpi (one pixel per point), read by
/// poppler's pdftoppm.
QList<QImage> rasterise(const QString &pdf, const QString &folder)
{
    QProcess process;
    const QString prefix = folder + QStringLiteral("/page");
    process.start(kPdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf, prefix});
    QList<QImage> pages;
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return pages;
    QStringList names = QDir(folder).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        pages.append(QImage(folder + QLatin1Char('/') + name));
    return pages;
}

bool isRed(QColor c)
{
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

bool isBlue(QColor c)
{
    return c.blue() > 150 && c.red() < 100;
}

/// A PDF shape on no canvas, its frame half the A4 page (297.5 x 421).
std::shared_ptr<PdfDocument> halfSize(const QString &path)
{
    auto pdf = std::make_shared<PdfDocument>(path, nullptr);
    pdf->setCenter(QPointF(400, 400));
    pdf->setFrameSize(QSizeF(297.5, 421));
    return pdf;
}

/// Files a stroke across the frame at a quarter of its height under page `page`.
ShapePtr annotate(PdfDocument &pdf, int page)
{
    const QRectF b = pdf.boundingRect();
    const ShapePtr line = stroke(b.left() + 20, b.right() - 40, b.top() + b.height() / 4, Qt::blue, 8);
    // addChild files under the page shown.
    pdf.showPage(page);
    pdf.addChild(line, false);
    pdf.showPage(0);
    return line;
}

} // namespace

class TestPdfExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportFillsEveryPage();
    void exportToAnUnwritablePathFails();
    void extractionGivesOnePicturePerPage();
    void captureOfARotatedPage();

private:
    QTemporaryDir m_dir;
    QString m_three;
};

void TestPdfExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_three = m_dir.filePath(QStringLiteral("three.pdf"));
    // Pages of two sizes: the export gives every page the first one's.
    QVERIFY(writePdf(m_three, {a4(), a4(), QSizeF(420, 595)}));
}

void TestPdfExport::exportFillsEveryPage()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(kPdftoppm), "poppler-utils pdftoppm");
    auto pdf = halfSize(m_three);
    QCOMPARE(pdf->pageCount(), 3);
    annotate(*pdf, 1);
    const QString out = m_dir.filePath(QStringLiteral("exported.pdf"));
    QString error;
    QVERIFY2(pdf->exportPdf(out, &error), qPrintable(error));

    QTemporaryDir pages;
    const QList<QImage> images = rasterise(out, pages.path());
    QCOMPARE(images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QImage &page = images[i];
        QCOMPARE(page.size(), QSize(595, 842)); // the first page's size, every page
        // The stroke lies a quarter down the page, on page 2 only.
        QCOMPARE(isBlue(page.pixelColor(200, 842 / 4)), i == 1);
    }
    // The corner mark of each full page lands in the exported page's corner.
    QVERIFY(isRed(images[0].pixelColor(590, 837)));
    QVERIFY(isRed(images[1].pixelColor(590, 837)));
    // The smaller third page keeps its own size in points, from the top-left.
    QVERIFY(isRed(images[2].pixelColor(415, 590)));
    QVERIFY(!isRed(images[2].pixelColor(590, 837)));
}

void TestPdfExport::exportToAnUnwritablePathFails()
{
    auto pdf = halfSize(m_three);
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PDF export")));
    QVERIFY(!pdf->exportPdf(QStringLiteral("/proc/no-such-folder/out.pdf"), &error));
    QVERIFY(!error.isEmpty());

    // A failed export leaves a good file of the same name as it was.
    const QString kept = m_dir.filePath(QStringLiteral("kept.pdf"));
    QVERIFY(QFile::copy(m_three, kept));
    PdfDocument empty(QString(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PDF export")));
    QVERIFY(!empty.exportPdf(kept, &error));
    QCOMPARE(QFileInfo(kept).size(), QFileInfo(m_three).size());
}

void TestPdfExport::extractionGivesOnePicturePerPage()
{
    auto pdf = halfSize(m_three);
    const ShapePtr line = annotate(*pdf, 1);
    const QList<std::shared_ptr<Image>> images = pdf->extractPages();
    QCOMPARE(images.size(), 3);
    for (const auto &image : images)
        QCOMPARE(image->center(), QPointF(200, 200));
    QCOMPARE(images[0]->frameSize(), QSizeF(595 * 0.3, 842 * 0.3));
    QCOMPARE(images[2]->frameSize(), QSizeF(420 * 0.3, 595 * 0.3));
    QCOMPARE(images[1]->picture().size(), QSize(595, 842));
    QVERIFY(images[0]->children().isEmpty());
    QCOMPARE(images[1]->children().size(), 1);

    // The copy lies where the stroke lay, relative to the page.
    const QRectF source = pdf->boundingRect();
    const QRectF target = images[1]->boundingRect();
    const QRectF s = line->boundingRect(), c = images[1]->children().first()->boundingRect();
    QVERIFY(std::abs((c.center().y() - target.top()) / target.height()
                     - (s.center().y() - source.top()) / source.height()) < 0.01);
    QVERIFY(std::abs(c.width() / target.width() - s.width() / source.width()) < 0.02);
    // The shape's own annotation stays.
    QCOMPARE(pdf->pageChildren(1), QList<ShapePtr>{line});
}

void TestPdfExport::captureOfARotatedPage()
{
    const QString five = m_dir.filePath(QStringLiteral("five.pdf"));
    QVERIFY(writePdf(five, {a4(), a4(), a4(), a4(), a4()}));
    auto pdf = halfSize(five);
    annotate(*pdf, 3); // page 4, a quarter down
    // Page 4 shown, the shape turned a quarter with its annotations.
    pdf->showPage(3);
    pdf->rotateBy(90, pdf->center().x(), pdf->center().y());

    bool called = false;
    pdf->capture([&called] { called = true; });
    QVERIFY(called);
    QCOMPARE(pdf->captureEntries().size(), 1);
    const CaptureEntry &entry = pdf->captureEntries().first();
    QCOMPARE(entry.page, 3);
    const QImage overlay = entry.annotatedThumbnail.toImage();
    QCOMPARE(overlay.size(), QSize(595, 842));
    // Upright on the page: across it a quarter down, not down its side.
    QVERIFY(isBlue(overlay.pixelColor(300, 842 / 4)));
    QCOMPARE(overlay.pixelColor(300, 842 * 3 / 4).alpha(), 0);
    QCOMPARE(overlay.pixelColor(595 / 4, 600).alpha(), 0);
    auto image = std::dynamic_pointer_cast<Image>(entry.image);
    QVERIFY(image);
    QCOMPARE(image->children().size(), 1);
    QCOMPARE(image->frameSize(), pdf->frameSize() * 0.6);
    // The picture is upright: its copy of the stroke runs across it.
    const QRectF c = image->children().first()->boundingRect();
    QVERIFY(c.width() > c.height());

    // Without a document nothing is captured and the callback is not called.
    PdfDocument empty(QString(), nullptr);
    called = false;
    empty.capture([&called] { called = true; });
    QVERIFY(!called);
    QVERIFY(empty.captureEntries().isEmpty());
}

QTEST_MAIN(TestPdfExport)
#include "TestPdfExport.moc"
