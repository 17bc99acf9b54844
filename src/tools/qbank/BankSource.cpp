/*
 * Loads a question bank from JSON source files into a Bank and collects every problem as a
 * SourceError instead of stopping at the first one. A Loader first reads each file into raw
 * records: the kemu, subject types with their configs, problem types, outline nodes, tree nodes,
 * questions and separate option records. Nested children are read by recursion, and each record
 * notes its file and path. Once all files are read, run links outline and tree nodes by id,
 * resolves subjects and configs from ancestors, and attaches questions to chapters or to group
 * questions. It then walks each chapter's questions to emit level and option rows shaped by the
 * chapter's node kind. It ends by reporting unreached questions, unused options and configs
 * without a heading.
 */
#include "tools/qbank/BankSource.h"

#include "store/Codes.h"
#include "tools/qbank/QbankLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace qbank {

// Leaves out the item part when it is empty, giving "file: text"; otherwise it gives "file: item:
// text".
QString SourceError::toString() const
{
    if (item.isEmpty())
        return QStringLiteral("%1: %2").arg(file, text);
    return QStringLiteral("%1: %2: %3").arg(file, item, text);
}

// Finds every .json file below the folder, subfolders included. It sorts them by their path
// relative to the folder, so the reading order does not depend on the iterator. It then joins each
// path back onto dir as given and cleans it. For example, dir "src" and a match "a/b.json" give
// "src/a/b.json".
QStringList sourceFiles(const QString &dir)
{
    QStringList rel;
    // An absolute base is needed because the iterator yields paths under base.path(), and
    // relativeFilePath must strip exactly that prefix.
    const QDir base(QDir(dir).absolutePath());
    QDirIterator it(base.path(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        rel << base.relativeFilePath(it.next());
    // Reading order matters later: duplicates are reported against the first occurrence, and rows
    // follow reading order.
    std::sort(rel.begin(), rel.end());
    QStringList out;
    for (const QString &r : rel)
        out << QDir::cleanPath(dir + QLatin1Char('/') + r);
    return out;
}

namespace {

// Where a record came from: the file and the record's path inside it.
struct Origin {
    // Index into m_files; -1 makes fileName return an empty name.
    int file = -1;
    QString path;
};

// A question belongs either to a tree node (a chapter) or to another question acting as its group.
enum class ParentKind { Chapter, Group };

// A tree node as read. Absent optional fields stay empty so that linkTree can inherit subject and
// config from ancestors and can default the order to the node's position among its siblings. kind
// stays 0 when absent.
struct RawTree {
    Origin origin;
    qint64 id = 0;
    std::optional<qint64> parent; // empty: a top node
    QString title;
    std::optional<qint64> order;
    int kind = 0;
    std::optional<qint64> subject;
    std::optional<qint64> config;
};

struct RawOutline {
    Origin origin;
    qint64 id = 0;
    std::optional<qint64> parent;
    QString title;
    QString text;
};

// A question as read. object keeps only the fields left after id, "questions" and
// "chapter"/"group" are removed; emitItem checks them once the question's role is known.
struct RawItem {
    Origin origin;
    qint64 id = 0;
    ParentKind parentKind = ParentKind::Chapter;
    qint64 parentId = 0;
    QJsonObject object;
    // True when a "questions" list was present, even an empty one. A subjective chapter uses it to
    // decide group versus single question, and other roles refuse it.
    bool hasChildrenField = false;
    bool fromRecord = false; // listed on its own, with a "chapter" or "group" field
};

struct RawOption {
    Origin origin;
    qint64 question = 0;
    QString code;
    QString text;
    bool right = false;
    // Set when emitOptions merges this record into its question. reportStrayOptions looks only at
    // records still unused.
    bool used = false;
};

// The part an item plays in its chapter, decided by the chapter's kind, the
// item's depth and its group.
enum class Role { OptionQuestion, FreeText, DropDown, Group };
// One requires exactly one right option; AtLeastOne requires one or more.
enum class RightRule { One, AtLeastOne };

constexpr qint64 kMaxExactInteger = 9007199254740992LL; // 2^53: every JSON integer up to here is exact

// A JSON number that is a whole number a qint64 holds exactly; nothing for
// anything else (text, fractions, numbers too large to convert).
std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    // A QJsonValue that is not a number yields 0.0 here, so the isDouble test below is what
    // rejects text. Examples: 3 gives 3, 2.5 gives nothing, "3" gives nothing.
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d || std::fabs(d) > static_cast<double>(kMaxExactInteger))
        return std::nullopt;
    return static_cast<qint64>(d);
}

// An option's letter is its position in this string: inline options take letters by index, and
// drop-down answers are checked by index.
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// A JSON value as it is written in the source, for messages.
QString jsonText(const QJsonValue &v)
{
    // QJsonDocument only serialises arrays and objects, so the value is wrapped in a one-element
    // array and the brackets are cut off. The text "x" comes out quoted as "x"; the number 2.5
    // comes out as 2.5.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
// Drop-down answers may use only the first kDropDownLetters letters, even when answerCount is
// larger.
constexpr int kDropDownLetters = 15; // A to O

// Holds all state for one load. Fields fill up while files are read, and run moves the bank out at
// the end, so each load needs a fresh Loader.
class Loader {
public:
    LoadResult run(const QStringList &files);

private:
    // ---- reading
    void readFile(const QString &path);
    void readTop(const QJsonObject &root);
    void readKemu(const QJsonValue &v, const QString &path);
    void readSubjectType(const QJsonValue &v, const QString &path);
    void readProblemType(const QJsonValue &v, const QString &path);
    // record is true for entries of a top-level list, which may carry a "parent" field. Nested
    // children take parent from their enclosing node and may not carry one.
    void readOutline(const QJsonValue &v, const QString &path, std::optional<qint64> parent, bool record);
    void readTree(const QJsonValue &v, const QString &path, std::optional<qint64> parent, bool record);
    // An empty parent means the question was listed on its own under the top-level "questions" and
    // must name its chapter or group.
    void readItem(const QJsonValue &v, const QString &path, std::optional<std::pair<ParentKind, qint64>> parent);
    void readOption(const QJsonValue &v, const QString &path);

    // ---- checking and emitting rows
    void linkOutline();
    void linkTree();
    void linkItems();
    void emitChapter(const RawTree &chapter);
    // What a group hands to each of its children: its item index (for UPPER_LEVEL_ID), row kind,
    // config, answer count, and the role, rule and options policy for the children.
    struct GroupContext {
        int item = -1;
        QVariant rowKind;
        qint64 config = 0;
        std::optional<qint64> answerCount;
        Role childRole = Role::OptionQuestion;
        RightRule childRule = RightRule::One;
        bool childOptionsOptional = false;
        // Set on reading headings: their drop-down children read their own "answerCount" instead
        // of using the group's.
        bool childNeedsOwnCount = false;
    };
    void emitItem(int index, const RawTree &chapter, int depth, const GroupContext *group);
    bool emitOptions(const RawItem &item, const QString &name, RightRule rule, bool optional, int nodeKind);
    void checkConfigs();
    void reportStrayOptions();

    // ---- helpers
    QString fileName(const Origin &o) const { return o.file >= 0 ? m_files.at(o.file) : QString(); }
    void error(const Origin &o, const QString &item, const QString &text);
    // Names the current file (m_file), so it is only meaningful while a file is being read.
    void fileError(const QString &text) { m_errors.append({m_files.at(m_file), QString(), text}); }
    Origin here(const QString &path) const { return {m_file, path}; }
    bool checkObject(const QJsonValue &v, const Origin &o, const QString &item, QJsonObject &out);
    void checkFields(const QJsonObject &obj, const QStringList &allowed, const Origin &o, const QString &item);
    std::optional<qint64> readInteger(const QJsonObject &obj, const QString &key, const Origin &o, const QString &item,
                                      bool required);
    std::optional<qint64> readId(const QJsonObject &obj, const QString &key, const Origin &o, const QString &item,
                                 bool required);
    // A text field: a string, or an array of strings joined without separator.
    // Absent or null gives a null QString.
    QString readText(const QJsonObject &obj, const QString &key, const Origin &o, const QString &item, bool required,
                     bool *ok = nullptr);
    // Gives "question 12" when the id is known, else "question at tree[3].questions[0]", so
    // messages can name records whose id failed to read.
    static QString describe(const char *what, std::optional<qint64> id, const QString &path);

    QStringList m_files;
    // Index of the file being read; here() and fileError use it.
    int m_file = -1;
    QList<SourceError> m_errors;
    Bank m_bank;

    // The first kemu that read cleanly, with where it came from, so a second one can name the
    // first file.
    std::optional<std::pair<KemuRow, Origin>> m_kemu;
    // These three maps keep the first origin seen for each id and feed the "duplicate ... (first
    // in FILE)" messages.
    QHash<qint64, Origin> m_subjectTypeIds;
    QHash<qint64, Origin> m_configIds;
    QHash<qint64, Origin> m_problemTypeIds;
    std::vector<RawOutline> m_outline;
    std::vector<RawTree> m_tree;
    std::vector<RawItem> m_items;
    std::vector<RawOption> m_options;

    // Tree id -> index of its first occurrence in m_tree; later duplicates are left out.
    QHash<qint64, int> m_treeIndex;
    // Question id -> index of its first occurrence in m_items, across all question sources.
    QHash<qint64, int> m_itemIndex;
    QHash<qint64, QList<int>> m_chapterItems; // tree id -> items, in reading order
    QHash<int, QList<int>> m_groupItems;      // item index -> sub-items
    QHash<qint64, QList<int>> m_optionsOf;    // level id -> separate option records
    std::vector<char> m_visited;              // per item: reached from a chapter
    std::vector<char> m_optionQuestion;       // per item: emitted as a question with options
    // A std::map, so checkConfigs reports missing configs in ascending config order.
    std::map<qint64, std::pair<Origin, QString>> m_usedConfigs; // config -> first question that uses it
    QHash<qint64, qint64> m_resolvedSubject;  // tree id -> subject
    QHash<qint64, std::optional<qint64>> m_resolvedConfig;
    // Running question number inside the current chapter; emitChapter resets it to 0.
    qint64 m_code = 0;
    // Id for each option row, counted across the whole bank.
    qint64 m_nextQuestionId = 1;
};

void Loader::error(const Origin &o, const QString &item, const QString &text)
{
    m_errors.append({fileName(o), item, text});
}

QString Loader::describe(const char *what, std::optional<qint64> id, const QString &path)
{
    if (id)
        return QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(*id);
    return QStringLiteral("%1 at %2").arg(QLatin1String(what), path);
}

// On a non-object it reports the error and returns false. Callers then skip the record and its
// children altogether.
bool Loader::checkObject(const QJsonValue &v, const Origin &o, const QString &item, QJsonObject &out)
{
    if (!v.isObject()) {
        error(o, item, QStringLiteral("expected a JSON object"));
        return false;
    }
    out = v.toObject();
    return true;
}

// Reports every key that is neither allowed nor a comment key, and keeps going; unknown fields
// never drop a record.
void Loader::checkFields(const QJsonObject &obj, const QStringList &allowed, const Origin &o, const QString &item)
{
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // Fields that start with "_" are the authors' comments.
        if (it.key().startsWith(QLatin1Char('_')) || allowed.contains(it.key()))
            continue;
        error(o, item, QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }
}

// Absent and null count alike, and required only decides whether that is reported. A value that is
// not a whole number is always reported and yields nothing, so callers treat it as missing without
// a second message.
std::optional<qint64> Loader::readInteger(const QJsonObject &obj, const QString &key, const Origin &o,
                                          const QString &item, bool required)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            error(o, item, QStringLiteral("missing field \"%1\"").arg(key));
        return std::nullopt;
    }
    const std::optional<qint64> n = wholeNumber(v);
    if (!n)
        error(o, item, QStringLiteral("field \"%1\" must be a whole number").arg(key));
    return n;
}

