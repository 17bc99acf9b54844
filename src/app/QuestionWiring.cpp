#include "app/QuestionWiring.h"

#include "collections/PageCommands.h"

namespace app {

pages::QuestionActions questionActions()
{
    return collections::CollectionActions();
}

} // namespace app
