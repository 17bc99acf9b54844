#include "ui/Dialogs.h"

#include "ui/FailureLine.h"
#include "ui/MessageBox.h"

namespace ui {

namespace {

// A notice must not tear its caller down: a box that cannot be made or shown
// is logged and counts as `failed`.
int runLogged(const char *function, BoxKind kind, const QString &text, int failed)
{
    try {
        return TFrmMessageBox::run(kind, text);
    } catch (const std::exception &e) {
        logMessageBoxFailure(function, e);
        return failed;
    }
}

} // namespace

void InfoDlg(const QString &text)
{
    runLogged("InfoDlg", BoxKind::Information, text, ModalResult::None);
}

void ErrorDlg(const QString &text)
{
    runLogged("ErrorDlg", BoxKind::Error, text, ModalResult::None);
}

void WarningDlg(const QString &text)
{
    runLogged("WarningDlg", BoxKind::Warning, text, ModalResult::None);
}

int OKCancelDlg(const QString &text)
{
    return runLogged("OKCancelDlg", BoxKind::OkCancel, text, ModalResult::Cancel);
}

} // namespace ui
