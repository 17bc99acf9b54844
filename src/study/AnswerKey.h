#pragma once

// The right answer of one question as the bank keeps it, and the marking of
// an answer against it, for answers given outside a page (the review tool).

#include <QString>

#include <optional>

namespace store {
class Database;
}

namespace study {

// The kind of bank chapter whose tables hold an item of `levelType`: the
// exam files its case-analysis questions under the paper part's type 7,
// which the bank keeps with the case groups; every other type is the kind.
int bankKindOf(qint64 levelType);

struct AnswerKey {
    QString right;     // the right letters, in letter order
    qint64 treeId = 0; // the chapter the question lives in
};

// The key of the question `levelId` filed under `levelType` (a node kind,
// or the exam's case-analysis type 7); nothing when the bank has no such
// question or it is answered in free text.
std::optional<AnswerKey> answerKey(store::Database &db, qint64 levelId, qint64 levelType);

// The letters of an answer as marked: upper case, each once, in order.
QString normalisedLetters(const QString &answer);

// Right only when every letter is exact: no letter missing, none extra.
bool isRightAnswer(const QString &given, const QString &right);

} // namespace study
