// The water ripples turned on in the settings of a running program, as a teacher
// does it: the program's own start-up (runKelpaLumo, with the water off in its
// app.config, so the run starts without OpenGL), on an X server with a window
// manager (tests/private_x.sh with KL_X_WM), driven with real X input (xdotool):
// a hold on the start screen's background opens its menu, "Configure" the
// settings dialog, whose water check box and OK are clicked. The setting is on
// disk as the dialog closes, and the next start screen (after a lesson) shows
// the water, which ripples under a drag. KL_SHOTS=<folder> keeps screenshots.

#include "app/DataPaths.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "shapes/media/VideoFrameBuffer.h"
#include "shapes/media/VlcYUVVideoFrame.h"
#include "startscreen/ConfigDialog.h"
#include "startscreen/SlideShowWidget.h"
#include "startscreen/StartScreen.h"
#include "startscreen/WaterSurface.h"
#include "ui/Menu.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList at(QPoint global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

bool click(const QWidget *widget)
{
    return xdotool(at(widget->mapToGlobal(widget->rect().center())) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

/// What a top-level window of ours holds, as the X server keeps it for the
/// window (its own pixels, not the compositor's copy on the root, which
/// xcompmgr now and then leaves at a fresh window's first frames).
QImage windowPicture(const QWidget *window)
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"),
                                            QStringLiteral("0x%1").arg(quint64(window->winId()), 0, 16),
                                            QStringLiteral("png:-")});
    QImage image;
    if (import.waitForFinished(20000) && import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0)
        image.loadFromData(import.readAllStandardOutput(), "PNG");
    return image;
}

/// Whether two pictures differ by more than a rounding anywhere in the area.
bool differ(const QImage &a, const QImage &b, const QRect &area)
{
    if (a.isNull() || b.isNull())
        return false;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 24)
                return true;
        }
    }
    return false;
}

/// Whether this process has mapped the xcb platform's GL integration (which
/// brings the GL driver).
bool glIntegrationMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqxcb-glx-integration");
}

template <typename T>
T *shownTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Not a verdict: only lets the last paint reach the screen for the picture.
    QTest::qWait(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + qEnvironmentVariable("KL_X_WM")
                                                         + QStringLiteral("-water-") + name + QStringLiteral(".png"));
}

