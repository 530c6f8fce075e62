/*
 * Checks the conversion of Word documents to PDF by an external office program, and the shapes
 * that start such a conversion. initTestCase() writes one small document into a temporary folder,
 * and the later office tests work from it. Results arrive through signals after convert() has
 * returned, so the tests wait for a signal's effect or for isConverting() to turn false. Tests
 * that need the real program ask for it through KL_REQUIRE_PEER first; the others set a failing
 * program or a small shell script. The program path and the time limit are static settings shared
 * by all importers, so a test that changes the path puts it back.
 */
#include "app/DataPaths.h"
#include "importexport/OfficeImporter.h"
#include "shapes/media/PdfDocument.h"
#include "tests/DocxFixture.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "document/ShapeFactory.h"
#include "shapes/media/Image.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>


namespace {

/// Writes a minimal Word document with `text` as its one paragraph.
bool writeDocx(const QString &path, const QString &text)
{
    const QByteArray bytes = docxBytes(text);
    QFile file(path);
    // The checks run from left to right: empty bytes fail before the file is created, and the
    // flush brings out a write error that buffering would hide.
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QString pdfText(const QString &pdf)
{
    QProcess process;
    // The "-" makes pdftotext write to its standard output. If it cannot start, the result is an
    // empty string and the caller's search for a word fails.
    process.start(QStringLiteral("/usr/bin/pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestOfficeImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsARealDocument();
    void failureIsReported_data();
    void failureIsReported();
    void sourceNameIsNeverAnOption();
    void documentShapeConvertsImportedBytes();
    void placedOfficeFileShowsProgressThenThePage();
    void placedPicturesKeepTheirBytes();

private:
    // Holds the documents, the script and the outputs that the tests name themselves.
    // QTemporaryDir deletes the folder together with the test object.
    QTemporaryDir m_dir;
    QString m_docx;
};

void TestOfficeImporter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With a space in its name, the path only works if it reaches the program as one argument.
    m_docx = m_dir.filePath(QStringLiteral("lesson notes.docx"));
    QVERIFY(writeDocx(m_docx, QStringLiteral("Photosynthesis in plants")));
    // Ten seconds less than the 180000 the tests wait, so a conversion that hangs is reported as
    // failed by the importer before the test gives up.
    OfficeImporter::setTimeoutMs(170000);
}

void TestOfficeImporter::convertsARealDocument()
{
    KL_REQUIRE_PEER(!OfficeImporter::program().isEmpty(), "LibreOffice (libreoffice-writer-nogui)");
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/pdftotext")), "poppler-utils pdftotext");
    // The importer does not create a shape of its own for the result: conversionDone has to hand
    // back this very pointer.
    auto target = std::make_shared<PdfDocument>(QString(), nullptr);
    OfficeImporter importer(target, nullptr);
    QStringList done;
    ShapePtr doneShape;
    int failed = 0;
    connect(&importer, &DocumentConverter::conversionDone, this, [&](QString path, ShapePtr shape) {
        done << path;
        doneShape = shape;
    });
    connect(&importer, &DocumentConverter::conversionFailed, this, [&](ShapePtr) { ++failed; });
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    {
        // The output name is already taken by an empty file when the conversion starts, so the PDF
        // has to replace it. The block closes the file first.
        QFile reserved(pdf); // as the numbered names are reserved
        QVERIFY(reserved.open(QIODevice::WriteOnly));
    }
    QVERIFY(importer.convert(m_docx, pdf));
    // Waits for either outcome, so a failed conversion ends the wait at once instead of using up
    // the three minutes.
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty() || failed > 0, 180000);
    QCOMPARE(failed, 0);
    QCOMPARE(done, QStringList{pdf});
    QCOMPARE(doneShape, ShapePtr(target));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Photosynthesis")));
    QVERIFY(QDir(OfficeImporter::profileFolder()).exists());
}

void TestOfficeImporter::failureIsReported_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("starts");
    // Even a program that does not exist counts as started: convert() returns true and the failure
    // follows through conversionFailed.
    QTest::newRow("no such program") << "/nonexistent/libreoffice" << true;
    QTest::newRow("program fails") << "/bin/false" << true;
}

void TestOfficeImporter::failureIsReported()
{
    QFETCH(QString, program);
    QFETCH(bool, starts);
    const QString saved = OfficeImporter::program();
    OfficeImporter::setProgram(program);
    OfficeImporter importer(nullptr, nullptr);
    int done = 0, failed = 0;
    connect(&importer, &DocumentConverter::conversionDone, this, [&](QString, ShapePtr) { ++done; });
    connect(&importer, &DocumentConverter::conversionFailed, this, [&](ShapePtr) { ++failed; });
    // Must be set before convert() logs the warning. Qt Test also fails the test if no such
    // message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Office conversion of .* failed")));
    QCOMPARE(importer.convert(m_docx, m_dir.filePath(QStringLiteral("never.pdf"))), starts);
    QTRY_COMPARE_WITH_TIMEOUT(failed, 1, HangLimit::kMs);
    QCOMPARE(done, 0);
    QVERIFY(!importer.errorString().isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.pdf"))));
    // The path is static, so the earlier setting has to return before the next row or test runs.
    OfficeImporter::setProgram(saved == program ? QString() : saved);

    // A missing source never starts.
    OfficeImporter other(nullptr, nullptr);
    QVERIFY(!other.convert(m_dir.filePath(QStringLiteral("absent.docx")), m_dir.filePath(QStringLiteral("x.pdf"))));
}

void TestOfficeImporter::sourceNameIsNeverAnOption()
{
    // A stand-in for the office program that notes its arguments and writes
    // the PDF where the real one would.
    const QString log = m_dir.filePath(QStringLiteral("arguments.txt"));
    const QString program = m_dir.filePath(QStringLiteral("fake-office"));
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Logs one argument per line, then takes the word after --outdir as the folder and the
        // last argument as the source. For a source ending in "/--convert-to.docx" it writes
        // "--convert-to.pdf" into that folder. QString::arg() replaces only %1; the other percent
        // signs reach the shell unchanged.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                    "prev=; for a; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; last=$a; done\n"
                                    "name=$(basename -- \"$last\")\nprintf '%%PDF-1.4' > \"$out/${name%.*}.pdf\"\n")
                         .arg(log)
                         .toUtf8());
        // Closing writes out the buffered text, and the owner's execute right is needed before the
        // script can be started as a program.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QString source = m_dir.filePath(QStringLiteral("--convert-to.docx"));
    QVERIFY(QFile::copy(m_docx, source));
    const QString saved = OfficeImporter::program();
    OfficeImporter::setProgram(program);
    const QString previous = QDir::currentPath();
    // The relative name given to convert() is found only from inside this folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    OfficeImporter importer(nullptr, nullptr);
    QStringList done;
    connect(&importer, &DocumentConverter::conversionDone, this, [&](QString path, ShapePtr) { done << path; });
    // The result is kept and checked later: a failing QVERIFY returns at once and would leave the
    // process in the temporary folder.
    const bool started = importer.convert(QStringLiteral("--convert-to.docx"), m_dir.filePath(QStringLiteral("named.pdf")));
    QDir::setCurrent(previous);
    QVERIFY(started);
    QTRY_COMPARE_WITH_TIMEOUT(done, QStringList{m_dir.filePath(QStringLiteral("named.pdf"))}, HangLimit::kMs);
    OfficeImporter::setProgram(saved == program ? QString() : saved);
    QFile arguments(log);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    const QStringList received = QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The source comes last and as an absolute path. It begins with a slash, so the office program
    // cannot read "--convert-to.docx" as an option.
    QCOMPARE(received.last(), QFileInfo(source).absoluteFilePath());
}

