#pragma once

// The user's error reports, kept in TBL_ERROR_FEEDBACK of the database file:
// one row per question and level type, ten fault ticks and a free text.

#include <QString>

#include <array>
#include <optional>

namespace store {
class Database;
}

namespace feedback {

// One fault kind: its column (locally and remotely), the name of its check
// box, and the text the dialog's picture writes beside the box. The order is
// the dialog's: the left column top to bottom, then the right one.
struct FaultKind {
    const char *column;
    const char *checkBox;
    const char *text;
};

inline constexpr std::size_t kFaultCount = 10;
inline constexpr std::size_t kFaultsPerColumn = 5;

inline constexpr std::array<FaultKind, kFaultCount> kFaultKinds{{
    {"image_not_show", "ck_image_not_show", "试题图片不显示"},
    {"not_in_outline", "ck_not_in_outline", "试题不在考试大纲范围内"},
    {"not_in_subject", "ck_not_in_subject", "试题不属于本学科"},
    {"old_problem", "ck_old_problem", "试题过于陈旧"},
    {"error_word", "ck_error_word", "试题有错别字"},
    {"train_not_stem", "ck_train_not_stem", "解题思路与题干不符"},
    {"train_not_image", "ck_train_not_image", "解题思路图片不显示"},
    {"train_not_answer", "ck_train_not_answer", "解题思路与答案相互矛盾"},
    {"train_error_word", "ck_train_error_word", "解题思路有错别字"},
    {"repeat_problem", "ck_repeat_problem", "试题与其他试题重复"},
}};

struct FeedbackReport {
    qint64 levelId = 0;
    int levelType = 0;
    std::array<bool, kFaultCount> faults{}; // in kFaultKinds order
    QString content;                        // FEEDBACK_CONTENT

    bool operator==(const FeedbackReport &) const = default;
};

// How many reports are stored for the question under the level type.
int countLocalReports(store::Database &db, qint64 levelId, int levelType);

// The stored report when there is exactly one for the question and level
// type (a tick column reads as ticked only when it holds 1); nothing
// otherwise.
std::optional<FeedbackReport> loadLocalReport(store::Database &db, qint64 levelId, int levelType);

// Stores the report: updates the one row of its question and level type in
// place, or adds a row when there is none (or, from older data, several).
// All in one transaction: a failure leaves the table as it was. Throws
// store::DbError.
void saveLocalReport(store::Database &db, const FeedbackReport &report);

} // namespace feedback
