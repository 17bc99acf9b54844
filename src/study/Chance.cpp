#include "study/Chance.h"

#include <algorithm>
#include <cmath>

namespace study {

double guessChance(AnswerForm form, int options)
{
    // Letters run A–Z; no options known is the bank's usual five.
    const int n = options >= 1 ? std::min(options, 26) : kUsualOptions;
    switch (form) {
    case AnswerForm::Single:
        return 1.0 / n;
    case AnswerForm::Multiple:
        return 1.0 / (std::ldexp(1.0, n) - 1.0);
    case AnswerForm::FreeText:
        return 0.0;
    }
    return 0.0;
}

} // namespace study
