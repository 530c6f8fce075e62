// The style panel, inserted content and the "No camera" box of a lesson
// window, to look at:
//   style_showcase line|fill|content|nocamera --shot out.png
// "line" and "fill" open the style category (with five pinned colours) on
// that page; "content" inserts a picture and a map; "nocamera" taps camera
// on a machine without one.

#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PinnedColors.h"
#include "mainwindow/StylePopup.h"
#include "shapes/media/Camera2.h"
#include "ui/ToggleButton.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.size() > 1 ? args.at(1) : QStringLiteral("line");
    const int shot = args.indexOf(QStringLiteral("--shot"));
    const QString path = shot >= 0 && shot + 1 < args.size() ? args.at(shot + 1) : QStringLiteral("style.png");

    for (const QColor &color : {QColor("#e53935"), QColor("#fdd835"), QColor("#43a047"), QColor("#1e88e5"),
                                QColor("#8e24aa")})
        PinnedColors::instance()->pin(color);

    MainWindow window;
    MainWindow::current = &window;
    window.resize(1280, 800);
    window.show();

    QTimer::singleShot(100, &window, [&] {
        if (mode == QLatin1String("line") || mode == QLatin1String("fill")) {
            for (CommandBarButton *button : window.commandBar()->categoryButtons()) {
                if (button->name() == QLatin1String("style"))
                    button->showPopup();
            }
            window.stylePopup()->lineFillSwitch()->setChecked(mode == QLatin1String("fill"));
        } else if (mode == QLatin1String("content")) {
            QPixmap picture(320, 240);
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor("#4fc3f7"));
            painter.setBrush(QColor("#ffca28"));
            painter.drawEllipse(QPoint(160, 120), 70, 70);
            painter.end();
            window.canvas()->resetInsertPosition();
            window.addImageToWorkspace(picture);
            window.insertMap();
        } else if (mode == QLatin1String("nocamera")) {
            Camera2::setDeviceFolder(QStringLiteral("/nonexistent"));
            QTimer::singleShot(600, &window, [path] {
                if (QWidget *box = QApplication::activeModalWidget()) {
                    box->grab().save(path);
                    box->close();
                }
                QApplication::quit();
            });
            window.insertCamera();
        }
    });
    if (mode != QLatin1String("nocamera")) {
        // The whole screen: the popup is a window of its own.
        QTimer::singleShot(1500, &window, [path] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(path);
            QApplication::quit();
        });
    }
    return app.exec();
}
