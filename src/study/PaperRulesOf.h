#pragma once

// PaperRules from an exam's table of parts. Each part names the kind of row
// its paper draws (`kind`), the kind of the questions under such a row
// (`subKind`, 0 when the drawn row is itself the question) and how many rows
// it draws (`count`). The exam's own table and scoring are handed in by the
// layer that knows the exam, so the planner, the tools and the program weigh
// questions by one reading of it.

#include "study/Blueprint.h"

namespace study {

template <typename Parts, typename ValueCents>
PaperRules paperRulesOf(const Parts &parts, ValueCents valueCents)
{
    PaperRules rules;
    for (const auto &p : parts)
        rules.parts.push_back({p.kind, p.subKind == 0 ? p.kind : p.subKind, p.count});
    rules.valueCents = valueCents;
    return rules;
}

} // namespace study
