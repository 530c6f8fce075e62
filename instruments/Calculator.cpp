/*
 * Holds the calculator's form side: construction, key wiring, saved state, the mode switch, memory
 * and the display. A click goes through the table in connectKeys() to a slot; the slots for
 * digits, operators and functions belong to the expression engine, which reports back through
 * showText(), showValue() and highlightOperatorButton(). Those calls keep m_displayValue in step
 * with the screen, and memory, save() and the text key read it from there. The object can also
 * exist without a form, so code reachable in that state tests ui or m_repaintTimer before using
 * it.
 */
#include "instruments/Calculator.h"

#include "ui_Calculator.h"

#include <QDebug>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

namespace {

/// After a mode change the display is repainted once more this much later,
/// when the new layout has settled.
constexpr int kRepaintDelayMs = 200;

} // namespace

Calculator::Calculator(QWidget *parent)
    : Dialog(parent)
    , ui(std::make_unique<Ui::Calculator>())
{
    ui->setupUi(this);
    setupDialog();
    connectKeys();

    m_operand = keepDetached(std::make_unique<ValueExpression>(0));
    m_entryText = QStringLiteral("0");

    // Single-shot, and start() restarts a pending run, so several mode changes within 200 ms end
    // in one late repaint.
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(kRepaintDelayMs);
    connect(m_repaintTimer, &QTimer::timeout, ui->screen, qOverload<>(&QWidget::update));

    // The form is laid out with the scientific panel, so its initial width is the full one.
    // Multiplying before dividing matters in integers: 870 * 4 / 10 = 348, while 4 / 10 alone is
    // 0.
    m_fullWidth = width();
    m_basicWidth = m_fullWidth * 4 / 10;
    setScientificVisible(false);
    setMinimumWidth(m_basicWidth);
    resize(m_basicWidth, height());

    ui->screen->setAlignment(Qt::AlignRight);
    showValue(0);
}

// Leaves ui and m_repaintTimer null and shows nothing: a virtual call from here would reach this
// class's showValue(), not the subclass's. The displayed value is already 0 from its initialiser.
Calculator::Calculator(QWidget *parent, WithoutForm)
    : Dialog(parent)
{
    m_operand = keepDetached(std::make_unique<ValueExpression>(0));
    m_entryText = QStringLiteral("0");
}

// Defined here because the header only forward-declares Ui::Calculator, and unique_ptr needs the
// complete type to delete it.
Calculator::~Calculator() = default;

void Calculator::connectKeys()
{
    // One row per key. The slots take no argument, so the checked state that clicked() carries is
    // dropped; a new key needs a row here and a slot of this same signature.
    const struct {
        QAbstractButton *key;
        void (Calculator::*slot)();
    } keys[] = {
        {ui->modeBtn, &Calculator::toggleMode},
        {ui->addTextBtn, &Calculator::addText},
        {ui->leftParenBtn, &Calculator::leftParen},
        {ui->rightParenBtn, &Calculator::rightParen},
        {ui->memClearBtn, &Calculator::memClear},
        {ui->addMemBtn, &Calculator::addMem},
        {ui->subMemBtn, &Calculator::subMem},
        {ui->recallMemBtn, &Calculator::recallMem},
        {ui->secondFnBtn, &Calculator::secondFn},
        {ui->squareBtn, &Calculator::square},
        {ui->cubeBtn, &Calculator::cube},
        {ui->powerBtn, &Calculator::power},
        {ui->ePowerBtn, &Calculator::ePower},
        {ui->base10PowerBtn, &Calculator::base10Power},
        {ui->inverseBtn, &Calculator::inverse},
        {ui->squareRootBtn, &Calculator::squareRoot},
        {ui->cubeRootBtn, &Calculator::cubeRoot},
        {ui->anyRootBtn, &Calculator::anyRoot},
        {ui->naturalLogBtn, &Calculator::naturalLog},
        {ui->base10LogBtn, &Calculator::base10Log},
        {ui->factorialBtn, &Calculator::factorial},
        {ui->sineBtn, &Calculator::sine},
        {ui->cosineBtn, &Calculator::cosine},
        {ui->tangentBtn, &Calculator::tangent},
        {ui->eBtn, &Calculator::e},
        {ui->exponentBtn, &Calculator::exponent},
        {ui->radianBtn, &Calculator::radian},
        {ui->hyperSineBtn, &Calculator::hyperSine},
        {ui->hyperCosineBtn, &Calculator::hyperCosine},
        {ui->hyperTangentBtn, &Calculator::hyperTangent},
        {ui->piBtn, &Calculator::pi},
        {ui->randomBtn, &Calculator::random},
        {ui->clearBtn, &Calculator::clear},
        {ui->negativeBtn, &Calculator::negative},
        {ui->percentsBtn, &Calculator::percents},
        {ui->divBtn, &Calculator::divide},
        {ui->num7Btn, &Calculator::num7},
        {ui->num8Btn, &Calculator::num8},
        {ui->num9Btn, &Calculator::num9},
        {ui->multBtn, &Calculator::multiply},
        {ui->num4Btn, &Calculator::num4},
        {ui->num5Btn, &Calculator::num5},
        {ui->num6Btn, &Calculator::num6},
        {ui->subBtn, &Calculator::subtract},
        {ui->num1Btn, &Calculator::num1},
        {ui->num2Btn, &Calculator::num2},
        {ui->num3Btn, &Calculator::num3},
        {ui->addBtn, &Calculator::add},
        {ui->num0Btn, &Calculator::num0},
        {ui->fractionBtn, &Calculator::fraction},
        {ui->equalsBtn, &Calculator::equals},
    };
    for (const auto &entry : keys)
        connect(entry.key, &QAbstractButton::clicked, this, entry.slot);
}

