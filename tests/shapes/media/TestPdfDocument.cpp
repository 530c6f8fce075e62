/*
 * Checks how a PDF shape reads, renders, shows, drops, converts, annotates and saves its document.
 * PDFs written into a temporary folder at the start feed the tests, and a fake converter set in
 * place of the real one keeps office programs out of it. Tests that need a scene build a Board,
 * put a shape on its page and compare the pixels or the item in the scene with a separate
 * rendering of the same file. The converter's outcome, the drop delay and the render cap are
 * static, so they are put back after each test. Signals and timers are queued, so the tests run
 * the event loop or move a manual clock before they look at the result.
 */
#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "mainwindow/CommandBarButton.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/LegacyContentItem.h"
#include "document/ShapeFactory.h"
#include "shapes/media/DocumentConverter.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "tests/shapes/media/MediaFixtures.h"

#include <QtTest>

#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPdfDocument>
#include <QQuickItem>
#include "canvas/QuickWidget.h"
#include <QTemporaryDir>

#include <cmath>

using namespace media_test;

namespace {

/// A converter that never starts a program: it fails, succeeds with a given
/// PDF, or stays pending, as the test sets it.
class FakeConverter : public DocumentConverter
{
public:
    enum class Outcome { Pending, Fail, Succeed };
    // Static, because the shape makes its converter itself and a test has no instance to set up.
    // The values must be set before the shape loads its record, since convert() reads them at that
    // moment.
    static Outcome outcome;
    static QString resultPdf;
    // Counts calls of convert() since the last cleanup(), so a test can tell a conversion that was
    // held back (0) from one that was begun (1).
    static int started;

    using DocumentConverter::DocumentConverter;
    // Returns true even for Fail: the conversion counts as started and its failure comes later as
    // a signal. Pending sends no signal at all, so the shape stays in its converting state for as
    // long as the test looks at it.
    bool convert(const QString &, const QString &pdfPath) override
    {
        ++started;
        if (outcome == Outcome::Fail) {
            setErrorString(QStringLiteral("no office"));
            // Queued, so the caller has returned from convert() before the signal arrives, as it
            // would with a real program. With this object as the context, Qt discards the call if
            // the converter is destroyed first.
            QMetaObject::invokeMethod(this, [this] { emit conversionFailed(target()); }, Qt::QueuedConnection);
        } else if (outcome == Outcome::Succeed) {
            // QFile::copy does not overwrite, so a file already at pdfPath has to go first or the
            // old content would be delivered as the result.
            QFile::remove(pdfPath);
            QFile::copy(resultPdf, pdfPath);
            QMetaObject::invokeMethod(this, [this, pdfPath] { emit conversionDone(pdfPath, target()); },
                                      Qt::QueuedConnection);
        }
        return true;
    }
};
FakeConverter::Outcome FakeConverter::outcome = FakeConverter::Outcome::Pending;
QString FakeConverter::resultPdf;
int FakeConverter::started = 0;

/// A lesson of one page on a canvas with its QML scene.
struct Board
{
    Board()
        : quick(QUrl(QStringLiteral("qrc:/Root.qml")))
    {
        canvas.resize(1280, 800);
        canvas.setQuickWidget(&quick);
        canvas.setDocument(&document);
        page = document.pageAt(0);
        canvas.setPage(page);
    }
    // Puts a shape on the shown page and gives it its item in the scene. The returned pointer
    // shares ownership with the page, so a test can go on looking at the shape after another
    // lesson page is shown.
    std::shared_ptr<PdfDocument> place(const QString &path)
    {
        auto pdf = std::make_shared<PdfDocument>(path, &canvas);
        page->addShape(pdf);
        pdf->attachQuickItem();
        return pdf;
    }

    // Members are destroyed in reverse order: the canvas goes before the widget and the document
    // it was given pointers to. Keep the canvas declared after both.
    Document document;
    QuickWidget quick;
    Canvas canvas;
    PagePtr page;
};

/// A page of ink only: text, a translucent disc, a gradient and a picture
/// from faint to strong on no background, so that what the page shows is
/// composed over white at every anti-aliased edge and shade of translucency.
bool writeInkOnlyPdf(const QString &path)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one PDF point, so the coordinates below are points
    // on the A4 page. ExactMatch and the zero margins keep the page at the given size with its
    // origin in the corner.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(a4(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(QColor(20, 60, 160));
    painter.drawText(QRectF(40, 80, 500, 300), Qt::TextWordWrap, QStringLiteral("Photosynthesis: light + water"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30, 110));
    // Covers x 120 to 480 and y 400 to 640, so its upper part lies under the picture drawn at y
    // 300 to 492. Translucent ink over translucent ink is thereby part of the comparison.
    painter.drawEllipse(QPointF(300, 520), 180, 120);
    QLinearGradient shades(0, 650, 595, 842);
    shades.setColorAt(0, QColor(255, 0, 0, 40));
    shades.setColorAt(1, QColor(0, 0, 255, 200));
    painter.fillRect(QRectF(30, 650, 535, 160), shades);
    // Not premultiplied, so setPixel() stores colour and alpha independently. Alpha is (x + 2y) %
    // 256: it is 0 at the top left, reaches 255 at x = 127, y = 64, then wraps round to 61 at the
    // bottom right corner.
    QImage picture(128, 96, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(2 * x, 2 * y, (x * y) % 256, (x + 2 * y) % 256));
    }
    painter.drawImage(QRectF(60, 300, 256, 192), picture);
    // The result of end() is passed on, so that a page that could not be finished makes
    // initTestCase() fail instead of later pixel comparisons.
    return painter.end();
}

