/*
 * Plans and writes an import of exchange items into the bank's chapter tree and question tables,
 * and picks the reader for a file. readImportFile inspects the file and returns an ImportSet.
 * planImport reads the tree and places each item in an existing or planned chapter, refusing items
 * whose path, chapter kind or pictures do not fit and setting duplicates aside; makeReport turns
 * set and plan into the report the user sees. writeImport then writes the plan in one transaction:
 * it checks the tree has not grown since planning, inserts planned chapters, pictures and rows
 * with ids past the current maxima, and renumbers each chapter it touched. The plan's Data is
 * private to this file; planImport fills it and writeImport only reads it.
 */
#include "exchange/Import.h"

#include "exchange/BankRead.h"
#include "exchange/ExchangeLog.h"
#include "exchange/Moodle.h"
#include "exchange/Qti.h"
#include "exchange/Sheet.h"
#include "exchange/Xhtml.h"
#include "exchange/Zip.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <array>
#include <limits>
#include <map>

namespace exchange {

namespace {

using store::Database;
using store::Statement;

// One tree node as planning sees it. A parent of -1 marks a top node, and kind 0 is treated as a
// folder, not a chapter (see the refusal below). planned marks a node this import would create,
// and depth counts levels from the top, a top node being 1.
struct TreeNode {
    qint64 id = 0;
    qint64 parent = -1;
    QString title;
    qint64 order = 0;
    int kind = 0;
    qint64 subject = 1;
    bool planned = false;
    int depth = 1;
};

// An item that passed every check, together with its target chapter and the heading id it will
// carry.
struct PlannedItem {
    Item item;
    qint64 treeId = 0;
    QVariant config; // invalid: NULL
};

// The node kind a new chapter takes from the kinds of the items it receives:
// one table when they all fit it, the mixed exercise table otherwise.
int chapterKindFor(const QSet<ItemKind> &kinds)
{
    // only() is true when every received kind is in the allowed list. {Single, Multiple} fits none
    // of the single-table cases and gets the exercise table, while {SharedStem, Case} shares the
    // case-group table.
    const auto only = [&](std::initializer_list<ItemKind> allowed) {
        for (ItemKind k : kinds)
            if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
                return false;
        return true;
    };
    if (only({ItemKind::Single}))
        return store::NodeKind::Single;
    if (only({ItemKind::Multiple}))
        return store::NodeKind::Multiple;
    if (only({ItemKind::SharedStem, ItemKind::Case}))
        return store::NodeKind::CaseGroup;
    if (only({ItemKind::SharedOption}))
        return store::NodeKind::SharedOption;
    return store::NodeKind::Exercise;
}

// Whether an existing chapter's table can hold an item of this kind. The exercise table takes
// every kind; any other node kind, folders included, takes none.
bool chapterTakes(int nodeKind, ItemKind kind)
{
    switch (nodeKind) {
    case store::NodeKind::Single: return kind == ItemKind::Single;
    case store::NodeKind::Multiple: return kind == ItemKind::Multiple;
    case store::NodeKind::CaseGroup: return kind == ItemKind::SharedStem || kind == ItemKind::Case;
    case store::NodeKind::SharedOption: return kind == ItemKind::SharedOption;
    case store::NodeKind::Exercise: return true;
    default: return false;
    }
}

// Wording for refusal messages, including chapter kinds such as free text and reading that no
// imported item can go into.
QString chapterKindText(int nodeKind)
{
    switch (nodeKind) {
    case store::NodeKind::Single: return QStringLiteral("单选题");
    case store::NodeKind::Multiple: return QStringLiteral("多选题");
    case store::NodeKind::CaseGroup: return QStringLiteral("共用题干题和案例题");
    case store::NodeKind::SharedOption: return QStringLiteral("配伍题");
    case store::NodeKind::Subjective: return QStringLiteral("简答题");
    case store::NodeKind::Reading: return QStringLiteral("资料阅读题");
    default: return QStringLiteral("其他内容");
    }
}

// Returns the first column of the first row, or 0 when there is no row or the value is NULL, so
// max() over an empty table reads as 0.
qint64 scalar(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    return st.next() && !st.isNull(0) ? st.integer(0) : 0;
}

// New LEVEL_IDs start past the largest value found in every kind's question table, not just the
// one being written.
qint64 maxLevelId(Database &db)
{
    qint64 out = 0;
    for (const store::NodeKindTables &t : store::kNodeKinds)
        out = std::max(out, scalar(db, QStringLiteral("select max(LEVEL_ID) from %1").arg(QLatin1String(t.questionTable))));
    return out;
}

// Same for option rows; kinds without an option table are passed over.
qint64 maxOptionId(Database &db)
{
    qint64 out = 0;
    for (const store::NodeKindTables &t : store::kNodeKinds)
        if (t.optionTable)
            out = std::max(out, scalar(db, QStringLiteral("select max(QUESTION_ID) from %1").arg(QLatin1String(t.optionTable))));
    return out;
}

// The config most rows of a kind carry in this bank: what a new question of
// that kind is headed with when its file names no heading of the bank's.
QVariant usualConfig(Database &db, ItemKind kind)
{
    // Picks the most frequent non-null CONFIG_ID among the kind's top rows (group rows for grouped
    // kinds), with ties going to the smaller id. When none exists it returns an invalid QVariant,
    // which is written as NULL.
    QString where;
    const char *table = nullptr;
    switch (kind) {
    case ItemKind::Single: table = "ICOM_RADIO_LEVEL_TABLE"; break;
    case ItemKind::Multiple: table = "ICOM_CHECK_LEVEL_TABLE"; break;
    case ItemKind::SharedOption: table = "ICOM_B_RADIO_LEVEL_TABLE"; where = QStringLiteral(" where UPPER_LEVEL_ID = -1"); break;
    case ItemKind::SharedStem: table = "ICOM_ALL_LEVEL_TABLE"; where = QStringLiteral(" where UPPER_LEVEL_ID = -1 and LEVEL_TYPE = 0"); break;
    case ItemKind::Case: table = "ICOM_ALL_LEVEL_TABLE"; where = QStringLiteral(" where UPPER_LEVEL_ID = -1 and LEVEL_TYPE = 1"); break;
    }
    // With no filter, " where 1" is put in so that the fixed " and CONFIG_ID is not null" still
    // follows a where clause.
    Statement st = db.prepare(QStringLiteral("select CONFIG_ID from %1%2 and CONFIG_ID is not null group by CONFIG_ID "
                                             "order by count(*) desc, CONFIG_ID limit 1")
                                  .arg(QLatin1String(table), where.isEmpty() ? QStringLiteral(" where 1") : where));
    return st.next() ? QVariant(st.integer(0)) : QVariant();
}

// Numbers a chapter's questions 1, 2, 3 … in the order its page lists them,
// a group taking its first question's number, as the bank's own chapters
// are numbered. A page lists a mixed chapter by row kind and the others by
// heading, each then by number: rows appended in the file's order would
// otherwise show their numbers out of turn (1, 2, 4, 3). Only the numbers
// that change are written.
void renumberChapter(Database &db, const store::NodeKindTables &t, qint64 treeId)
{
    // Single and multiple tables have no UPPER_LEVEL_ID column. For them the query selects a
    // constant 0 in its place, and every row counts as a top row.
    const bool hasUpper = t.kind != store::NodeKind::Single && t.kind != store::NodeKind::Multiple;
    const QLatin1String table(t.questionTable);
    // The exercise table's page orders rows by row kind; the other tables order by heading.
    const QString pageOrder = t.kind == store::NodeKind::Exercise ? QStringLiteral("LEVEL_TYPE") : QStringLiteral("CONFIG_ID");
    // Top rows are those whose UPPER_LEVEL_ID is NULL, 0 or below, so the filter takes in both
    // plain questions and group rows (kGroupRow). Sub-questions point at their group's LEVEL_ID
    // and are reached through subs.
    Statement top = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_CODE, %1 from %2 where TREE_ID = ?1%3 order by %4, LEVEL_CODE, LEVEL_ID")
                                   .arg(hasUpper ? QStringLiteral("UPPER_LEVEL_ID") : QStringLiteral("0"), table,
                                        hasUpper ? QStringLiteral(" and coalesce(UPPER_LEVEL_ID, 0) <= 0") : QString(), pageOrder));
    std::optional<Statement> subs;
    if (hasUpper)
        subs.emplace(db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_CODE from %1 where UPPER_LEVEL_ID = ?1 order by CONFIG_ID, LEVEL_CODE, LEVEL_ID")
                                    .arg(table)));
    Statement update = db.prepare(QStringLiteral("update %1 set LEVEL_CODE = ?1 where LEVEL_ID = ?2").arg(table));
    std::vector<std::pair<qint64, qint64>> changes; // LEVEL_ID → its new number
    const auto give = [&](qint64 id, qint64 oldCode, bool oldNull, qint64 code) {
        if (oldNull || oldCode != code)
            changes.emplace_back(id, code);
    };
    qint64 n = 0;
    top.bind(1, treeId);
    // Example: two plain rows and then a group of two questions are numbered 1 and 2, then 3 for
    // the group row and 3 and 4 for its questions. The next top row continues at 5.
    while (top.next()) {
        const qint64 id = top.integer(0);
        if (!subs || top.integer(2) != store::kGroupRow) {
            give(id, top.integer(1), top.isNull(1), ++n);
            continue;
        }
        give(id, top.integer(1), top.isNull(1), n + 1);
        subs->reset();
        subs->bind(1, id);
        while (subs->next())
            give(subs->integer(0), subs->integer(1), subs->isNull(1), ++n);
    }
    // Updates run only after both queries have finished, so no row is rewritten while the selects
    // still walk the table.
    for (const auto &[id, code] : changes) {
        update.reset();
        update.bindAll(code, id).run();
    }
}

} // namespace

