#pragma once

#include <QString>

namespace base {

// Where the program keeps its files. The program folder is the folder of the
// executable (unless a test or tool set another): pictures, the database
// template, predate.ini and the default settings.
//
// A program folder that carries the marker file (a build folder, an unpacked
// copy) is portable: the user's data lives in it too, as it always has. An
// installed program folder is read-only and shared by every user: each
// user's database, log, tmp.ini and settings.ini live in that user's data
// and config folders instead (XDG), the database copied from the template
// on first start.
enum class FolderMode { Portable, Installed };

class ProgramFolder {
public:
    // The file whose presence in the program folder makes it portable.
    static constexpr const char *kPortableMarker = "zhituxue.portable";

    // How a folder set here decides its mode.
    enum class SetMode {
        Portable, // whatever it holds: a test's or tool's own folder
        ByMarker, // as the executable's folder does, by the marker file
    };

    // With a trailing "/".
    static QString path();
    static void set(const QString &folder, SetMode setMode = SetMode::Portable);
    static void reset();

    // A file inside the program folder.
    static QString file(const QString &relative);

    static FolderMode mode();
    // The folder of the user's data (database under data/, log/, tmp.ini),
    // with a trailing "/": the program folder when portable.
    static QString dataPath();
    static QString dataFile(const QString &relative);
    // The user's settings.ini (the program folder's own when portable).
    static QString userSettingsFile();

    // Makes the user's data folder ready: data/ and log/ exist, and when
    // installed the database is copied from the program folder's template
    // unless the user already has one (a user's file is never replaced).
    // Returns an error text, empty on success.
    static QString prepareDataFolder();

    // Pictures were named with differing case by the skin's designers
    // ("Images/Max1.png", "images/max1.png"): find the file whatever the case
    // of each path component. Returns the exact-case guess when nothing exists.
    static QString picture(const QString &relative);
};

// Case-insensitive lookup of `relative` below `base`.
QString resolveCaseInsensitive(const QString &base, const QString &relative);

} // namespace base
