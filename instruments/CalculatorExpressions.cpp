// The calculator's expression engine: the node classes, the key steps that
// grow the expression tree, and its evaluation. Everything here reaches the
// form only through showText, showValue and highlightOperatorButton.

#include "instruments/Calculator.h"

#include "ui_Calculator.h"

#include <QDebug>
#include <QPushButton>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Significant digits of the display and of every number in the history line:
/// enough for any decimal of up to 15 digits to read back as typed, and few
/// enough that a sum's binary rounding error (0.1 + 0.2) does not show.
constexpr int kShownDigits = Calculator::shownDigits;
/// Digits of the entry after "=" and "%".
constexpr int kEntryDigits = 6;
/// Digits of the entry after a constant key or mr: as shown, so that "+/-"
/// or a further digit works on the number the display reads.
constexpr int kConstantDigits = kShownDigits;
/// Largest n whose factorial is finite in a double.
constexpr int kLargestFactorial = 170;

const double kPi = 4 * std::atan(1.0);

// The 'g' format drops trailing zeros and turns to exponent form for numbers longer than `digits`:
// with 6 digits 1234567 becomes 1.23457e+06, while 0.5 stays 0.5.
QString formatNumber(double x, int digits)
{
    return QString::number(x, 'g', digits);
}

/// Puts `node` into `holder`'s `slot` and hands the slot's previous content
/// back through `previous`, without a parent.
void replaceSlot(Calculator::ExpressionPtr &slot, Calculator::Expression *holder, Calculator::ExpressionPtr node,
                 Calculator::ExpressionPtr &previous)
{
    if (node)
        node->parent = holder;
    // The old content is moved out before the slot is overwritten, because the assignment below
    // would destroy it. Its parent link is cut too, since take() finds a node's owner by that
    // link.
    previous = std::move(slot);
    if (previous)
        previous->parent = nullptr;
    slot = std::move(node);
}

/// Whether `node` lies in the subtree whose top is `top` (or is `top`).
bool isWithin(const Calculator::Expression *node, const Calculator::Expression *top)
{
    for (const Calculator::Expression *n = node; n; n = n->parent) {
        if (n == top)
            return true;
    }
    return false;
}

/// The first binary operator without a right operand, depth first (a node
/// before its left operand, the left before the right), descending only
/// through binary operators.
Calculator::BinaryExpression *findOpenOperator(Calculator::Expression *node)
{
    // The cast also fails for null, which ends the recursion at an empty side. In 2+3* with *
    // attached, + has a right side, 2 is no operator, and * is returned.
    auto *binary = dynamic_cast<Calculator::BinaryExpression *>(node);
    if (!binary)
        return nullptr;
    if (!binary->right())
        return binary;
    if (Calculator::BinaryExpression *found = findOpenOperator(binary->left()))
        return found;
    return findOpenOperator(binary->right());
}

} // namespace

// --- Nodes -------------------------------------------------------------------------------

Calculator::Expression::~Expression() = default;

bool Calculator::Expression::isOpen() const
{
    return false;
}

Calculator::ValueExpression::ValueExpression(double value)
    : Expression(0)
    , value(value)
{
}

double Calculator::ValueExpression::evaluate(bool &) const
{
    return value;
}

QString Calculator::ValueExpression::toString() const
{
    return formatNumber(value, kShownDigits);
}

// The convention of replaceChild: the caller gets back either the displaced node or, when `old` is
// not held here, the replacement itself. A value holds no child, so it refuses every time.
Calculator::ExpressionPtr Calculator::ValueExpression::replaceChild(Expression *, ExpressionPtr replacement)
{
    return replacement;
}

Calculator::ExpressionPtr Calculator::ValueExpression::clone() const
{
    return std::make_unique<ValueExpression>(value);
}

// 5 is above the 1 to 3 of the binary operators, so a climb goes over a function without stopping.
Calculator::FunctionExpression::FunctionExpression(const QString &name)
    : Expression(5)
    , name(name)
{
}

// A missing argument counts as 0. Nodes raise the error flag but do not lower it, so a failure
// deep inside survives although the arithmetic goes on: sqr of sqrt(-1) returns 0 with `error`
// set.
double Calculator::FunctionExpression::evaluate(bool &error) const
{
    return apply(m_argument ? m_argument->evaluate(error) : 0.0, error);
}

