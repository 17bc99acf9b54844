#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "exam/ExamHistory.h"
#include "exam/ExamWidgets.h"
#include "exam/ExamWindow.h"
#include "exam/ResultsWindow.h"
#include "exam/ReviewWindow.h"
#include "exam/Scoring.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/Stats.h"
#include "study/StatsSums.h"
#include "study/StatsWindow.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "ui/FileDialog.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace app;
using testsupport::Question;
using testsupport::scalar;

namespace {

const QString kKey = QStringLiteral("test-key");
constexpr int kWait = 30000;

// 100 题库 → 110 药理学 → 111 第一章 总论: 1001 (right B), 1002 (right C), 1003 (right A)
//                       → 112 第二章 药动学: 1004 (right D)
// and the exam's four parts, with a paper of the three questions of 111.
void fillFixture(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.pharmacologyTree(true);
    const char *const right[] = {"B", "C", "A", "D"};
    for (int i = 0; i < 4; ++i) {
        bank.pharmacologySingle(1001 + i, i < 3 ? 111 : 112, i < 3 ? i + 1 : 1, i + 1, QString::fromLatin1(right[i]));
    }
    testsupport::writeExamParts(db);
    testsupport::PaperShape shape;
    shape.singles = 3; // LEVEL_IDs 1001–1003: the bank's questions of chapter 111
    testsupport::writePaper(db, shape);
}

// A table of the page as its cells read, row by row, cells joined by "|".
QStringList pageTable(pages::PageView &view, const QString &id)
{
    const QVariant rows = testsupport::evaluate(
        view, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#%1-table tbody tr'), function (r) {"
                             "  return Array.prototype.map.call(r.cells, function (c) { return c.textContent; }).join('|');"
                             "})")
                  .arg(id));
    return rows.toStringList();
}

bool chartsDrawn(pages::PageView &view)
{
    return testsupport::evaluate(view, QStringLiteral("document.body.getAttribute('data-charts')")).toString() ==
           QStringLiteral("drawn");
}

QStringList toolLines(const QStringList &args)
{
    const testsupport::CommandRun run = testsupport::runCommand(qbank::run, args);
    return run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
}

// PDF pages as the file lists them (/Type /Page, not /Pages).
int pdfPages(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// The score table of hand-in `id` once it is up; null while it is not.
exam::TFrm_Knowledge *scoreTableOf(qint64 id)
{
    for (QWidget *w : testsupport::visibleWindowsOf("exam::TFrm_Knowledge"))
        if (auto *k = qobject_cast<exam::TFrm_Knowledge *>(w); k && k->handInId() == id)
            return k;
    return nullptr;
}

// The question blocks of a review page, in page order, and their stems.
QString reviewStems(pages::PageView &view)
{
    return testsupport::evaluate(view, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.zr-q'),"
                                                      "function(e){return e.id + ' ' + e.querySelector('.zr-stem').textContent"
                                                      " + ' ' + e.querySelector('.zr-given').textContent;}).join(',')"))
        .toString();
}

// Clicks hand-in `index` (0 the oldest) in the exam chart, as a user would.
bool clickInExamChart(pages::PageView &view, int index, const std::function<bool()> &reacted)
{
    const QVariantList at =
        testsupport::evaluate(view, QStringLiteral("(function(){var c=document.getElementById('exams-chart');"
                                                   "c.scrollIntoView();var r=c.getBoundingClientRect();"
                                                   "var p=ztStats.charts.exams.getDatasetMeta(0).data[%1];"
                                                   "return [r.left+p.x, r.top+p.y];})()")
                                        .arg(index))
            .toList();
    if (at.size() != 2 || !view.focusProxy())
        return false;
    const QPoint point(qRound(at[0].toDouble()), qRound(at[1].toDouble()));
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, point);
        if (QTest::qWaitFor(reacted, 2000))
            return true;
    }
    return false;
}

// A practice answer to `levelId` of chapter `treeId`, logged at `when`.
void answerAt(store::Database &db, const QDateTime &when, qint64 levelId, qint64 treeId, const char *letters)
{
    base::Clock::set(when);
    pages::PageAnswer a;
    a.levelId = levelId;
    a.chapter = {treeId, 1};
    a.letters = QString::fromLatin1(letters);
    a.seconds = 30;
    questionActions(nullptr).recordAnswer(db, a, nullptr);
}

