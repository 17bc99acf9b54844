/*
 * Builds the statistics page and its exports from the readings declared in Stats.h. gatherStats
 * collects one StatsReport for a range. statsTables turns the report into named tables, csvBytes
 * writes any one of them as a spreadsheet file, and statsPageText renders the same tables into one
 * HTML page that also carries a JSON block and a drawing script for the charts. Because the page
 * and the exported files are made from the same tables, they show the same cells. The section,
 * table and canvas ids built here are the names the style sheet and the script select by, so a
 * renamed id must change in all three places.
 */
#include "study/StatsPage.h"

#include "store/Database.h"
#include "study/StudyLog.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace study {

namespace {

// The one day form used by every table cell, chart label and lead, year first so the text sorts in
// date order.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The share of the full score that passes. Every pass line in the tables, leads and chart data is
// derived from it, while the script's legend states the same share in its own fixed text.
constexpr double kPassShare = 0.6;
// How many chapters the bar chart draws at most. statsPageText passes it to the script as
// chapterRows and adds a note under the chart when the table has more chapters.
constexpr int kChapterChartRows = 30;

QString dayText(const QDate &day)
{
    return day.toString(kDayFormat);
}

// Cents as scores are written: 7800 → "78", 2006 → "20.06", 1250 → "12.5".
QString pointsText(qint64 cents)
{
    // Prints two fixed decimals first, then cuts trailing zeros and a bare point: 1250 gives
    // "12.50" and then "12.5", and 0 gives "0.00" and then "0". The loop stops at the point, so a
    // whole number such as 10000 keeps its own zeros: "100.00" becomes "100.", then "100".
    QString out = QString::number(static_cast<double>(cents) / 100.0, 'f', 2);
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

// A forecast's points: one decimal, a whole number without it ("72", "72.4").
QString scoreText(double points)
{
    // Rounds to tenths before choosing how many decimals to print. So 72.96 becomes 73.0 and
    // prints as "73", while 72.44 becomes 72.4 and prints with its decimal.
    const double tenths = std::round(points * 10.0) / 10.0;
    return QString::number(tenths, 'f', std::fmod(tenths, 1.0) == 0.0 ? 0 : 1);
}

QString secondsText(double seconds)
{
    // Rounds to tenths. The decimal count is taken from the unrounded value, so an exact whole
    // number such as 45 prints as "45", and every other value prints with one decimal.
    return QString::number(std::round(seconds * 10.0) / 10.0, 'f', seconds == std::floor(seconds) ? 0 : 1);
}

// A share as a table cell: empty without a whole, so a spreadsheet reads
// the column as numbers.
QString shareCell(qint64 part, qint64 whole)
{
    // A whole of zero gives an empty cell, which the page's style sheet draws as a dash.
    return whole > 0 ? percentText(part, whole) : QString();
}

// A part's title without its explanation in brackets: "A1型题（单句型最佳选择题）"
// → "A1型题", so a table of parts fits the page.
QString shortTitle(const QString &title)
{
    // Cuts at the first full-width bracket, then at the first ASCII bracket, and trims the rest. A
    // title that starts with a bracket would leave nothing, so in that case the whole title is
    // kept.
    const QString head = title.section(QStringLiteral("（"), 0, 0).section(QLatin1Char('('), 0, 0).trimmed();
    return head.isEmpty() ? title : head;
}

// The titles of the exam parts over every hand-in, in order of first use.
QStringList partTitles(const ExamFigures &exams)
{
    // Parts are matched by short title, so two parts whose titles differ only in their bracketed
    // explanation share one column. Columns follow the order in which each short title first
    // appears, earliest hand-in first.
    QStringList out;
    for (const ExamRecord &e : exams.handIns)
        for (const ExamPartScore &p : e.parts)
            if (!out.contains(shortTitle(p.title)))
                out.append(shortTitle(p.title));
    return out;
}

std::optional<qint64> partScore(const ExamRecord &e, const QString &title)
{
    // Returns the first part of the hand-in whose short title matches. nullopt means the hand-in
    // had no such part; the table shows that as an empty cell and the chart as a gap.
    for (const ExamPartScore &p : e.parts)
        if (shortTitle(p.title) == title)
            return p.scoreCents;
    return std::nullopt;
}

} // namespace

// The range's name as the window shows it. It is also appended to the names of the tables that
// follow the range.
QString rangeName(StatsRange range)
{
    switch (range) {
    case StatsRange::Month:
        return QStringLiteral("近30天");
    case StatsRange::HalfYear:
        return QStringLiteral("近6个月");
    case StatsRange::All:
        return QStringLiteral("全部");
    }
    // Reached only for a value outside the enum's three members.
    return QString();
}

QDate rangeStart(StatsRange range, const QDate &today, const QList<DayTotal> &allDays)
{
    switch (range) {
    case StatsRange::Month:
        // Thirty days counting today: today and the 29 days before it.
        return today.addDays(-29);
    case StatsRange::HalfYear:
        // Goes back to this week's Monday (dayOfWeek is 1 on Monday), then 25 weeks further, so
        // the range is 26 whole weeks starting on a Monday. Example: on a Wednesday, dayOfWeek is
        // 3, so two days back, then another 175 days.
        return today.addDays(-(today.dayOfWeek() - 1)).addDays(-7 * 25);
    case StatsRange::All:
        // allDays is oldest first, so the first day not after today is the earliest day with
        // answers. Days dated after today are skipped. With no such day the range is today alone.
        for (const DayTotal &d : allDays)
            if (d.day <= today)
                return d.day;
        return today;
    }
    return today;
}

StatsReport gatherStats(store::Database &db, const ScheduleRules &rules, const QDate &today, StatsRange range,
                        const ExamFigures &exams)
{
    StatsReport r;
    r.today = today;
    r.range = range;
    QElapsedTimer timer;
    timer.start();
    // Every day is read once with no bounds. The range totals, the answers dated in the future and
    // the streak are all taken from this one list.
    const QList<DayTotal> all = dayTotals(db);
    // The timer is never restarted, so each elapsed value is cumulative, and the log line below
    // takes differences between them.
    const qint64 daysMs = timer.elapsed();
    r.from = rangeStart(range, today, all);
    for (const DayTotal &d : all) {
        // Days after today can only come from a clock that was set ahead. They are counted apart
        // and reported on the page, and never enter the range's totals.
        if (d.day > today) {
            r.futureAnswers += d.answers;
        } else if (d.day >= r.from) {
            r.days.append(d);
            r.answers += d.answers;
            r.rightAnswers += d.right;
        }
    }
    // The streak is worked out from every day, not only the days in the range, so a range shorter
    // than the streak does not cut it short.
    r.streak = practiceStreak(all, today);
    r.chapters = chapterTotals(db);
    const qint64 chaptersMs = timer.elapsed();
    r.exams = exams;
    // Besides its result, outlook fills r.forecast with the due counts per day, starting today.
    // The review table and the review chart both read that list.
    r.outlook = outlook(db, rules, today, &r.forecast, kForecastDays);
    const qint64 reviewMs = timer.elapsed();
    // The pace range ends at today, so answers dated after today are left out here as well.
    r.pace = paceRows(db, r.from, today);
    qCDebug(lcStudy) << "statistics read: days" << daysMs << "ms, chapters" << chaptersMs - daysMs << "ms, review"
                     << reviewMs - chaptersMs << "ms, pace" << timer.elapsed() - reviewMs << "ms";
    // Without a paper question count the budget stays 0, and every reader of budgetSeconds takes 0
    // to mean there is no budget.
    if (exams.paperQuestions > 0)
        r.budgetSeconds = exams.paperMinutes * 60.0 / exams.paperQuestions;
    r.examDay = rules.examDay;
    r.scoreForecasts = keptForecasts(db);
    // Part forecasts are read only for the study day of the last kept forecast, and only when at
    // least one forecast is kept.
    if (!r.scoreForecasts.isEmpty())
        r.partForecasts = keptForecastParts(db, r.scoreForecasts.constLast().studyDay);
    return r;
}

QList<StatsTable> statsTables(const StatsReport &r)
{
    QList<StatsTable> out;

    // The tables that follow the range say it in their names (and so in
    // their files' names).
    const QString range = rangeName(r.range);
    // A table is an id, a name, headings and rows. The id names the HTML table and the data keys;
    // the name carries the range. These rows run newest day first, the reverse of r.days.
    StatsTable activity{QStringLiteral("activity"), QStringLiteral("每日作答-") + range,
                        {QStringLiteral("日期"), QStringLiteral("作答"), QStringLiteral("答对"), QStringLiteral("正确率")},
                        {}};
    for (auto it = r.days.crbegin(); it != r.days.crend(); ++it)
        activity.rows.append({dayText(it->day), QString::number(it->answers), QString::number(it->right),
                              shareCell(it->right, it->answers)});
    out.append(activity);

    // Rows keep the syllabus order of r.chapters. statsPageText builds its row attributes from the
    // same list in the same order, so row i of this table and attribute list i describe the same
    // chapter.
    StatsTable chapters{QStringLiteral("chapters"), QStringLiteral("章节"),
                        {QStringLiteral("科目"), QStringLiteral("章节"), QStringLiteral("题数"), QStringLiteral("已做"),
                         QStringLiteral("已做比例"), QStringLiteral("最近一次答对"), QStringLiteral("正确率")},
                        {}};
    // For the share answered, answered is capped at the question count, so a chapter that lost
    // questions after they were answered shows at most 100%. The share right is taken over the
    // answered questions.
    for (const ChapterTotal &c : r.chapters.chapters)
        chapters.rows.append({c.part, c.title, QString::number(c.questions), QString::number(c.answered),
                              shareCell(std::min(c.answered, c.questions), c.questions), QString::number(c.right),
                              shareCell(c.right, c.answered)});
    out.append(chapters);

    const QStringList parts = partTitles(r.exams);
    StatsTable exams{QStringLiteral("exams"), QStringLiteral("模拟考试"),
                     {QStringLiteral("交卷时间"), QStringLiteral("用时（分钟）"), QStringLiteral("总分"),
                      QStringLiteral("满分"), QStringLiteral("及格线")},
                     {}};
    // The fixed columns come first, then one column per part title from partTitles. Each row below
    // appends one cell per title in that same order, empty where the hand-in lacks the part.
    exams.headings += parts;
    for (const ExamRecord &e : r.exams.handIns) {
        QStringList row{e.handedInAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QString::number(e.minutesUsed),
                        pointsText(e.scoreCents), pointsText(e.totalCents),
                        pointsText(std::llround(static_cast<double>(e.totalCents) * kPassShare))};
        for (const QString &title : parts) {
            const std::optional<qint64> score = partScore(e, title);
            row.append(score ? pointsText(*score) : QString());
        }
        exams.rows.append(row);
    }
    out.append(exams);

    StatsTable forecasts{QStringLiteral("score-forecast"), QStringLiteral("考试预测"),
                         {QStringLiteral("学习日"), QStringLiteral("考试日期"), QStringLiteral("预计得分"),
                          QStringLiteral("80%区间下限"), QStringLiteral("80%区间上限"), QStringLiteral("满分"),
                          QStringLiteral("及格线")},
                         {}};
    // One row per kept forecast, every point value printed through scoreText, with the pass line
    // derived from the paper's points.
    for (const KeptForecast &f : r.scoreForecasts)
        forecasts.rows.append({dayText(f.studyDay), dayText(f.examDay), scoreText(f.expected), scoreText(f.low),
                               scoreText(f.high), scoreText(f.paperPoints), scoreText(f.paperPoints * kPassShare)});
    out.append(forecasts);

    StatsTable forecastParts{QStringLiteral("forecast-parts"), QStringLiteral("考试预测-各部分"),
                     {QStringLiteral("部分"), QStringLiteral("分值"), QStringLiteral("预计得分"), QStringLiteral("预计得分率")},
                     {}};
    for (const KeptPart &p : r.partForecasts)
        forecastParts.rows.append({p.title, scoreText(p.points), scoreText(p.expected),
                           p.points > 0 ? QStringLiteral("%1%").arg(std::lround(100.0 * p.expected / p.points))
                                        : QStringLiteral("—")});
    out.append(forecastParts);

    StatsTable review{QStringLiteral("review"), QStringLiteral("复习预测"),
                      {QStringLiteral("日期"), QStringLiteral("到期题数")},
                      {}};
    // Row i is today plus i days, following the order in which outlook filled r.forecast.
    for (qsizetype i = 0; i < r.forecast.size(); ++i)
        review.rows.append({dayText(r.today.addDays(i)), QString::number(r.forecast.at(i))});
    out.append(review);

    StatsTable pace{QStringLiteral("pace"), QStringLiteral("答题速度-") + range,
                    {QStringLiteral("题型"), QStringLiteral("计时作答"), QStringLiteral("中位用时（秒）"),
                     QStringLiteral("考试每题可用（秒）")},
                    {}};
    // The budget column repeats one value on every row, or stays empty when there is no budget.
    for (const PaceRow &p : r.pace)
        pace.rows.append({kindName(p.kind), QString::number(p.answers), secondsText(p.medianSeconds),
                          r.budgetSeconds > 0 ? secondsText(r.budgetSeconds) : QString()});
    out.append(pace);
    return out;
}

// Writes the headings and then the rows as comma-separated lines ending in CR LF. The output
// starts with the UTF-8 byte order mark, so a spreadsheet reads the Chinese text as UTF-8.
QByteArray csvBytes(const StatsTable &table)
{
    auto cell = [](const QString &text) {
        QString t = text;
        // A leading =, +, - or @ would be taken for a formula by a
        // spreadsheet; a quote mark in front keeps it text.
        if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.front()) && t != QStringLiteral("—"))
            t.prepend(QLatin1Char('\''));
        // The comparison with text is true exactly when a quote mark was just put in front, so
        // such a cell is always quoted. Example: -3 becomes '-3 and is then written inside double
        // quotes, with any inner quotes doubled.
        if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
            t.contains(QLatin1Char('\r')) || t != text) {
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            t = QLatin1Char('"') + t + QLatin1Char('"');
        }
        return t;
    };
    QString text;
    auto line = [&](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted.append(cell(c));
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(table.headings);
    for (const QStringList &row : table.rows)
        line(row);
    // These three bytes are the UTF-8 byte order mark.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

QString esc(const QString &text)
{
    // Qt's escape also turns double quotes into entities, so the same call serves both attribute
    // values and cell text.
    return text.toHtmlEscaped();
}

// A link of a row's first cell: the element's id and the address it opens.
struct CellLink {
    QString id;
    QString href;
};

// Writes the table with the id t.id plus "-table", the id the style sheet and the script select
// by. Each entry of rowAttributes is a whole attribute text put on its row unchanged, so the
// caller must escape the values inside it. Rows past the end of either list get no attributes and
// no link. Headings and cells are escaped here.
QString tableHtml(const StatsTable &t, const QString &caption, const QList<QStringList> &rowAttributes = {},
                  const QList<CellLink> &firstCellLinks = {})
{
    QString out = QStringLiteral("<table id=\"%1-table\"><caption>%2</caption><thead><tr>").arg(t.id, esc(caption));
    for (const QString &h : t.headings)
        out += QStringLiteral("<th scope=\"col\">") + esc(h) + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead><tbody>");
    for (qsizetype i = 0; i < t.rows.size(); ++i) {
        out += QStringLiteral("<tr");
        for (const QString &a : rowAttributes.value(i))
            out += QLatin1Char(' ') + a;
        out += QLatin1Char('>');
        const QStringList &cells = t.rows.at(i);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // Only the first cell of a row can carry a link; a missing or empty entry leaves it
            // plain.
            const CellLink link = c == 0 ? firstCellLinks.value(i) : CellLink{};
            if (link.href.isEmpty())
                out += QStringLiteral("<td>") + esc(cells.at(c)) + QStringLiteral("</td>");
            else
                out += QStringLiteral("<td><a id=\"%1\" href=\"%2\">%3</a></td>")
                           .arg(esc(link.id), esc(link.href), esc(cells.at(c)));
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</tbody></table>");
    return out;
}

QString section(const QString &id, const QString &heading, const QString &lead, const QString &content)
{
    // The heading is escaped here, but lead and content go in as HTML, since leads carry bold
    // marks; the caller escapes any text it puts into them. The h2 gets the id plus "-heading",
    // which aria-labelledby names.
    return QStringLiteral("<section id=\"%1\" aria-labelledby=\"%1-heading\"><h2 id=\"%1-heading\">%2</h2>"
                          "<p class=\"lead\">%3</p>%4</section>")
        .arg(id, esc(heading), lead, content);
}

QString chartBox(const QString &id, int height, const QString &label)
{
    // The canvas id is id plus "-chart", the name the script's canvas() looks up. The height in
    // the box's inline style is what the script reads back as the canvas height, so boxes are not
    // measured one by one.
    return QStringLiteral("<div class=\"chart\" style=\"height:%2px\"><canvas id=\"%1-chart\" role=\"img\" "
                          "aria-label=\"%3\"></canvas></div>")
        .arg(id)
        .arg(height)
        .arg(esc(label));
}

QString emptyLine(const QString &text)
{
    // A notice that stands in place of a chart or table, styled by the empty class.
    return QStringLiteral("<p class=\"empty\">") + esc(text) + QStringLiteral("</p>");
}

QJsonObject activityData(const StatsReport &r)
{
    // Lays out one cell per calendar day from r.from to r.today, with days without answers at
    // zero, so the calendar has no holes. x counts weeks from the Monday on or before r.from, and
    // y runs from 0 for Monday to 6 for Sunday. Example: if r.from is a Wednesday, that Wednesday
    // is x 0, y 2 and the next Monday is x 1, y 0.
    const QDate weekStart = r.from.addDays(-(r.from.dayOfWeek() - 1));
    // Pointers into r.days, which outlives every use of them in this function.
    QHash<QDate, const DayTotal *> byDay;
    for (const DayTotal &d : r.days)
        byDay.insert(d.day, &d);
    QJsonArray cells;
    QJsonArray months;
    int lastMonth = -1;
    for (QDate day = r.from; day <= r.today; day = day.addDays(1)) {
        const int week = static_cast<int>(weekStart.daysTo(day) / 7);
        const DayTotal *d = byDay.value(day);
        cells.append(QJsonObject{{QStringLiteral("x"), week},
                                 {QStringLiteral("y"), day.dayOfWeek() - 1},
                                 {QStringLiteral("d"), dayText(day)},
                                 {QStringLiteral("n"), d ? d->answers : 0},
                                 {QStringLiteral("r"), d ? d->right : 0}});
        // lastMonth starts at -1, so the first day of the range always opens a month entry even in
        // mid-month. The script's labelling allows that this first entry may sit too close to the
        // next one to be named.
        if (day.month() != lastMonth) {
            lastMonth = day.month();
            months.append(QJsonObject{{QStringLiteral("x"), week}, {QStringLiteral("year"), day.year()},
                                      {QStringLiteral("month"), day.month()}});
        }
    }
    // The number of week columns: whole weeks from weekStart to today, plus one for the column
    // today stands in.
    return QJsonObject{{QStringLiteral("cells"), cells},
                       {QStringLiteral("weeks"), static_cast<int>(weekStart.daysTo(r.today) / 7) + 1},
                       {QStringLiteral("months"), months}};
}

QJsonObject examsData(const StatsReport &r)
{
    // Every array here runs parallel to r.exams.handIns, and scores are given in points, that is
    // cents divided by 100.
    QJsonArray labels;
    QJsonArray total;
    QJsonArray pass;
    QJsonArray links;
    for (const ExamRecord &e : r.exams.handIns) {
        // Two lines: the date with its year, then the time.
        labels.append(QJsonArray{e.handedInAt.toString(QStringLiteral("yyyy-MM-dd")),
                                 e.handedInAt.toString(QStringLiteral("HH:mm"))});
        // A hand-in without a positive id gets an empty link, which the script treats as no link.
        links.append(e.id > 0 ? handInAddress(e.id) : QString());
        total.append(static_cast<double>(e.scoreCents) / 100.0);
        // Rounded the same way as the table: the cents are rounded first, then turned into points.
        pass.append(std::round(static_cast<double>(e.totalCents) * kPassShare) / 100.0);
    }
    QJsonArray parts;
    for (const QString &title : partTitles(r.exams)) {
        QJsonArray values;
        for (const ExamRecord &e : r.exams.handIns) {
            const std::optional<qint64> score = partScore(e, title);
            // A null where the hand-in lacks the part; the chart's line spans such gaps.
            values.append(score ? QJsonValue(static_cast<double>(*score) / 100.0) : QJsonValue());
        }
        parts.append(QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("data"), values}});
    }
    return QJsonObject{{QStringLiteral("labels"), labels},
                       {QStringLiteral("total"), total},
                       {QStringLiteral("pass"), pass},
                       {QStringLiteral("parts"), parts},
                       {QStringLiteral("links"), links}};
}

