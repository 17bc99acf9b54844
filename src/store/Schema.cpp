/*
 * Builds the CREATE statements for the bank's tables and indexes. The tables come in three lists:
 * question tables that share one column list, option tables that share another, and other tables
 * that carry their own columns. Every statement has IF NOT EXISTS, so running the set again on an
 * existing file adds only what is missing. createSchema runs the set in one transaction and then
 * calls upgradeSchema for the program's numbered tables. allTables reads its names from the same
 * lists, so a table added to a list is both created and named.
 */
#include "store/Schema.h"

#include "store/Database.h"
#include "store/Migrations.h"

namespace store {

namespace {

// Columns every question table shares.
constexpr const char *kQuestionColumns =
    "LEVEL_ID INTEGER PRIMARY KEY, TREE_ID INTEGER, LEVEL_CODE INTEGER, LEVEL_VALUE TEXT, "
    "EXPLAIN_VALUE TEXT, CONFIG_ID INTEGER, SUBJECT_ID INTEGER";

// Columns of each option table: each row is one option, keyed by QUESTION_ID and tied to its
// question by LEVEL_ID; AnswerKey reads the right ones by comparing IF_RIGHT with kRightOption.
constexpr const char *kOptionColumns =
    "QUESTION_ID INTEGER PRIMARY KEY, LEVEL_ID INTEGER, QUESTION_CODE TEXT, QUESTION_VALUE TEXT, IF_RIGHT INTEGER";

struct TableDef {
    const char *name;
    const char *extraColumns; // appended to the shared question columns; nullptr: not a question table
};

// Each extra column list begins with ", " because it is pasted straight after kQuestionColumns,
// and "" leaves the shared columns alone. For example, ICOM_MAIN_LEVEL_TABLE becomes "(LEVEL_ID
// INTEGER PRIMARY KEY, ..., SUBJECT_ID INTEGER, UPPER_LEVEL_ID INTEGER)".
constexpr TableDef kQuestionTables[] = {
    {"ICOM_RADIO_LEVEL_TABLE", ""},
    {"ICOM_CHECK_LEVEL_TABLE", ""},
    {"ICOM_ALL_LEVEL_TABLE", ", UPPER_LEVEL_ID INTEGER, LEVEL_TYPE INTEGER"},
    {"ICOM_EXERCISE_LEVEL_TABLE", ", UPPER_LEVEL_ID INTEGER, LEVEL_TYPE INTEGER, Answer_Count INTEGER, ANSWER TEXT"},
    {"ICOM_MAIN_LEVEL_TABLE", ", UPPER_LEVEL_ID INTEGER"},
    {"ICOM_B_RADIO_LEVEL_TABLE", ", UPPER_LEVEL_ID INTEGER, Answer_Count INTEGER, ANSWER TEXT"},
    {"ICOM_GB_RADIO_LEVEL_TABLE", ", UPPER_LEVEL_ID INTEGER, Answer_Count INTEGER, ANSWER TEXT"},
};

// Only these four kinds have a table of option rows, and each one takes kOptionColumns unchanged.
constexpr const char *kOptionTables[] = {
    "ICOM_RADIO_QUESTION_TABLE",
    "ICOM_CHECK_QUESTION_TABLE",
    "ICOM_ALL_QUESTION_TABLE",
    "ICOM_EXERCISE_QUESTION_TABLE",
};

// Each entry is the table's name, one space, then its column list in parentheses. allTables cuts
// the name off at the first space, so the name must come first and must hold no space.
constexpr const char *kOtherTables[] = {
    "ICOM_OUTLINE_TABLE (OUTLINE_ID INTEGER PRIMARY KEY, ICO_OUTLINE_ID INTEGER, OUTLINE_TITLE TEXT)",
    "ICOM_OUTLINE_VALUE_TABLE (OUTLINE_ID INTEGER, OUTLINE_VALUE_STR TEXT)",
    "ICOM_QUESTION_TREE_TABLE (TREE_ID INTEGER PRIMARY KEY, ICO_TREE_ID INTEGER, TREE_TITLE TEXT, "
    "ORDERNUMBER INTEGER, LEVEL_TYPE INTEGER, SUBJECT_ID INTEGER)",
    "ICOM_SUBJECT_TYPE_CONFIG (CONFIG_ID INTEGER, SUBJECT_TYPE_ID INTEGER)",
    "ICOM_SUBJECT_TYPE_TABLE (SUBJECT_TYPE_ID INTEGER, SUBJECT_TYPE_TITLE TEXT)",
    "problem_type_config (CONFIG_ID INTEGER, SUBJECT_TYPE_ID INTEGER, SUBJECT_TYPE_TITLE TEXT, Real_Type_id INTEGER)",
    "kemu (ID TEXT, mz TEXT)",
    "tbl_temp_threetree (TREE_ID INTEGER, TREE_TITLE TEXT, LEVEL_TYPE INTEGER, PROBLEM_COUNT INTEGER, "
    "CHAPTERS TEXT, ORDERNUMBER INTEGER)",
    "tbl_collect (LEVEL_ID INTEGER, LEVEL_TYPE INTEGER, TREE_ID INTEGER, FUNCTION_TYPE INTEGER, notes TEXT)",
    "COLLECT_TREE (TREE_ID INTEGER, ICO_TREE_ID INTEGER, SUBJECT_ID INTEGER, TREE_TITLE TEXT, "
    "LEVEL_TYPE INTEGER, FUNCTION_TYPE INTEGER)",
    "ICOM_Person_Machine (LEVEL_ID INTEGER, SUBJECT_ID INTEGER, UPPER_LEVEL_ID INTEGER, LEVEL_VALUE TEXT, "
    "LEVEL_CODE INTEGER, EXPLAIN_VALUE TEXT, LEVEL_TYPE INTEGER, LSID INTEGER, TREE_ID INTEGER, SERINO TEXT, "
    "ANSWER TEXT, IF_TRUE INTEGER, USER_ANSWER TEXT, CONFIG_ID INTEGER)",
    "ICOM_Person_Machine_Answer (LEVEL_ID INTEGER, QUESTION_ID INTEGER, QUESTION_VALUE TEXT, IF_RIGHT INTEGER, "
    "QUESTION_CODE TEXT)",
    "TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID REAL, SUBJECT_TYPE_TITLE TEXT, PROBLEM_TOTAL REAL, RIGHT_TOTAL REAL, "
    "SCORE_TOTAL REAL, SCORE REAL, ACCURACY REAL)",
    "TBL_ERROR_FEEDBACK (image_not_show INTEGER, not_in_outline INTEGER, not_in_subject INTEGER, "
    "old_problem INTEGER, error_word INTEGER, train_not_stem INTEGER, train_not_image INTEGER, "
    "train_not_answer INTEGER, train_error_word INTEGER, repeat_problem INTEGER, FEEDBACK_CONTENT TEXT, "
    "LEVEL_ID INTEGER, LEVEL_TYPE INTEGER)",
    "TBL_SETDATE (id INTEGER, KAOSDATE TEXT)",
};

// Indexes on the columns that pages, trees and collections filter and join by.
constexpr const char *kIndexes[] = {
    "idx_outline_parent ON ICOM_OUTLINE_TABLE (ICO_OUTLINE_ID)",
    "idx_outline_value ON ICOM_OUTLINE_VALUE_TABLE (OUTLINE_ID)",
    "idx_qtree_parent ON ICOM_QUESTION_TREE_TABLE (ICO_TREE_ID, ORDERNUMBER)",
    "idx_radio_tree ON ICOM_RADIO_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_check_tree ON ICOM_CHECK_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_all_tree ON ICOM_ALL_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_all_upper ON ICOM_ALL_LEVEL_TABLE (UPPER_LEVEL_ID, LEVEL_TYPE)",
    "idx_exercise_tree ON ICOM_EXERCISE_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_exercise_upper ON ICOM_EXERCISE_LEVEL_TABLE (UPPER_LEVEL_ID)",
    "idx_main_tree ON ICOM_MAIN_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_main_upper ON ICOM_MAIN_LEVEL_TABLE (UPPER_LEVEL_ID)",
    "idx_b_tree ON ICOM_B_RADIO_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_b_upper ON ICOM_B_RADIO_LEVEL_TABLE (UPPER_LEVEL_ID)",
    "idx_gb_tree ON ICOM_GB_RADIO_LEVEL_TABLE (TREE_ID, CONFIG_ID, LEVEL_CODE)",
    "idx_gb_upper ON ICOM_GB_RADIO_LEVEL_TABLE (UPPER_LEVEL_ID)",
    "idx_radio_opt ON ICOM_RADIO_QUESTION_TABLE (LEVEL_ID, QUESTION_CODE)",
    "idx_check_opt ON ICOM_CHECK_QUESTION_TABLE (LEVEL_ID, QUESTION_CODE)",
    "idx_all_opt ON ICOM_ALL_QUESTION_TABLE (LEVEL_ID, QUESTION_CODE)",
    "idx_exercise_opt ON ICOM_EXERCISE_QUESTION_TABLE (LEVEL_ID, QUESTION_CODE)",
    "idx_subject_config ON ICOM_SUBJECT_TYPE_CONFIG (CONFIG_ID)",
    "idx_subject_type ON ICOM_SUBJECT_TYPE_TABLE (SUBJECT_TYPE_ID)",
    "idx_collect_level ON tbl_collect (LEVEL_ID, FUNCTION_TYPE)",
    "idx_collect_tree ON tbl_collect (TREE_ID, FUNCTION_TYPE)",
    "idx_collect_tree_node ON COLLECT_TREE (TREE_ID, FUNCTION_TYPE)",
    "idx_collect_tree_parent ON COLLECT_TREE (ICO_TREE_ID, FUNCTION_TYPE)",
    "idx_pm_level ON ICOM_Person_Machine (LEVEL_ID)",
    "idx_pm_lsid ON ICOM_Person_Machine (LSID)",
    "idx_pm_answer ON ICOM_Person_Machine_Answer (LEVEL_ID, QUESTION_CODE)",
    "idx_feedback_level ON TBL_ERROR_FEEDBACK (LEVEL_ID, LEVEL_TYPE)",
};

} // namespace

// Order matters: question, option and other tables come first and indexes last, because each
// CREATE INDEX needs its table to exist already.
QStringList schemaStatements()
{
    QStringList out;
    // The three-argument arg() fills %1, %2 and %3 in a single pass. ICOM_RADIO_LEVEL_TABLE, for
    // instance, gives "CREATE TABLE IF NOT EXISTS ICOM_RADIO_LEVEL_TABLE (LEVEL_ID INTEGER PRIMARY
    // KEY, ... SUBJECT_ID INTEGER)".
    for (const auto &t : kQuestionTables)
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2%3)")
                   .arg(QLatin1String(t.name), QLatin1String(kQuestionColumns), QLatin1String(t.extraColumns));
    for (const char *t : kOptionTables)
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QLatin1String(t), QLatin1String(kOptionColumns));
    // Plain concatenation is enough here, since the entry already carries its name and
    // parenthesised columns.
    for (const char *t : kOtherTables)
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(t);
    for (const char *i : kIndexes)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(i);
    return out;
}

// The bank's tables must be committed before the numbered steps run, because step 1 creates an
// index on tbl_collect, which is one of these tables.
void createSchema(Database &db)
{
    Transaction tx(db);
    for (const QString &sql : schemaStatements())
        db.exec(sql);
    tx.commit();
    // upgradeSchema takes only the steps the file's user_version has not reached. On a new file
    // that is every step; on a file made earlier it is only the later steps.
    upgradeSchema(db);
}

// The names come back in the same order schemaStatements creates the tables.
QStringList allTables()
{
    QStringList out;
    for (const auto &t : kQuestionTables)
        out << QLatin1String(t.name);
    for (const char *t : kOptionTables)
        out << QLatin1String(t);
    for (const char *t : kOtherTables) {
        const QString def = QLatin1String(t);
        // For "tbl_collect (LEVEL_ID ...", indexOf finds the space at 11, which gives
        // "tbl_collect". An entry with no space would give -1, and left(-1) returns the whole
        // string.
        out << def.left(def.indexOf(QLatin1Char(' ')));
    }
    return out;
}

} // namespace store
