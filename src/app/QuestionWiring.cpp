/*
 * Builds the callbacks that question pages and the simulated exam call, joining the study,
 * collections, exam and feedback code over one store::Database. recordPageAnswer turns a page's
 * answer into a study::AnswerRecord and hands it to study::markAndRecord. questionActions starts
 * from the collection actions and sets feedback, answer recording and review lines. The remaining
 * functions adapt exam history, services and paper rules to the study module's types.
 */
#include "app/QuestionWiring.h"

#include "app/MainWindow.h"
#include "collections/CollectionStore.h"
#include "collections/PageCommands.h"
#include "exam/ExamHistory.h"
#include "exam/ExamRules.h"
#include "exam/ExamWindow.h"
#include "exam/Paper.h"
#include "exam/Scoring.h"
#include "exam/ResultsWindow.h"
#include "feedback/FeedbackDialog.h"
#include "store/Database.h"
#include "study/Answering.h"
#include "study/PaperRulesOf.h"
#include "study/StatsPage.h"
#include "ui/Dialogs.h"

#include <QLoggingCategory>

#include "base/Clock.h"

#include <QPointer>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcWiring, "zhituxue.app.wiring")

study::AnswerSource sourceOf(pages::AnswerPlace place)
{
    switch (place) {
    case pages::AnswerPlace::Collection:
        return study::AnswerSource::Collection;
    case pages::AnswerPlace::Review:
        return study::AnswerSource::Review;
    case pages::AnswerPlace::Practice:
        break;
    }
    // Practice, and any value the switch does not name, ends here.
    return study::AnswerSource::Practice;
}

} // namespace

void recordPageAnswer(store::Database &db, const pages::PageAnswer &answer, QWidget *parent)
{
    study::AnswerRecord r;
    r.levelId = answer.levelId;
    r.levelType = answer.chapter.levelType;
    r.treeId = answer.chapter.treeId;
    r.answer = answer.letters;
    r.right = answer.right;
    r.seconds = answer.seconds;
    r.source = sourceOf(answer.place);
    // The time is read when the answer is kept; answer.seconds carries only how long the answer
    // took.
    r.at = base::Clock::now();
    try {
        study::markAndRecord(db, r, collections::FileInWrongBook);
    } catch (const store::DbError &e) {
        // The page has marked the answer; only its record is missing.
        qCWarning(lcWiring) << "answer of" << answer.levelId << "not kept:" << e.message();
        Q_UNUSED(parent);
        ui::ErrorDlg(QStringLiteral("答题记录未能保存：%1").arg(e.message()));
    }
}

pages::QuestionActions questionActions(TFrm_Main *mainWindow)
{
    // Starting from the collection actions keeps their other buttons as they are; only the three
    // set below are replaced.
    pages::QuestionActions actions = collections::CollectionActions();
    // QPointer turns null once the main window is destroyed, so the feedback lambda checks it and
    // then reports without subject and chapter titles.
    QPointer<TFrm_Main> window(mainWindow);
    actions.openFeedback = [window](store::Database &db, qint64 levelId, qint64 levelType, QWidget *parent) {
        feedback::FeedbackContext context;
        context.levelId = levelId;
        context.levelType = static_cast<int>(levelType);
        // The remote row names the subject and the chapter last opened from
        // the question bank, as the main window knows them.
        if (window) {
            context.subjectTitle = window->SubjectTitle;
            context.chapterTitle = window->CurrentChapterTitle;
        }
        feedback::runFeedbackDialog(db, context, parent);
    };
    actions.recordAnswer = recordPageAnswer;
    actions.reviewLines = [](store::Database &db, const QList<qint64> &levelIds, qint64 levelType) {
        // The schedule's today is read from the settings on each call, so review lines follow a
        // changed setting without rebuilding the actions.
        return study::reviewLines(db, levelIds, levelType, study::ScheduleRules::fromSettings(db).today());
    };
    return actions;
}

exam::ExamServices examServices()
{
    exam::ExamServices services;
    services.collect = [](store::Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
        collections::CollectQuestion(db, kind, levelId, levelType, treeId);
    };
    services.logAnswers = [](store::Database &db, const QList<exam::HandedInAnswer> &answers) {
        // Handed-in exam answers become study records and go through the same wrong-book filing as
        // page answers.
        study::recordHandedIn(db, study::handInRecords(answers), collections::FileInWrongBook);
    };
    return services;
}

study::ExamFigures examFigures(store::Database &db)
{
    study::ExamFigures out;
    out.paperMinutes = exam::kExamMinutes;
    // paperQuestions is overwritten on each entry, so it ends as the last entry's total, e.g.
    // parts of 40 and 60 problems give 100.
    for (const exam::HistoryEntry &e : exam::readHistory(db)) {
        // The parts list starts empty and is filled by the loop below.
        study::ExamRecord r{e.id, e.handedInAt, e.minutesUsed, e.scoreCents, e.scoreTotalCents, {}};
        int questions = 0;
        for (const exam::ScoreRow &p : e.parts) {
            r.parts.append({p.title, p.scoreCents, p.scoreTotalCents});
            questions += p.problemTotal;
        }
        out.handIns.append(r);
        out.paperQuestions = questions;
    }
    // With no history, or only entries whose parts count no problems, the size comes from the
    // paper drawn now.
    if (out.paperQuestions == 0)
        out.paperQuestions = exam::ProblemTotal(db);
    return out;
}

study::PaperRules examPaperRules()
{
    return study::paperRulesOf(exam::kPaperParts, &exam::questionValueCents);
}

void openHandIn(store::Database &db, qint64 handInId, QWidget *parent)
{
    exam::showHandIn(db, handInId, parent);
}

} // namespace app
