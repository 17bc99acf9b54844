#pragma once

// The program's notices and questions, shown in its own message box.

#include <QString>

namespace ui {

// A notice with one OK button; waits until it is closed.
void InfoDlg(const QString &text);
// A question with OK and Cancel: 1 for OK (button or Enter), 2 otherwise.
int OKCancelDlg(const QString &text);
// An error with one OK button, titled "错误"; waits until it is closed.
void ErrorDlg(const QString &text);
// A warning with one OK button (the 警告 kind): done, but not as it should be.
void WarningDlg(const QString &text);

} // namespace ui

using ui::ErrorDlg;
using ui::InfoDlg;
using ui::OKCancelDlg;
using ui::WarningDlg;
