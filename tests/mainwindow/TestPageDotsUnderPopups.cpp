// The page dots of a lesson window lie over the board and under what the
// window puts over it: a command bar popup that reaches over them takes the
// taps of its own area there (a tap on its lower edge opened the page bar).

#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "mainwindow/BulletsWidget.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/PageBar.h"

#include <QtTest>

class TestPageDotsUnderPopups : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        CommandBar::setCurrentEdge(3);
        setCommandBarEdge(3);
        LessonWindowServices::instance().useSplash = [] { return false; };
    }
    void cleanup() { LessonWindowServices::instance().reset(); }

    void popupOverDotsTakesItsTaps_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 1;
        QTest::newRow("six pages") << 6;
    }

    void popupOverDotsTakesItsTaps()
    {
        QFETCH(int, pages);
        MainWindow window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 1; i < pages; ++i)
            window.addPage();
        BulletsWidget *bullets = window.bulletsWidget();
        CommandBar *bar = window.commandBar();
        QVERIFY(bullets && bar);

        CommandBarButton *page = nullptr;
        for (CommandBarButton *button : bar->categoryButtons())
            page = button->name() == QLatin1String("page") ? button : page;
        QVERIFY(page && page->showPopup());
        CommandBarPopup *popup = page->popup();
        QVERIFY(popup);
        // Once it has slid up, it ends on the bar.
        QTRY_COMPARE(popup->geometry().bottom() + 1, bar->geometry().top());
        // The dots are laid out again meanwhile, as a page added does.
        window.addPage();

        QWidget *central = window.centralWidget();
        const QRect dots(bullets->mapTo(central, QPoint(0, 0)), bullets->size());
        const QRect over = dots.intersected(popup->geometry());
        QVERIFY2(!over.isEmpty(), "the popup reaches over the dots");
        for (const QPoint &place : {over.center(), over.bottomLeft(), over.topRight()}) {
            QWidget *hit = central->childAt(place);
            QVERIFY2(hit && (hit == popup || popup->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(place.x()).arg(place.y())
                                    .arg(hit ? QLatin1String(hit->metaObject()->className()) : QStringLiteral("nothing"))));
        }
        // A tap there, as the window delivers it, opens no page bar.
        const QPoint tap = central->mapTo(&window, over.center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, tap);
        QCoreApplication::processEvents();
        QVERIFY(!window.pageBar());
        // Beside the popup the dots still take theirs.
        const QRect beside = dots.intersected(QRect(QPoint(popup->geometry().right() + 1, 0), central->rect().bottomRight()));
        if (!beside.isEmpty())
            QCOMPARE(central->childAt(beside.center()), static_cast<QWidget *>(bullets));
    }
};

QTEST_MAIN(TestPageDotsUnderPopups)
#include "TestPageDotsUnderPopups.moc"
