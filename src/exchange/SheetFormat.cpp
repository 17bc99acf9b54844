/*
 * Turns a spreadsheet number-format code and a cell's numeric value into the text the cell shows.
 * NumberFormat splits the code once into sections at semicolons outside quotes and brackets.
 * parseSection breaks each section into tokens, decides whether each m is a month or a minute,
 * turns digits inside dates into plain text, and works out thousands grouping and scaling. format
 * picks a section by its conditions or by the value's sign, and formatSection passes it to the
 * date, scientific, fraction or decimal formatter. generalNumber is the fallback for values no
 * section can show.
 */
#include "exchange/SheetFormat.h"

#include <QDate>

#include <cmath>

namespace exchange {

// Returns the code for a built-in format id; any id not listed here (23–26, 41–44, anything above
// 58) gives an empty string.
QString builtinNumberFormat(int id)
{
    // The ids every program shares, and for the ones that differ by locale
    // the form a Chinese system shows (14 is y/m/d there, 5–8 are in yuan).
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("¥#,##0;¥-#,##0");
    case 6: return QStringLiteral("¥#,##0;[Red]¥-#,##0");
    case 7: return QStringLiteral("¥#,##0.00;¥-#,##0.00");
    case 8: return QStringLiteral("¥#,##0.00;[Red]¥-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("yyyy/m/d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    case 27: case 36: case 50: case 52: case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

// A whole number under 1e15 in magnitude prints through qint64 with no point (3.0 → "3", -42.0 →
// "-42"); fractions, larger values and non-finite values use 15 significant digits in 'G' form
// (0.1 → "0.1", 1e20 → "1E+20").
QString generalNumber(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'G', 15);
}

namespace {

// The kinds of token a format section is split into; MonthOrMinute is a date kind, so it only
// appears in date sections, and parseSection resolves every one to Month or Minute before
// returning.
enum class Kind {
    Literal,
    General,
    Digit,      // 0, # or ?
    Point,
    Comma,
    Percent,
    Exponent,   // E+ or E-
    Slash,      // a fraction's bar
    Text,       // @
    Year,
    Month,
    Minute,
    MonthOrMinute, // m before it is known which
    Day,
    Hour,
    Second,
    SubSecond,
    Elapsed,    // [h], [m], [s]
    AmPm,
    Weekday,    // aaa, aaaa
};

// width is the length of a letter run (yyyy → 4) or of an elapsed bracket's letters; digit keeps
// which placeholder, 0, # or ?, was written.
struct Token {
    Token(Kind k, QString t = {}, int w = 1, QChar d = {}) : kind(k), text(std::move(t)), width(w), digit(d) {}
    Kind kind;
    QString text; // a literal's text; AM/PM's spelling; an elapsed unit
    int width;
    QChar digit;  // 0, # or ?
};

// A single token of any of these kinds makes parseSection treat the whole section as a date
// format.
bool isDateKind(Kind k)
{
    switch (k) {
    case Kind::Year: case Kind::Month: case Kind::Minute: case Kind::MonthOrMinute: case Kind::Day:
    case Kind::Hour: case Kind::Second: case Kind::SubSecond: case Kind::Elapsed: case Kind::AmPm: case Kind::Weekday:
        return true;
    default:
        return false;
    }
}

} // namespace

// One semicolon-separated part of a format code. percent counts % signs, each multiplying the
// value by 100. A condition from a bracket like [>=100] is held in op and operand and only counts
// when hasCondition is set.
struct NumberFormat::Section {
    std::vector<Token> tokens;
    bool date = false;
    bool twelveHour = false;
    bool chinese = false;  // month and weekday names in Chinese
    bool grouping = false; // thousands separators
    int percent = 0;
    int scale = 0;         // thousands the value is divided by (commas after the digits)
    bool hasCondition = false;
    QString op;
    double operand = 0;

    // Any op not tested above, such as "=" or "==", falls through to equality.
    bool matches(double v) const
    {
        if (op == u"<") return v < operand;
        if (op == u"<=") return v <= operand;
        if (op == u">") return v > operand;
        if (op == u">=") return v >= operand;
        if (op == u"<>") return v != operand;
        return v == operand;
    }
};

namespace {

using Section = NumberFormat::Section;

// Adjacent literal text is merged into a single token. formatFraction reads the one literal right
// after the bar as a fixed denominator, so "?/8" works.
void addLiteral(Section &s, const QString &text)
{
    if (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal)
        s.tokens.back().text += text;
    else
        s.tokens.push_back({Kind::Literal, text});
}

// A bracketed part: a colour, a condition, a currency and locale, or an elapsed time.
void readBracket(Section &s, const QString &inside)
{
    // "[$¥-804]": the text between $ and the dash is added as a currency literal ("¥"), and the
    // locale code after the dash switches month and weekday names to Chinese; "[$-804]" adds an
    // empty literal.
    if (inside.startsWith(u'$')) {
        const qsizetype dash = inside.indexOf(u'-');
        addLiteral(s, inside.mid(1, dash < 0 ? -1 : dash - 1));
        const QString locale = dash < 0 ? QString() : inside.mid(dash + 1).toLower();
        // 804, 404, C04, 1004, 1404: the Chinese locales.
        if (locale.endsWith(QLatin1String("804")) || locale.endsWith(QLatin1String("404")) || locale.endsWith(QLatin1String("c04")) ||
            locale.contains(QLatin1String("zh")))
            s.chinese = true;
        return;
    }
    // "[>=100]" gives n = 2, op ">=", operand 100; when the rest is not a number the bracket is
    // ignored and the section stays unconditional.
    if (!inside.isEmpty() && (inside[0] == u'<' || inside[0] == u'>' || inside[0] == u'=')) {
        qsizetype n = 1;
        if (inside.size() > 1 && (inside[1] == u'=' || inside[1] == u'>'))
            n = 2;
        bool ok = false;
        const double v = inside.mid(n).trimmed().toDouble(&ok);
        if (ok) {
            s.hasCondition = true;
            s.op = inside.left(n);
            s.operand = v;
        }
        return;
    }
    const QString lower = inside.toLower();
    // A bracket of one letter h, m or s repeated, like "[hh]", becomes an Elapsed token with text
    // "h" and width 2.
    if (!lower.isEmpty() && (lower[0] == u'h' || lower[0] == u'm' || lower[0] == u's') &&
        std::all_of(lower.begin(), lower.end(), [&](QChar c) { return c == lower[0]; })) {
        s.tokens.push_back({Kind::Elapsed, QString(lower[0]), static_cast<int>(lower.size())});
        return;
    }
    // Colours ([Red], [Color10]) and numeral systems change no text we keep.
}

// Reads the code once from left to right. Each branch consumes what it recognises. Later passes
// resolve m, sub-seconds and commas, which need the tokens on both sides of them.
Section parseSection(const QString &code)
{
    Section s;
    const qsizetype n = code.size();
    // Length of the run of characters equal to code[i], ignoring case, starting at i: for "yyyy/m"
    // at 0 it is 4.
    const auto runOf = [&](qsizetype i) {
        qsizetype j = i;
        while (j < n && code[j].toLower() == code[i].toLower())
            ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        const QChar lower = c.toLower();
        // A quote with no closing quote takes the rest of the code as literal text.
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            addLiteral(s, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? n : end + 1;
        } else if (c == u'\\' || c == u'!') {
            if (i + 1 < n)
                addLiteral(s, QString(code[i + 1]));
            i += 2;
        } else if (c == u'_') {
            addLiteral(s, QStringLiteral(" ")); // the width of the next character, left blank
            i += 2;
        } else if (c == u'*') {
            i += 2; // a fill to the cell's width
        } else if (c == u'[') {
            // An unclosed bracket ends the section; the characters after it are not read.
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            readBracket(s, code.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Kind::General, {}});
            i += 7;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            s.tokens.push_back({Kind::Digit, {}, 1, c});
            ++i;
        } else if (c == u'.') {
            s.tokens.push_back({Kind::Point, {}});
            ++i;
        } else if (c == u',') {
            s.tokens.push_back({Kind::Comma, {}});
            ++i;
        } else if (c == u'%') {
            s.tokens.push_back({Kind::Percent, {}});
            ++s.percent;
            ++i;
        } else if (lower == u'e' && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            s.tokens.push_back({Kind::Exponent, QString(code[i + 1])});
            i += 2;
        } else if (c == u'/' && !s.tokens.empty() && s.tokens.back().kind == Kind::Digit) {
            s.tokens.push_back({Kind::Slash, {}});
            ++i;
        } else if (c == u'@') {
            s.tokens.push_back({Kind::Text, {}});
            ++i;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Kind::AmPm, code.mid(i, 5)});
            s.twelveHour = true;
            i += 5;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Kind::AmPm, code.mid(i, 3)});
            s.twelveHour = true;
            i += 3;
        } else if (code.mid(i, 5) == u"上午/下午") {
            s.tokens.push_back({Kind::AmPm, code.mid(i, 5)});
            s.twelveHour = true;
            i += 5;
        } else if (c == u'a' && runOf(i) >= 3) {
            const int w = static_cast<int>(runOf(i));
            s.tokens.push_back({Kind::Weekday, {}, w});
            i += w;
        } else if (lower == u'y' || lower == u'e' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            const int w = static_cast<int>(runOf(i));
            const Kind k = lower == u'y' || lower == u'e' ? Kind::Year
                           : lower == u'm'                 ? Kind::MonthOrMinute
                           : lower == u'd'                 ? Kind::Day
                           : lower == u'h'                 ? Kind::Hour
                                                           : Kind::Second;
            s.tokens.push_back({k, {}, w});
            i += w;
        } else {
            addLiteral(s, QString(c));
            ++i;
        }
    }

    // Any date-kind token makes the whole section a date; the numeric passes below then never run
    // for it.
    for (const Token &t : s.tokens)
        s.date = s.date || isDateKind(t.kind);
    if (s.date) {
        // m is the minute after an hour or before a second, else the month;
        // .0 after seconds is their fraction.
        for (std::size_t i = 0; i < s.tokens.size(); ++i) {
            Token &t = s.tokens[i];
            // "ss.00" becomes one SubSecond of width 2 and its zero placeholders are removed; at
            // most three digits are taken. A point anywhere else stays and becomes literal below.
            if (t.kind == Kind::Point && i > 0) {
                std::size_t j = i + 1;
                int digits = 0;
                while (j < s.tokens.size() && s.tokens[j].kind == Kind::Digit && s.tokens[j].digit == u'0' && digits < 3) {
                    ++digits;
                    ++j;
                }
                const Kind before = s.tokens[i - 1].kind;
                if (digits > 0 && (before == Kind::Second || (before == Kind::Elapsed && s.tokens[i - 1].text == u"s"))) {
                    t = {Kind::SubSecond, {}, digits};
                    s.tokens.erase(s.tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   s.tokens.begin() + static_cast<std::ptrdiff_t>(j));
                }
                continue;
            }
            if (t.kind != Kind::MonthOrMinute)
                continue;
            bool minute = false;
            // Looking back past non-date tokens, an hour before this m makes it a minute: in
            // "h:mm" the ":" is skipped and h is found. In "yyyy/m/d" the year is met first, so it
            // stays a month unless a second follows.
            for (std::size_t j = i; j-- > 0;) {
                const Token &p = s.tokens[j];
                if (p.kind == Kind::Hour || (p.kind == Kind::Elapsed && p.text == u"h")) {
                    minute = true;
                    break;
                }
                if (isDateKind(p.kind))
                    break;
            }
            // Looking forward, a second after it makes it a minute, as in "mm:ss".
            for (std::size_t j = i + 1; !minute && j < s.tokens.size(); ++j) {
                const Token &p = s.tokens[j];
                if (p.kind == Kind::Second || (p.kind == Kind::Elapsed && p.text == u"s")) {
                    minute = true;
                    break;
                }
                if (isDateKind(p.kind))
                    break;
            }
            t.kind = minute ? Kind::Minute : Kind::Month;
            // A minute is shown as a number, so a width above 2 is capped; a month of width 3 or
            // more shows as a name instead.
            if (minute && t.width > 2)
                t.width = 2;
        }
        // Digits and commas in a date format are plain text.
        for (Token &t : s.tokens) {
            if (t.kind == Kind::Digit)
                t = {Kind::Literal, QString(t.digit)};
            else if (t.kind == Kind::Comma || t.kind == Kind::Point)
                t = {Kind::Literal, t.kind == Kind::Comma ? QStringLiteral(",") : QStringLiteral(".")};
        }
        return s;
    }

    // A comma between digit placeholders groups thousands; commas after the
    // last one divide by a thousand each.
    int lastDigit = -1;
    for (std::size_t i = 0; i < s.tokens.size(); ++i)
        if (s.tokens[i].kind == Kind::Digit || s.tokens[i].kind == Kind::Point)
            lastDigit = static_cast<int>(i);
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        Token &t = s.tokens[i];
        if (t.kind != Kind::Comma)
            continue;
        if (static_cast<int>(i) > lastDigit) {
            ++s.scale;
            t = {Kind::Literal, {}};
        } else {
            bool before = false;
            for (std::size_t j = 0; j < i; ++j)
                before = before || s.tokens[j].kind == Kind::Digit;
            if (before)
                s.grouping = true;
            // A comma before any digit placeholder is kept as a literal ","; a grouping comma
            // prints nothing itself.
            t = {Kind::Literal, before ? QString() : QStringLiteral(",")};
        }
    }
    return s;
}

