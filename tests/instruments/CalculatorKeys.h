#pragma once

// Presses calculator keys named as a user reads them: digits, ".", "(", ")",
// "=", "C", "+", "-", "*", "/", "^", "yroot", "+/-", "%", the function keys
// by their function ("sin", "cos", "tan", "1/x", "sqrt", "x2", "x3",
// "cuberoot", "fact", "ln", "log", "exp", "10x", "rad", "sinh", "cosh",
// "tanh"), the constants ("e", "pi", "rand") and the memory keys ("mc", "m+",
// "m-", "mr", "2nd").

#include "instruments/Calculator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace CalculatorKeys {

using Slot = void (Calculator::*)();

inline const QHash<QString, Slot> &keyTable()
{
    static const QHash<QString, Slot> table = {
        {"0", &Calculator::num0}, {"1", &Calculator::num1}, {"2", &Calculator::num2},
        {"3", &Calculator::num3}, {"4", &Calculator::num4}, {"5", &Calculator::num5},
        {"6", &Calculator::num6}, {"7", &Calculator::num7}, {"8", &Calculator::num8},
        {"9", &Calculator::num9}, {".", &Calculator::fraction}, {"(", &Calculator::leftParen},
        {")", &Calculator::rightParen}, {"=", &Calculator::equals}, {"C", &Calculator::clear},
        {"+", &Calculator::add}, {"-", &Calculator::subtract}, {"*", &Calculator::multiply},
        {"/", &Calculator::divide}, {"^", &Calculator::power}, {"yroot", &Calculator::anyRoot},
        {"+/-", &Calculator::negative}, {"%", &Calculator::percents}, {"sin", &Calculator::sine},
        {"cos", &Calculator::cosine}, {"tan", &Calculator::tangent}, {"1/x", &Calculator::inverse},
        {"sqrt", &Calculator::squareRoot}, {"x2", &Calculator::square}, {"x3", &Calculator::cube},
        {"cuberoot", &Calculator::cubeRoot}, {"fact", &Calculator::factorial},
        {"ln", &Calculator::naturalLog}, {"log", &Calculator::base10Log}, {"exp", &Calculator::ePower},
        {"10x", &Calculator::base10Power}, {"rad", &Calculator::radian}, {"sinh", &Calculator::hyperSine},
        {"cosh", &Calculator::hyperCosine}, {"tanh", &Calculator::hyperTangent}, {"e", &Calculator::e},
        {"pi", &Calculator::pi}, {"rand", &Calculator::random}, {"mc", &Calculator::memClear},
        {"m+", &Calculator::addMem}, {"m-", &Calculator::subMem}, {"mr", &Calculator::recallMem},
        {"2nd", &Calculator::secondFn},
    };
    return table;
}

/// Presses the space-separated keys in order.
inline void press(Calculator &calculator, const QString &keys)
{
    const QStringList names = keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const Slot slot = keyTable().value(name);
        QVERIFY2(slot, qPrintable(QStringLiteral("no key named ") + name));
        (calculator.*slot)();
    }
}

} // namespace CalculatorKeys