std::optional<qint64> Loader::readId(const QJsonObject &obj, const QString &key, const Origin &o, const QString &item,
                                     bool required)
{
    const auto id = readInteger(obj, key, o, item, required);
    // Zero and negative numbers are refused here and yield nothing, so callers handle them like a
    // missing id.
    if (id && *id < 1) {
        // -1 marks groups and top nodes, 0 marks "no group": neither may name a row.
        error(o, item, QStringLiteral("field \"%1\" must be a positive number, not %2").arg(key).arg(*id));
        return std::nullopt;
    }
    return id;
}

// ok turns false only when an error was reported. An absent optional field leaves ok true with a
// null QString, which lets callers tell "absent" (isNull) from "given but empty" (""). Examples:
// ["Ab","c"] gives "Abc"; [] gives ""; ["a",1] reports an error and gives null.
QString Loader::readText(const QJsonObject &obj, const QString &key, const Origin &o, const QString &item,
                         bool required, bool *ok)
{
    if (ok)
        *ok = true;
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required) {
            error(o, item, QStringLiteral("missing field \"%1\"").arg(key));
            if (ok)
                *ok = false;
        }
        return QString();
    }
    if (v.isString())
        return v.toString();
    if (v.isArray()) {
        QString joined = QStringLiteral(""); // not null: an empty array is an empty text
        for (const QJsonValue &part : v.toArray()) {
            if (!part.isString()) {
                error(o, item, QStringLiteral("field \"%1\" must be a text or a list of texts").arg(key));
                if (ok)
                    *ok = false;
                return QString();
            }
            joined += part.toString();
        }
        return joined;
    }
    error(o, item, QStringLiteral("field \"%1\" must be a text or a list of texts").arg(key));
    if (ok)
        *ok = false;
    return QString();
}

// ------------------------------------------------------------------ reading

void Loader::readFile(const QString &path)
{
    // The path is registered before opening, so even an unreadable file has an index and its
    // errors carry its name.
    m_files << path;
    m_file = static_cast<int>(m_files.size()) - 1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fileError(QStringLiteral("cannot read the file: %1").arg(f.errorString()));
        return;
    }
    const QByteArray data = f.readAll();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
    if (pe.error != QJsonParseError::NoError) {
        // The offset counts bytes of the UTF-8 text; lines and columns are
        // what an editor shows.
        const qsizetype offset = std::clamp<qsizetype>(pe.offset, 0, data.size());
        const QByteArray before = data.left(offset);
        const int line = static_cast<int>(before.count('\n')) + 1;
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        const int column = static_cast<int>(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
        fileError(QStringLiteral("malformed JSON at line %1, column %2 (offset %3): %4")
                      .arg(line)
                      .arg(column)
                      .arg(pe.offset)
                      .arg(pe.errorString()));
        return;
    }
    if (!doc.isObject()) {
        fileError(QStringLiteral("the file must hold one JSON object"));
        return;
    }
    readTop(doc.object());
}

