#include "app/QuestionWiring.h"

#include "app/MainWindow.h"
#include "collections/CollectionStore.h"
#include "collections/PageCommands.h"
#include "exam/ExamWindow.h"
#include "feedback/FeedbackDialog.h"

#include <QPointer>

namespace app {

pages::QuestionActions questionActions(TFrm_Main *mainWindow)
{
    pages::QuestionActions actions = collections::CollectionActions();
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
    return actions;
}

exam::ExamServices examServices()
{
    exam::ExamServices services;
    services.collect = [](store::Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
        collections::CollectQuestion(db, kind, levelId, levelType, treeId);
    };
    return services;
}

} // namespace app
