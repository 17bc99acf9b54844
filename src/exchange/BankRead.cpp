/*
 * Reads the questions of a question bank's SQLite database into exchange Items and supplies the
 * pictures those questions refer to. readItems loads the chapter tree and type titles, then walks
 * the selected chapters in tree order. For each exportable chapter it either queries that chapter
 * alone through readChapterItems, or loads a whole question table once per node kind with
 * loadTable and caches it. assembleItems then turns a chapter's rows into Items, placing
 * sub-questions under their group row, and it moves texts out of the rows, so each chapter's rows
 * can be assembled only once. sharedOptionStem and splitSharedOptionStem write and parse the
 * lettered option list that a shared-option stem carries.
 */
#include "exchange/BankRead.h"

#include "base/ProgramFolder.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Media.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace exchange {

namespace {

using store::Database;
using store::Statement;

// One row of the chapter tree. parent is -1 when ICO_TREE_ID is NULL, and readItems treats -1 as
// the root.
struct Node {
    qint64 id = 0;
    qint64 parent = -1;
    QString title;
    int kind = 0;
};

// One option as read from the option table. code is QUESTION_CODE, which is the order the options
// are sorted into, and right is set only when IF_RIGHT is non-NULL and equals store::kRightOption.
struct Option {
    QString code;
    QString text;
    bool right = false;
};

// Appends each option's text in vector order, and appends to q.answer the optionLetter of each
// right option's position, in position order. The texts are moved out, so the vector is left
// holding empty texts.
void fillOptions(Question &q, std::vector<Option> &options)
{
    q.options.reserve(static_cast<qsizetype>(options.size()));
    for (std::size_t i = 0; i < options.size(); ++i) {
        q.options << std::move(options[i].text);
        if (options[i].right)
            q.answer += optionLetter(static_cast<int>(i));
    }
}

// One question-table row. Columns that a table lacks are selected as the constant 0 or null, so a
// single layout fits every table.
struct Row {
    qint64 id = 0;
    // LEVEL_CODE, for the chapter's order: its kind as SQLite orders kinds
    // (NULL, then numbers, then text) and its value.
    int codeKind = 0;
    // Valid only when codeKind is 1. codeText is valid only when codeKind is 2.
    double code = 0;
    QString codeText;
    QString value;
    QString explain; // null when NULL
    // CONFIG_ID. hasConfig tells a NULL apart from a real id.
    qint64 config = 0;
    bool hasConfig = false;
    // UPPER_LEVEL_ID, or 0 for tables without it. A value above 0 marks a sub-question of that
    // group, and store::kGroupRow marks a group row.
    qint64 upper = 0;
    int rowKind = -1; // -1: NULL or no such column
    qint64 answerCount = 0;
    QString answer;
};

} // namespace

// Puts the options into one paragraph after the lead-in: one line per option, each being its
// letter, a full-width stop and its text, with lines joined by <br/>. splitSharedOptionStem reads
// this form back.
QString sharedOptionStem(const QString &leadIn, const QStringList &options)
{
    QStringList lines;
    for (qsizetype i = 0; i < options.size(); ++i)
        lines << QString(optionLetter(static_cast<int>(i))) + QStringLiteral("．") + options.at(i);
    return leadIn + QStringLiteral("<p>") + lines.join(QStringLiteral("<br/>")) + QStringLiteral("</p>");
}

