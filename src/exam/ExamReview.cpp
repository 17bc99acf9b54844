/*
 * Builds the answer review shown after hand-in and renders it as one HTML page. readReview walks
 * the same rows that PageSql gives the exam pages. For each question it adds the part title, the
 * group or option-list text, the options, the right letters, a verdict and the flag from
 * readReview's flagged set. filterReview narrows the list through matchesFilter, and reviewBody
 * turns a list into blocks styled by kStyle. showQuestionScript highlights one block through the
 * id that reviewElementId gives it.
 */
#include "exam/ExamReview.h"

#include "exam/ExamLog.h"
#include "exam/ExamRules.h"
#include "pages/Fragments.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <QHash>

namespace exam {

using store::Database;
using store::Statement;

namespace {

// The review's own look; the page head's classes belong to the practice pages.
constexpr const char16_t *kStyle =
    u"<style>"
    u".zr-q{background:#fff;border:1px solid #92b4cf;border-left:6px solid #92b4cf;padding:8px 12px;"
    u"margin:0 0 12px 0;font-size:16px;font-family:'Noto Sans CJK SC',sans-serif;}"
    u".zr-q.zr-right{border-left-color:#2ea44f;}"
    u".zr-q.zr-wrong{border-left-color:#e03b3b;}"
    u".zr-q.zr-open{border-left-color:#a0a8b0;}"
    u".zr-q.zr-current{box-shadow:0 0 0 3px #21aff3;}"
    u".zr-head{font-weight:bold;margin-bottom:6px;}"
    u".zr-head span{margin-right:14px;}"
    u".zr-part{color:#52697a;font-weight:normal;}"
    u".zr-right .zr-state{color:#2ea44f;}"
    u".zr-wrong .zr-state{color:#e03b3b;}"
    u".zr-open .zr-state{color:#7a848c;}"
    u".zr-flag{color:#c77800;}"
    u".zr-group{background:#f4f8fb;padding:4px 8px;margin-bottom:6px;}"
    u".zr-opt{padding:2px 4px;}"
    u".zr-opt.zr-key{color:#1d7a3a;font-weight:bold;}"
    u".zr-opt.zr-chosen{background:#fdecec;}"
    u".zr-opt.zr-key.zr-chosen{background:#e6f5ea;}"
    u".zr-answers{margin:6px 0;}"
    u".zr-answers span{margin-right:24px;}"
    u".zr-explain{border-top:1px dashed #c9dbe6;padding-top:6px;color:#33495a;}"
    u".zr-empty{color:#52697a;font-size:16px;padding:24px;}"
    u"</style>";

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Unanswered, and any value outside the enum, falls through to "zr-open".
const char16_t *stateClass(ReviewState state)
{
    switch (state) {
    case ReviewState::Right:
        return u"zr-right";
    case ReviewState::Wrong:
        return u"zr-wrong";
    case ReviewState::Unanswered:
        break;
    }
    return u"zr-open";
}

void appendItem(QString &out, const ReviewItem &item)
{
    out.append(u"<div class=\"zr-q ");
    out.append(stateClass(item.state));
    out.append(u"\" id=\"");
    out.append(reviewElementId(item.number));
    out.append(u"\"><div class=\"zr-head\"><span class=\"zr-no\">第");
    // An empty SERINO caption falls back to the LSID, so question 21 without a caption shows
    // "第21题".
    out.append(escaped(item.caption.isEmpty() ? QString::number(item.number) : item.caption));
    out.append(u"题</span><span class=\"zr-part\">");
    out.append(escaped(item.partTitle));
    out.append(u"</span><span class=\"zr-state\">");
    out.append(stateText(item.state));
    out.append(u"</span>");
    if (item.flagged)
        out.append(u"<span class=\"zr-flag\">已标记</span>");
    out.append(u"</div>");

    if (!item.groupText.isEmpty()) {
        out.append(u"<div class=\"zr-group\">");
        out.append(item.groupText);
        out.append(u"</div>");
    }
    out.append(u"<div class=\"zr-stem\">");
    out.append(item.stem);
    out.append(u"</div>");

    // Shared-option questions have no options, so their block has no option list.
    if (!item.options.isEmpty()) {
        const QString given = item.userAnswer.toUpper();
        out.append(u"<div class=\"zr-options\">");
        for (const ReviewOption &o : item.options) {
            // Same letter test as the exam pages: with the answer "ad", options A and D are
            // chosen. An option that is both key and chosen gets the green chosen background.
            const bool chosen = !o.letter.isEmpty() && given.contains(o.letter.toUpper());
            out.append(u"<div class=\"zr-opt");
            if (o.right)
                out.append(u" zr-key");
            if (chosen)
                out.append(u" zr-chosen");
            out.append(u"\">");
            out.append(escaped(o.letter));
            out.append(u"、");
            out.append(o.text);
            out.append(u"</div>");
        }
        out.append(u"</div>");
    }

    out.append(u"<div class=\"zr-answers\"><span>你的答案：<b class=\"zr-given\">");
    // readReview leaves userAnswer empty for unanswered items, so these show "未答".
    out.append(item.userAnswer.isEmpty() ? QStringLiteral("未答") : escaped(item.userAnswer));
    out.append(u"</b></span><span>正确答案：<b class=\"zr-answer\">");
    out.append(escaped(item.rightAnswer));
    out.append(u"</b></span></div><div class=\"zr-explain\"><b>解析：</b>");
    // The practice pages leave out placeholder explanations; so does the review.
    out.append(pages::explanationShown(item.explain) ? item.explain : QStringLiteral("无"));
    out.append(u"</div></div>");
}

} // namespace

// Trimming first means "  daan " also counts as no answer; "daan" is the value of the drop-down's
// first entry.
bool isNoAnswer(const QString &userAnswer)
{
    const QString a = userAnswer.trimmed();
    return a.isEmpty() || a.compare(QLatin1String("DAAN"), Qt::CaseInsensitive) == 0;
}

QSet<int> readFlaggedNumbers(Database &db)
{
    QSet<int> out;
    // Banks without ZT_EXAM_FLAG give an empty set instead of a failing query, and the Flagged
    // filter then matches nothing.
    if (!db.tableExists(QStringLiteral("ZT_EXAM_FLAG")))
        return out;
    Statement st = db.prepare(QStringLiteral("select LSID from ZT_EXAM_FLAG"));
    while (st.next())
        out.insert(static_cast<int>(st.integer(0)));
    return out;
}

QList<ReviewItem> readReview(Database &db, const QSet<int> &flagged)
{
    // If problem_type_config lists one Real_Type_id twice, the first title read wins.
    QHash<qint64, QString> partTitles; // by the kind of its question rows
    Statement parts = db.prepare(QStringLiteral("select Real_Type_id, SUBJECT_TYPE_TITLE from problem_type_config"));
    while (parts.next())
        if (!partTitles.contains(parts.integer(0)))
            partTitles.insert(parts.integer(0), parts.text(1));

    // The same statements and texts the exam pages read.
    Statement options = db.prepare(QStringLiteral(
        "select QUESTION_CODE, QUESTION_VALUE, IF_RIGHT from ICOM_Person_Machine_Answer where LEVEL_ID=?1 "
        "order by QUESTION_CODE"));
    // Each statement is prepared once and reused: every use binds, steps and calls reset before
    // the next bind.
    Statement group = db.prepare(QStringLiteral(
        "select LEVEL_VALUE from ICOM_Person_Machine where LEVEL_ID=?1 and LEVEL_TYPE=?2 order by config_id,LEVEL_CODE"));
    Statement optionList =
        db.prepare(QStringLiteral("select LEVEL_VALUE from ICOM_B_RADIO_LEVEL_TABLE where level_id = ?1"));
    QHash<QPair<int, qint64>, QString> groupTexts; // a group's text, once per group

    // The cache key is the kind and the group id, so a group shared by many questions is read
    // once. An empty result is cached too, so a missing group is queried once, although each of
    // its questions still logs a warning.
    auto groupText = [&](int kind, const QVariant &upper) -> QString {
        const QPair<int, qint64> key(kind, upper.toLongLong());
        if (const auto found = groupTexts.constFind(key); found != groupTexts.constEnd())
            return *found;
        QString text;
        // Shared-option questions take their text from the option list; the others take the group
        // row of the matching group kind, as the exam pages do.
        if (kind == store::PaperKind::SharedOptionSub) {
            optionList.bind(1, upper);
            if (optionList.next())
                text = optionList.text(0);
            optionList.reset();
        } else {
            group.bind(1, upper).bind(2, kind == store::PaperKind::SharedStemSub ? store::PaperKind::SharedStem
                                                                                  : store::PaperKind::CaseAnalysis);
            if (group.next())
                text = group.text(0);
            group.reset();
        }
        groupTexts.insert(key, text);
        return text;
    };

    QList<ReviewItem> out;
    // Rows come in PageSql's order, the order the exam pages page through, so the nth item is the
    // question that examQuestionPage shows for number n.
    Statement rows = db.prepare(PageSql());
    while (rows.next()) {
        ReviewItem item;
        item.number = static_cast<int>(rows.integer(QStringLiteral("LSID")));
        item.kind = static_cast<int>(rows.integer(QStringLiteral("LEVEL_TYPE")));
        item.caption = rows.text(QStringLiteral("SERINO"));
        item.partTitle = partTitles.value(item.kind);
        item.stem = rows.text(QStringLiteral("LEVEL_VALUE"));
        item.explain = rows.text(QStringLiteral("EXPLAIN_VALUE"));
        item.flagged = flagged.contains(item.number);

        const bool grouped = item.kind == store::PaperKind::SharedStemSub ||
                             item.kind == store::PaperKind::CaseAnalysisSub ||
                             item.kind == store::PaperKind::SharedOptionSub;
        if (grouped) {
            item.groupText = groupText(item.kind, rows.value(QStringLiteral("UPPER_LEVEL_ID")));
            if (item.groupText.isEmpty())
                qCWarning(lcExam) << "review: question" << item.number << "has no group text";
        }
        // Shared-option questions have no option rows and use the stored ANSWER. The others
        // collect right letters in QUESTION_CODE order, so right options B and E give "BE".
        if (item.kind == store::PaperKind::SharedOptionSub) {
            item.rightAnswer = rows.text(QStringLiteral("ANSWER"));
        } else {
            options.bind(1, rows.integer(QStringLiteral("LEVEL_ID")));
            while (options.next()) {
                ReviewOption o;
                o.letter = options.text(0);
                o.text = options.text(1);
                o.right = options.integer(2) == store::kRightOption;
                if (o.right)
                    item.rightAnswer.append(o.letter);
                item.options.append(o);
            }
            options.reset();
        }

        const QString given = rows.text(QStringLiteral("USER_ANSWER"));
        // IF_TRUE counts only when an answer is given: an empty or "DAAN" answer is Unanswered
        // whatever IF_TRUE holds, and userAnswer stays empty.
        if (isNoAnswer(given))
            item.state = ReviewState::Unanswered;
        else {
            item.userAnswer = given;
            item.state = rows.integer(QStringLiteral("IF_TRUE")) == store::AnswerState::Right ? ReviewState::Right
                                                                                               : ReviewState::Wrong;
        }
        out.append(item);
    }
    return out;
}

bool matchesFilter(const ReviewItem &item, ReviewFilter filter)
{
    switch (filter) {
    case ReviewFilter::All:
        return true;
    case ReviewFilter::Wrong:
        return item.state == ReviewState::Wrong;
    case ReviewFilter::Unanswered:
        return item.state == ReviewState::Unanswered;
    case ReviewFilter::Flagged:
        return item.flagged;
    }
    // Filter values outside the enum match nothing.
    return false;
}

QList<ReviewItem> filterReview(const QList<ReviewItem> &items, ReviewFilter filter)
{
    QList<ReviewItem> out;
    for (const ReviewItem &item : items)
        if (matchesFilter(item, filter))
            out.append(item);
    return out;
}

QString stateText(ReviewState state)
{
    switch (state) {
    case ReviewState::Right:
        return QStringLiteral("答对");
    case ReviewState::Wrong:
        return QStringLiteral("答错");
    case ReviewState::Unanswered:
        break;
    }
    return QStringLiteral("未答");
}

QString reviewElementId(int number)
{
    return QStringLiteral("review_") + QString::number(number);
}

// The style leads the body even for an empty list, so the empty text keeps its zr-empty look.
QString reviewBody(const QList<ReviewItem> &items, const QString &emptyText)
{
    QString out = QString::fromUtf16(kStyle);
    if (items.isEmpty()) {
        out.append(u"<div class=\"zr-empty\">");
        out.append(escaped(emptyText));
        out.append(u"</div>");
        return out;
    }
    for (const ReviewItem &item : items)
        appendItem(out, item);
    return out;
}

// One expression whose value is the function's result. It clears zr-current from every element,
// then returns false when no element has the id, or else marks the element, scrolls to it and
// returns true. jsStringLiteral quotes the id as a script string.
QString showQuestionScript(int number)
{
    return QStringLiteral("(function(){var old=document.querySelectorAll('.zr-current');"
                          "for(var i=0;i<old.length;++i)old[i].classList.remove('zr-current');"
                          "var e=document.getElementById(") +
           pages::jsStringLiteral(reviewElementId(number)) +
           QStringLiteral(");if(!e)return false;e.classList.add('zr-current');e.scrollIntoView();return true;})()");
}

} // namespace exam
