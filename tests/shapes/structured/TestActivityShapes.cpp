// The page activity's shapes: tag markers and their states, quiz cards with
// their tool bar, answers and pictures (also from a loopback web server),
// the picture entries of a lesson package, groups with their slots, drags
// and drops, the score board, and whole pages through Document::save/load.

#include "../../PeerCheck.h"
#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "tests/HangLimit.h"
#include "tests/ProbeDialogServices.h"
#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "online/FileDownloader.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/QuizToolbar.h"
#include "shapes/structured/ScoreBoard.h"
#include "shapes/structured/Tag.h"
#include "ui/IconSet.h"
#include "ui/VirtualKeyboard.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

struct Board
{
    Board()
    {
        canvas.resize(1000, 800);
        canvas.setPage(page);
    }
    ~Board()
    {
        for (VirtualKeyboard *keyboard : canvas.findChildren<VirtualKeyboard *>())
            keyboard->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T>
    std::shared_ptr<T> add(QRectF rect)
    {
        auto shape = std::make_shared<T>(&canvas);
        shape->setCenter(rect.center());
        shape->setFrameSize(rect.size());
        page->addShape(shape);
        return shape;
    }
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

template <class T>
std::shared_ptr<T> loose(QRectF rect)
{
    auto shape = std::make_shared<T>();
    shape->setCenter(rect.center());
    shape->setFrameSize(rect.size());
    return shape;
}

QImage exported(Shape &shape, QSize size = QSize(600, 600))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shape.paintForExport(&painter);
    painter.end();
    return image;
}

bool isNear(QColor c, QColor want, int tolerance = 40)
{
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance
        && std::abs(c.blue() - want.blue()) <= tolerance && c.alpha() > 200;
}

int countPixels(const QImage &image, QRect rect, std::function<bool(QColor)> test)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

bool isBlank(const QImage &image)
{
    return countPixels(image, image.rect(), [](QColor c) { return c.alpha() != 0; }) == 0;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(QColor color, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

/// A valid PNG whose header declares `side` x `side` pixels.
QByteArray claimedPng(quint32 side)
{
    auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xffffffffu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * (3 - i))) & 0xff);
        return bytes;
    };
    const QByteArray ihdr = QByteArray("IHDR") + be32(side) + be32(side) + QByteArray::fromHex("0802000000");
    const QByteArray idat = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    const QByteArray iend("IEND");
    return QByteArray::fromHex("89504e470d0a1a0a") + be32(13) + ihdr + be32(crc32(ihdr)) + be32(idat.size() - 4)
        + idat + be32(crc32(idat)) + be32(0) + iend + be32(crc32(iend));
}

QJsonObject jsonOf(Shape &shape)
{
    QJsonObject json;
    shape.save(json, nullptr);
    return json;
}

QStringList entryNames(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

QByteArray entryBytes(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QJsonObject drawingOf(const QString &path)
{
    return QJsonDocument::fromJson(entryBytes(path, QStringLiteral("drawing.json"))).object();
}

/// Every JSON key anywhere in `value`.
void collectKeys(const QJsonValue &value, QSet<QString> &keys)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectKeys(item, keys);
    }
}

/// Saves one page holding `shapes` and returns the package's path.
QString savePage(QTemporaryDir &dir, const QString &name, const QList<ShapePtr> &shapes)
{
    Document document;
    auto page = std::make_shared<Page>(&document);
    for (const ShapePtr &shape : shapes)
        page->addShape(shape);
    document.replacePages({page}, 0);
    const QString path = dir.filePath(name);
    QString error;
    if (!document.save(path, QPixmap(), &error))
        qWarning() << error;
    return path;
}

} // namespace

class TestActivityShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- tag --------------------------------------------------------------------------------

    void tagTapMakesAMarkerAndOpensItsEditor()
    {
        Board board;
        auto tag = board.add<Tag>(QRectF(100, 100, 1, 1));
        tag->finish(tag);
        QCOMPARE(tag->boundingRect(), QRectF(100, 100, 64, 64));
        QVERIFY(tag->isEditing());
        QCOMPARE(board.canvas.findChildren<QTextEdit *>().size(), 1);
        QVERIFY(tag->creatableByTap());
        QCOMPARE(tag->controlButtonCount(), 1);
        QVERIFY(!tag->tap(tag->boundingRect().center(), tag));
    }

    void tagMarkers_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("disc");
        QTest::newRow("plain pin") << 0 << -1 << "none";
        QTest::newRow("wrong label") << 2 << 1 << "red";
        QTest::newRow("own label") << 1 << 0 << "green";
    }
    void tagMarkers()
    {
        QFETCH(int, state);
        QFETCH(int, label);
        QFETCH(QString, disc);
        auto tag = loose<Tag>(QRectF(0, 0, 120, 120));
        tag->setMatchState(state);
        tag->setPlacedLabelIndex(label);
        const QImage image = exported(*tag, QSize(120, 120));
        QVERIFY(!isBlank(image));
        const QRect inner = Tag::discRect(tag->boundingRect()).toRect().adjusted(4, 4, -4, -4);
        const int green = countPixels(image, inner, [](QColor c) { return isNear(c, Qt::green); });
        const int red = countPixels(image, inner, [](QColor c) { return isNear(c, Qt::red); });
        const int dark = countPixels(image, inner, [](QColor c) { return c.alpha() > 200 && c.lightness() < 60; });
        if (disc == "none") {
            QCOMPARE(green, 0);
            QCOMPARE(dark, 0);
        } else {
            QVERIFY2(dark > 5, "the label's number is drawn");
            if (disc == "green")
                QVERIFY(green > red);
            else
                QVERIFY(red > green && green == 0);
        }
    }

    void wrongDropThenRightOne()
    {
        // What the tag list's drag does with the tags, positions 0 and 1.
        Board board;
        auto first = board.add<Tag>(QRectF(100, 100, 64, 64));
        auto second = board.add<Tag>(QRectF(300, 100, 64, 64));
        board.canvas.setActivityRunning(true);
        first->setPlacedOnIndex(1);
        second->setPlacedLabelIndex(0);
        first->setMatchState(Tag::MatchedWrongly);
        second->setMatchState(Tag::MatchedWrongly);
        board.canvas.addWrongAnswer();
        first->setPlacedOnIndex(0);
        first->setPlacedLabelIndex(0);
        first->setMatchState(Tag::MatchedCorrectly);
        board.canvas.addCorrectAnswer();
        QCOMPARE(board.canvas.correctAnswers(), 1);
        QCOMPARE(board.canvas.wrongAnswers(), 1);
        const QImage wrong = exported(*second);
        const QRect inner = Tag::discRect(second->boundingRect()).toRect().adjusted(4, 4, -4, -4);
        QVERIFY(countPixels(wrong, inner, [](QColor c) { return isNear(c, Qt::red); }) > 0);
        QCOMPARE(countPixels(wrong, inner, [](QColor c) { return isNear(c, Qt::green); }), 0);

        // Stopping asks the window to reset every page's activity.
        QSignalSpy reset(&board.canvas, &Canvas::resetActivity);
        board.canvas.setActivityRunning(false);
        QCOMPARE(reset.count(), 1);
        board.page->resetActivity();
        for (const auto &tag : {first, second}) {
            QCOMPARE(tag->matchState(), int(Tag::NotPlaced));
            QCOMPARE(tag->placedOnIndex(), -1);
            QCOMPARE(tag->placedLabelIndex(), -1);
        }
    }

    void editButtonAndFrameHiddenWhileAnyEditorIsOpen()
    {
        Board board;
        auto tag = board.add<Tag>(QRectF(100, 100, 64, 64));
        auto card = board.add<QuizCard>(QRectF(300, 100, 200, 300));
        auto paintWith = [](std::function<void(QPainter *)> paint) {
            QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paint(&painter);
            painter.end();
            return image;
        };
        QVERIFY(!isBlank(paintWith([&](QPainter *p) { tag->paintDecorations(p); })));
        QVERIFY(!isBlank(paintWith([&](QPainter *p) { tag->paintSelection(p); })));
        QVERIFY(!isBlank(paintWith([&](QPainter *p) { card->paintDecorations(p); })));
        card->startEditing(false);
        QCOMPARE(openTextEditors(), 1);
        QVERIFY(isBlank(paintWith([&](QPainter *p) { tag->paintDecorations(p); })));
        QVERIFY(isBlank(paintWith([&](QPainter *p) { tag->paintSelection(p); })));
        QVERIFY(isBlank(paintWith([&](QPainter *p) { card->paintDecorations(p); })));
    }

    // --- quiz card and tool bar ----------------------------------------------------------

    void cardTapMakesACardWithTheBarOnItsTop()
    {
        Board board;
        auto card = board.add<QuizCard>(QRectF(100, 200, 1, 1));
        card->setCorrectAnswer(true);
        card->finish(card);
        QCOMPARE(card->boundingRect(), QRectF(100, 200, 200, 300));
        auto *bar = board.canvas.findChild<QuizToolbar *>();
        QVERIFY(bar);
        QCOMPARE(bar->geometry().bottom() + 1, 200);
        QCOMPARE(bar->x(), 100);
        QVERIFY(bar->isCorrectChecked());
        QVERIFY(card->isEditing());

        // The choice made on the bar is the card's when the edit ends.
        bar->findChild<QRadioButton *>("incorrectBtn")->click();
        QTest::keyClick(board.canvas.findChild<QTextEdit *>(), Qt::Key_Return);
        QVERIFY(!card->isCorrectAnswer());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!board.canvas.findChild<QuizToolbar *>());
    }

    void pictureCoversTheCardWithTheTextOverIt()
    {
        auto card = loose<QuizCard>(QRectF(0, 0, 200, 300));
        card->setText(QStringLiteral("MMMM"));
        QVERIFY(card->setPictureData(encoded(solid(Qt::blue), "PNG"), QStringLiteral("blue.png")));
        const QImage image = exported(*card, QSize(200, 300));
        QVERIFY(isNear(image.pixelColor(10, 10), Qt::blue));
        QVERIFY(isNear(image.pixelColor(190, 290), Qt::blue));
        QVERIFY(countPixels(image, QRect(60, 130, 80, 40), [](QColor c) { return isNear(c, Qt::black, 60); }) > 10);

        auto plain = loose<QuizCard>(QRectF(0, 0, 200, 300));
        QVERIFY(isNear(exported(*plain, QSize(200, 300)).pixelColor(100, 50), Qt::white));
    }

    void answersCountOnceForACorrectCardEveryTapForAWrongOne()
    {
        Board board;
        auto right = board.add<QuizCard>(QRectF(100, 100, 200, 300));
        right->setCorrectAnswer(true);
        auto wrong = board.add<QuizCard>(QRectF(400, 100, 200, 300));
        auto score = board.add<ScoreBoard>(QRectF(700, 100, 240, 180));
        board.canvas.setActivityRunning(true);
        QVERIFY(right->activate(QPointF(150, 150)));
        QVERIFY(right->activate(QPointF(150, 150)));
        QVERIFY(right->activate(QPointF(150, 150)));
        QCOMPARE(board.canvas.correctAnswers(), 1);
        QVERIFY(right->isAnswered());
        QVERIFY(wrong->activate(QPointF(450, 150)));
        QVERIFY(wrong->isShaking());
        QVERIFY(wrong->activate(QPointF(450, 150)));
        QCOMPARE(board.canvas.wrongAnswers(), 2);
        QCOMPARE(score->correct(), 1);
        QCOMPARE(score->wrong(), 2);

        // The badge shows from the first tap; stopping takes it away.
        const QImage badge = exported(*right, QSize(400, 500));
        const QRect corner(300 - 48 - 3, 400 - 48 - 3, 48, 48);
        QVERIFY(countPixels(badge, corner, [](QColor c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; })
                > 20);
        board.canvas.setActivityRunning(false);
        board.page->resetActivity();
        QVERIFY(!right->isAnswered());

        QuizCard off;
        QVERIFY(!off.activate(QPointF()));
    }

    void copyKeepsTheCardButNotItsAnswer()
    {
        Board board;
        auto card = board.add<QuizCard>(QRectF(100, 100, 200, 300));
        card->setText(QStringLiteral("Paris"));
        card->setCorrectAnswer(true);
        card->setFillColor(QColor(10, 20, 30));
        QVERIFY(card->setPictureData(encoded(solid(Qt::red), "PNG"), QStringLiteral("red.png")));
        board.canvas.setActivityRunning(true);
        card->activate(QPointF(150, 150));
        auto copy = std::dynamic_pointer_cast<QuizCard>(card->clone(false));
        QCOMPARE(copy->text(), QStringLiteral("Paris"));
        QVERIFY(copy->isCorrectAnswer());
        QCOMPARE(copy->cardColor(), card->cardColor());
        QCOMPARE(copy->pictureBytes(), card->pictureBytes());
        QVERIFY(!copy->picture().isNull());
        QVERIFY(!copy->isAnswered());
    }

    void fillColourKeepsTheAlphaAndIsStoredSigned()
    {
        auto card = loose<QuizCard>(QRectF(0, 0, 200, 300));
        QCOMPARE(jsonOf(*card).value("fillColor").toInt(), -1);
        card->setAlpha(128);
        card->setFillColor(QColor(255, 0, 0));
        QCOMPARE(card->cardColor(), QColor(255, 0, 0, 128));
        QCOMPARE(card->fillColor(), QColor(255, 0, 0));
        QCOMPARE(card->alpha(), 128);
        const QJsonObject json = jsonOf(*card);
        QCOMPARE(json.value("fillColor").toInt(), qint32(0x80FF0000u));

        QuizCard loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.cardColor(), QColor(255, 0, 0, 128));
        QJsonObject bare = json;
        bare.remove("fillColor");
        loaded.load(bare, nullptr);
        QCOMPARE(loaded.cardColor().alpha(), 0);
    }

    void toolbarShowsTheChoiceAndNeverTakesFocus()
    {
        ProbeDialogServices dialogs;
        QuizToolbar bar(dialogs);
        QCOMPARE(bar.size(), QSize(298, 43));
        QVERIFY(!bar.isCorrectChecked());
        QVERIFY(bar.findChild<QRadioButton *>("incorrectBtn")->isChecked());
        bar.setCorrectChecked(true);
        QVERIFY(bar.isCorrectChecked());
        QVERIFY(!bar.findChild<QRadioButton *>("incorrectBtn")->isChecked());
        bar.setCorrectChecked(false);
        QVERIFY(bar.findChild<QRadioButton *>("incorrectBtn")->isChecked());
        for (QWidget *button : {static_cast<QWidget *>(bar.findChild<QRadioButton *>("correctBtn")),
                                static_cast<QWidget *>(bar.findChild<QRadioButton *>("incorrectBtn"))})
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);

        QStringList asked;
        QString answer;
        dialogs.pictures = [&](DialogServices::PictureUse, const QStringList &filters, QWidget *) {
            asked = filters;
            return answer;
        };
        QSignalSpy chosen(&bar, &QuizToolbar::imageSelected);
        bar.findChild<QToolButton *>("imageBtn")->click();
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(asked.first(), QStringLiteral("*.bmp"));
        QVERIFY(asked.contains(QStringLiteral("*.jpeg")));
        answer = QStringLiteral("/pictures/cat.png");
        bar.findChild<QToolButton *>("imageBtn")->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), answer);
    }

    void localPictureAndBadFiles()
    {
        const QString path = m_dir.filePath(QStringLiteral("green.png"));
        QVERIFY(solid(Qt::green).save(path));
        auto card = loose<QuizCard>(QRectF(0, 0, 200, 300));
        card->loadImage(path);
        QCOMPARE(card->pictureFormat(), QStringLiteral("PNG"));
        QCOMPARE(card->picture().size(), QSize(40, 30));
        // A missing file or one that is no picture keeps the picture.
        card->loadImage(m_dir.filePath(QStringLiteral("missing.png")));
        QCOMPARE(card->picture().size(), QSize(40, 30));
        QCOMPARE(card->pictureFormat(), QStringLiteral("PNG"));
        // A picture whose header claims 100000 x 100000 pixels is refused
        // before it is decoded.
        QVERIFY(!card->setPictureData(claimedPng(100000), QStringLiteral("huge.png")));
        QCOMPARE(card->picture().size(), QSize(40, 30));
    }

    void loopbackPictureLoadsAFailedOneKeepsThePicture()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "python3 is not installed");
        QTemporaryDir served;
        QVERIFY(solid(Qt::blue, QSize(50, 20)).save(served.filePath(QStringLiteral("pic.png"))));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.setWorkingDirectory(served.path());
        server.start(PeerCheck::python3(), {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
        QVERIFY(server.waitForStarted(HangLimit::kMs));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTcpSocket s;
                s.connectToHost("127.0.0.1", port);
                return s.waitForConnected(200);
            }(),
            HangLimit::kMs);
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

        auto card = loose<QuizCard>(QRectF(0, 0, 200, 300));
        card->loadImage(base + QStringLiteral("pic.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->picture().isNull(), HangLimit::kMs);
        QCOMPARE(card->picture().size(), QSize(50, 20));
        QCOMPARE(card->pictureFormat(), QStringLiteral("PNG"));
        QTRY_VERIFY_WITH_TIMEOUT(card->findChildren<FileDownloader *>().isEmpty(), HangLimit::kMs);

        card->loadImage(base + QStringLiteral("missing.png"));
        QTRY_VERIFY_WITH_TIMEOUT(card->findChildren<FileDownloader *>().isEmpty(), HangLimit::kMs);
        QCOMPARE(card->picture().size(), QSize(50, 20));

        // The downloader by itself: a 404 is an error, never a success.
        FileDownloader downloader;
        QSignalSpy ok(&downloader, &FileDownloader::downloaded);
        QSignalSpy failed(&downloader, &FileDownloader::downloadError);
        downloader.download(QUrl(base + QStringLiteral("missing.png")));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, HangLimit::kMs);
        QCOMPARE(ok.count(), 0);
        QVERIFY(downloader.data().isEmpty());
        downloader.download(QUrl(base + QStringLiteral("pic.png")));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, HangLimit::kMs);
        QFile servedFile(served.filePath(QStringLiteral("pic.png")));
        QVERIFY(servedFile.open(QIODevice::ReadOnly));
        QCOMPARE(downloader.data(), servedFile.readAll());
        server.kill();
        server.waitForFinished();
    }

    // --- picture entries --------------------------------------------------------------------

    void pictureEntries()
    {
        const QImage photo = solid(QColor(200, 120, 40), QSize(64, 48));
        const QByteArray jpeg = encoded(photo, "JPG");
        const QString photoPath = m_dir.filePath(QStringLiteral("photo.jpg"));
        {
            QFile file(photoPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpeg);
        }
        auto fromJpeg = loose<QuizCard>(QRectF(0, 0, 200, 300));
        fromJpeg->loadImage(photoPath);
        // BMP bytes under a name that says nothing of them.
        auto unknown = loose<QuizCard>(QRectF(300, 0, 200, 300));
        QVERIFY(unknown->setPictureData(encoded(photo, "BMP"), QStringLiteral("/tmp/picture.dat")));
        // PNG bytes under a ".jpg" name.
        auto lying = loose<QuizCard>(QRectF(600, 0, 200, 300));
        QVERIFY(lying->setPictureData(encoded(photo, "PNG"), QStringLiteral("fake.jpg")));
        // A web address whose text after the last "." would leave the entry name.
        auto web = loose<QuizCard>(QRectF(900, 0, 200, 300));
        QVERIFY(web->setPictureData(encoded(photo, "PNG"), QStringLiteral("http://127.0.0.1/get.php?x=../a")));
        auto picture = std::make_shared<Image>(QPixmap::fromImage(photo), static_cast<QObject *>(nullptr));
        picture->setCenter(QPointF(100, 500));
        picture->setFrameSize(QSizeF(64, 48));

        const QString path = savePage(m_dir, QStringLiteral("entries.klp"), {fromJpeg, unknown, picture, lying, web});
        const QJsonArray shapes = drawingOf(path).value("pages").toArray().first().toObject().value("shapes").toArray();
        QCOMPARE(shapes.size(), 5);
        QStringList names;
        for (const QJsonValue &shape : shapes)
            names << shape.toObject().value("image").toString();
        QVERIFY2(names.at(0).startsWith("image") && names.at(0).endsWith(".jpg"), qPrintable(names.at(0)));
        QCOMPARE(entryBytes(path, names.at(0)), jpeg);
        QVERIFY(names.at(1).endsWith(".png"));
        QVERIFY(entryBytes(path, names.at(1)).startsWith("\x89PNG"));
        QVERIFY(names.at(3).endsWith(".png"));
        QVERIFY(names.at(4).endsWith(".png"));
        QVERIFY(!names.at(4).contains('/') && !names.at(4).contains('?') && !names.at(4).contains(".."));
        // Cards and the picture share one running number.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 5);
        for (const QString &name : names)
            QVERIFY2(entryNames(path).contains(name), qPrintable(name));

        Document reopened;
        QString error;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        auto back = std::dynamic_pointer_cast<QuizCard>(reopened.pageAt(0)->shapes().first());
        QVERIFY(back);
        QCOMPARE(back->pictureBytes(), jpeg);
        QCOMPARE(back->pictureFormat(), QStringLiteral("JPG"));
        QCOMPARE(back->picture().size(), QSize(64, 48));
    }

    // --- group ------------------------------------------------------------------------------

    void groupTapSizeAndAcceptedShapesWidenIt()
    {
        Board board;
        auto group = board.add<Group>(QRectF(100, 100, 1, 1));
        group->finish(group);
        QCOMPARE(group->boundingRect(), QRectF(100, 100, 200, 225));
        QCOMPARE(board.canvas.findChildren<QTextEdit *>().size(), 1);
        for (int i = 0; i < 3; ++i)
            group->addAcceptedShape(board.add<QuizCard>(QRectF(100 + 100 * i, 500, 50, 50)));
        group->addAcceptedShape(group->acceptedShapeAt(0));
        QCOMPARE(group->acceptedShapes().size(), 3);
        QCOMPARE(group->boundingRect(), QRectF(100, 100, 800, 225));
        group->removeAcceptedShape(1);
        QCOMPARE(group->boundingRect(), QRectF(100, 100, 600, 225));
    }

    void groupDrags_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("over");
        QTest::addColumn<int>("accepted");
        QTest::newRow("add onto a shape") << -1 << "shape" << 2;
        QTest::newRow("add onto another group") << -1 << "other group" << 1;
        QTest::newRow("add onto itself") << -1 << "itself" << 1;
        QTest::newRow("add onto empty canvas") << -1 << "nothing" << 1;
        QTest::newRow("remove over itself") << 0 << "itself" << 1;
        QTest::newRow("remove over a shape") << 0 << "shape" << 0;
        QTest::newRow("remove over empty canvas") << 0 << "nothing" << 0;
    }
    void groupDrags()
    {
        QFETCH(int, index);
        QFETCH(QString, over);
        QFETCH(int, accepted);
        Board board;
        auto member = board.add<QuizCard>(QRectF(50, 500, 100, 100));
        auto shape = board.add<QuizCard>(QRectF(300, 500, 100, 100));
        auto other = board.add<Group>(QRectF(600, 400, 200, 225));
        auto group = board.add<Group>(QRectF(100, 100, 200, 225));
        group->addAcceptedShape(member);
        const QPointF add = group->slotRect(1).center();
        auto tool = std::dynamic_pointer_cast<GroupDragDrop>(
            group->interactionTool(index < 0 ? add : group->slotRect(0).center(), group));
        QVERIFY(tool);
        QCOMPARE(tool->index(), index);
        const QPointF target = over == "shape" ? shape->boundingRect().center()
            : over == "other group"            ? other->boundingRect().center()
            : over == "itself"                 ? group->slotRect(0).center()
                                               : QPointF(900, 50);
        tool->addPoint(target, 1);
        tool->finish(tool);
        QCOMPARE(group->acceptedShapes().size(), accepted);
        QVERIFY(!group->interactionTool(group->boundingRect().topLeft() + QPointF(100, 5), group));
        board.canvas.setActivityRunning(true);
        QVERIFY(!group->interactionTool(group->slotRect(0).center(), group));
    }

    void groupDropsDuringTheActivity()
    {
        Board board;
        auto member = board.add<QuizCard>(QRectF(50, 500, 100, 100));
        auto stranger = board.add<QuizCard>(QRectF(300, 500, 100, 100));
        auto group = board.add<Group>(QRectF(100, 100, 200, 225));
        group->addAcceptedShape(member);
        board.canvas.setActivityRunning(true);
        group->dropShape(member);
        group->dropShape(member);
        QCOMPARE(board.canvas.correctAnswers(), 1);
        QVERIFY(group->isComplete());
        group->dropShape(stranger);
        QVERIFY(group->isShaking());
        group->dropShape(stranger);
        QCOMPARE(board.canvas.wrongAnswers(), 2);
        QCOMPARE(group->wrongShapes().size(), 1);
        board.canvas.setActivityRunning(false);
        board.page->resetActivity();
        QVERIFY(group->correctShapes().isEmpty());
        QVERIFY(group->wrongShapes().isEmpty());
    }

    void addSlotShowsOnlyWhileStopped()
    {
        Board board;
        auto group = board.add<Group>(QRectF(0, 0, 200, 225));
        const QRect add = group->slotRect(0).toRect().adjusted(10, 10, -10, -10);
        auto greens = [&] {
            return countPixels(exported(*group, QSize(220, 240)), add,
                               [](QColor c) { return c.green() > 120 && c.red() < 120 && c.alpha() > 200; });
        };
        QVERIFY(greens() > 20);
        board.canvas.setActivityRunning(true);
        QCOMPARE(greens(), 0);
    }

    void slotThumbnailFollowsItsShape()
    {
        Board board;
        auto group = board.add<Group>(QRectF(0, 0, 200, 225));
        auto picture = std::make_shared<Image>(QPixmap::fromImage(solid(Qt::red, QSize(400, 300))), &board.canvas);
        picture->setBoundingRect(QRectF(300, 300, 120, 90));
        board.page->addShape(picture);
        group->addAcceptedShape(picture);
        auto slotColour = [&] {
            QImage image(420, 260, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            group->paintDecorations(&painter);
            painter.end();
            return image.pixelColor(group->slotRect(0).center().toPoint());
        };
        QVERIFY(isNear(slotColour(), Qt::red));
        QVERIFY(isNear(slotColour(), Qt::red));
        picture->setPicture(QPixmap::fromImage(solid(Qt::blue, QSize(400, 300))));
        QVERIFY(isNear(slotColour(), Qt::blue));
    }

    void groupWithoutShapesAndWithADeletedOne()
    {
        Board board;
        auto group = board.add<Group>(QRectF(100, 100, 200, 225));
        QVERIFY(group->isComplete());
        QCOMPARE(group->questionCount(), 0);

        auto kept = board.add<QuizCard>(QRectF(50, 500, 100, 100));
        auto deleted = board.add<QuizCard>(QRectF(300, 500, 100, 100));
        group->addAcceptedShape(kept);
        group->addAcceptedShape(deleted);
        QCOMPARE(group->questionCount(), 2);
        board.page->removeShape(deleted);
        QCOMPARE(group->questionCount(), 1);
        board.canvas.setActivityRunning(true);
        group->dropShape(deleted);
        QCOMPARE(board.canvas.wrongAnswers(), 1);
        group->dropShape(kept);
        QVERIFY(group->isComplete());
        board.canvas.setActivityRunning(false);

        const QString path = savePage(m_dir, QStringLiteral("deleted.klp"), board.page->shapes());
        const QJsonArray shapes = drawingOf(path).value("pages").toArray().first().toObject().value("shapes").toArray();
        const int groupAt = board.page->shapes().indexOf(group);
        QCOMPARE(shapes.at(groupAt).toObject().value("acceptedShapes").toArray(),
                 QJsonArray({board.page->shapes().indexOf(kept)}));

        // Undoing the deletion brings the shape back into play.
        board.page->addShape(deleted);
        QCOMPARE(group->questionCount(), 2);
        QVERIFY(!group->isComplete());
    }

    // --- score board ---------------------------------------------------------------------

    void scoreBoardTapSizeAndItsLines()
    {
        Board board;
        auto score = board.add<ScoreBoard>(QRectF(0, 0, 1, 1));
        score->finish(score);
        QCOMPARE(score->boundingRect(), QRectF(0, 0, 240, 180));
        QCOMPARE(board.canvas.findChildren<QTextEdit *>().size(), 0);
        const QImage image = exported(*score, QSize(240, 180));
        const QColor line(QStringLiteral("#D8E1E1"));
        const QColor panel(QStringLiteral("#B5C5C5"));
        // Probes: inside each line just right of the margin, and in the
        // margins and gaps around them.
        for (int row = 0; row < 3; ++row) {
            const int top = 12 + row * 53;
            QVERIFY2(isNear(image.pixelColor(14, top + 2), line, 20), qPrintable(QString::number(row)));
            QVERIFY2(isNear(image.pixelColor(226, top + 47), line, 20), qPrintable(QString::number(row)));
            QVERIFY(!isNear(image.pixelColor(6, top + 25), line, 4));
            QVERIFY(!isNear(image.pixelColor(234, top + 25), line, 4));
        }
        QVERIFY(isNear(image.pixelColor(120, 6), panel, 30));
        QVERIFY(isNear(image.pixelColor(120, 173), panel, 30));
        QVERIFY(!isNear(image.pixelColor(120, 63), line, 4));
        QCOMPARE(ScoreBoard::lineRect(score->boundingRect(), 2).bottom() + 1, 180 - 12);
        QVERIFY(countPixels(image, QRect(24, 20, 100, 30), [](QColor c) { return c.lightness() < 60; }) > 10);

        // The canvas's layers may hand over a painter without a pen: the
        // lines still show their text.
        QImage layer(240, 180, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setPen(Qt::NoPen);
        score->paintForExport(&painter);
        painter.end();
        QVERIFY(countPixels(layer, QRect(24, 20, 100, 30), [](QColor c) { return c.lightness() < 60; }) > 10);
    }

    void onlyTheFirstBoardGetsCountsAndReloadedShowsZero()
    {
        Board board;
        auto first = board.add<ScoreBoard>(QRectF(0, 0, 240, 180));
        auto second = board.add<ScoreBoard>(QRectF(300, 0, 240, 180));
        board.canvas.setActivityRunning(true);
        board.canvas.addCorrectAnswer();
        board.canvas.addWrongAnswer();
        QCOMPARE(first->correct(), 1);
        QCOMPARE(first->wrong(), 1);
        QCOMPARE(second->correct(), 0);
        QCOMPARE(second->wrong(), 0);
        QCOMPARE(jsonOf(*first).keys(), jsonOf(*second).keys());

        const QString path = savePage(m_dir, QStringLiteral("boards.klp"), {first});
        Document reopened;
        QVERIFY(reopened.load(path));
        auto back = std::dynamic_pointer_cast<ScoreBoard>(reopened.pageAt(0)->shapes().first());
        QVERIFY(back);
        QCOMPARE((QList<int>{back->total(), back->correct(), back->wrong()}), (QList<int>{0, 0, 0}));
        auto copy = std::dynamic_pointer_cast<ScoreBoard>(first->clone(false));
        QCOMPARE(copy->correct(), 0);
    }

    // --- files -------------------------------------------------------------------------------

    void pageRoundTrip()
    {
        Board board;
        board.add<ScoreBoard>(QRectF(0, 0, 240, 180));
        auto tagA = board.add<Tag>(QRectF(100, 300, 64, 64));
        tagA->setText(QStringLiteral("Nile"));
        auto tagB = board.add<Tag>(QRectF(200, 300, 64, 64));
        tagB->setText(QStringLiteral("Amazon"));
        auto cardA = board.add<QuizCard>(QRectF(300, 300, 200, 300));
        cardA->setText(QStringLiteral("Yes"));
        cardA->setCorrectAnswer(true);
        cardA->setFillColor(QColor(0, 128, 255));
        QVERIFY(cardA->setPictureData(encoded(solid(Qt::magenta), "PNG"), QStringLiteral("m.png")));
        auto cardB = board.add<QuizCard>(QRectF(550, 300, 200, 300));
        cardB->setText(QStringLiteral("No"));
        auto group = board.add<Group>(QRectF(100, 650, 200, 225));
        group->setText(QStringLiteral("Rivers"));
        group->addAcceptedShape(tagB);
        group->addAcceptedShape(cardA);
        // Activity state that must not reach the file.
        board.canvas.setActivityRunning(true);
        tagA->setMatchState(Tag::MatchedWrongly);
        tagA->setPlacedOnIndex(1);
        tagA->setPlacedLabelIndex(1);
        cardA->activate(QPointF(350, 350));
        group->dropShape(cardA);
        group->dropShape(cardB);

        const QString path = savePage(m_dir, QStringLiteral("round.klp"), board.page->shapes());
        QSet<QString> keys;
        collectKeys(drawingOf(path), keys);
        for (const char *state : {"matchState", "placedOnIndex", "placedLabelIndex", "answered", "correctShapes",
                                  "wrongShapes", "total", "correct", "wrong"})
            QVERIFY2(!keys.contains(QString::fromLatin1(state)), state);

        Document reopened;
        QString error;
        QVERIFY2(reopened.load(path, &error), qPrintable(error));
        const QList<ShapePtr> shapes = reopened.pageAt(0)->shapes();
        const QList<ShapePtr> original = board.page->shapes();
        QCOMPARE(shapes.size(), original.size());
        auto at = [&](const ShapePtr &shape) { return shapes.at(original.indexOf(shape)); };
        auto backTagA = std::dynamic_pointer_cast<Tag>(at(tagA));
        auto backTagB = std::dynamic_pointer_cast<Tag>(at(tagB));
        auto backCardA = std::dynamic_pointer_cast<QuizCard>(at(cardA));
        auto backCardB = std::dynamic_pointer_cast<QuizCard>(at(cardB));
        auto backGroup = std::dynamic_pointer_cast<Group>(at(group));
        QVERIFY(backTagA && backTagB && backCardA && backCardB && backGroup);
        QCOMPARE(backTagA->text(), QStringLiteral("Nile"));
        QCOMPARE(backTagA->matchState(), int(Tag::NotPlaced));
        QCOMPARE(backTagA->placedLabelIndex(), -1);
        QCOMPARE(backTagB->text(), QStringLiteral("Amazon"));
        QCOMPARE(backCardA->text(), QStringLiteral("Yes"));
        QVERIFY(backCardA->isCorrectAnswer());
        QVERIFY(!backCardA->isAnswered());
        QCOMPARE(backCardA->cardColor(), QColor(0, 128, 255));
        QCOMPARE(backCardA->pictureBytes(), cardA->pictureBytes());
        QVERIFY(backCardB->picture().isNull());
        QVERIFY(!backCardB->isCorrectAnswer());
        QCOMPARE(backGroup->text(), QStringLiteral("Rivers"));
        QCOMPARE(backGroup->acceptedShapes(), (QList<ShapePtr>{backTagB, backCardA}));
        QVERIFY(backGroup->correctShapes().isEmpty() && backGroup->wrongShapes().isEmpty());
        QCOMPARE(backGroup->boundingRect(), group->boundingRect());

        // A page copy binds the group to the copies.
        PagePtr copy = reopened.pageAt(0)->clone();
        const int groupAt = original.indexOf(group);
        auto copiedGroup = std::dynamic_pointer_cast<Group>(copy->shapes().at(groupAt));
        QVERIFY(copiedGroup);
        QCOMPARE(copiedGroup->acceptedShapes(), (QList<ShapePtr>{copy->shapes().at(original.indexOf(tagB)),
                                                                 copy->shapes().at(original.indexOf(cardA))}));
        QVERIFY(copiedGroup->acceptedShapes().first() != backTagB);
        QCOMPARE(copiedGroup->text(), QStringLiteral("Rivers"));
    }

    void rotatedTagAndCardExportRotated()
    {
        // A 60 x 180 card turned by 90 degrees about its centre (100, 100)
        // lies across, from x 10 to 190 and y 70 to 130.
        auto card = loose<QuizCard>(QRectF(70, 10, 60, 180));
        card->setFillColor(Qt::blue);
        card->rotateBy(90, 100, 100);
        QCOMPARE(card->angle(), 90.0);
        const QImage image = exported(*card, QSize(200, 200));
        QVERIFY(isNear(image.pixelColor(20, 100), Qt::blue));
        QCOMPARE(image.pixelColor(100, 20).alpha(), 0);

        // The number disc sits above the marker's middle; turned by 180
        // degrees it sits below it.
        auto tag = loose<Tag>(QRectF(0, 0, 100, 100));
        tag->setPlacedLabelIndex(0);
        tag->setMatchState(Tag::MatchedCorrectly);
        auto green = [](QColor c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
        const QImage upright = exported(*tag, QSize(100, 100));
        QVERIFY(green(upright.pixelColor(40, 30)));
        QVERIFY(!green(upright.pixelColor(40, 70)));
        tag->rotateBy(180, 50, 50);
        const QImage turned = exported(*tag, QSize(100, 100));
        QVERIFY(green(turned.pixelColor(60, 70)));
        QVERIFY(!green(turned.pixelColor(60, 30)));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestActivityShapes)
#include "TestActivityShapes.moc"