double Calculator::FunctionExpression::apply(double x, bool &error) const
{
    const auto undefined = [&error] {
        error = true;
        return 0.0;
    };
    if (name == QLatin1String("sqr"))
        return x * x;
    if (name == QLatin1String("sqrt"))
        return x < 0 ? undefined() : std::sqrt(x);
    if (name == QLatin1String("cube"))
        return x * x * x;
    if (name == QLatin1String("cuberoot"))
        return std::cbrt(x);
    if (name == QLatin1String("exp"))
        return std::exp(x);
    if (name == QLatin1String("reciproc"))
        return x == 0 ? undefined() : 1 / x;
    if (name == QLatin1String("ln"))
        return x <= 0 ? undefined() : std::log(x);
    if (name == QLatin1String("log"))
        return x <= 0 ? undefined() : std::log10(x);
    if (name == QLatin1String("powten"))
        return std::pow(10.0, x);
    // NaN has to leave first: it fails both range comparisons and would reach the conversion to
    // int, which is undefined for it.
    if (name == QLatin1String("fact")) {
        // n! of the truncated argument, multiplied in double: exact through
        // 20!, infinite beyond 170!.
        if (std::isnan(x))
            return x;
        if (x < 0)
            return undefined();
        if (x > kLargestFactorial)
            return std::numeric_limits<double>::infinity();
        const int n = int(x);
        // 0 and 1 skip the loop and give 1; 5.7 is cut to 5 and gives 120.
        double product = 1;
        for (int i = 2; i <= n; ++i)
            product *= i;
        return product;
    }
    if (name == QLatin1String("sind") || name == QLatin1String("cosd") || name == QLatin1String("tand")) {
        if (!std::isfinite(x))
            return std::numeric_limits<double>::quiet_NaN();
        // Whole quarter turns give exact results (sin 180 is 0, not 1.2e-16;
        // tan 90 is undefined, not 1.6e16), as a class expects.
        const double degrees = std::fmod(x, 360.0);
        const double quarter = degrees / 90;
        if (quarter == std::floor(quarter)) {
            // fmod and % both keep the sign, so 4 is added and the remainder taken again to land
            // in 0..3. For -90 the quarter is -1, q is 3 and the sine is -1; 450 is first reduced
            // to 90, giving q = 1 and sine 1.
            const int q = (int(quarter) % 4 + 4) % 4;
            static const double sines[4] = {0, 1, 0, -1};
            static const double cosines[4] = {1, 0, -1, 0};
            if (name == QLatin1String("sind"))
                return sines[q];
            if (name == QLatin1String("cosd"))
                return cosines[q];
            return q % 2 ? undefined() : 0.0;
        }
        const double radians = degrees * kPi / 180;
        if (name == QLatin1String("sind"))
            return std::sin(radians);
        if (name == QLatin1String("cosd"))
            return std::cos(radians);
        return std::tan(radians);
    }
    if (name == QLatin1String("sinh"))
        return std::sinh(x);
    if (name == QLatin1String("cosh"))
        return std::cosh(x);
    if (name == QLatin1String("tanh"))
        return std::tanh(x);
    if (name == QLatin1String("rad"))
        return x * kPi / 180;
    // A name that no branch knows yields 0 without raising the flag, so a new function key needs a
    // branch here as well as its applyFunction() call.
    return 0;
}

QString Calculator::FunctionExpression::toString() const
{
    return name + QLatin1Char('(') + (m_argument ? m_argument->toString() : QString()) + QLatin1Char(')');
}

// The test for a null `old` matters: an empty argument slot is null too and would otherwise match
// it.
Calculator::ExpressionPtr Calculator::FunctionExpression::replaceChild(Expression *old, ExpressionPtr replacement)
{
    if (!old || m_argument.get() != old)
        return replacement;
    return setArgument(std::move(replacement));
}

Calculator::ExpressionPtr Calculator::FunctionExpression::clone() const
{
    auto copy = std::make_unique<FunctionExpression>(name);
    if (m_argument)
        copy->setArgument(m_argument->clone());
    return copy;
}

Calculator::ExpressionPtr Calculator::FunctionExpression::setArgument(ExpressionPtr node)
{
    ExpressionPtr previous;
    replaceSlot(m_argument, this, std::move(node), previous);
    return previous;
}

Calculator::BinaryExpression::BinaryExpression(const QString &symbol, int precedence)
    : Expression(precedence)
    , symbol(symbol)
{
}

