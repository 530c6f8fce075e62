// The calculator dialog: its layouts, keys, memory, style sheet and delayed
// repaint; its text on the page and its place in a saved lesson, through the
// lesson window that hosts it.

#include "CalculatorKeys.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/Calculator.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Text.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Finds the display by its object name, searching all levels of children. The result is null if no
// line edit is called "screen", and the callers use it unchecked, so the form has to keep that
// name.
QLineEdit *screenOf(Calculator &calculator)
{
    return calculator.findChild<QLineEdit *>(QStringLiteral("screen"));
}

// Collects the object names of the pressed-in keys. The search also reaches the keys of the hidden
// scientific pane, and the names are sorted so that a comparison does not depend on the order of
// the children.
QStringList checkedKeys(Calculator &calculator)
{
    QStringList names;
    const QList<QPushButton *> keys = calculator.findChildren<QPushButton *>();
    for (QPushButton *key : keys) {
        if (key->isChecked())
            names << key->objectName();
    }
    names.sort();
    return names;
}

/// Clicks the keys of the form by object name, as a user would.
void click(Calculator &calculator, const QString &names)
{
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        auto *key = calculator.findChild<QAbstractButton *>(name);
        // An unknown name fails the test and leaves this helper at once, so the remaining names
        // are not clicked, while the calling test goes on with its next line.
        QVERIFY2(key, qPrintable(name));
        // click() works on a hidden button too and is ignored only by a disabled one, so
        // scientific keys can be clicked while the calculator is in basic mode.
        key->click();
    }
}

/// A lesson window showing a lesson of one page on its canvas.
struct LessonWindow
{
    // The canvas is made as a child of the window, so the window member has to be constructed
    // before it. The lesson's first page is put on the canvas before the window gets to know the
    // canvas.
    LessonWindow()
        : canvas(new Canvas(&window))
    {
        canvas->setDocument(&lesson);
        canvas->setPage(lesson.pageAt(0));
        window.setCentralWidget(canvas);
        window.setCanvas(canvas);
    }

    // Has to stay above the window: members are destroyed in reverse order, so the lesson still
    // exists while the window closes the instruments in it.
    Document lesson;
    MainWindow window; // destroyed first: it closes the lesson's instruments
    // Not deleted here, since the window owns it as a child widget.
    Canvas *canvas;
};

} // namespace

// QtTest runs the private slots in the order of their declaration, initTestCase first, and calls a
// slot ending in _data only to fill the table of its namesake. The tests build their own
// calculators and windows. What outlasts a test is process-wide: the suppressed slide-in and the
// last installed instrument factory.
class TestCalculator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newCalculatorIsBasicAndShowsZero();
    void modeKeyKeepsTheCentre();
    void keysReachTheirSlots_data();
    void keysReachTheirSlots();
    void onlyThePendingOperatorIsChecked();
    void memoryKeys();
    void secondFunctionKeyDoesNothing();
    void styleSheetIsAppliedOnceAtTheFirstResize();
    void closingRightAfterAModeChangeLeavesNothingBehind();
    void textKeySendsTheCalculation_data();
    void textKeySendsTheCalculation();
    void textKeyPlacesTheLineOnThePage();
    void lessonWindowOpensAndClosesTheCalculator();
    void factoryOutlivingItsWindowMakesNothing();
    void loadingKeepsTheMinimumSize();
    void savedLessonKeepsModeAndValue();
};

void TestCalculator::initTestCase()
{
    // Geometry is checked where it ends, not during the slide-in.
    setDialogSlideSuppressed(true);
}

