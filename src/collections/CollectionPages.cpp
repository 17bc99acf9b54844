#include "collections/CollectionPages.h"

#include "collections/CollectionsLog.h"
#include "pages/Fragments.h"
#include "store/Codes.h"
#include "store/Database.h"

namespace collections {

using pages::AnswerInput;
using pages::ButtonRows;
using pages::InputCommand;
using pages::OptionReader;
using store::Database;
using store::Statement;

namespace {

// The box every collected question sits in; unlike the practice page's box
// it has no anchor to jump to (a collection page has no numbered boxes).
constexpr QStringView kBoxOpen = u"<div class=\"wk\"  style=\"font-size:16px\" >";

int requireColumn(const Statement &st, const char *name)
{
    const int i = st.columnIndex(QLatin1String(name));
    if (i < 0)
        throw store::DbError(QStringLiteral("数据库错误：题目表缺少列 %1").arg(QLatin1String(name)));
    return i;
}

// Column positions of a question-table statement, looked up once.
struct Columns {
    explicit Columns(const Statement &st)
        : id(requireColumn(st, "LEVEL_ID")),
          code(requireColumn(st, "LEVEL_CODE")),
          value(requireColumn(st, "LEVEL_VALUE")),
          explain(requireColumn(st, "EXPLAIN_VALUE"))
    {
    }
    int id, code, value, explain;
};

QString tableSql(const char *prefix, const char *table, const char *suffix)
{
    return QLatin1String(prefix) + QLatin1String(table) + QLatin1String(suffix);
}

// The collected rows of one chapter: the question rows joined with the
// collection rows of the kind, the question row's columns only.
Statement chapterQuery(Database &db, const char *table, int kind, qint64 treeId)
{
    Statement st = db.prepare(tableSql("select a.* from ", table,
                                       " a, tbl_collect b where b.FUNCTION_TYPE=?1 and a.LEVEL_ID=b.LEVEL_ID "
                                       "and a.TREE_ID=?2 order by a.config_id,a.LEVEL_CODE"));
    st.bind(1, kind).bind(2, treeId);
    return st;
}

Statement childQuery(Database &db, const char *table)
{
    return db.prepare(tableSql("select * from ", table, " where UPPER_LEVEL_ID=?1 order by config_id,LEVEL_CODE"));
}

// One option question from its stem on ("<span id=problem_…"): options,
// button row, answer block, and the "</div>" that ends a box.
void appendQuestion(QString &out, const Statement &row, const Columns &c, AnswerInput input, OptionReader &options,
                    ButtonRows &buttons)
{
    const qint64 id = row.integer(c.id);
    const QString code = pages::codeText(row, c.code);
    pages::appendFreeTextStem(out, id, code, row.text(c.value));
    const OptionReader::Result r = options.append(out, id, code, input, InputCommand::VerdictOnly);
    buttons.append(out, id);
    pages::appendOptionAnswerBlock(out, id, r.right, row.text(c.explain));
    out.append(u"</div>");
}

// A box with a stem text and every child question of `parentId` under it.
// Each child ends with "</div>", so the first one closes the box; a stem
// without children closes its own box, so the next block does not end up
// inside it.
void appendStemWithChildren(QString &out, const QString &stemText, qint64 parentId, Statement &children,
                            const Columns &cc, int childKindColumn, std::optional<AnswerInput> input,
                            OptionReader &options, ButtonRows &buttons)
{
    out.append(kBoxOpen);
    out.append(u"<p>");
    out.append(stemText);
    out.append(u"</p>");
    bool any = false;
    children.bind(1, parentId);
    while (children.next()) {
        any = true;
        appendQuestion(out, children, cc, input ? *input : pages::caseRowInput(children, childKindColumn), options,
                       buttons);
    }
    children.reset();
    if (!any)
        out.append(u"</div>");
}

// ---------------------------------------------------------------- layouts

// Level types 1 and 2: each collected question in its own box.
QString singleQuestions(Database &db, int kind, int levelType, qint64 treeId)
{
    const store::NodeKindTables *tables = store::tablesFor(levelType);
    const AnswerInput input = levelType == store::NodeKind::Single ? AnswerInput::Radio : AnswerInput::Checkbox;
    Statement rows = chapterQuery(db, tables->questionTable, kind, treeId);
    const Columns c(rows);
    OptionReader options(db, tables->optionTable);
    ButtonRows buttons(db, levelType);

    QString out;
    while (rows.next()) {
        out.append(kBoxOpen);
        appendQuestion(out, rows, c, input, options, buttons);
    }
    return out;
}

// Level type 3, kinds 1 to 3: each collected sub-question under its stem;
// the inputs follow the sub-question's own LEVEL_TYPE.
QString caseChildren(Database &db, int kind, qint64 treeId)
{
    Statement rows = chapterQuery(db, "ICOM_ALL_LEVEL_TABLE", kind, treeId);
    const Columns c(rows);
    const int upper = requireColumn(rows, "UPPER_LEVEL_ID");
    const int rowKind = requireColumn(rows, "LEVEL_TYPE");
    Statement stem = db.prepare(QStringLiteral("select * from ICOM_ALL_LEVEL_TABLE where LEVEL_ID=?1"));
    const int stemValue = requireColumn(stem, "LEVEL_VALUE");
    OptionReader options(db, "ICOM_ALL_QUESTION_TABLE");
    ButtonRows buttons(db, store::NodeKind::CaseGroup);

    QString out;
    while (rows.next()) {
        QString stemText;
        if (!rows.isNull(upper)) {
            stem.bind(1, rows.integer(upper));
            if (stem.next())
                stemText = stem.text(stemValue);
            stem.reset();
        }
        out.append(kBoxOpen);
        out.append(u"<p>");
        out.append(stemText);
        out.append(u"</p>");
        appendQuestion(out, rows, c, pages::caseRowInput(rows, rowKind), options, buttons);
    }
    return out;
}

// Level type 3, search results: each stored stem with all its sub-questions;
// a stem stored twice is shown twice.
QString caseStems(Database &db, int kind, qint64 treeId)
{
    Statement rows = chapterQuery(db, "ICOM_ALL_LEVEL_TABLE", kind, treeId);
    const Columns c(rows);
    Statement children = childQuery(db, "ICOM_ALL_LEVEL_TABLE");
    const Columns cc(children);
    const int childKind = requireColumn(children, "LEVEL_TYPE");
    OptionReader options(db, "ICOM_ALL_QUESTION_TABLE");
    ButtonRows buttons(db, store::NodeKind::CaseGroup);

    QString out;
    while (rows.next())
        appendStemWithChildren(out, rows.text(c.value), rows.integer(c.id), children, cc, childKind, std::nullopt,
                               options, buttons);
    return out;
}

// Level type 4: by each collected row's own LEVEL_TYPE; free-text and
// shared-option rows have no collection layout. A group row lists all its
// sub-questions; a collected sub-question shows under its group's text.
QString exerciseRows(Database &db, int kind, qint64 treeId)
{
    Statement rows = chapterQuery(db, "ICOM_EXERCISE_LEVEL_TABLE", kind, treeId);
    const Columns c(rows);
    const int upper = requireColumn(rows, "UPPER_LEVEL_ID");
    const int rowKind = requireColumn(rows, "LEVEL_TYPE");
    Statement children = childQuery(db, "ICOM_EXERCISE_LEVEL_TABLE");
    const Columns cc(children);
    Statement group = db.prepare(QStringLiteral("select LEVEL_VALUE from ICOM_EXERCISE_LEVEL_TABLE where LEVEL_ID=?1"));
    OptionReader options(db, "ICOM_EXERCISE_QUESTION_TABLE");
    ButtonRows buttons(db, store::NodeKind::Exercise);

    QString out;
    while (rows.next()) {
        if (rows.isNull(rowKind))
            continue;
        switch (rows.integer(rowKind)) {
        case store::ExerciseRowKind::Single:
        case store::ExerciseRowKind::Multiple:
            out.append(kBoxOpen);
            appendQuestion(out, rows, c,
                           rows.integer(rowKind) == store::ExerciseRowKind::Single ? AnswerInput::Radio
                                                                                   : AnswerInput::Checkbox,
                           options, buttons);
            break;
        case store::ExerciseRowKind::GroupSingle:
        case store::ExerciseRowKind::GroupMultiple: {
            if (rows.isNull(upper))
                break;
            const AnswerInput input = rows.integer(rowKind) == store::ExerciseRowKind::GroupSingle
                                          ? AnswerInput::Radio
                                          : AnswerInput::Checkbox;
            if (rows.integer(upper) == store::kGroupRow) {
                appendStemWithChildren(out, rows.text(c.value), rows.integer(c.id), children, cc, -1, input,
                                       options, buttons);
                break;
            }
            // A sub-question carries its group's type. Collected on its own
            // (a favourite from the practice page), it is shown under its
            // group's text as a case sub-question is, so it keeps its
            // options and its buttons.
            QString groupText;
            group.bind(1, rows.integer(upper));
            if (group.next())
                groupText = group.text(0);
            group.reset();
            out.append(kBoxOpen);
            out.append(u"<p>");
            out.append(groupText);
            out.append(u"</p>");
            appendQuestion(out, rows, c, input, options, buttons);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// Level type 8: every group that owns a collected question, once, with all
// its questions; only the collected ones show "取消收藏".
QString sharedOptionGroups(Database &db, int kind, qint64 treeId)
{
    Statement groups = db.prepare(QStringLiteral(
        "select * from ICOM_B_RADIO_LEVEL_TABLE where level_id in (select  a.upper_level_id  from "
        "ICOM_B_RADIO_LEVEL_TABLE  a, tbl_collect b where  b.FUNCTION_TYPE=?1 and a.LEVEL_ID=b.LEVEL_ID  and "
        "a.TREE_ID=?2) order by config_id,LEVEL_CODE"));
    groups.bind(1, kind).bind(2, treeId);
    const Columns gc(groups);
    const int answerCount = requireColumn(groups, "Answer_Count");
    Statement questions = childQuery(db, "ICOM_B_RADIO_LEVEL_TABLE");
    const Columns qc(questions);
    const int answer = requireColumn(questions, "ANSWER");
    ButtonRows buttons(db, store::NodeKind::SharedOption);

    QString out;
    while (groups.next()) {
        out.append(u"<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">");
        out.append(groups.text(gc.value));
        out.append(u"</p></div>");
        const QString letters = pages::LetterList(groups.integer(answerCount));
        questions.bind(1, groups.integer(gc.id));
        while (questions.next()) {
            const qint64 id = questions.integer(qc.id);
            const QString code = pages::codeText(questions, qc.code);
            pages::appendAnchor(out, code);
            pages::appendCollectionDropDown(out, id, letters, false);
            pages::appendSharedOptionStem(out, id, code, questions.text(qc.value));
            buttons.append(out, id);
            pages::appendSharedOptionAnswerBlock(out, id, questions.text(answer), questions.text(qc.explain));
        }
        questions.reset();
        out.append(u"</div>");
    }
    return out;
}

// Level type 9: each collected answer slot under its passage and its
// sub-question, whose number it carries.
QString readingSlots(Database &db, int kind, qint64 treeId)
{
    Statement rows = chapterQuery(db, "ICOM_GB_RADIO_LEVEL_TABLE", kind, treeId);
    const Columns c(rows);
    const int upper = requireColumn(rows, "UPPER_LEVEL_ID");
    const int answerCount = requireColumn(rows, "Answer_Count");
    const int answer = requireColumn(rows, "ANSWER");
    Statement byId = db.prepare(QStringLiteral("select * from ICOM_GB_RADIO_LEVEL_TABLE where level_id = ?1"));
    const Columns bc(byId);
    const int byIdUpper = requireColumn(byId, "UPPER_LEVEL_ID");
    ButtonRows buttons(db, store::NodeKind::Reading);

    struct Parent {
        bool found = false;
        qint64 id = 0;
        QString code;
        QString value;
        std::optional<qint64> upper;
    };
    auto read = [&](std::optional<qint64> id) {
        Parent p;
        if (!id)
            return p;
        byId.bind(1, *id);
        if (byId.next()) {
            p.found = true;
            p.id = byId.integer(bc.id);
            p.code = pages::codeText(byId, bc.code);
            p.value = byId.text(bc.value);
            if (!byId.isNull(byIdUpper))
                p.upper = byId.integer(byIdUpper);
        }
        byId.reset();
        return p;
    };

    QString out;
    while (rows.next()) {
        const qint64 slot = rows.integer(c.id);
        // A slot whose sub-question or passage is missing from the bank
        // shows without them rather than with empty placeholders.
        const Parent sub = read(rows.isNull(upper) ? std::nullopt : std::optional<qint64>(rows.integer(upper)));
        const Parent passage = read(sub.found ? sub.upper : std::nullopt);
        if (passage.found) {
            out.append(u"<div style=\"font-size:18px\"><p>");
            out.append(passage.value);
            out.append(u"</p></div>");
        }
        if (sub.found)
            pages::appendReadingHeading(out, sub.id, sub.code, sub.value);
        out.append(u"<div nowrap class=\"wk\"  style=\"font-size:16px\" id = point_");
        out.append(sub.code);
        out.append(u"> ");
        pages::appendCollectionDropDown(out, slot, pages::LetterList(rows.integer(answerCount)), true);
        pages::appendReadingQuestionLine(out, slot, sub.code, rows.text(c.value));
        buttons.append(out, slot);
        // Stored answers sometimes carry blanks; the list's values do not.
        pages::appendReadingAnswerBlock(out, slot, rows.text(answer).trimmed(), rows.text(c.explain));
        out.append(u"</div>");
    }
    return out;
}

} // namespace

QList<CollectNode> ReadCollectTree(Database &db, int kind)
{
    Statement st = db.prepare(kind == store::CollectKind::SearchResult
                                  ? QStringLiteral("select * from COLLECT_TREE where FUNCTION_TYPE=?1 order by tree_id")
                                  : QStringLiteral("select * from COLLECT_TREE where FUNCTION_TYPE=?1 order by rowid"));
    st.bind(1, kind);
    const int id = requireColumn(st, "TREE_ID");
    const int parent = requireColumn(st, "ICO_TREE_ID");
    const int title = requireColumn(st, "TREE_TITLE");
    const int levelType = requireColumn(st, "LEVEL_TYPE");
    QList<CollectNode> nodes;
    while (st.next()) {
        CollectNode n;
        n.treeId = st.integer(id);
        n.parentId = st.isNull(parent) ? store::kTopNode : st.integer(parent);
        n.title = st.text(title);
        n.levelType = st.text(levelType);
        nodes.append(n);
    }
    return nodes;
}

bool HasCollectionLayout(int levelType)
{
    switch (levelType) {
    case store::NodeKind::Single:
    case store::NodeKind::Multiple:
    case store::NodeKind::CaseGroup:
    case store::NodeKind::Exercise:
    case store::NodeKind::SharedOption:
    case store::NodeKind::Reading:
        return true;
    default:
        return false;
    }
}

std::optional<QString> CollectionPageBody(Database &db, int kind, int levelType, qint64 treeId)
{
    switch (levelType) {
    case store::NodeKind::Single:
    case store::NodeKind::Multiple:
        return singleQuestions(db, kind, levelType, treeId);
    case store::NodeKind::CaseGroup:
        return kind == store::CollectKind::SearchResult ? caseStems(db, kind, treeId)
                                                        : caseChildren(db, kind, treeId);
    case store::NodeKind::Exercise:
        return exerciseRows(db, kind, treeId);
    case store::NodeKind::SharedOption:
        return sharedOptionGroups(db, kind, treeId);
    case store::NodeKind::Reading:
        return readingSlots(db, kind, treeId);
    default:
        qCInfo(lcCollections) << "collection node" << treeId << "of level type" << levelType << "has no page";
        return std::nullopt;
    }
}

NodePage CollectionNodePage(Database &db, int kind, const CollectNode &node, bool hasChildNodes)
{
    NodePage page;
    if (hasChildNodes) {
        page.outcome = NodePage::Outcome::HasChildNodes;
        return page;
    }
    bool ok = false;
    page.levelType = node.levelType.trimmed().toInt(&ok);
    if (!ok) {
        page.outcome = NodePage::Outcome::BadLevelType;
        return page;
    }
    std::optional<QString> body = CollectionPageBody(db, kind, page.levelType, node.treeId);
    if (!body) {
        page.outcome = NodePage::Outcome::NoLayout;
        return page;
    }
    page.outcome = NodePage::Outcome::Page;
    page.body = std::move(*body);
    return page;
}

bool HasChildNodes(const QList<CollectNode> &nodes, qint64 treeId)
{
    for (const CollectNode &n : nodes)
        if (n.parentId == treeId && n.treeId != treeId)
            return true;
    return false;
}

} // namespace collections