QJsonObject scoreForecastData(const StatsReport &r)
{
    // Values are rounded to tenths, as scoreText shows them. The labels leave out the year to stay
    // short on the axis.
    QJsonArray labels;
    QJsonArray expected;
    QJsonArray low;
    QJsonArray high;
    QJsonArray pass;
    for (const KeptForecast &f : r.scoreForecasts) {
        labels.append(f.studyDay.toString(QStringLiteral("MM-dd")));
        expected.append(std::round(f.expected * 10.0) / 10.0);
        low.append(std::round(f.low * 10.0) / 10.0);
        high.append(std::round(f.high * 10.0) / 10.0);
        pass.append(std::round(f.paperPoints * kPassShare * 10.0) / 10.0);
    }
    return QJsonObject{{QStringLiteral("labels"), labels}, {QStringLiteral("expected"), expected},
                       {QStringLiteral("low"), low},       {QStringLiteral("high"), high},
                       {QStringLiteral("pass"), pass}};
}

QJsonObject reviewData(const StatsReport &r)
{
    QJsonArray labels;
    QJsonArray due;
    for (qsizetype i = 0; i < r.forecast.size(); ++i) {
        // The first label stands for today; the others give the month and day of today plus i.
        labels.append(i == 0 ? QStringLiteral("今天") : r.today.addDays(i).toString(QStringLiteral("MM-dd")));
        due.append(r.forecast.at(i));
    }
    return QJsonObject{{QStringLiteral("labels"), labels}, {QStringLiteral("due"), due}};
}