// Splits at semicolons outside quotes and brackets, and a backslash skips the character after it,
// so "\;" is not a split. The loop runs to i == size to emit the last section, so "" gives one
// empty section and "0;" gives two.
std::vector<Section> parseFormat(const QString &code)
{
    std::vector<Section> out;
    qsizetype start = 0;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i <= code.size(); ++i) {
        if (i < code.size()) {
            const QChar c = code[i];
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && c == u'\\')
                ++i;
            else if (!quoted && c == u'[')
                bracket = true;
            else if (!quoted && c == u']')
                bracket = false;
            if (quoted || bracket || c != u';')
                continue;
        }
        out.push_back(parseSection(code.mid(start, i - start)));
        start = i + 1;
    }
    return out;
}

// Zero-pads to width without cutting longer numbers: padded(5, 2) is "05" and padded(123, 2) is
// "123".
QString padded(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Indexed by month − 1 and weekday − 1, where QDate counts Monday as 1.
const char16_t *const kMonthsEn[] = {u"January", u"February", u"March", u"April", u"May", u"June",
                                     u"July", u"August", u"September", u"October", u"November", u"December"};
const char16_t *const kMonthsCn[] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                     u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
const char16_t *const kDaysEn[] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"};
const char16_t *const kDaysCn[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};

// value is a serial day count whose fraction is the time of day; callers pass it non-negative.
QString formatDate(const Section &s, double value, bool date1904)
{
    int subDigits = 0;
    for (const Token &t : s.tokens)
        if (t.kind == Kind::SubSecond)
            subDigits = std::max(subDigits, t.width);
    // Rounded to the shown precision, as the spreadsheet rounds: 1:10 is
    // stored as 0.04861111… and shown as 1:10:00.
    const qint64 unit = subDigits == 0 ? 1000 : subDigits == 1 ? 100 : subDigits == 2 ? 10 : 1;
    // Rounding to whole seconds, or to the shown fraction of one, happens before splitting into
    // parts. 0.0486111… × 86400000 is 4199999.99 ms, which rounds to 4200 s, shown as 1:10:00
    // instead of 1:09:59.
    const qint64 ms = std::llround(value * 86400000.0 / static_cast<double>(unit)) * unit;
    const qint64 days = ms / 86400000;
    const qint64 msOfDay = ms % 86400000;

    int year = 0, month = 0, day = 0, weekday = 0; // weekday 1 = Monday
    // In the 1904 system serial 0 is 1904-01-01.
    if (date1904) {
        const QDate d = QDate(1904, 1, 1).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek();
    } else if (days == 60) {
        // The day a spreadsheet counts in 1900 that the calendar has not.
        year = 1900, month = 2, day = 29, weekday = 3;
    } else {
        // In the 1900 system serial 1 is 1900-01-01, so below 60 the count runs from 1899-12-31.
        // Past the invented Feb 29 (serial 60) it runs from one day earlier: serial 61 is
        // 1900-03-01.
        const QDate d = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek();
    }
    const qint64 hour = msOfDay / 3600000;
    const qint64 minute = msOfDay / 60000 % 60;
    const qint64 second = msOfDay / 1000 % 60;

    QString out;
    for (const Token &t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal: out += t.text; break;
        // yy and y show the year's last two digits; three or more letters show the full year.
        case Kind::Year: out += t.width <= 2 ? padded(year % 100, 2) : QString::number(year); break;
        // m or mm is the month number. mmm gives a short name and mmmm the full name. Five or more
        // letters give the initial in English; in Chinese, four or more give the full name. In
        // Chinese, mmm shows the number with 月.
        case Kind::Month:
            if (t.width <= 2)
                out += padded(month, t.width);
            else if (s.chinese)
                out += t.width == 3 ? QStringLiteral("%1月").arg(month) : QString::fromUtf16(kMonthsCn[month - 1]);
            else {
                const QString name = QString::fromUtf16(kMonthsEn[month - 1]);
                out += t.width == 3 ? name.left(3) : t.width == 4 ? name : name.left(1);
            }
            break;
        // d or dd is the day of the month; ddd and dddd show the weekday name instead, short and
        // long.
        case Kind::Day:
            if (t.width <= 2)
                out += padded(day, t.width);
            else if (s.chinese)
                out += (t.width == 3 ? QStringLiteral("周") : QStringLiteral("星期")) + QString::fromUtf16(kDaysCn[weekday - 1]);
            else {
                const QString name = QString::fromUtf16(kDaysEn[weekday - 1]);
                out += t.width == 3 ? name.left(3) : name;
            }
            break;
        // aaa shows the Chinese weekday alone, and longer runs prefix it with 星期.
        case Kind::Weekday:
            out += (t.width == 3 ? QString() : QStringLiteral("星期")) + QString::fromUtf16(kDaysCn[weekday - 1]);
            break;
        case Kind::Hour: {
            qint64 h = hour;
            // On a twelve-hour clock, 0 and 12 both show as 12 and 13 shows as 1.
            if (s.twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += padded(h, std::min(t.width, 2));
            break;
        }
        case Kind::Minute: out += padded(minute, std::min(t.width, 2)); break;
        case Kind::Second: out += padded(second, std::min(t.width, 2)); break;
        case Kind::SubSecond:
            // The milliseconds, padded to three digits and cut to the width; with ".0" the
            // rounding above has made them a multiple of 100, so 200 ms shows ".2".
            out += QLatin1Char('.') + padded(msOfDay % 1000, 3).left(t.width);
            break;
        case Kind::Elapsed: {
            // Elapsed units count from serial zero and do not wrap: 1.5 days under [h] is 36.
            const qint64 total = t.text == u"h" ? ms / 3600000 : t.text == u"m" ? ms / 60000 : ms / 1000;
            out += padded(total, t.width);
            break;
        }
        case Kind::AmPm: {
            const bool pm = hour >= 12;
            if (t.text == u"上午/下午")
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            else if (t.text.size() == 3) // A/P, in the case written
                out += pm ? t.text[2] : t.text[0];
            else
                out += t.text[0].isUpper() ? (pm ? QStringLiteral("PM") : QStringLiteral("AM"))
                                           : (pm ? QStringLiteral("pm") : QStringLiteral("am"));
            break;
        }
        default: break;
        }
    }
    return out;
}

// The digit placeholders in [begin, end) filled with `value`: integer part,
// point, fraction, with the literals between them.
QString formatDecimal(const Section &s, std::size_t begin, std::size_t end, double value)
{
    std::size_t point = end;
    int decimals = 0;
    std::vector<std::size_t> intSlots;
    for (std::size_t i = begin; i < end; ++i) {
        const Token &t = s.tokens[i];
        if (t.kind == Kind::Point && point == end)
            point = i;
        else if (t.kind == Kind::Digit && point == end)
            intSlots.push_back(i);
        else if (t.kind == Kind::Digit)
            ++decimals;
    }
    // Rounds to as many fraction digits as there are placeholders after the first point.
    const QString fixed = QString::number(value, 'f', decimals);
    const qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    const QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    int zeros = 0;
    for (std::size_t i : intSlots)
        zeros += s.tokens[i].digit == u'0' ? 1 : 0;
    // A lone integer 0 is dropped when no integer placeholder is 0, so "#.00" shows 0.5 as ".50".
    if (intDigits == u"0" && zeros == 0)
        intDigits.clear();

    std::vector<QString> slotText(end - begin);
    // With no integer placeholders, the integer digits are printed in front of the point: ".00"
    // shows 3.5 as "3.50".
    if (intSlots.empty()) {
        if (point != end)
            slotText[point - begin] = intDigits;
    } else if (s.grouping) {
        // With grouping, every integer digit goes into the first placeholder, padded to the number
        // of 0 placeholders, with a comma every three from the right: "#,##0" shows 1234567 as
        // "1,234,567". The other integer placeholders stay empty.
        QString digits = intDigits.rightJustified(zeros, QLatin1Char('0'));
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char(','));
        slotText[intSlots.front() - begin] = digits;
    } else {
        // From the right, a digit to each placeholder; what is left over
        // goes to the first.
        qsizetype left = intDigits.size();
        // "00-00" with 123: the placeholders get 3, 2 and 1 from the right, and the first, with no
        // digit left, shows its 0, giving "01-23".
        for (std::size_t k = intSlots.size(); k-- > 0;) {
            const Token &t = s.tokens[intSlots[k]];
            QString &text = slotText[intSlots[k] - begin];
            if (k == 0 && left > 0)
                text = intDigits.left(left);
            else if (left > 0)
                text = intDigits.mid(--left, 1);
            else
                text = t.digit == u'0' ? QStringLiteral("0") : t.digit == u'?' ? QStringLiteral(" ") : QString();
        }
    }
    // The fraction from the left; trailing zeros only where 0 asks for them.
    std::vector<std::size_t> fracSlots;
    for (std::size_t i = point + 1; i < end && point != end; ++i)
        if (s.tokens[i].kind == Kind::Digit)
            fracSlots.push_back(i);
    // Walking right to left, a 0 digit under # is dropped and under ? becomes a space until a
    // digit is shown: "0.0#" shows 1.5 as "1.5".
    bool trailing = true;
    for (std::size_t k = fracSlots.size(); k-- > 0;) {
        const Token &t = s.tokens[fracSlots[k]];
        // fracDigits has exactly one character per fraction placeholder, since both counts take
        // the digits after the first point.
        const QChar d = fracDigits.at(static_cast<qsizetype>(k));
        QString &text = slotText[fracSlots[k] - begin];
        if (trailing && d == u'0' && t.digit != u'0')
            text = t.digit == u'?' ? QStringLiteral(" ") : QString();
        else {
            trailing = false;
            text = d;
        }
    }
    QString out;
    for (std::size_t i = begin; i < end; ++i) {
        const Token &t = s.tokens[i];
        if (t.kind == Kind::Literal)
            out += t.text;
        else if (t.kind == Kind::Point)
            out += slotText[i - begin] + QLatin1Char('.');
        else if (t.kind == Kind::Digit)
            out += slotText[i - begin];
        else if (t.kind == Kind::Percent)
            out += QLatin1Char('%');
    }
    return out;
}

