/*
 * Builds the statistics window, which has a title strip, a tool row (range buttons, status line,
 * progress bar, PDF and CSV buttons) and one page view. refresh() either writes the page at once
 * through showReport() or, when the summary tables lag, starts the SumsBuilder and waits for
 * sumsDone(). m_mark keeps the statsMark of the last page written, so refreshIfChanged() can tell
 * on reactivation whether anything moved. m_printing spans a PDF print and blocks page rewrites
 * and range changes until pdfPrintingFinished clears it. The first refresh() comes from the first
 * showEvent(), so ranges set earlier are only recorded.
 */
#include "study/StatsWindow.h"

#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "study/StatsSums.h"
#include "study/StudyLog.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"
#include "ui/FileDialog.h"
#include "ui/Palette.h"

#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace study {

namespace {

constexpr int kTitleHeight = 34;
constexpr int kToolHeight = 46;

// Shared by the range buttons and the PDF and CSV buttons; the :checked rule is what marks the
// chosen range.
const QString kButtonStyle = QStringLiteral(
    "QPushButton { color: #128ccf; background: white; border: 1px solid #9ed8f6; border-radius: 14px; "
    "padding: 0 14px; }"
    "QPushButton:hover { background: #eaf7fe; }"
    "QPushButton:checked { color: white; background: #21AFF3; border-color: #128ccf; }"
    // The focus ring is a pixel wider than the plain border; the padding
    // gives that pixel back, so the text keeps the room it was sized for.
    "QPushButton:focus { border: 2px solid #128ccf; padding: 0 13px; }");

} // namespace

