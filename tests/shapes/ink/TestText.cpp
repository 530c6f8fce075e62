#include "shapes/ink/Text.h"

#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/LessonTextDocument.h"
#include "tests/QuietWait.h"
#include "tests/TestFolders.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

QStringList entryNames(const QString &path)
{
    QuaZip zip(path);
    return zip.open(QuaZip::mdUnzip) ? zip.getFileNameList() : QStringList();
}

QByteArray entryBytes(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList textEntries(const QString &path)
{
    QStringList names = entryNames(path).filter(QRegularExpression(QStringLiteral("^text\\d+\\.html$")));
    names.sort();
    return names;
}

std::shared_ptr<Text> boxWith(const QString &html, QObject *parent = nullptr)
{
    auto box = std::make_shared<Text>(parent);
    box->setHtml(html);
    box->setBoundingRect(QRectF(50, 50, 300, 120));
    return box;
}

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

QImage rendered(Shape &shape)
{
    QImage image(500, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    shape.paintForExport(&painter);
    return image;
}

} // namespace

/// The text box: its sizing rules, painting and its lesson entries through
/// Document::save and Document::load.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_canvas.resize(1280, 800);
        // Built-in keyboard, so that no program is started.
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
    }

    void cleanup()
    {
        Text::setLegacyPackageQuery(nullptr);
        QTRY_COMPARE(openTextEditors(), 0);
    }

    // --- sizing -------------------------------------------------------------------

    void tapMakesSmallBoxThenFitsTheText()
    {
        auto box = std::make_shared<Text>(&m_canvas);
        box->addPoint(QPointF(200, 200), 1);
        box->addPoint(QPointF(203, 202), 1);
        box->finish(box);
        QCOMPARE(box->boundingRect().size(), QSizeF(90, 60));
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        QCOMPARE(edit->editor()->textCursor().selectedText(), QStringLiteral("Text"));

        const QSizeF aspect = box->sizeForAspect(4.0 / 3.0);
        edit->finish();
        const QSizeF expected(std::max(90.0, aspect.width()), std::max(60.0, aspect.height()));
        QCOMPARE(box->boundingRect().size(), expected);
        QVERIFY(!box->isCreatedByTap());
    }

    void tapBoxWrapsAtSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("Photosynthesis: light + water");
        QTest::newRow("one long word") << QStringLiteral("Chlorophyllabsorptionspectrum");
        QTest::newRow("short words") << QStringLiteral("a b c d e f g h i j k l m n o p");
    }

    // A box made with a tap takes the size of its text laid out nearest to
    // 4:3, about its centre, and no word of it is broken in two.
    void tapBoxWrapsAtSpaces()
    {
        QFETCH(QString, text);
        auto box = std::make_shared<Text>(&m_canvas);
        box->addPoint(QPointF(300, 300), 1);
        box->finish(box);
        const QPointF centre = box->boundingRect().center();
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        edit->editor()->setPlainText(text);
        edit->finish();

        const QRectF frame = box->boundingRect();
        QCOMPARE(frame.center(), centre);
        QVERIFY2(frame.width() >= Text::longestWordWidth(box->document()),
                 qPrintable(QString::number(frame.width())));
        // Laid out as the box paints it: at its width in whole pixels.
        std::unique_ptr<QTextDocument> shown(box->document()->clone());
        shown->setTextWidth(frame.toRect().width());
        for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
            QTextLayout *layout = block.layout();
            QVERIFY(layout);
            for (int i = 0; i + 1 < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int end = line.textStart() + line.textLength();
                QVERIFY2(block.text().at(end - 1).isSpace(),
                         qPrintable(QStringLiteral("line %1 ends inside a word: %2")
                                        .arg(i)
                                        .arg(block.text().mid(line.textStart(), line.textLength()))));
            }
        }
        QVERIFY(frame.height() >= shown->size().height() - 1);
    }

    void dragSizes_data()
    {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("10 x 200 is no tap") << QPointF(110, 300) << QSizeF(90, 200);
        QTest::newRow("300 x 50") << QPointF(400, 150) << QSizeF(300, 60);
        QTest::newRow("large") << QPointF(500, 400) << QSizeF(400, 300);
    }

    void dragSizes()
    {
        QFETCH(QPointF, end);
        QFETCH(QSizeF, size);
        auto box = std::make_shared<Text>(&m_canvas);
        box->addPoint(QPointF(100, 100), 1);
        box->addPoint(end, 1);
        box->finish(box);
        QCOMPARE(box->boundingRect().size(), size);
        QVERIFY(!box->isCreatedByTap());
        TextEditSession::of(box.get())->finish();
        QCOMPARE(box->boundingRect().size(), size);
    }

    void titleTextDragSetsTheFontByHeight()
    {
        auto box = std::make_shared<Text>();
        box->setAutoSize(true);
        box->addPoint(QPointF(100, 100), 1);
        box->addPoint(QPointF(300, 180), 1);
        const QSizeF natural = Text::naturalSize(box->document());
        QCOMPARE(box->boundingRect().topLeft(), QPointF(100, 100));
        QCOMPARE(box->boundingRect().size(), QSizeF(natural.width() * 1.05, natural.height()));
        // Font sizes step in whole pixels: the text's height is near the drag's.
        QVERIFY2(std::abs(natural.height() - 80) < 12, qPrintable(QString::number(natural.height())));
        box->addPoint(QPointF(300, 260), 1);
        QCOMPARE(box->boundingRect().topLeft(), QPointF(100, 100));
        QVERIFY(Text::naturalSize(box->document()).height() > 130);
    }

    void scaleFontKeepsUnsizedText()
    {
        Text box;
        box.setHtml(QStringLiteral("<span style=\"font-size:30pt\">big</span>plain"));
        const double defaultSize = box.document()->defaultFont().pointSizeF();
        box.scaleFont(2);
        QCOMPARE(box.document()->defaultFont().pointSizeF(), defaultSize * 2);
        const QTextBlock block = box.document()->begin();
        QList<QTextFragment> fragments;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            fragments.append(it.fragment());
        QCOMPARE(fragments.size(), 2);
        QCOMPARE(fragments[0].text(), QStringLiteral("big"));
        QCOMPARE(fragments[0].charFormat().fontPointSize(), 60.0);
        QVERIFY(!fragments[1].charFormat().hasProperty(QTextFormat::FontPointSize));
    }

    void autoSizeBoxScalesItsFonts()
    {
        Text box;
        box.setAutoSize(true);
        box.setHtml(QStringLiteral("<span style=\"font-size:16pt\">one line</span>"));
        box.setBoundingRect(QRectF(0, 0, 300, 60));
        const double defaultSize = box.document()->defaultFont().pointSizeF();
        box.scaleBy(2, 0, 0);
        QCOMPARE(box.boundingRect(), QRectF(0, 0, 600, 120));
        QCOMPARE(box.document()->defaultFont().pointSizeF(), defaultSize * 2);
        QCOMPARE(box.document()->begin().begin().fragment().charFormat().fontPointSize(), 32.0);

        // Not auto-size: the fonts stay.
        Text plain;
        plain.setHtml(QStringLiteral("<span style=\"font-size:16pt\">one line</span>"));
        plain.setBoundingRect(QRectF(0, 0, 300, 60));
        plain.scaleBy(2, 0, 0);
        QCOMPARE(plain.document()->begin().begin().fragment().charFormat().fontPointSize(), 16.0);
    }

    void legacyResizeRescalesAutoSizeFonts_data()
    {
        QTest::addColumn<bool>("packageOpen");
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<bool>("rescaled");
        QTest::newRow("legacy package, auto-size box") << true << true << true;
        QTest::newRow("no legacy package") << false << true << false;
        QTest::newRow("legacy package, fixed-size box") << true << false << false;
    }

    void legacyResizeRescalesAutoSizeFonts()
    {
        QFETCH(bool, packageOpen);
        QFETCH(bool, autoSize);
        QFETCH(bool, rescaled);
        // Given a one-line box whose text just fits it
        Text box;
        box.setHtml(QStringLiteral("<span style=\"font-size:40pt\">one line</span>"));
        const QSizeF natural = Text::naturalSize(box.document());
        box.setBoundingRect(QRectF(QPointF(0, 0), natural));
        box.setAutoSize(autoSize);
        Text::setLegacyPackageQuery([packageOpen] { return packageOpen; });
        auto pointSize = [&box] { return box.document()->begin().begin().fragment().charFormat().fontPointSize(); };
        auto fitsTheBox = [&box] {
            const QSizeF size = box.boundingRect().size();
            const QSizeF ideal = box.sizeForAspect(size.width() / size.height());
            const double fill = std::max(ideal.width() / size.width(), ideal.height() / size.height());
            // widths are tried in steps of 25 px
            return std::abs(fill - 1) < 0.08;
        };

        // When the importer scales its width by 2, then its height by 2
        box.scaleWidthBy(2, 0, 0);
        QCOMPARE(box.boundingRect().size(), QSizeF(natural.width() * 2, natural.height()));
        if (rescaled) {
            // the fonts were doubled, then refitted to the wide, low box
            QVERIFY2(pointSize() > 36 && pointSize() < 44, qPrintable(QString::number(pointSize())));
            QVERIFY(fitsTheBox());
        } else {
            QCOMPARE(pointSize(), 40.0);
        }
        box.scaleHeightBy(2, 0, 0);
        Text::setLegacyPackageQuery(nullptr);

        // Then the text follows the box twice the size, or keeps its fonts
        QCOMPARE(box.boundingRect().size(), natural * 2);
        if (rescaled) {
            QVERIFY2(std::abs(pointSize() - 80) < 6, qPrintable(QString::number(pointSize())));
            QVERIFY(fitsTheBox());
        } else {
            QCOMPARE(pointSize(), 40.0);
        }
    }

    void legacyItemInTheRecordColour_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("recordColour");
        QTest::addColumn<int>("alpha");
        // As the legacy importer reads it: the text colour in the style.
        QTest::newRow("colour in the style") << "LineWidth=2;FillColor=RGBA(200,30,40,128)" << QColor(Qt::black)
                                             << 128;
        QTest::newRow("opaque in the style") << "FillColor=RGBA(200,30,40,255)" << QColor(Qt::black) << 255;
        QTest::newRow("colour of the record") << "" << QColor(200, 30, 40, 128) << 128;
    }
    void legacyItemInTheRecordColour()
    {
        QFETCH(QString, style);
        QFETCH(QColor, recordColour);
        Text box;
        LegacyContentItem item;
        item.transform = QStringLiteral("Position=(10,20);Size=(100,50)");
        item.style = style;
        item.fillColor = recordColour;
        item.content = QStringLiteral("Other=abc; Text=%1 ;More=x")
                           .arg(QString::fromLatin1(QStringLiteral("Grüße").toUtf8().toBase64()));
        box.loadLegacy(item);
        QCOMPARE(box.document()->toPlainText(), QStringLiteral("Grüße"));
        const QTextFragment fragment = box.document()->begin().begin().fragment();
        QCOMPARE(fragment.charFormat().foreground().color(), QColor(200, 30, 40));
        QTEST(box.alpha(), "alpha");
        QVERIFY(box.isAutoSize());
        const QSizeF natural = Text::naturalSize(box.document());
        QCOMPARE(box.boundingRect().size(), QSizeF(natural.width() + 20, natural.height() + 5));
    }

    void handlesAndButtons()
    {
        Text box;
        const QRectF r(0, 0, 100, 50);
        QCOMPARE(box.handlePoints(r),
                 (QList<QPointF>{{0, 0}, {100, 0}, {0, 50}, {100, 50}, {0, 25}, {100, 25}, {50, 0}, {50, 50}}));
        QCOMPARE(box.controlButtonCount(), 2);
        box.setLink(QStringLiteral("page://1"));
        QCOMPARE(box.controlButtonCount(), 3);
        QVERIFY(!box.canGoFullScreen() && !box.canCrop());
        box.setEditing(true);
        QVERIFY(box.isLocked());
    }

    // --- painting -----------------------------------------------------------------

    void paintsItsTextAndNothingWhileEdited()
    {
        auto box = boxWith(QStringLiteral("<b>Hello</b> board"));
        const QImage image = rendered(*box);
        QVERIFY(inkedPixels(image) > 100);
        box->setEditing(true);
        QCOMPARE(inkedPixels(rendered(*box)), 0);
        box->setEditing(false);
        box->setBoundingRect(QRectF(50, 50, 4, 100));
        QCOMPARE(inkedPixels(rendered(*box)), 0);
    }

    void copyKeepsTheTextButNotAutoSize()
    {
        auto box = boxWith(QStringLiteral("copied"));
        box->setAutoSize(true);
        auto copy = std::dynamic_pointer_cast<Text>(box->clone(false));
        QVERIFY(copy);
        QVERIFY(copy->document() != box->document());
        QCOMPARE(copy->document()->toPlainText(), QStringLiteral("copied"));
        QVERIFY(!copy->isAutoSize());
        box->setHtml(QStringLiteral("changed"));
        QCOMPARE(copy->document()->toPlainText(), QStringLiteral("copied"));
    }

    // --- lesson package -------------------------------------------------------------

    void entriesAreNumberedPerSave()
    {
        Document lesson;
        auto page = std::make_shared<Page>(&lesson);
        for (const char *word : {"first", "second", "third"})
            page->addShape(boxWith(QString::fromLatin1(word)));
        lesson.replacePages({page}, 0);
        const QString one = m_dir.filePath(QStringLiteral("three.klp"));
        const QString two = m_dir.filePath(QStringLiteral("again.klp"));
        QString error;
        QVERIFY2(lesson.save(one, QPixmap(), &error), qPrintable(error));
        QVERIFY2(lesson.save(two, QPixmap(), &error), qPrintable(error));
        const QStringList expected{"text0.html", "text1.html", "text2.html"};
        QCOMPARE(textEntries(one), expected);
        QCOMPARE(textEntries(two), expected);

        Document reopened;
        QVERIFY2(reopened.load(two, &error), qPrintable(error));
        const QList<ShapePtr> shapes = reopened.pageAt(0)->shapes();
        QCOMPARE(shapes.size(), 3);
        QStringList words;
        for (const ShapePtr &shape : shapes) {
            auto text = std::dynamic_pointer_cast<Text>(shape);
            QVERIFY(text);
            QVERIFY(!text->isAutoSize());
            QCOMPARE(text->boundingRect(), QRectF(50, 50, 300, 120));
            words << text->document()->toPlainText();
        }
        QCOMPARE(words, (QStringList{"first", "second", "third"}));
    }

    void unicodeSurvivesAnyLocale()
    {
        // The test runs under LANG=C (see CMakeLists.txt).
        const QString words = QStringLiteral("Καλημέρα 你好 😀 café");
        Document lesson;
        auto page = std::make_shared<Page>(&lesson);
        auto box = boxWith(words);
        page->addShape(box);
        lesson.replacePages({page}, 0);
        const QString path = m_dir.filePath(QStringLiteral("unicode.klp"));
        QString error;
        QVERIFY2(lesson.save(path, QPixmap(), &error), qPrintable(error));

        const QByteArray bytes = entryBytes(path, QStringLiteral("text0.html"));
        QVERIFY(bytes.contains("charset=utf-8"));
        QTextCodec::ConverterState state;
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        QCOMPARE(state.invalidChars, 0);
        QVERIFY(bytes.contains(words.toUtf8()));

        Document reopened;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        auto loaded = std::dynamic_pointer_cast<Text>(reopened.pageAt(0)->shapes().value(0));
        QVERIFY(loaded);
        QCOMPARE(loaded->document()->toPlainText(), words);
        QCOMPARE(rendered(*loaded), rendered(*box));
    }

    void decodesOlderEntries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Windows-1252 from an older lesson") << QByteArray("<p>caf\xe9 \x80 \x96</p>")
                                                           << QStringLiteral("<p>café € –</p>");
        QTest::newRow("UTF-8") << QStringLiteral("<p>café €</p>").toUtf8() << QStringLiteral("<p>café €</p>");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf") + QStringLiteral("<p>Ω</p>").toUtf8()
                                         << QStringLiteral("<p>Ω</p>");
        QString utf16 = QStringLiteral("<p>Ω</p>");
        QByteArray little("\xff\xfe", 2);
        little.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
        QTest::newRow("UTF-16 with mark") << little << utf16;
    }

    void decodesOlderEntries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Text::decodeHtmlEntry(bytes), text);
    }

    void oneFontFileForThreeBoxes()
    {
        const QString fontPath = TestFolders::source(QStringLiteral("../../document/fixtures/KelpaFixture-Regular.ttf"));
        QVERIFY(QFontDatabase::addApplicationFont(fontPath) >= 0);
        Document lesson;
        auto page = std::make_shared<Page>(&lesson);
        for (int i = 0; i < 3; ++i)
            page->addShape(boxWith(
                QStringLiteral("<span style=\"font-family:'Kelpa Fixture Sans'; font-size:%1pt\">box</span>").arg(12 + i)));
        lesson.replacePages({page}, 0);
        const QString path = m_dir.filePath(QStringLiteral("fonts.klp"));
        QString error;
        QVERIFY2(lesson.save(path, QPixmap(), &error), qPrintable(error));
        QCOMPARE(entryNames(path).filter(QStringLiteral("fonts/")).size(), 2);
        QVERIFY(entryNames(path).contains(QStringLiteral("fonts/KelpaFixture-Regular.ttf")));
        const QJsonObject families =
            QJsonDocument::fromJson(entryBytes(path, QStringLiteral("fonts/family_files.json"))).object();
        QVERIFY(families.contains(QStringLiteral("Kelpa Fixture Sans")));
    }

    void picturesComeOnlyFromTheLesson_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("local file") << m_picturePath;
        QTest::newRow("file URL") << QUrl::fromLocalFile(m_picturePath).toString();
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("resource") << QStringLiteral(":/icons/svg/textshape.svg");
        // A server of the test's own takes the place of the port (see below).
        QTest::newRow("network") << QStringLiteral("http://127.0.0.1:%1/picture.png");
    }

    void picturesComeOnlyFromTheLesson()
    {
        QFETCH(QString, source);
        // A picture on the network: the server there must see no connection.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QSignalSpy connected(&server, &QTcpServer::newConnection);
        if (source.contains(QLatin1String("%1")))
            source = source.arg(server.serverPort());
        Text box;
        QElapsedTimer timer;
        timer.start();
        box.setHtml(QStringLiteral("<p>x<img src=\"%1\" width=\"40\" height=\"40\"></p>").arg(source));
        box.setBoundingRect(QRectF(0, 0, 200, 100));
        const QImage image = rendered(box);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(image.pixelColor(x, y) != QColor(Qt::blue));
        const QImage picture =
            qvariant_cast<QImage>(box.document()->resource(QTextDocument::ImageResource, QUrl(source)));
        QVERIFY(picture.isNull() || picture.size() == QSize(1, 1));
        QVERIFY(picture.isNull() || picture.pixelColor(0, 0).alpha() == 0);
        QVERIFY(expectQuietFor(connected));
        QVERIFY2(timer.elapsed() < 30000, "hung on the picture's source");
    }

    void dataUrlPicturesShow()
    {
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        const QString url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        auto box = boxWith(QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\">").arg(url));
        const QImage image = rendered(*box);
        QCOMPARE(image.pixelColor(50 + 4 + 20, 50 + 4 + 20), QColor(Qt::red));
    }

    void calculatorTextPaintsAndSaves()
    {
        // What MainWindow::addCalcText makes: plain HTML set on a new box.
        Document lesson;
        auto page = std::make_shared<Page>(&lesson);
        lesson.replacePages({page}, 0);
        Canvas canvas;
        canvas.resize(600, 400);
        canvas.setDocument(&lesson);
        canvas.setPage(page);
        auto box = std::make_shared<Text>(&canvas);
        box->setHtml(QStringLiteral("12 × 3 = 36"));
        box->setBoundingRect(QRectF(20, 20, 200, 50));
        QVERIFY(inkedPixels(rendered(*box)) > 50);
        canvas.addShape(box);
        canvas.repaintAll();
        const QImage onCanvas = canvas.grab().toImage();
        int inked = 0;
        for (int y = 20; y < 70; ++y)
            for (int x = 20; x < 220; ++x)
                inked += qGray(onCanvas.pixel(x, y)) < 128;
        QVERIFY2(inked > 50, qPrintable(QString::number(inked)));
        lesson.replacePages({page}, 0);
        const QString path = m_dir.filePath(QStringLiteral("calc.klp"));
        QString error;
        QVERIFY2(lesson.save(path, QPixmap(), &error), qPrintable(error));
        Document reopened;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        auto loaded = std::dynamic_pointer_cast<Text>(reopened.pageAt(0)->shapes().value(0));
        QVERIFY(loaded);
        QCOMPARE(loaded->document()->toPlainText(), QStringLiteral("12 × 3 = 36"));
    }

private:
    QTemporaryDir m_dir;
    Canvas m_canvas;
    QString m_picturePath = [this] {
        QImage blue(8, 8, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        const QString path = m_dir.filePath(QStringLiteral("private.png"));
        blue.save(path);
        return path;
    }();
};

QTEST_MAIN(TestText)
#include "TestText.moc"