// Without a right side the operator is worth its left side: 5+ gives 5. That lets an unfinished
// expression be evaluated at any moment.
double Calculator::BinaryExpression::evaluate(bool &error) const
{
    if (!m_right)
        return m_left ? m_left->evaluate(error) : 0.0;
    const double b = m_right->evaluate(error);
    const double a = m_left ? m_left->evaluate(error) : 0.0;
    return apply(a, b, error);
}

double Calculator::BinaryExpression::apply(double a, double b, bool &error) const
{
    if (symbol == QLatin1String("+"))
        return a + b;
    if (symbol == QLatin1String("-"))
        return a - b;
    if (symbol == QLatin1String("*"))
        return a * b;
    if (symbol == QLatin1String("/")) {
        if (b == 0) {
            error = true;
            return 0;
        }
        return a / b;
    }
    if (symbol == QLatin1String("^"))
        return std::pow(a, b);
    // The root is taken as a power: 8 yroot 3 is 8 to the power 1/3, that is 2. A zeroth root
    // would divide by zero in the exponent.
    if (symbol == QLatin1String("yroot")) {
        if (b == 0) {
            error = true;
            return 0;
        }
        return std::pow(a, 1 / b);
    }
    return 0;
}

QString Calculator::BinaryExpression::toString() const
{
    return (m_left ? m_left->toString() : QString()) + symbol + (m_right ? m_right->toString() : QString());
}

Calculator::ExpressionPtr Calculator::BinaryExpression::replaceChild(Expression *old, ExpressionPtr replacement)
{
    if (!old)
        return replacement;
    if (m_left.get() == old)
        return setLeft(std::move(replacement));
    if (m_right.get() == old)
        return setRight(std::move(replacement));
    return replacement;
}

// The precedence has to be copied with the symbol, because previewValue() compares it on the copy.
Calculator::ExpressionPtr Calculator::BinaryExpression::clone() const
{
    auto copy = std::make_unique<BinaryExpression>(symbol, precedence);
    if (m_left)
        copy->setLeft(m_left->clone());
    if (m_right)
        copy->setRight(m_right->clone());
    return copy;
}

Calculator::ExpressionPtr Calculator::BinaryExpression::setLeft(ExpressionPtr node)
{
    ExpressionPtr previous;
    replaceSlot(m_left, this, std::move(node), previous);
    return previous;
}

Calculator::ExpressionPtr Calculator::BinaryExpression::setRight(ExpressionPtr node)
{
    ExpressionPtr previous;
    replaceSlot(m_right, this, std::move(node), previous);
    return previous;
}

// 10 is the strongest binding, so a closed group is climbed over like a function, whereas an open
// one stops the climb through isOpen().
Calculator::ParenExpression::ParenExpression()
    : Expression(10)
{
}

double Calculator::ParenExpression::evaluate(bool &error) const
{
    return m_inner ? m_inner->evaluate(error) : 0.0;
}

QString Calculator::ParenExpression::toString() const
{
    if (!m_inner)
        return QStringLiteral("(");
    // A group left open shows no closing bracket: the keys ( 2 + 3 = leave "(2+3 = 5" in the
    // history.
    return QLatin1Char('(') + m_inner->toString() + (closed ? QStringLiteral(")") : QString());
}

Calculator::ExpressionPtr Calculator::ParenExpression::replaceChild(Expression *old, ExpressionPtr replacement)
{
    if (!old || m_inner.get() != old)
        return replacement;
    return setInner(std::move(replacement));
}

Calculator::ExpressionPtr Calculator::ParenExpression::clone() const
{
    auto copy = std::make_unique<ParenExpression>();
    copy->closed = closed;
    if (m_inner)
        copy->setInner(m_inner->clone());
    return copy;
}

Calculator::ExpressionPtr Calculator::ParenExpression::setInner(ExpressionPtr node)
{
    ExpressionPtr previous;
    replaceSlot(m_inner, this, std::move(node), previous);
    return previous;
}

// --- Ownership of the expression state ----------------------------------------------------

Calculator::Expression *Calculator::keepDetached(ExpressionPtr node)
{
    Expression *raw = node.get();
    if (raw)
        m_detached.push_back(std::move(node));
    return raw;
}

