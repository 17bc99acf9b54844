/*
 * Holds the exam's paging and part rules and stores answers in the paper table. PageSql and
 * CountSql share one level_type filter, which SaveAnswer and storedAnswer repeat, so positions and
 * saved rows refer to the same rows. readPartBounds turns per-kind counts into cumulative part
 * ends and open counts. PartCheck uses these to refuse or announce a move between positions, and
 * it records notices already shown in the caller's NoticeFlags.
 */
#include "exam/ExamRules.h"

#include "exam/ExamLog.h"
#include "store/Codes.h"
#include "store/Database.h"

namespace exam {

using store::Database;
using store::Statement;

namespace {

// Returns the first column of the first row, or 0 when the query gives no row.
int countOf(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

} // namespace

QString PageSql()
{
    return QStringLiteral("select * from ICOM_Person_Machine where level_type <>3 and level_type <>7  and level_type <>8");
}

QString CountSql()
{
    return QStringLiteral(
        "select count(*) from ICOM_Person_Machine where level_type <>3 and level_type <>7  and level_type <>8");
}

// Example: pageQuery(4, 1) appends " limit 4,1", which skips four rows and returns the fifth.
QString pageQuery(qint64 offset, int count)
{
    return PageSql() + QStringLiteral(" limit ") + QString::number(offset) + QStringLiteral(",") +
           QString::number(count);
}

int ProblemTotal(Database &db)
{
    return countOf(db, CountSql());
}

int PageCount(Database &db)
{
    // Integer division drops a partial page: with 25 questions and a page size of 10 this would
    // give 2.
    return ProblemTotal(db) / kPageSize;
}

// Returns an offset and the new current number. With currentNo 3, Next gives 3·kPageSize and 4,
// Prev gives 1·kPageSize and 2, and First gives 0 and 1. Goto's offset is currentNo − 1, without
// the page size.
PagingStep pagingStep(Paging op, int currentNo)
{
    switch (op) {
    case Paging::First:
        return {0, 1};
    case Paging::Goto:
        return {currentNo - 1, currentNo};
    case Paging::Prev:
        return {qint64(currentNo - 2) * kPageSize, currentNo - 1};
    case Paging::Next:
        break;
    }
    return {qint64(currentNo) * kPageSize, currentNo + 1};
}

PartBounds readPartBounds(Database &db)
{
    // The kinds' order sets the parts' order, and each end is a running total: counts 10, 5, 5, 8
    // give ends 10, 15, 20, 28. open counts the rows of each kind whose IF_TRUE is 0.
    static constexpr std::array<int, 4> kKinds{store::PaperKind::Single, store::PaperKind::SharedOptionSub,
                                               store::PaperKind::SharedStemSub, store::PaperKind::CaseAnalysisSub};
    Statement count = db.prepare(QStringLiteral("select count(*) from ICOM_Person_Machine where LEVEL_TYPE = ?1"));
    Statement open =
        db.prepare(QStringLiteral("select count(*) from ICOM_Person_Machine where IF_TRUE = 0 and LEVEL_TYPE = ?1"));
    PartBounds b;
    int end = 0;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        count.bind(1, kKinds[i]);
        end += count.next() ? static_cast<int>(count.integer(0)) : 0;
        count.reset();
        b.end[i] = end;
        open.bind(1, kKinds[i]);
        b.open[i] = open.next() ? static_cast<int>(open.integer(0)) : 0;
        open.reset();
    }
    return b;
}

QString noticeText(Notice notice)
{
    switch (notice) {
    case Notice::Part2:
        return QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r"
                              "共用备选答案（每个提问有1个得分点）：以下每\r道考题有2-5个提问，每道考题从五个共用备选答\r"
                              "案中选择一个最佳答案。");
    case Notice::Part3:
        return QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r"
                              "共用题干单选题：（每个提问有1个得分点）：以下每道考题有2~6个提问，"
                              "每个提问有五个备选答案，请选择一个最佳答案。");
    case Notice::Part4:
        break;
    }
    return QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r"
                          "案例分析题：请从11个案例中任选8个案例作答。每个案例至少有3个提问，每个提问有6~12个备选答案，"
                          "其中正确答案有1个或几个，每选择一个正确答案得1个得分点，每选择一个错误答案扣1个得分点，"
                          "扣至本提问得分点为0！");
}

