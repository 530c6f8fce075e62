#pragma once

#include "document/Instrument.h"
#include "ui/Dialog.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QPushButton;
class QTimer;

namespace Ui {
class Calculator;
}

/// The calculator instrument: a dialog with a display line and a keypad,
/// basic (digits, the four operations, percent, sign, clear, equals) or, after
/// its mode key, with a scientific panel beside it (parentheses, memory,
/// powers, roots, logarithms, factorial, trigonometric functions in degrees,
/// hyperbolic functions, e, π, a random number). Its text key sends the last
/// calculation line to the page (textToCanvas). Lesson-wide, type name
/// "calculator".
///
/// Design: the keys do not compute as they go. They build an infix expression
/// as a tree of nodes (Expression and its four kinds, owned through
/// std::unique_ptr, a node owning its children) that honours precedence and
/// parentheses; the tree is evaluated for the running value of a binary
/// operator key, at ")" and at "=". The key steps live in
/// CalculatorExpressions.cpp and reach the form only through the three display
/// operations showText, showValue and highlightOperatorButton, which a test
/// subclass may replace (with the form-less constructor) to drive the engine
/// alone.
///
/// Ownership of the expression state: `root` owns the tree. A node outside the
/// tree (the current operand before an operator takes it, the key not yet
/// placed, a group opened outside the expression) is held in a pool of
/// detached nodes; `operand`, `lastOperator`, `pendingOperator` and
/// `openParens` only point. Whenever a subtree is destroyed every one of those
/// pointers into it is cleared first, so no path leaves a dangling node.
///
/// An undefined operation (division by 0, a root of degree 0, the square root
/// or the factorial of a negative number, the logarithm of a number <= 0, the
/// reciprocal of 0) counts as 0 and sets this calculator's error flag; the
/// next display refresh or "=" shows "Err". Not-a-number and infinities are no
/// errors and show as nan, inf, -inf. The display, the history line and the
/// entry after a constant or mr print 15 significant digits, so every decimal
/// of up to 15 digits reads back as typed (0.1 + 0.2 shows 0.3); a typed entry
/// shows as typed, the entry after "=" and "%" keeps 6 digits.
///
/// Geometry in the main window's pixels. GUI thread only; save() only reads
/// the geometry, the mode and displayValue().
class Calculator : public Dialog, public Instrument
{
    Q_OBJECT

public:
    class Expression;
    using ExpressionPtr = std::unique_ptr<Expression>;

    /// A node of the expression tree. `parent` is the node that holds this one
    /// (null for the root and for a node not placed yet); it is kept by the
    /// setters of the holders and by replaceChild.
    class Expression
    {
    public:
        explicit Expression(int precedence)
            : precedence(precedence)
        {
        }
        virtual ~Expression();
        Expression(const Expression &) = delete;
        Expression &operator=(const Expression &) = delete;

        /// The value; an undefined operation sets `error` and counts as 0.
        virtual double evaluate(bool &error) const = 0;
        /// The expression as typed, without spaces.
        virtual QString toString() const = 0;
        /// Puts `replacement` where `old` is held (its parent becomes this
        /// node). Returns the node the caller owns afterwards: `old` when it
        /// was found, else `replacement` itself.
        virtual ExpressionPtr replaceChild(Expression *old, ExpressionPtr replacement) = 0;
        /// A copy of the whole subtree; the copy has no parent.
        virtual ExpressionPtr clone() const = 0;
        /// True for a group that ")" has not closed yet.
        virtual bool isOpen() const;

        Expression *parent = nullptr;
        /// Binding strength: 0 number, 1 "+" "-", 2 "*" "/", 3 "^" "yroot",
        /// 5 function, 10 group.
        const int precedence;
    };

    class ValueExpression : public Expression
    {
    public:
        explicit ValueExpression(double value);
        double evaluate(bool &error) const override;
        QString toString() const override;
        ExpressionPtr replaceChild(Expression *old, ExpressionPtr replacement) override;
        ExpressionPtr clone() const override;

        const double value;
    };