// A node has one owner at a time: its parent's slot, m_root or m_detached, asked in that order.
// The node leaves its owner without a parent; null comes back for a node that none of them holds.
Calculator::ExpressionPtr Calculator::take(Expression *node)
{
    if (!node)
        return nullptr;
    if (node->parent)
        return node->parent->replaceChild(node, nullptr);
    if (m_root.get() == node)
        return std::move(m_root);
    const auto found = std::find_if(m_detached.begin(), m_detached.end(),
                                    [node](const ExpressionPtr &held) { return held.get() == node; });
    if (found == m_detached.end())
        return nullptr;
    ExpressionPtr owned = std::move(*found);
    m_detached.erase(found);
    return owned;
}

// Clears the calculator's raw pointers that lead into the subtree of `node`. It has to run while
// the subtree is alive, because isWithin() follows the parent links of the very nodes about to go.
void Calculator::forget(const Expression *node)
{
    if (!node)
        return;
    if (isWithin(m_operand, node))
        m_operand = nullptr;
    if (isWithin(m_lastOperator, node))
        m_lastOperator = nullptr;
    if (isWithin(m_pendingOperator, node))
        m_pendingOperator = nullptr;
    m_openParens.erase(std::remove_if(m_openParens.begin(), m_openParens.end(),
                                      [node](const ParenExpression *group) { return isWithin(group, node); }),
                       m_openParens.end());
}

// The parameter owns the subtree and frees it once forget() has looked through it. Null is
// accepted.
void Calculator::dispose(ExpressionPtr node)
{
    forget(node.get());
}

void Calculator::destroy(Expression *node)
{
    dispose(take(node));
}

// Moves `node` from whichever owner has it into a slot of `holder` and destroys what the slot
// held. A null `node` empties the slot. With a null `holder` the node stays where it was.
template <typename Holder>
void Calculator::place(Holder *holder, ExpressionPtr (Holder::*setter)(ExpressionPtr), Expression *node)
{
    if (!holder)
        return;
    // A node never goes below itself: that would make a cycle.
    if (node && isWithin(holder, node)) {
        qWarning() << "Calculator: refused to place an expression inside itself";
        return;
    }
    // take() runs before the setter because it produces the setter's argument. A node that already
    // sits in this slot is thus lifted out and put back, not destroyed as displaced content.
    dispose((holder->*setter)(take(node)));
}

void Calculator::setRoot(Expression *node)
{
    if (m_root.get() == node)
        return;
    // Taken before the old root is let go, so a node from inside the old tree survives when the
    // rest of it is destroyed.
    ExpressionPtr owned = take(node);
    ExpressionPtr previous = std::move(m_root);
    m_root = std::move(owned);
    dispose(std::move(previous));
}

void Calculator::resetExpression()
{
    m_operand = nullptr;
    m_lastOperator = nullptr;
    m_pendingOperator = nullptr;
    m_openParens.clear();
    m_root.reset();
    m_detached.clear();
}

void Calculator::discardOperand()
{
    // An operand is destroyed only if it stands outside the tree. One inside it, such as a group
    // just closed by rightParen(), merely stops being the operand.
    if (m_operand && !m_operand->parent && m_operand != m_root.get())
        destroy(m_operand);
    m_operand = nullptr;
}

// Each change of the entry builds a new value from the entire text: typing 1 then 2 makes a node
// for 1, drops it and makes one for 12.
void Calculator::setOperandFromEntry()
{
    discardOperand();
    m_operand = keepDetached(std::make_unique<ValueExpression>(m_entryText.toDouble()));
}

void Calculator::setOperandValue(double x)
{
    discardOperand();
    m_operand = keepDetached(std::make_unique<ValueExpression>(x));
}

QString Calculator::expressionText() const
{
    return m_root ? m_root->toString() : QString();
}

// Evaluation may raise m_calculationError; it stays raised until refresh() or equals() reports and
// resets it.
double Calculator::valueOf(const Expression *node)
{
    return node ? node->evaluate(m_calculationError) : 0.0;
}

// --- Placing operators ------------------------------------------------------------------

void Calculator::refresh()
{
    // Err replaces whatever number was just shown, so a caller that evaluates shows its value
    // first and calls refresh() afterwards.
    if (m_calculationError) {
        m_calculationError = false;
        showText(QStringLiteral("Err"));
        return;
    }
    if (!dynamic_cast<BinaryExpression *>(m_pendingOperator))
        highlightOperatorButton(nullptr);
}