/// The page as the shape showed it when it kept the rendered page over white
/// in the rendering's own format: the expected pixels.
QImage expectedPage(const QString &path, int page, QSize size)
{
    QPdfDocument document;
    document.load(path);
    const QImage rendered = document.render(page, size);
    QImage filled(rendered.size(), rendered.format());
    filled.fill(Qt::white);
    QPainter painter(&filled);
    painter.drawImage(0, 0, rendered);
    painter.end();
    // Goes through a pixmap because shown() reads one back, so both sides undergo the same
    // conversion. QImage's comparison also needs equal formats, hence ARGB32 on both.
    return QPixmap::fromImage(filled).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shown(PdfDocument &pdf)
{
    return pdf.texture().toImage().convertToFormat(QImage::Format_ARGB32);
}

/// The size of the picture the shape's item in the scene holds (a 16 x 16
/// placeholder while it was told to show none).
QSize itemPicture(PdfDocument &pdf)
{
    QQuickItem *item = pdf.quickItem();
    // Without an item the size is invalid and equals no picture's size, so a comparison fails
    // cleanly instead of using a null pointer.
    return item ? item->property("sourceSize").toSize() : QSize();
}

QImage thumbnailOf(const PagePtr &page)
{
    QImage thumbnail(Document::thumbnailSize(), QImage::Format_ARGB32);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::Antialiasing);
    // 1280 x 800 is the size Board gives its canvas, so the thumbnail is a scaled view of the same
    // area.
    page->renderThumbnail(&painter, QSize(1280, 800), thumbnail.rect());
    painter.end();
    return thumbnail;
}

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase() once at the start,
// cleanup() after each test and each data row. A slot ending in _data supplies the rows for the
// test of that name.
class TestPdfDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void a4AreaFitted();
    void pageTurnsAreUndoable();
    void renderGrowsAndNeverShrinks();
    void shownPageIsTheRenderingOverWhite_data();
    void shownPageIsTheRenderingOverWhite();
    void droppedPageShowsAgainPixelForPixel();
    void pageOfALessonPageNotShownWaits();
    void pageShownAgainAfterTheDrop_data();
    void pageShownAgainAfterTheDrop();
    void failedRenderGivesWayToTheNextOne_data();
    void failedRenderGivesWayToTheNextOne();
    void entriesRenumberedPerSave();
    void missingFillBackgroundReadsFalse();
    void importedBytesRoundTrip();
    void failedConversionShowsError();
    void unsafeImportedExtensionRefused_data();
    void unsafeImportedExtensionRefused();
    void damagedFileShowsErrorAndKeepsBytes();
    void fileGoneAtSaveIsWarned();
    void progressAnimationWhileConverting();
    void reopenedAnnotationsShow();
    void legacyRecords();
    void contextButtonsAndAnnotationMode();

private:
    // Declared as a member so that the files live through all tests; the folder is removed with
    // the test object.
    QTemporaryDir m_dir;
    QString m_pdf3; // three pages: A4, A4 landscape, A5
    QString m_a4;
    QString m_ink; // A4, ink on no background
};

// Writes the PDFs the tests share and sets the fake converter. A check that fails here makes Qt
// Test skip the tests, so they can rely on the files being there.
void TestPdfDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdf3 = m_dir.filePath(QStringLiteral("three.pdf"));
    m_a4 = m_dir.filePath(QStringLiteral("a4.pdf"));
    // Sizes are in points and differ in shape from page to page, so turning a page has to change
    // the proportions of the frame.
    QVERIFY(writePdf(m_pdf3, {a4(), QSizeF(842, 595), QSizeF(420, 595)}));
    QVERIFY(writePdf(m_a4, {a4()}));
    m_ink = m_dir.filePath(QStringLiteral("ink.pdf"));
    QVERIFY(writeInkOnlyPdf(m_ink));
    // Set before the first shape exists, so no test can start a real office program. The parent
    // passed on to the fake owns it.
    DocumentConverter::setMaker([](ShapePtr target, QObject *parent) -> DocumentConverter * {
        return new FakeConverter(std::move(target), parent);
    });
}

// Runs even when a check has ended a test early, which is why the resets are here and not only at
// the end of the tests. The function set with setLegacyConvertsAtOnce() is not covered:
// legacyRecords() takes it back itself.
void TestPdfDocument::cleanup()
{
    FakeConverter::outcome = FakeConverter::Outcome::Pending;
    FakeConverter::started = 0;
    PdfDocument::setDropDelayMs(-1);
    PdfDocument::setMaxRenderSide(0);
}