    /// A function of one argument ("sqr", "sqrt", "cube", "cuberoot", "exp",
    /// "reciproc", "ln", "log", "powten", "fact", "sind", "cosd", "tand",
    /// "sinh", "cosh", "tanh", "rad"); angles in degrees.
    class FunctionExpression : public Expression
    {
    public:
        explicit FunctionExpression(const QString &name);
        double evaluate(bool &error) const override;
        QString toString() const override;
        ExpressionPtr replaceChild(Expression *old, ExpressionPtr replacement) override;
        ExpressionPtr clone() const override;

        /// The function of `x`; an undefined case sets `error` and gives 0.
        double apply(double x, bool &error) const;
        Expression *argument() const { return m_argument.get(); }
        /// Takes `node` as the argument; returns the previous one.
        ExpressionPtr setArgument(ExpressionPtr node);

        const QString name;

    private:
        ExpressionPtr m_argument;
    };

    /// A binary operator ("+", "-", "*", "/", "^", "yroot"). Without a right
    /// operand it evaluates to its left operand.
    class BinaryExpression : public Expression
    {
    public:
        BinaryExpression(const QString &symbol, int precedence);
        double evaluate(bool &error) const override;
        QString toString() const override;
        ExpressionPtr replaceChild(Expression *old, ExpressionPtr replacement) override;
        ExpressionPtr clone() const override;

        double apply(double a, double b, bool &error) const;
        Expression *left() const { return m_left.get(); }
        Expression *right() const { return m_right.get(); }
        /// Take `node` as the operand; return the previous one.
        ExpressionPtr setLeft(ExpressionPtr node);
        ExpressionPtr setRight(ExpressionPtr node);

        const QString symbol;

    private:
        ExpressionPtr m_left;
        ExpressionPtr m_right;
    };

    /// A pair of parentheses (a group); open until ")" closes it, 0 while empty.
    class ParenExpression : public Expression
    {
    public:
        ParenExpression();
        double evaluate(bool &error) const override;
        QString toString() const override;
        ExpressionPtr replaceChild(Expression *old, ExpressionPtr replacement) override;
        ExpressionPtr clone() const override;
        bool isOpen() const override { return !closed; }

        Expression *inner() const { return m_inner.get(); }
        /// Takes `node` as the content; returns the previous one.
        ExpressionPtr setInner(ExpressionPtr node);

        bool closed = false;

    private:
        ExpressionPtr m_inner;
    };

    /// Significant digits of the display and of the numbers in the history line.
    static constexpr int shownDigits = 15;

    /// Made unshown, basic, 348 x 476, showing 0; the parent is the main window.
    explicit Calculator(QWidget *parent = nullptr);
    ~Calculator() override;

    // Instrument (isPageBound keeps its default: the calculator is lesson-wide)
    /// Writes "x", "y", "width", "height", "scientific" and "display".
    void save(QJsonObject &json) override;
    /// Restores the mode, the shown value and the geometry (not the
    /// expression: the next digit replaces the shown value).
    void load(const QJsonObject &json) override;
    QString typeName() const override;

    // Dialog: the keypad stands on the opaque lower area below the display.
    /// The display's bottom edge in dialog pixels.
    int secondaryPaneOffset() override;