void TestCalculator::newCalculatorIsBasicAndShowsZero()
{
    Calculator calculator;

    // The basic width is 348 and the full width 870. The difference of 522 is what the mode key
    // has to spread evenly over both sides.
    QCOMPARE(calculator.size(), QSize(348, 476));
    QCOMPARE(calculator.minimumSize(), QSize(348, 476));
    QCOMPARE(calculator.fullWidth(), 870);
    QCOMPARE(calculator.basicWidth(), 348);
    QVERIFY(calculator.isBasicMode());
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("0"));
    // Tested with & because the alignment may carry a vertical flag as well.
    QVERIFY(screenOf(calculator)->alignment() & Qt::AlignRight);
    QVERIFY(screenOf(calculator)->isReadOnly());
    // The calculator is not shown yet, so isVisible() would be false for the whole form.
    // isVisibleTo() tells whether the pane would appear once the calculator is shown.
    QVERIFY(!calculator.findChild<QWidget *>(QStringLiteral("scientific"))->isVisibleTo(&calculator));

    // An instrument of the whole lesson, reachable by class name.
    QCOMPARE(calculator.metaObject()->className(), "Calculator");
    // With several base classes, the Instrument part may lie at another address than the object
    // itself. The expected pointer is therefore cast to Instrument before it becomes a void
    // pointer.
    QCOMPARE(calculator.qt_metacast("Instrument"), static_cast<void *>(static_cast<Instrument *>(&calculator)));
    QCOMPARE(calculator.typeName(), QStringLiteral("calculator"));
    QVERIFY(!calculator.isPageBound());
    // The keypad stands on the lower area, which starts below the display.
    calculator.show();
    // QRect::bottom() is top + height - 1, so the expected offset is the last pixel row of the
    // display.
    QCOMPARE(calculator.secondaryPaneOffset(), screenOf(calculator)->geometry().bottom());
}

// Switches to scientific and back and compares whole geometries, so a shift of a single pixel in
// either direction shows up.
void TestCalculator::modeKeyKeepsTheCentre()
{
    Calculator calculator;
    calculator.move(500, 100);
    // QRect rounds the centre down to whole pixels: the columns 500 to 847 give 1347 / 2 = 673.
    // The wide form covers 239 to 1108, which again adds up to 1347.
    const QPoint centre = calculator.geometry().center();

    click(calculator, "modeBtn");
    QVERIFY(!calculator.isBasicMode());
    QCOMPARE(calculator.size(), QSize(870, 476));
    // The form grows by 870 - 348 = 522, half of it, 261, to the left: x goes from 500 to 239. The
    // height is the same in both modes, so y stays.
    QCOMPARE(calculator.pos(), QPoint(500 - 261, 100));
    QCOMPARE(calculator.geometry().center(), centre);
    QCOMPARE(calculator.minimumSize(), QSize(870, 476));
    QVERIFY(calculator.findChild<QWidget *>(QStringLiteral("scientific"))->isVisibleTo(&calculator));

    click(calculator, "modeBtn");
    QVERIFY(calculator.isBasicMode());
    QCOMPARE(calculator.geometry(), QRect(500, 100, 348, 476));
    // The minimum has to shrink with the mode, because Qt does not let a widget become smaller
    // than its minimum: with 870 left in place, the width could not return to 348.
    QCOMPARE(calculator.minimumSize(), QSize(348, 476));
}