QJsonObject configOnDisk()
{
    QFile file(dataPath() + QStringLiteral("app.config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestWaterSettingOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waterTurnedOnShowsOnTheNextStartScreen();

private:
    // Runs the settings dialog in place of its modal loop: the water check
    // box and OK clicked with the X server's pointer.
    int turnWaterOn(ConfigDialog &dialog);

    QString m_dialogFailure;
    bool m_dialogRan = false;
};

void TestWaterSettingOnScreen::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
        QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
    LessonWindowServices::instance().useSplash = [] { return false; };
    StartScreen::runConfigDialog() = [this](ConfigDialog &dialog) { return turnWaterOn(dialog); };
}

int TestWaterSettingOnScreen::turnWaterOn(ConfigDialog &dialog)
{
    m_dialogRan = true;
    const auto fail = [this](const QString &why) {
        m_dialogFailure = why;
        return int(QDialog::Rejected);
    };
    dialog.setModal(true);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return fail(QStringLiteral("the settings dialog did not show"));
    auto *water = dialog.findChild<QCheckBox *>(QStringLiteral("waterEffectCheck"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okBtn"));
    if (!water || !ok || !water->isVisible())
        return fail(QStringLiteral("no water check box or OK button shown"));
    if (water->isChecked())
        return fail(QStringLiteral("the water is on already"));
    if (!click(water) || !QTest::qWaitFor([water] { return water->isChecked(); }, 10000))
        return fail(QStringLiteral("the click did not check the water box"));
    shoot(QStringLiteral("2-settings"));
    if (!click(ok) || !QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 10000))
        return fail(QStringLiteral("OK did not close the dialog"));
    return dialog.result();
}

void TestWaterSettingOnScreen::waterTurnedOnShowsOnTheNextStartScreen()
{
    // Given the start screen of a run that started with the water off (its
    // slide show, and no GL driver loaded),
    QPointer<StartScreen> start = shownTopLevel<StartScreen>();
    QVERIFY(start);
    QVERIFY(QTest::qWaitForWindowExposed(start));
    QVERIFY(qobject_cast<SlideShowWidget *>(start->backgroundWidget()));
    // (a video's frame converted meanwhile, as a lesson's video makes its
    // still picture, loads no OpenGL for itself either)
    auto frame = VlcYUVVideoFrame::create(32, 16);
    for (auto &plane : frame->planes)
        std::fill(plane.begin(), plane.end(), uchar(128));
    QCOMPARE(VideoFrameBuffer::convert(frame).size(), QSize(32, 16));
    QVERIFY(!glIntegrationMapped());
    QVERIFY(!configOnDisk().value(QStringLiteral("startScreenWater")).toBool());
    shoot(QStringLiteral("1-start"));

    // when a hold on its background opens the menu, "Configure" the settings
    // and the water is checked there and confirmed with OK,
    const QPoint hold = start->mapToGlobal(QPoint(start->width() / 2, start->height() / 6));
    QVERIFY(xdotool(at(hold) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(start->openMenu() && start->openMenu()->isVisible(), 10000);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QLabel *configure = nullptr;
    for (QLabel *label : start->openMenu()->findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Configure"))
            configure = label;
    }
    QVERIFY(configure);
    QVERIFY(click(configure->parentWidget()));
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogRan, 20000);
    QVERIFY2(m_dialogFailure.isEmpty(), qPrintable(m_dialogFailure));
    QVERIFY(startScreenWater());

    // then the setting is on disk at once, and this start screen keeps its
    // slide show (the background is chosen when a start screen is made),
    QVERIFY(configOnDisk().value(QStringLiteral("startScreenWater")).toBool());
    QVERIFY(start && qobject_cast<SlideShowWidget *>(start->backgroundWidget()));

    // and once "+" has opened a lesson that is closed again,
    QVERIFY(click(start->newButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!start, 30000); // closed once the lesson window has faded in
    MainWindow *lesson = shownTopLevel<MainWindow>();
    QVERIFY(lesson);
    shoot(QStringLiteral("3-lesson"));
    QCOMPARE(lesson->closeLesson(true), 1);

    // the start screen it comes back to shows the water, drawn with OpenGL,
    QTRY_VERIFY_WITH_TIMEOUT(shownTopLevel<StartScreen>(), 30000);
    QPointer<StartScreen> again = shownTopLevel<StartScreen>();
    QVERIFY(QTest::qWaitForWindowExposed(again));
    shoot(QStringLiteral("4-next-start"));
    auto *water = qobject_cast<WaterSurface *>(again->backgroundWidget());
    QVERIFY2(water, "the next start screen shows the slide show");
    QTRY_VERIFY_WITH_TIMEOUT(water->isGlReady(), 20000);
    QVERIFY(glIntegrationMapped());

    // which ripples where the pointer drags across it.
    const QRect area(again->width() / 4, again->height() / 8, again->width() / 2, again->height() / 4);
    QImage calm;
    QTRY_VERIFY_WITH_TIMEOUT((calm = windowPicture(again), !calm.isNull() && !differ(calm, windowPicture(again), area)),
                             20000);
    const int y = area.center().y();
    QStringList drag = at(again->mapToGlobal(QPoint(area.left(), y))) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 8; ++step)
        drag << at(again->mapToGlobal(QPoint(area.left() + area.width() * step / 8, y + (step % 2) * 20)));
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    QVERIFY(xdotool(drag));
    QTRY_VERIFY_WITH_TIMEOUT(differ(calm, windowPicture(again), area), 20000);
    shoot(QStringLiteral("5-ripples"));
    delete again.data();
}

// The program's own start-up runs the test once its first window shows.
int main(int argc, char **argv)
{
    // A fresh installation's settings: the water off, no lessons to import.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QDir().mkpath(folder);
    QFile config(folder + QStringLiteral("/app.config"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || config.write(R"({"startScreenWater": false, "lessonsImported": true})") < 0)
        return 2;
    config.close();

    TestWaterSettingOnScreen test;
    int result = 1; // stays so when the program ends before the test ran
    StartupHooks hooks;
    hooks.afterLaunch = [&] {
        QTimer::singleShot(0, [&] {
            result = QTest::qExec(&test, argc, argv);
            QCoreApplication::exit(result);
        });
    };
    // The program reads no test arguments (it would open them as lessons).
    int programArgc = 1;
    char *programArgv[] = {argv[0], nullptr};
    runKelpaLumo(programArgc, programArgv, hooks);
    return result;
}

#include "TestWaterSettingOnScreen.moc"
