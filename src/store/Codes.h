#pragma once

// Code values stored in the database file. They are part of the file format:
// changing one breaks every delivered question bank.

#include <QString>

#include <array>
#include <optional>

namespace store {

// LEVEL_TYPE of a question-bank node: selects the chapter's tables and renderer.
namespace NodeKind {
inline constexpr int Single = 1;
inline constexpr int Multiple = 2;
inline constexpr int CaseGroup = 3;   // shared stem (row kind 0) or case analysis (row kind 1)
inline constexpr int Exercise = 4;    // mixed exercise chapter
inline constexpr int Subjective = 6;  // free text
inline constexpr int SharedOption = 8;
inline constexpr int Reading = 9;     // three-level reading groups
} // namespace NodeKind

// LEVEL_TYPE of a row inside ICOM_ALL_LEVEL_TABLE.
namespace CaseRowKind {
inline constexpr int SharedStem = 0;
inline constexpr int CaseAnalysis = 1;
} // namespace CaseRowKind

// LEVEL_TYPE of a row inside ICOM_EXERCISE_LEVEL_TABLE.
namespace ExerciseRowKind {
inline constexpr int Single = 1;
inline constexpr int Multiple = 2;
inline constexpr int GroupSingle = 3;
inline constexpr int Subjective = 6;
inline constexpr int GroupMultiple = 7;
inline constexpr int SharedOption = 8;
} // namespace ExerciseRowKind

// FUNCTION_TYPE of tbl_collect and COLLECT_TREE.
namespace CollectKind {
inline constexpr int Favourite = 1;
inline constexpr int StudyNote = 2;
inline constexpr int WrongBook = 3;
inline constexpr int SearchResult = 4;
} // namespace CollectKind

// ICOM_Person_Machine.IF_TRUE
namespace AnswerState {
inline constexpr int Unanswered = 0;
inline constexpr int Right = 1;
inline constexpr int Wrong = 2;
} // namespace AnswerState

// ICOM_Person_Machine.LEVEL_TYPE: drawn items and their sub-questions.
namespace PaperKind {
inline constexpr int Single = 1;
inline constexpr int SharedStem = 3;
inline constexpr int CaseAnalysis = 7;
inline constexpr int SharedOption = 8;
inline constexpr int SharedStemSub = 93;
inline constexpr int CaseAnalysisSub = 97;
inline constexpr int SharedOptionSub = 98;
} // namespace PaperKind

inline constexpr int kGroupRow = -1;  // UPPER_LEVEL_ID of a group row
inline constexpr int kTopNode = -1;   // ICO_TREE_ID of a top-level question-bank node
inline constexpr int kRightOption = 1; // IF_RIGHT

struct NodeKindTables {
    int kind;
    const char *questionTable;
    const char *optionTable; // nullptr: no option table
    const char *countSql;    // the chapter's question count; TREE_ID is appended
};

// Every node kind that has a question table, in ascending order.
inline constexpr std::array<NodeKindTables, 7> kNodeKinds{{
    {NodeKind::Single, "ICOM_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE",
     "select max(LEVEL_CODE) from ICOM_RADIO_LEVEL_TABLE where TREE_ID="},
    {NodeKind::Multiple, "ICOM_CHECK_LEVEL_TABLE", "ICOM_CHECK_QUESTION_TABLE",
     "select max(LEVEL_CODE) from ICOM_CHECK_LEVEL_TABLE where TREE_ID="},
    {NodeKind::CaseGroup, "ICOM_ALL_LEVEL_TABLE", "ICOM_ALL_QUESTION_TABLE",
     "select max(LEVEL_CODE) from ICOM_ALL_LEVEL_TABLE where TREE_ID="},
    {NodeKind::Exercise, "ICOM_EXERCISE_LEVEL_TABLE", "ICOM_EXERCISE_QUESTION_TABLE",
     "select max(LEVEL_CODE) from ICOM_EXERCISE_LEVEL_TABLE where TREE_ID="},
    {NodeKind::Subjective, "ICOM_MAIN_LEVEL_TABLE", nullptr,
     "select max(LEVEL_CODE) from ICOM_MAIN_LEVEL_TABLE where  UPPER_LEVEL_ID <> -1 and TREE_ID="},
    {NodeKind::SharedOption, "ICOM_B_RADIO_LEVEL_TABLE", nullptr,
     "select max(LEVEL_CODE) from ICOM_B_RADIO_LEVEL_TABLE where TREE_ID="},
    {NodeKind::Reading, "ICOM_GB_RADIO_LEVEL_TABLE", nullptr,
     "select max(LEVEL_CODE) from ICOM_GB_RADIO_LEVEL_TABLE where TREE_ID="},
}};

// nullptr when the kind has no question table (0, 5, 7, anything unknown).
const NodeKindTables *tablesFor(int nodeKind);

// The kinds whose chapters make up the question-bank size of the status bar.
inline constexpr std::array<int, 6> kCountedKinds{1, 2, 3, 4, 6, 8};
bool isCountedKind(int nodeKind);

// The count query of a chapter, with the chapter's id appended as in the file's
// own query texts; nullopt for kinds without a question table.
std::optional<QString> countSql(int nodeKind, qint64 treeId);

// The count query text with a bound parameter in place of the id.
std::optional<QString> countSqlBound(int nodeKind);

// The count query for every chapter of a kind at once, from the same text:
// rows of TREE_ID and the count. nullopt for kinds without a question table.
std::optional<QString> countsByChapterSql(int nodeKind);

} // namespace store
