// The calculator's expression engine on its own: key sequences drive a
// calculator without form whose display operations are recorded.

#include "CalculatorKeys.h"

#include "instruments/Calculator.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

/// A calculator without form that records what its display shows.
class RecordingCalculator : public Calculator
{
public:
    // The tag selects the base constructor that builds no form. Virtual calls made during base
    // construction do not reach the overrides below, so the record starts empty in any case.
    RecordingCalculator()
        : Calculator(nullptr, WithoutForm{})
    {
    }

    /// The display's text after the last display operation ("" before any).
    QString display() const { return m_shown.isEmpty() ? QString() : m_shown.constLast(); }
    int displayCount() const { return m_shown.size(); }

protected:
    // Passes the text on to the base first, so the calculator behaves as usual, and then records
    // it.
    void showText(const QString &text) override
    {
        Calculator::showText(text);
        m_shown << text;
    }
    // Records the number with the calculator's own count of digits. The 'g' format drops trailing
    // zeros and changes to an exponent for very small or large values, so 1/10000000 is recorded
    // as 1e-07.
    void showValue(double x) override
    {
        Calculator::showValue(x);
        m_shown << QString::number(x, 'g', shownDigits);
    }

private:
    QStringList m_shown;
};

// Computes the expected text for angles whose sine is no round number. Pi comes from 4 * atan(1),
// and 15 significant digits hide differences in the last bits.
QString degreesSine(double degrees)
{
    return QString::number(std::sin(degrees * 4 * std::atan(1.0) / 180), 'g', 15);
}

} // namespace

// Most tests are tables: a row's key string is pressed on a new RecordingCalculator, and the
// display, expression or history is compared. Two tests go further, one building expression nodes
// by hand and one pressing random keys.
class TestCalculatorEngine : public QObject
{
    Q_OBJECT

private slots:
    void keySequences_data();
    void keySequences();
    void runningValues_data();
    void runningValues();
    void missingOperandsAreIgnored_data();
    void missingOperandsAreIgnored();
    void errorsStayWithTheirCalculator();
    void nodesCopyAndReplaceWholeSubtrees();
    void randomKeySequencesStayConsistent();
};