QJsonObject paceData(const StatsReport &r)
{
    // budget is 0 when there is no exam budget, and the script then draws no budget line. The
    // medians go out unrounded.
    QJsonArray labels;
    QJsonArray medians;
    for (const PaceRow &p : r.pace) {
        labels.append(kindName(p.kind));
        medians.append(p.medianSeconds);
    }
    return QJsonObject{{QStringLiteral("labels"), labels},
                       {QStringLiteral("median"), medians},
                       {QStringLiteral("budget"), r.budgetSeconds},
                       // Written as the table writes it.
                       {QStringLiteral("budgetText"), secondsText(r.budgetSeconds)}};
}

// JSON inside a script element: "<" only ever stands inside strings there,
// where its escape means the same, so no text of the bank can close the
// element.
QString scriptJson(const QJsonObject &data)
{
    // The script reads this block back with JSON.parse on the element's text.
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))
        .replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
}

// The whole style sheet, put inline into the page's head. It draws a dash in every empty cell and
// hides the chart boxes once the script marks the body as missing its charts. In print, each
// section after the first starts a new page, and a chart box follows its narrowed canvas.
const char *const kStyle = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; padding: 18px 22px 28px; background: #f3f8fb; color: #1f3b4c;
  font: 14px/1.55 "Noto Sans CJK SC", "Noto Sans", sans-serif; }