struct ImportPlan::Data {
    std::vector<TreeNode> newNodes;
    std::vector<PlannedItem> items;
    QHash<qint64, int> chapterKinds;   // every chapter an item goes to
    // Only existing chapters get an entry here, so a planned chapter's numbering starts from 0.
    QHash<qint64, qint64> lastCode;    // LEVEL_CODE already used in each chapter
    // The largest TREE_ID at planning time; writeImport refuses the plan if the tree's maximum has
    // moved.
    qint64 treeIdBefore = 0;
    int questions = 0;
    std::vector<store::media::Picture> pictures; // those the written items show, each once
};

ImportPlan::ImportPlan() : d(std::make_unique<Data>()) {}
ImportPlan::~ImportPlan() = default;
ImportPlan::ImportPlan(ImportPlan &&) noexcept = default;
ImportPlan &ImportPlan::operator=(ImportPlan &&) noexcept = default;
int ImportPlan::questions() const { return d->questions; }
int ImportPlan::items() const { return static_cast<int>(d->items.size()); }
int ImportPlan::newChapters() const { return static_cast<int>(d->newNodes.size()); }

ImportPlan planImport(Database &db, const ImportSet &set)
{
    ImportPlan plan;
    ImportPlan::Data &d = *plan.d;

    std::map<qint64, TreeNode> nodes;
    QHash<qint64, QList<qint64>> children;
    {
        // ORDERNUMBER order leaves each children list in the order the tree shows it, and that
        // order decides which of several equal names byName keeps.
        Statement st = db.prepare(QStringLiteral("select TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, LEVEL_TYPE, SUBJECT_ID "
                                                 "from ICOM_QUESTION_TREE_TABLE order by ORDERNUMBER, TREE_ID"));
        while (st.next()) {
            TreeNode n;
            n.id = st.integer(0);
            n.parent = st.isNull(1) ? -1 : st.integer(1);
            n.title = chapterName(st.text(2));
            n.order = st.isNull(3) ? 0 : st.integer(3);
            n.kind = static_cast<int>(st.integer(4));
            n.subject = st.isNull(5) ? 1 : st.integer(5);
            nodes[n.id] = n;
            children[n.parent].append(n.id);
        }
    }
    // std::map is ordered by id, so its last key is the largest TREE_ID, and planned nodes take
    // ids after it.
    d.treeIdBefore = nodes.empty() ? 0 : nodes.rbegin()->first;
    qint64 nextTreeId = d.treeIdBefore + 1;
    // Depth is one plus the number of ancestors found in the tree: a chapter under a subject under
    // a top node has depth 3. The seen set stops a parent loop, and a parent missing from the tree
    // ends the walk.
    for (auto &[id, n] : nodes) {
        int depth = 1;
        QSet<qint64> seen{id};
        for (qint64 p = n.parent; nodes.count(p) && !seen.contains(p); p = nodes[p].parent, ++depth)
            seen.insert(p);
        n.depth = depth;
    }

    // Each item looks its path up node by node: by name, not by a walk over
    // a subject's chapters. The first of equal names is the one found.
    QHash<std::pair<qint64, QString>, qint64> byName;
    for (auto it = children.cbegin(); it != children.cend(); ++it)
        for (qint64 c : it.value())
            if (!byName.contains({it.key(), nodes[c].title}))
                byName.insert({it.key(), nodes[c].title}, c);
    const auto childNamed = [&](qint64 parent, const QString &title) -> std::optional<qint64> {
        const auto found = byName.constFind({parent, title});
        return found == byName.cend() ? std::nullopt : std::optional<qint64>(*found);
    };
    // A new node goes last among its siblings (largest ORDERNUMBER plus one) and inherits its
    // parent's subject, or 1 at the top. It is also entered in byName, so later items naming the
    // same path reuse it instead of planning a second node.
    const auto plannedChild = [&](qint64 parent, const QString &title) {
        qint64 order = 0;
        for (qint64 c : children.value(parent))
            order = std::max(order, nodes[c].order);
        TreeNode n;
        n.id = nextTreeId++;
        n.parent = parent;
        n.title = title;
        n.order = order + 1;
        n.planned = true;
        n.subject = parent == -1 ? 1 : nodes[parent].subject;
        n.depth = parent == -1 ? 1 : nodes[parent].depth + 1;
        nodes[n.id] = n;
        children[parent].append(n.id);
        byName.insert({parent, title}, n.id);
        return n.id;
    };

    // The chapter of every item; the kinds each planned chapter receives.
    std::vector<std::pair<std::size_t, qint64>> placed;
    QHash<qint64, QSet<ItemKind>> plannedKinds;
    QSet<QString> padded; // short paths already told of in the notes
    const QList<qint64> tops = children.value(-1);
    for (std::size_t i = 0; i < set.items.size(); ++i) {
        const Item &item = set.items[i];
        QStringList path;
        for (const QString &name : item.chapter)
            path << chapterName(name);
        qint64 at = -1;
        qsizetype from = 0;
        // A path whose first name is a top node starts at that node. Otherwise, with exactly one
        // top node, the path is read from below it; otherwise it starts at the root (-1).
        if (const auto top = childNamed(-1, path.front())) {
            at = *top;
            from = 1;
        } else if (tops.size() == 1) {
            at = tops.front(); // the bank's subject: paths may start below it
        }
        // Only paths that stay within the depth the windows show are walked
        // (and their nodes planned).
        int depth = (at == -1 ? 0 : nodes[at].depth) + static_cast<int>(path.size() - from);
        // A path that ends above a chapter's level (a one-level "练习一", a
        // Moodle category with one name left) would make a node the windows
        // show as a subject with nothing to open: its questions go to a
        // chapter of the same name under it instead (where the last import
        // of the file put them). A path naming another folder the bank
        // already has stays a mistake, said as such below.
        if (depth >= 1 && depth < kMaxChapterDepth && path.size() > from) {
            // Example with a limit of 3, say: a path "练习一" under the bank's one subject has depth
            // 1 + 1 = 2. If the subject has no such child, the path is padded to 练习一/练习一 and
            // reaches depth 3.
            std::optional<qint64> named = at;
            for (qsizetype k = from; k < path.size() && named; ++k)
                named = childNamed(*named, path.at(k));
            // Padding is skipped only when the whole path names an existing folder (kind 0) that
            // has no child of the last name. Such an item is then refused below as naming a folder
            // rather than a chapter.
            if (!named || nodes[*named].kind != 0 || childNamed(*named, path.back())) {
                const QString asWritten = item.chapter.join(QLatin1Char('/'));
                while (depth < kMaxChapterDepth) {
                    path << path.back();
                    ++depth;
                }
                // The note is given once per path as written, however many items share it.
                if (!padded.contains(asWritten)) {
                    padded.insert(asWritten);
                    QStringList full;
                    // The note spells out the full path, existing ancestors included, as it will
                    // stand after padding.
                    for (qint64 p = at; p != -1 && nodes.count(p); p = nodes[p].parent)
                        full.prepend(nodes[p].title);
                    full << path.mid(from);
                    plan.notes.push_back({item.where, QStringLiteral("章节“%1”不到章的一级，这些题放进“%2”（以它为名的科目和章节）")
                                                          .arg(asWritten, full.join(QLatin1Char('/')))});
                }
            }
        }
        // Paths still past the limit are refused before any node is planned for them.
        if (depth > kMaxChapterDepth || depth < 1) {
            plan.refused.push_back({item.where, QStringLiteral("章节“%1”太深：题库的章节最多%2级（如 医药中级/药理学/第一章）")
                                                    .arg(item.chapter.join(QLatin1Char('/')))
                                                    .arg(kMaxChapterDepth)});
            continue;
        }
        // Walks the path, reusing existing nodes or nodes planned by earlier items, and plans the
        // rest.
        for (qsizetype k = from; k < path.size(); ++k) {
            const auto found = childNamed(at, path.at(k));
            at = found ? *found : plannedChild(at, path.at(k));
        }
        const TreeNode &chapter = nodes[at];
        // A planned chapter takes any kind; its table is chosen afterwards from all the kinds it
        // receives.
        if (chapter.planned) {
            plannedKinds[at].insert(item.kind);
        } else if (!chapterTakes(chapter.kind, item.kind)) {
            const QString name = item.chapter.join(QLatin1Char('/'));
            plan.refused.push_back(
                {item.where, chapter.kind == 0 ? QStringLiteral("“%1”是目录，不是章节；请写到它下面的章节").arg(name)
                                               : QStringLiteral("章节“%1”只收%2，不能放%3题").arg(name, chapterKindText(chapter.kind), kindName(item.kind))});
            continue;
        }
        placed.emplace_back(i, at);
    }
    // Planned nodes are copied in id order, the map's order. A parent is always planned before its
    // children, so it is inserted first.
    for (auto &[id, n] : nodes) {
        if (!n.planned)
            continue;
        if (plannedKinds.contains(id))
            n.kind = chapterKindFor(plannedKinds.value(id));
        d.newNodes.push_back(n);
    }
    // Nodes planned for a path that was refused later on are still new
    // folders of a refused item: drop the ones no placed item needs.
    QSet<qint64> needed;
    // Walks up from each placed chapter through planned ancestors only, stopping at the first node
    // that already exists.
    for (const auto &[index, treeId] : placed)
        for (qint64 p = treeId; p != -1 && nodes.count(p) && nodes[p].planned; p = nodes[p].parent)
            needed.insert(p);
    d.newNodes.erase(std::remove_if(d.newNodes.begin(), d.newNodes.end(), [&](const TreeNode &n) { return !needed.contains(n.id); }),
                     d.newNodes.end());

    // Headings: the file's own when the bank knows it, else the usual one of the kind.
    QHash<QString, QVariant> configByTitle;
    {
        // Ordered by CONFIG_ID, so a title used by several configs maps to the smallest. Titles
        // are compared after trimming.
        Statement st = db.prepare(QStringLiteral("select c.SUBJECT_TYPE_TITLE, b.CONFIG_ID from ICOM_SUBJECT_TYPE_TABLE c join "
                                                 "ICOM_SUBJECT_TYPE_CONFIG b on b.SUBJECT_TYPE_ID = c.SUBJECT_TYPE_ID "
                                                 "order by b.CONFIG_ID"));
        while (st.next())
            if (!configByTitle.contains(st.text(0).trimmed()))
                configByTitle.insert(st.text(0).trimmed(), st.integer(1));
    }
    // Holds usualConfig results, queried at most once per kind.
    QHash<int, QVariant> usual;

    // The pictures the file brought, by hash; those the written items show
    // are written with them.
    QHash<QString, const store::media::Picture *> brought;
    // Holds pointers into set.pictures, which outlives this function.
    for (const store::media::Picture &picture : set.pictures)
        brought.insert(picture.hash, &picture);
    QSet<QString> picturesTaken;

    // What each chapter already holds, read once per chapter.
    QHash<qint64, QSet<QString>> keys;
    // Only placed items are checked further. A chapter's keys start from what it already holds
    // (empty for a planned chapter), and lastCode records its largest LEVEL_CODE for numbering.
    for (const auto &[index, treeId] : placed) {
        const Item &item = set.items[index];
        const TreeNode &chapter = nodes[treeId];
        if (!keys.contains(treeId)) {
            QSet<QString> own;
            if (!chapter.planned) {
                for (const Item &existing : readChapterItems(db, treeId, chapter.kind))
                    own.insert(itemKey(existing));
                qint64 last = 0;
                // When tablesFor has no tables for the kind, the chapter's last code stays 0.
                if (const store::NodeKindTables *t = store::tablesFor(chapter.kind)) {
                    Statement st = db.prepare(QStringLiteral("select max(LEVEL_CODE) from %1 where TREE_ID = ?1").arg(QLatin1String(t->questionTable)));
                    st.bind(1, treeId);
                    last = st.next() && !st.isNull(0) ? st.integer(0) : 0;
                }
                d.lastCode.insert(treeId, last);
            }
            keys.insert(treeId, own);
            d.chapterKinds.insert(treeId, chapter.kind);
        }
        // A picture neither the file nor the bank has would show as a hole.
        QStringList pictureNames;
        QStringList missing;
        std::vector<const store::media::Picture *> pictures;
        // Each picture hash in the item's HTML is looked up first among the file's pictures, then
        // in the bank's media. A hash found in neither refuses the whole item, and the message
        // lists the first 12 characters of each such hash.
        for (const QString &html : itemFragments(item))
            for (const QString &hash : store::media::hashesIn(html)) {
                if (const store::media::Picture *picture = brought.value(hash)) {
                    pictureNames << picture->name;
                    pictures.push_back(picture);
                } else if (const auto held = store::media::find(db, hash)) {
                    pictureNames << held->name;
                } else {
                    missing << hash.left(12);
                }
            }
        if (!missing.isEmpty()) {
            plan.refused.push_back({item.where, QStringLiteral("引用的图片（%1…）在文件和题库里都没有").arg(missing.join(QStringLiteral("…、")))});
            continue;
        }
        const QString key = itemKey(item);
        // Keys are added as items are accepted, so a second identical item bound for the same
        // chapter in the same file also counts as a duplicate. The count adds the item's
        // questions, so a duplicated three-question group adds 3.
        if (keys[treeId].contains(key)) {
            plan.duplicates.push_back({item.where, QStringLiteral("章节“%1”里已有相同题干和选项的题").arg(item.chapter.join(QLatin1Char('/')))});
            plan.duplicateQuestions += static_cast<int>(item.questions.size());
            continue;
        }
        keys[treeId].insert(key);
        PlannedItem p;
        p.item = item;
        p.treeId = treeId;
        // No page shows a group's own explanation (the practice, exam and
        // collection pages show each question's): kept, it would be text no
        // one ever sees, so it is left out and the report says so.
        if (isGrouped(item.kind) && !xhtml::trimAscii(item.explain).isEmpty()) {
            p.item.explain = QString();
            plan.notes.push_back({item.where, QStringLiteral("组的第一行的解析在练习和考试的页面里都不显示，没有保存；"
                                                             "请把它写进本组各题的解析")});
        }
        // The heading is the bank's config for the item's typeTitle when the bank knows that
        // title; otherwise it is the kind's usual config.
        if (!item.typeTitle.isEmpty() && configByTitle.contains(item.typeTitle.trimmed())) {
            p.config = configByTitle.value(item.typeTitle.trimmed());
        } else {
            const int k = static_cast<int>(item.kind);
            if (!usual.contains(k))
                usual.insert(k, usualConfig(db, item.kind));
            p.config = usual.value(k);
        }
        d.questions += static_cast<int>(item.questions.size());
        d.items.push_back(std::move(p));
        // Pictures enter d.pictures only when their item is accepted, and only once each, even if
        // several items show them.
        for (const store::media::Picture *picture : pictures)
            if (!picturesTaken.contains(picture->hash)) {
                picturesTaken.insert(picture->hash);
                d.pictures.push_back(*picture);
            }
        // This list feeds only the report, and it names both pictures brought by the file and
        // pictures the bank already holds.
        if (!pictureNames.isEmpty()) {
            pictureNames.removeDuplicates();
            plan.pictures.push_back({item.where, QStringLiteral("带图片%1").arg(pictureNames.join(QStringLiteral("、")))});
        }
    }
    return plan;
}

