// Writes a lesson for trying the page activity by hand, three pages:
//
// 1. two tags ("Nile" at (300, 300), "Amazon" at (600, 300)), the tag list
//    and the play button;
// 2. two quiz cards ("Paris", correct, with a picture, at (300, 350);
//    "Rome", incorrect, turned by 15 degrees, at (600, 350)), a tag turned by
//    30 degrees at (850, 250), the score board and the play button;
// 3. a group "Fruit" at (150..550, 150..375) accepting the two circles,
//    a square that does not belong, and the play button.
//
//     activity_lesson <lesson.klp> [<page2.pdf>]
//
// With a second argument the second page is also exported as PDF (its card
// and tag turned as on the board).
// Then `KelpaLumo <lesson.klp>`, start the activity with the play button.

#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/ScoreBoard.h"
#include "shapes/structured/Tag.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

namespace {

template <class T>
std::shared_ptr<T> framed(QPointF centre, QSizeF size)
{
    auto shape = std::make_shared<T>();
    shape->setCenter(centre);
    shape->setFrameSize(size);
    return shape;
}

ShapePtr helper(const QString &type, QPointF centre, QSizeF size)
{
    ShapePtr shape = createShapeOfType(type);
    if (auto *framedShape = qobject_cast<FramedShape *>(shape.get())) {
        framedShape->setCenter(centre);
        framedShape->setFrameSize(size);
    }
    return shape;
}

QPixmap picture(QColor background, bool round)
{
    QPixmap pixmap(400, 300);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setBrush(QColor(0xF2, 0xB1, 0x34));
    painter.setPen(Qt::NoPen);
    if (round)
        painter.drawEllipse(QRect(120, 70, 160, 160));
    else
        painter.drawRect(QRect(120, 70, 160, 160));
    return pixmap;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initIcons();
    if (argc != 2 && argc != 3) {
        QTextStream(stderr) << "usage: activity_lesson <lesson.klp> [<page2.pdf>]\n";
        return 2;
    }
    Document document;
    document.setOriginalBoardSize(QSize(1280, 720));

    auto tags = std::make_shared<Page>(&document);
    auto nile = framed<Tag>(QPointF(300, 300), QSizeF(64, 64));
    nile->setText(QStringLiteral("Nile"));
    auto amazon = framed<Tag>(QPointF(600, 300), QSizeF(64, 64));
    amazon->setText(QStringLiteral("Amazon"));
    tags->addShape(nile);
    tags->addShape(amazon);
    tags->addShape(helper(QStringLiteral("playButton"), QPointF(1040, 100), QSizeF(200, 80)));
    tags->addShape(helper(QStringLiteral("tagList"), QPointF(1020, 300), QSizeF(240, 130)));

    auto cards = std::make_shared<Page>(&document);
    auto paris = framed<QuizCard>(QPointF(300, 350), QSizeF(200, 300));
    paris->setText(QStringLiteral("Paris"));
    paris->setCorrectAnswer(true);
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture(QColor(0x2E, 0xA3, 0xC7), true).save(&buffer, "PNG");
        paris->setPictureData(bytes, QStringLiteral("paris.png"));
    }
    auto rome = framed<QuizCard>(QPointF(600, 350), QSizeF(200, 300));
    rome->setText(QStringLiteral("Rome"));
    rome->setFillColor(QColor(255, 230, 200));
    rome->rotateBy(15, 600, 350);
    auto turned = framed<Tag>(QPointF(850, 250), QSizeF(64, 64));
    turned->setText(QStringLiteral("Seine"));
    turned->rotateBy(30, 850, 250);
    cards->addShape(paris);
    cards->addShape(rome);
    cards->addShape(turned);
    cards->addShape(framed<ScoreBoard>(QPointF(1040, 500), QSizeF(240, 180)));
    cards->addShape(helper(QStringLiteral("playButton"), QPointF(1040, 100), QSizeF(200, 80)));
    cards->addShape(helper(QStringLiteral("tagList"), QPointF(1020, 260), QSizeF(240, 70)));

    auto sorting = std::make_shared<Page>(&document);
    auto apple = ShapeFactory::createPictureShape(picture(QColor(200, 40, 40), true), nullptr);
    auto orange = ShapeFactory::createPictureShape(picture(QColor(240, 140, 20), true), nullptr);
    auto brick = ShapeFactory::createPictureShape(picture(QColor(120, 120, 120), false), nullptr);
    const QList<std::pair<ShapePtr, QPointF>> items = {
        {apple, QPointF(250, 550)}, {orange, QPointF(500, 550)}, {brick, QPointF(750, 550)}};
    for (const auto &item : items) {
        if (auto *shape = qobject_cast<FramedShape *>(item.first.get())) {
            shape->setCenter(item.second);
            shape->setFrameSize(QSizeF(160, 120));
            sorting->addShape(item.first);
        }
    }
    auto fruit = framed<Group>(QPointF(350, 262.5), QSizeF(600, 225));
    fruit->setText(QStringLiteral("Fruit"));
    fruit->setAcceptedShapes({apple, orange});
    sorting->addShape(fruit);
    sorting->addShape(helper(QStringLiteral("playButton"), QPointF(1040, 100), QSizeF(200, 80)));

    document.replacePages({tags, cards, sorting}, 0);
    QString error;
    if (!document.save(QString::fromLocal8Bit(argv[1]), QPixmap(), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    if (argc == 3 && !cards->exportPdf(QString::fromLocal8Bit(argv[2]), QSize(1280, 720))) {
        QTextStream(stderr) << "the PDF could not be written\n";
        return 1;
    }
    return 0;
}