// A binary operator key leaves its node pending; this joins it to the tree when the next entry
// starts. Typing 2+3*4, the digit 3 makes + the root with 2 on its left, and the digit 4 puts * on
// the right of + with 3 on its left. Functions come through at once and wrap the operand.
void Calculator::attachPendingOperator()
{
    Expression *pending = m_pendingOperator;
    m_pendingOperator = nullptr;
    if (!pending)
        return;

    if (auto *function = dynamic_cast<FunctionExpression *>(pending); function && m_operand) {
        // The function takes the operand's place and the operand as argument.
        Expression *operand = m_operand;
        // The operand is already in the tree, as the group in 2+(3) is once its bracket closes.
        // The function goes into that slot and the group comes back to be its argument.
        if (Expression *holder = operand->parent) {
            ExpressionPtr back = holder->replaceChild(operand, take(function));
            if (back.get() == function)
                keepDetached(std::move(back)); // not held there after all: leave things as they were
            else
                function->setArgument(std::move(back));
        } else if (!m_root || m_root.get() == operand) {
            // The operand is taken first: if it is the root, m_root is then empty and setRoot()
            // has nothing to destroy.
            function->setArgument(take(operand));
            setRoot(function);
        } else {
            // The operand is not in the tree yet, like the 9 in 2+9. The function stays outside
            // too, holding 9, until a later key places it on the right of +.
            place(function, &FunctionExpression::setArgument, operand);
        }
        m_operand = function;
        refresh();
        return;
    }

    auto *binary = dynamic_cast<BinaryExpression *>(pending);
    if (!binary) {
        destroy(pending);
        return;
    }

    const int precedence = binary->precedence;
    auto *last = dynamic_cast<BinaryExpression *>(m_lastOperator);
    auto *rootGroup = dynamic_cast<ParenExpression *>(m_root.get());

    if (!m_root) {
        setRoot(binary);
        place(binary, &BinaryExpression::setLeft, m_operand);
        m_operand = nullptr;
    } else if (rootGroup && rootGroup->isOpen() && !rootGroup->inner()) {
        place(rootGroup, &ParenExpression::setInner, binary);
        place(binary, &BinaryExpression::setLeft, m_operand);
        m_operand = nullptr;
    } else if (last && last->precedence < precedence) {
        // The new operator binds tighter, so it claims the operand and becomes the right side of
        // the last one. If the operand already sits there, as the group in 2+(3)*4 does, this step
        // lifts it out and leaves the slot free.
        place(binary, &BinaryExpression::setLeft, m_operand);
        m_operand = nullptr;
        place(last, &BinaryExpression::setRight, binary);
    } else {
        // Climb over everything that binds at least as strongly; closed
        // groups and functions always, up to an open group or a weaker operator.
        Expression *climb = m_lastOperator;
        // Equal precedence is climbed over as well, which makes operators left-associative: in
        // 8-3-2 the second - goes above the first, giving 5-2 = 3, and 2^3^2 is 64.
        while (climb && climb->precedence >= precedence && !climb->isOpen())
            climb = climb->parent;

        if (!climb) {
            // Has to be worked out before the next line takes m_root. After 9 and the square root
            // key, sqrt(9) is both root and operand; it becomes the left side and must not serve
            // as operand again.
            const bool operandIsRoot = m_operand == m_root.get();
            place(binary, &BinaryExpression::setLeft, m_root.get());
            if (last) {
                // In 2*3+ the last operator * still lacks its 3. An operand already there, like
                // the group in 2+(3)-1, is lifted out and put back.
                place(last, &BinaryExpression::setRight, m_operand);
                m_operand = nullptr;
            }
            if (operandIsRoot)
                m_operand = nullptr;
            setRoot(binary);
        } else if (auto *group = dynamic_cast<ParenExpression *>(climb)) {
            // The climb stopped at an open group, so the new operator covers only the group's
            // content: in (2*3+4 the + takes 2*3 as its left side. That empties the slot, so
            // placing + there destroys nothing.
            if (Expression *content = group->inner()) {
                place(binary, &BinaryExpression::setLeft, content);
                if (last) {
                    place(last, &BinaryExpression::setRight, m_operand);
                    m_operand = nullptr;
                }
            } else {
                place(binary, &BinaryExpression::setLeft, m_operand);
                m_operand = nullptr;
            }
            place(group, &ParenExpression::setInner, binary);
        } else if (auto *weaker = dynamic_cast<BinaryExpression *>(climb)) {
            if (last) {
                place(last, &BinaryExpression::setRight, m_operand);
                m_operand = nullptr;
            }
            // Only the right side of the weaker operator is taken over. In 1+2^3*4 the climb
            // passes ^ and stops at +; * gets 2^3 on its left and becomes the right side of +, so
            // the result is 33.
            place(binary, &BinaryExpression::setLeft, weaker->right());
            place(weaker, &BinaryExpression::setRight, binary);
        } else {
            // Nothing else stops the climb; keep the key out of the expression.
            destroy(binary);
            return;
        }
    }
    m_lastOperator = binary;
    refresh();
}