void TestCalculatorEngine::keySequences_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("history"); // null: no calculation completed
    QTest::addColumn<QString>("entry");   // null: not checked

    // A null string. As a history it compares equal to an empty text, so it demands that no
    // calculation was completed; as an entry it switches the check off.
    const QString none;
    QTest::newRow("multiplication before addition") << "2 + 3 * 4 =" << "14" << "2+3*4 = 14" << "14";
    QTest::newRow("multiplication first") << "2 * 3 + 4 =" << "10" << "2*3+4 = 10" << "10";
    QTest::newRow("two multiplications") << "2 + 3 * 4 * 5 =" << "62" << "2+3*4*5 = 62" << none;
    // 3^2 = 9 comes first, then 9 * 4 = 36, then 2 + 36 = 38.
    QTest::newRow("power binds hardest") << "2 + 3 ^ 2 * 4 =" << "38" << "2+3^2*4 = 38" << none;
    // 3 * 4 / 6 is taken from the left, 12 / 6 = 2, and 2 - 2 leaves 0.
    QTest::newRow("left to right at one level") << "2 - 3 * 4 / 6 =" << "0" << "2-3*4/6 = 0" << none;
    QTest::newRow("group first") << "( 2 + 3 ) * 4 =" << "20" << "(2+3)*4 = 20" << none;
    QTest::newRow("closing shows the group") << "( 2 + 3 )" << "5" << none << none;
    QTest::newRow("group last") << "2 * ( 3 + 4 ) =" << "14" << "2*(3+4) = 14" << none;
    QTest::newRow("closing the right operand") << "2 * ( 3 + 4 )" << "7" << none << none;
    // The missing parenthesis is not added to the line: the history keeps what was typed, while
    // the value is that of the whole group.
    QTest::newRow("equals closes open groups") << "( 2 + 3 =" << "5" << "(2+3 = 5" << none;
    QTest::newRow("closing after equals does nothing") << "( 2 + 3 = )" << "5" << "(2+3 = 5" << none;
    QTest::newRow("empty group") << "( )" << "0" << none << none;
    QTest::newRow("empty group as operand") << "( ) + 3 =" << "3" << "(+3 = 3" << none;
    QTest::newRow("division by zero") << "5 / 0 =" << "Err" << "5/0 = Err" << "0";
    // After an error the entry is 0, so the next operator continues with 0 and the failed division
    // does not appear in the new line.
    QTest::newRow("going on after an error") << "5 / 0 = + 1 =" << "1" << "0+1 = 1" << none;
    QTest::newRow("reciprocal of zero at once") << "0 1/x" << "Err" << none << none;
    QTest::newRow("sine of 30 degrees") << "3 0 sin" << "0.5" << none << none;
    // In doubles the sum is 0.30000000000000004; with 15 digits it reads 0.3.
    QTest::newRow("decimal sum reads as typed") << "0 . 1 + 0 . 2 =" << "0.3" << "0.1+0.2 = 0.3" << "0.3";
    QTest::newRow("second point ignored") << "1 . . 5" << "1.5" << none << "1.5";
    QTest::newRow("point starts a new entry") << "1 . 5 + . 5 =" << "2" << "1.5+0.5 = 2" << none;
    QTest::newRow("sign twice") << "5 +/- +/-" << "5" << none << "5";
    // The text 1e-07 has a minus sign in its exponent. The sign key may touch only the sign in
    // front: -1e-07, then 1e-07 again.
    QTest::newRow("sign twice on 1e-07") << "1 / 1 0 0 0 0 0 0 0 = +/- +/-" << "1e-07" << "1/10000000 = 1e-07"
                                         << "1e-07";
    QTest::newRow("sign on 0") << "0 +/-" << "0" << none << "0";
    QTest::newRow("sign on a constant") << "pi +/-" << "-3.14159265358979" << none << "-3.14159265358979";
    QTest::newRow("sign on a recalled sum") << "0 . 1 + 0 . 2 = m+ C mr +/-" << "-0.3" << "0.1+0.2 = 0.3" << "-0.3";
    QTest::newRow("recalled value in a calculation") << "7 m+ m+ C mr * 2 =" << "28" << "14*2 = 28" << none;
    // Percent only divides the entry by 100; it does not take 5 percent of the 2.
    QTest::newRow("percent of an entry") << "2 + 5 % =" << "2.05" << "2+0.05 = 2.05" << none;
    // With no second operand typed, the left one is used: 2 / 100 = 0.02.
    QTest::newRow("percent of the left operand") << "2 + % =" << "2.02" << "2+0.02 = 2.02" << none;
    QTest::newRow("second operator replaces the first") << "2 + * 3 =" << "6" << "2*3 = 6" << none;
    // The function takes the place of the pending operator and works on the 2 before it.
    QTest::newRow("function drops the operator") << "2 + sin" << degreesSine(2) << none << none;
    QTest::newRow("square root by yroot") << "9 yroot 2 =" << "3" << "9yroot2 = 3" << none;
    QTest::newRow("root of degree 0") << "8 yroot 0 =" << "Err" << "8yroot0 = Err" << none;
    QTest::newRow("power") << "2 ^ 1 0 =" << "1024" << "2^10 = 1024" << none;
    QTest::newRow("cube root of -8") << "8 +/- cuberoot" << "-2" << none << none;
    QTest::newRow("cube root of 27") << "2 7 cuberoot" << "3" << none << none;
    // 6227020800 is more than 32 bits can hold, so the product has to be formed in a wider type.
    QTest::newRow("13! exactly (32-bit wrap)") << "1 3 fact" << "6227020800" << none << none;
    QTest::newRow("0!") << "0 fact" << "1" << none << none;
    QTest::newRow("1!") << "1 fact" << "1" << none << none;
    QTest::newRow("2.5! truncates") << "2 . 5 fact" << "2" << none << none;
    QTest::newRow("factorial of a negative number") << "3 +/- fact" << "Err" << none << none;
    // The square root of -2 is nan, and the factorial passes it through instead of reporting Err.
    QTest::newRow("factorial of nan") << "2 +/- ^ . 5 = fact" << "nan" << "-2^0.5 = nan" << none;
    // 170! is the last factorial that fits a double, so 171! overflows to infinity, which is shown
    // as such and is not an error.
    QTest::newRow("171! is infinite") << "1 7 1 fact" << "inf" << none << none;
    QTest::newRow("factorial in an expression") << "3 fact + 1 =" << "7" << "fact(3)+1 = 7" << none;
    QTest::newRow("equals twice") << "2 + 3 = =" << "5" << "2+3 = 5" << "5";
    QTest::newRow("equals after an operator") << "2 + =" << "2" << none << none;
    QTest::newRow("digit after equals starts anew") << "2 + 3 = 4 * 2 =" << "8" << "4*2 = 8" << none;
    QTest::newRow("operator after equals continues") << "2 + 3 = * 2 =" << "10" << "5*2 = 10" << none;
    QTest::newRow("clear keeps the history") << "2 + 3 = 7 C" << "0" << "2+3 = 5" << "0";
    QTest::newRow("climbing over a closed group") << "2 * ( 3 + 4 ) + 1 =" << "15" << "2*(3+4)+1 = 15" << none;
    // The inner group gives 3, the outer one 3 * 3 = 9, and 9^2 = 81.
    QTest::newRow("nested groups (were dropped)") << "( ( 1 + 2 ) * 3 ) ^ 2 =" << "81" << "((1+2)*3)^2 = 81"
                                                  << none;
    QTest::newRow("nested groups on the right") << "2 * ( ( 1 + 2 ) * 3 ) =" << "18" << "2*((1+2)*3) = 18" << none;
}