// Only widgets and connections are made here; nothing is read from the database until the first
// showEvent().
StatsWindow::StatsWindow(store::Database &db, QString key, ExamSource exams, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_db(db), m_exams(std::move(exams))
{
    // Parented to the window, so it is deleted with it; the destructor stops it first, because
    // child objects outlive the destructor body.
    m_sums = new SumsBuilder(db.path(), std::move(key), this);
    // Progress arrives in permille and the bar's range is 0 to 1000, so it needs no scaling: 250
    // fills a quarter.
    connect(m_sums, &SumsBuilder::progressed, this, [this](int permille) { Bar_Sums->setValue(permille); });
    // Both outcomes go through sumsDone(), which hides the bar and gives the save buttons back.
    connect(m_sums, &SumsBuilder::finished, this, [this] { sumsDone(true, QString()); });
    connect(m_sums, &SumsBuilder::failed, this, [this](const QString &error) { sumsDone(false, error); });
    setObjectName(QStringLiteral("StatsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("学习统计"));
    resize(kWidth, kHeight);
    setMinimumSize(720, 480);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const ui::TitleStrip title = ui::makeTitleStrip(this, QStringLiteral("学习统计"), kTitleHeight);
    m_top = title.strip;
    m_titleButtons = title.buttons;
    ui::wireTitleButtons(this, m_titleButtons);
    root->addWidget(m_top);

    auto *tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("Pnl_Tools"));
    tools->setFixedHeight(kToolHeight);
    tools->setAutoFillBackground(true);
    QPalette toolsPalette = tools->palette();
    toolsPalette.setColor(QPalette::Window, palette::mist);
    tools->setPalette(toolsPalette);
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(8);
    auto *rangeLabel = new QLabel(QStringLiteral("范围"), tools);
    rangeLabel->setFont(ui::stripFont(13));
    rangeLabel->setStyleSheet(QStringLiteral("color: #1f3b4c;"));
    row->addWidget(rangeLabel);
    m_rangeGroup = new QButtonGroup(this);
    m_rangeGroup->setExclusive(true);
    Btn_Month = rangeButton(rangeName(StatsRange::Month), "Btn_Month", StatsRange::Month, tools);
    Btn_HalfYear = rangeButton(rangeName(StatsRange::HalfYear), "Btn_HalfYear", StatsRange::HalfYear, tools);
    Btn_All = rangeButton(rangeName(StatsRange::All), "Btn_All", StatsRange::All, tools);
    for (QPushButton *b : {Btn_Month, Btn_HalfYear, Btn_All})
        row->addWidget(b);
    // Matches m_range's default; setChecked() does not emit clicked, so setRange() is not called
    // here.
    Btn_HalfYear->setChecked(true);
    row->addSpacing(16);
    Lbl_Status = new QLabel(tools);
    Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
    Lbl_Status->setStyleSheet(QStringLiteral("color: #6b8695;"));
    Lbl_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A line to read, not a stop of the Tab chain (empty, it would be a nameless one).
    Lbl_Status->setFocusPolicy(Qt::NoFocus);
    row->addWidget(Lbl_Status, 1);
    Bar_Sums = new QProgressBar(tools);
    Bar_Sums->setObjectName(QStringLiteral("Bar_Sums"));
    Bar_Sums->setAccessibleName(QStringLiteral("整理学习记录的进度"));
    Bar_Sums->setRange(0, 1000);
    Bar_Sums->setFixedSize(160, 16);
    Bar_Sums->setTextVisible(false);
    // Hidden until refresh() starts a build; sumsDone() hides it again.
    Bar_Sums->hide();
    row->addWidget(Bar_Sums);
    Btn_Pdf = new QPushButton(QStringLiteral("保存为PDF"), tools);
    Btn_Csv = new QPushButton(QStringLiteral("导出CSV"), tools);
    Btn_Pdf->setObjectName(QStringLiteral("Btn_Pdf"));
    Btn_Csv->setObjectName(QStringLiteral("Btn_Csv"));
    for (QPushButton *b : {Btn_Pdf, Btn_Csv}) {
        b->setFont(ui::stripFont(13));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(28);
        b->setStyleSheet(kButtonStyle);
        row->addWidget(b);
    }
    connect(Btn_Pdf, &QPushButton::clicked, this, &StatsWindow::savePdf);
    connect(Btn_Csv, &QPushButton::clicked, this, &StatsWindow::exportCsv);
    root->addWidget(tools);

    auto *hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    hairline->setStyleSheet(QStringLiteral("background: #d3e2ea;"));
    root->addWidget(hairline);

    // Given stretch 1, so the page takes all the height the fixed strips leave.
    wb1 = new pages::PageView(this);
    wb1->setPageName(QStringLiteral("学习统计"));
    wb1->setZoomKind(QStringLiteral("statistics"));
    wb1->setObjectName(QStringLiteral("wb1"));
    root->addWidget(wb1, 1);
    connect(wb1, &pages::PageView::commandRequested, this, &StatsWindow::handleCommand);
    ui::onEscape(this, [this] { close(); });
    // Ends what savePdf() began: it clears m_printing, folds back the tables that were opened for
    // printing (those marked data-print-opened) and re-enables the controls. pdfFinished is
    // emitted whether or not the file was written.
    connect(wb1->browserPage(), &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &path, bool ok) {
        m_printing = false;
        wb1->runScript(QStringLiteral("Array.prototype.forEach.call(document.querySelectorAll('details[data-print-opened]'),"
                                      "function (d) { d.open = false; d.removeAttribute('data-print-opened'); }); true"),
                       [](const QVariant &) {});
        setPrintingControls(true);
        if (ok) {
            qCInfo(lcStudy) << "statistics saved as PDF:" << path;
            Lbl_Status->setText(QStringLiteral("已保存：") + QDir::toNativeSeparators(path));
        } else {
            qCWarning(lcStudy) << "statistics PDF not written:" << path;
            Lbl_Status->clear();
            ui::ErrorDlg(QStringLiteral("PDF 文件无法写入：%1").arg(QDir::toNativeSeparators(path)));
        }
        Q_EMIT pdfFinished(path, ok);
    });
}

// Stopped sums leave the tables unwritten; the next window's refresh() builds them again.
StatsWindow::~StatsWindow()
{
    // Closing while the sums are built stops them: they write nothing.
    m_sums->stop();
}

// Every button joins the exclusive group, so checking one unchecks the others; its click calls
// setRange() with the range captured here.
QPushButton *StatsWindow::rangeButton(const QString &text, const char *name, StatsRange range, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setFont(ui::stripFont(13));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(28);
    b->setStyleSheet(kButtonStyle);
    m_rangeGroup->addButton(b);
    ui::markOneOfMany(b);
    connect(b, &QPushButton::clicked, this, [this, range] { setRange(range); });
    return b;
}

// handInOfAddress() yields 0 for an address that names no hand-in, and such commands are only
// logged. Without an opener set through setHandInOpener(), a hand-in request is logged too.
void StatsWindow::handleCommand(const QString &address)
{
    const qint64 handIn = handInOfAddress(address);
    if (handIn == 0) {
        qCWarning(lcStudy) << "statistics page command ignored:" << address;
        return;
    }
    if (!m_openHandIn) {
        qCWarning(lcStudy) << "hand-in" << handIn << "asked for, but nothing opens hand-ins here";
        return;
    }
    qCInfo(lcStudy) << "statistics page opens hand-in" << handIn;
    m_openHandIn(m_db, handIn, this);
}

// Btn_Csv is left out: exporting reads m_report only and never rewrites the page being printed.
void StatsWindow::setPrintingControls(bool enabled)
{
    for (QPushButton *b : {Btn_Pdf, Btn_Month, Btn_HalfYear, Btn_All})
        b->setEnabled(enabled);
}

// The early return holds only after the first show. Before it, setRange(All) still stores All and
// checks Btn_All, and the first showEvent()'s refresh() reads that range.
void StatsWindow::setRange(StatsRange range)
{
    if (range == m_range && m_shown)
        return;
    m_range = range;
    // Keeps the checked buttons in step when the range is set from code rather than by a click.
    for (auto [button, r] : {std::pair{Btn_Month, StatsRange::Month}, std::pair{Btn_HalfYear, StatsRange::HalfYear},
                             std::pair{Btn_All, StatsRange::All}})
        button->setChecked(r == range);
    if (m_shown)
        refresh();
}

bool StatsWindow::buildingSums() const
{
    return m_sums->isRunning();
}

// While a build runs, a second call does nothing; sumsDone() writes the page when the build ends.
void StatsWindow::refresh()
{
    if (m_sums->isRunning())
        return; // the page is written when they are done
    SumsState state;
    try {
        state = studySumsState(m_db);
    } catch (const store::DbError &e) {
        // On a read error the default-constructed SumsState is used as it stands.
        qCWarning(lcStudy) << "statistics not checked:" << e.message();
    }
    if (state.current()) {
        showReport();
        return;
    }
    qCInfo(lcStudy) << "study sums to bring up to date: from the start" << state.fromStart << "log rows"
                    << state.logRows << "bank changed" << state.bankChanged;
    Lbl_Status->setText(state.fromStart ? QStringLiteral("正在整理全部作答记录，记录多时需要一些时间…")
                                        : QStringLiteral("正在整理新的作答记录…"));
    Bar_Sums->setValue(0);
    Bar_Sums->show();
    // Saved files would show figures about to change.
    Btn_Pdf->setEnabled(false);
    Btn_Csv->setEnabled(false);
    // m_mark stays empty until a page or the failure page has been written, so this placeholder
    // appears only before the first figures. Later builds leave the old figures on screen.
    if (m_mark.isEmpty())
        // The first page: what the window is doing, until the figures are ready.
        wb1->browserPage()->writePageText(QStringLiteral(
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>学习统计</title><style>"
            "body{margin:0;padding:48px 22px;background:#f3f8fb;color:#6b8695;text-align:center;"
            "font:15px/1.6 \"Noto Sans CJK SC\",\"Noto Sans\",sans-serif}</style></head>"
            "<body aria-busy=\"true\"><p id=\"stats-building\" role=\"status\">正在整理学习记录，完成后显示统计。"
            "可以随时关闭窗口，下次打开时重新整理。</p></body></html>"));
    m_sums->start();
}

// Btn_Pdf comes back only if no print is under way, because the print's own end enables it.
void StatsWindow::sumsDone(bool ok, const QString &error)
{
    Bar_Sums->hide();
    Lbl_Status->clear();
    Btn_Pdf->setEnabled(!m_printing);
    Btn_Csv->setEnabled(true);
    // On failure, the page shows an empty report for today with the chosen range. m_mark is set to
    // a non-empty value so the next build keeps this page rather than the placeholder.
    if (!ok) {
        ui::ErrorDlg(QStringLiteral("学习统计无法读取：%1").arg(error));
        m_mark = QStringLiteral("-");
        m_report = StatsReport{};
        m_report.today = ScheduleRules().today();
        m_report.range = m_range;
        m_report.from = m_report.today;
        wb1->browserPage()->writePageText(
            statsPageText(m_report, pages::assetAddress(QStringLiteral("chart.min.js")).toString()));
        return;
    }
    showReport();
}

void StatsWindow::showReport()
{
    QElapsedTimer timer;
    timer.start();
    try {
        // Stored so refreshIfChanged() can compare later marks against it. If statsMark() itself
        // throws, m_mark keeps its earlier value.
        m_mark = statsMark(m_db);
        const ScheduleRules rules = ScheduleRules::fromSettings(m_db);
        // An empty ExamSource means no exam history, so the report gets empty exam figures.
        const ExamFigures exams = m_exams ? m_exams(m_db) : ExamFigures{};
        m_report = gatherStats(m_db, rules, rules.today(), m_range, exams);
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "statistics not read:" << e.message();
        ui::ErrorDlg(QStringLiteral("学习统计无法读取：%1").arg(e.message()));
        m_report = StatsReport{};
        m_report.today = ScheduleRules().today();
        m_report.range = m_range;
        m_report.from = m_report.today;
    }
    // The timer runs on, so the page build time is the total minus readMs. For example, 120 ms in
    // all with 80 ms of reading logs a 40 ms build.
    const qint64 readMs = timer.elapsed();
    const QString page = statsPageText(m_report, pages::assetAddress(QStringLiteral("chart.min.js")).toString());
    qCInfo(lcStudy) << "statistics" << rangeName(m_range) << "read in" << readMs << "ms, page of" << page.size()
                    << "characters built in" << timer.elapsed() - readMs << "ms";
    wb1->browserPage()->writePageText(page);
}

// Returns false while a build runs, when the mark is unchanged or when the mark cannot be read.
// Otherwise it calls refresh(), which may start a build, and returns true.
bool StatsWindow::refreshIfChanged()
{
    if (m_sums->isRunning())
        return false;
    try {
        if (statsMark(m_db) == m_mark)
            return false;
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "statistics not checked:" << e.message();
        return false;
    }
    refresh();
    return true;
}

// Acts only when the window gains activation after its first show and not during a print, since a
// new page would cut the print short.
void StatsWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from practice or an exam: the page shows the answers given there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shown && !m_printing)
        refreshIfChanged();
}