// Shows value as mantissa and exponent. exponentAt is the E token; placeholders before it shape
// the mantissa, and those after it size the exponent.
QString formatScientific(const Section &s, std::size_t exponentAt, double value)
{
    int intSlots = 0;
    int decimals = 0;
    bool afterPoint = false;
    for (std::size_t i = 0; i < exponentAt; ++i) {
        const Token &t = s.tokens[i];
        if (t.kind == Kind::Point)
            afterPoint = true;
        else if (t.kind == Kind::Digit)
            (afterPoint ? decimals : intSlots) += 1;
    }
    int exponent = 0;
    if (value != 0) {
        // The exponent starts as the power of ten of the value's leading digit.
        exponent = static_cast<int>(std::floor(std::log10(value)));
        // ##0.0E+0 keeps the exponent a multiple of the placeholders before the point.
        if (intSlots > 1)
            exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / intSlots)) * intSlots;
        // Rounding can push the mantissa to the next power: 9.99 under "0.0E+0" rounds to 10.0, so
        // the exponent becomes 1. The mantissa is then recomputed from the final exponent.
        double mantissa = QString::number(value / std::pow(10.0, exponent), 'f', decimals).toDouble();
        if (mantissa >= std::pow(10.0, std::max(intSlots, 1)))
            exponent += std::max(intSlots, 1);
    }
    const double mantissa = value == 0 ? 0 : value / std::pow(10.0, exponent);
    int expDigits = 0;
    for (std::size_t i = exponentAt + 1; i < s.tokens.size(); ++i)
        expDigits += s.tokens[i].kind == Kind::Digit ? 1 : 0;
    QString out = formatDecimal(s, 0, exponentAt, mantissa);
    out += QLatin1Char('E');
    if (exponent < 0)
        out += QLatin1Char('-');
    else if (s.tokens[exponentAt].text == u"+")
        out += QLatin1Char('+');
    // The exponent is padded to its placeholders ("E+00" with 3 → "E+03"); E- shows a sign only
    // for negative exponents.
    out += padded(std::abs(exponent), std::max(expDigits, 1));
    // After the exponent only literals are kept; its placeholders were used only for the width.
    for (std::size_t i = exponentAt + 1; i < s.tokens.size(); ++i)
        if (s.tokens[i].kind == Kind::Literal)
            out += s.tokens[i].text;
    return out;
}

