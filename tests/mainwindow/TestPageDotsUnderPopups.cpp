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
        QTRY_COMPARE(popup->mapTo(&window, QPoint(0, popup->height())).y(), bar->mapTo(&window, QPoint(0, 0)).y());
        // The dots are laid out again meanwhile, as a page added does.
        window.addPage();

        // Seen from the window, where the popup lies above the board's widgets.
        const QRect dots(bullets->mapTo(&window, QPoint(0, 0)), bullets->size());
        const QRect shown(popup->mapTo(&window, QPoint(0, 0)), popup->size());
        const QRect over = dots.intersected(shown);
        QVERIFY2(!over.isEmpty(), "the popup reaches over the dots");
        for (const QPoint &place : {over.center(), over.bottomLeft(), over.topRight()}) {
            QWidget *hit = window.childAt(place);
            QVERIFY2(hit && (hit == popup || popup->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(place.x()).arg(place.y())
                                    .arg(hit ? QLatin1String(hit->metaObject()->className()) : QStringLiteral("nothing"))));
        }
        // A tap there, as the window delivers it, opens no page bar.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, over.center());
        QCoreApplication::processEvents();
        QVERIFY(!window.pageBar());
        // Beside the popup the dots still take theirs.
        const QRect beside = dots.intersected(QRect(QPoint(shown.right() + 1, 0), window.rect().bottomRight()));
        if (!beside.isEmpty())
            QCOMPARE(window.childAt(beside.center()), static_cast<QWidget *>(bullets));
    }
};

QTEST_MAIN(TestPageDotsUnderPopups)
#include "TestPageDotsUnderPopups.moc"
