// The start screen's slide show: the order of the pictures, the first slide
// of the process without a fade, the cross-fade steps and no timer without
// pictures. Timers are stepped by sending their events.

#include "app/Settings.h"
#include "startscreen/SlideShow.h"
#include "startscreen/StartScreen.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QtTest>

namespace {

// Steps a StartScreen through its slides and fades without waiting for real time: tick() sends the
// screen a QTimerEvent with one of its own timer ids, and a recording background notes the picture
// names and fade values it is handed. The slide folder and the first-slide flag are static on
// StartScreen, so a test sets what it needs before it constructs a screen. Constructing one with
// pictures already shows a slide and clears the flag, so the recorder, attached afterwards, sees
// only the later ones.
struct RecordingSlideShow : SlideShow
{
    void setGeometry(const QRect &) override {}
    void setImage(const QString &path) override { images.append(QFileInfo(path).fileName()); }
    void setTransition(double transition) override { transitions.append(transition); }
    QStringList images;
    QList<double> transitions;
};

void tick(StartScreen *start, int timerId)
{
    // sendEvent() delivers at once, so the event can live on the stack and the screen has handled
    // it when tick() returns.
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(start, &event);
}

} // namespace

class TestStartScreenSlides : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesInTurnFirstWithoutFade();
    void onePictureIsHandedAgain();
    void noPicturesNoTimer_data();
    void noPicturesNoTimer();
};

void TestStartScreenSlides::initTestCase()
{
    // The background is chosen when a start screen is made, so the water is off before any test
    // constructs one.
    setStartScreenWater(false);
    setLessonsImported(true);
}

void TestStartScreenSlides::picturesInTurnFirstWithoutFade()
{
    QTemporaryDir dir;
    // Made out of name order and left empty: the order a, b, c has to come from the sorting, and
    // only the names count here.
    for (const char *name : {"c.png", "a.png", "b.png"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    StartScreen::slideFolder() = dir.path();
    StartScreen::firstSlidePending() = true;
    StartScreen start;
    QCOMPARE(start.slides().size(), 3);
    QVERIFY(start.slideTimerActive());
    // The first slide of the process (b, the second by name) came without fade.
    QVERIFY(!start.transitionTimerActive());
    QVERIFY(!StartScreen::firstSlidePending());

    RecordingSlideShow slides;
    start.setBackground(&slides);
    // The constructor showed b, so three ticks go on to c, wrap round to a and come back to b.
    for (int i = 0; i < 3; ++i)
        tick(&start, start.slideTimerId());
    QCOMPARE(slides.images, (QStringList{QStringLiteral("c.png"), QStringLiteral("a.png"), QStringLiteral("b.png")}));

    // A later slide fades in, 0.015 per step, ending just above 1.
    slides.transitions.clear();
    tick(&start, start.slideTimerId());
    QVERIFY(start.transitionTimerActive());
    QCOMPARE(slides.transitions, QList<double>{0.0});
    while (start.transitionTimerActive())
        tick(&start, start.transitionTimerId());
    // One 0.0 from the slide tick, then 67 steps: 66 * 0.015 = 0.99 is still below 1, 67 * 0.015 =
    // 1.005 ends the fade.
    QCOMPARE(slides.transitions.size(), 1 + 67);
    QVERIFY(qAbs(slides.transitions.at(1) - 0.015) < 1e-9);
    QVERIFY(qAbs(slides.transitions.last() - 1.005) < 1e-6);
}

void TestStartScreenSlides::onePictureIsHandedAgain()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("only.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    StartScreen::slideFolder() = dir.path();
    StartScreen start;
    RecordingSlideShow slides;
    start.setBackground(&slides);
    // A single picture is its own successor, and each tick hands it over again instead of skipping
    // the unchanged name.
    tick(&start, start.slideTimerId());
    tick(&start, start.slideTimerId());
    QCOMPARE(slides.images, (QStringList{QStringLiteral("only.jpg"), QStringLiteral("only.jpg")}));
}

void TestStartScreenSlides::noPicturesNoTimer_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("no folder") << false;
    QTest::newRow("empty folder") << true;
}

void TestStartScreenSlides::noPicturesNoTimer()
{
    QFETCH(bool, exists);
    QTemporaryDir dir;
    StartScreen::slideFolder() = exists ? dir.path() : dir.filePath(QStringLiteral("missing"));
    StartScreen start;
    QVERIFY(start.slides().isEmpty());
    QVERIFY(!start.slideTimerActive());
}

QTEST_MAIN(TestStartScreenSlides)
#include "TestStartScreenSlides.moc"
