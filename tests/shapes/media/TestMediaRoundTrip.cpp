/*
 * Saves one page with a photo, a moving picture, a group and an annotated PDF, loads it again and
 * compares each shape with what went in. The media must come back byte for byte, and the
 * positions, children and shown PDF page must match. Shapes are found by their place on the page,
 * so the order in which they are added matters to every later check. At the end Python opens the
 * same package, which shows that it is an ordinary zip to other programs as well.
 */
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "tests/PeerCheck.h"
#include "tests/shapes/media/MediaFixtures.h"
#include "ui/Utilities.h"

#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace media_test;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two frames of 24 x 16, red and blue, make the picture a moving one. The path comes back empty if
// convert fails or takes more than 30 seconds.
QString makeGif(const QString &folder)
{
    const QString path = folder + QStringLiteral("/moving.gif");
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("-delay"), QStringLiteral("5"), QStringLiteral("-size"),
                                              QStringLiteral("24x16"), QStringLiteral("xc:red"),
                                              QStringLiteral("xc:blue"), path});
    return convert.waitForFinished(30000) && convert.exitCode() == 0 ? path : QString();
}

// Gives null both for an index past the end and for a shape of another type, so one check by the
// caller covers both.
template <class T>
std::shared_ptr<T> shapeOf(Document &document, int index)
{
    return std::dynamic_pointer_cast<T>(document.pageAt(0)->shapes().value(index));
}

} // namespace

class TestMediaRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void lessonComesBackWhole();
};

void TestMediaRoundTrip::lessonComesBackWhole()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/convert")), "ImageMagick convert");
    KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "python3");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A photo, a moving picture, a group and a PDF annotated on two pages.
    QPixmap photo(120, 80);
    photo.fill(QColor(30, 140, 70));
    const QString jpegPath = dir.filePath(QStringLiteral("photo.jpg"));
    // JPEG loses detail, but the test compares the bytes of this file and not the pixels, so the
    // loss does not matter.
    QVERIFY(photo.save(jpegPath, "JPG"));
    const QString gifPath = makeGif(dir.path());
    QVERIFY(!gifPath.isEmpty());
    const QString pdfPath = dir.filePath(QStringLiteral("worksheet.pdf"));
    QVERIFY(writePdf(pdfPath, {a4(), a4(), a4()}));

    Document document;
    const PagePtr page = document.pageAt(0);
    auto jpeg = std::make_shared<Image>(jpegPath, false, nullptr);
    jpeg->setCenter(QPointF(100, 100));
    page->addShape(jpeg);
    auto gif = std::make_shared<Image>(gifPath, true, nullptr);
    gif->setCenter(QPointF(300, 100));
    page->addShape(gif);
    auto group = std::make_shared<Container>(nullptr);
    group->addChild(stroke(500, 600, 100, Qt::red), false);
    group->addChild(box(QPointF(560, 160), QSizeF(40, 30), Qt::green), false);
    // Comes after both children, so that the frame covers the two of them.
    group->fitToChildren();
    page->addShape(group);
    auto pdf = std::make_shared<PdfDocument>(pdfPath, nullptr);
    pdf->addChild(stroke(300, 400, 250, Qt::blue), false);
    // New children go to the page being shown. Pages count from 0, so the first stroke is on page
    // 0, the next two are on page 2 and page 1 stays empty.
    pdf->showPage(2);
    pdf->addChild(stroke(300, 450, 350, Qt::black), false);
    pdf->addChild(stroke(320, 420, 380, Qt::black), false);
    page->addShape(pdf);

    const QString lesson = dir.filePath(QStringLiteral("round.klp"));
    QString error;
    auto loaded = saveAndLoad(document, lesson, &error);
    QVERIFY2(loaded, qPrintable(error));

    auto jpegBack = shapeOf<Image>(*loaded, 0);
    QVERIFY(jpegBack);
    // Equal bytes mean the photo was not encoded again on its way through the package.
    QCOMPARE(jpegBack->encodedData(), fileBytes(jpegPath));
    QCOMPARE(jpegBack->center(), QPointF(100, 100));
    auto gifBack = shapeOf<Image>(*loaded, 1);
    QVERIFY(gifBack && gifBack->isAnimated());
    // Photo and moving picture share one count, so the second image is entry 1 and keeps its own
    // suffix.
    QCOMPARE(zipEntry(lesson, QStringLiteral("image1.gif")), fileBytes(gifPath));
    auto groupBack = shapeOf<Container>(*loaded, 2);
    QVERIFY(groupBack);
    QCOMPARE(groupBack->children().size(), 2);
    // Compares the second child, which also shows that the order in the group is kept.
    QCOMPARE(groupBack->children().at(1)->boundingRect(), group->children().at(1)->boundingRect());
    QCOMPARE(groupBack->boundingRect(), group->boundingRect());
    auto pdfBack = shapeOf<PdfDocument>(*loaded, 3);
    QVERIFY(pdfBack);
    QCOMPARE(zipEntry(lesson, QStringLiteral("pdf0.pdf")), fileBytes(pdfPath));
    QCOMPARE(pdfBack->pageCount(), 3);
    // The PDF opens on the page it was saved on, so the shown children below are the two strokes
    // of page 2.
    QCOMPARE(pdfBack->currentPage(), 2);
    QCOMPARE(pdfBack->pageChildren(0).size(), 1);
    QCOMPARE(pdfBack->pageChildren(2).size(), 2);
    QCOMPARE(pdfBack->shownChildren().size(), 2);
    QCOMPARE(pdfBack->pageChildren(2).at(1)->boundingRect(), pdf->pageChildren(2).at(1)->boundingRect());
    QCOMPARE(pdfBack->frameSize(), pdf->frameSize());

    // Python's zipfile reads every entry; the media are stored, not compressed.
    QProcess python;
    // With -c, the argument after the script is sys.argv[1], the lesson's path. testzip() gives
    // None when every entry passes its checksum, and a stored entry takes no less room than the
    // file it holds.
    python.start(PeerCheck::python3(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "for i in z.infolist():\n"
                                 "    if i.filename.startswith(('image', 'pdf')):\n"
                                 "        assert i.compress_size >= i.file_size, i.filename\n"
                                 "        print(i.filename, i.file_size)\n"),
                  lesson});
    QVERIFY(python.waitForFinished(30000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    // A failed assert ends Python with a nonzero code, and its message is shown here.
    QVERIFY2(python.exitCode() == 0, qPrintable(QString::fromUtf8(python.readAllStandardError())));
    // The loop in the script would pass if no name matched, so the printed names are checked as
    // well.
    QVERIFY(out.contains(QStringLiteral("image0.jpg")));
    QVERIFY(out.contains(QStringLiteral("image1.gif")));
    QVERIFY(out.contains(QStringLiteral("pdf0.pdf")));
}

QTEST_MAIN(TestMediaRoundTrip)
#include "TestMediaRoundTrip.moc"
