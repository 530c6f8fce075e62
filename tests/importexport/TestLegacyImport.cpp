// Legacy lessons into this program: the content kinds and the shapes they
// become, a legacy package read end to end, the errors that leave the
// document as it was, and the batch import of the whole legacy database.

#include "LegacyFixture.h"
#include "PostedInput.h"

#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "importexport/LessonImporter.h"
#include "importexport/Progress.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"

#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// The board size given to every importer in these tests. A legacy position is a fraction of it, so
// (0.5,0.5) becomes the point (960,540) and (0.25,0.25) becomes (480,270); changing it shifts the
// expected centres below.
constexpr QSize kBoard(1920, 1080);

/// The statements of one lesson (id 7) with two sheets, and a second lesson
/// (id 8, later in Order) that a package import must not read.
QStringList packageLesson()
{
    // The rows go in against their Order: lesson 8 before lesson 7, and sheet 20 (Order 2) before
    // sheet 21 (Order 1). Reading in insertion order would pick the wrong lesson, and reading
    // sheets by Id would put the colour sheet first. legacy::content takes id, sheet id, type,
    // transform, style, content, extra parameters and order, in that sequence.
    QStringList s = legacy::schema();
    s << QStringLiteral("INSERT INTO Lesson VALUES (8, 1, 'u8', 'Second', 2)")
      << QStringLiteral("INSERT INTO Lesson VALUES (7, 1, 'u7', 'First', 1)")
      // Sheets in Order: 21 (picture background), then 20 (colour background).
      << QStringLiteral("INSERT INTO Sheet VALUES (20, 7, 'Color=RGBA(255,0,0,128)', 2)")
      << QStringLiteral("INSERT INTO Sheet VALUES (21, 7, 'Image=%1', 1)").arg(legacy::base64("bg.png"))
      << QStringLiteral("INSERT INTO Sheet VALUES (30, 8, 'Color=RGBA(0,0,255,255)', 1)")
      << legacy::content(1, 21, QStringLiteral("IMAGE"),
                         QStringLiteral("Position=(0.5,0.5);Size=(2,2);Rotation=90"), QString(),
                         QStringLiteral("Filepath=*pic.png"), QString(), 1)
      << legacy::content(2, 21, QStringLiteral("TEXT"), QStringLiteral("Position=(0.25,0.25);Size=(2,1)"),
                         QStringLiteral("FillColor=RGBA(255,0,0,128);FontName=%1").arg(legacy::base64("DejaVu Sans")),
                         QStringLiteral("Text=%1").arg(legacy::base64("Hallo")), QString(), 2)
      << legacy::content(3, 21, QStringLiteral("text"), QString(), QString(), QString(), QString(), 3)
      << legacy::content(4, 21, QStringLiteral("WEBSITE"), QStringLiteral("Position=(0.1,0.9)"), QString(),
                         QStringLiteral("Filepath=%1").arg(legacy::base64("thumb.png")),
                         QStringLiteral("Title=Kelp;Description=Sea plants;Link=kelpa://whiteboard/page/3"), 4)
      << legacy::content(5, 20, QStringLiteral("SHAPE"), QStringLiteral("Position=(0.5,0.5)"),
                         QStringLiteral("LineWidth=4"), QStringLiteral("Vertices=[(10,10),(110,10),(110,60)]"),
                         QString(), 1)
      << legacy::content(6, 20, QStringLiteral("IMAGE"), QStringLiteral("Position=(0.5,0.5)"), QString(),
                         QStringLiteral("Filepath=*missing.png"), QString(), 2)
      << legacy::content(7, 30, QStringLiteral("SHAPE"), QString(), QString(),
                         QStringLiteral("Vertices=[(0,0),(5,5)]"), QString(), 1);
    // Sheet 21 holds four contents of which three are to become shapes, because content 3 has its
    // type in lower case. Content 6 names a picture that writePackage does not put in the zip.
    // packageBecomesPages depends on both.
    return s;
}

/// A package at `path` whose "lesson.s3db" is the database of `statements`
/// (or `rawDatabase` when given) with the lesson's files.
QString writePackage(const QString &path, const QStringList &statements, const QByteArray &rawDatabase = {})
{
    // A non-empty `rawDatabase` goes into the zip as it is and `statements` is then ignored; the
    // default empty value means that the database is built from the statements.
    QByteArray database = rawDatabase;
    if (database.isEmpty()) {
        // SQLite needs a real file, so the database is first written beside the package and then
        // read back as bytes. It stays there until the caller's temporary folder is removed.
        const QString databasePath = path + QStringLiteral(".s3db");
        const QString error = legacy::writeDatabase(databasePath, statements);
        // An empty string means success throughout. Callers compare the result with QString(), so
        // that a failure prints its reason in the test output.
        if (!error.isEmpty())
            return error;
        database = legacy::readAll(databasePath);
    }
    // The lesson's files lie under "files/" while the contents name them without that folder.
    // There is no missing.png here, which makes content 6 of packageLesson() the case of a missing
    // picture.
    const bool ok = writeZip(path, {{QStringLiteral("lesson.s3db"), database},
                                            // A second database name is not read when the first is there.
                                            {QStringLiteral("lessons.main.s3db"), QByteArray("not read")},
                                            {QStringLiteral("files/pic.png"), legacy::png(QSize(40, 20), Qt::green)},
                                            {QStringLiteral("files/bg.png"), legacy::png(QSize(16, 9), Qt::blue)},
                                            {QStringLiteral("files/thumb.png"), legacy::png(QSize(8, 8), Qt::red)}});
    return ok ? QString() : QStringLiteral("zip not written");
}

