// The instrument kinds in the lesson: type names, where each is listed, the
// "instruments" arrays of a saved lesson, and the lesson window's commands.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/AnalogClockTool.h"
#include "instruments/AnalogStopwatchTool.h"
#include "instruments/Calculator.h"
#include "instruments/DigitalClock.h"
#include "instruments/Stopwatch.h"
#include "instruments/TrafficLight.h"
#include "mainwindow/MainWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

/// A page-bound instrument standing in for the curtain and the spotlight.
class PageBoundStandIn : public QWidget, public Instrument
{
public:
    using QWidget::QWidget;
    bool isPageBound() const override { return true; }
    void save(QJsonObject &json) override { json.insert(QStringLiteral("value"), value); }
    void load(const QJsonObject &json) override { value = json.value(QStringLiteral("value")).toInt(); }
    // No window's createInstrument() is asked to make this name, so a test either supplies a
    // factory that knows it or uses it as an unknown type.
    QString typeName() const override { return QStringLiteral("standIn"); }
    int value = 0;
};

/// A lesson window showing a lesson of two pages on its canvas.
struct LessonWindow
{
    // A new Document already has one page, so one append gives pages 0 and 1. The canvas gets the
    // lesson first and then one of its pages, before the window takes it over.
    LessonWindow()
        : canvas(new Canvas(&window))
    {
        lesson.appendNewPage();
        canvas->setDocument(&lesson);
        canvas->setPage(lesson.pageAt(0));
        window.setCentralWidget(canvas);
        window.setCanvas(canvas);
        window.resize(1400, 1000);
    }

    // Members are destroyed in reverse order, so the lesson must stay declared above the window to
    // outlive it. The window must also stay above the canvas, because the constructor passes its
    // address as the canvas's parent; the parent deletes the canvas, so a plain pointer is enough.
    Document lesson;
    MainWindow window; // destroyed first: it closes the lesson's instruments
    Canvas *canvas;
};

} // namespace

// Instruments are made by type name with createInstrument(), appended to the list of the lesson or
// of a page, saved, and made again by the instrument factory during a load. Tests build their own
// lessons and temporary folders; the factory is what they share.
class TestInstrumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setDialogSlideSuppressed(true); }
    // Runs after each test function and data row. The factory in listsSurviveSaveAndLoadInOrder()
    // holds a reference to that test's window, so it must not remain for a later load.
    void cleanup() { instrumentFactory() = {}; }
    void kinds_data();
    void kinds();
    void emptyLessonWritesEmptyArrays();
    void listsSurviveSaveAndLoadInOrder();
    void twoClocksShowAndTheCommandClosesTheLast();
    void commandsToggleAndCloseButtonsUnlist();
};

void TestInstrumentKinds::kinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");
    for (const char *type : {"clock", "analogClock", "stopwatch", "analogStopwatch", "trafficLight", "calculator"})
        QTest::newRow(type) << QString::fromLatin1(type) << QString();
}

void TestInstrumentKinds::kinds()
{
    QFETCH(QString, type);
    LessonWindow lesson;
    // The widget has two owners, this pointer and its parent window. Declared after the lesson,
    // the pointer deletes it first, and a destroyed widget leaves its parent's child list, so it
    // is not deleted twice.
    std::unique_ptr<Instrument> made(lesson.window.createInstrument(type));
    QVERIFY(made);
    QCOMPARE(made->typeName(), type);
    QVERIFY(!made->isPageBound());
    // Instrument is not itself a widget, so this is a cast across to the other base class, which
    // needs the run-time type.
    auto *widget = dynamic_cast<QWidget *>(made.get());
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &lesson.window);
    QVERIFY(!widget->isVisible());
    // Centred over the window.
    QCOMPARE(widget->geometry().center().x() / 2, lesson.window.rect().center().x() / 2);
    // The lookup by class name must give the address of the Instrument base inside the object,
    // which can differ from the address of the widget.
    QCOMPARE(widget->qt_metacast("Instrument"), static_cast<void *>(made.get()));
    // Names are whole and case-sensitive.
    QVERIFY(!lesson.window.createInstrument(type.toUpper()));
}