// --- Instrument ----------------------------------------------------------------------------

void Calculator::save(QJsonObject &json)
{
    // The memory, the entry and the expression are not written, so they do not survive a save and
    // load.
    json.insert(QStringLiteral("x"), x());
    json.insert(QStringLiteral("y"), y());
    json.insert(QStringLiteral("width"), width());
    json.insert(QStringLiteral("height"), height());
    json.insert(QStringLiteral("scientific"), !m_basicMode);
    json.insert(QStringLiteral("display"), m_displayValue);
}

void Calculator::load(const QJsonObject &json)
{
    // toggleMode() flips the mode rather than setting it, so this counts on the calculator still
    // being basic, as it is when built.
    if (json.value(QStringLiteral("scientific")).toBool())
        toggleMode();
    showValue(json.value(QStringLiteral("display")).toDouble());
    // Comes last because toggleMode() resizes and moves the dialog, which would otherwise override
    // the saved geometry.
    setGeometry(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
                json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
}

QString Calculator::typeName() const
{
    return QStringLiteral("calculator");
}

int Calculator::secondaryPaneOffset()
{
    return ui ? ui->screen->geometry().bottom() : 0;
}

// --- Mode, text key, memory ------------------------------------------------------------------

void Calculator::setScientificVisible(bool visible)
{
    if (!ui)
        return;
    ui->scientific->setVisible(visible);
    // The right margin serves as the reference because it is always written back unchanged. With r
    // = 9 the left margin switches between 9 and 0, however often the mode changes.
    const int r = ui->basicLayout->contentsMargins().right();
    ui->basicLayout->setContentsMargins(visible ? r : 0, r, r, r);
}

void Calculator::toggleMode()
{
    if (m_basicMode) {
        setMinimumWidth(m_fullWidth);
        resize(m_fullWidth, height());
        // Keeps the dialog's centre in place: with widths 348 and 870 it moves 261 px left, and
        // 261 px right on the way back. Integer division rounds towards zero both ways, so the two
        // moves cancel out.
        move(x() + (m_basicWidth - m_fullWidth) / 2, y());
        setScientificVisible(true);
        m_basicMode = false;
    } else {
        // The minimum has to drop before resize(), which would otherwise stop at the full width.
        setMinimumWidth(m_basicWidth);
        resize(m_basicWidth, height());
        move(x() + (m_fullWidth - m_basicWidth) / 2, y());
        setScientificVisible(false);
        m_basicMode = true;
    }
    // A child of the calculator: it goes with it and never fires on a
    // destroyed dialog.
    if (m_repaintTimer)
        m_repaintTimer->start();
}

void Calculator::addText()
{
    // Completes an unfinished calculation first, so that the line sent includes its result.
    if (!m_resultShown)
        equals();
    // Null means that no calculation line exists yet; then the display's own text is sent, or the
    // number with 15 digits when there is no form.
    if (!m_historyText.isNull())
        emit textToCanvas(m_historyText);
    else
        emit textToCanvas(ui ? ui->screen->text() : QString::number(m_displayValue, 'g', shownDigits));
}

void Calculator::memClear()
{
    m_memory = 0;
}

void Calculator::addMem()
{
    // Uses the stored number, not the text on the screen, so while "Err" is shown this adds 0.
    m_memory += m_displayValue;
}

void Calculator::subMem()
{
    m_memory -= m_displayValue;
}

void Calculator::recallMem()
{
    // Goes in as an entered constant, so the recalled number can serve as an operand like a typed
    // one.
    enterConstant(m_memory);
}

void Calculator::secondFn()
{
}

// --- Display ----------------------------------------------------------------------------------

void Calculator::showText(const QString &text)
{
    if (ui) {
        ui->screen->setText(text);
        // Scrolls a text too long for the line back to its beginning, so the leading digits stay
        // visible.
        ui->screen->setCursorPosition(0);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_displayValue = ok ? value : 0;
}

void Calculator::showValue(double x)
{
    // Keeps the full double, while the screen gets 15 digits: a sum stored as 0.30000000000000004
    // shows as 0.3 but is not rounded for memory or save().
    m_displayValue = x;
    if (ui) {
        ui->screen->setText(QString::number(x, 'g', shownDigits));
        ui->screen->setCursorPosition(0);
    }
}

void Calculator::highlightOperatorButton(QPushButton *button)
{
    // Searches the whole dialog, scientific panel included. With a null button no key is spared,
    // so all are cleared. setChecked() does not emit clicked(), so no key slot runs from here.
    const QList<QPushButton *> keys = findChildren<QPushButton *>();
    for (QPushButton *key : keys) {
        if (key != button && key->isChecked())
            key->setChecked(false);
    }
    if (button && !button->isChecked())
        button->setChecked(true);
}

void Calculator::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    if (m_styleSheetLoaded)
        return;
    // Set before the sheet is applied, because a new style can change the layout and bring another
    // resize event. It also means that a file that cannot be read is reported once and not tried
    // again.
    m_styleSheetLoaded = true;
    QFile file(QStringLiteral(":/calculator.qss"));
    QString sheet;
    if (file.open(QIODevice::ReadOnly))
        sheet = QString::fromUtf8(file.readAll());
    else
        qWarning().noquote() << "Calculator: cannot read the style sheet" << file.fileName();
    setStyleSheet(sheet);
}