// Each row gives object names of keys, clicked from left to right on a new calculator, and the
// text the display must show afterwards.
void TestCalculator::keysReachTheirSlots_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");

    // 1234567890 / 2 = 617283945, times 3 = 1851851835, minus 1 plus 4 = 1851851838. Every digit
    // key and all four operators take part, so a key wired to the wrong slot changes the result.
    QTest::newRow("digits and the four operations")
        << "num1Btn num2Btn num3Btn num4Btn num5Btn num6Btn num7Btn num8Btn num9Btn num0Btn divBtn num2Btn "
           "multBtn num3Btn subBtn num1Btn addBtn num4Btn equalsBtn"
        << "1851851838";
    // The sign key makes -5 of the 5, and percent divides that by 100.
    QTest::newRow("sign and percent") << "num5Btn negativeBtn percentsBtn" << "-0.05";
    QTest::newRow("point") << "num1Btn fractionBtn num5Btn" << "1.5";
    QTest::newRow("clear") << "num5Btn clearBtn" << "0";
    QTest::newRow("groups") << "leftParenBtn num2Btn addBtn num3Btn rightParenBtn" << "5";
    QTest::newRow("sine of 30") << "num3Btn num0Btn sineBtn" << "0.5";
    QTest::newRow("cosine of 60") << "num6Btn num0Btn cosineBtn" << "0.5";
    QTest::newRow("tangent of 45") << "num4Btn num5Btn tangentBtn" << "1";
    // Pi has no exact double, so the plain sine of 180 degrees comes out near 1.2e-16. The display
    // has to read 0 instead; the cosine of 90 is the same case.
    QTest::newRow("sine of 180") << "num1Btn num8Btn num0Btn sineBtn" << "0";
    QTest::newRow("cosine of 90") << "num9Btn num0Btn cosineBtn" << "0";
    QTest::newRow("cosine of 540") << "num5Btn num4Btn num0Btn cosineBtn" << "-1";
    // For the same reason the plain tangent of 90 degrees is a huge finite number, and the row
    // demands Err in its place.
    QTest::newRow("tangent of 90") << "num9Btn num0Btn tangentBtn" << "Err";
    // The second function works on the result of the first: 3 squared is 9, and 9 cubed is 729.
    QTest::newRow("square, cube") << "num3Btn squareBtn cubeBtn" << "729";
    QTest::newRow("square root, cube root") << "num6Btn num4Btn squareRootBtn cubeRootBtn" << "2";
    // Each pair undoes itself: 2 becomes 100 and 2 again, then e squared and 2 again.
    QTest::newRow("powers of e and 10") << "num2Btn base10PowerBtn base10LogBtn ePowerBtn naturalLogBtn" << "2";
    QTest::newRow("EE is e to the x") << "num1Btn exponentBtn" << "2.71828182845905";
    // The root key first completes the power, 2^3 = 8, and the cube root of 8 is 2.
    QTest::newRow("power and root keys") << "num2Btn powerBtn num3Btn anyRootBtn num3Btn equalsBtn" << "2";
    // 4! is 24, and 1/24 is shown with 15 significant digits.
    QTest::newRow("reciprocal, factorial") << "num4Btn factorialBtn inverseBtn" << "0.0416666666666667";
    QTest::newRow("radians") << "num1Btn num8Btn num0Btn radianBtn" << "3.14159265358979";
    // The hyperbolic sine of 0 is 0, the cosine of that is 1, and the tangent of 1 is the value
    // shown.
    QTest::newRow("hyperbolic") << "num0Btn hyperSineBtn hyperCosineBtn hyperTangentBtn" << "0.761594155955765";
    QTest::newRow("constants") << "eBtn piBtn" << "3.14159265358979";
}

void TestCalculator::keysReachTheirSlots()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);

    Calculator calculator;
    click(calculator, keys);
    QCOMPARE(screenOf(calculator)->text(), display);
}

void TestCalculator::onlyThePendingOperatorIsChecked()
{
    Calculator calculator;

    click(calculator, "num2Btn addBtn");
    // The whole list is compared, so a second key left checked fails as well.
    QCOMPARE(checkedKeys(calculator), QStringList{QStringLiteral("addBtn")});
    click(calculator, "multBtn");
    QCOMPARE(checkedKeys(calculator), QStringList{QStringLiteral("multBtn")});
    click(calculator, "num3Btn");
    // The first digit of the next operand takes the mark off, since the operator can no longer be
    // exchanged by pressing another one.
    QVERIFY(checkedKeys(calculator).isEmpty());

    // A key that cannot be taken (no operand right after "(") leaves no mark.
    click(calculator, "leftParenBtn divBtn");
    QVERIFY(checkedKeys(calculator).isEmpty());

    // The random key gives a whole number 0 ... 32767.
    click(calculator, "clearBtn randomBtn");
    bool whole = false;
    const int drawn = screenOf(calculator)->text().toInt(&whole);
    // toInt() returns 0 for a text that is no whole number, which would pass the range check
    // below, so the flag has to be tested too.
    QVERIFY(whole);
    QVERIFY(drawn >= 0 && drawn <= 32767);
}

