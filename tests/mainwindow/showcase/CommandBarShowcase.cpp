// A lesson window with its command bar, to look at:
//   command_bar_showcase <edge 0..3> [collapse|popup|layout|fullscreen|offscreen] [--shot out.png]

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int edge = args.size() > 1 ? args.at(1).toInt() : 3;
    const QString mode = args.size() > 2 ? args.at(2) : QString();

    MainWindow window;
    window.resize(1280, 800);
    CommandBar *bar = window.commandBar();
    window.show();
    bar->setEdge(edge);
    if (mode == QLatin1String("collapse"))
        QTimer::singleShot(50, bar, &CommandBar::toggleExpanded);
    if (mode == QLatin1String("popup"))
        QTimer::singleShot(50, bar, [bar] { bar->categoryButtons().first()->showPopup(); });

    if (mode == QLatin1String("layout")) {
        QTimer::singleShot(50, bar, [bar] {
            for (CommandBarButton *button : bar->categoryButtons()) {
                if (button->name() == QLatin1String("layout"))
                    button->showPopup();
            }
        });
    }
    // A picture in full screen with its flat popup, or one reaching past the
    // canvas's right edge, selected, with its off-screen popup.
    if (mode == QLatin1String("fullscreen") || mode == QLatin1String("offscreen")) {
        QTimer::singleShot(50, &window, [&window, mode] {
            QPixmap picture(400, 300);
            picture.fill(QColor(0x23, 0xb3, 0xaf));
            auto image = std::make_shared<Image>(picture, window.canvas());
            image->setCenter(QPointF(mode == QLatin1String("offscreen") ? 1150 : 400, 300));
            window.canvas()->addShape(image);
            if (mode == QLatin1String("fullscreen"))
                image->toggleFullScreen();
            else
                window.canvas()->selectShape(ShapePtr(image), true);
        });
    }

    const int shot = args.indexOf(QStringLiteral("--shot"));
    if (shot >= 0 && shot + 1 < args.size()) {
        QTimer::singleShot(900, &window, [&window, path = args.at(shot + 1)] {
            window.grab().save(path);
            QApplication::quit();
        });
    }
    return app.exec();
}
