#pragma once

// 学习统计: one scrolling page of the candidate's progress (answers per day,
// chapters, exams, the review forecast, the pace), the range it covers
// chosen above it, saved as PDF or its tables as CSV files.

#include "study/StatsPage.h"
#include "ui/Chrome.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace study {

class SumsBuilder;

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;

    // `exams` reads the exam history when the page is built; `key` opens a
    // second connection to `db`'s file, on which the summary tables are
    // brought up to date away from the window.
    StatsWindow(store::Database &db, QString key, ExamSource exams, QWidget *parent = nullptr);
    ~StatsWindow() override;

    // What a click on a hand-in in the page opens (its score table and review).
    void setHandInOpener(HandInOpener open) { m_openHandIn = std::move(open); }
    // The page asked for `address` (a command address of the page).
    void handleCommand(const QString &address);

    StatsRange range() const { return m_range; }
    // Shows the page for `range` (Activity and Pace follow it).
    void setRange(StatsRange range);
    // Reads everything again and writes the page; when the summary tables
    // lag behind the log or the bank, brings them up to date first, off
    // this thread, with its progress shown.
    void refresh();
    // Whether the summary tables are being brought up to date.
    bool buildingSums() const;
    // refresh() when an answer, a hand-in, the schedule or the exam date has
    // changed since the page was written (the window does it when it becomes
    // active again). True when it did.
    bool refreshIfChanged();
    const StatsReport &report() const { return m_report; }

    // 保存为PDF and 导出CSV, with their file dialogs.
    void savePdf();
    void exportCsv();

    QPushButton *Btn_Month = nullptr;
    QPushButton *Btn_HalfYear = nullptr;
    QPushButton *Btn_All = nullptr;
    QPushButton *Btn_Pdf = nullptr;
    QPushButton *Btn_Csv = nullptr;
    QLabel *Lbl_Status = nullptr; // what the last save or export did, or what is being built
    QProgressBar *Bar_Sums = nullptr; // shown while the summary tables are built
    pages::PageView *wb1 = nullptr;

Q_SIGNALS:
    // A PDF has been written (ok) or could not be.
    void pdfFinished(const QString &path, bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *rangeButton(const QString &text, const char *name, StatsRange range, QWidget *parent);
    void placeTitleButtons();
    void setPrintingControls(bool enabled);
    void showReport();
    void sumsDone(bool ok, const QString &error);

    store::Database &m_db;
    SumsBuilder *m_sums = nullptr;
    ExamSource m_exams;
    HandInOpener m_openHandIn;
    StatsRange m_range = StatsRange::HalfYear;
    StatsReport m_report;
    QString m_mark; // statsMark when the page was last written
    QButtonGroup *m_rangeGroup = nullptr;
    QWidget *m_top = nullptr;
    ui::TitleButtons m_titleButtons;
    bool m_shown = false;
    bool m_printing = false;
};

} // namespace study