// The insert statements of one kind's tables, prepared the first time the
// import writes to them and bound for every row after that.
struct TableWriter {
    Statement row;
    Statement options;
    bool hasUpper = false;
    bool hasRowKind = false;
    bool hasAnswer = false;

    // A table's optional columns follow from its kind. UPPER_LEVEL_ID is there for all but single
    // and multiple, LEVEL_TYPE for case-group and exercise, and Answer_Count and ANSWER for
    // shared-option and exercise.
    TableWriter(Database &db, const store::NodeKindTables &t)
        : hasUpper(t.kind != store::NodeKind::Single && t.kind != store::NodeKind::Multiple),
          hasRowKind(t.kind == store::NodeKind::CaseGroup || t.kind == store::NodeKind::Exercise),
          hasAnswer(t.kind == store::NodeKind::SharedOption || t.kind == store::NodeKind::Exercise)
    {
        // The columns every question table has, then the optional ones this
        // table carries, numbered in that order.
        QString columns = QStringLiteral("LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, CONFIG_ID, SUBJECT_ID");
        QString params = QStringLiteral("?1, ?2, ?3, ?4, ?5, ?6, ?7");
        // Example: the exercise table binds UPPER_LEVEL_ID as ?8, LEVEL_TYPE as ?9, Answer_Count
        // as ?10 and ANSWER as ?11, and insertRow binds them in that same order.
        int n = 7;
        const auto add = [&](const char *column) {
            columns += QStringLiteral(", ") + QLatin1String(column);
            params += QStringLiteral(", ?") + QString::number(++n);
        };
        if (hasUpper)
            add("UPPER_LEVEL_ID");
        if (hasRowKind)
            add("LEVEL_TYPE");
        if (hasAnswer) {
            add("Answer_Count");
            add("ANSWER");
        }
        row = db.prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(t.questionTable), columns, params));
        // For a kind without an option table, options stays unprepared; insertOptions checks
        // isValid before using it.
        if (t.optionTable)
            options = db.prepare(QStringLiteral("insert into %1 (QUESTION_ID, LEVEL_ID, QUESTION_CODE, QUESTION_VALUE, IF_RIGHT) "
                                                "values (?1, ?2, ?3, ?4, ?5)")
                                     .arg(QLatin1String(t.optionTable)));
    }
};

