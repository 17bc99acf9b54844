#pragma once

// Every question of the bank a candidate can answer, as the memory model
// and the study plan see it: its key, its chapter and its chance of a right
// guess (Chance.h). Group rows (a shared stem, an option list) are not
// questions; their sub-questions are, each with the group's form: a case
// analysis takes any set of its options, a shared stem or option list one.

#include "study/Chance.h"
#include "study/ReviewHistory.h"

#include <span>
#include <vector>

namespace store {
class Database;
}

namespace study {

struct BankQuestion {
    ItemKey key;
    qint64 treeId = 0;
    AnswerForm form = AnswerForm::Single;
    int options = 0; // 0: not known
    double guess = 0.0;
};

// In key order. A kind whose tables are missing or shaped otherwise is left
// out (and logged); the rest are read.
std::vector<BankQuestion> readBankQuestions(store::Database &db);

// The guess of a question the bank does not describe: by its kind alone.
double guessOfKind(int kind);

// Each of history.items' chance of a right guess: from `bank` where it
// holds the question, else by its kind.
std::vector<double> guessesFor(const ReviewHistory &history, std::span<const BankQuestion> bank);

} // namespace study
