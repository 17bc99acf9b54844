/*
 * Writes fixture rows for a question bank into a store::Database, each insert going through a
 * prepared statement that is cached by its SQL text and bound by parameter. For question rows,
 * columnsOf maps each Table to its level table, its option table and the optional columns it has.
 * question() uses that map to build the column list, and it throws through misuse when a Question
 * sets a field the table has no column for. When options are given, question() inserts the row
 * first and then passes its id to options(), which writes one option() row per entry. Every writer
 * returns the builder, so calls chain and rows go in in call order.
 */
#include "support/BankBuilder.h"

#include "store/Codes.h"

#include <QDebug>

#include <stdexcept>

namespace testsupport {

namespace {

// Records which optional columns a level table has. question() appends exactly these columns, and
// it treats a value set for any other column as misuse instead of dropping it silently.
struct TableColumns {
    const char *levels;
    const char *options; // nullptr: the table has no option table
    bool upper;          // UPPER_LEVEL_ID
    bool rowKind;        // LEVEL_TYPE
    bool answer;         // Answer_Count and ANSWER
};

// Indexes the array by the enum's integer value, so the rows must stay in the order of the Table
// enumerators. For example, Table::SharedOption (5) yields ICOM_B_RADIO_LEVEL_TABLE, which has no
// option table but does have the upper and answer columns.
const TableColumns &columnsOf(Table table)
{
    static const TableColumns kTables[] = {
        {"ICOM_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE", false, false, false},
        {"ICOM_CHECK_LEVEL_TABLE", "ICOM_CHECK_QUESTION_TABLE", false, false, false},
        {"ICOM_ALL_LEVEL_TABLE", "ICOM_ALL_QUESTION_TABLE", true, true, false},
        {"ICOM_EXERCISE_LEVEL_TABLE", "ICOM_EXERCISE_QUESTION_TABLE", true, true, true},
        {"ICOM_MAIN_LEVEL_TABLE", nullptr, true, false, false},
        {"ICOM_B_RADIO_LEVEL_TABLE", nullptr, true, false, true},
        {"ICOM_GB_RADIO_LEVEL_TABLE", nullptr, true, false, true},
    };
    return kTables[static_cast<int>(table)];
}

// QtTest names no more than "unhandled exception", so the reason goes to the log first.
[[noreturn]] void misuse(const TableColumns &t, const QVariant &levelId, const char *what)
{
    // The message names the level table, the column or facility the row asked for, and the row's
    // id.
    const QString message = QStringLiteral("BankBuilder: %1 has no %2 (row %3)")
                                .arg(QLatin1String(t.levels), QLatin1String(what), levelId.toString());
    qCritical().noquote() << message;
    throw std::invalid_argument(message.toStdString());
}

// Numbers the marks to match the bind index i + 1 used in question(); a count of 3 gives "?1, ?2,
// ?3".
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 1; i <= count; ++i)
        marks << QStringLiteral("?%1").arg(i);
    return marks.join(QLatin1String(", "));
}

} // namespace

Question::Question(const QVariant &levelId, qint64 treeId, qint64 levelCode, const QVariant &stemText)
    : id(levelId), tree(treeId), code(levelCode), stem(stemText)
{
}

Question &Question::group()
{
    upper = qint64(store::kGroupRow);
    return *this;
}

BankBuilder::BankBuilder(store::Database &db) : m_db(db) {}

BankBuilder::~BankBuilder() = default;

// Prepares the statement on first use of a SQL text and reuses it afterwards. The reset clears the
// previous run so that the caller can bind and run it again. The returned reference stays valid
// across later insertions because std::map nodes do not move.
store::Statement &BankBuilder::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, m_db.prepare(sql)).first;
    it->second.reset();
    return it->second;
}

BankBuilder &BankBuilder::node(qint64 treeId, qint64 parentId, const QString &title, qint64 order, qint64 levelType,
                               qint64 subjectId)
{
    prepared(QStringLiteral("insert into ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, "
                            "LEVEL_TYPE, SUBJECT_ID) values (?1, ?2, ?3, ?4, ?5, ?6)"))
        .bindAll(treeId, parentId, title, order, levelType, subjectId)
        .run();
    return *this;
}