// The memory keys work with the value on the display, not with the calculation behind it, and they
// leave the display as it is.
void TestCalculator::memoryKeys()
{
    Calculator calculator;

    click(calculator, "num5Btn addMemBtn");
    QCOMPARE(calculator.memory(), 5.0);
    // The reciprocal of 0 puts "Err" on the display, the one state in which there is no number to
    // add to the memory.
    click(calculator, "clearBtn num0Btn inverseBtn");
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("Err"));
    click(calculator, "addMemBtn subMemBtn");
    QCOMPARE(calculator.memory(), 5.0); // "Err" counts as 0
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("Err"));

    click(calculator, "clearBtn recallMemBtn");
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("5"));
    click(calculator, "addBtn num1Btn equalsBtn");
    QCOMPARE(calculator.historyText(), QStringLiteral("5+1 = 6"));
    click(calculator, "subMemBtn");
    // The memory still holds the 5 from the start, as neither C nor mr changes it, and the display
    // shows 6: 5 - 6 = -1.
    QCOMPARE(calculator.memory(), -1.0);

    click(calculator, "memClearBtn");
    QCOMPARE(calculator.memory(), 0.0);
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("6"));
}

// Presses the key while an operator and an entry are pending, so that any side effect would show
// in the display, the expression or the entry. The calculation is then finished to prove that it
// survived.
void TestCalculator::secondFunctionKeyDoesNothing()
{
    Calculator calculator;
    click(calculator, "num2Btn addBtn num3Btn");

    click(calculator, "secondFnBtn");
    QCOMPARE(screenOf(calculator)->text(), QStringLiteral("3"));
    QCOMPARE(calculator.expressionText(), QStringLiteral("2+"));
    QCOMPARE(calculator.entryText(), QStringLiteral("3"));
    click(calculator, "equalsBtn");
    QCOMPARE(calculator.historyText(), QStringLiteral("2+3 = 5"));
}

void TestCalculator::styleSheetIsAppliedOnceAtTheFirstResize()
{
    Calculator calculator;
    QVERIFY(calculator.styleSheet().isEmpty());

    // The sheet is applied, not written to the log.
    static QStringList logged;
    logged.clear();
    // A message handler is a plain function pointer, so the lambda cannot capture anything; that
    // is why the list it fills is static. The handler it replaces is kept and put back at the end.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        logged.append(text);
    });
    calculator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calculator));
    QVERIFY(calculator.styleSheet().contains(QStringLiteral("QPushButton:checked")));
    QVERIFY(calculator.styleSheet().contains(QStringLiteral("#22B3B0")));

    // Not read again at later resizes.
    calculator.setStyleSheet(QString());
    calculator.resize(400, 500);
    // Lets resize events that are still queued arrive, so that a late one could not apply the
    // sheet after the check.
    QCoreApplication::processEvents();
    QVERIFY(calculator.styleSheet().isEmpty());
    qInstallMessageHandler(previous);
    for (const QString &line : logged)
        QVERIFY2(!line.contains(QLatin1String("QPushButton")), qPrintable(line));
}

void TestCalculator::closingRightAfterAModeChangeLeavesNothingBehind()
{
    // Made with new so that the test can choose the moment of deletion, with the repaint still
    // pending.
    auto *calculator = new Calculator;
    calculator->toggleMode();
    // The timer is looked up without a name, so this relies on the repaint timer being the one
    // found among the calculator's children. The QPointer turns null by itself when the timer is
    // destroyed.
    QPointer<QTimer> repaint = calculator->findChild<QTimer *>();
    QVERIFY(repaint);
    QVERIFY(repaint->isActive());
    QVERIFY(repaint->isSingleShot());
    QCOMPARE(repaint->interval(), 200);

    delete calculator;
    // The delayed repaint went with the calculator: nothing can fire on it.
    QVERIFY(repaint.isNull());
}

// The keys are written in the notation of CalculatorKeys::press, not as object names. An empty
// string presses nothing, which leaves the new calculator's 0 to be sent.
void TestCalculator::textKeySendsTheCalculation_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("sent");

    QTest::newRow("after =") << "2 + 3 =" << "2+3 = 5";
    QTest::newRow("completes an open calculation") << "2 + 3" << "2+3 = 5";
    QTest::newRow("before any calculation") << "" << "0";
    QTest::newRow("an entry without calculation") << "4 2" << "42";
    QTest::newRow("after C the last line again") << "2 + 3 = 7 * 1 C" << "2+3 = 5";
    QTest::newRow("an error line") << "5 / 0" << "5/0 = Err";
}

