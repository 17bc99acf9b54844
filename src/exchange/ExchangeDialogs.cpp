/*
 * Drives the import and export windows around the exchange functions. runImport asks for a file,
 * reads it under a ProgressWindow and plans the import against the bank, then shows
 * ImportReportDialog; only after the user accepts does it write the plan, under a second
 * ProgressWindow. runExport asks for a save path, picks the format from that path's suffix and
 * calls exportItems. Both hand ProgressWindow::callback to the work, so a click on 取消 stops it.
 * Both turn Cancelled, ExchangeError and store::DbError into a plain message instead of letting
 * them escape.
 */
#include "exchange/ExchangeDialogs.h"

#include "exchange/ExchangeLog.h"
#include "exchange/Export.h"
#include "store/Database.h"
#include "ui/FileDialog.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace exchange {

namespace {

// A progress dialog that the exchange functions report to; 取消 turns into
// a Cancelled in them.
class ProgressWindow {
public:
    // `long`: the work is known to take a while (a large import): the window
    // shows at once rather than after a silent wait.
    ProgressWindow(QWidget *parent, const QString &label, bool isLong = false)
        : m_dialog(label, QStringLiteral("取消"), 0, 0, parent)
    {
        // The dialog starts with a range of 0 to 0, which QProgressDialog shows as a busy bar. It
        // stays that way until the first report with a known total sets a real range.
        m_dialog.setWindowTitle(QStringLiteral("题库导入导出"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400); // short files never show it
        // Auto close and auto reset are off because a value reaching the maximum would otherwise
        // hide or reset the dialog. writeImport reports its full total before it commits, so work
        // still runs at that point. close() does both steps itself at the end.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        // A long job shows the window at once instead of waiting out the 400 ms minimum duration.
        if (isLong)
            m_dialog.show();
    }

    void setLabel(const QString &label) { m_dialog.setLabelText(label); }

    // Done: the window goes before the result is told, so that message is
    // not left under a finished bar whose only button is 取消.
    void close()
    {
        // reset() then hide() takes the window down right away, even though auto reset and auto
        // close are off.
        m_dialog.reset();
        m_dialog.hide();
    }

    // The returned function captures this, so it must only be called while the ProgressWindow
    // exists. runImport and runExport use it only inside the window's scope.
    Progress callback()
    {
        return [this](qint64 done, qint64 total) {
            if (total > 0) {
                // The bar counts in thousandths: totals may pass what an int holds.
                m_dialog.setMaximum(1000);
                // Example: 250 done of 1000 gives 250, and 3 done of 7 gives 428. The min keeps a
                // done count above the total at 1000.
                m_dialog.setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
            }
            // Processing events here keeps the window painted and lets a click on 取消 set
            // wasCanceled while the work runs on this same thread.
            QCoreApplication::processEvents();
            // Returning false tells the exchange function to stop.
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

// Questions from which an import is long enough to show its progress at once.
constexpr int kLongImport = 5000;

// Where the file dialogs open: the user's documents, else the home folder.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents path does not exist on disk.
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// which is the index into the dialog's list order: 0 refused, 1 skipped, 2 duplicates. Anything
// else, such as 3 for notes, gets the note label.
QString kindLabel(int which)
{
    switch (which) {
    case 0: return QStringLiteral("有错");
    case 1: return QStringLiteral("跳过");
    case 2: return QStringLiteral("重复");
    default: return QStringLiteral("说明");
    }
}

// The importable count always comes first, even when it is 0. The parts are joined with a Chinese
// semicolon and end with a full stop. The duplicates part counts questions (duplicateQuestions),
// not report rows, so one duplicated group of three adds 3.
QString summaryText(const ImportReport &r)
{
    QStringList parts;
    parts << QStringLiteral("可以导入%1道题").arg(r.questions) + (r.newChapters ? QStringLiteral("，新建%1个章节").arg(r.newChapters) : QString());
    if (!r.refused.empty())
        parts << QStringLiteral("%1处有错，不能导入").arg(r.refused.size());
    if (!r.skipped.empty())
        parts << QStringLiteral("%1处不是选择题，跳过").arg(r.skipped.size());
    if (!r.duplicates.empty())
        parts << QStringLiteral("%1道题库里已有，跳过").arg(r.duplicateQuestions);
    return parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

} // namespace

// Builds the window from the report alone: nothing is read or written here, and the caller decides
// what acceptance leads to.
ImportReportDialog::ImportReportDialog(const ImportReport &report, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportReportDialog"));
    setWindowTitle(QStringLiteral("导入报告 - %1").arg(QFileInfo(report.file).fileName()));
    auto *layout = new QVBoxLayout(this);
    auto *file = new QLabel(QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(report.file)), this);
    file->setWordWrap(true);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    m_summary = new QLabel(summaryText(report), this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    layout->addWidget(m_summary);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("problems"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("位置"), QStringLiteral("原因")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop: the arrows walk the rows, Tab goes on to the buttons.
    m_table->setTabKeyNavigation(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(true);
    // Rows come list by list in this order: refused, skipped, duplicates, notes. Each list keeps
    // the report's own order, and report.pictures gets no rows here.
    const std::vector<Problem> *lists[] = {&report.refused, &report.skipped, &report.duplicates, &report.notes};
    for (int which = 0; which < 4; ++which) {
        for (const Problem &p : *lists[which]) {
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            auto *kind = new QTableWidgetItem(kindLabel(which));
            // Only refused rows are red, marking what will not be imported.
            if (which == 0)
                kind->setForeground(QColor(0xc0, 0x20, 0x20));
            m_table->setItem(row, 0, kind);
            m_table->setItem(row, 1, new QTableWidgetItem(p.where));
            m_table->setItem(row, 2, new QTableWidgetItem(p.what));
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Selecting the first row gives the keyboard a starting place. A report with no problems hides
    // the table, and the window is sized smaller below.
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    else
        m_table->hide();
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(this);
    // There is no import button when nothing can be imported, so the dialog can only be rejected
    // and importButton() returns null.
    if (report.questions > 0) {
        m_import = buttons->addButton(report.refused.empty() ? QStringLiteral("导入") : QStringLiteral("导入有效的题目"),
                                      QDialogButtonBox::AcceptRole);
        m_import->setDefault(true);
    }
    // The reject button reads 取消 when there is something to import and 关闭 when there is not.
    m_cancel = buttons->addButton(report.questions > 0 ? QStringLiteral("取消") : QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(m_table->rowCount() > 0 ? QSize(780, 480) : QSize(480, 170));
}

int runImport(QWidget *parent, store::Database &db, const ImportHooks &hooks)
{
    ui::FileDialogRequest request;
    request.caption = QStringLiteral("导入题库");
    request.fileName = startFolder() + QLatin1Char('/');
    request.nameFilter = QStringLiteral("题目文件 (*.xlsx *.csv *.zip *.xml);;Excel工作簿 (*.xlsx);;CSV文件 (*.csv);;"
                                        "QTI 2.1 (*.zip *.xml);;Moodle XML (*.xml);;所有文件 (*)");
    const QString path = ui::chooseFile(parent, request);
    if (path.isEmpty())
        return 0;
    try {
        ImportSet set;
        {
            // The reading window lives only in this block, so it is gone before planning and
            // before the report dialog opens.
            ProgressWindow progress(parent, QStringLiteral("正在读取%1…").arg(QFileInfo(path).fileName()));
            set = readImportFile(path, progress.callback());
        }
        // planImport only reads the bank; nothing is written until writeImport.
        ImportPlan plan = planImport(db, set);
        const ImportReport report = makeReport(set, plan);
        ImportReportDialog dialog(report, parent);
        // The plan.questions() == 0 test guards the write even though the dialog offers no import
        // button in that case.
        if (dialog.exec() != QDialog::Accepted || plan.questions() == 0)
            return 0;
        // A plan of kLongImport (5000) questions or more opens its window at once.
        ProgressWindow progress(parent, QStringLiteral("正在导入%1道题…").arg(plan.questions()),
                                plan.questions() >= kLongImport);
        const ImportResult written = writeImport(db, plan, hooks, progress.callback());
        progress.close();
        ui::PlainMessage(parent, QStringLiteral("已导入%1道题").arg(written.questions) +
                                     (written.newChapters ? QStringLiteral("，新建%1个章节。").arg(written.newChapters) : QStringLiteral("。")),
                         QStringLiteral("导入题库"));
        return written.questions;
    } catch (const Cancelled &) {
        ui::PlainMessage(parent, QStringLiteral("导入已取消，题库没有变化。"), QStringLiteral("导入题库"));
    } catch (const ExchangeError &e) {
        ui::PlainMessage(parent, QStringLiteral("无法导入：%1").arg(e.message()), QStringLiteral("导入题库"));
    } catch (const store::DbError &e) {
        // Only database failures are logged; file errors are the user's to correct and are only
        // shown.
        qCWarning(lcExchange) << "import failed:" << e.message();
        ui::PlainMessage(parent, QStringLiteral("导入失败，题库没有变化：%1").arg(e.message()), QStringLiteral("导入题库"));
    }
    return 0;
}

void runExport(QWidget *parent, store::Database &db, const Selection &selection, const QString &name)
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.caption = QStringLiteral("导出");
    const QString xlsx = QStringLiteral("Excel工作簿 (*.xlsx)");
    const QString qti = QStringLiteral("QTI 2.1 内容包 (*.zip)");
    const QString apkg = QStringLiteral("Anki 卡组 (*.apkg)");
    request.nameFilter = QStringList{xlsx, qti, apkg}.join(QStringLiteral(";;"));
    // The suggested name is name.xlsx in the start folder, matching the first filter.
    request.fileName = QDir(startFolder()).filePath(name + QStringLiteral(".xlsx"));
    request.confirmOverwrite = true;
    QString path = ui::chooseFile(parent, request);
    if (path.isEmpty())
        return;
    // The format follows the chosen path's suffix, not the filter. A path without one of the three
    // suffixes gets .xlsx appended, so "bank.txt" becomes "bank.txt.xlsx" and is written as a
    // workbook.
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("zip") && suffix != QLatin1String("apkg")) {
        path += QStringLiteral(".xlsx");
        suffix = QStringLiteral("xlsx");
    }
    const ExportFormat format = suffix == QLatin1String("apkg") ? ExportFormat::Apkg
                                : suffix == QLatin1String("zip") ? ExportFormat::Qti
                                                                 : ExportFormat::Xlsx;
    try {
        // The window has no known total here, so it appears after 400 ms unless the export
        // finishes first.
        ProgressWindow progress(parent, QStringLiteral("正在导出…"));
        const ExportResult r = exportItems(db, selection, format, path, QStringLiteral("知途学::%1").arg(name), progress.callback());
        progress.close();
        QString text = QStringLiteral("已导出%1道题到 %2").arg(r.questions).arg(QDir::toNativeSeparators(path));
        // Items the format could not carry are only counted in the message, not listed.
        if (!r.left.empty())
            text += QStringLiteral("\n另有%1处不是选择题，没有导出。").arg(r.left.size());
        ui::PlainMessage(parent, text, QStringLiteral("导出"));
    } catch (const Cancelled &) {
        // The writers leave nothing behind when they are stopped.
    } catch (const ExchangeError &e) {
        ui::PlainMessage(parent, QStringLiteral("无法导出：%1").arg(e.message()), QStringLiteral("导出"));
    } catch (const store::DbError &e) {
        ui::PlainMessage(parent, QStringLiteral("无法导出：%1").arg(e.message()), QStringLiteral("导出"));
    }
}

} // namespace exchange