void Calculator::completeLastOperator()
{
    if (dynamic_cast<FunctionExpression *>(m_pendingOperator))
        attachPendingOperator();
    auto *last = dynamic_cast<BinaryExpression *>(m_lastOperator);
    // The closing bracket and "=" end an entry without a new operator key, so the last number is
    // handed over here. A binary operator still pending is left out: 2+3*= gives 5.
    if (last && !last->right()) {
        place(last, &BinaryExpression::setRight, m_operand);
        m_operand = nullptr;
    }
}

void Calculator::applyOperator(ExpressionPtr node)
{
    m_resultShown = false;
    // An operator pressed but not yet attached is replaced by the new one, so 2+* followed by 3
    // multiplies.
    if (Expression *pending = m_pendingOperator) {
        m_pendingOperator = nullptr;
        if (!pending->parent)
            destroy(pending);
    }
    Expression *placed = keepDetached(std::move(node));
    m_pendingOperator = placed;
    m_startNewEntry = true;

    if (dynamic_cast<FunctionExpression *>(placed)) {
        // Applied at once to the current operand.
        attachPendingOperator();
        showValue(valueOf(placed));
    } else {
        // The running value: what the expression comes to if this operator's
        // left operand ends here.
        Expression *shown = m_openParens.isEmpty() ? m_root.get() : m_openParens.last()->inner();
        if (shown) {
            // The preview fills in a missing right side, so it works on a copy: the real tree must
            // stay as it is while the operator can still be replaced.
            ExpressionPtr copy = shown->clone();
            showValue(previewValue(copy.get(), placed->precedence));
        }
    }
    refresh();
}

double Calculator::previewValue(Expression *copy, int precedence)
{
    // For 2+3- the open + is no weaker than -, so 3 goes on its right and 5 is shown. For 2+3* the
    // + is weaker, 3 will belong to *, and 3 alone is shown.
    BinaryExpression *open = findOpenOperator(copy);
    if (!open)
        return valueOf(copy);
    if (open->precedence < precedence)
        return valueOf(m_operand);
    if (m_operand)
        open->setRight(m_operand->clone());
    return valueOf(copy);
}

void Calculator::applyBinaryOperator(const QString &symbol, int precedence, QPushButton *button)
{
    if (!m_operand) {
        // Nothing to take as the left operand (right after "(", or "+/-" on 0
        // where a new number was due): the key is ignored, and its mark too.
        if (button)
            button->setChecked(false);
        refresh();
        return;
    }
    applyOperator(std::make_unique<BinaryExpression>(symbol, precedence));
    highlightOperatorButton(button);
}

void Calculator::applyFunction(const QString &name)
{
    // Without an operand there is nothing to apply the function to.
    if (!m_operand)
        return;
    applyOperator(std::make_unique<FunctionExpression>(name));
}

// --- Entry keys --------------------------------------------------------------------------

void Calculator::enterDigit(const QString &digit)
{
    m_resultShown = false;
    // Attaching must come before the new operand is made: it moves the previous operand into the
    // tree, and setOperandFromEntry() would otherwise destroy it.
    if (m_startNewEntry)
        attachPendingOperator();
    if (m_entryText == QLatin1String("0") || m_startNewEntry)
        m_entryText = digit;
    else
        m_entryText += digit;
    setOperandFromEntry();
    m_startNewEntry = false;
    showText(m_entryText);
    refresh();
}

void Calculator::enterConstant(double x)
{
    m_resultShown = false;
    if (m_startNewEntry)
        attachPendingOperator();
    // The operand keeps the full double while the entry text is rounded. A later edit such as
    // "+/-" makes the operand be read back from the text.
    setOperandValue(x);
    m_entryText = formatNumber(x, kConstantDigits);
    m_startNewEntry = false;
    showValue(x);
    refresh();
}

void Calculator::num0()
{
    enterDigit(QStringLiteral("0"));
}