void TestCalculator::textKeySendsTheCalculation()
{
    QFETCH(QString, keys);
    QFETCH(QString, sent);

    Calculator calculator;
    // A spy records only what is emitted after its construction, so it has to exist before the
    // text key is clicked.
    QSignalSpy spy(&calculator, &Calculator::textToCanvas);
    CalculatorKeys::press(calculator, keys);
    click(calculator, "addTextBtn");

    // Exactly one line may be sent per click; the check also guards the access to the first record
    // below.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), sent);
}

void TestCalculator::textKeyPlacesTheLineOnThePage()
{
    // given a lesson window with its calculator
    LessonWindow lesson;
    MainWindow &window = lesson.window;
    Calculator *calculator = window.createCalculator();
    CalculatorKeys::press(*calculator, "2 + 3 =");

    // when the text key is pressed
    click(*calculator, "addTextBtn");

    // then the line stands selected on the page at (40, 40)
    const PagePtr page = window.canvas()->page();
    QCOMPARE(page->shapes().size(), 1);
    // The cast gives null if the shape on the page is of another type, which the next check
    // reports.
    auto text = std::dynamic_pointer_cast<Text>(page->shapes().constFirst());
    QVERIFY(text);
    QCOMPARE(text->document()->toPlainText(), QStringLiteral("2+3 = 5"));
    QCOMPARE(text->boundingRect().topLeft(), QPointF(40, 40));
    // The box fits its text with room to spare, and refits its font when resized.
    QVERIFY(text->isAutoSize());
    QVERIFY(text->boundingRect().width() >= text->document()->size().width() + 15);
    QCOMPARE(window.canvas()->selectedShapes(), QList<ShapePtr>{text});
    QVERIFY(window.canvas()->isModified());
    // one undo step takes it off again
    window.document()->undo();
    // The page pointer was taken before the undo, so this checks that the shape left that very
    // page.
    QVERIFY(page->shapes().isEmpty());
}