// Reports unknown top-level keys, then reads each section in a fixed order. Records only refer to
// each other by id and are resolved after all files are read, so neither the section order nor the
// file order affects linking.
void Loader::readTop(const QJsonObject &root)
{
    checkFields(root,
                {QStringLiteral("kemu"), QStringLiteral("subjectTypes"), QStringLiteral("problemTypes"),
                 QStringLiteral("outline"), QStringLiteral("tree"), QStringLiteral("questions"),
                 QStringLiteral("options")},
                here(QString()), QStringLiteral("top level"));
    // An absent kemu is not an error here.
    if (root.contains(QStringLiteral("kemu")))
        readKemu(root.value(QStringLiteral("kemu")), QStringLiteral("kemu"));

    // Skips a missing key, reports a non-list once, and passes each element with the path "key[i]"
    // that later messages use.
    auto eachOf = [&](const char *key, auto &&read) {
        const QString k = QLatin1String(key);
        if (!root.contains(k))
            return;
        const QJsonValue v = root.value(k);
        if (!v.isArray()) {
            error(here(k), k, QStringLiteral("must be a list"));
            return;
        }
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            read(a.at(i), QStringLiteral("%1[%2]").arg(k).arg(i));
    };
    eachOf("subjectTypes", [&](const QJsonValue &v, const QString &p) { readSubjectType(v, p); });
    eachOf("problemTypes", [&](const QJsonValue &v, const QString &p) { readProblemType(v, p); });
    eachOf("outline", [&](const QJsonValue &v, const QString &p) { readOutline(v, p, std::nullopt, true); });
    eachOf("tree", [&](const QJsonValue &v, const QString &p) { readTree(v, p, std::nullopt, true); });
    eachOf("questions", [&](const QJsonValue &v, const QString &p) { readItem(v, p, std::nullopt); });
    eachOf("options", [&](const QJsonValue &v, const QString &p) { readOption(v, p); });
}

// Both fields are required texts. A kemu seen after one is already stored is reported against the
// first file and ignored. A kemu is stored only when both fields read cleanly.
void Loader::readKemu(const QJsonValue &v, const QString &path)
{
    const Origin o = here(path);
    const QString item = QStringLiteral("kemu");
    QJsonObject obj;
    if (!checkObject(v, o, item, obj))
        return;
    checkFields(obj, {QStringLiteral("id"), QStringLiteral("mz")}, o, item);
    bool okId = false, okMz = false;
    KemuRow row{readText(obj, QStringLiteral("id"), o, item, true, &okId),
                readText(obj, QStringLiteral("mz"), o, item, true, &okMz)};
    if (m_kemu) {
        error(o, item, QStringLiteral("defined twice (first in %1)").arg(fileName(m_kemu->second)));
        return;
    }
    if (okId && okMz)
        m_kemu = std::make_pair(row, o);
}

// The id is read first, so the remaining messages can name the subject type by its id. Configs are
// read only if the subject type itself is accepted. Each config number may belong to a single
// subject type across all files, and it becomes a ConfigRow pairing the config with this subject
// type's id.
void Loader::readSubjectType(const QJsonValue &v, const QString &path)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto id = readInteger(obj, QStringLiteral("id"), o, describe("subject type", std::nullopt, path), true);
    const QString item = describe("subject type", id, path);
    checkFields(obj, {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("configs")}, o, item);
    bool ok = false;
    const QString title = readText(obj, QStringLiteral("title"), o, item, true, &ok);
    if (!id || !ok)
        return;
    if (m_subjectTypeIds.contains(*id)) {
        error(o, item, QStringLiteral("duplicate id (first in %1)").arg(fileName(m_subjectTypeIds.value(*id))));
        return;
    }
    m_subjectTypeIds.insert(*id, o);
    m_bank.subjectTypes.push_back({*id, title});

    const QJsonValue configs = obj.value(QStringLiteral("configs"));
    if (configs.isUndefined())
        return;
    if (!configs.isArray()) {
        error(o, item, QStringLiteral("field \"configs\" must be a list of numbers"));
        return;
    }
    // Each bad entry is reported on its own and skipped, so the remaining numbers in the list are
    // still read.
    for (const QJsonValue &c : configs.toArray()) {
        const std::optional<qint64> number = wholeNumber(c);
        if (!number) {
            error(o, item, QStringLiteral("field \"configs\" must be a list of numbers"));
            continue;
        }
        const qint64 config = *number;
        if (m_configIds.contains(config)) {
            error(o, item,
                  QStringLiteral("config %1 is listed twice (first in %2)")
                      .arg(config)
                      .arg(fileName(m_configIds.value(config))));
            continue;
        }
        m_configIds.insert(config, o);
        m_bank.configs.push_back({config, *id});
    }
}

// Problem types are keyed by config. All four fields are required, and a second entry for the same
// config is reported against the first one's file.
void Loader::readProblemType(const QJsonValue &v, const QString &path)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto config = readInteger(obj, QStringLiteral("config"), o, describe("problem type", std::nullopt, path), true);
    const QString item = describe("problem type", config, path);
    checkFields(obj,
                {QStringLiteral("config"), QStringLiteral("subjectType"), QStringLiteral("title"),
                 QStringLiteral("realType")},
                o, item);
    const auto subjectType = readInteger(obj, QStringLiteral("subjectType"), o, item, true);
    const auto realType = readInteger(obj, QStringLiteral("realType"), o, item, true);
    bool ok = false;
    const QString title = readText(obj, QStringLiteral("title"), o, item, true, &ok);
    if (!config || !subjectType || !realType || !ok)
        return;
    if (m_problemTypeIds.contains(*config)) {
        error(o, item, QStringLiteral("duplicate config (first in %1)").arg(fileName(m_problemTypeIds.value(*config))));
        return;
    }
    m_problemTypeIds.insert(*config, o);
    m_bank.problemTypes.push_back({*config, *subjectType, title, *realType});
}

// The node is kept only if its title and text read. Its children are still read whenever its id is
// valid and are given that id as their parent, so a dropped node's children then fail the parent
// check in linkOutline.
void Loader::readOutline(const QJsonValue &v, const QString &path, std::optional<qint64> parent, bool record)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto id = readId(obj, QStringLiteral("id"), o, describe("outline node", std::nullopt, path), true);
    const QString item = describe("outline node", id, path);
    QStringList allowed{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("text"),
                        QStringLiteral("children")};
    if (record)
        allowed << QStringLiteral("parent");
    checkFields(obj, allowed, o, item);
    bool ok = false;
    RawOutline n;
    n.origin = o;
    n.title = readText(obj, QStringLiteral("title"), o, item, true, &ok);
    bool textOk = false;
    n.text = readText(obj, QStringLiteral("text"), o, item, false, &textOk);
    // A node that is not a record takes its parent from the enclosing node; a record without
    // "parent" is a top node.
    n.parent = record ? readId(obj, QStringLiteral("parent"), o, item, false) : parent;
    const QJsonValue children = obj.value(QStringLiteral("children"));
    if (!children.isUndefined() && !children.isArray())
        error(o, item, QStringLiteral("field \"children\" must be a list"));
    if (!id)
        return; // its children cannot name their parent
    n.id = *id;
    if (ok && textOk)
        m_outline.push_back(n);
    // toArray() on a value that is not an array gives an empty array, so a bad "children" field,
    // already reported, simply adds no children.
    const QJsonArray a = children.toArray();
    for (qsizetype i = 0; i < a.size(); ++i)
        readOutline(a.at(i), QStringLiteral("%1.children[%2]").arg(path).arg(i), *id, false);
}

