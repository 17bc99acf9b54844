/*
 * Builds the HTML question pages of the question bank, one renderer per node kind, each appending
 * HTML to page.body and one entry per question to page.questions. renderChapter renders a whole
 * chapter through the render dispatch. renderQuestion looks up one question's top row, and for
 * reading questions its heading, then renders the chapter narrowed to that row and skips every
 * other question. Parent-child kinds reuse one prepared child statement per level, binding it to
 * each parent and resetting it after.
 */
#include "pages/Renderers.h"

#include "pages/PagesLog.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <algorithm>

namespace pages {

using store::Database;
using store::Statement;

namespace {

// Throws a DbError naming the column when the statement's result has no such column.
int requireColumn(const Statement &st, const char *name)
{
    const int i = st.columnIndex(QLatin1String(name));
    if (i < 0)
        throw store::DbError(QStringLiteral("数据库错误：题目表缺少列 %1").arg(QLatin1String(name)));
    return i;
}

// Column positions of a question-table statement, looked up once per
// statement instead of by name on every row.
struct LevelColumns {
    // The five columns every question table needs are checked here and throw at construction. The
    // last four are stored as -1 when absent and checked only when a renderer asks for them,
    // through need.
    explicit LevelColumns(const Statement &st)
        : id(requireColumn(st, "LEVEL_ID")),
          code(requireColumn(st, "LEVEL_CODE")),
          value(requireColumn(st, "LEVEL_VALUE")),
          explain(requireColumn(st, "EXPLAIN_VALUE")),
          config(requireColumn(st, "CONFIG_ID")),
          upper(st.columnIndex(QStringLiteral("UPPER_LEVEL_ID"))),
          kind(st.columnIndex(QStringLiteral("LEVEL_TYPE"))),
          answerCount(st.columnIndex(QStringLiteral("Answer_Count"))),
          answer(st.columnIndex(QStringLiteral("ANSWER")))
    {
    }

    // For the columns that only some tables have.
    static int need(int column, const char *name)
    {
        if (column < 0)
            throw store::DbError(QStringLiteral("数据库错误：题目表缺少列 %1").arg(QLatin1String(name)));
        return column;
    }
    int upperColumn() const { return need(upper, "UPPER_LEVEL_ID"); }
    int kindColumn() const { return need(kind, "LEVEL_TYPE"); }
    int answerCountColumn() const { return need(answerCount, "Answer_Count"); }
    int answerColumn() const { return need(answer, "ANSWER"); }

