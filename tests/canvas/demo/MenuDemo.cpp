// A lesson window with a picture and a group of strokes, for holds with real
// X input (menu_demo.sh drives it with xdotool). Prints "ready <x> <y>" with
// the canvas's screen position once shown, then "menu <item>|<item>|..."
// every time another menu opens, and "closed" when it goes.
// KL_MENU_DEMO_SHOTS names a folder for a picture of the window per menu.
#include "canvas/Canvas.h"
#include "document/Container.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <cmath>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    Canvas *canvas = window.canvas();
    const PagePtr page = canvas->page();

    QPixmap picture(300, 200);
    picture.fill(QColor(40, 160, 80));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(150, 0, 150, 200), QColor(30, 90, 200));
    }
    auto image = std::make_shared<Image>(picture, canvas);
    image->setCenter(QPointF(260, 260));
    page->addShape(image);

    auto group = std::make_shared<Container>(canvas);
    for (int i = 0; i < 3; ++i) {
        auto stroke = std::make_shared<Scribble>(canvas);
        stroke->setLineWidth(6);
        QVector<QPointF> points;
        for (int x = 0; x <= 200; x += 10)
            points << QPointF(600 + x, 200 + 40 * i + 15 * std::sin(x / 20.0));
        stroke->setPoints(points, 6, false);
        group->addChild(stroke, false);
    }
    group->fitToChildren();
    page->addShape(group);

    // Which widget each press reaches.
    struct PressLog : QObject {
        QTextStream *out = nullptr;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
                *out << "press " << watched->metaObject()->className() << "\n" << Qt::flush;
            return false;
        }
    } pressLog;
    pressLog.out = &out;
    app.installEventFilter(&pressLog);

    QPointer<QWidget> shown;
    bool menuShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *menu = canvas->openMenu();
        if (menu == shown && (menu != nullptr) == menuShown)
            return;
        shown = menu;
        menuShown = menu != nullptr;
        if (!menu) {
            out << "closed\n";
        } else {
            QStringList texts;
            for (int i = 0; menu->layout() && i < menu->layout()->count(); ++i) {
                QWidget *item = menu->layout()->itemAt(i)->widget();
                if (auto *label = item ? item->findChild<QLabel *>() : nullptr)
                    texts << label->text();
            }
            out << "menu " << texts.join('|') << "\n";
            // KL_MENU_DEMO_SHOTS=folder: a grab of the window with each menu
            // (the X screen of a virtual server shows the QML scene black).
            const QString shots = qEnvironmentVariable("KL_MENU_DEMO_SHOTS");
            if (!shots.isEmpty()) {
                static int count = 0;
                QTimer::singleShot(200, &window, [&window, shots] {
                    window.grab().save(QStringLiteral("%1/menu_%2.png").arg(shots).arg(++count));
                });
            }
        }
        out.flush();
    });
    poll.start(20);
    QTimer::singleShot(500, [&] {
        const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
        out << "ready " << origin.x() << " " << origin.y() << "\n";
        out.flush();
    });
    return app.exec();
}