void TestInstrumentKinds::emptyLessonWritesEmptyArrays()
{
    Document lesson;
    lesson.appendNewPage();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.klp"));
    QString error;
    QVERIFY2(lesson.save(path, QPixmap(), &error), qPrintable(error));
    Document copy;
    // The fresh copy has a page of its own before the load, yet ends with two pages and not three:
    // loading replaces the pages instead of adding to them.
    QVERIFY2(copy.load(path, &error), qPrintable(error));
    QVERIFY(copy.instruments().isEmpty());
    QCOMPARE(copy.pageCount(), 2);
    QVERIFY(copy.pageAt(0)->instruments().isEmpty());
    QVERIFY(copy.pageAt(1)->instruments().isEmpty());
}

void TestInstrumentKinds::listsSurviveSaveAndLoadInOrder()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lesson.klp"));
    // The positions matter below: index 2 is the stopwatch and index 4 the traffic light, and the
    // static casts rely on that.
    const QStringList order{"clock", "analogClock", "stopwatch", "analogStopwatch", "trafficLight"};
    {
        // The inner scope destroys the saving window and its instruments before the file is read,
        // so what is found later can only come from the file.
        LessonWindow lesson;
        MainWindow &window = lesson.window;
        for (const QString &type : order)
            lesson.lesson.instruments().append(window.createInstrument(type));
        // The green light and the count-down mode are changed here so that the load has some state
        // to restore besides the type names.
        static_cast<TrafficLight *>(lesson.lesson.instruments().at(4))->greenBtn->click();
        auto *stopwatch = static_cast<Stopwatch *>(lesson.lesson.instruments().at(2));
        stopwatch->countDownMode();
        auto *standIn = new PageBoundStandIn(&window);
        standIn->value = 42;
        // Goes on the second page, not in the lesson's list, to show that each instrument returns
        // to the list it was saved from.
        lesson.lesson.pageAt(1)->instruments().append(standIn);
        QString error;
        QVERIFY2(lesson.lesson.save(path, QPixmap(), &error), qPrintable(error));
    }

    LessonWindow lesson;
    MainWindow &window = lesson.window;
    instrumentFactory() = [&window](const QString &type) -> Instrument * {
        if (type == QLatin1String("standIn"))
            return new PageBoundStandIn(&window);
        return window.createInstrument(type);
    };
    QString error;
    QVERIFY2(lesson.lesson.load(path, &error), qPrintable(error));
    QStringList types;
    for (Instrument *instrument : lesson.lesson.instruments())
        types << instrument->typeName();
    QCOMPARE(types, order);
    QVERIFY(static_cast<TrafficLight *>(lesson.lesson.instruments().at(4))->greenBtn->isChecked());
    QVERIFY(static_cast<Stopwatch *>(lesson.lesson.instruments().at(2))->count().countDown);
    QCOMPARE(lesson.lesson.pageAt(0)->instruments().size(), 0);
    QCOMPARE(lesson.lesson.pageAt(1)->instruments().size(), 1);
    QCOMPARE(static_cast<PageBoundStandIn *>(lesson.lesson.pageAt(1)->instruments().first())->value, 42);
}

