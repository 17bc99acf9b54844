#include "app/QuestionWiring.h"

#include "collections/CollectionStore.h"
#include "collections/PageCommands.h"
#include "exam/ExamWindow.h"

namespace app {

pages::QuestionActions questionActions()
{
    return collections::CollectionActions();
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