header h1 { margin: 0 0 2px; font-size: 22px; }
header p { margin: 0 0 14px; color: #6b8695; }
section { background: #fff; border: 1px solid #d3e2ea; border-radius: 10px; padding: 14px 18px 16px; margin: 0 0 16px; }
h2 { margin: 0 0 4px; font-size: 17px; padding-left: 10px; border-left: 4px solid #21aff3; line-height: 1.2; }
.lead { margin: 4px 0 10px; color: #1f3b4c; }
.lead b { color: #128ccf; font-size: 16px; }
.empty { margin: 10px 0 4px; padding: 14px 16px; border-radius: 8px; background: #f3f8fb; color: #6b8695; }
.chart { position: relative; width: 100%; margin: 6px 0 12px; }
table { border-collapse: collapse; width: 100%; font-size: 13px; }
caption { text-align: left; color: #6b8695; padding: 2px 0 6px; }
th, td { border-bottom: 1px solid #e4eef3; padding: 5px 8px; text-align: right; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; }
#chapters-table th:nth-child(2), #chapters-table td:nth-child(2) { text-align: left; white-space: normal; }
thead th { background: #eef5f9; color: #1f3b4c; font-weight: 600; }
tbody tr:nth-child(even) { background: #f8fbfd; }
td:empty::before { content: "—"; color: #9bb0bc; }
.table-box { border: 1px solid #e4eef3; border-radius: 6px; }
.tools { text-align: right; margin: -4px 0 0; }
#exams-table tbody tr[data-href] { cursor: pointer; }
#exams-table tbody tr[data-href]:hover { background: #eaf7fe; }
#exams-table a { color: #128ccf; }
button { font: inherit; font-size: 13px; color: #128ccf; background: #fff; border: 1px solid #9ed8f6;
  border-radius: 14px; padding: 2px 12px; cursor: pointer; }
button:focus-visible { outline: 2px solid #128ccf; outline-offset: 2px; }
#zt-chart-missing { color: #e04848; }
body[data-charts="missing"] .chart { display: none; }
summary { cursor: pointer; color: #128ccf; margin: 2px 0 8px; }
summary:focus-visible { outline: 2px solid #128ccf; outline-offset: 2px; }
@media print {
  body { background: #fff; padding: 0; }
  section { border: none; padding: 0; break-before: page; }
  section:first-of-type { break-before: auto; }
  .table-box { border: none; }
  .tools { display: none; }
  canvas { max-width: 100% !important; height: auto !important; }
  /* A chart narrowed to the paper keeps its shape: its box follows it. */
  .chart { height: auto !important; }
  summary { display: none; }
  tr { break-inside: avoid; }
}
)css";

// Runs once the document is parsed. It reads the JSON block statsPageText writes, wires the
// chapter sort button and the clickable hand-in rows, and then, only if the chart library defined
// Chart, draws each chart whose canvas and data key both exist. The sort reads each row's
// data-share, where -1 marks an unanswered chapter and sorts last, and restores or breaks ties by
// data-order. The chapter chart is redrawn from the first chapterRows rows in the table's current
// order. window.ztStats exposes the charts and their timings.
const char *const kScript = R"js(
// The chart library is deferred: it has run once the document is read.
document.addEventListener('DOMContentLoaded', function () {
  var data = JSON.parse(document.getElementById('zt-stats-data').textContent);
  var ink = '#1f3b4c', muted = '#6b8695', accent = '#21aff3', accentDark = '#128ccf', teal = '#169cb5',
      leaf = '#2fb97a', amber = '#f5a623', coral = '#e04848', hairline = '#e4eef3';
  var partColours = [teal, leaf, amber, '#7a6cd9', '#5c7d8f'];
  var sortButton = document.getElementById('chapters-sort');
  var chapterRows = Array.prototype.slice.call(document.querySelectorAll('#chapters-table tbody tr'));
  var started = performance.now();
  var charts = {};
  window.ztStats = { charts: charts, times: {} };
  var mark = function (name) { window.ztStats.times[name] = Math.round(performance.now() - started); };

  function sortChapters(weakestFirst) {
    var rows = chapterRows.slice();
    if (weakestFirst) {
      rows.sort(function (a, b) {
        var sa = parseFloat(a.dataset.share), sb = parseFloat(b.dataset.share);
        // Chapters never answered go last.
        if (sa !== sb) return (sa < 0 ? 1000 : sa) - (sb < 0 ? 1000 : sb);
        return parseInt(a.dataset.order, 10) - parseInt(b.dataset.order, 10);
      });
    }
    var body = document.querySelector('#chapters-table tbody');
    rows.forEach(function (r) { body.appendChild(r); });
    if (sortButton) {
      sortButton.dataset.sorted = weakestFirst ? '1' : '0';
      sortButton.textContent = weakestFirst ? '恢复大纲顺序' : '按正确率从低到高排列';
      sortButton.setAttribute('aria-pressed', weakestFirst ? 'true' : 'false');
    }
    drawChapters();
  }
  if (sortButton)
    sortButton.addEventListener('click', function () { sortChapters(sortButton.dataset.sorted !== '1'); });

  // A hand-in's row opens its score table wherever it is clicked; its link
  // takes the keyboard and a click on it goes by itself.
  Array.prototype.forEach.call(document.querySelectorAll('#exams-table tbody tr[data-href]'), function (row) {
    row.addEventListener('click', function (event) {
      if (!event.target.closest('a')) window.location.assign(row.dataset.href);
    });
  });

  if (typeof Chart === 'undefined') {
    var note = document.getElementById('zt-chart-missing');
    if (note) note.hidden = false;
    document.body.setAttribute('data-charts', 'missing');
    return;
  }
  Chart.defaults.font.family = '"Noto Sans CJK SC", "Noto Sans", sans-serif';
  Chart.defaults.font.size = 12;
  Chart.defaults.color = ink;
  Chart.defaults.animation = false;
  // Every chart is sized from one measure of the page: a chart that
  // measured its own box would lay the whole page out again each time.
  Chart.defaults.responsive = false;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.plugins.legend.labels.boxWidth = 12;
  // Label widths are judged from a few labels, not measured one by one.
  Chart.defaults.scales.category.ticks.sampleSize = 8;
  Chart.defaults.scales.linear.ticks.sampleSize = 8;

  function canvas(id) { return document.getElementById(id + '-chart'); }
  var boxWidth = 0;
  function measure() { var b = document.querySelector('.chart'); boxWidth = b ? b.clientWidth : 600; }
  measure();
  function boxHeight(c) { return parseInt(c.parentNode.style.height, 10) || 200; }
  function sized(id) {
    var c = canvas(id);
    c.setAttribute('width', boxWidth);
    c.setAttribute('height', boxHeight(c));
    return c;
  }
  var resizing = 0;
  window.addEventListener('resize', function () {
    clearTimeout(resizing);
    resizing = setTimeout(function () {
      measure();
      Object.keys(charts).forEach(function (k) { charts[k].resize(boxWidth, boxHeight(charts[k].canvas)); });
    }, 120);
  });
  function pct(part, whole) { return whole > 0 ? Math.round(100 * part / whole) + '%' : '—'; }

  // Activity: one square per day, a column per week, shaded by answers.
  if (canvas('activity') && data.activity) {
    var a = data.activity, most = 0;
    a.cells.forEach(function (c) { most = Math.max(most, c.n); });
    var shade = function (n) {
      if (n <= 0) return '#e3edf3';
      var q = n / most;
      return q <= 0.25 ? '#b9e3f9' : q <= 0.5 ? '#7ccbf4' : q <= 0.75 ? accent : '#0f79b0';
    };
    // Month labels that fit the width: every month, else every 2nd, 3rd,
    // 6th or 12th, never two closer than their text; the year on the first
    // label and wherever it changes.
    var measurer = document.createElement('canvas').getContext('2d');
    measurer.font = Chart.defaults.font.size + 'px ' + Chart.defaults.font.family;
    var monthAt = {};
    var monthTicks = function (width) {
      var perWeek = width / a.weeks, best = null;
      [1, 2, 3, 6, 12].some(function (k) {
        var candidates = a.months.filter(function (m) { return (m.month - 1) % k === 0; });
        var kept = [], year = null, end = -Infinity;
        candidates.forEach(function (m) {
          var label = (m.year !== year ? m.year + '年' : '') + m.month + '月';
          var w = measurer.measureText(label).width, centre = (m.x + 0.5) * perWeek;
          if (centre - w / 2 < end + 8) return;
          kept.push({ value: m.x, label: label });
          year = m.year;
          end = centre + w / 2;
        });
        best = kept;
        // The range's first month may start too close to the next to be named.
        return kept.length >= candidates.length - 1;
      });
      monthAt = {};
      best.forEach(function (t) { monthAt[t.value] = t.label; });
      return best.map(function (t) { return { value: t.value }; });
    };
    // Colours worked out once, not per point and draw.
    var colours = a.cells.map(function (c) { return shade(c.n); });
    // Squares of four fifths of their cell, measured on the laid-out chart:
    // a gap around each, across and down.
    var squareRadius = function (ctx) {
      var area = ctx.chart.chartArea;
      if (!area) return 2;
      return Math.max(1, Math.min(area.width / a.weeks, area.height / 7) * 0.8 / (2 * Math.SQRT1_2));
    };
    var activityCanvas = sized('activity');
    charts.activity = new Chart(activityCanvas, {
      type: 'scatter',
      data: { datasets: [{ data: a.cells, pointStyle: 'rect', borderWidth: 0, backgroundColor: colours,
        pointRadius: squareRadius, pointHoverRadius: squareRadius }] },
      options: {
        parsing: false,
        plugins: { legend: { display: false },
          tooltip: { displayColors: false, callbacks: {
            title: function (items) { return items[0].raw.d; },
            label: function (item) { return '作答 ' + item.raw.n + ' 题，正确率 ' + pct(item.raw.r, item.raw.n); } } } },
        scales: {
          x: { type: 'linear', min: -0.5, max: a.weeks - 0.5, grid: { display: false },
               afterBuildTicks: function (scale) { scale.ticks = monthTicks(scale.width || boxWidth - 60); },
               ticks: { autoSkip: false, maxRotation: 0, callback: function (v) { return monthAt[v] || ''; } } },
          y: { type: 'linear', min: -0.5, max: 6.5, reverse: true, grid: { display: false },
               afterBuildTicks: function (scale) { scale.ticks = [0, 2, 4, 6].map(function (v) { return { value: v }; }); },
               ticks: { autoSkip: false, callback: function (v) { return ['周一', '', '周三', '', '周五', '', '周日'][v] || ''; } } } } }
    });
  }

  mark('activity');
  // Chapters: the share answered and the share right, in the table's order.
  function drawChapters() {
    var c = canvas('chapters');
    if (!c || typeof Chart === 'undefined') return;
    var rows = Array.prototype.slice.call(document.querySelectorAll('#chapters-table tbody tr')).slice(0, data.chapterRows);
    var labels = [], answered = [], right = [];
    rows.forEach(function (r) {
      labels.push(r.dataset.title);
      answered.push(parseFloat(r.dataset.answered));
      right.push(parseFloat(r.dataset.share) < 0 ? null : parseFloat(r.dataset.share));
    });
    c.parentNode.style.height = (70 + 30 * rows.length) + 'px';
    if (charts.chapters) charts.chapters.destroy();
    charts.chapters = new Chart(sized('chapters'), {
      type: 'bar',
      data: { labels: labels, datasets: [
        { label: '已做比例', data: answered, backgroundColor: '#9ed8f6', borderRadius: 3 },
        { label: '正确率（最近一次作答）', data: right, backgroundColor: leaf, borderRadius: 3 }] },
      options: { indexAxis: 'y',
        plugins: { tooltip: { callbacks: { label: function (i) { return i.dataset.label + '：' + Math.round(i.raw) + '%'; } } } },
        scales: { x: { min: 0, max: 100, ticks: { callback: function (v) { return v + '%'; } }, grid: { color: hairline } },
                  y: { grid: { display: false }, ticks: { autoSkip: false,
                       callback: function (v) { var t = labels[v] || ''; return t.length > 26 ? t.slice(0, 25) + '…' : t; } } } } }
    });
  }
  drawChapters();

  mark('chapters');
  // Exams: the total and each part over time, with the pass line.
  if (canvas('exams') && data.exams) {
    var e = data.exams;
    // Many hand-ins: lines without dots or curves, which is also what keeps them quick to draw.
    var many = e.labels.length > 40, dot = function (r) { return many ? 0 : r; }, bend = many ? 0 : 0.2;
    var sets = [{ label: '总分', data: e.total, borderColor: accentDark, backgroundColor: accentDark, borderWidth: 3,
                  pointRadius: dot(3), tension: bend },
                { label: '及格线（60%）', data: e.pass, borderColor: coral, backgroundColor: coral, borderWidth: 2,
                  borderDash: [6, 4], pointRadius: 0 }];
    e.parts.forEach(function (p, i) {
      var colour = partColours[i % partColours.length];
      // With many hand-ins the parts' lines start hidden (a click on the
      // legend shows one): the total and the pass line stay readable.
      sets.push({ label: p.title, data: p.data, borderColor: colour, backgroundColor: colour, borderWidth: 1.5,
                  pointRadius: dot(2), spanGaps: true, tension: bend, hidden: many });
    });
    charts.exams = new Chart(sized('exams'), {
      type: 'line', data: { labels: e.labels, datasets: sets },
      options: { interaction: { mode: 'index', intersect: false },
                 // A click over a hand-in opens its score table.
                 onClick: function (event, items) {
                   var link = items.length ? e.links[items[0].index] : '';
                   if (link) window.location.assign(link);
                 },
                 onHover: function (event, items) {
                   event.native.target.style.cursor = items.length && e.links[items[0].index] ? 'pointer' : '';
                 },
                 scales: { y: { beginAtZero: true, grid: { color: hairline } },
                           x: { grid: { display: false }, ticks: { maxRotation: 0, autoSkipPadding: 12 } } },
                 plugins: { legend: { position: 'bottom' } } }
    });
  }

  mark('exams');
  // The exam-day forecast of each study day: its 80 % band, the expected
  // score and the pass line.
  if (canvas('score-forecast') && data.scoreForecast) {
    var f = data.scoreForecast, few = f.labels.length <= 40;
    charts.scoreForecast = new Chart(sized('score-forecast'), {
      type: 'line',
      data: { labels: f.labels, datasets: [
        { label: '', data: f.low, borderWidth: 0, pointRadius: 0, fill: false },
        { label: '80% 区间', data: f.high, borderWidth: 0, pointRadius: 0, fill: '-1',
          backgroundColor: 'rgba(33, 175, 243, 0.18)' },
        { label: '预计得分', data: f.expected, borderColor: accentDark, backgroundColor: accentDark, borderWidth: 3,
          pointRadius: few ? 3 : 0, tension: few ? 0.2 : 0 },
        { label: '及格线（60%）', data: f.pass, borderColor: coral, backgroundColor: coral, borderWidth: 2,
          borderDash: [6, 4], pointRadius: 0 }] },
      options: { interaction: { mode: 'index', intersect: false },
                 plugins: { legend: { position: 'bottom', labels: { filter: function (item) { return item.text !== ''; } } },
                            tooltip: { filter: function (item) { return item.dataset.label !== ''; } } },
                 scales: { y: { beginAtZero: true, grid: { color: hairline } },
                           x: { grid: { display: false }, ticks: { maxRotation: 0, autoSkipPadding: 8 } } } }
    });
  }

  mark('forecast');
  // Review: what falls due each day of the next thirty.
  if (canvas('review') && data.review) {
    charts.review = new Chart(sized('review'), {
      type: 'bar',
      data: { labels: data.review.labels, datasets: [{ label: '到期题数', data: data.review.due,
              backgroundColor: function (ctx) { return ctx.dataIndex === 0 ? amber : accent; }, borderRadius: 3 }] },
      options: { plugins: { legend: { display: false } },
                 scales: { y: { beginAtZero: true, ticks: { precision: 0 }, grid: { color: hairline } },
                           x: { grid: { display: false }, ticks: { maxRotation: 0, autoSkipPadding: 8 } } } }
    });
  }

  mark('review');
  // Pace: the median seconds per question against the exam's budget.
  if (canvas('pace') && data.pace) {
    var p = data.pace;
    var paceSets = [{ type: 'bar', label: '中位用时（秒）', data: p.median, backgroundColor: teal, borderRadius: 3 }];
    if (p.budget > 0)
      paceSets.push({ type: 'line', label: '考试每题可用（' + p.budgetText + ' 秒）',
                      data: p.median.map(function () { return p.budget; }), borderColor: coral, backgroundColor: coral,
                      borderDash: [6, 4], borderWidth: 2, pointRadius: 0 });
    charts.pace = new Chart(sized('pace'), {
      type: 'bar', data: { labels: p.labels, datasets: paceSets },
      options: { plugins: { legend: { position: 'bottom' } },
                 scales: { y: { beginAtZero: true, grid: { color: hairline } }, x: { grid: { display: false } } } }
    });
  }
  window.ztStats.drawMs = performance.now() - started;
  document.body.setAttribute('data-charts', 'drawn');
});
)js";

} // namespace

QString handInAddress(qint64 handInId)
{
    // The address that a hand-in's table row and chart point link to; handInOfAddress turns it
    // back into the id.
    return QStringLiteral("http://stathandin_%1/").arg(handInId);
}

qint64 handInOfAddress(const QString &address)
{
    // Accepts an id of 1 to 18 digits with no leading zero, with or without the closing slash, in
    // any letter case. Eighteen digits stay below the qint64 maximum, so toLongLong cannot
    // overflow. Any other text gives 0, and the page links only positive ids.
    static const QRegularExpression form(QStringLiteral("^http://stathandin_([1-9][0-9]{0,17})/?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(address);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString handInElementId(qint64 handInId)
{
    // The id of the link in a hand-in's first cell; the row itself gets the separate hand-in-row
    // id.
    return QStringLiteral("hand-in-%1").arg(handInId);
}

QString statsPageText(const StatsReport &r, const QString &chartScript)
{
    // chartScript is the source of the chart library; when it is empty the page has no Chart and
    // shows tables only. Each section adds its key to data only when it writes a chart box, so the
    // script finds data exactly where a canvas exists.
    const QList<StatsTable> tables = statsTables(r);
    // Returns a copy of the table with that id, or an empty table when no table has it.
    auto table = [&tables](const QString &id) {
        for (const StatsTable &t : tables)
            if (t.id == id)
                return t;
        return StatsTable{};
    };
    QJsonObject data;
    QString body;

    // Activity
    {
        // The numbers go into the lead as they are; only the range name, which is text, is
        // escaped.
        const QString lead =
            r.answers > 0 ? QStringLiteral("%1作答 <b>%2</b> 次，答对 %3（%4），连续学习 <b>%5</b> 天。")
                                .arg(esc(rangeName(r.range)))
                                .arg(r.answers)
                                .arg(r.rightAnswers)
                                .arg(percentText(r.rightAnswers, r.answers))
                                .arg(r.streak)
                          : QStringLiteral("%1还没有作答记录。").arg(esc(rangeName(r.range)));
        QString content;
        // With no answers in the range there is no chart, no table and no activity key in the
        // data.
        if (r.answers > 0) {
            data.insert(QStringLiteral("activity"), activityData(r));
            // A day per row makes a long table: it opens on request.
            content = chartBox(QStringLiteral("activity"), 190, QStringLiteral("每日作答日历")) +
                      QStringLiteral("<details id=\"activity-days\"><summary>逐日数据（%1 天）</summary>"
                                     "<div class=\"table-box\">")
                          .arg(r.days.size()) +
                      tableHtml(table(QStringLiteral("activity")), QStringLiteral("有作答的日子，新近的在前")) +
                      QStringLiteral("</div></details>");
        } else {
            content = emptyLine(QStringLiteral("在章节练习、复习或模拟考试中作答后，这里会按天显示作答题数和正确率，"
                                               "颜色越深表示当天做题越多。"));
        }
        // Answers dated after today are shown only as this count, since the calendar stops at
        // today.
        if (r.futureAnswers > 0)
            content += QStringLiteral("<p class=\"empty\">另有 %1 次作答记在今天以后的日期（电脑时间曾被调快），"
                                      "未计入日历。</p>")
                           .arg(r.futureAnswers);
        body += section(QStringLiteral("activity"), QStringLiteral("每日作答"), lead, content);
    }

    // Chapters
    {
        const StatsTable t = table(QStringLiteral("chapters"));
        qint64 questions = 0;
        qint64 answered = 0;
        QList<QStringList> attributes;
        int order = 0;
        for (const ChapterTotal &c : r.chapters.chapters) {
            questions += c.questions;
            answered += std::min(c.answered, c.questions);
            // -1 marks a chapter with no answers: the script sorts it last and draws no right bar
            // for it. Two decimals are enough for both sorting and the bars.
            const double share = c.answered > 0 ? 100.0 * static_cast<double>(c.right) / static_cast<double>(c.answered) : -1.0;
            // The share answered is capped at 100, matching the cap the table applies.
            const double done = c.questions > 0
                                    ? std::min(100.0, 100.0 * static_cast<double>(c.answered) / static_cast<double>(c.questions))
                                    : 0.0;
            attributes.append({QStringLiteral("data-order=\"%1\"").arg(order++),
                               QStringLiteral("data-share=\"%1\"").arg(share, 0, 'f', 2),
                               QStringLiteral("data-answered=\"%1\"").arg(done, 0, 'f', 2),
                               // The subject too: two subjects may each have a "第一章".
                               QStringLiteral("data-title=\"%1\"").arg(esc(c.part.isEmpty() ? c.title : c.part + QStringLiteral(" · ") + c.title))});
        }
        // The overall share answered sums the capped per-chapter counts, so it agrees with the
        // chapters' own shares.
        QString lead = QStringLiteral("题库 %1 章、%2 题，已做 <b>%3</b>。")
                           .arg(r.chapters.chapters.size())
                           .arg(questions)
                           .arg(percentText(answered, questions));
        if (r.chapters.unplaced > 0)
            lead += QStringLiteral("另有 %1 道已不在题库中的题目的作答未计入。").arg(r.chapters.unplaced);
        QString content;
        if (r.chapters.chapters.isEmpty()) {
            content = emptyLine(QStringLiteral("题库里还没有可以判分的章节。"));
        } else {
            // Without a single answered question, the sort button, the chart and chapterRows are
            // all left out and a notice takes their place; the table is still shown.
            if (answered > 0) {
                data.insert(QStringLiteral("chapterRows"), kChapterChartRows);
                content += QStringLiteral("<div class=\"tools\"><button type=\"button\" id=\"chapters-sort\" "
                                          "data-sorted=\"0\" aria-pressed=\"false\">按正确率从低到高排列</button></div>");
                content += chartBox(QStringLiteral("chapters"), 200, QStringLiteral("各章节已做比例与正确率"));
                if (r.chapters.chapters.size() > kChapterChartRows)
                    content += QStringLiteral("<p class=\"lead\">图中是表中前 %1 个章节。</p>").arg(kChapterChartRows);
            } else {
                content += emptyLine(QStringLiteral("练习后，这里会显示每一章做了多少、最近一次答对了多少。"));
            }
            content += QStringLiteral("<div class=\"table-box\">") +
                       tableHtml(t, QStringLiteral("按大纲顺序；正确率按每题最近一次作答计"), attributes) +
                       QStringLiteral("</div>");
        }
        body += section(QStringLiteral("chapters"), QStringLiteral("章节掌握"), lead, content);
    }

    // Exams
    {
        QString lead;
        QString content;
        if (r.exams.handIns.isEmpty()) {
            lead = QStringLiteral("还没有交过卷。");
            content = emptyLine(QStringLiteral("每次模拟考试交卷后，总分、各部分得分和用时会显示在这里，并与及格线（满分的 60%）对比。"));
        } else {
            const ExamRecord &last = r.exams.handIns.constLast();
            // The multi-argument arg fills %2 to %4 in one pass, so a score's text can never be
            // read as a later placeholder.
            lead = QStringLiteral("共交卷 %1 次，最近一次 <b>%2</b> 分（满分 %3，及格线 %4），用时 %5 分钟。")
                       .arg(r.exams.handIns.size())
                       .arg(pointsText(last.scoreCents), pointsText(last.totalCents),
                            pointsText(std::llround(static_cast<double>(last.totalCents) * kPassShare)))
                       .arg(last.minutesUsed);
            lead += QStringLiteral("点击某次交卷（图中的点或表中的行）可查看它的成绩表和答题回顾。");
            data.insert(QStringLiteral("exams"), examsData(r));
            QList<QStringList> attributes;
            QList<CellLink> links;
            // Attributes and links are built in hand-in order, matching the exams table's rows. A
            // hand-in without a positive id gets neither, so its row is plain and cannot be
            // clicked.
            for (const ExamRecord &e : r.exams.handIns) {
                const QString href = e.id > 0 ? handInAddress(e.id) : QString();
                attributes.append(href.isEmpty() ? QStringList{}
                                                 : QStringList{QStringLiteral("id=\"hand-in-row-%1\"").arg(e.id),
                                                               QStringLiteral("data-href=\"%1\"").arg(esc(href))});
                links.append({e.id > 0 ? handInElementId(e.id) : QString(), href});
            }
            content = chartBox(QStringLiteral("exams"), 260, QStringLiteral("历次模拟考试成绩")) +
                      QStringLiteral("<div class=\"table-box\">") +
                      tableHtml(table(QStringLiteral("exams")), QStringLiteral("历次交卷，早的在前"), attributes, links) +
                      QStringLiteral("</div>");
        }
        body += section(QStringLiteral("exams"), QStringLiteral("模拟考试"), lead, content);
    }

    // The exam-day score forecast over the study days
    {
        QString lead;
        QString content;
        // Three cases: no exam date, an exam date but no kept forecast, or forecasts to chart. The
        // part table is added only when part forecasts were read.
        if (!r.examDay.isValid()) {
            lead = QStringLiteral("还没有设置考试日期。");
            content = emptyLine(QStringLiteral("在首页设置考试日期后，每个学习日会记下考试日的预计得分，这里按天显示它与及格线的对比。"));
        } else if (r.scoreForecasts.isEmpty()) {
            lead = QStringLiteral("还没有考试得分的预测。");
            content = emptyLine(QStringLiteral("首页的今日计划会记下当天对考试日得分的预测，之后每个学习日记一次。"));
        } else {
            const KeptForecast &last = r.scoreForecasts.constLast();
            lead = QStringLiteral("%1 预测考试日（%2）得分 <b>%3</b> 分，80% 的可能在 %4–%5 分之间；满分 %6，及格线 %7。")
                       .arg(dayText(last.studyDay), dayText(last.examDay), scoreText(last.expected),
                            scoreText(last.low), scoreText(last.high), scoreText(last.paperPoints),
                            scoreText(last.paperPoints * kPassShare));
            data.insert(QStringLiteral("scoreForecast"), scoreForecastData(r));
            content = chartBox(QStringLiteral("score-forecast"), 240, QStringLiteral("每个学习日预测的考试得分与及格线")) +
                      QStringLiteral("<div class=\"table-box\">") +
                      tableHtml(table(QStringLiteral("score-forecast")), QStringLiteral("每个学习日一次预测，早的在前")) +
                      QStringLiteral("</div>");
            if (!r.partForecasts.isEmpty())
                content += tableHtml(table(QStringLiteral("forecast-parts")),
                                     QStringLiteral("%1 的预测，各部分预计得分").arg(dayText(last.studyDay)));
        }
        body += section(QStringLiteral("score-forecast"), QStringLiteral("考试预测"), lead, content);
    }

    // Review
    {
        // value(0) gives 0 when the forecast list is empty.
        QString lead = QStringLiteral("今天待复习 <b>%1</b> 题。").arg(r.forecast.value(0));
        // A retention figure is worded for an exam today or for an exam some days away. Without a
        // figure, a negative daysToExam adds a prompt to set the exam date.
        if (r.outlook.examRetention && r.outlook.examToday)
            lead += QStringLiteral("今天考试，按现在的复习安排，预计掌握 <b>%1%</b>。")
                        .arg(std::lround(*r.outlook.examRetention * 100.0));
        else if (r.outlook.examRetention)
            lead += QStringLiteral("距考试 %1 天，按现在的复习安排，考试日预计掌握 <b>%2%</b>。")
                        .arg(r.outlook.daysToExam)
                        .arg(std::lround(*r.outlook.examRetention * 100.0));
        else if (r.outlook.daysToExam < 0)
            lead += QStringLiteral("在首页设置考试日期后，这里会预计考试日的掌握程度。");
        QString content;
        // With nothing scheduled, a notice replaces the review chart and table, and no review key
        // goes into the data.
        if (r.outlook.scheduled == 0) {
            content = emptyLine(QStringLiteral("答错或收藏的题目会按记忆规律安排复习；未来 30 天每天要复习多少题会显示在这里。"));
        } else {
            data.insert(QStringLiteral("review"), reviewData(r));
            content = chartBox(QStringLiteral("review"), 200, QStringLiteral("未来30天每天到期的复习题数")) +
                      QStringLiteral("<div class=\"table-box\">") +
                      tableHtml(table(QStringLiteral("review")), QStringLiteral("今天起 30 天，每天到期的题数")) +
                      QStringLiteral("</div>");
        }
        body += section(QStringLiteral("review"), QStringLiteral("复习预测"), lead, content);
    }

    // Pace
    {
        // The lead gives a budget only when gatherStats could work one out from the paper's
        // minutes and question count.
        QString lead = r.budgetSeconds > 0
                           ? QStringLiteral("考试 %1 分钟 %2 题，每题可用 <b>%3</b> 秒。")
                                 .arg(r.exams.paperMinutes)
                                 .arg(r.exams.paperQuestions)
                                 .arg(secondsText(r.budgetSeconds))
                           : QStringLiteral("抽过一次模拟试卷后，这里会给出考试时每题可用的时间。");
        QString content;
        if (r.pace.isEmpty()) {
            content = emptyLine(QStringLiteral("%1在练习和复习中作答后，这里会显示每种题型每题用时的中位数。")
                                    .arg(rangeName(r.range)));
        } else {
            data.insert(QStringLiteral("pace"), paceData(r));
            content = chartBox(QStringLiteral("pace"), 220, QStringLiteral("各题型每题用时中位数")) +
                      tableHtml(table(QStringLiteral("pace")),
                                QStringLiteral("%1，练习与复习中计时的作答").arg(rangeName(r.range)));
        }
        body += section(QStringLiteral("pace"), QStringLiteral("答题速度"), lead, content);
    }

    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                  "<title>学习统计</title>");
    // Fetched while the page's text is read, run before the drawing script.
    if (!chartScript.isEmpty())
        page += QStringLiteral("<script defer src=\"%1\"></script>").arg(esc(chartScript));
    page += QStringLiteral("<style>");
    page += QString::fromUtf8(kStyle);
    // The body starts as pending; the script sets it to missing or drawn, and the style sheet
    // hides the chart boxes on missing.
    page += QStringLiteral("</style></head><body data-charts=\"pending\"><header><h1>学习统计</h1><p>统计至 %1 · 范围：%2"
                           "</p><p id=\"zt-chart-missing\" hidden>图表组件缺失，只显示表格。</p></header><main>")
                .arg(dayText(r.today), esc(rangeName(r.range)));
    page += body;
    // The data block comes after main, so it is in place when the script runs. Its JSON type keeps
    // the browser from running it.
    page += QStringLiteral("</main><script id=\"zt-stats-data\" type=\"application/json\">") + scriptJson(data) +
            QStringLiteral("</script>");
    // The drawing script is inline and not deferred, but it acts only on DOMContentLoaded, which
    // comes after the deferred chart library has run.
    page += QStringLiteral("<script>") + QString::fromUtf8(kScript) + QStringLiteral("</script></body></html>");
    return page;
}

} // namespace study
