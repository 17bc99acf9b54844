/*
 * Runs catchUpSearchIndex as background work on its own connection to the file, asking the work's
 * goOn before each document, so a stop undoes only the slice under way.
 */
#include "collections/SearchIndexCatchUp.h"

#include "collections/SearchIndex.h"

namespace collections {

SearchIndexCatchUp::SearchIndexCatchUp(QString path, QString key, QObject *parent)
    : store::BackgroundWork(std::move(path), std::move(key), QStringLiteral("search index catch-up"),
                            [](store::Database &db, const GoOn &goOn) {
                                return catchUpSearchIndex(db, [&goOn] { return goOn(0); });
                            },
                            parent)
{
}

} // namespace collections
