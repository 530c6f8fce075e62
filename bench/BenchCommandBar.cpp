// Repaints a command bar of 16 categories with an open popup of 12 buttons.
//
// Target: at most 1 ms per full repaint, and no SVG rendered again after the
// first paint (drawSvg keeps one pixmap per renderer and size). The growth of
// the SVG pixmap cache after the first paint counts the renders.
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "ui/SvgPixmapCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList icons = QDir(QStringLiteral(":/icons/svg")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    while (icons.size() < 28)
        icons += icons;

    QWidget host;
    host.resize(1920, 1080);
    auto *bar = new CommandBar(60, &host);
    bar->setGeometry(0, 1020, 1920, 60);
    for (int i = 0; i < 16; ++i) {
        const QString icon = QStringLiteral(":/icons/svg/") + icons.at(i);
        CommandBarButton *button = bar->addButton(QStringLiteral("category%1").arg(i), icon);
        if (i == 0) {
            button->setButtonsFactory([&icons] {
                QList<CommandBarButton *> subs;
                for (int j = 0; j < 12; ++j) {
                    if (j == 6)
                        subs << nullptr;
                    auto *sub = new CommandBarButton(QStringLiteral("sub%1").arg(j));
                    sub->setIcon(QStringLiteral(":/icons/svg/") + icons.at(16 + j));
                    subs << sub;
                }
                return subs;
            });
        } else if (i % 3 == 0) {
            button->setButtonsFactory([] { return QList<CommandBarButton *>{}; });
        }
    }
    host.show();
    bar->categoryButtons().first()->showPopup();
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    // Let the slide in finish, then paint once to fill the caches.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 700)
        app.processEvents();
    host.render(&image);
    const int cachedAfterFirst = SvgPixmapCache::instance().count();

    const int rounds = 500;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        host.render(&image);
    const double usPerRepaint = timer.nsecsElapsed() / 1000.0 / rounds;
    const int renders = SvgPixmapCache::instance().count() - cachedAfterFirst;

    QTextStream out(stdout);
    out << "command bar repaint (16 categories, popup of 12): " << QString::number(usPerRepaint, 'f', 1)
        << " us per repaint (target <= 1000 us)\n";
    out << "SVG renders after the first paint: " << renders << " (target 0)\n";
    return usPerRepaint <= 1000.0 && renders == 0 ? 0 : 1;
}