// Works like readOutline, and also reads the node's nested questions with this node as their
// chapter. Only the title and kind decide whether the node is kept. A bad order, subject or config
// is reported and left empty, and the node stays.
void Loader::readTree(const QJsonValue &v, const QString &path, std::optional<qint64> parent, bool record)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto id = readId(obj, QStringLiteral("id"), o, describe("tree node", std::nullopt, path), true);
    const QString item = describe("tree node", id, path);
    QStringList allowed{QStringLiteral("id"),      QStringLiteral("title"),    QStringLiteral("kind"),
                        QStringLiteral("order"),   QStringLiteral("subject"),  QStringLiteral("config"),
                        QStringLiteral("children"), QStringLiteral("questions")};
    if (record)
        allowed << QStringLiteral("parent");
    checkFields(obj, allowed, o, item);

    RawTree n;
    n.origin = o;
    bool ok = false;
    n.title = readText(obj, QStringLiteral("title"), o, item, true, &ok);
    n.parent = record ? readId(obj, QStringLiteral("parent"), o, item, false) : parent;
    n.order = readInteger(obj, QStringLiteral("order"), o, item, false);
    n.subject = readInteger(obj, QStringLiteral("subject"), o, item, false);
    n.config = readInteger(obj, QStringLiteral("config"), o, item, false);
    bool kindOk = true;
    if (const auto kind = readInteger(obj, QStringLiteral("kind"), o, item, false)) {
        // store::NodeKind::Reading is the highest kind accepted; anything outside 0..Reading is
        // refused.
        if (*kind < 0 || *kind > store::NodeKind::Reading) {
            error(o, item,
                  QStringLiteral("unknown node kind %1 (known kinds: 0-9; with questions: 1, 2, 3, 4, 6, 8, 9)")
                      .arg(*kind));
            kindOk = false;
        } else {
            n.kind = static_cast<int>(*kind);
        }
    } else if (obj.contains(QStringLiteral("kind")) && !obj.value(QStringLiteral("kind")).isNull()) {
        kindOk = false;
    }
    const QJsonValue children = obj.value(QStringLiteral("children"));
    const QJsonValue questions = obj.value(QStringLiteral("questions"));
    if (!children.isUndefined() && !children.isArray())
        error(o, item, QStringLiteral("field \"children\" must be a list"));
    if (!questions.isUndefined() && !questions.isArray())
        error(o, item, QStringLiteral("field \"questions\" must be a list"));
    if (!id)
        return;
    n.id = *id;
    if (ok && kindOk)
        m_tree.push_back(n);
    // Children and questions are read even when the node itself was dropped, because the id is
    // known.
    const QJsonArray c = children.toArray();
    for (qsizetype i = 0; i < c.size(); ++i)
        readTree(c.at(i), QStringLiteral("%1.children[%2]").arg(path).arg(i), *id, false);
    const QJsonArray q = questions.toArray();
    for (qsizetype i = 0; i < q.size(); ++i)
        readItem(q.at(i), QStringLiteral("%1.questions[%2]").arg(path).arg(i), std::make_pair(ParentKind::Chapter, *id));
}

void Loader::readItem(const QJsonValue &v, const QString &path, std::optional<std::pair<ParentKind, qint64>> parent)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto id = readId(obj, QStringLiteral("id"), o, describe("question", std::nullopt, path), true);
    const QString item = describe("question", id, path);
    RawItem raw;
    raw.origin = o;
    // Only questions from the top-level list take this branch. The key they name is removed from
    // the object so checkFields in emitItem does not report it as unknown.
    if (!parent) {
        // A record of its own names its place.
        raw.fromRecord = true;
        const bool hasChapter = obj.contains(QStringLiteral("chapter"));
        const bool hasGroup = obj.contains(QStringLiteral("group"));
        // Equal flags catch both cases at once: both fields given, or neither.
        if (hasChapter == hasGroup) {
            error(o, item, QStringLiteral("needs exactly one of the fields \"chapter\" and \"group\""));
            return;
        }
        const QString key = hasChapter ? QStringLiteral("chapter") : QStringLiteral("group");
        const auto ref = readId(obj, key, o, item, true);
        if (!ref)
            return;
        parent = std::make_pair(hasChapter ? ParentKind::Chapter : ParentKind::Group, *ref);
        obj.remove(key);
    } else {
        // Nested questions get their parent from where they sit, so these fields are refused here.
        for (const char *key : {"chapter", "group"}) {
            if (!obj.contains(QLatin1String(key)))
                continue;
            error(o, item, QStringLiteral("field \"%1\" is only for questions listed on their own").arg(QLatin1String(key)));
            obj.remove(QLatin1String(key)); // reported here, not again as an unknown field
        }
    }
    // Sub-questions listed here always get this question as their group, whatever role it turns
    // out to play.
    const QJsonValue children = obj.value(QStringLiteral("questions"));
    if (!children.isUndefined() && !children.isArray())
        error(o, item, QStringLiteral("field \"questions\" must be a list"));
    if (!id)
        return;
    raw.id = *id;
    raw.parentKind = parent->first;
    raw.parentId = parent->second;
    raw.hasChildrenField = children.isArray();
    // Removing these leaves only the fields whose validity depends on the role, which emitItem
    // checks.
    obj.remove(QStringLiteral("questions"));
    obj.remove(QStringLiteral("id"));
    raw.object = obj;
    m_items.push_back(raw);
    const QJsonArray a = children.toArray();
    for (qsizetype i = 0; i < a.size(); ++i)
        readItem(a.at(i), QStringLiteral("%1.questions[%2]").arg(path).arg(i), std::make_pair(ParentKind::Group, *id));
}

// Option records are matched to their question by id later, in linkItems and emitOptions. The code
// must be one letter from A to Z, text is required, and "right" is an optional bool that defaults
// to false.
void Loader::readOption(const QJsonValue &v, const QString &path)
{
    const Origin o = here(path);
    QJsonObject obj;
    if (!checkObject(v, o, path, obj))
        return;
    const auto question = readId(obj, QStringLiteral("question"), o, QStringLiteral("option at %1").arg(path), true);
    // A code that is not text gives an empty string here; the label then shows "?" and the letter
    // check below refuses it.
    const QString code = obj.value(QStringLiteral("code")).toString();
    const QString item = question ? QStringLiteral("option %1 of question %2").arg(code.isEmpty() ? QStringLiteral("?") : code).arg(*question)
                                  : QStringLiteral("option at %1").arg(path);
    checkFields(obj, {QStringLiteral("question"), QStringLiteral("code"), QStringLiteral("text"), QStringLiteral("right")},
                o, item);
    RawOption r;
    r.origin = o;
    bool ok = true;
    if (!obj.contains(QStringLiteral("code"))) {
        error(o, item, QStringLiteral("missing field \"code\""));
        ok = false;
    } else if (code.size() != 1 || !kLetters.contains(code)) {
        error(o, item, QStringLiteral("field \"code\" must be one capital letter A-Z"));
        ok = false;
    }
    bool textOk = false;
    r.text = readText(obj, QStringLiteral("text"), o, item, true, &textOk);
    const QJsonValue right = obj.value(QStringLiteral("right"));
    if (!right.isUndefined() && !right.isBool()) {
        error(o, item, QStringLiteral("field \"right\" must be true or false"));
        ok = false;
    }
    if (!question || !ok || !textOk)
        return;
    r.question = *question;
    r.code = code;
    r.right = right.toBool(false);
    m_options.push_back(r);
}