// Holds the state of one writeImport: the next free ids, each chapter's running LEVEL_CODE (code,
// seeded from lastCode) and each node's SUBJECT_ID. It also holds the lazily prepared TableWriter
// of each kind, stored at the same index as that kind in store::kNodeKinds.
struct ImportWriter {
    Database &db;
    const ImportPlan::Data &d;
    qint64 nextLevelId = 0;
    qint64 nextOptionId = 0;
    QHash<qint64, qint64> code;
    QHash<qint64, qint64> subjects;
    const ImportHooks *hooks = nullptr;
    std::array<std::optional<TableWriter>, store::kNodeKinds.size()> tables{};

    // Passes each written row, with its text and options, to the caller's rowWritten hook when one
    // is set.
    void written(const store::NodeKindTables &t, qint64 levelId, const QString &text, const QStringList &options = {})
    {
        if (hooks && hooks->rowWritten)
            hooks->rowWritten(db, t.questionTable, levelId, text, options);
    }

    TableWriter &tableWriter(const store::NodeKindTables &t)
    {
        // The slot is t's position in kNodeKinds, so t must be an element of that array; at()
        // throws for a position past its end.
        std::optional<TableWriter> &w = tables.at(static_cast<std::size_t>(&t - store::kNodeKinds.data()));
        if (!w)
            w.emplace(db, t);
        return *w;
    }