    int id, code, value, explain, config, upper, kind, answerCount, answer;
};

// One question-table row as the pages use it.
struct Row {
    // code is the LEVEL_CODE column as text, through codeText, and codeNumber is the same column
    // as an integer.
    Row(const Statement &st, const LevelColumns &c)
        : id(st.integer(c.id)), codeNumber(st.integer(c.code)), code(codeText(st, c.code)), value(st.text(c.value))
    {
    }
    qint64 id;
    qint64 codeNumber;
    QString code;
    QString value;
};

Statement prepareLevels(Database &db, const QString &sql, qint64 parameter)
{
    Statement st = db.prepare(sql);
    st.bind(1, parameter);
    return st;
}

// The where clause is appended directly, so it must begin with a space.
QString levelSql(const char *table, const char *where)
{
    return QStringLiteral("select * from ") + QLatin1String(table) + QLatin1String(where);
}

// One question of a chapter shown alone: the question, the group row its
// page starts from (the question itself when it stands alone) and, for
// reading chapters, the heading between the two.
struct Focus {
    // The question shown alone.
    qint64 levelId = 0;
    // LEVEL_ID of the top row the statement is narrowed to; the question itself when it has no
    // upper row.
    qint64 top = 0;
    // The reading heading's LEVEL_ID; 0 for every other kind.
    qint64 middle = 0;
};

// The chapter's top rows, or with a focus only the focused question's top
// row. The chapter statement stays as it is for whole chapters.
Statement prepareTopRows(Database &db, const QString &sql, qint64 treeId, const Focus *focus)
{
    // Without a focus the statement is bound to the chapter only.
    if (!focus)
        return prepareLevels(db, sql, treeId);
    QString narrowed = sql;
    // Relies on the SQL containing " order by". For example, "... TREE_ID=?1 order by config_id"
    // becomes "... TREE_ID=?1 and LEVEL_ID=?2 order by config_id".
    narrowed.replace(QLatin1String(" order by"), QLatin1String(" and LEVEL_ID=?2 order by"));
    Statement st = db.prepare(narrowed);
    // Binds ?1 to the chapter and ?2 to the focus's top row.
    st.bindAll(treeId, focus->top);
    return st;
}

// Without a focus no row is out of focus, so whole chapters render every question.
bool outOfFocus(const Focus *focus, qint64 id)
{
    return focus && id != focus->levelId;
}

// Throws when the table has no UPPER_LEVEL_ID column; a null value is not a group row.
bool isGroupRow(const Statement &st, const LevelColumns &c)
{
    const int upper = c.upperColumn();
    return !st.isNull(upper) && st.integer(upper) == store::kGroupRow;
}

void beginPage(ChapterPage &page)
{
    // Set even when the chapter has no rows, which tells an empty chapter apart from a kind with
    // no renderer.
    page.rendered = true;
    // A chapter page runs to several kilobytes per question; growing from a
    // sensible start saves the first dozen reallocations.
    page.body.reserve(64 * 1024);
}

void addQuestion(ChapterPage &page, const Row &row, AnswerInput input, bool anchored)
{
    page.questions.append(PageQuestion{row.id, row.codeNumber, input, anchored});
}

// A boxed option question: box, inputs, buttons, answer block, end of box.
// A question none of whose options is marked right still gets its answer
// block (with no letters), so its show-answer button has something to show
// and the explanation stays reachable.
void appendOptionQuestion(ChapterPage &page, const Row &row, QStringView explain, AnswerInput input, StemFont font,
                          OptionReader &options, ButtonRows &buttons, bool translationWithoutOptions)
{
    QString &out = page.body;
    appendQuestionBox(out, row.id, row.code, row.value, font);
    const OptionReader::Result r = options.append(out, row.id, row.code, input, InputCommand::Statistics);
    buttons.append(out, row.id);
    // Only case analysis passes true. Its questions with zero options get a translation block
    // instead of an answer block.
    if (translationWithoutOptions && r.options == 0)
        appendTranslationBlock(out, row.id, explain);
    else
        appendOptionAnswerBlock(out, row.id, r.right, explain);
    out.append(u"</div>");
    addQuestion(page, row, input, true);
}

} // namespace

// ---------------------------------------------------------------- kinds 1 and 2

namespace {

ChapterPage singleMulti(Database &db, int tableFlag, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    // Any other flag returns an unrendered page with no questions.
    if (tableFlag != store::NodeKind::Single && tableFlag != store::NodeKind::Multiple)
        return page;
    const store::NodeKindTables *tables = store::tablesFor(tableFlag);
    const AnswerInput input = tableFlag == store::NodeKind::Single ? AnswerInput::Radio : AnswerInput::Checkbox;

    Statement rows = prepareTopRows(
        db, levelSql(tables->questionTable, " where TREE_ID=?1 order by config_id,LEVEL_CODE"), treeId, focus);
    const LevelColumns c(rows);
    TypeTitles titles(db, TitleForm::Block);
    OptionReader options(db, tables->optionTable);
    ButtonRows buttons(db, tableFlag);

    beginPage(page);
    while (rows.next()) {
        titles.apply(page.body, rows, c.config);
        const Row row(rows, c);
        // No per-row focus check is made here, because with a focus the statement holds only the
        // focused top row.
        appendOptionQuestion(page, row, rows.text(c.explain), input, StemFont::Chapter16, options, buttons, false);
    }
    return page;
}

ChapterPage caseAnalyse(Database &db, int tableFlag, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    if (tableFlag != store::NodeKind::CaseGroup)
        return page;

    // Group rows are those with UPPER_LEVEL_ID -1, and their questions are read through subs.
    Statement groups = prepareTopRows(
        db,
        QStringLiteral("select * from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID = -1 and TREE_ID=?1 "
                       "order by config_id,LEVEL_CODE"),
        treeId, focus);
    Statement subs = db.prepare(
        QStringLiteral("select * from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID=?1 order by config_id,LEVEL_CODE"));
    // Each statement gets its own column positions, as each has its own result.
    const LevelColumns gc(groups);
    const LevelColumns sc(subs);
    // LEVEL_TYPE is required on group rows; caseRowInput picks the input kind for the whole group
    // from it.
    const int groupKind = gc.kindColumn();
    TypeTitles titles(db, TitleForm::Block);
    OptionReader options(db, "ICOM_ALL_QUESTION_TABLE");
    ButtonRows buttons(db, tableFlag);

    beginPage(page);
    QString &out = page.body;
    while (groups.next()) {
        titles.apply(out, groups, gc.config);
        const qint64 groupId = groups.integer(gc.id);
        const AnswerInput input = caseRowInput(groups, groupKind);
        out.append(u"<div style=\"font-size:18px\"><p>");
        out.append(groups.text(gc.value));
        out.append(u"</p></div>");

        subs.bind(1, groupId);
        while (subs.next()) {
            const Row row(subs, sc);
            if (outOfFocus(focus, row.id))
                continue;
            appendOptionQuestion(page, row, subs.text(sc.explain), input, StemFont::Chapter16, options, buttons, true);
        }
        // Reset so the next group's bind starts a fresh query.
        subs.reset();
    }
    return page;
}

} // namespace

// The public renderers all run without a focus.
ChapterPage Single_Multi_Problem(Database &db, int tableFlag, qint64 treeId)
{
    return singleMulti(db, tableFlag, treeId, nullptr);
}

// ---------------------------------------------------------------- kind 3

ChapterPage CaseAnalyse(Database &db, int tableFlag, qint64 treeId)
{
    return caseAnalyse(db, tableFlag, treeId, nullptr);
}

// ---------------------------------------------------------------- kind 6

namespace {

ChapterPage subjective(Database &db, int tableFlag, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    if (tableFlag != store::NodeKind::Subjective)
        return page;

    Statement rows = prepareTopRows(
        db, QStringLiteral("select * from ICOM_MAIN_LEVEL_TABLE where  TREE_ID=?1 order by config_id,LEVEL_CODE"),
        treeId, focus);
    const LevelColumns c(rows);
    TypeTitles titles(db, TitleForm::Paragraph);
    ButtonRows buttons(db, tableFlag);

    beginPage(page);
    QString &out = page.body;
    while (rows.next()) {
        titles.apply(out, rows, c.config);
        const Row row(rows, c);
        appendFreeTextStem(out, row.id, row.code, row.value);
        out.append(u"<textarea rows=\"3\" cols=\"40\"></textarea>");
        buttons.append(out, row.id);
        appendFreeTextAnswerBlock(out, row.id, rows.text(c.explain));
        // Free-text questions are listed as not anchored, unlike the option and drop-down kinds.
        addQuestion(page, row, AnswerInput::FreeText, false);
    }
    return page;
}

// ---------------------------------------------------------------- kind 8

ChapterPage bRadio(Database &db, int tableFlag, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    if (tableFlag != store::NodeKind::SharedOption)
        return page;

    Statement groups = prepareTopRows(
        db,
        QStringLiteral("select * from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID =-1 and TREE_ID=?1 "
                       "order by config_id,LEVEL_CODE"),
        treeId, focus);
    Statement subs = db.prepare(QStringLiteral(
        "select * from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID=?1 order by config_id,LEVEL_CODE"));
    const LevelColumns gc(groups);
    const LevelColumns sc(subs);
    // The group's Answer_Count sets how many letters the drop-downs offer, and every question of
    // the group shares that list.
    const int answerCount = gc.answerCountColumn();
    // The right answer is read from each question row, through the child statement's ANSWER
    // column.
    const int answer = sc.answerColumn();
    TypeTitles titles(db, TitleForm::Block);
    ButtonRows buttons(db, tableFlag);

    beginPage(page);
    QString &out = page.body;
    while (groups.next()) {
        titles.apply(out, groups, gc.config);
        const qint64 groupId = groups.integer(gc.id);
        out.append(u"<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">");
        out.append(groups.text(gc.value));
        out.append(u"</p></div>");
        const QString letters = LetterList(groups.integer(answerCount));

        subs.bind(1, groupId);
        while (subs.next()) {
            const Row row(subs, sc);
            if (outOfFocus(focus, row.id))
                continue;
            appendAnchor(out, row.code);
            appendDropDown(out, row.id, row.code, letters);
            appendSharedOptionStem(out, row.id, row.code, row.value);
            buttons.append(out, row.id);
            appendSharedOptionAnswerBlock(out, row.id, subs.text(answer), subs.text(sc.explain));
            addQuestion(page, row, AnswerInput::DropDown, true);
        }
        subs.reset();
        // Closes the group's box, also when the group has no questions, so
        // the next group does not end up inside it.
        out.append(u"</div>");
    }
    return page;
}

// ---------------------------------------------------------------- kind 9

ChapterPage englishNew(Database &db, int tableFlag, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    if (tableFlag != store::NodeKind::Reading)
        return page;

    // The same SQL is prepared twice because headings and questions are nested loops. One
    // statement cannot step through two parents at once.
    const QString childSql = QStringLiteral(
        "select * from ICOM_GB_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID=?1 order by config_id,LEVEL_CODE");
    Statement passages = prepareTopRows(
        db,
        QStringLiteral("select * from ICOM_GB_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID = -1 and TREE_ID=?1 "
                       "order by config_id,LEVEL_CODE"),
        treeId, focus);
    Statement headings = db.prepare(childSql);
    Statement questions = db.prepare(childSql);
    const LevelColumns pc(passages);
    const LevelColumns hc(headings);
    const LevelColumns qc(questions);
    // Answer_Count and ANSWER are read per question here, unlike the shared-option kind, which
    // takes the letter count from the group.
    const int answerCount = qc.answerCountColumn();
    const int answer = qc.answerColumn();
    TypeTitles titles(db, TitleForm::Block);
    ButtonRows buttons(db, tableFlag);

    beginPage(page);
    QString &out = page.body;
    while (passages.next()) {
        titles.apply(out, passages, pc.config);
        const qint64 passageId = passages.integer(pc.id);
        out.append(u"<div style=\"font-size:18px\"><p>");
        out.append(passages.text(pc.value));
        out.append(u"</p></div>");

        headings.bind(1, passageId);
        while (headings.next()) {
            const Row heading(headings, hc);
            // With a focus, only the focused question's heading is written, together with its
            // questions.
            if (focus && heading.id != focus->middle)
                continue;
            appendReadingHeading(out, heading.id, heading.code, heading.value);

            questions.bind(1, heading.id);
            while (questions.next()) {
                const Row row(questions, qc);
                if (outOfFocus(focus, row.id))
                    continue;
                // Stored answers sometimes carry blanks; the list's values do not.
                const QString right = questions.text(answer).trimmed();
                // These point_<code> ids are what the practice window's box clicks jump to.
                out.append(u"<div  class=\"wk\"  style=\"font-size:16px\" id = point_");
                out.append(row.code);
                out.append(u"> ");
                appendDropDown(out, row.id, row.code, LetterList(questions.integer(answerCount)));
                appendReadingQuestionLine(out, row.id, row.code, row.value);
                buttons.append(out, row.id);
                appendReadingAnswerBlock(out, row.id, right, questions.text(qc.explain));
                addQuestion(page, row, AnswerInput::DropDown, true);
            }
            questions.reset();
        }
        headings.reset();
    }
    return page;
}

// ---------------------------------------------------------------- kind 4

ChapterPage exerciseChapter(Database &db, qint64 treeId, const Focus *focus)
{
    ChapterPage page;
    // Top rows are ordered by level_type and code, unlike the config_id order of the other kinds.
    Statement rows = prepareTopRows(
        db,
        QStringLiteral("select * from ICOM_EXERCISE_LEVEL_TABLE where TREE_ID=?1 order by level_type,LEVEL_CODE"),
        treeId, focus);
    Statement subs = db.prepare(QStringLiteral(
        "select * from ICOM_EXERCISE_LEVEL_TABLE where UPPER_LEVEL_ID=?1 order by config_id,LEVEL_CODE"));
    const LevelColumns c(rows);
    const LevelColumns sc(subs);
    const int rowKind = c.kindColumn();
    const int answerCount = c.answerCountColumn();
    const int answer = sc.answerColumn();
    TypeTitles titles(db, TitleForm::Block);
    OptionReader options(db, "ICOM_EXERCISE_QUESTION_TABLE");
    // Every favourite and note of the page is filed under the chapter's kind.
    ButtonRows buttons(db, store::NodeKind::Exercise);

    beginPage(page);
    QString &out = page.body;
    while (rows.next()) {
        titles.apply(out, rows, c.config);
        // A null LEVEL_TYPE becomes -1 and falls to the default case, so that row is skipped.
        const qint64 kind = rows.isNull(rowKind) ? -1 : rows.integer(rowKind);
        switch (kind) {
        case store::ExerciseRowKind::Single:
        case store::ExerciseRowKind::Multiple: {
            const Row row(rows, c);
            const AnswerInput input =
                kind == store::ExerciseRowKind::Single ? AnswerInput::Radio : AnswerInput::Checkbox;
            appendOptionQuestion(page, row, rows.text(c.explain), input, StemFont::Exercise18, options, buttons, false);
            break;
        }
        case store::ExerciseRowKind::GroupSingle:
        case store::ExerciseRowKind::GroupMultiple: {
            // Grouped kinds render only from a row marked as a group row; any other row of such a
            // kind writes nothing.
            if (!isGroupRow(rows, c))
                break;
            const AnswerInput input =
                kind == store::ExerciseRowKind::GroupSingle ? AnswerInput::Radio : AnswerInput::Checkbox;
            out.append(u"<div style=\"font-size:18px\"><p><b> ");
            out.append(rows.text(c.value));
            out.append(u"</b></p></div>");
            subs.bind(1, rows.integer(c.id));
            while (subs.next()) {
                const Row row(subs, sc);
                if (outOfFocus(focus, row.id))
                    continue;
                appendOptionQuestion(page, row, subs.text(sc.explain), input, StemFont::Exercise18, options, buttons,
                                     false);
            }
            subs.reset();
            break;
        }
        case store::ExerciseRowKind::Subjective: {
            if (!isGroupRow(rows, c))
                break;
            out.append(u"<p>");
            out.append(rows.text(c.value));
            out.append(u"</p>");
            subs.bind(1, rows.integer(c.id));
            while (subs.next()) {
                const Row row(subs, sc);
                if (outOfFocus(focus, row.id))
                    continue;
                appendFreeTextStem(out, row.id, row.code, row.value);
                out.append(u"<textarea rows=\"3\" cols=\"20\"></textarea>");
                buttons.append(out, row.id);
                appendFreeTextAnswerBlock(out, row.id, subs.text(sc.explain));
                addQuestion(page, row, AnswerInput::FreeText, false);
            }
            subs.reset();
            break;
        }
        case store::ExerciseRowKind::SharedOption: {
            if (!isGroupRow(rows, c))
                break;
            out.append(u"<p>");
            out.append(rows.text(c.value));
            out.append(u"</p>");
            // The letter count comes from the group row and is shared by every question under it.
            const QString letters = LetterList(rows.integer(answerCount));
            subs.bind(1, rows.integer(c.id));
            while (subs.next()) {
                const Row row(subs, sc);
                if (outOfFocus(focus, row.id))
                    continue;
                appendAnchor(out, row.code);
                appendDropDown(out, row.id, row.code, letters);
                appendSharedOptionStem(out, row.id, row.code, row.value);
                buttons.append(out, row.id);
                appendExerciseSharedOptionAnswerBlock(out, row.id, subs.text(answer), subs.text(sc.explain));
                addQuestion(page, row, AnswerInput::DropDown, true);
            }
            subs.reset();
            break;
        }
        // Rows of unknown kinds are skipped silently.
        default:
            break;
        }
    }
    return page;
}

} // namespace

ChapterPage Subjective(Database &db, int tableFlag, qint64 treeId)
{
    return subjective(db, tableFlag, treeId, nullptr);
}

ChapterPage B_Radio(Database &db, int tableFlag, qint64 treeId)
{
    return bRadio(db, tableFlag, treeId, nullptr);
}

ChapterPage English_new(Database &db, int tableFlag, qint64 treeId)
{
    return englishNew(db, tableFlag, treeId, nullptr);
}

ChapterPage ExerciseChapter(Database &db, qint64 treeId)
{
    return exerciseChapter(db, treeId, nullptr);
}

// ---------------------------------------------------------------- dispatch

namespace {

// Exercise chapters ignore the flag; unknown kinds are logged at info level and return an
// unrendered page.
ChapterPage render(Database &db, qint64 treeId, int nodeKind, const Focus *focus)
{
    switch (nodeKind) {
    case store::NodeKind::Single:
    case store::NodeKind::Multiple:
        return singleMulti(db, nodeKind, treeId, focus);
    case store::NodeKind::CaseGroup:
        return caseAnalyse(db, nodeKind, treeId, focus);
    case store::NodeKind::Exercise:
        return exerciseChapter(db, treeId, focus);
    case store::NodeKind::Subjective:
        return subjective(db, nodeKind, treeId, focus);
    case store::NodeKind::SharedOption:
        return bRadio(db, nodeKind, treeId, focus);
    case store::NodeKind::Reading:
        return englishNew(db, nodeKind, treeId, focus);
    default:
        qCInfo(lcPages) << "chapter" << treeId << "of kind" << nodeKind << "has no page";
        return ChapterPage{};
    }
}

// The row above `levelId` in `table`; nothing for a row that stands at the
// top (no upper row, or the group marker) or that does not exist.
std::optional<qint64> upperRow(Database &db, const char *table, qint64 levelId)
{
    Statement st = db.prepare(QStringLiteral("select UPPER_LEVEL_ID from ") + QLatin1String(table) +
                              QStringLiteral(" where LEVEL_ID=?1"));
    st.bind(1, levelId);
    // Returns nothing when the row is missing, when UPPER_LEVEL_ID is null, when it equals the
    // group marker, or when it is zero or negative.
    if (!st.next() || st.isNull(0) || st.integer(0) == store::kGroupRow || st.integer(0) <= 0)
        return std::nullopt;
    return st.integer(0);
}

} // namespace

ChapterPage renderChapter(Database &db, qint64 treeId, int nodeKind)
{
    return render(db, treeId, nodeKind, nullptr);
}

// One prepared probe per node kind is cached in m_byKind and reset after each use, so repeated
// checks reuse it. An unknown kind returns false without a query.
bool QuestionFinder::has(qint64 levelId, int nodeKind)
{
    const store::NodeKindTables *tables = store::tablesFor(nodeKind);
    if (!tables)
        return false;
    auto it = m_byKind.find(nodeKind);
    if (it == m_byKind.end())
        it = m_byKind
                 .emplace(nodeKind, m_db.prepare(QStringLiteral("select 1 from ") + QLatin1String(tables->questionTable) +
                                                 QStringLiteral(" where LEVEL_ID=?1 limit 1")))
                 .first;
    Statement &st = it->second;
    st.bind(1, levelId);
    const bool found = st.next();
    st.reset();
    return found;
}

std::optional<QuestionPage> renderQuestion(Database &db, qint64 levelId, int nodeKind)
{
    const store::NodeKindTables *tables = store::tablesFor(nodeKind);
    if (!tables)
        return std::nullopt;
    Statement st = db.prepare(QStringLiteral("select * from ") + QLatin1String(tables->questionTable) +
                              QStringLiteral(" where LEVEL_ID=?1"));
    st.bind(1, levelId);
    if (!st.next())
        return std::nullopt;
    QuestionPage out;
    // TREE_ID is required, because the chapter is rendered to show the single question.
    out.treeId = st.integer(requireColumn(st, "TREE_ID"));
    // By default the question is its own top row, with no heading.
    Focus focus{levelId, levelId, 0};
    // Tables without UPPER_LEVEL_ID keep that default.
    if (st.hasColumn(QStringLiteral("UPPER_LEVEL_ID"))) {
        if (const auto upper = upperRow(db, tables->questionTable, levelId)) {
            focus.top = *upper;
            // Reading questions sit under a heading, which sits under its passage.
            if (nodeKind == store::NodeKind::Reading) {
                focus.middle = *upper;
                // For question Q under heading H under passage P: middle becomes H and top becomes
                // P. When H has no upper row, top stays H.
                focus.top = upperRow(db, tables->questionTable, *upper).value_or(*upper);
            }
        }
    }
    out.page = render(db, out.treeId, nodeKind, &focus);
    const bool found = std::any_of(out.page.questions.cbegin(), out.page.questions.cend(),
                                   [levelId](const PageQuestion &q) { return q.levelId == levelId; });
    // Returns nothing when the focused render did not list the question, for instance when its
    // kind has no renderer.
    if (!found)
        return std::nullopt;
    return out;
}

// Reads the tree node's LEVEL_TYPE; returns nothing when no node has that TREE_ID.
std::optional<int> chapterKind(Database &db, qint64 treeId)
{
    Statement st = db.prepare(QStringLiteral("select LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE where TREE_ID=?1"));
    st.bind(1, treeId);
    if (!st.next())
        return std::nullopt;
    return static_cast<int>(st.integer(0));
}

} // namespace pages
