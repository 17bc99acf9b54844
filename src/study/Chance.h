#pragma once

// A right answer is either recall or, failing that, a lucky guess.
//
// The guess rule: a question with one right answer among n options is
// guessed right one time in n. A question whose right answer is any set of
// its n options (multiple answers) is guessed right one time in 2ⁿ − 1, the
// number of non-empty sets a candidate could tick: every letter must be
// exact. A free-text question is not guessed right. With no options known,
// a single-answer question is taken to have five (A–E), the bank's common
// form.

namespace study {

enum class AnswerForm { Single, Multiple, FreeText };

inline constexpr int kUsualOptions = 5;

double guessChance(AnswerForm form, int options);

// recall + (1 − recall) × guess.
inline double chanceRight(double recall, double guess)
{
    return recall + (1.0 - recall) * guess;
}

} // namespace study