void TestOfficeImporter::documentShapeConvertsImportedBytes()
{
    KL_REQUIRE_PEER(!OfficeImporter::program().isEmpty(), "LibreOffice (libreoffice-writer-nogui)");
    QFile docx(m_docx);
    QVERIFY(docx.open(QIODevice::ReadOnly));
    const QByteArray bytes = docx.readAll();
    // The downloads folder went away since start-up: the conversion makes it.
    QDir(downloadsPath()).removeRecursively();

    // The JSON of an empty shape serves as the base, so load() finds the usual keys beside the two
    // that carry the imported document.
    QJsonObject json;
    PdfDocument(QString(), nullptr).save(json, nullptr);
    json.insert(QStringLiteral("importedBytes"), QString::fromLatin1(bytes.toBase64()));
    json.insert(QStringLiteral("importedExt"), QStringLiteral("docx"));
    PdfDocument pdf(QString(), nullptr);
    pdf.load(json, nullptr);
    // load() itself starts the conversion; no further call is needed.
    QVERIFY(pdf.isConverting());
    QTRY_VERIFY_WITH_TIMEOUT(!pdf.isConverting(), 180000);
    QVERIFY2(pdf.errorText().isEmpty(), qPrintable(pdf.errorText()));
    QCOMPARE(pdf.pageCount(), 1);
    // Once the PDF exists the shape lets go of the original bytes, and the file in the downloads
    // folder takes their place.
    QVERIFY(pdf.importedBytes().isEmpty());
    QVERIFY(pdf.documentFilePath().startsWith(downloadsPath()));
    QVERIFY(QFileInfo(pdf.documentFilePath()).fileName().startsWith(QStringLiteral("converted")));
    // The folder was removed above, so the copy of the source gets the first number.
    QVERIFY(QFileInfo::exists(downloadsPath() + QStringLiteral("document1.docx")));
}