// A new shape fits its page to a fixed area, not to a fixed width. For A4 this gives about 293.9 x
// 415.9: the area is 294 x 415.8 = 122245.2 and the ratio 595 / 842.
void TestPdfDocument::a4AreaFitted()
{
    PdfDocument pdf(m_a4, nullptr);
    QVERIFY(pdf.hasDocument());
    // Rendered when asked for, not when read.
    QVERIFY(!pdf.holdsPagePicture());
    QCOMPARE(pdf.pageCount(), 1);
    QCOMPARE(pdf.center(), QPointF(400, 300));
    const QSizeF size = pdf.frameSize();
    QVERIFY(std::abs(size.width() * size.height() - 294 * 415.8) < 1);
    QVERIFY(std::abs(size.width() / size.height() - 595.0 / 842.0) < 1e-6);
    // The picture has 595 pixels across although the frame is only about 294 wide, so a small
    // frame does not reduce the rendering below one pixel per point.
    QCOMPARE(pdf.pageImage().size(), QSize(595, 842)); // one pixel per point
    QVERIFY(pdf.errorText().isEmpty());
    QVERIFY(pdf.fillBackground());
}

void TestPdfDocument::pageTurnsAreUndoable()
{
    Board board;
    auto pdf = board.place(m_pdf3);
    QCOMPARE(pdf->pageCount(), 3);
    // A picture as the annotation: it shows through an item of its own.
    auto first = std::make_shared<Image>(QPixmap(20, 20), &board.canvas);
    first->setCenter(pdf->center());
    pdf->addChild(first, true);
    QVERIFY(first->isInScene());
    // Taken after the annotation was added, so only page turns count from here on.
    const int history = board.document.historySize();

    pdf->previousPage(); // nothing before the first page
    QCOMPARE(board.document.historySize(), history);

    pdf->nextPage();
    QCOMPARE(pdf->currentPage(), 1);
    // The frame takes the landscape page's proportions, keeping its area.
    QVERIFY(pdf->frameSize().width() > pdf->frameSize().height());
    QVERIFY(!first->isInScene());
    QVERIFY(!pdf->shownChildren().contains(first));
    pdf->nextPage();
    QCOMPARE(pdf->currentPage(), 2);
    pdf->nextPage(); // nothing after the last page
    // Four calls, two entries: the turns at the first and last page must leave no step that would
    // undo nothing.
    QCOMPARE(board.document.historySize(), history + 2);

    board.document.undo();
    board.document.undo();
    QCOMPARE(pdf->currentPage(), 0);
    // The annotation belongs to page 0 and stays with it while other pages are shown. Undoing the
    // turns only has to put it back into the scene.
    QVERIFY(first->isInScene());
    QCOMPARE(pdf->shownChildren(), QList<ShapePtr>{first});
    QCOMPARE(pdf->pageChildren(0), QList<ShapePtr>{first});
    board.document.redo();
    QCOMPARE(pdf->currentPage(), 1);
}

void TestPdfDocument::renderGrowsAndNeverShrinks()
{
    PdfDocument pdf(m_a4, nullptr);
    QCOMPARE(pdf.pageImage().width(), 595);
    // The frame goes from about 293.9 to 881.7 wide, so the picture is expected at 882 pixels.
    // invalidateTexture() follows each scaling so that the size needed is looked at again.
    pdf.scaleBy(3, pdf.center().x(), pdf.center().y()); // about 880 wide
    pdf.invalidateTexture();
    const int grown = pdf.pageImage().width();
    QCOMPARE(grown, qRound(pdf.frameSize().width()));
    QVERIFY(grown > 595);
    pdf.scaleBy(0.3, pdf.center().x(), pdf.center().y());
    pdf.invalidateTexture();
    // The frame is now about 265 wide, yet the larger picture is kept: it is still sharp enough
    // and growing again costs no new rendering.
    QCOMPARE(pdf.pageImage().width(), grown);

    // Beyond the cap the picture stops growing, and painting does not render
    // it again and again.
    PdfDocument::setMaxRenderSide(700);
    PdfDocument wide(m_a4, nullptr);
    // About 1470 wide without a cap, so the picture stays smaller than its frame for good. Code
    // that renders whenever the picture is smaller than the frame would then do so at each paint.
    wide.scaleBy(5, wide.center().x(), wide.center().y());
    wide.invalidateTexture();
    QCOMPARE(wide.pageImage().width(), 700);
    // The cache key changes when an image is replaced or altered, so an equal key after paint()
    // shows that the same rendering was used.
    const qint64 key = wide.pageImage().cacheKey();
    QImage target(100, 100, QImage::Format_ARGB32);
    QPainter painter(&target);
    wide.paint(&painter);
    painter.end();
    QCOMPARE(wide.pageImage().cacheKey(), key);
    PdfDocument::setMaxRenderSide(0);
}

void TestPdfDocument::shownPageIsTheRenderingOverWhite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("scale");
    QTest::newRow("ink only, one pixel per point") << QStringLiteral("ink") << 0 << 1.0;
    // 293.9 x 2.3 is about 676, more than the page's 595 points, so this row compares a picture
    // rendered larger than one pixel per point.
    QTest::newRow("ink only, frame grown") << QStringLiteral("ink") << 0 << 2.3;
    QTest::newRow("landscape page") << QStringLiteral("three") << 1 << 1.7;
}