QString formatFraction(const Section &s, std::size_t slash, double value)
{
    // [whole] numerator/denominator: the numerator is the run of
    // placeholders just before the bar, the whole part any before that.
    std::size_t numBegin = slash;
    while (numBegin > 0 && s.tokens[numBegin - 1].kind == Kind::Digit)
        --numBegin;
    bool hasWhole = false;
    for (std::size_t i = 0; i < numBegin; ++i)
        hasWhole = hasWhole || s.tokens[i].kind == Kind::Digit;
    int denSlots = 0;
    qint64 fixedDen = 0;
    std::size_t denEnd = slash + 1;
    while (denEnd < s.tokens.size() && s.tokens[denEnd].kind == Kind::Digit) {
        ++denSlots;
        ++denEnd;
    }
    // A literal starting with digits right after the bar fixes the denominator. "# ?/8" with 1.3
    // rounds 0.3 × 8 to 2, giving "1 2/8".
    if (denSlots == 0 && denEnd < s.tokens.size() && s.tokens[denEnd].kind == Kind::Literal) {
        const QString &text = s.tokens[denEnd].text;
        qsizetype k = 0;
        while (k < text.size() && text[k].isDigit())
            ++k;
        fixedDen = text.left(k).toLongLong();
    }
    const double whole = hasWhole ? std::floor(value) : 0;
    const double part = value - whole;
    qint64 num = 0;
    qint64 den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::llround(part * static_cast<double>(den));
    } else {
        // Tries every denominator from 1 to 10^slots − 1, capped at 4 slots (9999). It keeps the
        // first one with a strictly smaller error, so ties go to the smaller denominator. "# ?/?"
        // with 0.75 finds 3/4 at d = 4.
        const qint64 maxDen = static_cast<qint64>(std::pow(10.0, std::clamp(denSlots, 1, 4))) - 1;
        double best = 2;
        for (qint64 d = 1; d <= maxDen; ++d) {
            const qint64 n = std::llround(part * static_cast<double>(d));
            const double error = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
            if (error < best - 1e-12) {
                best = error;
                num = n;
                den = d;
            }
        }
    }
    double wholeShown = whole;
    // A part that rounds to a whole carries into the whole number: 1.9999 under "# ?/?" gives d =
    // 1, n = 1 and is shown as "2".
    if (hasWhole && num == den) {
        wholeShown += 1;
        num = 0;
    }
    QString out;
    if (hasWhole) {
        const QString w = formatDecimal(s, 0, numBegin, wholeShown);
        // With a fraction to show, a whole part of zero is left out, so 0.75 shows "3/4" and not
        // "0 3/4". Without whole placeholders the fraction may be improper: "?/?" shows 1.5 as
        // "3/2".
        out += num == 0 ? w : (wholeShown == 0 && w.trimmed() == u"0" ? QString() : w);
        if (num == 0)
            return out;
        if (!out.isEmpty() && !out.endsWith(u' '))
            out += QLatin1Char(' ');
    }
    out += QString::number(num) + QLatin1Char('/') + QString::number(den);
    for (std::size_t i = denEnd; i < s.tokens.size(); ++i)
        if (s.tokens[i].kind == Kind::Literal && !(fixedDen > 0 && i == denEnd))
            out += s.tokens[i].text;
    return out;
}

