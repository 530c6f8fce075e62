// The start screen with water ripples on an X server (openbox and xcompmgr:
// tests/private_x.sh with KL_X_WM): blue behind its icons at start and,
// after a new lesson was opened and closed again, the same blue.

#include "app/CurrentWindow.h"
#include "app/Settings.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/StartScreen.h"
#include "startscreen/WaterSurface.h"
#include "tests/HangLimit.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

/// Points of the background away from the two icons, in the window.
QList<QPoint> backgroundPoints(const QWidget *window)
{
    const int w = window->width();
    const int h = window->height();
    return {QPoint(w / 2, h / 8), QPoint(w / 8, h / 2), QPoint(w * 7 / 8, h * 7 / 8), QPoint(w / 2, h * 7 / 8)};
}

/// What the window holds at those points, as the X server keeps it for the
/// window (its own pixels, not the compositor's copy on the root): xcompmgr now
/// and then goes on showing a freshly mapped window's first frames and takes no
/// more damage from it until it is restacked, while the window holds the right
/// pixels.
QList<QColor> screenColours(const QWidget *window)
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"),
                                            QStringLiteral("0x%1").arg(quint64(window->winId()), 0, 16),
                                            QStringLiteral("png:-")});
    QImage image;
    if (import.waitForFinished(HangLimit::kMs) && import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0)
        image.loadFromData(import.readAllStandardOutput(), "PNG");
    QList<QColor> colours;
    for (const QPoint &p : backgroundPoints(window))
        colours << (image.valid(p) ? image.pixelColor(p) : QColor(Qt::black));
    return colours;
}

bool blue(const QList<QColor> &colours)
{
    for (const QColor &c : colours) {
        if (c.blue() < 60 || c.blue() <= c.red() || c.blue() < c.green())
            return false;
    }
    return true;
}

bool same(const QList<QColor> &a, const QList<QColor> &b)
{
    for (int i = 0; i < a.size(); ++i) {
        if (qAbs(a[i].red() - b[i].red()) > 2 || qAbs(a[i].green() - b[i].green()) > 2
            || qAbs(a[i].blue() - b[i].blue()) > 2)
            return false;
    }
    return true;
}

QString names(const QList<QColor> &colours)
{
    QStringList list;
    for (const QColor &c : colours)
        list << c.name();
    return list.join(QLatin1Char(' '));
}

template <typename T>
T *topLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

} // namespace

class TestStartScreenWater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blueBeforeAndAfterALesson();
};

void TestStartScreenWater::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    setLessonsImported(true);
    setStartScreenWater(true);
    LessonWindowServices::instance().useSplash = [] { return false; };
}

void TestStartScreenWater::blueBeforeAndAfterALesson()
{
    // Given the start screen with water ripples, as the program starts,
    QPointer<StartScreen> start = new StartScreen;
    QVERIFY(qobject_cast<WaterSurface *>(start->backgroundWidget()));
    start->showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(start, HangLimit::kMs));
    QList<QColor> before;
    QTRY_VERIFY2_WITH_TIMEOUT((before = screenColours(start), blue(before)), qPrintable(names(before)), HangLimit::kMs);
    QTRY_VERIFY2_WITH_TIMEOUT(same(screenColours(start), before), qPrintable(names(before)), HangLimit::kMs);
    before = screenColours(start);

    // when "+" opens a new lesson, which is closed again from its window,
    start->newCanvas();
    QTRY_VERIFY_WITH_TIMEOUT(!start, HangLimit::kMs); // closed once the lesson window has faded in
    MainWindow *lesson = topLevel<MainWindow>();
    QVERIFY(lesson);
    QCOMPARE(lesson->closeLesson(true), 1);

    // then the start screen it comes back to shows the same blue.
    QTRY_VERIFY_WITH_TIMEOUT(topLevel<StartScreen>(), HangLimit::kMs);
    StartScreen *again = topLevel<StartScreen>();
    QVERIFY(QTest::qWaitForWindowExposed(again, HangLimit::kMs));
    QList<QColor> after;
    QTRY_VERIFY2_WITH_TIMEOUT((after = screenColours(again), same(after, before)),
                 qPrintable(names(after) + QStringLiteral(" instead of ") + names(before)), HangLimit::kMs);
    delete again;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestStartScreenWater)
#include "TestStartScreenWater.moc"