    // One question row; the columns its table lacks are not bound.
    qint64 insertRow(const store::NodeKindTables &t, qint64 treeId, qint64 levelCode, const QString &value,
                     const QString &explain, const QVariant &config, std::optional<qint64> upper, const QVariant &rowKind,
                     const QVariant &answerCount, const QVariant &answer)
    {
        TableWriter &w = tableWriter(t);
        Statement &st = w.row;
        st.reset();
        // Ids are handed out in write order, starting from the value writeImport sets.
        const qint64 id = nextLevelId++;
        st.bindAll(id, treeId, levelCode, value);
        // A null explain writes NULL; an empty but non-null one writes an empty text.
        if (explain.isNull())
            st.bindNull(5);
        else
            st.bind(5, explain);
        st.bind(6, config);
        // SUBJECT_ID follows the chapter's node, and is 1 for a node the map does not hold.
        st.bind(7, subjects.value(treeId, 1));
        int i = 8;
        if (w.hasUpper) {
            if (upper)
                st.bind(i++, *upper);
            else
                st.bindNull(i++);
        }
        if (w.hasRowKind)
            st.bind(i++, rowKind);
        if (w.hasAnswer) {
            st.bind(i++, answerCount);
            st.bind(i++, answer);
        }
        st.run();
        return id;
    }