// a is the current position and b the target. With ends 10, 15, 20, 28, a move from 10 to 11 is
// refused while part 1 has an open row, and otherwise it announces Part2 once. Inside 11..15, any
// move out is refused while part 2 has an open row.
PartCheckResult PartCheck(const PartBounds &bounds, NoticeFlags &flags, int a, int b)
{
    const auto [end1, end2, end3, end4] = bounds.end;
    const auto [open1, open2, open3, open4] = bounds.open;
    PartCheckResult r;
    auto refuse = [&r] {
        r.refused = true;
        return r;
    };

    if (open1 > 0 && a <= end1 && end1 < b)
        return refuse();
    if (open2 > 0 && end1 < a && a <= end2 && (b <= end1 || b > end2))
        return refuse();
    // Each notice is added once per NoticeFlags. Its flag stays set even if a later check refuses,
    // and the notices gathered so far return with the refusal.
    if (a <= end1 && end1 < b && open1 == 0 && !flags.part2) {
        flags.part2 = true;
        r.notices.append(Notice::Part2);
    }
    if (open3 > 0 && end2 < a && a <= end3 && (b <= end2 || b > end3))
        return refuse();
    if (a <= end2 && end2 < b && open2 == 0 && end3 > end2 && !flags.part3) {
        flags.part3 = true;
        r.notices.append(Notice::Part3);
    }
    // The part 4 check only refuses moves back before it (b ≤ end3).
    if (open4 > 0 && a > end3 && b <= end3)
        return refuse();
    if (a <= end3 && end3 < b && open2 == 0 && open3 == 0 && end4 > end3 && !flags.part4) {
        flags.part4 = true;
        r.notices.append(Notice::Part4);
    }
    return r;
}

QString refusalText()
{
    return QStringLiteral("请答完您所答的题型，才允许答下一个题型");
}

QString handedInText()
{
    return QStringLiteral("已交卷，不允许重复交卷！");
}

QString entryPartsText()
{
    return QStringLiteral("第一部分 单选题\r第二部分 共用备选答案\r第三部分 共用题干单选题\r第四部分是案例分析题");
}

QString entrySingleText()
{
    return QStringLiteral("单选题：（每题1个得分点）：以下每道考题有五个备选答案，请选择一个最佳答案");
}

int answerState(const QString &verdict)
{
    // Only the exact words "right" and "error" count; anything else, such as the page's initial
    // "none", is Unanswered.
    if (verdict == QLatin1String("right"))
        return store::AnswerState::Right;
    if (verdict == QLatin1String("error"))
        return store::AnswerState::Wrong;
    return store::AnswerState::Unanswered;
}

QString normalisedAnswer(const QString &answer)
{
    const QString upper = answer.trimmed().toUpper();
    // The shared-option list's first entry ("答案", value "daan") is no choice.
    return upper == QLatin1String("DAAN") || upper == QLatin1String("NONE") ? QString() : upper;
}

SavedAnswer SaveAnswer(Database &db, int no, const QString &verdict, const QString &answer)
{
    SavedAnswer out;
    const QString stored = normalisedAnswer(answer);
    // No box ticked, or the list put back to its first entry, is no answer:
    // the question is open again, not wrong.
    out.ifTrue = stored.isEmpty() ? store::AnswerState::Unanswered : answerState(verdict);
    // A paper edited by hand may hold two rows with one number: the first in
    // stored order is the one the page showed.
    Statement update = db.prepare(QStringLiteral(
        "update ICOM_Person_Machine set IF_TRUE = ?1, USER_ANSWER = ?2 where rowid = "
        "(select rowid from ICOM_Person_Machine where LEVEL_TYPE<>3 and LEVEL_TYPE<>7 and LEVEL_TYPE<>8 "
        "and LSID=?3 order by rowid limit 1)"));
    // changes() shows whether a row matched, so a number the filtered paper lacks leaves saved
    // false. The answered count is read after the update, so it includes this answer.
    update.bindAll(out.ifTrue, stored, no).run();
    out.saved = db.changes() > 0;
    if (!out.saved)
        qCWarning(lcExam) << "answer for question" << no << "not stored: the paper has no such question";
    out.answered = answeredCount(db);
    return out;
}

QString storedAnswer(Database &db, int no)
{
    // Reads the same first-by-rowid row that SaveAnswer writes; a null answer or a missing row
    // returns an empty string.
    Statement read = db.prepare(QStringLiteral(
        "select ifnull(USER_ANSWER, '') from ICOM_Person_Machine where LEVEL_TYPE<>3 and LEVEL_TYPE<>7 and "
        "LEVEL_TYPE<>8 and LSID=?1 order by rowid limit 1"));
    read.bindAll(no);
    return read.next() ? read.text(0) : QString();
}

int answeredCount(Database &db)
{
    // Counts IF_TRUE values 1 and 2 over the whole table, without the level_type filter.
    return countOf(db, QStringLiteral("select count(*) from ICOM_Person_Machine where IF_TRUE in (1,2)"));
}

} // namespace exam
