/*
 * Keeps the memory model's weights as one row (ID 1) of the weights table, written as
 * space-separated text. keptWeights reads that row back, and falls back to the defaults when the
 * table, the row or the weights text is missing or unreadable. keepFit writes a fit report over
 * the row. fitDue compares the log's recall answers with the count kept at the last try.
 * readFitMaterial gathers the history, the guesses and the kept row in one pass, so a fit can then
 * run without the database.
 */
#include "study/MemoryWeights.h"

#include "store/Database.h"
#include "study/StudyLog.h"

#include <cmath>

namespace study {

namespace {

const QString kTable = QStringLiteral("ZT_STUDY_WEIGHTS");

} // namespace

// Seventeen significant digits with 'g' are enough for each double to read back as the same value.
QString weightsText(const fsrs::Weights &w)
{
    QStringList parts;
    for (const double v : w)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(' '));
}

std::optional<fsrs::Weights> weightsFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Empty parts from repeated spaces are skipped, so "1  2" is two numbers; any count other than
    // 21 rejects the whole text.
    if (parts.size() != 21)
        return std::nullopt;
    fsrs::Weights w{};
    for (std::size_t j = 0; j < w.size(); ++j) {
        bool ok = false;
        w[j] = parts.at(static_cast<qsizetype>(j)).toDouble(&ok);
        // One unreadable, infinite or NaN number rejects the whole text, so a partly filled set is
        // never returned.
        if (!ok || !std::isfinite(w[j]))
            return std::nullopt;
    }
    return w;
}

KeptWeights keptWeights(store::Database &db)
{
    KeptWeights kept;
    // Without the table, present stays false and inUse keeps the defaults; fitDue then treats a
    // fit as never tried.
    if (!db.tableExists(kTable))
        return kept;
    store::Statement st = db.prepare(QStringLiteral("select WEIGHTS, FITTED, RECALL_ANSWERS, FIT_WEIGHTS, "
                                                    "DEFAULT_LOG_LOSS, FIT_LOG_LOSS, FITTED_AT from ZT_STUDY_WEIGHTS "
                                                    "where ID = 1"));
    if (!st.next())
        return kept;
    const std::optional<fsrs::Weights> inUse = weightsFromText(st.text(0));
    if (!inUse) {
        // A row no fit of ours wrote: the defaults, and a fit due again.
        qCWarning(lcStudy) << "the kept memory weights are not 21 numbers; the defaults are used";
        return kept;
    }
    kept.present = true;
    // Only the weights in use pass through clampedWeights; the kept fit below is returned as read.
    kept.inUse = fsrs::clampedWeights(*inUse);
    kept.fitted = st.integer(1) != 0;
    kept.recallAnswers = st.integer(2);
    // A NULL FIT_WEIGHTS is what keepFit writes after a try on too few answers; an empty fit makes
    // fitDue call a fit due again.
    kept.fit = st.isNull(3) ? std::nullopt : weightsFromText(st.text(3));
    kept.defaultsLogLoss = st.real(4);
    kept.fitLogLoss = st.real(5);
    kept.at = st.dateTime(6);
    return kept;
}

void keepFit(store::Database &db, const fsrs::FitReport &report, const QDateTime &at)
{
    // A stopped fit leaves the previous row exactly as it was.
    if (report.outcome == fsrs::FitOutcome::Stopped)
        return;
    // Every outcome reaching here except TooFewAnswers produced fitted weights worth keeping.
    const bool ran = report.outcome != fsrs::FitOutcome::TooFewAnswers;
    store::Statement st = db.prepare(QStringLiteral(
        "insert or replace into ZT_STUDY_WEIGHTS (ID, WEIGHTS, FITTED, RECALL_ANSWERS, FIT_WEIGHTS, DEFAULT_LOG_LOSS, "
        "FIT_LOG_LOSS, FITTED_AT) values (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    // FITTED is 1 only for the Fitted outcome; other outcomes still store the report's inUse
    // weights as the ones in use.
    st.bindAll(weightsText(report.inUse), qint64(report.outcome == fsrs::FitOutcome::Fitted ? 1 : 0),
               qint64(report.recallAnswers));
    if (ran)
        st.bind(4, weightsText(report.fitted));
    else
        st.bindNull(4);
    // A log loss that is not finite is stored as NULL instead of a number.
    for (const auto &[index, value] : {std::pair{5, report.defaults.logLoss}, std::pair{6, report.fit.logLoss}})
        if (std::isfinite(value))
            st.bind(index, value);
        else
            st.bindNull(index);
    st.bind(7, at);
    st.run();
}

bool fitDue(qsizetype recallAnswers, const KeptWeights &kept, const fsrs::FitOptions &options)
{
    // Below the minimum a fit is never due, even when nothing has been kept.
    if (recallAnswers < options.minimumAnswers)
        return false;
    // A try on too few answers does not count: it fitted nothing.
    if (!kept.present || !kept.fit)
        return true;
    // Example: 1000 answers at the last fit make one due again at 1200 (1.2 × 1000); 1199 answers
    // are not enough.
    return double(recallAnswers) >= 1.2 * double(kept.recallAnswers);
}

FitMaterial readFitMaterial(store::Database &db)
{
    FitMaterial m;
    m.history = readReviewHistory(db);
    // The guesses are worked out from the history just read, so the history must be read first.
    m.guess = guessesFor(m.history, readBankQuestions(db));
    m.kept = keptWeights(db);
    return m;
}

} // namespace study
