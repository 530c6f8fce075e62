// A lesson to look at by hand: pictures, a video and a font that this
// computer may lack, saved as a package and painted back from it.
//
//   lesson_check --write lesson.klp video.file shot.png
//   lesson_check --shot lesson.klp shot.png
//
// --write builds the lesson (document and page pictures, ink, a video shape
// that streams video.file into the package, text that uses the family
// "Kelpa Fixture Sans"), saves it and paints page 1 as it is in memory.
// --shot opens the package (in a fresh process) and paints page 1.

#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/EmbeddedFonts.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

const QString kFamily = QStringLiteral("Kelpa Fixture Sans");

/// Ink with a line of text in the fixture family.
class CheckStroke : public Scribble
{
public:
    explicit CheckStroke(QObject *parent)
        : Scribble(parent)
    {
    }
    CheckStroke(const CheckStroke &other) = default;
    // A save writes a copy of the lesson: the copy keeps the type.
    ShapePtr clone(bool) override { return std::make_shared<CheckStroke>(*this); }
    QString typeName() const override { return QStringLiteral("checkStroke"); }
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Scribble::save(json, archive);
        registerDocumentFont(archive, QFont(kFamily, 40));
    }
    void paint(QPainter *painter) override
    {
        Scribble::paint(painter);
        painter->save();
        painter->setPen(Qt::black);
        painter->setFont(QFont(kFamily, 40));
        painter->drawText(QPointF(80, 640), QStringLiteral("Kelpa lesson, page one."));
        painter->restore();
    }
};

/// A video whose file travels inside the package.
class CheckVideo : public Scribble
{
public:
    explicit CheckVideo(QObject *parent)
        : Scribble(parent)
    {
    }
    CheckVideo(const CheckVideo &other) = default;
    ShapePtr clone(bool) override { return std::make_shared<CheckVideo>(*this); }
    QString typeName() const override { return QStringLiteral("checkVideo"); }
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Scribble::save(json, archive);
        ArchiveContext *context = archive;
        const QString entry = QStringLiteral("video%1.webm").arg(context->videoEntryCount++);
        QFile file(source);
        if (file.open(QIODevice::ReadOnly))
            context->writeEntry(entry, &file, 0);
        else
            context->fail(QStringLiteral("The video %1 is missing.").arg(source));
        json.insert(QStringLiteral("source"), entry);
    }
    QString source;
};

QPixmap picture(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    return QPixmap::fromImage(image);
}

bool shoot(Document &document, const QString &path)
{
    QImage image(1280, 720, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.pageAt(0)->paintInto(&painter, image.rect());
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShapeFactory::registerShapeType(QStringLiteral("checkStroke"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<CheckStroke>(p); });
    ShapeFactory::registerShapeType(QStringLiteral("checkVideo"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<CheckVideo>(p); });
    const QStringList args = app.arguments();
    Document document;
    QString error;

    if (args.size() == 5 && args.at(1) == QLatin1String("--write")) {
        document.setBackgroundImage(picture(QSize(1280, 720), QColor(230, 240, 255), QColor(180, 210, 250)));
        document.setOriginalBoardSize(QSize(1280, 720));
        auto first = std::make_shared<Page>(&document);
        auto stroke = std::make_shared<CheckStroke>(nullptr);
        for (int i = 0; i <= 60; ++i)
            stroke->addPoint(QPointF(100 + i * 15, 300 + 120 * std::sin(i / 6.0)), 6);
        first->addShape(stroke);
        auto video = std::make_shared<CheckVideo>(nullptr);
        video->source = args.at(3);
        first->addShape(video);
        auto second = std::make_shared<Page>(&document);
        second->setBackgroundImage(picture(QSize(640, 360), Qt::yellow, Qt::red));
        document.replacePages({first, second}, 0);
        std::printf("font %s installed here: %s\n", qPrintable(kFamily),
                    QFontDatabase().families().contains(kFamily) ? "yes" : "no");
        if (!document.save(args.at(2), document.backgroundImage().scaled(320, 180), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return shoot(document, args.at(4)) ? 0 : 1;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("--shot")) {
        const bool before = QFontDatabase().families().contains(kFamily);
        if (!document.load(args.at(2), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("font %s installed before opening: %s, after: %s\n", qPrintable(kFamily), before ? "yes" : "no",
                    QFontDatabase().families().contains(kFamily) ? "yes" : "no");
        return shoot(document, args.at(3)) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: lesson_check --write lesson video shot | --shot lesson shot\n");
    return 2;
}