void TestOfficeImporter::placedOfficeFileShowsProgressThenThePage()
{
    KL_REQUIRE_PEER(!OfficeImporter::program().isEmpty(), "LibreOffice (libreoffice-writer-nogui)");
    Canvas canvas;
    ShapeFactory factory(&canvas);
    auto pdf = std::dynamic_pointer_cast<PdfDocument>(factory.createShapeFromFile(m_docx));
    QVERIFY(pdf);
    QVERIFY(pdf->isConverting());
    // A fixed square while no page is known. Afterwards the area is 25600 whatever the page's
    // shape: a page four times as high as wide would get 80 x 320.
    QCOMPARE(pdf->frameSize(), QSizeF(120, 120));
    QTRY_VERIFY_WITH_TIMEOUT(!pdf->isConverting(), 180000);
    QCOMPARE(pdf->pageCount(), 1);
    QVERIFY(pdf->errorText().isEmpty());
    // The frame keeps the 160 x 160 area in the page's proportions.
    QVERIFY(std::abs(pdf->frameSize().width() * pdf->frameSize().height() - 160 * 160) < 1);
}

void TestOfficeImporter::placedPicturesKeepTheirBytes()
{
    QPixmap pixmap(50, 40);
    pixmap.fill(Qt::darkYellow);
    const QString jpeg = m_dir.filePath(QStringLiteral("place.jpg"));
    QVERIFY(pixmap.save(jpeg, "JPG"));
    QFile file(jpeg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Canvas canvas;
    ShapeFactory factory(&canvas);
    auto image = std::dynamic_pointer_cast<Image>(factory.createShapeFromFile(jpeg));
    QVERIFY(image);
    // JPEG loses detail with each encoding, so equal bytes show that the file's own data was kept
    // and not a fresh encoding of the pixels.
    QCOMPARE(image->encodedData(), file.readAll());
    QCOMPARE(image->format(), QStringLiteral("JPG"));
}

QTEST_MAIN(TestOfficeImporter)
#include "TestOfficeImporter.moc"