void TestPdfDocument::shownPageIsTheRenderingOverWhite()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(double, scale);
    const QString path = file == QLatin1String("ink") ? m_ink : m_pdf3;
    PdfDocument pdf(path, nullptr);
    pdf.showPage(page);
    pdf.scaleBy(scale, pdf.center().x(), pdf.center().y());
    pdf.invalidateTexture();
    // Takes the size from the shape, so this test judges pixels only; renderGrowsAndNeverShrinks()
    // checks the size itself.
    const QImage expected = expectedPage(path, page, pdf.pageImage().size());
    QCOMPARE(shown(pdf), expected);
    // Exports and thumbnails draw the same pixels.
    QCOMPARE(pdf.pageImage().convertToFormat(QImage::Format_ARGB32), expected);
}

void TestPdfDocument::droppedPageShowsAgainPixelForPixel()
{
    // With no delay the picture is dropped as soon as the event loop runs, so QTRY_VERIFY sees it
    // go without a real wait.
    PdfDocument::setDropDelayMs(0);
    Board board;
    auto pdf = board.place(m_ink);
    pdf->scaleBy(1.6, pdf->center().x(), pdf->center().y());
    pdf->invalidateTexture();
    QVERIFY(pdf->hasQuickItem() && pdf->quickItem()->parentItem());
    // The page, its size and the thumbnail are recorded while the page is shown. What is rendered
    // again after the drop is compared with these.
    const QImage before = shown(*pdf);
    const QSize size = pdf->pageImage().size();
    const QImage thumbnail = thumbnailOf(board.page);

    // When the lesson shows another page, the page picture goes
    auto other = std::make_shared<Page>();
    board.document.insertPage(1, other);
    board.canvas.setPage(other);
    QTRY_VERIFY(!pdf->holdsPagePicture());
    // Image id 0 tells the item to show no picture. The shape's own picture and the item's are
    // separate, so both have to go for the memory to be freed.
    QCOMPARE(pdf->quickItem()->property("imageId").toString(), QStringLiteral("0"));

    // A thumbnail of its page draws it as before, and it goes again after
    QCOMPARE(thumbnailOf(board.page), thumbnail);
    // No events are handled between the thumbnail and this check, so the drop that the thumbnail
    // sets off cannot have happened yet.
    QVERIFY(pdf->holdsPagePicture());
    QTRY_VERIFY(!pdf->holdsPagePicture());

    // Back on its page, the shape shows the page as before, at the same size
    board.canvas.setPage(board.page);
    QVERIFY(pdf->holdsPagePicture());
    QCOMPARE(pdf->pageImage().size(), size);
    QCOMPARE(pdf->quickItem()->property("imageId").toString(), QString::number(pdf->shapeNumber()));
    QCOMPARE(shown(*pdf), before);
    QCOMPARE(before, expectedPage(m_ink, 0, size));
    // Shown, it keeps its picture.
    QCoreApplication::processEvents();
    QVERIFY(pdf->holdsPagePicture());
}

void TestPdfDocument::pageOfALessonPageNotShownWaits()
{
    // Given a PDF on a lesson page that is not shown
    Board board;
    auto later = std::make_shared<Page>();
    board.document.insertPage(1, later);
    auto pdf = std::make_shared<PdfDocument>(m_pdf3, &board.canvas);
    later->addShape(pdf);
    // Being added to a page that is not shown must not render anything, so a lesson with many PDFs
    // does not pay for all of them when opened.
    QVERIFY(!pdf->holdsPagePicture());

    // A thumbnail of that page renders the PDF's page for the moment only,
    // the same each time
    PdfDocument::setDropDelayMs(0);
    const QImage thumbnail = thumbnailOf(later);
    QVERIFY(pdf->holdsPagePicture());
    QTRY_VERIFY(!pdf->holdsPagePicture());
    QCOMPARE(thumbnailOf(later), thumbnail);

    // When its page is shown, the PDF's page is rendered and shown
    board.canvas.setPage(later);
    // setPage() alone leads to the rendering and the item: unlike Board::place(), nothing here
    // calls attachQuickItem().
    QVERIFY(pdf->holdsPagePicture());
    QVERIFY(pdf->quickItem() && pdf->quickItem()->parentItem());
    QCOMPARE(shown(*pdf), expectedPage(m_pdf3, 0, pdf->pageImage().size()));
}

void TestPdfDocument::pageShownAgainAfterTheDrop_data()
{
    QTest::addColumn<bool>("thumbnailMeanwhile");
    QTest::newRow("nothing painted while away") << false;
    // The page bar paints its pages' thumbnails while the pointer moves over
    // it: the picture is held again before the page comes back.
    QTest::newRow("its thumbnail painted after the drop") << true;
}

