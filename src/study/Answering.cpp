/*
 * Marks answers against the bank's key and passes them to the review log, with rules read from the
 * settings. One path handles a single page answer; the other handles a whole handed-in paper.
 */
#include "study/Answering.h"

#include "base/Clock.h"
#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/StudyLog.h"

namespace study {

Marked markAndRecord(store::Database &db, AnswerRecord answer, const BookWriter &book)
{
    // When the bank has no key, the caller's verdict and chapter stand unchanged.
    if (const std::optional<AnswerKey> key = answerKey(db, answer.levelId, answer.levelType)) {
        answer.right = isRightAnswer(answer.answer, key->right);
        if (answer.treeId == 0)
            answer.treeId = key->treeId;
    }
    // The answer is stored normalised even without a key, so the log holds "AB" rather than "b,a".
    answer.answer = normalisedLetters(answer.answer);
    Marked out;
    out.right = answer.right;
    out.due = recordAnswer(db, answer, ScheduleRules::fromSettings(db), book);
    return out;
}

void recordHandedIn(store::Database &db, QList<AnswerRecord> answers, const BookWriter &book) noexcept
{
    try {
        const QDateTime now = base::Clock::now();
        for (AnswerRecord &a : answers) {
            a.answer = normalisedLetters(a.answer);
            // The exam keeps no time per question, so seconds is cleared, and every answer shares
            // one timestamp.
            a.seconds.reset();
            a.source = AnswerSource::Exam;
            a.at = now;
        }
        recordAnswers(db, answers, ScheduleRules::fromSettings(db), book);
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "answers of the hand-in not logged:" << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcStudy) << "answers of the hand-in not logged:" << e.what();
    }
}

} // namespace study