/// A legacy lesson database of the category "Sea" with one lesson per name,
/// written in the data folder that kelpa.conf under `root` names; the
/// lesson's one sheet has the colour of its number and a figure at
/// `position` (relative to the board).
QString writeLessonDatabase(const QString &root, const QStringList &names,
                            const QString &position = QStringLiteral("0.5,0.5"))
{
    // The importer looks for this product folder under XDG_DATA_HOME, so the caller has to point
    // that variable at `root` before it asks for lessons.
    const QString product = root + QStringLiteral("/Kelpa Vorn/Lumo/");
    const QString data = root + QStringLiteral("/lessons/");
    if (!QDir().mkpath(product) || !QDir().mkpath(data))
        return QStringLiteral("folders not made");
    QFile config(product + QStringLiteral("kelpa.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("kelpa.conf not written");
    config.write(QStringLiteral("kelpa.lessonDataDir=%1\n").arg(data).toUtf8());
    config.close();
    QStringList statements = legacy::schema();
    statements << QStringLiteral("INSERT INTO Category VALUES (1, 0, 'Sea')");
    // One number serves as lesson id, lesson Order, sheet id, content id and red component. The
    // second name thus gets lesson 2 with folder name 'u2' and one sheet coloured (2,0,0), which
    // lets a test tell from the colour alone that a file holds the right lesson.
    for (int i = 1; i <= names.size(); ++i) {
        statements << QStringLiteral("INSERT INTO Lesson VALUES (%1, 1, 'u%1', '%2', %1)").arg(i).arg(names.at(i - 1))
                   << QStringLiteral("INSERT INTO Sheet VALUES (%1, %1, 'Color=RGBA(%1,0,0,255)', 1)").arg(i)
                   << legacy::content(i, i, QStringLiteral("SHAPE"), QStringLiteral("Position=(%1)").arg(position),
                                      QString(), QStringLiteral("Vertices=[(0,0),(100,0),(100,50)]"), QString(), 1);
    }
    // In a folder named by kelpa.conf the database has to be called lessons.s3db;
    // lessons.main.s3db is the name for the default folder only, as the rows of
    // findsTheLegacyDatabase show.
    return legacy::writeDatabase(data + QStringLiteral("lessons.s3db"), statements);
}

// Gives the size set on the first character rather than the document's default font. The text must
// not be empty, and a font sized in pixels would give -1.
double firstCharacterPointSize(Text &text)
{
    QTextCursor cursor(text.document());
    // QTextCursor reports the format of the character before the cursor, so position 1 reads the
    // first character.
    cursor.setPosition(1);
    return cursor.charFormat().font().pointSizeF();
}

} // namespace

// Each test builds its own legacy data in temporary folders, runs a LessonImporter on it and looks
// at the resulting pages, shapes or files. The importer keeps its current package, its current
// media folder and its running flag for the whole process, so several tests also check that these
// are cleared afterwards. XDG_DATA_HOME stays set when a test ends, which is why a test that
// searches for the legacy database must set it first.
class TestLegacyImport : public QObject
{
    Q_OBJECT

private slots:
    // The second column is the class name of the expected shape; an empty name means that the type
    // yields no shape at all.
    void contentKindsBecomeShapes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shape");
        QTest::newRow("picture") << "IMAGE" << "Image";
        QTest::newRow("drawing") << "DRAWING" << "Image";
        QTest::newRow("pdf") << "PDF" << "PdfDocument";
        QTest::newRow("word") << "MSWORD" << "PdfDocument";
        QTest::newRow("powerpoint") << "POWERPOINT" << "PdfDocument";
        QTest::newRow("excel") << "EXCEL" << "PdfDocument";
        QTest::newRow("figure") << "SHAPE" << "Scribble";
        QTest::newRow("text") << "TEXT" << "Text";
        QTest::newRow("video") << "VIDEO" << "Video";
        QTest::newRow("youtube") << "YOUTUBE" << "Video";
        QTest::newRow("online video") << "ONLINE_VIDEO" << "Video";
        QTest::newRow("map") << "MAP" << "Map";
        QTest::newRow("camera") << "CAMERA_FEED" << "Camera2";
        QTest::newRow("tosti") << "TOSTI" << "WebPageSummary";
        QTest::newRow("website") << "WEBSITE" << "WebPageSummary";
        // Types match in capitals only: "IMAGE" gives an Image and "image" gives nothing. The
        // lower-case text content in packageLesson() is skipped for the same reason.
        QTest::newRow("lower case is no type") << "image" << "";
        QTest::newRow("unknown") << "WIDGET" << "";
        QTest::newRow("empty") << "" << "";
    }

    void contentKindsBecomeShapes()
    {
        QFETCH(QString, type);
        QFETCH(QString, shape);
        // Making a shape from a type needs no document, so the importer gets null here.
        LessonImporter importer(nullptr, nullptr, kBoard);
        const auto made = importer.createLegacyShape(type);
        // className() of the object's own meta object names the class actually made, not the base
        // class that the pointer is declared with. A null result becomes an empty string, which
        // equals the empty name in the rows.
        QCOMPARE(made ? QString::fromLatin1(made->metaObject()->className()) : QString(), shape);
    }

    void sheetBackgrounds_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("picture");
        // The background of a fresh page. Rows that expect it say that the sheet's background was
        // not taken as a colour and that the page kept what it had.
        const QColor none = Page().background();
        QTest::newRow("colour") << "Color=RGBA(255,0,0,128)" << QColor(255, 0, 0, 128) << false;
        // Fractions are cut off, not rounded: 10.9 gives 10 and 30.5 gives 30. The alpha of 255
        // equals that of a QColor made from three numbers.
        QTest::newRow("fractions truncated") << "Color=RGBA(10.9,20.2,30.5,255)" << QColor(10, 20, 30) << false;
        // All four numbers are required; a missing alpha is not filled in, and the whole value is
        // passed over.
        QTest::newRow("three numbers") << "Color=RGBA(1,2,3)" << none << false;
        QTest::newRow("picture") << "Image=" + legacy::base64("bg.png") << none << true;
        QTest::newRow("picture that is no picture") << "Image=" + legacy::base64("junk.png") << none << false;
        QTest::newRow("missing picture") << "Image=" + legacy::base64("gone.png") << none << false;
        QTest::newRow("picture outside the folder") << "Image=" + legacy::base64("../bg.png") << none << false;
        QTest::newRow("other") << "Gradient" << none << false;
    }

    void sheetBackgrounds()
    {
        QFETCH(QString, background);
        QFETCH(QColor, colour);
        QFETCH(bool, picture);
        QTemporaryDir dir;
        // The trailing slash matters because file names are appended to this path directly.
        const QString media = dir.filePath(QStringLiteral("media")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(media));
        // The same valid picture is put in the media folder and in its parent. The row "../bg.png"
        // therefore names a file that exists, and it can only come out empty because it lies
        // outside the media folder.
        for (const QString &folder : QStringList{media, dir.path() + QLatin1Char('/')}) {
            QFile bg(folder + QStringLiteral("bg.png"));
            QVERIFY(bg.open(QIODevice::WriteOnly));
            bg.write(legacy::png(QSize(16, 9), Qt::blue));
        }
        QFile junk(media + QStringLiteral("junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
        // Closing writes out the buffered bytes before the importer opens the file. The pictures
        // in the loop above are closed by their destructor at the end of each pass.
        junk.close();

        // As during a batch import: files come from the lesson's media folder.
        Page page;
        LessonImporter importer(nullptr, nullptr, kBoard);
        {
            // The scope object sets the folder that legacy file names are resolved against and
            // clears it again when it is destroyed. applySheetBackground has to run while it
            // lives, and the check after the block shows that nothing is left set.
            LessonImporter::LessonFolderScope scope(media);
            importer.applySheetBackground(page, background);
        }
        QVERIFY(LessonImporter::legacyLessonFolder().isEmpty());
        QCOMPARE(page.background(), colour);
        QCOMPARE(page.backgroundAligned(), picture);
        // A null image reports the size (0,0), whereas QSize() is (-1,-1). The null case is
        // therefore turned into QSize() on the left so that it equals the value expected for "no
        // picture".
        QCOMPARE(page.backgroundImage().isNull() ? QSize() : page.backgroundImage().size(), picture ? QSize(16, 9) : QSize());
    }

    // The rows are worked out for a picture of 40 by 20 pixels. Size holds factors of that natural
    // size, Position places the centre, and a part that is absent or does not parse falls back to
    // centre (0,0), factor 1, angle 0 and not pinned.
    void placesContentFromItsTransform_data()
    {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("pinned");
        // 0.5 of 1920 by 1080 is (960,540), and twice 40 by 20 is 80 by 40. The expected size is
        // not swapped to 40 by 80 by the quarter turn, because boundingRect() leaves the rotation
        // out.
        QTest::newRow("centred, doubled, turned") << "Position=(0.5,0.5);Size=(2,2);Rotation=90" << QPointF(960, 540)
                                                  << QSizeF(80, 40) << 90.0 << false;
        // The centre, not the edge, lies on the board's corner, so the picture reaches from
        // (-20,-10) to (20,10).
        QTest::newRow("no position: the top-left corner") << "Size=(1,1)" << QPointF(0, 0) << QSizeF(40, 20) << 0.0
                                                          << false;
        // The two factors work separately: 40 times 3 gives 120 while the height stays 20. The
        // blanks around the entries also have to be tolerated.
        QTest::newRow("width only") << " Position=(0.25,0.5) ; Size=(3,1)" << QPointF(480, 540) << QSizeF(120, 20)
                                    << 0.0 << false;
        // A list of the wrong length is dropped as a whole; its first two numbers are not used as
        // a position.
        QTest::newRow("three numbers are no position") << "Position=(0.5,0.5,1)" << QPointF(0, 0) << QSizeF(40, 20)
                                                        << 0.0 << false;
        // Only the value may be written in any case; the next row shows that the keys may not. The
        // centre lies on the far corner, at 1 times 1920 and 1 times 1080.
        QTest::newRow("pinned in any case") << "Position=(1,1);PinnedToLocation=TRUE" << QPointF(1920, 1080)
                                            << QSizeF(40, 20) << 0.0 << true;
        QTest::newRow("keys are case-sensitive") << "position=(0.5,0.5);rotation=45" << QPointF(0, 0)
                                                 << QSizeF(40, 20) << 0.0 << false;
    }

    void placesContentFromItsTransform()
    {
        QFETCH(QString, transform);
        QFETCH(QPointF, centre);
        QFETCH(QSizeF, size);
        QFETCH(double, angle);
        QFETCH(bool, pinned);
        QTemporaryDir dir;
        // One folder serves both as the place of the database and as the media folder that
        // "*pic.png" is looked up in.
        const QString media = dir.path() + QLatin1Char('/');
        QFile picture(media + QStringLiteral("pic.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(legacy::png(QSize(40, 20), Qt::green));
        picture.close();
        const QString path = media + QStringLiteral("lessons.s3db");
        // The content belongs to sheet 5, but no row is written to the Sheet table. importSheet is
        // given the id directly and still returns a page with the content on it.
        QCOMPARE(legacy::writeDatabase(path, legacy::schema() << legacy::content(1, 5, QStringLiteral("IMAGE"), transform,
                                                                                   QString(), QStringLiteral("Filepath=*pic.png"),
                                                                                   QString(), 1)),
                 QString());

        // Declared outside the block because the page is examined after the database connection
        // has gone.
        PagePtr page;
        {
            // The block ends the life of the QSqlDatabase handle and of the importer before
            // removeDatabase is called. Qt warns that a connection is still in use when it is
            // removed while a handle to it exists.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("placing"));
            database.setDatabaseName(path);
            QVERIFY(database.open());
            LessonImporter importer(nullptr, nullptr, kBoard);
            // Must be alive during importSheet, since the picture is found through the folder that
            // it sets.
            LessonImporter::LessonFolderScope scope(media);
            page = importer.importSheet(database, 5);
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("placing"));
        QVERIFY(page);
        QCOMPARE(page->shapes().size(), 1);
        const ShapePtr shape = page->shapes().first();
        QCOMPARE(shape->boundingRect().center(), centre);
        QCOMPARE(shape->boundingRect().size(), size);
        QCOMPARE(shape->angle(), angle);
        QCOMPARE(shape->isPinned(), pinned);
    }

    void packageBecomesPages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QCOMPARE(writePackage(path, packageLesson()), QString());

        Document document;
        // A new document already has a page. The count of exactly 2 after the import shows that
        // the pages of the package replace it and are not added to it.
        QVERIFY(document.pageCount() >= 1);
        LessonImporter importer(&document, nullptr, kBoard);
        // Progress is reported by the batch import only; reading a single package must emit
        // nothing.
        QSignalSpy progress(&importer, &LessonImporter::importProgress);
        QVERIFY2(importer.importLessonPackage(path), qPrintable(importer.errorString()));
        QVERIFY(progress.isEmpty());
        // The package being read is held in a static place while its files are looked up. It has
        // to be null again here, also because the font comparison further down needs a Text that
        // is loaded outside a package.
        QCOMPARE(LessonImporter::legacyPackage(), nullptr);

        // The first lesson's two sheets in Order; the second lesson is not read.
        QCOMPARE(document.pageCount(), 2);
        // This is sheet 21, which has Order 1 although its id is the higher one.
        const PagePtr first = document.pageAt(0);
        const PagePtr second = document.pageAt(1);
        QVERIFY(first->backgroundAligned());
        QCOMPARE(first->backgroundImage().size(), QSize(16, 9));
        QCOMPARE(second->background(), QColor(255, 0, 0, 128));

        // Contents in Order; the lower-case type is skipped.
        QCOMPARE(first->shapes().size(), 3);
        auto image = std::dynamic_pointer_cast<Image>(first->shapes().at(0));
        auto text = std::dynamic_pointer_cast<Text>(first->shapes().at(1));
        auto card = std::dynamic_pointer_cast<WebPageSummary>(first->shapes().at(2));
        // A failed cast gives null, so this checks kind and Order of the three shapes together and
        // guards the uses of the pointers below.
        QVERIFY(image && text && card);

        // Centred at the relative position, twice its natural size, rotated.
        QCOMPARE(image->naturalSize(), QSize(40, 20));
        QCOMPARE(image->boundingRect().center(), QPointF(960, 540));
        QCOMPARE(image->boundingRect().size(), QSizeF(80, 40));
        QCOMPARE(image->angle(), 90.0);
        QCOMPARE(image->format(), QStringLiteral("PNG"));

        // The text box keeps its text and colour and its font follows the
        // width factor while the package is read.
        QCOMPARE(text->document()->toPlainText(), QStringLiteral("Hallo"));
        // A quarter of the board in both directions: 0.25 times 1920 is 480 and 0.25 times 1080 is
        // 270. Doubling the width does not move the centre.
        QCOMPARE(text->boundingRect().center(), QPointF(480, 270));
        // A second text with the same words and the same font is loaded without a package, as a
        // measure for the font size. It has no transform; the width factor is applied by hand
        // below.
        LegacyContentItem reference;
        reference.content = QStringLiteral("Text=") + legacy::base64("Hallo");
        reference.style = QStringLiteral("FontName=") + legacy::base64("DejaVu Sans");
        Text unscaled;
        unscaled.loadLegacy(reference);
        // Outside a package the same resize keeps the font.
        const QPointF centre = unscaled.boundingRect().center();
        unscaled.scaleWidthBy(2, centre.x(), centre.y());
        const double plain = firstCharacterPointSize(unscaled);
        // The check asks for clear growth, not for an exact factor: if the plain text measures 20
        // points, the imported one has to exceed 24.
        QVERIFY2(firstCharacterPointSize(*text) > 1.2 * plain,
                 qPrintable(QStringLiteral("%1 vs %2").arg(firstCharacterPointSize(*text)).arg(plain)));
        QTextCursor cursor(text->document());
        cursor.setPosition(1);
        // The fill colour was written with alpha 128, yet the text comes out as opaque red. Sheet
        // backgrounds differ: there the 128 is kept.
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));

        // The web page card: title, summary, picture and the page link.
        QCOMPARE(card->title(), QStringLiteral("Kelp"));
        QCOMPARE(card->summary(), QStringLiteral("Sea plants"));
        QCOMPARE(card->thumbnail().size(), QSize(8, 8));
        QCOMPARE(card->link(), QStringLiteral("page://3"));
        // 0.1 times 1920 is 192 and 0.9 times 1080 is 972.
        QCOMPARE(card->boundingRect().center(), QPointF(192, 972));

        // Second sheet: the figure, and a picture whose file is missing is
        // still placed, empty.
        QCOMPARE(second->shapes().size(), 2);
        auto figure = std::dynamic_pointer_cast<Scribble>(second->shapes().at(0));
        QVERIFY(figure);
        QCOMPARE(figure->points().size() >= 3, true);
        // The vertices (10,10), (110,10) and (110,60) have their middle at (60,35). The position
        // overrides this, so the figure is moved as a whole to the middle of the board.
        QCOMPARE(figure->boundingRect().center(), QPointF(960, 540));
        auto empty = std::dynamic_pointer_cast<Image>(second->shapes().at(1));
        QVERIFY(empty);
        // The shape stays on the page without picture bytes, so a missing file neither fails the
        // import nor changes the number of shapes.
        QVERIFY(empty->encodedData().isEmpty());
    }

    // Each row gives either statements or raw bytes for the database, and a part of the message
    // that is expected. In legacy::schema() index 1 is the Lesson table, 2 is Sheet and 3 is
    // Content; rows leave a table out by skipping its index.
    void brokenPackagesLeaveTheDocument_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("error");
        const QStringList tables = legacy::schema();
        // The bytes are not empty, so writePackage stores them instead of building a database from
        // the empty statement list.
        QTest::newRow("database that is no database") << QStringList() << QByteArray(4096, 'z') << "damaged";
        QTest::newRow("missing Sheet table")
            << QStringList{tables[0], tables[1], tables[3], QStringLiteral("INSERT INTO Lesson VALUES (1,1,'u','L',1)")}
            << QByteArray() << "sheets do not read";
        QTest::newRow("missing Lesson table") << QStringList{tables[0], tables[2], tables[3]} << QByteArray()
                                              << "lessons do not read";
        // The table is there but lacks one column. The row also needs a lesson and a sheet, so
        // that there is a sheet whose contents are to be read, and the message has to name the
        // column.
        QTest::newRow("Content without a column")
            << QStringList{tables[0], tables[1], tables[2],
                           QStringLiteral("CREATE TABLE Content (Id INTEGER, SheetId INTEGER, Type TEXT, Transform TEXT, "
                                          "Style TEXT, Content TEXT, [Order] INTEGER)"),
                           QStringLiteral("INSERT INTO Lesson VALUES (1,1,'u','L',1)"),
                           QStringLiteral("INSERT INTO Sheet VALUES (1,1,'',1)")}
            << QByteArray() << "no column “ExtraParams”";
        // SQLite accepts the text 'one' in the Id column, so the statement itself succeeds and the
        // bad id only shows when the sheet is read.
        QTest::newRow("sheet record without a valid id")
            << (tables + QStringList{QStringLiteral("INSERT INTO Lesson VALUES (1,1,'u','L',1)"),
                                     QStringLiteral("INSERT INTO Sheet VALUES ('one',1,'',1)")})
            << QByteArray() << "sheet has no valid Id";
        // The tables exist but are empty, which is an error of its own and differs from tables
        // that cannot be read.
        QTest::newRow("no lesson") << tables << QByteArray() << "holds no lesson";
        QTest::newRow("lesson without sheets")
            << (tables + QStringList{QStringLiteral("INSERT INTO Lesson VALUES (1,1,'u','L',1)")}) << QByteArray()
            << "has no pages";
    }

    void brokenPackagesLeaveTheDocument()
    {
        QFETCH(QStringList, statements);
        QFETCH(QByteArray, raw);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.klx"));
        QCOMPARE(writePackage(path, statements, raw), QString());

        Document document;
        // The pointer is kept to compare identity later: the document must still hold this very
        // page, not an equal new one.
        const PagePtr page = document.pageAt(0);
        // One shape on the page makes a page that was emptied by a failed import stand out.
        page->addShape(std::make_shared<Scribble>());
        LessonImporter importer(&document, nullptr, kBoard);
        QVERIFY(!importer.importLessonPackage(path));
        QVERIFY2(importer.errorString().contains(error), qPrintable(importer.errorString()));
        QCOMPARE(document.pageCount(), 1);
        QCOMPARE(document.pageAt(0), page);
        QCOMPARE(page->shapes().size(), 1);
        // The package has to be released after a failure as well; otherwise later lookups would
        // still go to it.
        QCOMPARE(LessonImporter::legacyPackage(), nullptr);
    }

    // The config column is the text of kelpa.conf, with <root> standing for the temporary folder;
    // empty means that no such file is written. The database path is relative to that folder, and
    // empty means no database.
    void findsTheLegacyDatabase_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("lessons");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("lessonView"); // the Lesson table replaced by a view of one lesson
        QTest::newRow("nothing there") << "" << "" << 0 << false << false;
        QTest::newRow("default folder") << "" << "Kelpa Vorn/Lumo/Lessons/lessons.main.s3db" << 1 << true << false;
        // A readable database is not enough: without a lesson in it nothing is available.
        QTest::newRow("empty lesson table") << "" << "Kelpa Vorn/Lumo/Lessons/lessons.main.s3db" << 0 << false << false;
        // In the file this folder has doubled backslashes, and the key has blanks around the
        // equals sign. The last line names another existing folder, which holds no database, so
        // the result is true only if the first valid line wins.
        QTest::newRow("custom folder, written the Windows way")
            << "other=1\nkelpa.lessonDataDir = <root>\\\\custom\\\\\nkelpa.lessonDataDir=<root>/other"
            << "custom/lessons.s3db" << 2 << true << false;
        // Under a configured folder only lessons.s3db counts; the file name used in the default
        // folder is not found there.
        QTest::newRow("custom folder keeps the custom name")
            << "kelpa.lessonDataDir=<root>/custom" << "custom/lessons.main.s3db" << 1 << false << false;
        // Lines whose folder does not exist or whose value is empty do not end the search; the
        // third line is the one that is used.
        QTest::newRow("missing custom folder is passed over")
            << "kelpa.lessonDataDir=<root>/gone\nkelpa.lessonDataDir=\nkelpa.lessonDataDir=<root>/custom"
            << "custom/lessons.s3db" << 1 << true << false;
        QTest::newRow("no valid line: the default folder")
            << "kelpa.lessonDataDir=<root>/gone" << "Kelpa Vorn/Lumo/Lessons/lessons.main.s3db" << 1 << true << false;
        // The line is ignored, so the default folder is searched. The database lies in the custom
        // folder, hence nothing is found.
        QTest::newRow("key is case-sensitive")
            << "Kelpa.LessonDataDir=<root>/custom" << "custom/lessons.s3db" << 1 << false << false;
        // The view would deliver one lesson, yet the database must not count as available. The
        // number of lessons is 0 because SQLite refuses an INSERT into a view.
        QTest::newRow("lessons in a view") << "" << "Kelpa Vorn/Lumo/Lessons/lessons.main.s3db" << 0 << false << true;
    }

    void findsTheLegacyDatabase()
    {
        QFETCH(QString, config);
        QFETCH(QString, database);
        QFETCH(int, lessons);
        QFETCH(bool, available);
        QFETCH(bool, lessonView);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Points the search for legacy data at this test's own folder, so that lessons installed
        // on the machine cannot change the result.
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
        const QString product = root.path() + QStringLiteral("/Kelpa Vorn/Lumo/");
        QVERIFY(QDir().mkpath(product));
        // The custom and other folders exist in every row, which leaves <root>/gone as the one
        // configured folder that is really missing.
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/custom")));
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/other")));
        if (!config.isEmpty()) {
            QFile file(product + QStringLiteral("kelpa.conf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QString text = config;
            QString windowsRoot = root.path();
            // This has to come before the plain replacement below, which would use up the
            // placeholder. It turns a root such as /tmp/a into the same path with each slash
            // written as two backslashes, so that the whole line is in the Windows style.
            text.replace(QStringLiteral("<root>\\\\"), windowsRoot.replace(QLatin1Char('/'), QStringLiteral("\\\\")) + QStringLiteral("\\\\"));
            text.replace(QStringLiteral("<root>"), root.path());
            file.write(text.toUtf8());
        }
        if (!database.isEmpty()) {
            const QString path = root.path() + QLatin1Char('/') + database;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QStringList statements = legacy::schema();
            // Replaces the Lesson table at index 1 of the schema by a view of the same name and
            // columns; the other tables stay.
            if (lessonView)
                statements[1] = QStringLiteral("CREATE VIEW Lesson AS SELECT 1 AS Id, 1 AS CategoryId, 'u' AS UUID, "
                                               "'L' AS Name, 1 AS [Order]");
            for (int i = 1; i <= lessons; ++i)
                statements << QStringLiteral("INSERT INTO Lesson VALUES (%1, 1, 'u', 'L', %1)").arg(i);
            QCOMPARE(legacy::writeDatabase(path, statements), QString());
        }
        QCOMPARE(LessonImporter(kBoard).lessonsAvailable(), available);
    }

    void batchImportWritesLessonFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
        const QString product = root.path() + QStringLiteral("/Kelpa Vorn/Lumo/");
        const QString custom = root.path() + QStringLiteral("/custom/");
        QVERIFY(QDir().mkpath(product));
        // A lesson's files lie in a subfolder named by its UUID, so u1 is the media folder of
        // lesson 1.
        QVERIFY(QDir().mkpath(custom + QStringLiteral("u1")));
        {
            // The enclosing block closes both files, and thereby writes them out, before the
            // importer reads them.
            QFile config(product + QStringLiteral("kelpa.conf"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(QStringLiteral("kelpa.lessonDataDir=%1\n").arg(custom).toUtf8());
            QFile picture(custom + QStringLiteral("u1/pic.png"));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            picture.write(legacy::png(QSize(40, 20), Qt::green));
        }
        // A category row is id, parent and name. The child 2 comes before its parent 1, the parent
        // 9 of category 3 does not exist, and category 4 is named like the parent directory.
        // Lesson 2 has no category, lesson 3 has a UUID that leads out of the data folder, and
        // lesson 4 gets no sheet.
        QStringList statements = legacy::schema();
        statements << QStringLiteral("INSERT INTO Category VALUES (2, 1, 'Alg/ebra')")
                   << QStringLiteral("INSERT INTO Category VALUES (1, 0, 'Maths')")
                   << QStringLiteral("INSERT INTO Category VALUES (3, 9, 'Orphan')")
                   << QStringLiteral("INSERT INTO Category VALUES (4, 0, '..')")
                   << QStringLiteral("INSERT INTO Lesson VALUES (1, 2, 'u1', 'Sums', 1)")
                   << QStringLiteral("INSERT INTO Lesson VALUES (2, 0, 'u1', 'Nowhere', 2)")
                   << QStringLiteral("INSERT INTO Lesson VALUES (3, 2, '../u1', 'Sums', 3)")
                   << QStringLiteral("INSERT INTO Lesson VALUES (4, 4, 'u1', 'No sheets', 4)");
        // Lesson 2 gets a sheet too, so its missing output can only come from the missing
        // category. Only lesson 4 is without a sheet.
        for (int lesson : {1, 2, 3}) {
            statements << QStringLiteral("INSERT INTO Sheet VALUES (%1, %1, 'Color=RGBA(0,0,255,255)', 1)").arg(lesson)
                       << legacy::content(lesson, lesson, QStringLiteral("IMAGE"), QStringLiteral("Position=(0.5,0.5)"),
                                          QString(), QStringLiteral("Filepath=*pic.png"), QString(), 1);
        }
        QCOMPARE(legacy::writeDatabase(custom + QStringLiteral("lessons.s3db"), statements), QString());

        // Kept to compare byte by byte after the import, which must not write to the legacy
        // database.
        const QByteArray before = legacy::readAll(custom + QStringLiteral("lessons.s3db"));
        QTemporaryDir target;
        LessonImporter importer(kBoard);
        QVERIFY(importer.lessonsAvailable());
        QSignalSpy progress(&importer, &LessonImporter::importProgress);
        importer.importLessons(target.path() + QLatin1Char('/'));
        QList<int> reports;
        for (const QList<QVariant> &report : progress)
            reports << report.at(0).toInt();
        // One report for each of the four lessons, as a percentage: 1 of 4 is 25. The two lessons
        // that write no file are counted as well, so the bar still reaches 100.
        QCOMPARE(reports, (QList<int>{25, 50, 75, 100}));
        QVERIFY(!LessonImporter::importingLegacyPackage());
        QVERIFY(LessonImporter::legacyLessonFolder().isEmpty());
        // The legacy database is only read.
        QCOMPARE(legacy::readAll(custom + QStringLiteral("lessons.s3db")), before);
        // No journal or other side file may remain beside the database. The media folder u1 is not
        // listed, because only files are asked for.
        QCOMPARE(QDir(custom).entryList(QDir::Files), QStringList{QStringLiteral("lessons.s3db")});

        // Categories become folders (a child inside its parent, an orphan at
        // the top, unsafe names made safe); a lesson without a category or
        // without sheets writes no file; a taken name gets a number.
        const QString algebra = target.path() + QStringLiteral("/Maths/Alg_ebra/");
        QVERIFY(QFileInfo(target.path() + QStringLiteral("/Orphan")).isDir());
        // The name '..' becomes the folder "_", so it cannot lead out of the target; in the same
        // way the slash in 'Alg/ebra' becomes an underscore and does not open another folder
        // level.
        QVERIFY(QFileInfo(target.path() + QStringLiteral("/_")).isDir());
        QStringList written;
        QDirIterator it(target.path(), {QStringLiteral("*.klp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next().mid(target.path().size() + 1);
        // QDirIterator promises no order, so the names are sorted. A blank sorts before a dot,
        // which puts "Sums (2).klp" ahead of "Sums.klp".
        written.sort();
        QCOMPARE(written, (QStringList{QStringLiteral("Maths/Alg_ebra/Sums (2).klp"),
                                       QStringLiteral("Maths/Alg_ebra/Sums.klp")}));

        // The first lesson's picture came from its media folder; the lesson
        // whose folder name leaves the data folder got none.
        for (const auto &[file, bytes] : {std::pair<QString, bool>{QStringLiteral("Sums.klp"), true},
                                         std::pair<QString, bool>{QStringLiteral("Sums (2).klp"), false}}) {
            Document lesson;
            QString error;
            QVERIFY2(lesson.load(algebra + file, &error), qPrintable(error));
            QCOMPARE(lesson.pageCount(), 1);
            QCOMPARE(lesson.pageAt(0)->background(), QColor(0, 0, 255));
            QCOMPARE(lesson.pageAt(0)->shapes().size(), 1);
            auto image = std::dynamic_pointer_cast<Image>(lesson.pageAt(0)->shapes().at(0));
            QVERIFY(image);
            // Both lessons keep their image shape; only the picture bytes differ. Lesson 3 names
            // the same existing picture through '../u1' and still must come out empty.
            QCOMPARE(!image->encodedData().isEmpty(), bytes);
        }
    }

    void batchImportReadsTheDefaultMediaFolder()
    {
        // Without a configured folder the database is the product folder's
        // and the lessons' files lie in the home folder.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // HOME is changed for this test and has to be put back, since it belongs to the whole
        // process.
        const QByteArray home = qgetenv("HOME");
        // The data folder lies below the new home folder but is a different place, so the database
        // and the media files are found by separate paths.
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("HOME", root.path().toUtf8());
        const QString lessons = root.path() + QStringLiteral("/data/Kelpa Vorn/Lumo/Lessons/");
        const QString media = root.path() + QStringLiteral("/Kelpa Lumo Lessons/u1/");
        QVERIFY(QDir().mkpath(lessons));
        QVERIFY(QDir().mkpath(media));
        QFile picture(media + QStringLiteral("pic.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(legacy::png(QSize(40, 20), Qt::green));
        picture.close();
        QCOMPARE(legacy::writeDatabase(
                     lessons + QStringLiteral("lessons.main.s3db"),
                     legacy::schema() << QStringLiteral("INSERT INTO Category VALUES (1, 0, 'Biology')")
                                      << QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u1', 'Kelp', 1)")
                                      << QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")
                                      << legacy::content(1, 1, QStringLiteral("IMAGE"), QString(), QString(),
                                                         QStringLiteral("Filepath=*pic.png"), QString(), 1)),
                 QString());

        QTemporaryDir target;
        LessonImporter importer(kBoard);
        const bool available = importer.lessonsAvailable();
        // The import runs under a condition instead of after a QVERIFY, because a failing QVERIFY
        // leaves the function at once and would skip restoring HOME.
        if (available)
            importer.importLessons(target.path() + QLatin1Char('/'));
        qputenv("HOME", home);
        QVERIFY(available);
        Document lesson;
        QVERIFY(lesson.load(target.path() + QStringLiteral("/Biology/Kelp.klp")));
        QCOMPARE(lesson.pageCount(), 1);
        // value(0) gives a null pointer for an empty page, so a missing shape is reported by the
        // next check; at(0) would stop the program.
        auto image = std::dynamic_pointer_cast<Image>(lesson.pageAt(0)->shapes().value(0));
        QVERIFY(image);
        QVERIFY(!image->encodedData().isEmpty());
    }
    void batchImportHoldsTapsBackAndRefusesASecondImport()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
        // Three lessons, so that work still remains when the first progress report arrives.
        QCOMPARE(writeLessonDatabase(root.path(), {"One", "Two", "Three"}), QString());
        const QString package = root.filePath(QStringLiteral("open.klx"));
        QCOMPARE(writePackage(package, packageLesson()), QString());

        // Beside the panel, a button that opens a legacy package, as a
        // lesson in the start screen's list does.
        QWidget screen;
        screen.resize(300, 200);
        auto *open = new QPushButton(QStringLiteral("open.klx"), &screen);
        open->setGeometry(20, 20, 200, 60);
        Document opened;
        int opens = 0;
        bool openedOk = false;
        // Counts the taps that arrive and opens the package into a document of its own. The count
        // is read twice: right after the batch import and again once events run freely.
        connect(open, &QPushButton::clicked, this, [&] {
            ++opens;
            LessonImporter importer(&opened, nullptr, kBoard);
            openedOk = importer.importLessonPackage(package);
        });
        screen.show();
        // The window has to be on screen before a tap can be delivered to its button.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        Progress progress;
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));

        QTemporaryDir target;
        LessonImporter importer(kBoard);
        QVERIFY(importer.lessonsAvailable());
        // After the first lesson: a tap on the button, and an open of the
        // package from a queued call (as events of other sources would).
        bool posted = false;
        // Starts as true so that the later check fails both when the second import succeeds and
        // when the queued call never runs.
        bool queuedOk = true;
        QString refusal;
        Document other;
        // Several reports arrive, and the flag limits the tap and the queued call to the first
        // one, when the batch is still running.
        connect(&importer, &LessonImporter::importProgress, this, [&] {
            if (posted)
                return;
            posted = true;
            // The tap is only put in the queue here, so whether it reaches the button depends on
            // who handles events during the import.
            postClick(open, QPoint(100, 30));
            // The queued call runs only when events are handled, so it shows that this happens
            // during the batch. It refers to local variables of this test and therefore has to run
            // before the test returns.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    LessonImporter second(&other, nullptr, kBoard);
                    queuedOk = second.importLessonPackage(package);
                    refusal = second.errorString();
                },
                Qt::QueuedConnection);
        });
        // Connected after the handler above. Qt calls slots in the order of their connection, so
        // the tap and the queued call are already waiting when the panel updates.
        connect(&importer, &LessonImporter::importProgress, &progress, &Progress::updateAndRepaint);
        importer.importLessons(target.path() + QLatin1Char('/'));
        // Taken before anything else handles events; a later reading could include the tap that
        // was held back.
        const int opensDuringImport = opens;

        QVERIFY(posted);
        QCOMPARE(opensDuringImport, 0);
        QVERIFY(!queuedOk);
        QVERIFY2(refusal.contains(QStringLiteral("Another lesson import is running")), qPrintable(refusal));
        // The refused import leaves the other document with the single page it started with.
        QCOMPARE(other.pageCount(), 1);
        QVERIFY(!LessonImporter::importingLegacyPackage());
        QVERIFY(!LessonImporter::isImportRunning());
        // Every lesson of the batch is written whole.
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringList{"One", "Two", "Three"}.at(i - 1);
            Document lesson;
            QString error;
            QVERIFY2(lesson.load(target.path() + QStringLiteral("/Sea/%1.klp").arg(name), &error), qPrintable(error));
            QCOMPARE(lesson.pageCount(), 1);
            // The red component is the lesson's number, so "Two" has to have (2,0,0); this shows
            // that the lessons were not mixed up by the attempts to open a package in between.
            QCOMPARE(lesson.pageAt(0)->background(), QColor(i, 0, 0));
            QCOMPARE(lesson.pageAt(0)->shapes().size(), 1);
        }
        // Once the import has returned the tap arrives and the package opens.
        QTRY_COMPARE(opens, 1);
        QVERIFY(openedOk);
        QCOMPARE(opened.pageCount(), 2);
    }

    void batchImportedLessonsRecordTheirBoard()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
        // A figure near the bottom right corner of the importing board.
        QCOMPARE(writeLessonDatabase(root.path(), {"Corner"}, QStringLiteral("0.9,0.9")), QString());
        QTemporaryDir target;
        LessonImporter importer(kBoard);
        QVERIFY(importer.lessonsAvailable());
        importer.importLessons(target.path() + QLatin1Char('/'));
        const QString path = target.path() + QStringLiteral("/Sea/Corner.klp");
        {
            Document lesson;
            QVERIFY(lesson.load(path));
            // The size of the importing board is stored in the lesson file, and the loading below
            // needs it to find the scale.
            QCOMPARE(lesson.originalBoardSize(), kBoard);
        }

        // Opened on a board half that size, the lesson is scaled to fit it.
        const QSize half = kBoard / 2;
        LessonWindowServices &services = LessonWindowServices::instance();
        QStringList messages;
        // Replaces the real screen size, so the result does not depend on the machine that runs
        // the test.
        services.screenSize = [half](const QWidget *) { return half; };
        services.useSplash = [] { return false; };
        // Collects messages instead of showing a dialog that would wait for a user. The function
        // refers to the local list, so it must be removed by reset() before this test ends.
        services.showMessage = [&](const QString &title, const QString &text, QWidget *) {
            messages << title + QStringLiteral(": ") + text;
        };
        // Results are only recorded while the window exists and are checked after the services are
        // reset, because a failing check leaves the function at once. A page without shapes would
        // leave `inside` true.
        bool inside = true;
        bool loaded = false;
        {
            MainWindow window;
            loaded = window.loadLesson(path, nullptr, true);
            for (const PagePtr &page : window.document()->pages()) {
                for (const ShapePtr &shape : page->shapes())
                    inside = inside && QRectF(QPointF(0, 0), QSizeF(half)).contains(shape->boundingRect());
            }
        }
        // Gives the shared services back to the other tests. It comes after the window's block, so
        // the window still has the replacements while it is destroyed.
        services.reset();
        QVERIFY(loaded);
        QVERIFY(messages.isEmpty());
        QVERIFY(inside);
    }
};

// Supplies main() with an application object and runs the private slots; a slot whose name ends in
// _data supplies the rows for the slot of the same name.
QTEST_MAIN(TestLegacyImport)
#include "TestLegacyImport.moc"
