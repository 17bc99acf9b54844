#pragma once

// Writes a small question bank into a test's database, one row per call, every
// value through a bound parameter.
//
// A field a test does not set is stored as NULL, exactly as a column an INSERT
// does not name, so a fixture can hold the odd rows delivered banks contain
// (no explanation, no row kind, no stem). Rows go in in call order. Texts are
// UTF-8 literals or QStrings.
//
//   store::Database db;
//   testsupport::createDatabase(db, path, key);      // every table, no rows
//   using testsupport::Question;
//   testsupport::BankBuilder bank(db);
//   // Tree nodes: id, parent (-1 at the top), title, order, level type
//   // (0 for a node that holds nodes, else the chapter's store::NodeKind).
//   bank.node(100, -1, "药学", 1, 0).node(111, 100, "第一章", 1, store::NodeKind::Single);
//   // Single answer with its options; "B" names the right letters.
//   bank.single(Question(1001, 111, 1, "副作用是指").explain("治疗量下"),
//               {{10011, "A", "毒性"}, {10012, "B", "无关的作用"}}, "B");
//   // A case group: the stem row is a group (UPPER_LEVEL_ID -1), its
//   // sub-questions name it; row kind 0 shared stem, 1 case analysis.
//   bank.caseRow(Question(3001, 112, 1, "患者，男").group().rowKind(0))
//       .caseRow(Question(3002, 112, 2, "首选").under(3001).rowKind(0), {{30021, "A", "阿司匹林"}}, "A");
//   // Shared options (B type): the group row says how many letters, each
//   // question stores its right letter.
//   bank.sharedOption(Question(81, 108, 1, "A..E").group().letters(5))
//       .sharedOption(Question(82, 108, 1, "P1").under(81).answer("B"));
//   // Free text, exercise rows (row kind: store::ExerciseRowKind), reading
//   // groups, question types, the syllabus, kemu and collection rows alike.
//
// Each question table has its method (single, multiple, caseRow, exercise,
// freeText, sharedOption, reading) or goes through question(Table, ...).
// A field the table has no column for (UPPER_LEVEL_ID on a single-answer row,
// say) throws std::invalid_argument, which fails the running test.
//
// The builder keeps its statements prepared: let it go (a temporary, or a
// local of the fill function) before the test drops a table or closes the file.

#include "store/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <map>

namespace testsupport {

// The question tables, each with its option table where it has one.
enum class Table {
    Single,       // ICOM_RADIO_LEVEL_TABLE / ICOM_RADIO_QUESTION_TABLE
    Multiple,     // ICOM_CHECK_LEVEL_TABLE / ICOM_CHECK_QUESTION_TABLE
    Case,         // ICOM_ALL_LEVEL_TABLE / ICOM_ALL_QUESTION_TABLE: shared stems and case analyses
    Exercise,     // ICOM_EXERCISE_LEVEL_TABLE / ICOM_EXERCISE_QUESTION_TABLE: mixed exercise chapters
    FreeText,     // ICOM_MAIN_LEVEL_TABLE, no options
    SharedOption, // ICOM_B_RADIO_LEVEL_TABLE, no options
    Reading,      // ICOM_GB_RADIO_LEVEL_TABLE, no options
};

// One row of a question table. The constructor takes what every row has;
// the setters add the rest and return the row, so they chain.
struct Question {
    // An invalid `levelId` (QVariant()) lets the database number the row.
    Question(const QVariant &levelId, qint64 treeId, qint64 levelCode, const QVariant &stem = QVariant());

    Question &explain(const QVariant &text) { explanation = text; return *this; }  // EXPLAIN_VALUE
    Question &config(qint64 configId) { configValue = configId; return *this; }    // CONFIG_ID
    Question &subject(qint64 subjectId) { subjectValue = subjectId; return *this; } // SUBJECT_ID
    Question &under(qint64 upperId) { upper = upperId; return *this; }               // UPPER_LEVEL_ID
    Question &group();                                                              // UPPER_LEVEL_ID -1
    Question &rowKind(const QVariant &kind) { levelType = kind; return *this; }     // LEVEL_TYPE of the row
    Question &letters(qint64 count) { answerCount = count; return *this; }          // Answer_Count
    Question &answer(const QVariant &rightLetters) { answerText = rightLetters; return *this; } // ANSWER