BankBuilder &BankBuilder::question(Table table, const Question &q, const QList<Option> &opts,
                                   const QString &rightLetters)
{
    const TableColumns &t = columnsOf(table);
    // These seven columns are common to every level table. The values on the next line are in the
    // same order, so column i binds to ?(i+1).
    QStringList columns{QStringLiteral("LEVEL_ID"),      QStringLiteral("TREE_ID"),   QStringLiteral("LEVEL_CODE"),
                        QStringLiteral("LEVEL_VALUE"),   QStringLiteral("EXPLAIN_VALUE"), QStringLiteral("CONFIG_ID"),
                        QStringLiteral("SUBJECT_ID")};
    QVariantList values{q.id, q.tree, q.code, q.stem, q.explanation, q.configValue, q.subjectValue};
    // Each optional column is added only if the table has it. If a Question sets a column the
    // table lacks, the row is refused with std::invalid_argument rather than written without that
    // value.
    if (t.upper) {
        columns << QStringLiteral("UPPER_LEVEL_ID");
        values << q.upper;
    } else if (q.upper.isValid()) {
        misuse(t, q.id, "UPPER_LEVEL_ID");
    }
    if (t.rowKind) {
        columns << QStringLiteral("LEVEL_TYPE");
        values << q.levelType;
    } else if (q.levelType.isValid()) {
        misuse(t, q.id, "LEVEL_TYPE");
    }
    if (t.answer) {
        columns << QStringLiteral("Answer_Count") << QStringLiteral("ANSWER");
        values << q.answerCount << q.answerText;
    } else if (q.answerCount.isValid() || q.answerText.isValid()) {
        misuse(t, q.id, "Answer_Count or ANSWER");
    }
    // Options are linked to their question through LEVEL_ID. A row left for the database to number
    // has no id known before the insert, so options for it cannot be written.
    if (!opts.isEmpty() && !q.id.isValid())
        misuse(t, q.id, "way to give options to a row numbered by the database");

    // The SQL text changes with the table and its column set, so each distinct shape gets its own
    // cached statement. A Single row binds 7 values, while an Exercise row binds 11.
    store::Statement &st = prepared(QStringLiteral("insert into %1 (%2) values (%3)")
                                        .arg(QLatin1String(t.levels), columns.join(QLatin1String(", ")),
                                             placeholders(int(columns.size()))));
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
    // Options are written only after the question row exists, using the row's id converted with
    // toLongLong as their LEVEL_ID.
    if (!opts.isEmpty())
        options(table, q.id.toLongLong(), opts, rightLetters);
    return *this;
}

BankBuilder &BankBuilder::single(const Question &q, const QList<Option> &opts, const QString &rightLetters)
{
    return question(Table::Single, q, opts, rightLetters);
}

BankBuilder &BankBuilder::multiple(const Question &q, const QList<Option> &opts, const QString &rightLetters)
{
    return question(Table::Multiple, q, opts, rightLetters);
}

BankBuilder &BankBuilder::caseRow(const Question &q, const QList<Option> &opts, const QString &rightLetters)
{
    return question(Table::Case, q, opts, rightLetters);
}

BankBuilder &BankBuilder::exercise(const Question &q, const QList<Option> &opts, const QString &rightLetters)
{
    return question(Table::Exercise, q, opts, rightLetters);
}

// rightLetters is checked with a substring test, so "AB" marks both A and B as right. An empty
// letter would be contained in any string, which is why it is excluded first and never counts as
// right.
BankBuilder &BankBuilder::options(Table table, qint64 levelId, const QList<Option> &opts, const QString &rightLetters)
{
    for (const Option &o : opts)
        option(table, o.id, levelId, o.letter, o.text,
               !o.letter.isEmpty() && rightLetters.contains(o.letter) ? store::kRightOption : 0);
    return *this;
}

BankBuilder &BankBuilder::option(Table table, qint64 optionId, qint64 levelId, const QString &letter,
                                 const QVariant &text, qint64 right)
{
    const TableColumns &t = columnsOf(table);
    // FreeText, SharedOption and Reading have no option table, so asking for an option there
    // throws, with levelId identifying the row in the message.
    if (!t.options)
        misuse(t, levelId, "option table");
    store::Statement &st = prepared(QStringLiteral("insert into %1 (QUESTION_ID, LEVEL_ID, QUESTION_CODE, "
                                                   "QUESTION_VALUE, IF_RIGHT) values (?1, ?2, ?3, ?4, ?5)")
                                        .arg(QLatin1String(t.options)));
    st.bindAll(optionId, levelId, letter, text, right).run();
    return *this;
}