    void insertOptions(const store::NodeKindTables &t, qint64 levelId, const Question &q)
    {
        Statement &st = tableWriter(t).options;
        if (!st.isValid())
            throw ExchangeError(QStringLiteral("%1没有存放选项的表").arg(QLatin1String(t.questionTable)));
        for (qsizetype i = 0; i < q.options.size(); ++i) {
            const QChar letter = optionLetter(static_cast<int>(i));
            st.reset();
            // IF_RIGHT is kRightOption when the answer string contains the option's letter, else
            // 0. With the answer "AB", both the A and B options are marked.
            st.bindAll(nextOptionId++, levelId, QString(letter), q.options.at(i), q.answer.contains(letter) ? store::kRightOption : 0);
            st.run();
        }
    }

    void write(const PlannedItem &p)
    {
        // Only chapters planImport recorded are in chapterKinds. An unknown tree id reads 0 and
        // finds no tables.
        const int chapterKind = d.chapterKinds.value(p.treeId);
        const store::NodeKindTables *t = store::tablesFor(chapterKind);
        if (!t)
            throw ExchangeError(QStringLiteral("章节%1不能存放选择题").arg(p.treeId));
        // code holds the last LEVEL_CODE used in the chapter; plain questions and sub-questions
        // each take ++last.
        qint64 &last = code[p.treeId];
        const Item &item = p.item;
        const bool exercise = chapterKind == store::NodeKind::Exercise;
        using namespace store::ExerciseRowKind;
        switch (item.kind) {
        case ItemKind::Single:
        case ItemKind::Multiple: {
            const Question &q = item.questions.front();
            // Only the exercise table records a row kind, and there a plain question is a top row
            // with UPPER_LEVEL_ID 0.
            const QVariant rowKind = exercise ? QVariant(item.kind == ItemKind::Single ? Single : Multiple) : QVariant();
            const qint64 id = insertRow(*t, p.treeId, ++last, q.stem, q.explain, p.config,
                                        exercise ? std::optional<qint64>(0) : std::nullopt, rowKind, {}, {});
            insertOptions(*t, id, q);
            written(*t, id, q.stem, q.options);
            break;
        }
        case ItemKind::SharedOption: {
            const QVariant rowKind = exercise ? QVariant(SharedOption) : QVariant();
            // With no shared options on the item, its stem already holds them and letterCount
            // gives Answer_Count. Otherwise sharedOptionStem builds the options into the group
            // text, and five options give an Answer_Count of 5.
            const bool listed = item.sharedOptions.isEmpty();
            const QString groupText = listed ? item.stem : sharedOptionStem(item.stem, item.sharedOptions);
            // The group row takes last + 1 without using it up, so it carries its first question's
            // number. With last at 4, the group and its first question are both 5.
            const qint64 group = insertRow(*t, p.treeId, last + 1, groupText, item.explain, p.config, store::kGroupRow, rowKind,
                                           QVariant(static_cast<qint64>(listed ? item.letterCount : item.sharedOptions.size())), {});
            written(*t, group, groupText);
            for (const Question &q : item.questions)
                written(*t, insertRow(*t, p.treeId, ++last, q.stem, q.explain, p.config, group, rowKind, {}, q.answer), q.stem);
            break;
        }
        case ItemKind::SharedStem:
        case ItemKind::Case: {
            const bool shared = item.kind == ItemKind::SharedStem;
            // Outside the exercise table, the case-group table still records which of the two
            // group kinds each group is.
            const QVariant rowKind = exercise ? QVariant(shared ? GroupSingle : GroupMultiple)
                                              : QVariant(shared ? store::CaseRowKind::SharedStem : store::CaseRowKind::CaseAnalysis);
            const qint64 group = insertRow(*t, p.treeId, last + 1, item.stem, item.explain, p.config, store::kGroupRow, rowKind, {}, {});
            written(*t, group, item.stem);
            for (const Question &q : item.questions) {
                const qint64 id = insertRow(*t, p.treeId, ++last, q.stem, q.explain, p.config, group, rowKind, {}, {});
                insertOptions(*t, id, q);
                written(*t, id, q.stem, q.options);
            }
            break;
        }
        }
    }
};

