/*
 * Keeps a desk calculator's state in five fields: the display text (typed digits or a formatted
 * result), the left operand, the pending operator, whether the next digit starts a new number, and
 * an error flag. press maps a key face to one action. operation applies a pending operator before
 * storing the new one, so 2 + 3 × shows 5 and carries 5 on. Numbers pass in and out as text
 * through value and format. A failure puts its message in the display until a digit, point, C, CE
 * or backspace clears it.
 */
#include "exam/CalculatorEngine.h"

#include <charconv>
#include <cmath>

namespace exam {

namespace {

// Counts only digits, so the sign and the point never count toward kMaxDigits: "-12.5" has 3.
int digitCount(const QString &s)
{
    int n = 0;
    for (const QChar c : s)
        if (c.isDigit())
            ++n;
    return n;
}

QString opSign(CalculatorEngine::Op op)
{
    switch (op) {
    case CalculatorEngine::Op::Add:
        return QStringLiteral("+");
    case CalculatorEngine::Op::Subtract:
        return QStringLiteral("−");
    case CalculatorEngine::Op::Multiply:
        return QStringLiteral("×");
    case CalculatorEngine::Op::Divide:
        return QStringLiteral("÷");
    case CalculatorEngine::Op::None:
        break;
    }
    return QString();
}

} // namespace

// Zero returns early, which also shows −0 as "0". Otherwise, general notation with 16 significant
// digits drops trailing zeros and switches to an exponent for very large or very small values:
// 1e20 becomes "1e+20".
QString CalculatorEngine::format(long double v)
{
    if (v == 0)
        return QStringLiteral("0");
    // Locale-free both ways: the desktop's locale may use a decimal comma.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, kMaxDigits);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// from_chars ignores the locale. A trailing point still parses ("12." is 12), and text that does
// not parse leaves v at 0.
long double CalculatorEngine::value() const
{
    const QByteArray text = m_display.toLatin1();
    long double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// An infinite or NaN result becomes the error message instead of a number.
void CalculatorEngine::setResult(long double v)
{
    if (!std::isfinite(v)) {
        fail(QStringLiteral("结果超出范围"));
        return;
    }
    m_display = format(v);
}

// The pending operation goes with the error. newEntry makes the typing that follows clearAll start
// a fresh number.
void CalculatorEngine::fail(const QString &message)
{
    m_display = message;
    m_error = true;
    m_acc = 0;
    m_op = Op::None;
    m_newEntry = true;
}

// Worked: on "0", typing 5 gives "5"; on "-0" (negated before typing) it gives "-5". A 17th digit
// is dropped.
void CalculatorEngine::digit(int d)
{
    if (d < 0 || d > 9)
        return;
    if (m_error)
        clearAll();
    if (m_newEntry) {
        m_display = QString::number(d);
        m_newEntry = false;
        return;
    }
    if (digitCount(m_display) >= kMaxDigits)
        return;
    if (m_display == QLatin1String("0"))
        m_display = QString::number(d);
    else if (m_display == QLatin1String("-0"))
        m_display = QStringLiteral("-") + QString::number(d);
    else
        m_display += QString::number(d);
}

// Adds the point only once, and only while a digit can still follow it.
void CalculatorEngine::point()
{
    if (m_error)
        clearAll();
    if (m_newEntry) {
        m_display = QStringLiteral("0.");
        m_newEntry = false;
        return;
    }
    if (!m_display.contains(QLatin1Char('.')) && digitCount(m_display) < kMaxDigits)
        m_display += QLatin1Char('.');
}

// With no operator, the right-hand value passes through and is reformatted. Division by zero fails
// before dividing. The return is false whenever the display now shows an error.
bool CalculatorEngine::apply(long double rhs)
{
    long double r = rhs;
    switch (m_op) {
    case Op::Add:
        r = m_acc + rhs;
        break;
    case Op::Subtract:
        r = m_acc - rhs;
        break;
    case Op::Multiply:
        r = m_acc * rhs;
        break;
    case Op::Divide:
        if (rhs == 0) {
            fail(QStringLiteral("除数不能为零"));
            return false;
        }
        r = m_acc / rhs;
        break;
    case Op::None:
        break;
    }
    setResult(r);
    return !m_error;
}

// A second operator pressed at once, with newEntry still set, only replaces the first. value()
// then reads the stored operand back from the display.
void CalculatorEngine::operation(Op op)
{
    if (m_error)
        return;
    if (m_op != Op::None && !m_newEntry) {
        if (!apply(value()))
            return;
    }
    // Read after apply, so the stored operand is the result just shown.
    m_acc = value();
    m_op = op;
    m_newEntry = true;
}

// Without a pending operator, = only ends the entry. Because a result clears the operator,
// pressing = again repeats nothing.
void CalculatorEngine::equals()
{
    if (m_error || m_op == Op::None) {
        m_newEntry = true;
        return;
    }
    if (apply(value())) {
        m_op = Op::None;
        m_newEntry = true;
    }
}

void CalculatorEngine::percent()
{
    if (m_error)
        return;
    // 200 + 5 % is 200 + 10; alone, 5 % is 0.05.
    const long double v = value();
    // The operator stays pending, so 200 + 5 % shows 10 and a following = gives 210.
    const bool ofAccumulator = m_op == Op::Add || m_op == Op::Subtract;
    setResult(ofAccumulator ? m_acc * v / 100.0L : v / 100.0L);
    m_newEntry = true;
}

void CalculatorEngine::squareRoot()
{
    if (m_error)
        return;
    const long double v = value();
    // A negative operand fails before sqrt, which would otherwise give NaN.
    if (v < 0) {
        fail(QStringLiteral("无效输入"));
        return;
    }
    setResult(std::sqrt(v));
    m_newEntry = true;
}

void CalculatorEngine::negate()
{
    if (m_error)
        return;
    // Works on the display text, whether typed or a result, and leaves newEntry as it is. A bare
    // "0" gets no sign.
    if (m_display.startsWith(QLatin1Char('-')))
        m_display.remove(0, 1);
    else if (m_display != QLatin1String("0"))
        m_display.prepend(QLatin1Char('-'));
}

// CE keeps the stored operand and operator, so only the number being typed is lost.
void CalculatorEngine::clearEntry()
{
    if (m_error) {
        clearAll();
        return;
    }
    m_display = QStringLiteral("0");
    m_newEntry = true;
}

void CalculatorEngine::clearAll()
{
    m_display = QStringLiteral("0");
    m_acc = 0;
    m_op = Op::None;
    m_newEntry = true;
    m_error = false;
}

void CalculatorEngine::backspace()
{
    if (m_error) {
        clearAll();
        return;
    }
    // A shown result is not edited. Chopping "-5" leaves "-", which becomes "0".
    if (m_newEntry)
        return;
    m_display.chop(1);
    if (m_display.isEmpty() || m_display == QLatin1String("-"))
        m_display = QStringLiteral("0");
}

// Only ASCII digits are taken, since QChar::isDigit also accepts digits of other scripts. "," acts
// as a point for decimal-comma keyboards, and "\r" and "\n" are the text that Enter types.
bool CalculatorEngine::press(const QString &key)
{
    if (key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128) {
        digit(key.at(0).unicode() - '0');
        return true;
    }
    if (key == QLatin1String(".") || key == QLatin1String(","))
        point();
    else if (key == QLatin1String("+"))
        operation(Op::Add);
    else if (key == QLatin1String("-") || key == QStringLiteral("−"))
        operation(Op::Subtract);
    else if (key == QLatin1String("*") || key == QStringLiteral("×"))
        operation(Op::Multiply);
    else if (key == QLatin1String("/") || key == QStringLiteral("÷"))
        operation(Op::Divide);
    else if (key == QLatin1String("=") || key == QLatin1String("\r") || key == QLatin1String("\n"))
        equals();
    else if (key == QLatin1String("%"))
        percent();
    else if (key == QStringLiteral("√"))
        squareRoot();
    else if (key == QStringLiteral("±"))
        negate();
    else if (key == QLatin1String("C"))
        clearAll();
    else if (key == QLatin1String("CE"))
        clearEntry();
    else if (key == QStringLiteral("←"))
        backspace();
    else
        return false;
    return true;
}

QString CalculatorEngine::pendingText() const
{
    // The line is empty without an operator or after an error; otherwise it is the formatted
    // operand and the sign, e.g. "12 +".
    if (m_op == Op::None || m_error)
        return QString();
    return format(m_acc) + QLatin1Char(' ') + opSign(m_op);
}

} // namespace exam
