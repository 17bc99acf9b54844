#pragma once

#include <QList>
#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

// What a window asks of an open or save dialog.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString caption;
    // Qt's filter syntax. A label that names other files than the pattern
    // matches is written "<label> (<pattern>)": the last parenthesis holds
    // the pattern, and only the label is shown.
    QString nameFilter;
    // The file name the dialog starts with (save dialogs: the suggested name).
    QString fileName;
    // A save dialog replaces an existing file without asking.
    bool confirmOverwrite = false;
};

// Shows the dialog modally and returns the chosen full path, or an empty
// text when the user cancelled. A pre-chosen answer (FileDialogSeam) is
// returned without a dialog.
QString chooseFile(QWidget *parent, const FileDialogRequest &request);

// Sets up `dialog` for `request` as chooseFile shows it (tests look at it).
void configureFileDialog(QFileDialog &dialog, const FileDialogRequest &request);

// Tests: pre-choose the next file names (first in, first out); an empty name
// answers like a cancelled dialog. Every request that was answered is kept.
class FileDialogSeam {
public:
    static void chooseNext(const QString &path);
    static void cancelNext() { chooseNext(QString()); }
    static int pendingAnswers();
    static const QList<FileDialogRequest> &requests();
    static void reset();
};

} // namespace ui
