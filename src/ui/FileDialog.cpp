/*
 * Runs open and save choices through Qt's non-native QFileDialog, set up from a FileDialogRequest.
 * The file-scope queue g_answers and the list g_requests are shared by every call. While any
 * answer is queued, chooseFile records the request and returns the next answer without showing a
 * dialog. Answers are therefore used in the order the program asks for files, and a real dialog
 * appears only once the queue is empty.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QQueue>

namespace ui {

namespace {
QQueue<QString> g_answers;
QList<FileDialogRequest> g_requests;
} // namespace

void configureFileDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
    dialog.setWindowTitle(request.caption);
    // Qt's own dialog: the desktop's dialogs show the pattern next to the
    // label, and the label is what the user should read.
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A save may name a file that does not exist yet. An open only accepts existing files.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // An empty filter or file name leaves the dialog's defaults in place.
    if (!request.nameFilter.isEmpty())
        dialog.setNameFilter(request.nameFilter);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

QString chooseFile(QWidget *parent, const FileDialogRequest &request)
{
    if (!g_answers.isEmpty()) {
        // Only queued answers are recorded. Requests that show a real dialog are not added to
        // g_requests.
        g_requests.append(request);
        return g_answers.dequeue();
    }
    QFileDialog dialog(parent);
    configureFileDialog(dialog, request);
    // A rejected dialog returns an empty text, the same result as a cancelNext answer.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void FileDialogSeam::chooseNext(const QString &path)
{
    g_answers.enqueue(path);
}

int FileDialogSeam::pendingAnswers()
{
    return static_cast<int>(g_answers.size());
}

const QList<FileDialogRequest> &FileDialogSeam::requests()
{
    return g_requests;
}

void FileDialogSeam::reset()
{
    g_answers.clear();
    g_requests.clear();
}

} // namespace ui
