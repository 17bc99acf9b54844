/*
 * Builds the study plan's paper rules from the exam's paper parts and its question value function.
 */
#include "tools/qbank/PlanRules.h"

#include "exam/Paper.h"
#include "exam/Scoring.h"
#include "study/PaperRulesOf.h"

namespace qbank {

study::PaperRules examPaperRules()
{
    return study::paperRulesOf(exam::kPaperParts, &exam::questionValueCents);
}

} // namespace qbank