// Formats a non-negative magnitude; negative asks for a leading minus. A date section shows a
// negative value as a minus and its general number, since it has no date.
QString formatSection(const Section &s, double value, bool negative, bool date1904)
{
    if (s.date) {
        if (negative)
            return QLatin1Char('-') + generalNumber(value);
        return formatDate(s, value, date1904);
    }
    bool hasDigits = false;
    bool general = false;
    std::size_t exponentAt = 0, slashAt = 0;
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        const Kind k = s.tokens[i].kind;
        hasDigits = hasDigits || k == Kind::Digit;
        general = general || k == Kind::General || k == Kind::Text;
        if (k == Kind::Exponent && exponentAt == 0)
            exponentAt = i;
        if (k == Kind::Slash && slashAt == 0)
            slashAt = i;
    }
    // Each % multiplies by 100 and each trailing comma divides by 1000: "0.0%" shows 0.125 as
    // "12.5%".
    double v = value * std::pow(100.0, s.percent) / std::pow(1000.0, s.scale);
    QString body;
    // With no digit placeholders, General or @ prints the general number among the literals. A
    // section of literals only, like "\"none\"", shows just its text with no sign.
    if (!hasDigits) {
        // General inside other text, or text alone (which hides the number).
        for (const Token &t : s.tokens) {
            if (t.kind == Kind::Literal)
                body += t.text;
            else if (t.kind == Kind::General || t.kind == Kind::Text)
                body += generalNumber(v);
            else if (t.kind == Kind::Percent)
                body += QLatin1Char('%');
        }
        if (!general)
            return body.trimmed();
    } else if (exponentAt > 0) {
        body = formatScientific(s, exponentAt, v);
    } else if (slashAt > 0) {
        body = formatFraction(s, slashAt, v);
    } else {
        body = formatDecimal(s, 0, s.tokens.size(), v);
    }
    // Spaces that only align the column (_) or pad a fraction are no part of the value.
    body = body.trimmed();
    // The minus is added after trimming so that alignment spaces do not end up between it and the
    // digits.
    return negative ? QLatin1Char('-') + body : body;
}

} // namespace

