// Opens the fonts of a lesson package in a process of its own, as another
// computer would, and tells what got installed:
//   kl_lesson_font_probe load <lesson> <family>
//   kl_lesson_font_probe resave <lesson> <out> <family>
// Prints key=value lines: before/after (whether the family is known before and
// after opening), matched (the family Qt picks for it), styles (its styles).
#include "document/ArchiveContext.h"
#include "document/EmbeddedFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <quazip/quazip.h>

#include <cstdio>

namespace {

bool openLesson(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    ArchiveContext::Operation load(ArchiveContext::Mode::Reading, &zip);
    openArchiveForReading(load.context(), &zip);
    closeArchiveForReading(load.context());
    zip.close();
    return true;
}

bool saveLesson(const QString &path, const QString &family)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    {
        ArchiveContext::Operation save(ArchiveContext::Mode::Writing, &zip);
        QFont regular(family);
        QFont bold(family);
        bold.setBold(true);
        registerDocumentFont(save.context(), regular);
        registerDocumentFont(save.context(), bold);
        writeEmbeddedFonts(save.context());
        if (save.context()->failed())
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool resave = args.value(0) == QLatin1String("resave");
    if ((!resave && args.size() != 3) || (resave && args.size() != 4)) {
        std::fputs("usage: kl_lesson_font_probe load <lesson> <family> | resave <lesson> <out> <family>\n", stderr);
        return 2;
    }
    const QString family = args.last();
    QTextStream out(stdout);
    out << "before=" << int(QFontDatabase().families().contains(family)) << '\n';
    if (!openLesson(args.at(1))) {
        out << "open=failed\n";
        return 1;
    }
    const QFontDatabase database;
    QStringList styles = database.styles(family);
    styles.sort();
    out << "after=" << int(database.families().contains(family)) << '\n'
        << "matched=" << QFontInfo(QFont(family)).family() << '\n'
        << "styles=" << styles.join(QLatin1Char(',')) << '\n';
    if (resave)
        out << "saved=" << int(saveLesson(args.at(2), family)) << '\n';
    return 0;
}