void TestPdfDocument::pageShownAgainAfterTheDrop()
{
    QFETCH(bool, thumbnailMeanwhile);
    ManualClock clock;
    Board board;
    auto pdf = board.place(m_pdf3);
    pdf->nextPage(); // the landscape page
    const QSize size = pdf->pageImage().size();
    QCOMPARE(itemPicture(*pdf), size);

    // Another lesson page shown: the picture stays for the delay by the clock,
    // even when the timer fires early ...
    auto other = std::make_shared<Page>();
    board.document.insertPage(1, other);
    board.canvas.setPage(other);
    // Found by object name, so the name given to the timer in PdfDocument has to stay the same as
    // here.
    auto *timer = pdf->findChild<QTimer *>(QStringLiteral("pdfPageDropTimer"));
    QVERIFY(timer && timer->isActive());
    // One millisecond short of the delay. dropPageIfDue() is called directly, as if the timer had
    // fired early: it must keep the picture and start the timer again for the rest, delay - (delay
    // - 1) = 1.
    clock.advance(PdfDocument::dropDelayMs() - 1);
    pdf->dropPageIfDue();
    QVERIFY(pdf->holdsPagePicture());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1);
    // ... and goes once it is over, the item's with it.
    clock.advance(8000);
    pdf->dropPageIfDue();
    QVERIFY(!pdf->holdsPagePicture());
    QCOMPARE(pdf->quickItem()->property("imageId").toString(), QStringLiteral("0"));
    // In this row the shape holds a picture again although its item was told to show none. Coming
    // back must therefore update the item even when there is nothing to render.
    if (thumbnailMeanwhile) {
        thumbnailOf(board.page);
        QVERIFY(pdf->holdsPagePicture());
    }

    // Back on its lesson page, the item shows the page again.
    board.canvas.setPage(board.page);
    QVERIFY(pdf->isInScene());
    QCOMPARE(pdf->quickItem()->property("imageId").toString(), QString::number(pdf->shapeNumber()));
    // The id alone could be right while the item still holds the 16 x 16 placeholder, so the size
    // of its picture is checked too.
    QCOMPARE(itemPicture(*pdf), size);
    QCOMPARE(shown(*pdf), expectedPage(m_pdf3, 1, size));
    // Shown, it keeps the picture however long.
    clock.advance(60000);
    // Far beyond the delay, so only the fact that the page is shown can keep the picture.
    pdf->dropPageIfDue();
    QVERIFY(pdf->holdsPagePicture());
    QCOMPARE(itemPicture(*pdf), size);
}

void TestPdfDocument::failedRenderGivesWayToTheNextOne_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("frame made smaller") << QStringLiteral("smaller");
    QTest::newRow("page turned") << QStringLiteral("turned");
    QTest::newRow("lesson page shown again") << QStringLiteral("shown again");
}

// A failed rendering must leave neither its error nor an empty picture behind once the page can be
// rendered again. Each row takes another way back to a rendering.
void TestPdfDocument::failedRenderGivesWayToTheNextOne()
{
    QFETCH(QString, then);
    Board board;
    auto pdf = board.place(m_pdf3);
    QVERIFY(pdf->holdsPagePicture());
    // A frame far too large for any picture, rendered at its size: no picture.
    PdfDocument::setMaxRenderSide(-1);
    const QPointF c = pdf->center();
    // Makes the frame about 88 million by 125 million units, far more pixels than an image can
    // have.
    const double huge = 3e5;
    pdf->scaleBy(huge, c.x(), c.y());
    // Has to be registered before the call that warns. Qt Test also fails the test if the message
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, "PDF document: The PDF page cannot be shown");
    pdf->invalidateTexture();
    QCOMPARE(pdf->errorText(), QStringLiteral("The PDF page cannot be shown"));
    QVERIFY(!pdf->holdsPagePicture());

    int page = 0;
    if (then == QLatin1String("smaller")) {
        pdf->scaleBy(1 / huge, c.x(), c.y());
        pdf->invalidateTexture();
    } else if (then == QLatin1String("turned")) {
        // The frame is back to its size but invalidateTexture() is not called, so the page turn
        // has to bring the new rendering by itself.
        pdf->scaleBy(1 / huge, c.x(), c.y());
        pdf->nextPage();
        page = 1;
    } else {
        // Rendered within the screen's cap when the page comes back.
        PdfDocument::setMaxRenderSide(0);
        auto other = std::make_shared<Page>();
        board.document.insertPage(1, other);
        board.canvas.setPage(other);
        board.canvas.setPage(board.page);
    }
    QVERIFY(pdf->errorText().isEmpty());
    QVERIFY(pdf->holdsPagePicture());
    const QSize size = pdf->pageImage().size();
    QCOMPARE(shown(*pdf), expectedPage(m_pdf3, page, size));
    QCOMPARE(itemPicture(*pdf), size);
}

