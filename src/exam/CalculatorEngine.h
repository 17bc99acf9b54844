#pragma once

// The arithmetic of the exam window's calculator, apart from its window:
// keys in, display text out, as a desk calculator behaves.

#include <QString>

namespace exam {

class CalculatorEngine {
public:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    // Longest number a candidate can type (digits, not counting sign and point).
    static constexpr int kMaxDigits = 16;

    void digit(int d);
    void point();
    void operation(Op op);
    void equals();
    void percent();
    void squareRoot();
    void negate();
    void clearEntry(); // CE
    void clearAll();   // C
    void backspace();

    // One key by its face: "0".."9", ".", "+", "-", "−", "*", "×", "/", "÷",
    // "=", "%", "√", "±", "C", "CE", "←". False for anything else.
    bool press(const QString &key);

    QString display() const { return m_display; }
    bool hasError() const { return m_error; }
    // The pending operation as a short line above the display ("12 +").
    QString pendingText() const;

    // A result as the display shows it: up to 16 significant digits (as
    // many as a candidate can type), no trailing zeros, no "-0". Sums are
    // kept in extended precision, so typed numbers and their products up to
    // 16 digits come out whole.
    static QString format(long double value);

private:
    long double value() const;
    void setResult(long double value);
    void fail(const QString &message);
    bool apply(long double rhs);

    QString m_display = QStringLiteral("0");
    long double m_acc = 0;
    Op m_op = Op::None;
    bool m_newEntry = true;
    bool m_error = false;
};

} // namespace exam
