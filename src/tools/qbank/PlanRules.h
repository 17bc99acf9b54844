#pragma once

// The exam's paper as the study plan weighs questions by it: the parts the
// exam draws, their kinds and counts, and what a question is worth.

#include "study/Blueprint.h"

namespace qbank {

study::PaperRules examPaperRules();

} // namespace qbank
