/*
 * Converts text to UTF-8, first replacing each unpaired UTF-16 surrogate with U+FFFD. Text without
 * one, the usual case, is converted directly and not copied.
 */
#include "base/Utf8.h"

namespace base {

QByteArray storedUtf8(const QString &text)
{
    // True for a high surrogate not followed by a low one, or a low surrogate not preceded by a
    // high one. It reads the original text, so replacements in the copy do not change later
    // checks: a high surrogate followed by "a" becomes U+FFFD followed by "a".
    const auto lone = [&](qsizetype i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate());
    };
    qsizetype first = 0;
    while (first < text.size() && !lone(first))
        ++first;
    if (first == text.size())
        return text.toUtf8();
    QString copy = text;
    for (qsizetype i = first; i < copy.size(); ++i)
        if (lone(i))
            copy[i] = QChar(QChar::ReplacementCharacter);
    return copy.toUtf8();
}

} // namespace base
