// The traffic light: one lamp at most, lamp sizes from the dialog's size,
// stored lamp states.

#include "instruments/TrafficLight.h"
#include "ui/Dialog.h"

#include <QJsonObject>
#include <QToolButton>
#include <QtTest>

// Checks a dialog with three lamp buttons by driving real widgets: it clicks them, resizes the
// dialog, and loads and saves its JSON. Each test builds its own dialog, so no lamp state passes
// from one test to the next. The size test runs once for each row of its data function, and the
// tests that measure lamps put the dialog inside a larger shown window, since sizes settle through
// events.
class TestTrafficLight : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setDialogSlideSuppressed(true); }
    void atMostOneLampIsLit();
    void lampSizes_data();
    void lampSizes();
    void storedLampsOpenAsStored();
    void topLevelWindowKeepsItsLamps();
};

void TestTrafficLight::atMostOneLampIsLit()
{
    TrafficLight light;
    QCOMPARE(light.typeName(), QStringLiteral("trafficLight"));
    QVERIFY(!light.isPageBound());
    QCOMPARE(light.backgroundOpacity(), 0.0);
    light.redBtn->click();
    QVERIFY(light.redBtn->isChecked());
    light.greenBtn->click();
    QVERIFY(!light.redBtn->isChecked());
    QVERIFY(!light.yellowBtn->isChecked());
    QVERIFY(light.greenBtn->isChecked());
    // A click on the lit lamp puts it out, so no lamp lit is a valid state too.
    light.greenBtn->click();
    QVERIFY(!light.redBtn->isChecked() && !light.yellowBtn->isChecked() && !light.greenBtn->isChecked());
}

void TestTrafficLight::lampSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lamp");
    QTest::newRow("initial") << QSize(225, 376) << 111;
    // Three lamps share the height: 16 less than the first row takes about 5 from each, 111 to
    // 106.
    QTest::newRow("minimum") << QSize(225, 360) << 106;
    // A third of 1200 would be 400, wider than the dialog, so the lamp stops at 255, 45 below the
    // width of 300.
    QTest::newRow("tall: the width limits") << QSize(300, 1200) << 255;
}

void TestTrafficLight::lampSizes()
{
    QFETCH(QSize, size);
    QFETCH(int, lamp);
    QWidget window;
    window.resize(1600, 1400);
    TrafficLight light(&window);
    window.show();
    light.show();
    light.resize(size);
    // Waits for the resize to reach the lamps; the other two can then be compared at once.
    QTRY_COMPARE(light.redBtn->size(), QSize(lamp, lamp));
    QCOMPARE(light.yellowBtn->size(), QSize(lamp, lamp));
    QCOMPARE(light.greenBtn->size(), QSize(lamp, lamp));
}

void TestTrafficLight::storedLampsOpenAsStored()
{
    TrafficLight light;
    // Loading does not apply the one-lamp rule: both stored lamps light, and only the next click
    // clears them.
    light.load(QJsonObject{{"type", "trafficLight"}, {"x", 5}, {"y", 6}, {"width", 230}, {"height", 380},
                           {"red", true}, {"green", true}});
    QVERIFY(light.redBtn->isChecked());
    QVERIFY(light.greenBtn->isChecked());
    light.yellowBtn->click();
    QVERIFY(light.yellowBtn->isChecked());
    QVERIFY(!light.redBtn->isChecked() && !light.greenBtn->isChecked());
    QJsonObject entry;
    light.save(entry);
    // Compares the whole object, so an extra key would fail too; save() itself writes no "type".
    QCOMPARE(entry, (QJsonObject{{"x", 5}, {"y", 6}, {"width", 230}, {"height", 380}, {"red", false},
                                 {"yellow", true}, {"green", false}}));

    TrafficLight dark;
    // Lamp keys that are missing read as off.
    dark.load(QJsonObject{{"type", "trafficLight"}});
    QVERIFY(!dark.redBtn->isChecked() && !dark.yellowBtn->isChecked() && !dark.greenBtn->isChecked());
}

void TestTrafficLight::topLevelWindowKeepsItsLamps()
{
    QWidget window;
    window.resize(1600, 1400);
    TrafficLight light(&window);
    window.show();
    light.show();
    QTRY_COMPARE(light.redBtn->size(), QSize(111, 111));
    light.setWindowFlags(light.windowFlags() | Qt::Window);
    // Changing window flags hides a widget, so it must be shown again.
    light.show();
    light.resize(300, 1200);
    // Delivers pending resize events first; as a child at 300 x 1200 the lamps would have become
    // 255.
    QCoreApplication::processEvents();
    QCOMPARE(light.redBtn->size(), QSize(111, 111));
}

// Gives this file its own main(); the moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestTrafficLight)
#include "TestTrafficLight.moc"