void TestCalculator::lessonWindowOpensAndClosesTheCalculator()
{
    LessonWindow lesson;
    MainWindow &window = lesson.window;
    window.resize(1000, 800);

    // A new calculator is centred over the window.
    window.showCalculator();
    QPointer<Calculator> calculator = window.openCalculator();
    QVERIFY(calculator);
    QCOMPARE(calculator->parentWidget(), &window);
    const QPoint centre = window.rect().center();
    // A window of 1000 x 800 has its centre at (499, 399), so the calculator belongs at 499 - 174
    // = 325 and 399 - 238 = 161.
    QCOMPARE(calculator->pos(), QPoint(centre.x() - 348 / 2, centre.y() - 476 / 2));
    QCOMPARE(window.document()->instruments(), QList<Instrument *>{calculator.data()});

    // Its command again closes it.
    window.showCalculator();
    // Already null without any event processing: the command deletes the calculator at once,
    // unlike the close button below, after which the deletion is still carried out through the
    // event queue.
    QVERIFY(calculator.isNull());
    QVERIFY(!window.openCalculator());
    QVERIFY(window.document()->instruments().isEmpty());

    // Its close button takes it out of the lesson.
    window.showCalculator();
    calculator = window.openCalculator();
    calculator->reject();
    QVERIFY(!window.openCalculator());
    QVERIFY(window.document()->instruments().isEmpty());
    // No event loop is running here, so a deletion requested with deleteLater() happens only when
    // its event is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(calculator.isNull());

    // The factory knows the stored type name, whole and case-sensitive.
    window.installInstrumentFactory();
    // The factory returns a raw pointer that the caller owns. Being declared after the lesson, the
    // smart pointer deletes the calculator before the window goes.
    std::unique_ptr<Instrument> made(createInstrumentOfType(QStringLiteral("calculator")));
    QVERIFY(dynamic_cast<Calculator *>(made.get()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown type")));
    QVERIFY(!createInstrumentOfType(QStringLiteral("Calculator")));
}

void TestCalculator::factoryOutlivingItsWindowMakesNothing()
{
    {
        // The inner block destroys the window while its factory stays installed for the whole
        // process.
        LessonWindow lesson;
        lesson.window.installInstrumentFactory();
    }
    // The factory still installed must not reach the window that is gone.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown type")));
    // The expected warning is part of the check: QtTest also fails a test in which an announced
    // message does not come.
    QVERIFY(!createInstrumentOfType(QStringLiteral("calculator")));
}

void TestCalculator::savedLessonKeepsModeAndValue()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("lesson.klp"));

    // given a scientific calculator showing 42 in a lesson
    QRect geometry;
    {
        // The first window and its lesson end with this block, so whatever is found later can only
        // come from the file.
        LessonWindow lesson;
        MainWindow &window = lesson.window;
        window.resize(1200, 900);
        window.showCalculator();
        Calculator *calculator = window.openCalculator();
        click(*calculator, "modeBtn num4Btn num2Btn");
        // Moved only after the mode key, because switching the mode shifts the left edge.
        calculator->move(100, 120);
        geometry = calculator->geometry();

        // Saved once into a separate object to pin down the keys and value types of the format:
        // the display is stored as a number, not as text.
        QJsonObject entry;
        calculator->save(entry);
        QCOMPARE(entry.value(QStringLiteral("scientific")).toBool(), true);
        QCOMPARE(entry.value(QStringLiteral("display")).toDouble(), 42.0);
        QCOMPARE(entry.value(QStringLiteral("x")).toInt(), 100);
        QCOMPARE(entry.value(QStringLiteral("width")).toInt(), 870);

        QString error;
        QVERIFY2(window.document()->save(path, QPixmap(), &error), qPrintable(error));
    }

    // when the lesson is read again
    LessonWindow lesson;
    MainWindow &window = lesson.window;
    window.resize(1200, 900);
    // The factory has to be in place before load(), since it is what turns the stored type name
    // into a calculator belonging to this window.
    window.installInstrumentFactory();
    QString error;
    QVERIFY2(window.document()->load(path, &error), qPrintable(error));

    // then the calculator is back, scientific, showing 42 where it was
    QCOMPARE(window.document()->instruments().size(), 1);
    auto *calculator = dynamic_cast<Calculator *>(window.document()->instruments().constFirst());
    QVERIFY(calculator);
    QCOMPARE(calculator->parentWidget(), &window);
    QVERIFY(!calculator->isBasicMode());
    QCOMPARE(screenOf(*calculator)->text(), QStringLiteral("42"));
    QCOMPARE(calculator->geometry(), geometry);

    // shown by the window, which takes it as its open calculator
    window.showDocumentInstruments();
    // The window itself is never shown in this test, so visibility is asked relative to it.
    QVERIFY(calculator->isVisibleTo(&window));
    QCOMPARE(window.openCalculator(), calculator);

    // only the display came back: 5 replaces the 42, m+ uses the shown value
    click(*calculator, "addMemBtn");
    QCOMPARE(calculator->memory(), 42.0);
    click(*calculator, "num5Btn");
    QCOMPARE(screenOf(*calculator)->text(), QStringLiteral("5"));
}

void TestCalculator::loadingKeepsTheMinimumSize()
{
    // A saved geometry below the mode's minimum grows to it; missing keys read 0.
    Calculator basic;
    // Without x and y the position is (0, 0), and 100 x 50 grows to 348 x 476.
    basic.load(QJsonObject{{"type", "calculator"}, {"width", 100}, {"height", 50}, {"display", 7}});
    QCOMPARE(basic.geometry(), QRect(0, 0, 348, 476));
    QVERIFY(basic.isBasicMode());
    QCOMPARE(screenOf(basic)->text(), QStringLiteral("7"));

    Calculator scientific;
    // A width of 400 would do for the basic mode but not for the scientific one, so it grows to
    // 870 only if the stored mode decides which minimum applies. The position is kept, and the
    // missing display reads 0.
    scientific.load(QJsonObject{{"x", 5}, {"y", 6}, {"width", 400}, {"height", 476}, {"scientific", true}});
    QCOMPARE(scientific.geometry(), QRect(5, 6, 870, 476));
    QCOMPARE(screenOf(scientific)->text(), QStringLiteral("0"));
}

QTEST_MAIN(TestCalculator)
#include "TestCalculator.moc"