void TestPdfDocument::entriesRenumberedPerSave()
{
    Document document;
    document.pageAt(0)->addShape(std::make_shared<PdfDocument>(m_a4, nullptr));
    document.pageAt(0)->addShape(std::make_shared<PdfDocument>(m_pdf3, nullptr));
    const QString path = m_dir.filePath(QStringLiteral("two.klp"));
    QFile a4(m_a4), three(m_pdf3);
    QVERIFY(a4.open(QIODevice::ReadOnly) && three.open(QIODevice::ReadOnly));
    const QByteArray a4Bytes = a4.readAll(), threeBytes = three.readAll();
    // Saves the same document twice. If entry numbers ran on from one save to the next, the second
    // round would write pdf2.pdf and pdf3.pdf and the records would point elsewhere.
    for (int round = 0; round < 2; ++round) {
        QString error;
        auto loaded = saveAndLoad(document, path, &error);
        QVERIFY2(loaded, qPrintable(error));
        QCOMPARE(zipEntry(path, QStringLiteral("pdf0.pdf")), a4Bytes);
        QCOMPARE(zipEntry(path, QStringLiteral("pdf1.pdf")), threeBytes);
        QVERIFY(!zipNames(path).contains(QStringLiteral("pdf2.pdf")));
        // value() gives a null pointer when there is no second shape, so the next check fails
        // instead of the list asserting.
        auto second = std::dynamic_pointer_cast<PdfDocument>(loaded->pageAt(0)->shapes().value(1));
        QVERIFY(second);
        QCOMPARE(second->pageCount(), 3);
        QCOMPARE(second->source(), m_pdf3);
    }
}

// A new shape fills its background, but a record without the key reads as not filled. The two
// defaults differ, so load() must not fall back on the value a new shape has.
void TestPdfDocument::missingFillBackgroundReadsFalse()
{
    PdfDocument made(m_a4, nullptr);
    QVERIFY(made.fillBackground());
    QJsonObject json;
    made.save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("fillBackground")).toBool(), true);
    json.remove(QStringLiteral("fillBackground"));
    PdfDocument read(QString(), nullptr);
    read.load(json, nullptr);
    QVERIFY(!read.fillBackground());
}

void TestPdfDocument::importedBytesRoundTrip()
{
    const QByteArray office = QByteArrayLiteral("PK\x03\x04 pretend office file");
    QJsonObject json;
    // Saving an empty shape gives a record with the usual keys, to which only the import keys are
    // added. The same way of building a record is used in the tests below.
    PdfDocument(QString(), nullptr).save(json, nullptr);
    json.insert(QStringLiteral("importedBytes"), QString::fromLatin1(office.toBase64()));
    json.insert(QStringLiteral("importedExt"), QStringLiteral("docx"));
    // Width and height get different factors, so a mix-up of the two would show in the frame size
    // below.
    json.insert(QStringLiteral("importedScaleWidth"), 0.5);
    json.insert(QStringLiteral("importedScaleHeight"), 0.25);

    // Pending: the shape converts and keeps the bytes for the next save.
    PdfDocument pending(QString(), nullptr);
    pending.load(json, nullptr);
    QCOMPARE(FakeConverter::started, 1);
    // The fake is still set to Pending, so the shape is caught in the middle of the conversion. A
    // lesson saved now must carry the office bytes, or they would be lost.
    QVERIFY(pending.isConverting());
    QCOMPARE(pending.importedBytes(), office);
    QJsonObject saved;
    pending.save(saved, nullptr);
    QCOMPARE(QByteArray::fromBase64(saved.value(QStringLiteral("importedBytes")).toString().toLatin1()), office);
    QCOMPARE(saved.value(QStringLiteral("importedExt")).toString(), QStringLiteral("docx"));
    QCOMPARE(saved.value(QStringLiteral("importedScaleWidth")).toDouble(), 0.5);

    // Succeeding: the converted PDF becomes the document, the keys go.
    FakeConverter::outcome = FakeConverter::Outcome::Succeed;
    FakeConverter::resultPdf = m_a4;
    PdfDocument converted(QString(), nullptr);
    converted.load(json, nullptr);
    QTRY_VERIFY(!converted.isConverting());
    QVERIFY(converted.hasDocument());
    // The frame is the page in points times the stored factors, 297.5 x 210.5, and not the fitted
    // area a new shape gets.
    QCOMPARE(converted.frameSize(), QSizeF(595 * 0.5, 842 * 0.25));
    QJsonObject after;
    converted.save(after, nullptr);
    // Once the PDF is there it is saved in place of the office file; import keys left in the
    // record would start the conversion again at the next load.
    QVERIFY(!after.contains(QStringLiteral("importedBytes")));
    QVERIFY(!after.contains(QStringLiteral("importedScaleWidth")));
}

void TestPdfDocument::failedConversionShowsError()
{
    FakeConverter::outcome = FakeConverter::Outcome::Fail;
    QJsonObject json;
    PdfDocument(QString(), nullptr).save(json, nullptr);
    json.insert(QStringLiteral("importedBytes"), QString::fromLatin1(QByteArray("abc").toBase64()));
    json.insert(QStringLiteral("importedExt"), QStringLiteral("pptx"));
    PdfDocument pdf(QString(), nullptr);
    // Registered before load(), which sets off the conversion; the failure itself arrives while
    // QTRY_VERIFY runs the event loop.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be converted")));
    pdf.load(json, nullptr);
    QTRY_VERIFY(!pdf.isConverting());
    QVERIFY(!pdf.errorText().isEmpty());
    QCOMPARE(pdf.importedBytes(), QByteArray("abc")); // tried again next time
}