// The text of a PDF as pdftotext reads it; empty when it cannot.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A CSV file's lines after its byte-order mark.
QStringList csvLines(const QString &path)
{
    const QByteArray bytes = testsupport::readFile(path);
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

struct Fixture : testsupport::OpenProgramFolder {
    Fixture() : OpenProgramFolder(kKey, fillFixture) {}
};

// A hand-in of 80 minutes kept in the history alone (as an older version kept
// them: no paper), of one part of `total` single-answer questions worth one
// point each, `right` of them right.
void recordSingleAnswerHandIn(store::Database &db, const QDateTime &at, int total, int right)
{
    exam::ScoreRow part;
    part.subjectTypeId = 1;
    part.title = QStringLiteral("单选题");
    part.problemTotal = total;
    part.rightTotal = right;
    part.scoreTotalCents = total * 100;
    part.scoreCents = right * 100;
    store::Transaction tx(db);
    exam::recordHandIn(db, at, 80, {part});
    tx.commit();
}

QPointer<study::StatsWindow> openStatsByClick(TFrm_Main &main)
{
    QTest::mouseClick(main.img_stats, Qt::LeftButton, {}, main.img_stats->rect().center());
    QPointer<study::StatsWindow> stats = testsupport::waitForWindow<study::StatsWindow>("study::StatsWindow");
    // The figures' page comes once the summaries are up to date, which a
    // busy machine may take its time over; then its charts are drawn.
    if (stats && QTest::qWaitFor([&] { return stats && !stats->buildingSums(); }, 4 * kWait) &&
        pages::waitForLoad(*stats->wb1, kWait))
        (void)QTest::qWaitFor([&] { return chartsDrawn(*stats->wb1); }, kWait);
    return stats;
}

} // namespace

class TestStatsFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::record(true);
        ui::FileDialogSeam::reset();
    }
    void cleanup()
    {
        study::SumsBuilderSeam::hold(false);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("pages::TFrm_Problem") || w->inherits("study::StatsWindow"))
                w->close();
        ui::PlainMessageSeam::reset();
        ui::FileDialogSeam::reset();
        base::Clock::reset();
    }

    // Answers clicked in a practice window and an exam hand-in show in the
    // window's tables, read from its page, and the tool prints the same.
    // The weakest chapter comes first on request; the range narrows what
    // the activity counts; the page goes to a PDF of one page per section
    // and its tables to CSV files a spreadsheet reads.
    void practiceAndExamShowUp()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();

        // Practice, chapter 111: question 1 wrong (A), question 2 right (C).
        main.Img_KaoSTKClick();
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 2);
        const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(0, 1));
        QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QPointer<pages::TFrm_Problem> practice = testsupport::waitForWindow<pages::TFrm_Problem>("pages::TFrm_Problem");
        QVERIFY(practice);
        QVERIFY(pages::waitForLoad(*practice->wb1, kWait));
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10010"), [&] {
            return practice->box(1)->state() == pages::AnswerBox::State::Wrong;
        }));
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10022"), [&] {
            return practice->box(2)->state() == pages::AnswerBox::State::Right;
        }));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 2, kWait);
        practice->close();
        // Chapter 112's one question answered wrong the day before.
        base::Clock::set(QDateTime(QDate(2026, 3, 9), QTime(21, 0)));
        pages::PageAnswer wrong;
        wrong.levelId = 1004;
        wrong.chapter = {112, 1};
        wrong.letters = QStringLiteral("A");
        questionActions(nullptr).recordAnswer(db, wrong, nullptr);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(11, 0)));

        // The exam: question 1 right now (B), question 3 right (B), 2 left open; handed in after 50 minutes.
        testsupport::answerQuestion(db, 1, store::AnswerState::Right, QStringLiteral("B"));
        testsupport::answerQuestion(db, 3, store::AnswerState::Right, QStringLiteral("B"));
        const exam::ExamServices services = examServices();
        exam::scorePaper(db, services.collect, 50, services.logAnswers);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG where SOURCE='exam'")), 2);

        QPointer<study::StatsWindow> stats = openStatsByClick(main);
        QVERIFY(stats);
        QVERIFY(chartsDrawn(*stats->wb1));
        pages::PageView &page = *stats->wb1;
        // The keyboard starts in the figures, not on the title's 最小化.
        QApplication::setActiveWindow(stats);
        QTRY_VERIFY(stats->wb1 == stats->focusWidget() || stats->wb1->isAncestorOf(stats->focusWidget()));

        // Chapters: 111 has all three answered, the last answers right
        // (1001 wrong in practice, right in the exam); 112 its one wrong.
        QCOMPARE(pageTable(page, QStringLiteral("chapters")),
                 (QStringList{QStringLiteral("药理学|第一章 总论|3|3|100%|3|100%"),
                              QStringLiteral("药理学|第二章 药动学|1|1|100%|0|0%")}));
        QCOMPARE(pageTable(page, QStringLiteral("activity")),
                 (QStringList{QStringLiteral("2026-03-10|4|3|75%"), QStringLiteral("2026-03-09|1|0|0%")}));
        const QStringList exams = pageTable(page, QStringLiteral("exams"));
        QCOMPARE(exams.size(), 1);
        QVERIFY2(exams.first().startsWith(QStringLiteral("2026-03-10 11:00|50|")), qPrintable(exams.first()));
        // Practice answers carry their time; exam answers do not.
        const QStringList pace = pageTable(page, QStringLiteral("pace"));
        QCOMPARE(pace.size(), 1);
        QVERIFY2(pace.first().startsWith(QStringLiteral("单选题|3|")), qPrintable(pace.first()));
        // Wrong answers are scheduled: 1004 due today (answered yesterday), 1001 reviewed right today.
        QCOMPARE(pageTable(page, QStringLiteral("review")).first(), QStringLiteral("2026-03-10|1"));

        // The tool, on the same file, prints the same figures.
        const QStringList args{QStringLiteral("--key"), kKey, f.folder.databasePath()};
        QCOMPARE(toolLines(QStringList{QStringLiteral("stats"), QStringLiteral("chapters")} + args),
                 (QStringList{QStringLiteral("111\t第一章 总论\t3\t3\t3"), QStringLiteral("112\t第二章 药动学\t1\t1\t0")}));
        QCOMPARE(toolLines(QStringList{QStringLiteral("stats"), QStringLiteral("days")} + args),
                 (QStringList{QStringLiteral("2026-03-09\t1\t0"), QStringLiteral("2026-03-10\t4\t3")}));
        const QStringList toolExams = toolLines(QStringList{QStringLiteral("stats"), QStringLiteral("exams")} + args);
        QCOMPARE(toolExams.size(), 1);
        QVERIFY(toolExams.first().startsWith(QStringLiteral("2026-03-10T11:00:00\t50\t")));

        // Weakest first, by a click in the page.
        QVERIFY(testsupport::clickInPage(page, QStringLiteral("chapters-sort"), [&] {
            return pageTable(page, QStringLiteral("chapters")).value(0).contains(QStringLiteral("第二章"));
        }));
        QCOMPARE(testsupport::evaluate(page, QStringLiteral("ztStats.charts.chapters.data.labels[0]")).toString(),
                 QStringLiteral("药理学 · 第二章 药动学"));

        // 近30天 from the range buttons: the page is written for it.
        QTest::mouseClick(stats->Btn_Month, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(page, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(chartsDrawn(page), kWait);
        QVERIFY(page.browserPage()->pageText().contains(QStringLiteral("范围：近30天")));
        QCOMPARE(stats->report().from, QDate(2026, 3, 10).addDays(-29));

        // 保存为PDF: one page per section.
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("统计.pdf"));
        ui::FileDialogSeam::chooseNext(pdf);
        QSignalSpy printed(stats.data(), &study::StatsWindow::pdfFinished);
        QTest::mouseClick(stats->Btn_Pdf, Qt::LeftButton);
        QVERIFY(printed.wait(kWait));
        QCOMPARE(printed.first().at(1).toBool(), true);
        const int sections = testsupport::evaluate(page, QStringLiteral("document.querySelectorAll('section').length")).toInt();
        QCOMPARE(sections, 6);
        // Each section begins a page (a long table runs on to the next).
        QVERIFY(pdfPages(testsupport::readFile(pdf)) >= sections);
        QStringList pageHeads;
        for (const QString &pdfPage : pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
            pageHeads << pdfPage.trimmed().section(QLatin1Char('\n'), 0, 4); // the first page has the page's title above
        for (const char *heading : {"每日作答", "章节掌握", "模拟考试", "考试预测", "复习预测", "答题速度"})
            QVERIFY2(std::any_of(pageHeads.cbegin(), pageHeads.cend(),
                                 [heading](const QString &head) { return head.contains(QString::fromUtf8(heading)); }),
                     heading);
        QVERIFY(stats->Lbl_Status->text().contains(QStringLiteral("统计.pdf")));

        // 导出CSV: a file per table, UTF-8 with its mark, the page's rows.
        ui::FileDialogSeam::chooseNext(out.filePath(QStringLiteral("我的统计.csv")));
        QTest::mouseClick(stats->Btn_Csv, Qt::LeftButton);
        const QByteArray chaptersCsv = testsupport::readFile(out.filePath(QStringLiteral("我的统计-章节.csv")));
        QVERIFY(chaptersCsv.startsWith("\xEF\xBB\xBF"));
        QStringList csvRows = QString::fromUtf8(chaptersCsv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csvRows.takeFirst(), QStringLiteral("科目,章节,题数,已做,已做比例,最近一次答对,正确率"));
        QCOMPARE(csvRows, (QStringList{QStringLiteral("药理学,第一章 总论,3,3,100%,3,100%"),
                                       QStringLiteral("药理学,第二章 药动学,1,1,100%,0,0%")}));
        for (const char *name : {"每日作答-近30天", "模拟考试", "复习预测", "答题速度-近30天"})
            QVERIFY2(QFile::exists(out.filePath(QStringLiteral("我的统计-%1.csv").arg(QString::fromUtf8(name)))), name);

        // Back from more practice: the window shows the new answer once it is active again.
        pages::PageAnswer more;
        more.levelId = 1003;
        more.chapter = {111, 1};
        more.letters = QStringLiteral("B");
        questionActions(nullptr).recordAnswer(db, more, nullptr);
        QApplication::setActiveWindow(&main);
        QTRY_VERIFY(!stats->isActiveWindow());
        QCOMPARE(pageTable(page, QStringLiteral("activity")).value(0), QStringLiteral("2026-03-10|4|3|75%"));
        QApplication::setActiveWindow(stats);
        QTRY_COMPARE_WITH_TIMEOUT(pageTable(page, QStringLiteral("activity")).value(0),
                                  QStringLiteral("2026-03-10|5|3|60%"), kWait);
        QCOMPARE(stats->range(), study::StatsRange::Month);
    }

    // Summaries that must be made again (lost here): the window opens with
    // its progress shown and stays live while they are built (a timer on its
    // thread keeps ticking, a range button takes its click), then shows the
    // right figures. Closed while they are built, it closes at once and
    // nothing half made is left: the next opening makes them and shows the
    // same figures.
    void summariesAreBuiltWhileTheWindowStaysLive()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 9), QTime(21, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const auto give = [&db](qint64 levelId, qint64 treeId, const char *letters) {
            pages::PageAnswer a;
            a.levelId = levelId;
            a.chapter = {treeId, 1};
            a.letters = QString::fromLatin1(letters);
            questionActions(nullptr).recordAnswer(db, a, nullptr);
        };
        give(1001, 111, "A");
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        give(1002, 111, "C");
        give(1004, 112, "A");
        QVERIFY(study::refreshStudySums(db));
        // Their mark lost: nothing says how far they reach.
        db.exec(QStringLiteral("delete from ZT_STATS_MARK"));

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        const QStringList activity{QStringLiteral("2026-03-10|2|1|50%"), QStringLiteral("2026-03-09|1|0|0%")};
        const QStringList chapters{QStringLiteral("药理学|第一章 总论|3|2|67%|1|50%"),
                                   QStringLiteral("药理学|第二章 药动学|1|1|100%|0|0%")};

        study::SumsBuilderSeam::hold(true);
        QTest::mouseClick(main.img_stats, Qt::LeftButton, {}, main.img_stats->rect().center());
        QPointer<study::StatsWindow> stats = testsupport::waitForWindow<study::StatsWindow>("study::StatsWindow");
        QVERIFY(stats);
        QTRY_VERIFY(stats->Bar_Sums->isVisible());
        QVERIFY(stats->buildingSums());
        QVERIFY2(stats->Lbl_Status->text().startsWith(QStringLiteral("正在整理")), qPrintable(stats->Lbl_Status->text()));
        QVERIFY(!stats->Btn_Csv->isEnabled());
        pages::PageView &page = *stats->wb1;
        QVERIFY(pages::waitForLoad(page, kWait));
        QTRY_COMPARE(testsupport::evaluate(page, QStringLiteral("document.getElementById('stats-building') !== null")).toBool(),
                     true);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QTRY_VERIFY(ticks >= 5);
        QTest::mouseClick(stats->Btn_Month, Qt::LeftButton);
        QCOMPARE(stats->range(), study::StatsRange::Month);
        QVERIFY(stats->buildingSums());

        study::SumsBuilderSeam::hold(false);
        QTRY_VERIFY_WITH_TIMEOUT(!stats->buildingSums(), kWait);
        QVERIFY(!stats->Bar_Sums->isVisible());
        QVERIFY(stats->Btn_Csv->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(chartsDrawn(page), kWait);
        QVERIFY(page.browserPage()->pageText().contains(QStringLiteral("范围：近30天")));
        QCOMPARE(pageTable(page, QStringLiteral("activity")), activity);
        QCOMPARE(pageTable(page, QStringLiteral("chapters")), chapters);
        stats->close();
        QTRY_VERIFY(!stats);

        // Lost again, and the window closed (Esc) while it makes them.
        db.exec(QStringLiteral("delete from ZT_STATS_MARK"));
        study::SumsBuilderSeam::hold(true);
        QTest::mouseClick(main.img_stats, Qt::LeftButton, {}, main.img_stats->rect().center());
        stats = testsupport::waitForWindow<study::StatsWindow>("study::StatsWindow");
        QVERIFY(stats);
        QTRY_VERIFY(stats->Bar_Sums->isVisible());
        QApplication::setActiveWindow(stats);
        QTRY_VERIFY(stats->isActiveWindow());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stats.data(), Qt::Key_Escape);
        QTRY_VERIFY(!stats);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_STATS_MARK")), 0);
        QVERIFY(study::studySumsState(db).fromStart);
        study::SumsBuilderSeam::hold(false);

        stats = openStatsByClick(main);
        QVERIFY(stats);
        QVERIFY(!stats->buildingSums());
        QCOMPARE(pageTable(*stats->wb1, QStringLiteral("activity")), activity);
        QCOMPARE(pageTable(*stats->wb1, QStringLiteral("chapters")), chapters);
        QVERIFY(study::studySumsState(db).current());
    }

    // What 导出CSV and 保存为PDF write, read back: the forecast has all 30
    // days, the day table's file names its range, a cell without a figure
    // is empty, a second export asks before it replaces the first (and
    // keeps it when told no); the PDF has the day table open with every
    // day. The charts' labels: months with their year, never overlapping;
    // hand-ins with their year; chapters with their subject; the pace
    // legend as the table writes it; day squares apart from each other.
    void savedFilesAndChartLabels()
    {
        base::Clock::set(QDateTime(QDate(2025, 1, 15), QTime(20, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        answerAt(db, QDateTime(QDate(2025, 1, 15), QTime(20, 0)), 1001, 111, "A");
        answerAt(db, QDateTime(QDate(2025, 6, 1), QTime(20, 0)), 1002, 111, "C");
        answerAt(db, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), 1003, 111, "A");
        // 120 minutes for 7 questions: 1028.6 seconds each.
        recordSingleAnswerHandIn(db, QDateTime(QDate(2026, 3, 8), QTime(9, 0)), 7, 5);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QPointer<study::StatsWindow> stats = openStatsByClick(main);
        QVERIFY(stats);
        pages::PageView &page = *stats->wb1;
        QTest::mouseClick(stats->Btn_All, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page.browserPage()->pageText().contains(QStringLiteral("范围：全部")), kWait);
        QVERIFY(pages::waitForLoad(page, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(chartsDrawn(page), kWait);

        // 导出CSV, twice.
        QTemporaryDir out;
        const auto file = [&out](const char *name) { return out.filePath(QStringLiteral("我的统计-%1.csv").arg(QString::fromUtf8(name))); };
        ui::FileDialogSeam::chooseNext(out.filePath(QStringLiteral("我的统计.csv")));
        QTest::mouseClick(stats->Btn_Csv, Qt::LeftButton);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 0);
        const QStringList days = csvLines(file("每日作答-全部"));
        QCOMPARE(days, (QStringList{QStringLiteral("日期,作答,答对,正确率"), QStringLiteral("2026-03-10,1,1,100%"),
                                    QStringLiteral("2025-06-01,1,1,100%"), QStringLiteral("2025-01-15,1,0,0%")}));
        const QStringList forecast = csvLines(file("复习预测"));
        QCOMPARE(forecast.size(), 1 + 30);
        QCOMPARE(forecast.value(1).section(QLatin1Char(','), 0, 0), QStringLiteral("2026-03-10"));
        QCOMPARE(forecast.value(30), QStringLiteral("2026-04-08,0"));
        QCOMPARE(csvLines(file("章节")).value(2), QStringLiteral("药理学,第二章 药动学,1,0,0%,0,"));
        QCOMPARE(csvLines(file("答题速度-全部")).value(1), QStringLiteral("单选题,3,30,1028.6"));

        testsupport::writeFile(file("章节"), "kept");
        ui::FileDialogSeam::chooseNext(out.filePath(QStringLiteral("我的统计.csv")));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::Cancel);
        QTest::mouseClick(stats->Btn_Csv, Qt::LeftButton);
        QTRY_COMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QVERIFY2(ui::MessageBoxSeam::lastShown().text.contains(QStringLiteral("我的统计-章节.csv")),
                 qPrintable(ui::MessageBoxSeam::lastShown().text));
        QCOMPARE(testsupport::readFile(file("章节")), QByteArray("kept"));
        ui::FileDialogSeam::chooseNext(out.filePath(QStringLiteral("我的统计.csv")));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(stats->Btn_Csv, Qt::LeftButton);
        QTRY_COMPARE(ui::MessageBoxSeam::shown().size(), 2);
        QCOMPARE(csvLines(file("章节")).value(2), QStringLiteral("药理学,第二章 药动学,1,0,0%,0,"));

        // 保存为PDF: the folded day table printed open, then folded again.
        const QString pdf = out.filePath(QStringLiteral("统计.pdf"));
        ui::FileDialogSeam::chooseNext(pdf);
        QSignalSpy printed(stats.data(), &study::StatsWindow::pdfFinished);
        QTest::mouseClick(stats->Btn_Pdf, Qt::LeftButton);
        QVERIFY(printed.wait(kWait));
        QCOMPARE(printed.first().at(1).toBool(), true);
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        for (const char *day : {"2026-03-10", "2025-06-01", "2025-01-15"})
            QVERIFY2(text.contains(QString::fromLatin1(day)), day);
        QVERIFY(!text.contains(QStringLiteral("▶")));
        QTRY_COMPARE(testsupport::evaluate(page, QStringLiteral("document.getElementById('activity-days').open")).toBool(), false);

        // The charts' labels.
        const QVariantList months = testsupport::evaluate(page, QStringLiteral(
            "(function(){var s=ztStats.charts.activity.scales.x,c=document.createElement('canvas').getContext('2d');"
            "c.font=Chart.defaults.font.size+'px '+Chart.defaults.font.family;var end=-1e9,apart=true,labels=[];"
            "s.ticks.forEach(function(t){if(!t.label)return;var w=c.measureText(t.label).width,x=s.getPixelForValue(t.value);"
            "if(x-w/2<end)apart=false;end=x+w/2;labels.push(t.label);});return [apart,labels.join(' ')];})()")).toList();
        QCOMPARE(months.value(0).toBool(), true);
        const QString monthLabels = months.value(1).toString();
        QVERIFY2(monthLabels.startsWith(QStringLiteral("2025年")) && monthLabels.contains(QStringLiteral("2026年")),
                 qPrintable(monthLabels));
        QCOMPARE(testsupport::evaluate(page, QStringLiteral("ztStats.charts.exams.data.labels[0].join(' ')")).toString(),
                 QStringLiteral("2026-03-08 09:00"));
        QCOMPARE(testsupport::evaluate(page, QStringLiteral("ztStats.charts.chapters.data.labels[0]")).toString(),
                 QStringLiteral("药理学 · 第一章 总论"));
        QCOMPARE(pageTable(page, QStringLiteral("pace")).value(0).section(QLatin1Char('|'), 3), QStringLiteral("1028.6"));
        QCOMPARE(testsupport::evaluate(page, QStringLiteral("ztStats.charts.pace.data.datasets[1].label")).toString(),
                 QStringLiteral("考试每题可用（1028.6 秒）"));
        const QVariantList square = testsupport::evaluate(page, QStringLiteral(
            "(function(){var c=ztStats.charts.activity,a=c.chartArea,p=c.getDatasetMeta(0).data[0];"
            "return [2*Math.SQRT1_2*p.options.radius, a.height/7, a.width/(c.scales.x.max-c.scales.x.min)];})()")).toList();
        const double side = square.value(0).toDouble();
        QVERIFY2(side > 0 && side <= 0.85 * square.value(1).toDouble() && side <= 0.85 * square.value(2).toDouble(),
                 qPrintable(QStringLiteral("square %1, row %2, column %3").arg(side).arg(square.value(1).toDouble()).arg(square.value(2).toDouble())));
    }

    // 考试预测 over two study days: the home page keeps each day's forecast,
    // the statistics draw one point per day with its band against the pass
    // line and list the paper's parts as the latest forecast splits it; the
    // tables go to the CSV files and the section to the PDF.
    void examForecastOverTheStudyDays()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        store::saveExamDate(db, QDate(2026, 3, 20));
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        answerAt(db, QDateTime(QDate(2026, 3, 10), QTime(10, 5)), 1001, 111, "B");
        answerAt(db, QDateTime(QDate(2026, 3, 10), QTime(10, 6)), 1002, 111, "A");
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        QTest::mouseClick(main.Img_HomePage, Qt::LeftButton, {}, main.Img_HomePage->rect().center());
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_STUDY_FORECAST")), 2);

        QPointer<study::StatsWindow> stats = openStatsByClick(main);
        QVERIFY(stats);
        pages::PageView &page = *stats->wb1;
        QTRY_VERIFY_WITH_TIMEOUT(chartsDrawn(page), kWait);
        const study::StatsReport &r = stats->report();
        QCOMPARE(r.scoreForecasts.size(), 2);
        const study::KeptForecast latest = r.scoreForecasts.constLast();
        QCOMPARE(latest.studyDay, QDate(2026, 3, 11));
        // Two answers moved the forecast between the days.
        QVERIFY(r.scoreForecasts.constFirst().expected != latest.expected);
        const QStringList rows = pageTable(page, QStringLiteral("score-forecast"));
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.value(0).startsWith(QStringLiteral("2026-03-10|2026-03-20|")), qPrintable(rows.value(0)));
        QVERIFY2(rows.value(1).startsWith(QStringLiteral("2026-03-11|2026-03-20|")), qPrintable(rows.value(1)));

        // The parts are the latest forecast's: they add up to it.
        QVERIFY(!r.partForecasts.isEmpty());
        double parts = 0.0;
        for (const study::KeptPart &p : r.partForecasts)
            parts += p.expected;
        QVERIFY2(std::abs(parts - latest.expected) < 1e-6, qPrintable(QStringLiteral("%1 %2").arg(parts).arg(latest.expected)));
        QCOMPARE(pageTable(page, QStringLiteral("forecast-parts")).size(), r.partForecasts.size());
        QCOMPARE(pageTable(page, QStringLiteral("forecast-parts")).value(0).section(QLatin1Char('|'), 0, 0),
                 r.partForecasts.constFirst().title);

        // The chart: a point a day, the band around it, the pass line at 60 %.
        const QVariantList chart = testsupport::evaluate(page, QStringLiteral(
            "(function(){var d=ztStats.charts.scoreForecast.data.datasets;"
            "return [d[2].data.length, d[0].data[1] <= d[2].data[1] && d[2].data[1] <= d[1].data[1], d[3].data[1]];})()")).toList();
        QCOMPARE(chart.value(0).toInt(), 2);
        QCOMPARE(chart.value(1).toBool(), true);
        QCOMPARE(chart.value(2).toDouble(), std::round(latest.paperPoints * 6.0) / 10.0);

        QTemporaryDir out;
        ui::FileDialogSeam::chooseNext(out.filePath(QStringLiteral("统计.csv")));
        QTest::mouseClick(stats->Btn_Csv, Qt::LeftButton);
        const QStringList csv = csvLines(out.filePath(QStringLiteral("统计-考试预测.csv")));
        QCOMPARE(csv.value(0), QStringLiteral("学习日,考试日期,预计得分,80%区间下限,80%区间上限,满分,及格线"));
        QCOMPARE(csv.size(), 3);
        QCOMPARE(csv.value(2).section(QLatin1Char(','), 0, 1), QStringLiteral("2026-03-11,2026-03-20"));
        QCOMPARE(csvLines(out.filePath(QStringLiteral("统计-考试预测-各部分.csv"))).size(), 1 + r.partForecasts.size());

        const QString pdf = out.filePath(QStringLiteral("统计.pdf"));
        ui::FileDialogSeam::chooseNext(pdf);
        QSignalSpy printed(stats.data(), &study::StatsWindow::pdfFinished);
        QTest::mouseClick(stats->Btn_Pdf, Qt::LeftButton);
        QVERIFY(printed.wait(kWait));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("考试预测")) && text.contains(QStringLiteral("2026-03-11")), qPrintable(text.left(400)));
    }

    // Every hand-in in the page opens its own score table and review, by
    // its link, its row or its point in the chart: the first paper's after
    // a second was drawn and handed in, and a hand-in from before papers
    // were kept says that its paper was not kept.
    void handInsOpenFromThePage()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const exam::ExamServices services = examServices();

        // A hand-in of an older version: its scores alone.
        recordSingleAnswerHandIn(db, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 10, 7);
        // The fixture's paper: 1 right, 2 wrong, 3 open.
        base::Clock::set(QDateTime(QDate(2026, 3, 8), QTime(9, 0)));
        testsupport::answerQuestion(db, 1, store::AnswerState::Right, QStringLiteral("B"));
        testsupport::answerQuestion(db, 2, store::AnswerState::Wrong, QStringLiteral("A"));
        exam::scorePaper(db, services.collect, 40, services.logAnswers);
        // A second paper replaces it in the working tables.
        testsupport::PaperShape second;
        second.singles = 2;
        testsupport::writePaper(db, second);
        db.exec(QStringLiteral("update ICOM_Person_Machine set LEVEL_VALUE = '第二卷 ' || LEVEL_VALUE"));
        testsupport::answerQuestion(db, 1, store::AnswerState::Wrong, QStringLiteral("E"));
        base::Clock::set(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        exam::scorePaper(db, services.collect, 20, services.logAnswers);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        QCOMPARE(exam::readHistory(db).size(), 3);

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QPointer<study::StatsWindow> stats = openStatsByClick(main);
        QVERIFY(stats);
        pages::PageView &page = *stats->wb1;
        QCOMPARE(pageTable(page, QStringLiteral("exams")).size(), 3);

        // The first paper's hand-in by its link.
        QVERIFY(testsupport::clickInPage(page, study::handInElementId(2), [] { return scoreTableOf(2) != nullptr; }));
        QPointer<exam::TFrm_Knowledge> results = scoreTableOf(2);
        QCOMPARE(results->grid->item(results->grid->rowCount() - 1, 0)->text(), QStringLiteral("合计"));
        QStringList total;
        for (int c = 0; c < results->grid->columnCount(); ++c)
            total << results->grid->item(results->grid->rowCount() - 1, c)->text();
        QCOMPARE(total, (QStringList{"合计", "3", "1", "3", "1", "33%"}));
        QCOMPARE(results->lblHistory->text(), QStringLiteral("2026-03-08 09:00 交卷　用时 40 分钟　成绩：1（满分 3）"));
        // The statistics wait while it is up; the main window does not.
        QCOMPARE(results->windowModality(), Qt::WindowModal);
        QCOMPARE(results->parentWidget(), stats.data());

        QTest::mouseClick(results->btnReview, Qt::LeftButton);
        QTRY_VERIFY(results->review() && results->review()->isVisible());
        QPointer<exam::ReviewWindow> review = results->review();
        QVERIFY(pages::waitForLoad(*review->view, kWait));
        QTRY_COMPARE(reviewStems(*review->view),
                     QStringLiteral("review_1 single 1 B,review_2 single 2 A,review_3 single 3 未答"));
        QCOMPARE(review->lblCounts->text(), QStringLiteral("共 3 题：答对 1 · 答错 1 · 未答 1 · 已标记 0"));
        review->close();
        QTRY_VERIFY(!review);
        QTest::mouseClick(results->imgClose, Qt::LeftButton);
        QTRY_VERIFY(!results);

        // The second paper's by its point in the chart.
        QVERIFY(clickInExamChart(page, 2, [] { return scoreTableOf(3) != nullptr; }));
        results = scoreTableOf(3);
        QTest::mouseClick(results->btnReview, Qt::LeftButton);
        QTRY_VERIFY(results->review() && results->review()->isVisible());
        review = results->review();
        QVERIFY(pages::waitForLoad(*review->view, kWait));
        QTRY_COMPARE(reviewStems(*review->view), QStringLiteral("review_1 第二卷 single 1 E,review_2 第二卷 single 2 未答"));
        review->close();
        QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(!results);

        // The old hand-in by a click elsewhere in its row: its scores, and no paper.
        QVERIFY(testsupport::clickInPage(page, QStringLiteral("hand-in-row-1"), [] { return scoreTableOf(1) != nullptr; }));
        results = scoreTableOf(1);
        QCOMPARE(results->grid->item(0, 0)->text(), QStringLiteral("单选题"));
        QCOMPARE(results->grid->item(0, 4)->text(), QStringLiteral("7"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(results->btnReview, Qt::LeftButton);
        QTRY_COMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("这次考试的试卷没有保存，只能查看成绩，无法答题回顾。"));
        QVERIFY(!results->review());
        QTest::mouseClick(results->imgClose, Qt::LeftButton);
        QTRY_VERIFY(!results);
    }

    // A candidate with nothing answered: five sections, each with its line
    // of what will appear, and no chart.
    void newCandidateSeesWhatWillAppear()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        f.dm->db().exec(QStringLiteral("delete from ICOM_Person_Machine"));
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QPointer<study::StatsWindow> stats = openStatsByClick(main);
        QVERIFY(stats);
        pages::PageView &page = *stats->wb1;
        // The page comes once the summaries are up to date (on a thread of their own).
        QTRY_COMPARE_WITH_TIMEOUT(
            testsupport::evaluate(page, QStringLiteral("document.querySelectorAll('section .empty').length")).toInt(), 6, kWait);
        QCOMPARE(testsupport::evaluate(page, QStringLiteral("document.querySelectorAll('canvas').length")).toInt(), 0);
        QVERIFY(!testsupport::evaluate(page, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("NaN")));
        // The home tile opens the one window again rather than a second.
        QTest::mouseClick(main.img_stats, Qt::LeftButton, {}, main.img_stats->rect().center());
        QCOMPARE(testsupport::visibleWindowsOf("study::StatsWindow").size(), 1);
    }
};

ZT_PAGES_TEST_MAIN(TestStatsFlow)
#include "tst_statsflow.moc"