    // State, for the host and for tests
    bool isBasicMode() const { return m_basicMode; }
    int basicWidth() const { return m_basicWidth; }
    int fullWidth() const { return m_fullWidth; }
    double memory() const { return m_memory; }
    double displayValue() const { return m_displayValue; }
    /// The number being typed, as text.
    QString entryText() const { return m_entryText; }
    /// The last completed calculation line ("2+3 = 5"); null before the first.
    QString historyText() const { return m_historyText; }
    /// "=" completed the last calculation and no entry or operator key came since.
    bool isResultShown() const { return m_resultShown; }
    /// The expression entered so far as text; empty when there is none.
    QString expressionText() const;
    /// Whether an undefined operation is waiting to be shown as "Err".
    bool hasCalculationError() const { return m_calculationError; }

signals:
    /// A calculation line to be placed on the page.
    void textToCanvas(const QString &expression);

public slots:
    void toggleMode();
    void addText();
    void num0();
    void num1();
    void num2();
    void num3();
    void num4();
    void num5();
    void num6();
    void num7();
    void num8();
    void num9();
    void fraction();
    void clear();
    void negative();
    void percents();
    void divide();
    void multiply();
    void add();
    void subtract();
    void equals();
    void leftParen();
    void rightParen();
    void memClear();
    void addMem();
    void subMem();
    void recallMem();
    void secondFn();
    void square();
    void cube();
    void power();
    void ePower();
    void base10Power();
    void inverse();
    void squareRoot();
    void cubeRoot();
    void anyRoot();
    void naturalLog();
    void base10Log();
    void factorial();
    void sine();
    void cosine();
    void tangent();
    void e();
    void exponent();
    void radian();
    void hyperSine();
    void hyperCosine();
    void hyperTangent();
    void pi();
    void random();

protected:
    /// Selects the constructor without form, for a subclass that replaces the
    /// three display operations (the expression engine then runs alone).
    struct WithoutForm
    {
    };
    Calculator(QWidget *parent, WithoutForm);

    // Display operations, realised on the form.
    /// Shows `text`; displayValue := the text as a number, 0 when it is none.
    virtual void showText(const QString &text);
    /// displayValue := x; shows x with 15 significant digits.
    virtual void showValue(double x);
    /// Leaves `button` (when given) the only checked key; null clears all.
    virtual void highlightOperatorButton(QPushButton *button);

    void resizeEvent(QResizeEvent *event) override;

private:
    void setScientificVisible(bool visible);
    void connectKeys();

    // Expression engine (CalculatorExpressions.cpp)
    void resetExpression();
    void enterDigit(const QString &digit);
    void enterConstant(double x);
    void applyOperator(ExpressionPtr node);
    void applyBinaryOperator(const QString &symbol, int precedence, QPushButton *button);
    void applyFunction(const QString &name);
    void attachPendingOperator();
    void completeLastOperator();
    double previewValue(Expression *copy, int precedence);
    void refresh();
    void discardOperand();
    void setOperandFromEntry();
    void setOperandValue(double x);
    /// The value of `node`; its undefined operations set the error flag.
    double valueOf(const Expression *node);

    // Ownership moves of the expression state
    /// Holds a new node in the detached pool; returns it.
    Expression *keepDetached(ExpressionPtr node);
    /// Takes `node` (null gives null) out of wherever it is held: its
    /// parent, the root or the detached pool.
    ExpressionPtr take(Expression *node);
    /// Destroys `node` wherever it is, after clearing every state pointer into it.
    void destroy(Expression *node);
    /// Clears the state pointers into the subtree `node` (about to go).
    void forget(const Expression *node);
    /// Drops what a holder gave back after a replacement.
    void dispose(ExpressionPtr node);
    /// Places `node` under `holder` by `setter`; refused when `holder` lies
    /// inside `node` (that would make a cycle).
    template <typename Holder>
    void place(Holder *holder, ExpressionPtr (Holder::*setter)(ExpressionPtr), Expression *node);
    void setRoot(Expression *node);

    std::unique_ptr<Ui::Calculator> ui;
    bool m_basicMode = true;
    int m_fullWidth = 870;
    int m_basicWidth = 348;
    double m_memory = 0;
    bool m_styleSheetLoaded = false;
    QTimer *m_repaintTimer = nullptr;

    QString m_entryText = QStringLiteral("0");
    bool m_startNewEntry = false;
    Expression *m_operand = nullptr;
    ExpressionPtr m_root;
    Expression *m_lastOperator = nullptr;
    Expression *m_pendingOperator = nullptr;
    QList<ParenExpression *> m_openParens;
    std::vector<ExpressionPtr> m_detached;
    bool m_resultShown = false;
    QString m_historyText;
    double m_displayValue = 0;
    bool m_calculationError = false;
};
