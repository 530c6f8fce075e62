// Drawing on the desktop on a real X server (tests/private_x.sh with KL_X_WM:
// openbox, openbox with xcompmgr, and with xcompmgr's soft shadows, -c, as
// KL_XCOMPMGR_OPTIONS), driven with real X input (xdotool) over a flat grey
// desktop: the screen the X server shows (the root window, so the compositor's
// picture where one runs) before and while the pen is on, and the capture's
// picture. KL_SHOTS=<folder> keeps screenshots.

#include "tests/mainwindow/DesktopOnScreen.h"

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/DesktopToolbar.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QtTest>

using namespace DesktopOnScreen;

namespace {

/// The screen as the X server shows it (the root window's picture: what the
/// compositor made of the windows, where one runs).
QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

/// Places of the desktop away from the tool bar (and from any shadow of it).
QList<QPoint> desktopPoints(const QRect &screenArea)
{
    return {QPoint(screenArea.width() / 8, screenArea.height() / 8), QPoint(screenArea.width() / 3, screenArea.height() / 2),
            QPoint(screenArea.width() / 2, screenArea.height() * 7 / 8),
            QPoint(screenArea.width() * 3 / 4, screenArea.height() / 6)};
}

bool allDesktop(const QImage &picture, const QList<QPoint> &points)
{
    return allOf(picture, points);
}

CommandBarButton *button(DesktopToolbar *toolbar, const QString &name)
{
    for (CommandBarButton *b : toolbar->buttons()) {
        if (b->name() == name)
            return b;
    }
    return nullptr;
}

} // namespace

class TestDesktopDrawOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
            QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
        QVERIFY(setDesktopColour(kDesktop));
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        // xcompmgr claims the compositing selection once it runs.
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, 20000);
    }
    void cleanupTestCase()
    {
        LessonWindowServices::instance().reset();
    }

    void desktopUnchangedWhileDrawingAndCaptured();
};