void TestPdfDocument::unsafeImportedExtensionRefused_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("parent folder") << "../../etc/x";
    QTest::newRow("slash") << "doc/x";
    QTest::newRow("empty") << "";
    QTest::newRow("too long") << "docxdocxdocx";
}

// An extension read from a record is checked before a converter is made use of. The shape shows an
// error and does not wait for a result that would never come.
void TestPdfDocument::unsafeImportedExtensionRefused()
{
    QFETCH(QString, extension);
    QJsonObject json;
    PdfDocument(QString(), nullptr).save(json, nullptr);
    json.insert(QStringLiteral("importedBytes"), QString::fromLatin1(QByteArray("abc").toBase64()));
    json.insert(QStringLiteral("importedExt"), extension);
    PdfDocument pdf(QString(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unusable file type")));
    pdf.load(json, nullptr);
    // Refused before convert() was called, not after it failed.
    QCOMPARE(FakeConverter::started, 0);
    QVERIFY(!pdf.isConverting());
    QVERIFY(!pdf.errorText().isEmpty());
}

void TestPdfDocument::damagedFileShowsErrorAndKeepsBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("damaged.pdf"));
    // Begins like a PDF but has no objects or page tree, so a look at the header alone would
    // accept it.
    const QByteArray garbage("%PDF-1.4\nthis is not really a pdf\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    Board board;
    // Registered before place(), as the shape reads its file, and warns, when it is constructed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged")));
    auto pdf = board.place(path);
    QVERIFY(!pdf->hasDocument());
    QCOMPARE(pdf->pageCount(), 0);
    QVERIFY(pdf->errorText().contains(QStringLiteral("damaged")));
    QVERIFY(pdf->quickItem()); // the error shows in the shape
    const QImage shown = pdf->texture().toImage();
    QVERIFY(!shown.isNull());
    // Looks one pixel in from the left edge at half height. White or grey has equal red and green,
    // so only a reddish frame passes.
    QVERIFY(shown.pixelColor(1, shown.height() / 2).red() > shown.pixelColor(1, shown.height() / 2).green()); // the red error frame

    const QString lesson = m_dir.filePath(QStringLiteral("damaged.klp"));
    QVERIFY(board.document.save(lesson, QPixmap()));
    // The bytes are saved as they were found, so saving the lesson does not lose a file that could
    // not be read here.
    QCOMPARE(zipEntry(lesson, QStringLiteral("pdf0.pdf")), garbage);
    QVERIFY(pdf->extractPages().isEmpty());
    QString error;
    QVERIFY(!pdf->exportPdf(m_dir.filePath(QStringLiteral("never.pdf")), &error));
    // A refused export must not leave an empty file behind either.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.pdf"))));
}

// The shape refers to its file by path and the bytes are needed when saving. A missing file costs
// a warning that names it, while the lesson itself is still written.
void TestPdfDocument::fileGoneAtSaveIsWarned()
{
    const QString path = m_dir.filePath(QStringLiteral("gone.pdf"));
    QVERIFY(QFile::copy(m_a4, path));
    Document document;
    document.pageAt(0)->addShape(std::make_shared<PdfDocument>(path, nullptr));
    // Removed after the shape was made and before the snapshot is taken, so the file is already
    // missing when saving begins.
    QVERIFY(QFile::remove(path));
    SaveReport report;
    QVERIFY(Document::writeSnapshot(document.snapshot(), m_dir.filePath(QStringLiteral("gone.klp")), QPixmap(), {},
                                    &report));
    QCOMPARE(report.warnings.size(), 1);
    QVERIFY(report.warnings.first().contains(QStringLiteral("gone.pdf")));
}

void TestPdfDocument::progressAnimationWhileConverting()
{
    Board board;
    auto pdf = std::make_shared<PdfDocument>(QString(), &board.canvas);
    pdf->setConverting(true);
    board.page->addShape(pdf);
    pdf->attachQuickItem();
    // There is no page yet to take proportions from, so the frame is a fixed square with the
    // animation in it.
    QCOMPARE(pdf->frameSize(), QSizeF(120, 120));
    QVERIFY(pdf->progressItem());
    QVERIFY(pdf->progressItem()->parentItem());
    // Setting the source ends the conversion: the animation is removed and the shape's own item
    // takes its place in the scene.
    pdf->setSource(m_a4);
    QVERIFY(!pdf->isConverting());
    QVERIFY(!pdf->progressItem());
    QVERIFY(pdf->hasDocument());
    QVERIFY(pdf->isInScene());
}

void TestPdfDocument::reopenedAnnotationsShow()
{
    // Strokes read from a lesson show on the page shown, as drawn ones do.
    QString lesson = m_dir.filePath(QStringLiteral("annotated.klp"));
    {
        Document document;
        auto pdf = std::make_shared<PdfDocument>(m_pdf3, nullptr);
        // addChild() files a stroke under the page current at that moment, so this one belongs to
        // page 0 and the next, after showPage(2), to page 2.
        pdf->addChild(stroke(300, 400, 250), false);
        pdf->showPage(2);
        pdf->addChild(stroke(300, 400, 300), false);
        document.pageAt(0)->addShape(pdf);
        QVERIFY(document.save(lesson, QPixmap()));
    }
    Board board;
    // The factory makes the loaded shapes with this canvas, which they need for items in the
    // scene. It is taken back after loading because the static pointer would outlive the board.
    ShapeFactory::setCanvas(&board.canvas);
    QVERIFY(board.document.load(lesson));
    ShapeFactory::setCanvas(nullptr);
    // The page is asked from the document after the load; board.page was set before it.
    board.canvas.setPage(board.document.pageAt(0));
    auto pdf = std::dynamic_pointer_cast<PdfDocument>(board.document.pageAt(0)->shapes().value(0));
    QVERIFY(pdf);
    // The page shown when the lesson was saved is shown again, so only the strokes of page 2 may
    // be in the scene at first.
    QCOMPARE(pdf->currentPage(), 2);
    QVERIFY(pdf->isInScene());
    QVERIFY(pdf->pageChildren(2).first()->isInScene());
    QVERIFY(!pdf->pageChildren(0).first()->isInScene());
    pdf->showPage(0);
    QVERIFY(pdf->pageChildren(0).first()->isInScene());
    QVERIFY(!pdf->pageChildren(2).first()->isInScene());
}

void TestPdfDocument::legacyRecords()
{
    QFile a4(m_a4);
    QVERIFY(a4.open(QIODevice::ReadOnly));
    LegacyContentItem pdfRecord;
    // The upper-case extension must be recognised as a PDF all the same; notes.DOCX below is
    // likewise stored as docx.
    pdfRecord.filePath = QStringLiteral("files/sheet.PDF");
    pdfRecord.fileData = a4.readAll();
    PdfDocument pdf(QString(), nullptr);
    pdf.loadLegacy(pdfRecord);
    QVERIFY(pdf.hasDocument());
    // A legacy PDF keeps the page's size in points and is not fitted to the area used for new
    // shapes.
    QCOMPARE(pdf.frameSize(), QSizeF(595, 842));

    // A Word record while the whole legacy database is converted: kept.
    LegacyContentItem word;
    word.filePath = QStringLiteral("files/notes.DOCX");
    word.fileData = QByteArrayLiteral("PK word bytes");
    word.scaleX = 0.5;
    word.scaleY = 0.75;
    // Decides whether loadLegacy() starts a converter. With false the shape counts as converting
    // but only stores the bytes, type and scale, so that loading the saved record can convert
    // later.
    PdfDocument::setLegacyConvertsAtOnce([] { return false; });
    PdfDocument kept(QString(), nullptr);
    kept.loadLegacy(word);
    QVERIFY(kept.isConverting());
    QCOMPARE(FakeConverter::started, 0);
    QJsonObject json;
    kept.save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("importedExt")).toString(), QStringLiteral("docx"));
    QCOMPARE(QByteArray::fromBase64(json.value(QStringLiteral("importedBytes")).toString().toLatin1()),
             word.fileData);
    QCOMPARE(json.value(QStringLiteral("importedScaleHeight")).toDouble(), 0.75);

    // One legacy package opened: converted at once.
    PdfDocument::setLegacyConvertsAtOnce([] { return true; });
    PdfDocument now(QString(), nullptr);
    now.loadLegacy(word);
    QCOMPARE(FakeConverter::started, 1);
    // The function is static and cleanup() does not reset it, so it is taken back here.
    PdfDocument::setLegacyConvertsAtOnce(nullptr);
}

