#pragma once

// A practice set picked across the bank: which questions (a pool read from
// the answer log or the collections), where (subjects and chapters), of
// which kinds, how many and in what order.
//
// An item is what a practice page shows as one: a standalone question, or a
// whole group (a shared stem, a case, a shared option list) named by its
// group row. A group is in the pool when any of its sub-questions is, and
// counts once towards the set's size.

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace store {
class Database;
}

namespace study {

enum class PracticePool {
    Never,      // 未做过: no answer logged
    Wrong,      // 做错过: answered wrong at least once
    Book,       // 错题本
    Favourites, // 收藏
    LastWrong,  // 最近一次答错: the last answer logged was wrong
    Weak,       // 薄弱章节 (see PracticePick.cpp for the rule)
    All,        // 全部
};

enum class PracticeOrder {
    Random,   // a shuffle of the whole pool by the seed, the first `count` of it
    Syllabus, // the first `count` of the pool in syllabus order: where the candidate has got to
};

// The node kinds a set can hold: 单选, 多选, shared stems and cases, 配伍.
inline constexpr std::array<int, 4> kPracticeKinds{1, 2, 3, 8};

// A chapter with fewer questions answered says too little to be called weak.
inline constexpr int kWeakChapterMinAnswered = 5;

struct PracticeSettings {
    PracticePool pool = PracticePool::All;
    std::vector<qint64> scope; // TREE_IDs of subjects or chapters; empty: the whole bank
    std::vector<int> kinds;    // of kPracticeKinds; empty: all of them
    int count = 20;
    PracticeOrder order = PracticeOrder::Random;
    quint64 seed = 1;
};

// One item of a set: its LEVEL_ID and the level type the practice pages
// show it under (the chapter's node kind).
struct PracticeItem {
    qint64 levelId = 0;
    int levelType = 0;
    friend bool operator==(const PracticeItem &, const PracticeItem &) = default;
};

// Settings the bank cannot serve: a scope node it does not have, a kind no
// set holds, a count below one.
class PracticeError : public std::runtime_error {
public:
    explicit PracticeError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The set, in the order chosen; fewer than settings.count when the pool
// holds fewer. Throws PracticeError for settings the bank cannot serve and
// store::DbError when the file cannot be read.
std::vector<PracticeItem> pickPractice(store::Database &db, const PracticeSettings &settings);

// The pool's name on the command line (never, wrong, book, favourites,
// lastwrong, weak, all) and back.
QString practicePoolName(PracticePool pool);
std::optional<PracticePool> practicePoolFromName(const QString &name);

} // namespace study