void TestInstrumentKinds::twoClocksShowAndTheCommandClosesTheLast()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clocks.klp"));
    {
        LessonWindow lesson;
        MainWindow &window = lesson.window;
        lesson.lesson.instruments().append(window.createInstrument(QStringLiteral("clock")));
        // A type this program does not know sits between the two clocks.
        auto *unknown = new PageBoundStandIn(&window);
        // Saved under the name "standIn", which the window's own factory cannot make when the file
        // is loaded.
        lesson.lesson.instruments().append(unknown);
        lesson.lesson.instruments().append(window.createInstrument(QStringLiteral("clock")));
        QString error;
        QVERIFY2(lesson.lesson.save(path, QPixmap(), &error), qPrintable(error));
    }

    LessonWindow lesson;
    MainWindow &window = lesson.window;
    window.installInstrumentFactory();
    window.show();
    // Must come before the load that logs the warning. It also makes the warning compulsory: the
    // test fails if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown type")));
    QString error;
    QVERIFY2(lesson.lesson.load(path, &error), qPrintable(error));
    // Three were saved and the unknown one is skipped, so the load still succeeds and the clocks
    // move up to indexes 0 and 1.
    QCOMPARE(lesson.lesson.instruments().size(), 2);
    window.showDocumentInstruments();
    auto *first = dynamic_cast<QWidget *>(lesson.lesson.instruments().at(0));
    auto *last = dynamic_cast<QWidget *>(lesson.lesson.instruments().at(1));
    QVERIFY(first->isVisible());
    QVERIFY(last->isVisible());
    QCOMPARE(window.openInstrument(QStringLiteral("clock")), last);

    // With a clock open the command closes instead of opening another, and it takes the later of
    // the two.
    window.showDigitalClock();
    QCOMPARE(lesson.lesson.instruments().size(), 1);
    QCOMPARE(dynamic_cast<QWidget *>(lesson.lesson.instruments().first()), first);
    // The first clock is still listed, yet no clock is reported as open: being in the list is not
    // enough for openInstrument().
    QVERIFY(!window.openInstrument(QStringLiteral("clock")));
}

void TestInstrumentKinds::commandsToggleAndCloseButtonsUnlist()
{
    LessonWindow lesson;
    MainWindow &window = lesson.window;
    window.show();
    // Pairs each command with the type name it should open; the name also serves as the failure
    // message.
    const struct {
        void (MainWindow::*command)();
        const char *type;
    } commands[] = {
        {&MainWindow::showDigitalClock, "clock"},
        {&MainWindow::showAnalogClock, "analogClock"},
        {&MainWindow::showDigitalStopwatch, "stopwatch"},
        {&MainWindow::showAnalogStopwatch, "analogStopwatch"},
        {&MainWindow::showTrafficLight, "trafficLight"},
    };
    for (const auto &c : commands) {
        (window.*c.command)();
        QWidget *open = window.openInstrument(QString::fromLatin1(c.type));
        QVERIFY2(open && open->isVisible(), c.type);
    }
    QCOMPARE(lesson.lesson.instruments().size(), 5);

    // A dialog closed by its button is no longer listed, so no longer saved.
    auto *stopwatch = qobject_cast<QDialog *>(window.openInstrument(QStringLiteral("stopwatch")));
    // Turns null when the dialog is deleted, which a plain pointer could not show.
    QPointer<QDialog> gone(stopwatch);
    // The dialog leaves the list at once but is deleted later, by a posted event. No event loop
    // runs here, so that event is delivered by hand before the pointer is checked.
    stopwatch->reject();
    QCOMPARE(lesson.lesson.instruments().size(), 4);
    QVERIFY(!window.openInstrument(QStringLiteral("stopwatch")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("four.klp"));
    QString error;
    QVERIFY2(lesson.lesson.save(path, QPixmap(), &error), qPrintable(error));
    LessonWindow copy;
    copy.window.installInstrumentFactory();
    QVERIFY2(copy.lesson.load(path, &error), qPrintable(error));
    QStringList types;
    for (Instrument *instrument : copy.lesson.instruments())
        types << instrument->typeName();
    QCOMPARE(types, (QStringList{"clock", "analogClock", "analogStopwatch", "trafficLight"}));

    // The command again closes its instrument.
    for (const auto &c : commands)
        (window.*c.command)();
    // Each command toggles: the four open instruments close, while the stopwatch, closed earlier
    // by its button, opens again. That leaves 4 - 4 + 1 = 1 in the list.
    QCOMPARE(lesson.lesson.instruments().size(), 1);
    QCOMPARE(lesson.lesson.instruments().first()->typeName(), QStringLiteral("stopwatch"));
}

QTEST_MAIN(TestInstrumentKinds)
#include "TestInstrumentKinds.moc"
