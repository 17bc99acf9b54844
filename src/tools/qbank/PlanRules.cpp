#include "tools/qbank/PlanRules.h"

#include "exam/Paper.h"
#include "exam/Scoring.h"

namespace qbank {

study::PaperRules examPaperRules()
{
    study::PaperRules rules;
    for (const exam::PaperPart &p : exam::kPaperParts)
        rules.parts.push_back({p.kind, p.subKind == 0 ? p.kind : p.subKind, p.count});
    rules.valueCents = &exam::questionValueCents;
    return rules;
}

} // namespace qbank
