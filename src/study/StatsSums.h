#pragma once

// The statistics' summary tables (Stats.h) brought up to date away from the
// window (store/BackgroundWork.h). Stopped, it writes nothing.

#include "store/BackgroundWork.h"

namespace study {

class SumsBuilder : public store::BackgroundWork {
public:
    // `path` and `key` open the file the window reads.
    SumsBuilder(QString path, QString key, QObject *parent = nullptr);
};

// For tests: while held, a refresh waits at each progress step (stop()
// still ends it), so a test sees the window while the sums are built
// however fast the machine is.
namespace SumsBuilderSeam {
void hold(bool held);
}

} // namespace study
