// Opening the simulated exam, measured against a bare browser showing the
// same page, both in the same run of this benchmark:
//
// - ours: from 开始考试 (the exam window is made and shown: a new paper is
//   drawn from the bank, the board is built, question 1 is rendered) to
//   question 1's page having finished loading;
// - bare: a bare PageView of the same size, the same question page written
//   into it with WriteExamPage, to the end of its load.
//
// The bank is a 100,000-question `qbank synth` bank. The two sides take turns
// for a few rounds in one process, each timed run with a fresh window after
// one warm-up run of each; the ratio is the median of the rounds' ratios.
//
// Prints the settings and each round, then, last:
//   exam_open_100k ratio <ours/bare> ours <ms> bare <ms>
//
//   bench_exam [--rounds R] [--questions N]

#include "base/ProgramFolder.h"
#include "exam/ExamPages.h"
#include "exam/ExamWindow.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Synth.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDefaultRounds = 7;
constexpr qint64 kDefaultQuestions = 100000;
constexpr int kLoadTimeoutMs = 120000;
const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The exam window's browser area at its design size.
QSize pageArea()
{
    using W = exam::TFrm_PeopleMachineMain;
    return {W::kDesignWidth - W::kColumnWidth - 40, W::kDesignHeight - W::kTitleHeight - W::kHeaderHeight - W::kFooterHeight};
}

double ours(store::Database &db)
{
    exam::ExamServices services;
    services.collect = [](store::Database &, int, qint64, qint64, qint64) {};
    QElapsedTimer t;
    t.start();
    auto *w = new exam::TFrm_PeopleMachineMain(db, services);
    w->resize(exam::TFrm_PeopleMachineMain::kDesignWidth, exam::TFrm_PeopleMachineMain::kDesignHeight);
    w->show();
    const bool ok = pages::waitForLoad(*w->wb1, kLoadTimeoutMs) && w->shownNumber() == 1;
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    w->close();
    settle(300);
    return ok ? ms : -1;
}

double bare(const QString &body)
{
    QElapsedTimer t;
    t.start();
    auto *view = new pages::PageView;
    view->resize(pageArea());
    view->show();
    pages::WriteExamPage(*view, body);
    const bool ok = pages::waitForLoad(*view, kLoadTimeoutMs);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    delete view;
    settle(300);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pages::registerPageScheme();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    int rounds = kDefaultRounds;
    qint64 questions = kDefaultQuestions;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--questions"))
            questions = std::max<qint64>(1000, args[i + 1].toLongLong());
    }

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    base::ProgramFolder::set(dir.path());
    QProcess::execute(QStringLiteral(ZT_IMAGEGEN), {dir.path() + QStringLiteral("/images")});

    store::Database db;
    {
        qbank::SynthOptions options;
        options.questions = questions;
        const qbank::Bank bank = qbank::synthesize(options);
        db.open(dir.filePath(QStringLiteral("data/Qm_Data.db3")), kKey, store::Database::OpenMode::CreateIfMissing);
        store::createSchema(db);
        qbank::insertBank(bank, db);
    }
    out << "exam_open: bank of " << questions << " questions, " << rounds << " rounds\n";
    out.flush();

    // Warm-up of each side; the bare side shows the page the exam drew last.
    if (ours(db) < 0) {
        err << "bench_exam: the exam window did not load question 1\n";
        return 1;
    }
    std::vector<double> ratios, oursMs, bareMs;
    for (int r = 0; r < rounds; ++r) {
        const bool oursFirst = r % 2 == 0;
        double o = -1;
        double b = -1;
        if (oursFirst)
            o = ours(db);
        const QString body = exam::examQuestionPage(db, 1, false).body;
        if (r == 0)
            bare(body);
        b = bare(body);
        if (!oursFirst)
            o = ours(db);
        if (o < 0 || b < 0) {
            err << "bench_exam: a page did not load\n";
            return 1;
        }
        out << "round " << r + 1 << ": ours " << o << " ms, bare " << b << " ms\n";
        out.flush();
        ratios.push_back(o / b);
        oursMs.push_back(o);
        bareMs.push_back(b);
    }
    out << "exam_open_100k ratio " << QString::number(median(ratios), 'f', 2) << " ours "
        << QString::number(median(oursMs), 'f', 1) << " bare " << QString::number(median(bareMs), 'f', 1) << '\n';
    return 0;
}