void Calculator::num1()
{
    enterDigit(QStringLiteral("1"));
}

void Calculator::num2()
{
    enterDigit(QStringLiteral("2"));
}

void Calculator::num3()
{
    enterDigit(QStringLiteral("3"));
}

void Calculator::num4()
{
    enterDigit(QStringLiteral("4"));
}

void Calculator::num5()
{
    enterDigit(QStringLiteral("5"));
}

void Calculator::num6()
{
    enterDigit(QStringLiteral("6"));
}

void Calculator::num7()
{
    enterDigit(QStringLiteral("7"));
}

void Calculator::num8()
{
    enterDigit(QStringLiteral("8"));
}

void Calculator::num9()
{
    enterDigit(QStringLiteral("9"));
}

void Calculator::fraction()
{
    m_resultShown = false;
    if (m_startNewEntry) {
        attachPendingOperator();
        m_entryText = QStringLiteral("0.");
    } else {
        if (m_entryText.contains(QLatin1Char('.')))
            return;
        m_entryText += QLatin1Char('.');
    }
    setOperandFromEntry();
    m_startNewEntry = false;
    showText(m_entryText);
    refresh();
}

void Calculator::negative()
{
    m_resultShown = false;
    if (m_startNewEntry)
        attachPendingOperator();
    m_startNewEntry = false;
    if (m_entryText == QLatin1String("0"))
        return;
    // After an operator key the entry text still holds the previous number, so 5 + and then this
    // key give -5 as the second operand.
    if (m_entryText.startsWith(QLatin1Char('-')))
        m_entryText.remove(0, 1);
    else
        m_entryText.prepend(QLatin1Char('-'));
    setOperandFromEntry();
    refresh();
    showText(m_entryText);
}

void Calculator::percents()
{
    m_resultShown = false;
    if (m_entryText == QLatin1String("0"))
        return;
    if (m_startNewEntry)
        attachPendingOperator();
    m_startNewEntry = false;
    // A plain division by 100, not a share of the left operand: 200 + 10 % = gives 200.1. The
    // operand is then read from this rounded text.
    m_entryText = formatNumber(m_entryText.toDouble() / 100, kEntryDigits);
    setOperandFromEntry();
    refresh();
    showText(m_entryText);
}

void Calculator::e()
{
    enterConstant(std::exp(1.0));
}

void Calculator::pi()
{
    enterConstant(kPi);
}

void Calculator::random()
{
    enterConstant(QRandomGenerator::global()->bounded(32768));
}

// --- Groups, equals, clear -----------------------------------------------------------------

void Calculator::leftParen()
{
    m_resultShown = false;
    auto *group = static_cast<ParenExpression *>(keepDetached(std::make_unique<ParenExpression>()));
    m_openParens.append(group);
    // The operator before the bracket is attached first, so that its empty right side is there to
    // receive the group.
    if (m_startNewEntry)
        attachPendingOperator();
    discardOperand();
    if (m_root) {
        auto *last = dynamic_cast<BinaryExpression *>(m_lastOperator);
        auto *enclosing = dynamic_cast<ParenExpression *>(m_lastOperator);
        if (last && !last->right()) {
            place(last, &BinaryExpression::setRight, group);
        } else if (enclosing && enclosing->isOpen() && !enclosing->inner()) {
            // "(" right after "(": the new group is the content of the one
            // just opened, so nested groups count.
            place(enclosing, &ParenExpression::setInner, group);
        } else {
            return; // the group stays open outside the expression
        }
    } else {
        setRoot(group);
    }
    // The next operator climbs from here, meets the open group at once and so stays inside it.
    m_lastOperator = group;
    refresh();
}

void Calculator::rightParen()
{
    if (m_openParens.isEmpty())
        return;
    m_resultShown = false;
    completeLastOperator();
    if (m_openParens.isEmpty())
        return;
    ParenExpression *group = m_openParens.takeLast();
    group->closed = true;
    // A group with a single number had no operator to take it, so (5) gets its content here.
    if (!group->inner() && m_operand)
        place(group, &ParenExpression::setInner, m_operand);
    // An operand the group did not take would be held by nothing any more.
    if (m_operand && !isWithin(group, m_operand) && !isWithin(m_operand, group))
        discardOperand();
    // From here the group counts as one operand, so a function key wraps all of it. m_lastOperator
    // goes back to what encloses the group, or to null when the group is the root.
    m_operand = group;
    m_lastOperator = group->parent;
    showValue(valueOf(group));
    refresh();
}