void TestDesktopDrawOnScreen::desktopUnchangedWhileDrawingAndCaptured()
{
    // Given another program's window where the ink will be (below the surface),
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    const int y = area.height() * 2 / 3;
    const QPoint ink(area.width() / 6 + 6 * area.width() / 24, y);
    const QColor programColour(0x30, 0x50, 0xd0);
    const ForeignWindow program(
        QRect(ink - QPoint(area.width() / 16, area.height() / 20), QSize(area.width() / 8, area.height() / 10)),
        programColour);
    QVERIFY2(program.id(), "python3 made no window");
    QTRY_VERIFY_WITH_TIMEOUT(near(screen().pixelColor(ink), programColour), 20000);
    // and a lesson window that goes to the desktop for drawing,
    auto *lesson = new MainWindow;
    lesson->showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(lesson));
    lesson->drawOnDesktop();
    QPointer<DesktopToolbar> toolbar = lesson->desktopToolbar();
    QVERIFY(toolbar);
    QTRY_VERIFY(toolbar && toolbar->isVisible());
    const QPoint bar = toolbar->mapToGlobal(QPoint(1, toolbar->height() / 2));
    const QList<QPoint> points = desktopPoints(area);
    QImage shown;
    QTRY_VERIFY2_WITH_TIMEOUT((shown = screen(), allDesktop(shown, points)), qPrintable(colours(shown, points)), 20000);
    shoot(QStringLiteral("1-before"));

    // when the pen is taken (its drawing surface over the whole desktop),
    QVERIFY2(toolbar, "the desktop mode ended by itself");
    QVERIFY(click(button(toolbar, QStringLiteral("draw_pencil"))));
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->overlay() && toolbar->overlay()->isVisible(), 20000);
    Canvas *overlay = toolbar->overlay();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    // (the surface shows once its frame, drawn along its edges, is on screen)
    const QPoint edge = overlay->mapToGlobal(QPoint(overlay->width() / 2, overlay->height() - 2));
    QTRY_VERIFY_WITH_TIMEOUT(!near(screen().pixelColor(edge), kDesktop), 20000);
    shoot(QStringLiteral("2-pen"));

    // then the desktop looks as it did,
    QTRY_VERIFY2_WITH_TIMEOUT((shown = screen(), allDesktop(shown, points)), qPrintable(colours(shown, points)), 20000);

    // and a stroke drawn across it and the program shows black ink on them,
    QVERIFY(stroke(QPoint(area.width() / 6, y), area.width() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->page()->shapes().size(), 1, 20000);
    QTRY_VERIFY2_WITH_TIMEOUT((shown = screen(), dark(shown.pixelColor(ink))), qPrintable(shown.pixelColor(ink).name()),
                              20000);
    QVERIFY2(allDesktop(shown, points), qPrintable(colours(shown, points)));
    shoot(QStringLiteral("3-ink"));

    // and the capture's picture, copied to the clipboard through the question
    // (on screen over the surface and the ink, answered with the pointer),
    // holds the desktop with the ink, without the question, the tool bar and
    // the surface's frame.
    QString question;
    QTimer answer;
    answer.setInterval(100);
    int ticks = 0;
    bool clicked = false;
    connect(&answer, &QTimer::timeout, this, [&] {
        QDialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ScreenshotDialog") && widget->isVisible())
                dialog = qobject_cast<QDialog *>(widget);
        }
        auto *copy = dialog ? dialog->findChild<QPushButton *>(QStringLiteral("copyClipboardBtn")) : nullptr;
        if (!copy || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        if (!clicked) {
            // While the question shows, so does the ink it is about to keep.
            if (!dark(screen().pixelColor(ink))) {
                if (++ticks == HangLimit::kMs / 200) {
                    question = QStringLiteral("the ink did not show with the question");
                    shoot(QStringLiteral("question-without-ink"));
                    dialog->reject();
                }
                return;
            }
            ticks = 0;
            clicked = true;
            shoot(QStringLiteral("question"));
            // A click that a window above the question takes (the drawing
            // surface) leaves the question open.
            // (at the place in the window that the window manager has put
            // where it likes, which Qt may learn later)
            const QPoint local = copy->mapTo(dialog, copy->rect().center());
            if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(dialog->winId()),
                          QString::number(local.x()), QString::number(local.y()), QStringLiteral("click"),
                          QStringLiteral("1")}))
                question = QStringLiteral("xdotool failed");
        } else if (++ticks == 100) {
            question = QStringLiteral("the click did not reach the question");
            shoot(QStringLiteral("question-missed"));
            dialog->reject();
        }
    });
    answer.start();
    QApplication::clipboard()->clear();
    QVERIFY2(toolbar, "the desktop mode ended by itself");
    QVERIFY(click(button(toolbar, QStringLiteral("camera_still"))));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::clipboard()->image().isNull() || !question.isEmpty(), HangLimit::kMs);
    QVERIFY2(question.isEmpty(), qPrintable(question));
    const QImage captured = QApplication::clipboard()->image();
    shoot(QStringLiteral("4-captured"), captured);
    QCOMPARE(captured.size(), area.size());
    QVERIFY2(allDesktop(captured, points), qPrintable(colours(captured, points)));
    QVERIFY2(dark(captured.pixelColor(ink)), qPrintable(captured.pixelColor(ink).name()));
    const QList<QPoint> tools{bar, edge, area.center()};
    QVERIFY2(allDesktop(captured, tools), qPrintable(colours(captured, tools)));

    // The tool bar is still above the surface: its clear button takes the ink away.
    QVERIFY2(toolbar, "the desktop mode ended by itself");
    QVERIFY(click(button(toolbar, QStringLiteral("crop_cancel"))));
    QTRY_VERIFY_WITH_TIMEOUT(!toolbar->overlay(), 20000);

    lesson->endDrawDesktop(toolbar);
    delete lesson;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestDesktopDrawOnScreen)
#include "TestDesktopDrawOnScreen.moc"