// The code is parsed once here; every later format call reuses these sections.
NumberFormat::NumberFormat(const QString &code) : m_sections(parseFormat(code)) {}
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat &&) noexcept = default;
NumberFormat &NumberFormat::operator=(NumberFormat &&) noexcept = default;

QString NumberFormat::format(double value, bool date1904) const
{
    // A value that is not finite, or a format with no sections, shows as a general number.
    if (!std::isfinite(value) || m_sections.empty())
        return generalNumber(value);
    const std::size_t n = m_sections.size();
    // With conditions, the first two sections are tested in order and the first match is used.
    // Otherwise the third section is used, or the last when there are fewer. A minus is added only
    // for section 0 or an unconditional fallback. "[>=100]0;0.0" shows 5 through its second
    // section as "5.0".
    if (m_sections[0].hasCondition || (n > 1 && m_sections[1].hasCondition)) {
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 2); ++i)
            if (m_sections[i].hasCondition && m_sections[i].matches(value))
                return formatSection(m_sections[i], std::fabs(value), value < 0 && i == 0, date1904);
        const std::size_t rest = n > 2 ? 2 : n - 1;
        return formatSection(m_sections[rest], std::fabs(value), value < 0 && !m_sections[rest].hasCondition, date1904);
    }
    // Without conditions, a negative value uses the second section with its magnitude and no added
    // minus, so "0;(0)" shows -5 as "(5)". Zero uses the third section when there is one, and
    // otherwise the first section shows a minus for negatives.
    if (value < 0 && n >= 2)
        return formatSection(m_sections[1], -value, false, date1904);
    if (value == 0 && n >= 3)
        return formatSection(m_sections[2], 0, false, date1904);
    return formatSection(m_sections[0], std::fabs(value), value < 0, date1904);
}

} // namespace exchange
