#pragma once

// The search index brought up to date after an import (SearchIndex.h) away
// from the window (store/BackgroundWork.h). Until it is done the search
// scans, so nothing waits for it. Stopped, the slice it was writing is
// undone and the finished ones stay: wanted before anything else writes
// many rows or replaces the file.

#include "store/BackgroundWork.h"

namespace collections {

class SearchIndexCatchUp : public store::BackgroundWork {
public:
    // `path` and `key` open the file the program uses.
    SearchIndexCatchUp(QString path, QString key, QObject *parent = nullptr);
};

} // namespace collections