// Takes the text between the last <p> and the closing </p>, splits it on <br>, <br/> or <br />,
// and requires line i to start with optionLetter(i) followed by a full-width stop, '.' or '、'. On
// any failure leadIn and options are left untouched.
bool splitSharedOptionStem(const QString &stem, QString &leadIn, QStringList &options)
{
    if (!stem.endsWith(QLatin1String("</p>")))
        return false;
    const qsizetype open = stem.lastIndexOf(QLatin1String("<p>"));
    if (open < 0)
        return false;
    // Skips the 3 characters of "<p>" and drops the 4 characters of the trailing "</p>".
    const QString body = stem.mid(open + 3, stem.size() - open - 3 - 4);
    QStringList found;
    const QStringList lines = body.split(QRegularExpression(QStringLiteral("<br\\s*/?>")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString prefix = QString(optionLetter(static_cast<int>(i)));
        if (!line.startsWith(prefix) || line.size() < 2 || (line.at(1) != u'．' && line.at(1) != u'.' && line.at(1) != u'、'))
            return false;
        found << line.mid(2);
    }
    // A single lettered line is not taken as a shared option list.
    if (found.size() < 2)
        return false;
    leadIn = stem.left(open);
    options = found;
    return true;
}

// Builds a text key for an item from its kind name, stem, shared options, and each question's stem
// and options. Explanations and answers are left out. Each text ends with 0x1f and each question
// begins with 0x1e, so adjacent texts cannot run together in the key.
QString itemKey(const Item &item)
{
    // Written through a pointer into room for every text: one allocation
    // per item rather than one append per character.
    qsizetype room = kindName(item.kind).size() + 2 + item.stem.size();
    // Room is each text's length plus one separator. Folding white space only shortens a text, so
    // the buffer cannot overflow, and truncate trims the unused tail.
    for (const QString &o : item.sharedOptions)
        room += o.size() + 1;
    for (const Question &q : item.questions) {
        room += q.stem.size() + 2;
        for (const QString &o : q.options)
            room += o.size() + 1;
    }
    QString key(room, Qt::Uninitialized);
    QChar *const begin = key.data();
    QChar *out = begin;
    const auto put = [&](QChar c) { *out++ = c; };
    const auto add = [&](const QString &text) {
        // Runs of white space fold into one blank; ends are trimmed.
        bool blank = false;
        for (const QChar c : text) {
            if (c.isSpace()) {
                blank = true;
                continue;
            }
            // A blank is written only before a later non-space character, and never at the key's
            // start or right after a separator. So "  a \n b " becomes "a b" followed by 0x1f.
            if (blank && out != begin && out[-1] != QChar(0x1f) && out[-1] != QChar(0x1e))
                put(QLatin1Char(' '));
            blank = false;
            put(c);
        }
        put(QChar(0x1f));
    };
    for (const QChar c : kindName(item.kind))
        put(c);
    put(QChar(0x1f));
    add(item.stem);
    for (const QString &o : item.sharedOptions)
        add(o);
    for (const Question &q : item.questions) {
        put(QChar(0x1e));
        add(q.stem);
        for (const QString &o : q.options)
            add(o);
    }
    key.truncate(out - begin);
    return key;
}

namespace {

// The node kinds whose tables hold choice questions. Any other kind yields no items.
bool exportableKind(int nodeKind)
{
    return nodeKind == store::NodeKind::Single || nodeKind == store::NodeKind::Multiple || nodeKind == store::NodeKind::CaseGroup ||
           nodeKind == store::NodeKind::Exercise || nodeKind == store::NodeKind::SharedOption;
}

// The rows of one question table (one chapter's, or all of them by chapter)
// and the options of its questions, read with one query each.
struct TableRows {
    // Keyed by TREE_ID. Each vector is sorted by LEVEL_CODE and then by LEVEL_ID.
    QHash<qint64, std::vector<Row>> byChapter;
    QHash<qint64, std::vector<Option>> options; // by LEVEL_ID, in letter order
};

// With treeId set, reads one chapter; without it, reads the whole table. The kind must be one that
// store::tablesFor has tables for, because t is used unchecked. UPPER_LEVEL_ID is selected only
// for kinds other than Single and Multiple, LEVEL_TYPE only for CaseGroup and Exercise, and
// Answer_Count and ANSWER only for SharedOption and Exercise.
TableRows loadTable(Database &db, int nodeKind, std::optional<qint64> treeId)
{
    TableRows out;
    const store::NodeKindTables *t = store::tablesFor(nodeKind);
    const bool hasUpper = nodeKind != store::NodeKind::Single && nodeKind != store::NodeKind::Multiple;
    const bool hasRowKind = nodeKind == store::NodeKind::CaseGroup || nodeKind == store::NodeKind::Exercise;
    const bool hasAnswer = nodeKind == store::NodeKind::SharedOption || nodeKind == store::NodeKind::Exercise;
    // Read in the file's order and put in the chapter's order here: SQLite
    // would sort the whole table, texts and all, before the first row.
    Statement st = db.prepare(QStringLiteral("select TREE_ID, LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, CONFIG_ID, %1, %2, %3, %4, "
                                             "case when LEVEL_CODE is null then 0 when typeof(LEVEL_CODE) in ('integer', 'real') "
                                             "then 1 else 2 end, LEVEL_CODE from %5 %6")
                                  .arg(hasUpper ? QStringLiteral("UPPER_LEVEL_ID") : QStringLiteral("0"),
                                       hasRowKind ? QStringLiteral("LEVEL_TYPE") : QStringLiteral("null"),
                                       hasAnswer ? QStringLiteral("Answer_Count") : QStringLiteral("null"),
                                       hasAnswer ? QStringLiteral("ANSWER") : QStringLiteral("null"),
                                       QLatin1String(t->questionTable),
                                       treeId ? QStringLiteral("where TREE_ID = ?1") : QString()));
    if (treeId)
        st.bind(1, *treeId);
    // rows points into the hash and is refreshed on every insertion, which is the only step that
    // could move it. The hash is therefore looked up only when TREE_ID changes between consecutive
    // rows.
    std::vector<Row> *rows = nullptr;
    qint64 chapter = 0;
    while (st.next()) {
        const qint64 tree = st.integer(0);
        if (!rows || tree != chapter) {
            chapter = tree;
            rows = &out.byChapter[tree];
        }
        Row &r = rows->emplace_back();
        r.id = st.integer(1);
        r.value = st.text(2);
        if (!st.isNull(3))
            r.explain = st.text(3);
        r.hasConfig = !st.isNull(4);
        r.config = r.hasConfig ? st.integer(4) : 0;
        r.upper = st.integer(5);
        // -1 both for a NULL value and for the constant null selected when the table has no
        // LEVEL_TYPE.
        r.rowKind = st.isNull(6) ? -1 : static_cast<int>(st.integer(6));
        r.answerCount = st.integer(7);
        if (!st.isNull(8))
            r.answer = st.text(8);
        // The case expression yields 0 for NULL, 1 for integer or real, and 2 for anything else.
        // Numbers are read as real so that codes compare numerically, for example 2 before 10.
        r.codeKind = static_cast<int>(st.integer(9));
        if (r.codeKind == 1)
            r.code = st.real(10);
        else if (r.codeKind == 2)
            r.codeText = st.text(10);
    }
    // By LEVEL_CODE, then by LEVEL_ID (the rowid).
    const auto before = [](const Row &a, const Row &b) {
        // Follows SQLite's ordering of NULL, then numbers, then text. Ties are broken by the
        // unique LEVEL_ID, so the order is total and std::sort gives a single result.
        if (a.codeKind != b.codeKind)
            return a.codeKind < b.codeKind;
        if (a.codeKind == 1 && a.code != b.code)
            return a.code < b.code;
        if (a.codeKind == 2 && a.codeText != b.codeText)
            return a.codeText < b.codeText;
        return a.id < b.id;
    };
    // The sort is skipped when the file order already matches.
    for (std::vector<Row> &chapterRows : out.byChapter)
        if (!std::is_sorted(chapterRows.begin(), chapterRows.end(), before))
            std::sort(chapterRows.begin(), chapterRows.end(), before);
    // Kinds without an option table carry no options.
    if (!t->optionTable)
        return out;
    // Options in the order the file keeps them, each question's put in
    // letter order afterwards: no sort of the whole table.
    Statement opts = db.prepare(
        treeId ? QStringLiteral("select o.LEVEL_ID, o.QUESTION_CODE, o.QUESTION_VALUE, o.IF_RIGHT from %1 o join %2 q on "
                                "q.LEVEL_ID = o.LEVEL_ID where q.TREE_ID = ?1 order by o.rowid")
                     .arg(QLatin1String(t->optionTable), QLatin1String(t->questionTable))
               : QStringLiteral("select LEVEL_ID, QUESTION_CODE, QUESTION_VALUE, IF_RIGHT from %1 order by rowid")
                     .arg(QLatin1String(t->optionTable)));
    if (treeId)
        opts.bind(1, *treeId);
    // Uses the same pointer caching as above. If one question's options are not contiguous in
    // rowid order, operator[] returns the existing list, so they still end up together.
    std::vector<Option> *list = nullptr;
    qint64 question = 0;
    while (opts.next()) {
        const qint64 id = opts.integer(0);
        if (!list || id != question) {
            question = id;
            list = &out.options[id];
        }
        list->push_back({opts.text(1), opts.text(2), !opts.isNull(3) && opts.integer(3) == store::kRightOption});
    }
    // Stable, so options with equal codes keep their rowid order.
    const auto byLetter = [](const Option &a, const Option &b) { return a.code < b.code; };
    for (std::vector<Option> &l : out.options)
        if (!std::is_sorted(l.begin(), l.end(), byLetter))
            std::stable_sort(l.begin(), l.end(), byLetter);
    return out;
}

// A chapter's items from its rows, which give their texts up to them.
std::vector<Item> assembleItems(std::vector<Row> &rows, QHash<qint64, std::vector<Option>> &options, int nodeKind,
                                std::vector<Problem> *left)
{
    std::vector<Item> out;
    // Moves texts out of rows and options, so these must not be assembled again. Sub-questions
    // whose group row is not among these rows are never emitted.
    const bool hasUpper = nodeKind != store::NodeKind::Single && nodeKind != store::NodeKind::Multiple;
    // Sub-questions by their group, in chapter order.
    std::map<qint64, std::vector<Row *>> subs;
    if (hasUpper)
        for (Row &r : rows)
            if (r.upper > 0)
                subs[r.upper].push_back(&r);

    // Builds one question with its options looked up by LEVEL_ID. where holds the LEVEL_ID as
    // text, and readItems uses it to match collections.
    const auto question = [&](Row &r) {
        Question q;
        q.stem = std::move(r.value);
        q.explain = std::move(r.explain);
        q.where = QString::number(r.id);
        const auto found = options.find(r.id);
        if (found != options.end())
            fillOptions(q, *found);
        return q;
    };
    for (Row &r : rows) {
        if (hasUpper && r.upper > 0)
            continue; // read with its group
        Item item;
        item.where = QString::number(r.id);
        // The config is carried as its id until the caller names it.
        item.typeTitle = r.hasConfig ? QString::number(r.config) : QString();
        const bool isGroup = hasUpper && r.upper == store::kGroupRow;
        int kind = nodeKind;
        // Maps an exercise row's LEVEL_TYPE to the kind handled below. The two group kinds become
        // negated, offset values that are compared only within this function. Free-text rows are
        // reported in left and skipped.
        if (nodeKind == store::NodeKind::Exercise) {
            using namespace store::ExerciseRowKind;
            switch (r.rowKind) {
            case Single: kind = store::NodeKind::Single; break;
            case Multiple: kind = store::NodeKind::Multiple; break;
            case GroupSingle: kind = -store::CaseRowKind::SharedStem - 100; break;
            case GroupMultiple: kind = -store::CaseRowKind::CaseAnalysis - 100; break;
            case SharedOption: kind = store::NodeKind::SharedOption; break;
            default: // free text: no format carries it
                if (left)
                    left->push_back({QStringLiteral("题目%1").arg(r.id), QStringLiteral("简答题，不能导出为选择题")});
                continue;
            }
        } else if (nodeKind == store::NodeKind::CaseGroup) {
            // Any LEVEL_TYPE other than SharedStem, including -1, is treated as case analysis.
            kind = r.rowKind == store::CaseRowKind::SharedStem ? -store::CaseRowKind::SharedStem - 100
                                                               : -store::CaseRowKind::CaseAnalysis - 100;
        }
        // A group row of a single or multiple kind starts no item. Each such item has exactly one
        // question.
        if (kind == store::NodeKind::Single || kind == store::NodeKind::Multiple) {
            if (isGroup)
                continue;
            item.kind = kind == store::NodeKind::Single ? ItemKind::Single : ItemKind::Multiple;
            item.questions.push_back(question(r));
        } else if (kind == store::NodeKind::SharedOption) {
            if (!isGroup)
                continue;
            item.kind = ItemKind::SharedOption;
            // The parsed options are kept only if parsing succeeded, there are at most kMaxOptions
            // of them, and their count equals Answer_Count. For example, five lettered lines with
            // Answer_Count 4 fall back to the whole stem with letterCount 4. Resetting item.stem
            // also undoes a successful split whose count did not match.
            if (!splitSharedOptionStem(r.value, item.stem, item.sharedOptions) || item.sharedOptions.size() > kMaxOptions ||
                item.sharedOptions.size() != r.answerCount) {
                // Options the stem lists in a form of its own: the stem
                // travels as it is, with the number of letters it offers.
                item.stem = r.value;
                item.sharedOptions.clear();
                item.letterCount = static_cast<int>(std::min<qint64>(r.answerCount, kMaxDropDownLetters));
            }
            item.explain = r.explain;
            for (Row *s : subs[r.id]) {
                Question q;
                q.stem = std::move(s->value);
                q.explain = std::move(s->explain);
                // A shared-option sub-question carries no options of its own, only its trimmed
                // ANSWER text.
                q.answer = s->answer.trimmed();
                q.where = QString::number(s->id);
                item.questions.push_back(std::move(q));
            }
        } else {
            // Shared-stem and case items take their stem and explanation from the group row and
            // their questions, with options, from its sub-rows.
            if (!isGroup)
                continue;
            item.kind = kind == -store::CaseRowKind::SharedStem - 100 ? ItemKind::SharedStem : ItemKind::Case;
            item.stem = std::move(r.value);
            item.explain = std::move(r.explain);
            for (Row *s : subs[r.id])
                item.questions.push_back(question(*s));
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace

// The single-chapter path: only this chapter's rows and options are read. A non-exportable kind or
// a chapter without rows gives no items.
std::vector<Item> readChapterItems(Database &db, qint64 treeId, int nodeKind, std::vector<Problem> *left)
{
    if (!exportableKind(nodeKind))
        return {};
    TableRows table = loadTable(db, nodeKind, treeId);
    const auto rows = table.byChapter.find(treeId);
    return rows == table.byChapter.end() ? std::vector<Item>() : assembleItems(*rows, table.options, nodeKind, left);
}


ReadResult readItems(Database &db, const Selection &selection, const Progress &progress)
{
    ReadResult out;
    std::vector<Node> nodes;
    QHash<qint64, std::size_t> byId;
    QHash<qint64, QList<qint64>> children;
    {
        // Ordered by ORDERNUMBER and then TREE_ID, so every children list comes out in that order.
        Statement st = db.prepare(QStringLiteral(
            "select TREE_ID, ICO_TREE_ID, TREE_TITLE, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE order by ORDERNUMBER, TREE_ID"));
        while (st.next()) {
            Node n{st.integer(0), st.isNull(1) ? -1 : st.integer(1), st.text(2), static_cast<int>(st.integer(3))};
            byId.insert(n.id, nodes.size());
            children[n.parent].append(n.id);
            nodes.push_back(n);
        }
    }
    QHash<qint64, QString> typeTitles;
    {
        Statement st = db.prepare(QStringLiteral("select b.CONFIG_ID, c.SUBJECT_TYPE_TITLE from ICOM_SUBJECT_TYPE_CONFIG b "
                                                 "join ICOM_SUBJECT_TYPE_TABLE c on b.SUBJECT_TYPE_ID = c.SUBJECT_TYPE_ID"));
        // When the join gives several titles for one CONFIG_ID, the first one is kept.
        while (st.next())
            if (!typeTitles.contains(st.integer(0)))
                typeTitles.insert(st.integer(0), st.text(1));
    }
    QSet<qint64> collected;
    if (selection.scope == Selection::Scope::Collection) {
        Statement st = db.prepare(QStringLiteral("select LEVEL_ID from tbl_collect where FUNCTION_TYPE = ?1"));
        st.bind(1, selection.collectKind);
        while (st.next())
            collected.insert(st.integer(0));
    }

    // The chapters to read, in tree order.
    std::vector<qint64> chapters;
    // Depth first, with each parent before its children. A node is listed only if its kind has
    // tables, and a node that names itself as its parent is not walked again.
    std::function<void(qint64)> walk = [&](qint64 id) {
        const auto it = byId.constFind(id);
        if (it != byId.cend() && store::tablesFor(nodes[*it].kind))
            chapters.push_back(id);
        for (qint64 c : children.value(id))
            if (c != id)
                walk(c);
    };
    // An unknown chapter id throws. The other scopes walk from every root.
    if (selection.scope == Selection::Scope::Chapter) {
        if (!byId.contains(selection.treeId))
            throw ExchangeError(QStringLiteral("题库里没有编号为%1的章节").arg(selection.treeId));
        walk(selection.treeId);
    } else {
        for (qint64 top : children.value(-1))
            walk(top);
    }

    std::map<int, TableRows> tables;
    qint64 done = 0;
    for (qint64 id : chapters) {
        const Node &chapter = nodes[byId.value(id)];
        QStringList path;
        QSet<qint64> seen;
        // Builds the title path from the root down to the chapter. It stops at a parent missing
        // from the tree, and the seen set stops it on a parent loop.
        for (qint64 p = id; byId.contains(p) && !seen.contains(p); p = nodes[byId.value(p)].parent) {
            seen.insert(p);
            path.prepend(nodes[byId.value(p)].title);
        }
        const int kind = chapter.kind;
        // Subjective and reading chapters are reported as skipped, except in collection scope,
        // where they are dropped silently. They also skip the progress report below.
        if (kind == store::NodeKind::Subjective || kind == store::NodeKind::Reading) {
            if (selection.scope != Selection::Scope::Collection)
                out.skipped.push_back({path.join(QLatin1Char('/')),
                                       kind == store::NodeKind::Subjective ? QStringLiteral("简答题，不能导出为选择题")
                                                                           : QStringLiteral("资料阅读题，不能导出为选择题")});
            continue;
        }
        std::vector<Problem> left;
        std::vector<Item> items;
        // A kind that has tables but is not exportable yields nothing and is not reported.
        if (!exportableKind(kind)) {
        } else if (chapters.size() <= 3) {
            items = readChapterItems(db, id, kind, &left);
        } else {
            // Many chapters: each table is read once, as a whole.
            auto table = tables.find(kind);
            if (table == tables.end())
                table = tables.emplace(kind, loadTable(db, kind, std::nullopt)).first;
            // Each chapter is read once: its rows give their texts away.
            const auto rows = table->second.byChapter.find(id);
            if (rows != table->second.byChapter.end())
                items = assembleItems(*rows, table->second.options, kind, &left);
        }
        if (selection.scope != Selection::Scope::Collection)
            for (Problem &p : left)
                out.skipped.push_back({path.join(QLatin1Char('/')) + QStringLiteral("：") + p.where, p.what});
        for (Item &item : items) {
            // An item is kept whole when its own LEVEL_ID is collected. Otherwise a grouped item
            // keeps only its collected questions, together with the group stem, and any other item
            // is dropped.
            if (selection.scope == Selection::Scope::Collection) {
                const qint64 levelId = item.where.toLongLong();
                if (!collected.contains(levelId)) {
                    // Only the collected questions of a group, with its stem.
                    std::vector<Question> kept;
                    for (Question &q : item.questions)
                        if (collected.contains(q.where.toLongLong()))
                            kept.push_back(std::move(q));
                    if (kept.empty() || !isGrouped(item.kind))
                        continue;
                    item.questions = std::move(kept);
                }
            }
            item.chapter = path;
            // An unknown CONFIG_ID gives an empty title.
            item.typeTitle = item.typeTitle.isEmpty() ? QString() : typeTitles.value(item.typeTitle.toLongLong());
            out.items.push_back(std::move(item));
        }
        reportProgress(progress, ++done, static_cast<qint64>(chapters.size()));
    }
    return out;
}

PictureSource bankPictures(const store::Database &db)
{
    // The returned function holds a reference to db, so db must outlive it. An address that
    // hashOfAddress recognises is looked up in the database. Any other address is read as a path
    // relative to the program folder, and is rejected if it is empty, has a URL scheme, is
    // absolute or starts with "..". It is also rejected if it has no known MIME type, is larger
    // than kMaxPictureBytes, or cannot be opened.
    return [&db](const QString &src) -> std::optional<store::media::Picture> {
        if (const std::optional<QString> hash = store::media::hashOfAddress(src))
            return store::media::find(db, *hash);
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        const QString relative = QDir::cleanPath(QUrl::fromPercentEncoding(src.trimmed().toUtf8()));
        if (relative.isEmpty() || scheme.match(relative).hasMatch() || relative.startsWith(u'/') || relative.startsWith(QLatin1String("..")))
            return std::nullopt;
        const QString mime = store::media::mimeForName(relative);
        QFile file(base::ProgramFolder::file(relative));
        if (mime.isEmpty() || file.size() > store::media::kMaxPictureBytes || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The picture is named by the last segment of its path.
        std::optional<store::media::Picture> picture = store::media::makePicture(file.readAll(), relative.section(u'/', -1), mime);
        return picture;
    };
}

} // namespace exchange