// Refuses while printing or building, so the PDF always holds finished figures.
void StatsWindow::savePdf()
{
    if (m_printing || m_sums->isRunning())
        return;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.caption = QStringLiteral("保存为PDF");
    request.nameFilter = QStringLiteral("PDF 文件 (*.pdf)");
    // The default name carries the report's day as yyyyMMdd.
    request.fileName = QStringLiteral("学习统计-%1.pdf").arg(m_report.today.toString(QStringLiteral("yyyyMMdd")));
    // The chosen file is the one written: a file of that name is not replaced unasked.
    request.confirmOverwrite = true;
    QString path = ui::chooseFile(this, request);
    if (path.isEmpty())
        return;
    // A name with no suffix gets .pdf, so "report" becomes "report.pdf", while "report.PDF" is
    // kept as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // Set before the script runs. printToPdf is called only in the script's callback, after the
    // folded tables are open, so they print in full.
    m_printing = true;
    // A new page written while the old one prints would cut the printing short.
    setPrintingControls(false);
    Lbl_Status->setText(QStringLiteral("正在保存 PDF…"));
    // A4 portrait with 12 mm margins on every side.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                             QPageLayout::Millimeter);
    // Tables folded away on screen are printed open (a folded one would
    // print as its summary line alone), and folded again once printed.
    wb1->runScript(QStringLiteral("Array.prototype.forEach.call(document.querySelectorAll('details:not([open])'),"
                                  "function (d) { d.open = true; d.setAttribute('data-print-opened', ''); }); true"),
                   [this, path, layout](const QVariant &) { wb1->browserPage()->printToPdf(path, layout); });
}

