#pragma once

// The import and export paths of the windows: a file dialog, a progress bar
// with 取消 while the file is read and written, and for imports the report
// that lets the user decide before anything is written.

#include "exchange/BankRead.h"
#include "exchange/Import.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace store {
class Database;
}

namespace exchange {

// The report of a checked file: what can be imported, what is refused and
// why, what is skipped. Accepting it means "write what can be written".
class ImportReportDialog : public QDialog {
    Q_OBJECT
public:
    ImportReportDialog(const ImportReport &report, QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QTableWidget *table() const { return m_table; }
    QPushButton *importButton() const { return m_import; } // null when nothing can be imported
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLabel *m_summary = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Asks for a file, reads and checks it, shows the report and writes what the
// user accepts. Returns the number of questions written (0: nothing changed).
int runImport(QWidget *parent, store::Database &db, const ImportHooks &hooks);

// Asks where to write `selection` (the format follows the chosen filter) and
// writes it. `name` suggests the file name and names an Anki deck.
void runExport(QWidget *parent, store::Database &db, const Selection &selection, const QString &name);

} // namespace exchange