// ------------------------------------------------------------------ linking

void Loader::linkOutline()
{
    QHash<qint64, int> index;
    for (int i = 0; i < static_cast<int>(m_outline.size()); ++i) {
        const RawOutline &n = m_outline[static_cast<std::size_t>(i)];
        if (index.contains(n.id)) {
            error(n.origin, describe("outline node", n.id, {}),
                  QStringLiteral("duplicate id (first in %1)")
                      .arg(fileName(m_outline[static_cast<std::size_t>(index.value(n.id))].origin)));
            continue;
        }
        index.insert(n.id, i);
    }
    for (const RawOutline &n : m_outline) {
        // The pointer difference is n's index; only the occurrence recorded in index passes.
        if (index.value(n.id) != &n - m_outline.data())
            continue; // a duplicate, reported above
        const QString item = describe("outline node", n.id, {});
        if (n.parent && !index.contains(*n.parent)) {
            error(n.origin, item, QStringLiteral("parent outline node %1 does not exist").arg(*n.parent));
            continue;
        }
        // A parent chain that comes back to the node never reaches the top.
        std::optional<qint64> p = n.parent;
        // The step cap ends walks that enter a loop not passing through n, e.g. n -> A -> B -> A;
        // with three nodes the walk stops after at most four steps.
        for (std::size_t steps = 0; p && steps <= m_outline.size(); ++steps) {
            if (*p == n.id) {
                error(n.origin, item, QStringLiteral("its chain of parents loops"));
                break;
            }
            const auto it = index.constFind(*p);
            p = it == index.cend() ? std::nullopt : m_outline[static_cast<std::size_t>(*it)].parent;
        }
        m_bank.outline.push_back({n.id, n.parent, n.title});
        // A null text means the field was absent; an empty string is still stored.
        if (!n.text.isNull())
            m_bank.outlineTexts.push_back({n.id, n.text});
    }
}

// Indexes first occurrences, then for each one checks the parent and walks up the chain. The
// nearest ancestor that gives a subject or config supplies it. Nodes with a missing parent or a
// looping chain get no tree row and no resolved subject or config. The subject defaults to 1; the
// config may stay empty, and then every question in the chapter must give its own.
void Loader::linkTree()
{
    for (int i = 0; i < static_cast<int>(m_tree.size()); ++i) {
        const RawTree &n = m_tree[static_cast<std::size_t>(i)];
        if (m_treeIndex.contains(n.id)) {
            error(n.origin, describe("tree node", n.id, {}),
                  QStringLiteral("duplicate id (first in %1)")
                      .arg(fileName(m_tree[static_cast<std::size_t>(m_treeIndex.value(n.id))].origin)));
            continue;
        }
        m_treeIndex.insert(n.id, i);
    }
    QHash<qint64, qint64> position; // parent -> siblings so far
    for (int i = 0; i < static_cast<int>(m_tree.size()); ++i) {
        const RawTree &n = m_tree[static_cast<std::size_t>(i)];
        if (m_treeIndex.value(n.id) != i)
            continue;
        const QString item = describe("tree node", n.id, {});
        bool ok = true;
        if (n.parent && !m_treeIndex.contains(*n.parent)) {
            error(n.origin, item, QStringLiteral("parent tree node %1 does not exist").arg(*n.parent));
            ok = false;
        }
        std::optional<qint64> subject = n.subject;
        std::optional<qint64> config = n.config;
        std::optional<qint64> p = n.parent;
        for (std::size_t steps = 0; ok && p; ++steps) {
            // steps above the node count catches loops that never come back to n.
            if (*p == n.id || steps > m_tree.size()) {
                error(n.origin, item, QStringLiteral("its chain of parents loops"));
                ok = false;
                break;
            }
            const auto it = m_treeIndex.constFind(*p);
            // A missing ancestor ends inheritance there.
            if (it == m_treeIndex.cend())
                break; // reported on the node whose parent is missing
            const RawTree &up = m_tree[static_cast<std::size_t>(*it)];
            if (!subject)
                subject = up.subject;
            if (!config)
                config = up.config;
            p = up.parent;
        }
        if (!ok)
            continue;
        // Position counts accepted nodes per parent in reading order and stands in for an absent
        // order. For siblings [order 5, no order], the second gets order 2.
        const qint64 parentId = n.parent.value_or(store::kTopNode);
        const qint64 pos = ++position[parentId];
        m_resolvedSubject.insert(n.id, subject.value_or(1));
        m_resolvedConfig.insert(n.id, config);
        m_bank.tree.push_back({n.id, parentId, n.title, n.order.value_or(pos), n.kind, subject.value_or(1)});
    }
}

// Indexes the first occurrence of each question id, then attaches each one to its chapter's list
// or its group's list in reading order. Duplicates and questions with a missing chapter or group
// are marked visited, so run does not report them again as unreached. Any question may be named as
// a group; whether it acts as one is decided in emitItem.
void Loader::linkItems()
{
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const RawItem &it = m_items[static_cast<std::size_t>(i)];
        if (m_itemIndex.contains(it.id)) {
            error(it.origin, describe("question", it.id, {}),
                  QStringLiteral("duplicate id (first in %1; question ids are unique across all question tables)")
                      .arg(fileName(m_items[static_cast<std::size_t>(m_itemIndex.value(it.id))].origin)));
            continue;
        }
        m_itemIndex.insert(it.id, i);
    }
    m_visited.assign(m_items.size(), 0);
    m_optionQuestion.assign(m_items.size(), 0);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const RawItem &it = m_items[static_cast<std::size_t>(i)];
        if (m_itemIndex.value(it.id) != i) {
            m_visited[static_cast<std::size_t>(i)] = 1; // a duplicate, reported above
            continue;
        }
        const QString item = describe("question", it.id, {});
        if (it.parentKind == ParentKind::Chapter) {
            if (!m_treeIndex.contains(it.parentId)) {
                error(it.origin, item, QStringLiteral("chapter %1 does not exist").arg(it.parentId));
                m_visited[static_cast<std::size_t>(i)] = 1;
                continue;
            }
            m_chapterItems[it.parentId].append(i);
        } else {
            const auto g = m_itemIndex.constFind(it.parentId);
            if (g == m_itemIndex.cend()) {
                error(it.origin, item, QStringLiteral("group %1 does not exist").arg(it.parentId));
                m_visited[static_cast<std::size_t>(i)] = 1;
                continue;
            }
            m_groupItems[*g].append(i);
        }
    }
    // Options are grouped by question id, including ones whose question does not exist;
    // reportStrayOptions reports those.
    for (int i = 0; i < static_cast<int>(m_options.size()); ++i)
        m_optionsOf[m_options[static_cast<std::size_t>(i)].question].append(i);
}