ImportResult writeImport(Database &db, const ImportPlan &plan, const ImportHooks &hooks, const Progress &progress)
{
    const ImportPlan::Data &d = *plan.d;
    ImportResult result;
    store::Transaction tx(db);
    // Only the largest TREE_ID is compared, because planned node ids start right after it and a
    // node added since planning would take one of them.
    if (scalar(db, QStringLiteral("select max(TREE_ID) from ICOM_QUESTION_TREE_TABLE")) != d.treeIdBefore)
        throw ExchangeError(QStringLiteral("题库在检查之后有了变化，请重新导入"));
    // Aggregate initialisation in member order: db, d, next LEVEL_ID, next option id, code seeded
    // from lastCode, empty subjects, hooks.
    ImportWriter w{db, d, maxLevelId(db) + 1, maxOptionId(db) + 1, d.lastCode, {}, &hooks};
    // firstLevelId tells the caller where this import's rows begin; every row written below has an
    // id at or past it.
    result.firstLevelId = w.nextLevelId;
    {
        Statement st = db.prepare(QStringLiteral("select TREE_ID, SUBJECT_ID from ICOM_QUESTION_TREE_TABLE"));
        while (st.next())
            w.subjects.insert(st.integer(0), st.isNull(1) ? 1 : st.integer(1));
    }
    Statement node = db.prepare(QStringLiteral("insert into ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, "
                                               "ORDERNUMBER, LEVEL_TYPE, SUBJECT_ID) values (?1, ?2, ?3, ?4, ?5, ?6)"));
    // Planned nodes are inserted in id order, parents before children.
    for (const TreeNode &n : d.newNodes) {
        node.reset();
        node.bindAll(n.id, n.parent, n.title, n.order, n.kind, n.subject).run();
        w.subjects.insert(n.id, n.subject);
    }
    const qint64 total = static_cast<qint64>(d.items.size());
    qint64 done = 0;
    // Pictures go in before the rows that show them.
    for (const store::media::Picture &picture : d.pictures)
        store::media::put(db, picture);
    for (const PlannedItem &p : d.items) {
        w.write(p);
        result.questions += static_cast<int>(p.item.questions.size());
        // Progress is reported every 500 items, then once with the full total after renumbering. A
        // cancel at any of these points stops the write before commit.
        if (++done % 500 == 0)
            reportProgress(progress, done, total);
    }
    // Every chapter that received an item, new or existing, is renumbered so that appended rows
    // fall into the page's order.
    for (auto it = d.chapterKinds.cbegin(); it != d.chapterKinds.cend(); ++it)
        if (const store::NodeKindTables *t = store::tablesFor(it.value()))
            renumberChapter(db, *t, it.key());
    reportProgress(progress, total, total);
    // Nothing of the import is committed until this point.
    tx.commit();
    result.items = static_cast<int>(d.items.size());
    result.newChapters = static_cast<int>(d.newNodes.size());
    qCInfo(lcExchange) << "imported" << result.questions << "questions," << result.newChapters << "new nodes";
    return result;
}