// Writes two rows: one that maps the config id to the type id, and one that gives the type id its
// title.
BankBuilder &BankBuilder::subjectType(qint64 configId, qint64 typeId, const QString &title)
{
    prepared(QStringLiteral("insert into ICOM_SUBJECT_TYPE_CONFIG (CONFIG_ID, SUBJECT_TYPE_ID) values (?1, ?2)"))
        .bindAll(configId, typeId)
        .run();
    prepared(QStringLiteral("insert into ICOM_SUBJECT_TYPE_TABLE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE) values (?1, ?2)"))
        .bindAll(typeId, title)
        .run();
    return *this;
}

// Uses four lettered options, A to D, with ids id*10 through id*10+3; the explanation, config and
// subject are all set.
BankBuilder &BankBuilder::pharmacologySingle(qint64 id, qint64 treeId, int code, int n, const QString &right)
{
    return single(Question(id, treeId, code, QStringLiteral("题干%1").arg(n)).explain("解析").config(1).subject(1),
                  letteredOptions(id, 4), right);
}

// Writes the kemu row first, then the nodes from parent to child, so each node's parent is
// inserted before it. The question type (config 1 to type 1) is written last.
BankBuilder &BankBuilder::pharmacologyTree(bool secondChapter)
{
    kemu(QStringLiteral("医药中级（药学）"), QStringLiteral("yiyao"))
        .node(100, -1, "题库", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(111, 110, "第一章 总论", 1, 1);
    if (secondChapter)
        node(112, 110, "第二章 药动学", 2, 1);
    return subjectType(1, 1, QStringLiteral("A1型题"));
}

BankBuilder &BankBuilder::kemu(const QString &id, const QString &mz)
{
    prepared(QStringLiteral("insert into kemu (ID, mz) values (?1, ?2)")).bindAll(id, mz).run();
    return *this;
}

BankBuilder &BankBuilder::outline(qint64 outlineId, const QVariant &parentId, const QString &title)
{
    prepared(QStringLiteral("insert into ICOM_OUTLINE_TABLE (OUTLINE_ID, ICO_OUTLINE_ID, OUTLINE_TITLE) "
                            "values (?1, ?2, ?3)"))
        .bindAll(outlineId, parentId, title)
        .run();
    return *this;
}

BankBuilder &BankBuilder::outlineText(qint64 outlineId, const QString &html)
{
    prepared(QStringLiteral("insert into ICOM_OUTLINE_VALUE_TABLE (OUTLINE_ID, OUTLINE_VALUE_STR) values (?1, ?2)"))
        .bindAll(outlineId, html)
        .run();
    return *this;
}

BankBuilder &BankBuilder::collect(qint64 levelId, qint64 levelType, qint64 treeId, qint64 function,
                                  const QVariant &notes)
{
    prepared(QStringLiteral("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE, notes) "
                            "values (?1, ?2, ?3, ?4, ?5)"))
        .bindAll(levelId, levelType, treeId, function, notes)
        .run();
    return *this;
}

BankBuilder &BankBuilder::collectNode(qint64 treeId, qint64 parentId, qint64 subjectId, const QString &title,
                                      const QVariant &levelType, qint64 function)
{
    prepared(QStringLiteral("insert into COLLECT_TREE (TREE_ID, ICO_TREE_ID, SUBJECT_ID, TREE_TITLE, LEVEL_TYPE, "
                            "FUNCTION_TYPE) values (?1, ?2, ?3, ?4, ?5, ?6)"))
        .bindAll(treeId, parentId, subjectId, title, levelType, function)
        .run();
    return *this;
}

// Builds option k with letter 'A'+k and id levelId*10+k. For example, levelId 1001 with count 5
// gives ids 10010 to 10014 and letters A to E.
QList<Option> letteredOptions(qint64 levelId, int count)
{
    QList<Option> options;
    for (int k = 0; k < count; ++k) {
        const QString letter = QString(QChar(u'A' + k));
        options.append({levelId * 10 + k, letter, QStringLiteral("选项") + letter});
    }
    return options;
}

} // namespace testsupport