void Calculator::equals()
{
    completeLastOperator();
    // A lone number has not entered a tree, so 5 = changes nothing.
    if (!m_root)
        return;
    const double value = valueOf(m_root.get());
    // The flag is handled here instead of in refresh() because the history line records the
    // failure too. Left raised, it would make the next refresh() show Err again.
    if (m_calculationError) {
        showText(QStringLiteral("Err"));
        m_calculationError = false;
        m_historyText = m_root->toString() + QStringLiteral(" = Err");
    } else {
        showValue(value);
        m_historyText = m_root->toString() + QStringLiteral(" = ") + formatNumber(value, kShownDigits);
    }
    // The entry text is rounded, but the operand below keeps the full value, so a chain of
    // calculations does not lose digits.
    m_entryText = formatNumber(value, kEntryDigits);
    resetExpression();
    m_operand = keepDetached(std::make_unique<ValueExpression>(value));
    m_startNewEntry = true;
    m_resultShown = true;
}

void Calculator::clear()
{
    m_resultShown = false;
    // Comes before the new operand is made, since it empties m_detached.
    resetExpression();
    m_startNewEntry = false;
    m_operand = keepDetached(std::make_unique<ValueExpression>(0));
    m_entryText = QStringLiteral("0");
    showText(m_entryText);
    refresh();
}

// --- Operator and function keys -------------------------------------------------------------

void Calculator::divide()
{
    // Sharing 2 with * keeps the two in typing order: 8/4*2 is 4.
    applyBinaryOperator(QStringLiteral("/"), 2, ui ? ui->divBtn : nullptr);
}

void Calculator::multiply()
{
    applyBinaryOperator(QStringLiteral("*"), 2, ui ? ui->multBtn : nullptr);
}

void Calculator::add()
{
    applyBinaryOperator(QStringLiteral("+"), 1, ui ? ui->addBtn : nullptr);
}

void Calculator::subtract()
{
    applyBinaryOperator(QStringLiteral("-"), 1, ui ? ui->subBtn : nullptr);
}

void Calculator::power()
{
    applyBinaryOperator(QStringLiteral("^"), 3, ui ? ui->powerBtn : nullptr);
}

void Calculator::anyRoot()
{
    applyBinaryOperator(QStringLiteral("yroot"), 3, ui ? ui->anyRootBtn : nullptr);
}

void Calculator::square()
{
    // The name is both the key that FunctionExpression::apply() compares and the text in the
    // history, so it must match there exactly: 3 squared reads sqr(3).
    applyFunction(QStringLiteral("sqr"));
}

void Calculator::cube()
{
    applyFunction(QStringLiteral("cube"));
}

void Calculator::squareRoot()
{
    applyFunction(QStringLiteral("sqrt"));
}

void Calculator::cubeRoot()
{
    applyFunction(QStringLiteral("cuberoot"));
}

void Calculator::ePower()
{
    applyFunction(QStringLiteral("exp"));
}

void Calculator::exponent()
{
    applyFunction(QStringLiteral("exp"));
}

void Calculator::base10Power()
{
    applyFunction(QStringLiteral("powten"));
}

void Calculator::inverse()
{
    // On 0 this shows Err at once, since a function is evaluated as soon as its key is pressed.
    applyFunction(QStringLiteral("reciproc"));
}

void Calculator::naturalLog()
{
    applyFunction(QStringLiteral("ln"));
}

void Calculator::base10Log()
{
    applyFunction(QStringLiteral("log"));
}

void Calculator::factorial()
{
    applyFunction(QStringLiteral("fact"));
}

void Calculator::sine()
{
    applyFunction(QStringLiteral("sind"));
}

void Calculator::cosine()
{
    applyFunction(QStringLiteral("cosd"));
}

void Calculator::tangent()
{
    applyFunction(QStringLiteral("tand"));
}

void Calculator::hyperSine()
{
    // Unlike in sine(), the argument is used as it stands, without a conversion from degrees.
    applyFunction(QStringLiteral("sinh"));
}

void Calculator::hyperCosine()
{
    applyFunction(QStringLiteral("cosh"));
}

void Calculator::hyperTangent()
{
    applyFunction(QStringLiteral("tanh"));
}

void Calculator::radian()
{
    applyFunction(QStringLiteral("rad"));
}
