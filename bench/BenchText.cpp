// Text boxes: typing into an auto-size box through the in-place editor, font
// refitting of a long text, and saving many boxes. Prints each figure beside
// its target:
//
// - 2,000 characters typed into an auto-size box (the editor grows with its
//   text, laying the document out per key): <= 5 ms per key at the end;
// - refitFont of about five pages of text: <= 100 ms;
// - saving a lesson of 100 boxes that use 5 font families: <= 250 ms.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextDocument>

#include <quazip/quazip.h>

#include <cstdio>

namespace {

int failures = 0;

void report(const char *what, double value, double target, const char *unit)
{
    const bool ok = value <= target;
    failures += ok ? 0 : 1;
    std::printf("%-58s %9.2f %s  (target <= %.0f %s)  %s\n", what, value, unit, target, unit, ok ? "ok" : "MISSED");
}

void typing()
{
    TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
    Document lesson;
    auto page = std::make_shared<Page>(&lesson);
    lesson.replacePages({page}, 0);
    Canvas canvas;
    canvas.resize(1920, 1080);
    canvas.setDocument(&lesson);
    canvas.setPage(page);
    auto box = std::make_shared<Text>(&canvas);
    box->setAutoSize(true);
    box->setBoundingRect(QRectF(100, 200, 300, 80));
    canvas.addShape(box);
    box->startEditing(false);
    TextEditSession *edit = TextEditSession::of(box.get());
    TextEditEx *editor = edit->editor();
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    QElapsedTimer timer;
    qint64 lastHundred = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString key = words.mid(i % words.size(), 1);
        QKeyEvent press(QEvent::KeyPress, key == QLatin1String(" ") ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, key);
        timer.start();
        QApplication::sendEvent(editor, &press);
        const qint64 ns = timer.nsecsElapsed();
        if (i >= 1900)
            lastHundred += ns;
    }
    report("typing: per key over the last 100 of 2,000", lastHundred / 100 / 1e6, 5, "ms");
    edit->finish();
    TextEditSession::setSystemKeyboardChooser({});
}

void refitting()
{
    Text box;
    QString text;
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97);
    box.setHtml(text);
    box.setBoundingRect(QRectF(0, 0, 800, 1000));
    QElapsedTimer timer;
    timer.start();
    box.refitFont();
    report("refitFont of about five pages of text", timer.nsecsElapsed() / 1e6, 100, "ms");
}

void saving()
{
    // Installed families that no platform list counts as standard.
    const QStringList families{"Andika", "Lato", "Ecolier_court", "Noto Music", "Noto Kufi Arabic"};
    Document lesson;
    auto page = std::make_shared<Page>(&lesson);
    for (int i = 0; i < 100; ++i) {
        auto box = std::make_shared<Text>();
        box->setHtml(QStringLiteral("<p><span style=\"font-family:'%1'; font-size:%2pt\">box %3 of the lesson</span> "
                                    "with <b>some</b> <i>formatted</i> words</p>")
                         .arg(families[i % families.size()])
                         .arg(12 + i % 7)
                         .arg(i));
        box->setBoundingRect(QRectF(10 * (i % 10), 60 * (i / 10), 300, 60));
        page->addShape(box);
    }
    lesson.replacePages({page}, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boxes.klp"));
    QString error;
    // The first save finds the font files; a second shows the steady cost.
    QElapsedTimer timer;
    timer.start();
    if (!lesson.save(path, QPixmap(), &error))
        std::printf("save failed: %s\n", qPrintable(error));
    report("saving 100 boxes in 5 families (first save)", timer.nsecsElapsed() / 1e6, 250, "ms");
    QuaZip zip(path);
    int fonts = 0;
    if (zip.open(QuaZip::mdUnzip))
        fonts = zip.getFileNameList().filter(QStringLiteral("fonts/")).size() - 1;
    std::printf("font files embedded: %d of 5 families\n", fonts);
    timer.start();
    lesson.save(path, QPixmap(), &error);
    report("saving 100 boxes in 5 families (again)", timer.nsecsElapsed() / 1e6, 250, "ms");
}

} // namespace

int main(int argc, char **argv)
{
    // The built-in keyboard's QML view paints in software off screen.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    typing();
    refitting();
    saving();
    return failures == 0 ? 0 : 1;
}