// ------------------------------------------------------------------ emitting

void Loader::emitChapter(const RawTree &chapter)
{
    const QList<int> items = m_chapterItems.value(chapter.id);
    if (items.isEmpty())
        return;
    // When store::tablesFor gives nothing for the chapter's kind, every direct question is
    // refused.
    if (!store::tablesFor(chapter.kind)) {
        for (int i : items) {
            m_visited[static_cast<std::size_t>(i)] = 1;
            error(m_items[static_cast<std::size_t>(i)].origin, describe("question", m_items[static_cast<std::size_t>(i)].id, {}),
                  QStringLiteral("chapter %1 is of node kind %2, which holds no questions").arg(chapter.id).arg(chapter.kind));
        }
        return;
    }
    m_code = 0;
    for (int i : items)
        emitItem(i, chapter, 0, nullptr);
}

// Marks the question reached, decides its role from the chapter kind, its depth and its group,
// checks its fields for that role, and builds its level row. A group emits its row and then
// recurses into its children with a GroupContext. Other questions take the next number, and option
// questions also emit their options.
void Loader::emitItem(int index, const RawTree &chapter, int depth, const GroupContext *group)
{
    m_visited[static_cast<std::size_t>(index)] = 1;
    const RawItem &raw = m_items[static_cast<std::size_t>(index)];
    const QJsonObject &obj = raw.object;
    const Origin &o = raw.origin;
    const QString item = describe("question", raw.id, {});
    const int kind = chapter.kind;

    // Decide the item's role and its group's rules for its children.
    Role role = Role::OptionQuestion;
    RightRule rule = RightRule::One;
    bool optionsOptional = false;
    QVariant rowKind;
    bool hasRowKind = false;
    GroupContext ctx;
    ctx.item = index;
    QStringList allowed{QStringLiteral("stem"), QStringLiteral("explain"), QStringLiteral("config")};

    // Adds "type" to the allowed fields and requires it. null is accepted only where nullAllowed.
    // A number must be whole, fit in an int and appear in known. Example: "type": 2.5 is reported
    // as "unknown row kind 2.5 ..." with the known kinds, plus null where allowed.
    auto readRowKind = [&](const QList<int> &known, bool nullAllowed) -> bool {
        allowed << QStringLiteral("type");
        const QJsonValue t = obj.value(QStringLiteral("type"));
        if (t.isUndefined()) {
            error(o, item, QStringLiteral("missing field \"type\" (the row kind)"));
            return false;
        }
        if (t.isNull() && nullAllowed) {
            hasRowKind = true;
            return true;
        }
        const std::optional<qint64> number = wholeNumber(t);
        if (!number || *number != static_cast<int>(*number) || !known.contains(static_cast<int>(*number))) {
            QStringList names;
            for (int k : known)
                names << QString::number(k);
            if (nullAllowed)
                names << QStringLiteral("null");
            error(o, item,
                  QStringLiteral("unknown row kind %1 in a chapter of node kind %2 (known: %3)")
                      .arg(jsonText(t))
                      .arg(kind)
                      .arg(names.join(QStringLiteral(", "))));
            return false;
        }
        rowKind = *number;
        hasRowKind = true;
        return true;
    };

    bool ok = true;
    if (group) {
        role = group->childRole;
        rule = group->childRule;
        optionsOptional = group->childOptionsOptional;
        // In reading chapters, depth-0 questions are groups whose children become headings (Group
        // via childRole). Those depth-1 headings are groups of drop-downs that read their own
        // answer count.
        if (kind == store::NodeKind::Reading && depth == 1) {
            role = Role::Group;
            ctx.childRole = Role::DropDown;
            ctx.childNeedsOwnCount = true;
        }
        if (kind == store::NodeKind::CaseGroup || kind == store::NodeKind::Exercise) {
            rowKind = group->rowKind; // sub-questions carry their group's row kind
            hasRowKind = true;
        }
    } else {
        switch (kind) {
        case store::NodeKind::Single:
            role = Role::OptionQuestion;
            rule = RightRule::One;
            break;
        case store::NodeKind::Multiple:
            role = Role::OptionQuestion;
            rule = RightRule::AtLeastOne;
            break;
        case store::NodeKind::CaseGroup:
            role = Role::Group;
            ok = readRowKind({store::CaseRowKind::SharedStem, store::CaseRowKind::CaseAnalysis}, true);
            ctx.childRole = Role::OptionQuestion;
            // A SharedStem case takes one right option per child; CaseAnalysis, or a null type,
            // takes one or more. Case children may have no options at all.
            ctx.childRule = rowKind.isValid() && rowKind.toLongLong() == store::CaseRowKind::SharedStem
                                ? RightRule::One
                                : RightRule::AtLeastOne;
            ctx.childOptionsOptional = true;
            break;
        case store::NodeKind::Exercise: {
            using namespace store::ExerciseRowKind;
            ok = readRowKind({Single, Multiple, GroupSingle, Subjective, GroupMultiple, SharedOption}, false);
            // When readRowKind failed, rowKind is invalid and this yields 0; ok is false, so the
            // question is abandoned below anyway.
            const qint64 t = rowKind.toLongLong();
            if (t == Single || t == Multiple) {
                role = Role::OptionQuestion;
                rule = t == Single ? RightRule::One : RightRule::AtLeastOne;
            } else {
                role = Role::Group;
                // Subjective groups hold free-text children, SharedOption groups hold drop-downs,
                // and the remaining group kinds hold option questions. Only GroupSingle limits its
                // children to one right option.
                ctx.childRole = t == Subjective ? Role::FreeText : t == SharedOption ? Role::DropDown : Role::OptionQuestion;
                ctx.childRule = t == GroupSingle ? RightRule::One : RightRule::AtLeastOne;
            }
            break;
        }
        case store::NodeKind::Subjective:
            // With a "questions" list the question is a group of free-text questions; without one
            // it is a single free-text question.
            role = raw.hasChildrenField ? Role::Group : Role::FreeText;
            ctx.childRole = Role::FreeText;
            break;
        case store::NodeKind::SharedOption:
            role = Role::Group;
            ctx.childRole = Role::DropDown;
            break;
        case store::NodeKind::Reading:
            role = Role::Group;
            ctx.childRole = Role::Group; // headings; their questions are decided above
            break;
        // Other kinds keep the defaults: an option question with one right option.
        default:
            break;
        }
    }
    // Children are marked reached but not emitted, so they are not reported again as unreached.
    if (!ok) {
        // Without its kind the item's shape is unknown; its children would
        // only repeat the error.
        for (int c : m_groupItems.value(index))
            m_visited[static_cast<std::size_t>(c)] = 1;
        return;
    }

    // Drop-down groups carry "answerCount", the number of letters their children may answer with.
    // Reading headings leave the count to each drop-down, which ownCount selects.
    const bool groupNeedsCount = role == Role::Group &&
                                 (kind == store::NodeKind::SharedOption ||
                                  (kind == store::NodeKind::Exercise && rowKind.toLongLong() == store::ExerciseRowKind::SharedOption));
    const bool ownCount = role == Role::DropDown && group && group->childNeedsOwnCount;
    // Groups take neither "options" nor "answer", so checkFields reports those fields on a group.
    if (role == Role::OptionQuestion)
        allowed << QStringLiteral("options") << QStringLiteral("answer");
    if (role == Role::DropDown)
        allowed << QStringLiteral("answer");
    if (groupNeedsCount || ownCount)
        allowed << QStringLiteral("answerCount");
    checkFields(obj, allowed, o, item);
    // The error is reported, but the question is still emitted; its sub-questions are refused one
    // by one further down.
    if (role != Role::Group && raw.hasChildrenField)
        error(o, item, QStringLiteral("a question of this kind takes no sub-questions (field \"questions\")"));

    LevelRow row;
    row.nodeKind = kind;
    row.levelId = raw.id;
    row.treeId = chapter.id;
    // The subject resolved for the chapter in linkTree, falling back to 1.
    row.subject = m_resolvedSubject.value(chapter.id, 1);
    bool stemOk = false;
    row.value = readText(obj, QStringLiteral("stem"), o, item, true, &stemOk);
    // A stem of only whitespace counts as empty.
    if (stemOk && row.value.trimmed().isEmpty()) {
        error(o, item, QStringLiteral("field \"stem\" is empty"));
        stemOk = false;
    }
    bool explainOk = false;
    row.explain = readText(obj, QStringLiteral("explain"), o, item, false, &explainOk);
    // The question's own config comes first, then its group's resolved config, then the chapter's
    // inherited one. A malformed own config is reported and then falls back in the same way.
    // Example: a question without config, in a chapter whose parent gives 7, gets 7.
    const auto config = readInteger(obj, QStringLiteral("config"), o, item, false);
    if (config)
        row.config = *config;
    else if (group)
        row.config = group->config;
    else if (const auto inherited = m_resolvedConfig.value(chapter.id))
        row.config = *inherited;
    else {
        error(o, item, QStringLiteral("missing field \"config\" (on the question or its chapter)"));
        ok = false;
    }
    // Only the first question using each config is kept; checkConfigs reports a missing heading
    // there.
    if (ok && !m_usedConfigs.count(row.config))
        m_usedConfigs.emplace(row.config, std::make_pair(o, item));
    if (hasRowKind)
        row.rowKind = rowKind;
    ok = ok && stemOk && explainOk;

    // Tables with UPPER_LEVEL_ID: -1 on top-level groups, the enclosing group
    // on everything below one (reading headings included), 0 on questions that
    // stand alone.
    const bool hasUpper = kind != store::NodeKind::Single && kind != store::NodeKind::Multiple;
    if (hasUpper) {
        if (group)
            row.upper = m_items[static_cast<std::size_t>(group->item)].id;
        else
            row.upper = role == Role::Group ? store::kGroupRow : 0;
    }

    // "answerCount" is required whenever it is allowed. A value below 1 or a missing value makes
    // the row fail, but it is still copied into the row that children read through ctx.
    if (groupNeedsCount || ownCount) {
        const auto count = readInteger(obj, QStringLiteral("answerCount"), o, item, true);
        if (count && *count < 1) {
            error(o, item, QStringLiteral("field \"answerCount\" must be at least 1"));
            ok = false;
        } else if (!count) {
            ok = false;
        }
        row.answerCount = count;
    }
    if (role == Role::DropDown) {
        // Reading drop-downs use their own count, other drop-downs their group's. An empty count
        // skips the letter check.
        const std::optional<qint64> count = ownCount ? row.answerCount : group->answerCount;
        bool answerOk = false;
        row.answer = readText(obj, QStringLiteral("answer"), o, item, true, &answerOk);
        const QString letter = row.answer.trimmed();
        // A count below one is already refused on the group; there are no letters to check against.
        if (answerOk && count && *count >= 1) {
            // The offered letters are capped at 15. With answerCount 4 they are A-D, so "E" is
            // refused; with answerCount 20 they are A-O. The check trims the answer, so " B "
            // passes, while row.answer keeps the text as written.
            const int offered = static_cast<int>(std::min<qint64>(*count, kDropDownLetters));
            if (letter.size() != 1 || kLetters.indexOf(letter) < 0 || kLetters.indexOf(letter) >= offered) {
                error(o, item,
                      QStringLiteral("answer \"%1\" is not one of the %2 letters offered (A-%3)")
                          .arg(row.answer)
                          .arg(offered)
                          .arg(kLetters.at(offered - 1)));
                ok = false;
            }
        }
        ok = ok && answerOk;
    }

    if (role == Role::Group) {
        // Example: after four questions m_code is 4, so the group gets 5, the same as its first
        // question.
        row.code = m_code + 1; // the number of its first question: sorts groups without raising the count
        const QList<int> children = m_groupItems.value(index);
        if (children.isEmpty()) {
            error(o, item, QStringLiteral("group has no questions"));
            ok = false;
        }
        // Only the group's own row depends on ok; its children are still emitted and checked on
        // their own.
        if (ok)
            m_bank.levels.push_back(row);
        // Filled after the row is read, so children inherit this group's resolved config, row kind
        // and count.
        ctx.rowKind = rowKind;
        ctx.config = row.config;
        ctx.answerCount = row.answerCount;
        for (int c : children)
            emitItem(c, chapter, depth + 1, &ctx);
        return;
    }

    // A question that is not a group refuses each question naming it as group, and marks them
    // reached so run does not report them again.
    for (int c : m_groupItems.value(index)) {
        m_visited[static_cast<std::size_t>(c)] = 1;
        error(m_items[static_cast<std::size_t>(c)].origin, describe("question", m_items[static_cast<std::size_t>(c)].id, {}),
              QStringLiteral("group %1 is a question, not a group").arg(raw.id));
    }
    // Every non-group question reached takes a number, even when its row is dropped afterwards.
    row.code = ++m_code;
    if (role == Role::OptionQuestion) {
        m_optionQuestion[static_cast<std::size_t>(index)] = 1;
        // The row is pushed first and removed if the options or the question fail. emitOptions
        // still runs when ok is false, so option errors are reported too. It appends options only
        // on success, so the rollback only has to remove the level row.
        const std::size_t before = m_bank.levels.size();
        m_bank.levels.push_back(row);
        if (!emitOptions(raw, item, rule, optionsOptional, kind) || !ok)
            m_bank.levels.resize(before);
        return;
    }
    if (ok)
        m_bank.levels.push_back(row);
}

