// The exam writer of the crash trials: the real exam window on a database,
// answering question after question from the keyboard as a candidate would,
// until it is killed. It takes up the exam a previous run left, so every run
// after the first goes through the start that follows a crash.
//
//   crash_exam <db> <key>
//
// Prints "ready" once a page is up, "stored <n> <answer>" after the window
// has stored an answer (and shows it), and "time <seconds left>" four times a
// second of its own time (five times faster than the wall's).

#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "crash/CrashWrites.h"
#include "exam/ExamSession.h"
#include "exam/ExamWindow.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "store/Database.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pages::registerPageScheme();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: crash_exam <db> <key>\n");
        return 2;
    }
    store::Database db;
    try {
        db.open(args.at(1), args.at(2));
    } catch (const store::DbError &e) {
        std::fprintf(stderr, "crash_exam: %s\n", qPrintable(e.message()));
        return 1;
    }
    exam::ExamServices services;
    services.collect = &collections::CollectQuestion;
    const bool resume = exam::unfinishedSession(db).has_value();
    auto *w = new exam::TFrm_PeopleMachineMain(
        db, services, nullptr,
        resume ? exam::TFrm_PeopleMachineMain::Start::Resume : exam::TFrm_PeopleMachineMain::Start::NewPaper);
    w->resize(1024, 700);
    w->show();
    QObject::connect(w, &exam::TFrm_PeopleMachineMain::answerStored, [](int n, const QString &answer) {
        crashtrials::say(QByteArrayLiteral("stored ") + QByteArray::number(n) + ' ' + answer.toUtf8());
    });
    // Exam time runs five times as fast, so a run of a few seconds spans
    // the time between two regular writes of the time left.
    base::Clock::set(QDateTime::currentDateTime());
    QTimer fast;
    QObject::connect(&fast, &QTimer::timeout, [] { base::Clock::advance(500); });
    fast.start(100);
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [w] {
        w->tmrtime1Timer();
        crashtrials::say(QByteArrayLiteral("time ") + QByteArray::number(w->secondsLeft()));
    });
    clock.start(250);

    // Every 120 ms: a letter for the question shown, or the next question once
    // it has its answer; now and then the candidate reads for a while.
    bool ready = false;
    int reading = 0;
    bool answered = false;
    QTimer hand;
    QObject::connect(w, &exam::TFrm_PeopleMachineMain::pageShown, [&answered](int) { answered = false; });
    QObject::connect(w, &exam::TFrm_PeopleMachineMain::answerStored, [w, &answered](int n, const QString &) {
        if (n == w->shownNumber())
            answered = true;
    });
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (!w->wb1->isReady() || w->isLeavingPage() || w->shownNumber() == 0)
            return;
        if (!ready) {
            ready = true;
            crashtrials::say(crashtrials::kReady);
        }
        if (reading > 0) {
            --reading;
            return;
        }
        if (QRandomGenerator::global()->bounded(6) == 0)
            reading = 20 + QRandomGenerator::global()->bounded(40);
        if (!answered) {
            w->chooseOption(QString(QChar(u'A' + QRandomGenerator::global()->bounded(4))));
            return;
        }
        const int next = w->shownNumber() % w->cellCount() + 1;
        w->Dy_panelClick(next);
    });
    hand.start(120);
    return QApplication::exec();
}