void TestCalculatorEngine::keySequences()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);
    QFETCH(QString, history);
    QFETCH(QString, entry);

    RecordingCalculator calculator;
    CalculatorKeys::press(calculator, keys);

    QCOMPARE(calculator.display(), display);
    QCOMPARE(calculator.historyText(), history);
    // isNull() tells "not checked" from an entry expected to be empty; a plain comparison would
    // treat both alike.
    if (!entry.isNull())
        QCOMPARE(calculator.entryText(), entry);
    // Holds for the Err rows too: once the error has been shown, the flag is no longer set.
    QVERIFY(!calculator.hasCalculationError());
}

// Pressing an operator shows what is already settled. A part of the expression is settled when the
// new operator binds no tighter than the one before it.
void TestCalculatorEngine::runningValues_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");

    // The * will take the 3 for itself, so 2 + 3 cannot be summed yet and the 3 stays on the
    // display.
    QTest::newRow("weaker operator pending: the operand") << "2 + 3 *" << "3";
    QTest::newRow("same level: the sum") << "2 + 3 +" << "5";
    QTest::newRow("stronger operator done: the product") << "2 * 3 +" << "6";
    // Only the open group counts: 2 * 3 = 6 is shown, and the 1 + outside waits for the closing
    // parenthesis.
    QTest::newRow("inside a group") << "1 + ( 2 * 3 +" << "6";
    QTest::newRow("after a closed group") << "2 * ( 3 + 4 ) +" << "14";
    QTest::newRow("an error shows at the refresh") << "5 / 0 +" << "Err";
}

void TestCalculatorEngine::runningValues()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);

    RecordingCalculator calculator;
    CalculatorKeys::press(calculator, keys);

    QCOMPARE(calculator.display(), display);
    QVERIFY(!calculator.hasCalculationError());
    // The running value never changes what is calculated.
    CalculatorKeys::press(calculator, "1 =");
    // The added keys give the last operator its operand and complete the calculation. That works
    // for the row with the open group as well, because equals closes it.
    QVERIFY(!calculator.historyText().isEmpty());
}

// An operator or function without an operand must leave the expression as it was. The keys pressed
// afterwards show that the calculation can still be finished.
void TestCalculatorEngine::missingOperandsAreIgnored_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expression"); // after the keys
    QTest::addColumn<QString>("then");       // keys pressed afterwards
    QTest::addColumn<QString>("history");

    QTest::newRow("operator after (") << "( *" << "(" << "3 ) =" << "(3) = 3";
    // The ignored sine leaves nothing behind, so the 30 typed next stays 30 and is not turned into
    // 0.5.
    QTest::newRow("function after (") << "( sin" << "(" << "3 0 ) =" << "(30) = 30";
    // A sign key on the 0 after the first + does not count as an operand, so the second + is
    // dropped and the 3 follows the first.
    QTest::newRow("operator after sign on 0") << "0 + +/- +" << "0+" << "3 =" << "0+3 = 3";
    QTest::newRow("function after sign on 0") << "0 + +/- sin" << "0+" << "3 =" << "0+3 = 3";
    // This row already ends with =, so the expression is empty, nothing more is pressed, and the
    // history is compared directly.
    QTest::newRow("operator after ( inside") << "2 * ( / 4 ) =" << "" << "" << "2*(4) = 8";
}

void TestCalculatorEngine::missingOperandsAreIgnored()
{
    QFETCH(QString, keys);
    QFETCH(QString, expression);
    QFETCH(QString, then);
    QFETCH(QString, history);

    RecordingCalculator calculator;
    CalculatorKeys::press(calculator, keys);
    QCOMPARE(calculator.expressionText(), expression);

    CalculatorKeys::press(calculator, then);
    QCOMPARE(calculator.historyText(), history);
}

