// The writer of the crash trials: opens a database and repeats one of the
// windows' writes through the same library functions until it is killed,
// printing a line after every write that committed. The favourite writer
// presses the star on and off, so every other write prunes a path.
//
//   crash_writer note|favourite|handin|answer <db> <key>

#include "collections/CollectionStore.h"
#include "crash/CrashWrites.h"
#include "exam/Scoring.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "study/Review.h"

#include <QCoreApplication>
#include <QList>

#include <cstdio>

namespace {

QList<qint64> chapters(store::Database &db)
{
    QList<qint64> out;
    store::Statement st = db.prepare(crashtrials::chapterQuery());
    while (st.next())
        out << st.integer(0);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: crash_writer note|favourite|handin|answer <db> <key>\n");
        return 2;
    }
    const QString mode = args.at(1);
    try {
        store::Database db;
        db.open(args.at(2), args.at(3));
        const QList<qint64> trees = chapters(db);
        if (trees.isEmpty() && mode != QLatin1String("handin")) {
            std::fprintf(stderr, "crash_writer: the bank has no single-answer chapter\n");
            return 1;
        }
        const study::ScheduleRules rules;
        const study::BookWriter book = collections::FileInWrongBook;
        crashtrials::say(crashtrials::kReady);
        qint64 previousTree = 0;
        for (qint64 seq = 0;; ++seq) {
            const qint64 tree = trees.isEmpty() ? 0 : trees.at(static_cast<qsizetype>(seq % trees.size()));
            if (mode == QLatin1String("note"))
                collections::SaveStudyNote(db, crashtrials::levelIdOf(seq), 1, tree, crashtrials::noteText(seq));
            else if (mode == QLatin1String("favourite") && seq % 2 == 0)
                collections::CollectQuestion(db, store::CollectKind::Favourite, crashtrials::levelIdOf(seq), 1, tree);
            else if (mode == QLatin1String("favourite")) // the star pressed again: off, and its path pruned
                collections::RemoveFavourite(db, crashtrials::levelIdOf(seq - 1), previousTree);
            else if (mode == QLatin1String("handin"))
                exam::scorePaper(db, &collections::CollectQuestion, 0);
            else if (mode == QLatin1String("answer")) {
                const crashtrials::AnswerWrite w = crashtrials::answerWrite(seq);
                study::AnswerRecord a;
                a.levelId = w.levelId;
                a.levelType = 1;
                a.treeId = tree;
                a.answer = w.right ? QStringLiteral("B") : QStringLiteral("A");
                a.right = w.right;
                a.seconds = 5;
                a.at = crashtrials::answerStart().addSecs(w.hoursAfterStart * 3600);
                study::recordAnswer(db, a, rules, book);
            }
            else {
                std::fprintf(stderr, "crash_writer: unknown writer %s\n", qPrintable(mode));
                return 2;
            }
            previousTree = tree;
            crashtrials::say(QByteArray(crashtrials::kDone) + ' ' + QByteArray::number(seq));
        }
    } catch (const store::DbError &e) {
        std::fprintf(stderr, "crash_writer: %s\n", qPrintable(e.message()));
        return 1;
    }
}