    QVariant id;
    qint64 tree;
    qint64 code;
    QVariant stem;
    QVariant explanation;
    QVariant configValue;
    QVariant subjectValue;
    QVariant upper;
    QVariant levelType;
    QVariant answerCount;
    QVariant answerText;
};

// One option of a question: QUESTION_ID, QUESTION_CODE (its letter), QUESTION_VALUE.
struct Option {
    qint64 id;
    QString letter;
    QVariant text;
};

// `count` options A, B, … of question `levelId`, with ids levelId * 10 + 0, 1, …
// and texts "选项A", "选项B", …
QList<Option> letteredOptions(qint64 levelId, int count);

class BankBuilder {
public:
    // Writes into `db`, whose tables must exist (see createDatabase in TestSupport.h).
    explicit BankBuilder(store::Database &db);
    ~BankBuilder();
    BankBuilder(const BankBuilder &) = delete;
    BankBuilder &operator=(const BankBuilder &) = delete;

    // ICOM_QUESTION_TREE_TABLE. `parentId` store::kTopNode (-1) makes a top
    // node; `levelType` 0 is a node that holds nodes, otherwise the chapter's
    // kind (store::NodeKind).
    BankBuilder &node(qint64 treeId, qint64 parentId, const QString &title, qint64 order, qint64 levelType,
                      qint64 subjectId = 1);

    // A question row and its options; an option is right when its letter is
    // one of `rightLetters`.
    BankBuilder &question(Table table, const Question &q, const QList<Option> &options = {},
                          const QString &rightLetters = QString());
    BankBuilder &single(const Question &q, const QList<Option> &options = {}, const QString &rightLetters = QString());
    BankBuilder &multiple(const Question &q, const QList<Option> &options = {},
                          const QString &rightLetters = QString());
    BankBuilder &caseRow(const Question &q, const QList<Option> &options = {}, const QString &rightLetters = QString());
    BankBuilder &exercise(const Question &q, const QList<Option> &options = {},
                          const QString &rightLetters = QString());
    BankBuilder &freeText(const Question &q) { return question(Table::FreeText, q); }
    BankBuilder &sharedOption(const Question &q) { return question(Table::SharedOption, q); }
    BankBuilder &reading(const Question &q) { return question(Table::Reading, q); }

    // Options of `levelId` in `table`'s option table, in the order given.
    BankBuilder &options(Table table, qint64 levelId, const QList<Option> &options, const QString &rightLetters);
    // One option with its IF_RIGHT as given.
    BankBuilder &option(Table table, qint64 optionId, qint64 levelId, const QString &letter, const QVariant &text,
                        qint64 right);

    // A question type: ICOM_SUBJECT_TYPE_CONFIG (configId → typeId) and
    // ICOM_SUBJECT_TYPE_TABLE (typeId → title).
    BankBuilder &subjectType(qint64 configId, qint64 typeId, const QString &title);
    // The tree most window tests stand on: subject 医药中级（药学）, 100 题库 →
    // 110 药理学 → 111 第一章 总论 (kind 1), with `secondChapter` also
    // 112 第二章 药动学 (kind 1), and question type 1 A1型题 (config 1).
    BankBuilder &pharmacologyTree(bool secondChapter);
    // The pharmacology tree's practice question `id`, number `code` of chapter
    // `treeId`: stem 题干<n>, explanation 解析, options A–D (<id>0…), right `right`.
    BankBuilder &pharmacologySingle(qint64 id, qint64 treeId, int code, int n, const QString &right);
    // kemu: the subject the bank is for and its folder name on the update server.
    BankBuilder &kemu(const QString &id, const QString &mz);
    // The syllabus: ICOM_OUTLINE_TABLE (parent NULL at the top) and the text of a node.
    BankBuilder &outline(qint64 outlineId, const QVariant &parentId, const QString &title);
    BankBuilder &outlineText(qint64 outlineId, const QString &html);

    // Collection rows as the program keeps them: tbl_collect and COLLECT_TREE
    // (`function` is store::CollectKind).
    BankBuilder &collect(qint64 levelId, qint64 levelType, qint64 treeId, qint64 function,
                         const QVariant &notes = QVariant());
    BankBuilder &collectNode(qint64 treeId, qint64 parentId, qint64 subjectId, const QString &title,
                             const QVariant &levelType, qint64 function);

private:
    // A statement prepared once per text and bound afresh on each call.
    store::Statement &prepared(const QString &sql);

    store::Database &m_db;
    std::map<QString, store::Statement> m_statements;
};

} // namespace testsupport