// Merges inline options, lettered A, B, ... by position, with separate option records by letter,
// sorts them by letter and marks the letters in "answer" right. It then checks the count and the
// right options against the rule and the options policy. Option rows are appended only if nothing
// failed, and it returns false on any failure.
bool Loader::emitOptions(const RawItem &raw, const QString &item, RightRule rule, bool optional, int nodeKind)
{
    const QJsonObject &obj = raw.object;
    const Origin &o = raw.origin;
    struct Opt {
        QString code;
        QString text;
        bool right = false;
    };
    std::vector<Opt> opts;
    bool ok = true;
    const QJsonValue inlineOptions = obj.value(QStringLiteral("options"));
    if (!inlineOptions.isUndefined()) {
        if (!inlineOptions.isArray()) {
            error(o, item, QStringLiteral("field \"options\" must be a list of texts"));
            ok = false;
        } else {
            const QJsonArray a = inlineOptions.toArray();
            // More than 26 inline options stop the check at once, before any option record is
            // merged.
            if (a.size() > kLetters.size()) {
                error(o, item, QStringLiteral("more than %1 options").arg(kLetters.size()));
                return false;
            }
            for (qsizetype i = 0; i < a.size(); ++i) {
                // Wrapping the element lets readText check it as a text or a list of texts and
                // label errors like "question 5, option B".
                QJsonObject holder{{QStringLiteral("t"), a.at(i)}};
                bool textOk = false;
                const QString text = readText(holder, QStringLiteral("t"), o,
                                              QStringLiteral("%1, option %2").arg(item, kLetters.at(i)), true, &textOk);
                ok = ok && textOk;
                opts.push_back({kLetters.at(i), text, false});
            }
        }
    }
    for (int oi : m_optionsOf.value(raw.id)) {
        RawOption &r = m_options[static_cast<std::size_t>(oi)];
        // Marked used even when refused as a duplicate, so reportStrayOptions stays quiet about
        // it.
        r.used = true;
        // A record's letter may clash with an inline option or an earlier record. With inline
        // options A and B, a record with code B is refused.
        const auto dup = std::find_if(opts.begin(), opts.end(), [&](const Opt &x) { return x.code == r.code; });
        if (dup != opts.end()) {
            error(r.origin, QStringLiteral("option %1 of question %2").arg(r.code).arg(raw.id),
                  QStringLiteral("duplicate option letter"));
            ok = false;
            continue;
        }
        opts.push_back({r.code, r.text, r.right});
    }
    // Rows follow letter order whatever the source order: records C then A come out as A, C. Gaps
    // between letters are allowed.
    std::sort(opts.begin(), opts.end(), [](const Opt &a, const Opt &b) { return a.code < b.code; });

    bool answerOk = false;
    const QString answer = readText(obj, QStringLiteral("answer"), o, item, false, &answerOk);
    ok = ok && answerOk;
    // Each character of "answer" must be an existing letter given once, and it adds a right mark
    // on top of any "right": true from the records. "AC" marks A and C. An absent answer leaves
    // only the records' flags.
    if (!answer.isNull()) {
        QSet<QChar> seen;
        for (const QChar ch : answer) {
            const auto it = std::find_if(opts.begin(), opts.end(), [&](const Opt &x) { return x.code == QString(ch); });
            if (it == opts.end() || seen.contains(ch)) {
                error(o, item,
                      it == opts.end() ? QStringLiteral("answer letter \"%1\" is not one of its options").arg(ch)
                                       : QStringLiteral("answer letter \"%1\" is given twice").arg(ch));
                ok = false;
                continue;
            }
            seen.insert(ch);
            it->right = true;
        }
    }
    const auto rights = std::count_if(opts.begin(), opts.end(), [](const Opt &x) { return x.right; });
    // No options at all is accepted only where options are optional (case sub-questions) and no
    // answer is given. Otherwise at least two options are needed, and the right count must fit the
    // rule.
    if (opts.empty()) {
        if (!optional) {
            error(o, item, QStringLiteral("has no options"));
            ok = false;
        } else if (!answer.isNull()) {
            error(o, item, QStringLiteral("has an answer but no options"));
            ok = false;
        }
    } else {
        if (opts.size() < 2) {
            error(o, item, QStringLiteral("has only one option"));
            ok = false;
        }
        if (rights == 0) {
            error(o, item, QStringLiteral("has no right option (field \"answer\")"));
            ok = false;
        } else if (rule == RightRule::One && rights > 1) {
            error(o, item, QStringLiteral("takes one answer but %1 options are marked right").arg(rights));
            ok = false;
        }
    }
    if (!ok)
        return false;
    // Option ids follow letter order and keep counting across all questions; right options store
    // store::kRightOption, others 0.
    for (const Opt &x : opts)
        m_bank.options.push_back({nodeKind, m_nextQuestionId++, raw.id, x.code, x.text, x.right ? store::kRightOption : 0});
    return true;
}