// Writes one file per table, named stem-table.csv, beside the chosen name. A final .csv in any
// case is dropped to form the stem: "学习统计.csv" gives "学习统计-<table>.csv" and "a.b.CSV" gives stem
// "a.b". Any other name is kept whole, so "notes.txt" gives "notes.txt-<table>.csv".
void StatsWindow::exportCsv()
{
    if (m_sums->isRunning())
        return;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.caption = QStringLiteral("导出CSV（每张表一个文件）");
    request.nameFilter = QStringLiteral("CSV 文件 (*.csv)");
    request.fileName = QStringLiteral("学习统计.csv");
    const QString chosen = ui::chooseFile(this, request);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString stem = info.suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0
                             ? info.completeBaseName()
                             : info.fileName();
    const QDir folder = info.absoluteDir();
    const QList<StatsTable> tables = statsTables(m_report);
    // The chosen name is a stem, not one of the files written: the dialog
    // cannot ask about them, so this does, before anything is written.
    QStringList existing;
    for (const StatsTable &table : tables)
        if (QFileInfo::exists(folder.filePath(QStringLiteral("%1-%2.csv").arg(stem, table.name))))
            existing.append(QStringLiteral("%1-%2.csv").arg(stem, table.name));
    // Only a dialog result of 1 goes on to replace the files; any other result keeps them all and
    // writes nothing.
    if (!existing.isEmpty() &&
        ui::OKCancelDlg(QStringLiteral("%1 中已有这些文件：\n%2\n要替换它们吗？")
                            .arg(QDir::toNativeSeparators(folder.path()), existing.join(QLatin1Char('\n')))) != 1) {
        qCInfo(lcStudy) << "CSV export not written: the files exist and were kept" << existing;
        return;
    }
    QStringList written;
    // Each QSaveFile writes beside its target and replaces it only on commit(). A failure stops
    // the loop, and the files already written stay, with their count shown in the status line.
    for (const StatsTable &table : tables) {
        const QString path = folder.filePath(QStringLiteral("%1-%2.csv").arg(stem, table.name));
        QSaveFile file(path);
        // The checks run in order, so write() is never tried on a file that did not open, and
        // commit() is not reached after a failed write.
        if (!file.open(QIODevice::WriteOnly) || file.write(csvBytes(table)) < 0 || !file.commit()) {
            qCWarning(lcStudy) << "CSV not written:" << path << file.errorString();
            ui::ErrorDlg(QStringLiteral("CSV 文件无法写入：%1\n%2").arg(QDir::toNativeSeparators(path), file.errorString()));
            Lbl_Status->setText(written.isEmpty() ? QString()
                                                  : QStringLiteral("已导出 %1 个文件").arg(written.size()));
            return;
        }
        written.append(path);
    }
    qCInfo(lcStudy) << "statistics exported as CSV:" << written;
    Lbl_Status->setText(QStringLiteral("已导出 %1 个 CSV 文件到 %2").arg(written.size()).arg(QDir::toNativeSeparators(folder.path())));
}

// Button positions are given against kWidth; called on every show and resize so they follow the
// strip's real width.
void StatsWindow::placeTitleButtons()
{
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
}

// Title buttons are placed on every show, but centring, the first refresh() and the initial focus
// happen only on the first.
void StatsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeTitleButtons();
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    refresh();
    // The keyboard starts in the figures, not on the title's 最小化.
    wb1->setFocus(Qt::OtherFocusReason);
}

void StatsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitleButtons();
}

} // namespace study