// The keys of the two calculators are interleaved on purpose: an error flag shared between them
// would show up in the one that never divides by zero.
void TestCalculatorEngine::errorsStayWithTheirCalculator()
{
    // given two calculators, when one divides by zero at every step
    RecordingCalculator failing;
    RecordingCalculator other;

    CalculatorKeys::press(failing, "5 / 0 +");
    CalculatorKeys::press(other, "1 +");
    CalculatorKeys::press(failing, "0 1/x");
    // Looked at right after the other calculator has failed and while this one is in the middle of
    // 1 + 2.
    QVERIFY(!other.hasCalculationError());
    CalculatorKeys::press(other, "2 =");
    CalculatorKeys::press(failing, "1 / 0 =");

    // then only the failing one reports errors
    QCOMPARE(other.display(), QStringLiteral("3"));
    QCOMPARE(other.historyText(), QStringLiteral("1+2 = 3"));
    QCOMPARE(failing.display(), QStringLiteral("Err"));
    // The reciprocal of 0 leaves no trace in the line, because the 1 typed after it takes its
    // place as the second operand.
    QCOMPARE(failing.historyText(), QStringLiteral("5/0+1/0 = Err"));
}

void TestCalculatorEngine::nodesCopyAndReplaceWholeSubtrees()
{
    using Binary = Calculator::BinaryExpression;
    using Value = Calculator::ValueExpression;
    using Group = Calculator::ParenExpression;

    // given (2+3)*4
    auto sum = std::make_unique<Binary>(QStringLiteral("+"), 1);
    sum->setLeft(std::make_unique<Value>(2));
    sum->setRight(std::make_unique<Value>(3));
    auto group = std::make_unique<Group>();
    // An open group is written without its closing parenthesis, so the flag is needed for the text
    // (2+3).
    group->closed = true;
    // The plain pointer is taken before the move, which empties the smart pointer but leaves the
    // node at its address.
    Calculator::Expression *sumNode = sum.get();
    group->setInner(std::move(sum));
    Binary product(QStringLiteral("*"), 2);
    product.setLeft(std::move(group));
    product.setRight(std::make_unique<Value>(4));

    bool error = false;
    QCOMPARE(product.toString(), QStringLiteral("(2+3)*4"));
    QCOMPARE(product.evaluate(error), 20.0);
    // setInner() and setLeft() have to set the parent links, since the node leads back up to the
    // group that now holds it.
    QCOMPARE(sumNode->parent, product.left());

    // the copy is whole and independent
    Calculator::ExpressionPtr copy = product.clone();
    // The root of a copy has no parent. The links inside it must lead to the copied nodes,
    // otherwise climbing from one of them would end up in the original.
    QVERIFY(!copy->parent);
    auto *copied = static_cast<Binary *>(copy.get());
    QCOMPARE(copied->left()->parent, copy.get());
    QCOMPARE(static_cast<Group *>(copied->left())->inner()->parent, copied->left());
    QCOMPARE(copy->toString(), product.toString());

    // replacing hands back the old child, parentless; an unknown one is refused
    Calculator::ExpressionPtr old = product.replaceChild(product.right(), std::make_unique<Value>(5));
    QCOMPARE(old->toString(), QStringLiteral("4"));
    QVERIFY(!old->parent);
    QCOMPARE(product.right()->parent, &product);
    // The old 4 is no longer a child of the product, so the new node comes back unused and the
    // product keeps its 5.
    Calculator::ExpressionPtr refused = product.replaceChild(old.get(), std::make_unique<Value>(6));
    QCOMPARE(refused->toString(), QStringLiteral("6"));
    // Now (2+3)*5 = 25, while the copy made before the exchange still gives 20.
    QCOMPARE(product.evaluate(error), 25.0);
    QCOMPARE(copy->evaluate(error), 20.0);
    QVERIFY(!error);
}

void TestCalculatorEngine::randomKeySequencesStayConsistent()
{
    // Every key in any order: no crash, no dangling node (the sanitizers
    // watch), and the state rules hold after each key.
    const QStringList keys = CalculatorKeys::keyTable().keys();
    // A fixed seed repeats the same draws whenever the program runs.
    QRandomGenerator random(20261215);
    for (int run = 0; run < 400; ++run) {
        RecordingCalculator calculator;
        for (int step = 0; step < 40; ++step) {
            // bounded() returns a number below its argument, so the index stays inside the list.
            const QString key = keys.at(int(random.bounded(keys.size())));
            CalculatorKeys::press(calculator, key);
            // The error flag must be down again after each single key, even one that has just
            // shown Err; the message names that key.
            QVERIFY2(!calculator.hasCalculationError(), qPrintable(key));
            if (key == QLatin1String("=") || key == QLatin1String("C"))
                QVERIFY(calculator.expressionText().isEmpty());
        }
        // Equals has to end the calculation from whatever state the 40 keys have left, including
        // open groups and a missing operand.
        CalculatorKeys::press(calculator, "=");
        QVERIFY(calculator.expressionText().isEmpty());
    }
}

// The calculators here have no form but are still widgets, so they too need the application object
// created by this main().
QTEST_MAIN(TestCalculatorEngine)
#include "TestCalculatorEngine.moc"