// A config counts as known only if some subject type lists it under "configs"; problem types are
// not consulted.
void Loader::checkConfigs()
{
    QSet<qint64> known;
    for (const ConfigRow &c : m_bank.configs)
        known.insert(c.config);
    // Each missing config is reported once, at the first question that uses it.
    for (const auto &[config, first] : m_usedConfigs) {
        if (!known.contains(config))
            error(first.first, first.second,
                  QStringLiteral("config %1 has no question-type heading (list it under \"configs\" of a "
                                 "subjectTypes entry)")
                      .arg(config));
    }
}

// Looks only at option records no question merged. An unknown question is reported. So is a
// question that was reached but not emitted as an option question, e.g. an option aimed at a
// free-text question gives "takes no options".
void Loader::reportStrayOptions()
{
    for (const RawOption &r : m_options) {
        if (r.used)
            continue;
        const QString item = QStringLiteral("option %1 of question %2").arg(r.code).arg(r.question);
        const auto it = m_itemIndex.constFind(r.question);
        if (it == m_itemIndex.cend())
            error(r.origin, item, QStringLiteral("question %1 does not exist").arg(r.question));
        else if (m_visited[static_cast<std::size_t>(*it)] && !m_optionQuestion[static_cast<std::size_t>(*it)])
            error(r.origin, item, QStringLiteral("question %1 takes no options").arg(r.question));
        // Otherwise the question itself failed and has been reported.
    }
}

// The order is required: linking needs every file read, emitting needs the indexes and resolved
// values from linking, and the final checks need the visited, used and config marks set while
// emitting.
LoadResult Loader::run(const QStringList &files)
{
    for (const QString &f : files)
        readFile(f);
    if (m_kemu)
        m_bank.kemu = m_kemu->first;
    linkOutline();
    linkTree();
    linkItems();
    // The pointer difference skips duplicate tree nodes; chapters are emitted in reading order of
    // their first occurrences.
    for (const RawTree &t : m_tree)
        if (m_treeIndex.value(t.id) == &t - m_tree.data())
            emitChapter(t);
    // Anything still unvisited hangs only off groups that no chapter reaches, e.g. question A
    // names B as its group and B names A.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!m_visited[i])
            error(m_items[i].origin, describe("question", m_items[i].id, {}),
                  QStringLiteral("is not reached from any chapter (its groups refer to each other)"));
    reportStrayOptions();
    checkConfigs();

    LoadResult result;
    // Counts the files passed in, including ones that could not be read.
    result.fileCount = static_cast<int>(files.size());
    result.errors = m_errors;
    // The bank is moved out, so a Loader serves one run.
    result.bank = std::move(m_bank);
    qCInfo(lcQbank) << "sources read:" << files.size() << "files," << result.errors.size() << "errors";
    return result;
}

} // namespace

// Each call gets a fresh Loader, because a Loader keeps its state across reading and linking.
LoadResult loadSourceFiles(const QStringList &files)
{
    Loader loader;
    return loader.run(files);
}

// A missing folder, or one without .json files, gives a result with a single error naming the
// folder, and no file is read.
LoadResult loadSources(const QString &dir)
{
    if (!QFileInfo(dir).isDir()) {
        LoadResult r;
        r.errors.append({dir, QString(), QStringLiteral("the sources folder does not exist")});
        return r;
    }
    const QStringList files = sourceFiles(dir);
    if (files.isEmpty()) {
        LoadResult r;
        r.errors.append({dir, QString(), QStringLiteral("no .json sources in this folder")});
        return r;
    }
    return loadSourceFiles(files);
}

} // namespace qbank