ImportSet readImportFile(const QString &path, const Progress &progress)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ExchangeError(QStringLiteral("%1：文件不存在").arg(QDir::toNativeSeparators(path)));
    if (info.isDir())
        throw ExchangeError(QStringLiteral("%1：是文件夹，不是文件").arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("%1：无法读取（%2）").arg(QDir::toNativeSeparators(path), f.errorString()));
    // The reader is chosen from these first 4096 bytes and from the suffix. A zip, known by its
    // header or an .xlsx or .zip suffix, is read as a workbook when it holds xl/workbook.xml or is
    // named .xlsx, and as a QTI package otherwise.
    const QByteArray head = f.read(4096);
    f.close();
    const QString saveAs = QStringLiteral("请在表格程序里另存为.xlsx或CSV（UTF-8）后再导入");
    // Spreadsheets of other kinds are told apart from what they are not
    // (a QTI package, text) so the message says what to do with them.
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw ExchangeError(QStringLiteral("%1：这是Excel 97–2003工作簿（.xls）或其他旧版Office文件，本程序读不了；%2")
                                .arg(QDir::toNativeSeparators(path), saveAs));
    if (head.startsWith(QByteArray("PK\x03\x04", 4)) || info.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0 ||
        info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        bool workbook = false;
        {
            ZipReader zip(path);
            workbook = zip.contains(QStringLiteral("xl/workbook.xml"));
            // OpenDocument files name their kind in a first, stored member.
            if (!workbook && zip.contains(QStringLiteral("mimetype"))) {
                // Only the first 200 bytes of the mimetype member are kept, both for the check and
                // for the message.
                const QByteArray type = zip.read(QStringLiteral("mimetype")).left(200).trimmed();
                if (type.startsWith("application/vnd.oasis.opendocument."))
                    throw ExchangeError(QStringLiteral("%1：这是%2文件，本程序读不了；%3")
                                            .arg(QDir::toNativeSeparators(path),
                                                 type.endsWith(".spreadsheet") ? QStringLiteral("OpenDocument表格（.ods）")
                                                                               : QStringLiteral("OpenDocument文档（%1）").arg(QString::fromLatin1(type)),
                                                 saveAs));
            }
        }
        if (workbook || info.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
            return itemsFromSheet(readXlsxSheet(path, progress), path);
        return readQti(path, progress);
    }
    // XML files by their first element.
    const QString start = QString::fromUtf8(head);
    // lt is the first '<' not followed by '?' or '!', so an XML declaration, comments and a
    // doctype are passed over. Only the first 4096 bytes are searched.
    const qsizetype lt = start.indexOf(QRegularExpression(QStringLiteral("<(?![?!])")));
    if (start.trimmed().startsWith(QLatin1Char('<')) && lt >= 0) {
        // Any first element beginning with <quiz goes to the Moodle reader; every other XML file
        // goes to the QTI reader.
        if (start.mid(lt, 6) == QLatin1String("<quiz>") || start.mid(lt, 5) == QLatin1String("<quiz"))
            return readMoodleXml(path, progress);
        return readQti(path, progress);
    }
    // Whatever is neither a zip nor XML is read as CSV, whatever its suffix.
    return itemsFromSheet(readCsv(path, progress), path);
}

namespace {

// Problems in the order of the file: by the first number of where they
// stand ("第8行", "第5行（组2）"), those without one last, ties as they came.
void sortByPlace(std::vector<Problem> &problems)
{
    // Only the first run of digits counts, so "第5行（组2）" sorts at 5. stable_sort keeps problems
    // with equal places in their existing order.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const auto place = [](const Problem &p) {
        const QRegularExpressionMatch m = number.match(p.where);
        return m.hasMatch() ? m.captured().toLongLong() : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(problems.begin(), problems.end(), [&](const Problem &a, const Problem &b) { return place(a) < place(b); });
}

} // namespace

// Refused rows from reading and from planning are merged, then sorted together. Skipped rows and
// duplicates keep the order they came in.
ImportReport makeReport(const ImportSet &set, const ImportPlan &plan)
{
    ImportReport r;
    r.file = set.file;
    r.read = static_cast<int>(set.items.size());
    r.questions = plan.questions();
    r.newChapters = plan.newChapters();
    r.refused = set.refused;
    r.refused.insert(r.refused.end(), plan.refused.begin(), plan.refused.end());
    r.skipped = set.skipped;
    r.duplicates = plan.duplicates;
    r.duplicateQuestions = plan.duplicateQuestions;
    r.notes = plan.notes;
    r.pictures = plan.pictures;
    sortByPlace(r.notes);
    sortByPlace(r.pictures);
    sortByPlace(r.refused);
    return r;
}

// Builds the plain-text report. written switches the wording between what can be imported and what
// was imported, and each section appears only when its list is non-empty, pictures included.
QString reportText(const ImportReport &r, bool written)
{
    QStringList lines;
    lines << QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(r.file));
    lines << (written ? QStringLiteral("已导入%1道题").arg(r.questions) : QStringLiteral("可导入%1道题").arg(r.questions)) +
                 (r.newChapters ? QStringLiteral("，新建%1个章节").arg(r.newChapters) : QString());
    if (!r.refused.empty())
        lines << QStringLiteral("有错的%1处（%2）：").arg(r.refused.size()).arg(written ? QStringLiteral("未导入") : QStringLiteral("不能导入"));
    for (const Problem &p : r.refused)
        lines << QStringLiteral("  %1：%2").arg(p.where, p.what);
    if (!r.skipped.empty())
        lines << QStringLiteral("跳过的%1处（不是本程序能用的题型）：").arg(r.skipped.size());
    for (const Problem &p : r.skipped)
        lines << QStringLiteral("  %1：%2").arg(p.where, p.what);
    if (!r.duplicates.empty())
        lines << QStringLiteral("重复的%1道题（题库里已有，跳过）：").arg(r.duplicateQuestions);
    for (const Problem &p : r.duplicates)
        lines << QStringLiteral("  %1：%2").arg(p.where, p.what);
    if (!r.pictures.empty())
        lines << QStringLiteral("带图片的题%1处：").arg(r.pictures.size());
    for (const Problem &p : r.pictures)
        lines << QStringLiteral("  %1：%2").arg(p.where, p.what);
    if (!r.notes.empty())
        lines << QStringLiteral("说明%1处：").arg(r.notes.size());
    for (const Problem &p : r.notes)
        lines << QStringLiteral("  %1：%2").arg(p.where, p.what);
    return lines.join(QLatin1Char('\n'));
}

} // namespace exchange
