#pragma once

#include <QString>

namespace base {

// The program folder: the folder of the executable, unless a test or tool set
// another. All data, pictures, the log and the settings live inside it.
class ProgramFolder {
public:
    // With a trailing "/".
    static QString path();
    static void set(const QString &folder);
    static void reset();

    // A file inside the program folder.
    static QString file(const QString &relative);

    // Pictures were named with differing case by the skin's designers
    // ("Images/Max1.png", "images/max1.png"): find the file whatever the case
    // of each path component. Returns the exact-case guess when nothing exists.
    static QString picture(const QString &relative);
};

// Case-insensitive lookup of `relative` below `base`.
QString resolveCaseInsensitive(const QString &base, const QString &relative);

} // namespace base