void TestPdfDocument::contextButtonsAndAnnotationMode()
{
    Board board;
    auto pdf = board.place(m_pdf3);
    QList<CommandBarButton *> buttons = pdf->contextButtons();
    QStringList names;
    for (CommandBarButton *button : buttons)
        names << button->name();
    // Only the first four names and their order are fixed, so further buttons may follow. The
    // clicks below go by position: 1 turns to the next page, 2 is the annotation button.
    QCOMPARE(names.mid(0, 4), (QStringList{QStringLiteral("arrow_shape"), QStringLiteral("arrow-right"),
                                           QStringLiteral("ctSolidLine"), QStringLiteral("ctCaptureImage")}));
    CommandBarButton *annotate = buttons.at(2);
    QVERIFY(!annotate->isActive());
    // Toggled on the canvas and not by the button, so the button has to follow the mode's state.
    board.canvas.toggleAnnotationMode(pdf);
    QVERIFY(annotate->isActive());
    emit buttons.at(1)->clicked(); // next page
    QCOMPARE(pdf->currentPage(), 1);
    // Turning the page has left the mode on; had it ended, this click would switch it on again and
    // the next check would fail.
    emit annotate->clicked(); // leaves annotation mode
    QVERIFY(!annotate->isActive());
    // The caller owns the buttons that contextButtons() returns.
    qDeleteAll(buttons);
}

// Supplies main() with the application object that pixmaps and the scene need. The moc file is
// included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestPdfDocument)
#include "TestPdfDocument.moc"
