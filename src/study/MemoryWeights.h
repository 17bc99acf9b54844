#pragma once

// The memory model's weights in use for this candidate, kept in
// ZT_STUDY_WEIGHTS (one row) with what the last fit found, and the rule for
// fitting again: once the log holds enough answers of questions answered on
// an earlier day, and again each time it has grown by a fifth since.
//
// Reading never creates the table: a database without it (or a row) uses
// the defaults.

#include "study/BankQuestions.h"
#include "study/FsrsFit.h"

#include <QDateTime>

#include <optional>

namespace store {
class Database;
}

namespace study {

struct KeptWeights {
    bool present = false;      // a fit has been tried and kept
    fsrs::Weights inUse = fsrs::kDefaultWeights;
    bool fitted = false;       // inUse are the fitted weights, not the defaults
    qsizetype recallAnswers = 0; // the log's recall answers when the fit was tried
    std::optional<fsrs::Weights> fit;
    double defaultsLogLoss = 0.0; // held-out, when the fit was tried
    double fitLogLoss = 0.0;
    QDateTime at;
};

KeptWeights keptWeights(store::Database &db);

// Keeps the outcome of a fit (not a stopped one). Throws DbError, and keeps
// nothing, when it cannot be written.
void keepFit(store::Database &db, const fsrs::FitReport &report, const QDateTime &at);

// A fit is due at `recallAnswers` when there are enough of them and none
// was tried yet or the log has grown by a fifth since the last try.
bool fitDue(qsizetype recallAnswers, const KeptWeights &kept, const fsrs::FitOptions &options = {});

// The weights text as kept: 21 numbers, space separated; nothing when the
// text is not that.
QString weightsText(const fsrs::Weights &w);
std::optional<fsrs::Weights> weightsFromText(const QString &text);

// Everything a fit needs, read from the database once: then the fit itself
// needs nothing of the database and can run on a thread of its own.
struct FitMaterial {
    ReviewHistory history;
    std::vector<double> guess;
    KeptWeights kept;
};
FitMaterial readFitMaterial(store::Database &db);

} // namespace study
