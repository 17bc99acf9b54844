#pragma once

// Addresses the program hands to the desktop (its web browser, its mail
// program): the web links of the home page and the links clicked in a page.

#include <QList>
#include <QUrl>

namespace ui {

// Asks the desktop to open `url`; false when nothing took it. While the seam
// records, the address is only remembered.
bool openOnDesktop(const QUrl &url);

// Tests: the addresses the program would have opened, instead of opening them.
class DesktopSeam {
public:
    static void record(bool on);
    // While refusing, nothing is remembered and the desktop "opened nothing".
    static void refuse(bool on);
    static const QList<QUrl> &opened();
    static void reset();
};

} // namespace ui
