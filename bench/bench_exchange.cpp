// Import and export of a teacher's sheet at the scale of a whole bank, each
// against a floor measured in the same run, with 100,000 single-answer
// questions of five options in 200 chapters:
//
// - import_xlsx: from the .xlsx file to the questions in the bank (reading
//   the workbook, checking every row, planning the chapters, writing the
//   rows and the search index's mark that they lack their documents in one
//   transaction), against inserting the same question and option rows,
//   already in memory, with prepared statements in one transaction. The
//   documents, which the program adds after the commit on a thread of its
//   own, are timed apart and printed with the settings.
// - export_xlsx: from the bank to the .xlsx file, against reading the same
//   rows with one query per table.
//
// The bank is an empty one with the schema and the search index; every run
// starts from a fresh copy of it (the copy is not timed). Sides alternate
// which goes first; the first run of each only warms up. The ratio is the
// median of the runs' ratios; the values are medians.
//
// Prints the settings, then last:
//   import_xlsx ratio <ours/floor> ours <ms> floor <ms>
//   export_xlsx ratio <ours/floor> ours <ms> floor <ms>
//
//   bench_exchange [--runs N]

#include "BenchSupport.h"

#include "collections/SearchIndex.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using bench::elapsedMs;
using bench::key;
using bench::median;
using bench::optionValue;

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kQuestions = 100000;
constexpr int kChapters = 200;
constexpr int kOptions = 5;

std::vector<exchange::Item> makeItems()
{
    std::vector<exchange::Item> items;
    items.reserve(kQuestions);
    for (int i = 0; i < kQuestions; ++i) {
        exchange::Item item;
        item.kind = exchange::ItemKind::Single;
        item.chapter = {QStringLiteral("药理学"), QStringLiteral("第%1章　合成章节").arg(i % kChapters + 1)};
        exchange::Question q;
        q.stem = QStringLiteral("<p>第%1题：关于药物作用机制与临床应用，下列说法正确的是（合成题干）</p>").arg(i);
        for (int o = 0; o < kOptions; ++o)
            q.options << QStringLiteral("选项%1：某药物%2的特点描述").arg(o).arg(i * 7 + o);
        q.answer = QString(exchange::optionLetter(i % kOptions));
        q.explain = QStringLiteral("<p>解析%1：说明正确选项的理由。</p>").arg(i);
        item.questions.push_back(std::move(q));
        items.push_back(std::move(item));
    }
    return items;
}

// An empty bank: the schema, one top node and the search index.
void makeEmptyBank(const QString &path)
{
    store::Database db;
    db.open(path, key(), store::Database::OpenMode::CreateIfMissing);
    store::createSchema(db);
    db.exec(QStringLiteral("insert into ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, LEVEL_TYPE, "
                           "SUBJECT_ID) values (1, -1, '医药中级', 1, 0, 1)"));
    collections::buildSearchIndex(db);
}

void freshCopy(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

struct ImportTimes {
    double ms = -1;        // until the questions are committed
    double catchUpMs = -1; // their index documents added after the commit
};

ImportTimes importOurs(const QString &bank, const QString &sheet)
{
    store::Database db;
    db.open(bank, key());
    QElapsedTimer t;
    t.start();
    const exchange::ImportSet set = exchange::readImportFile(sheet);
    const exchange::ImportPlan plan = exchange::planImport(db, set);
    exchange::ImportHooks hooks;
    collections::SearchIndexAdditions index;
    hooks.rowWritten = std::bind_front(&collections::SearchIndexAdditions::add, &index);
    const exchange::ImportResult r = exchange::writeImport(db, plan, hooks);
    ImportTimes times;
    times.ms = elapsedMs(t);
    if (r.questions != kQuestions)
        return {};
    t.restart();
    if (!collections::catchUpSearchIndex(db) || !collections::searchIndexCurrent(db))
        return {};
    times.catchUpMs = elapsedMs(t);
    return times;
}

double importFloor(const QString &bank, const std::vector<exchange::Item> &items)
{
    store::Database db;
    db.open(bank, key());
    QElapsedTimer t;
    t.start();
    store::Transaction tx(db);
    store::Statement level = db.prepare(QStringLiteral("insert into ICOM_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, "
                                                       "LEVEL_VALUE, EXPLAIN_VALUE, CONFIG_ID, SUBJECT_ID) values (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    store::Statement option = db.prepare(QStringLiteral("insert into ICOM_RADIO_QUESTION_TABLE (QUESTION_ID, LEVEL_ID, "
                                                        "QUESTION_CODE, QUESTION_VALUE, IF_RIGHT) values (?1, ?2, ?3, ?4, ?5)"));
    qint64 optionId = 1;
    for (int i = 0; i < kQuestions; ++i) {
        const exchange::Question &q = items[static_cast<std::size_t>(i)].questions.front();
        level.reset();
        level.bindAll(qint64(i + 1), qint64(i % kChapters + 2), qint64(i / kChapters + 1), q.stem, q.explain, qint64(101), qint64(1));
        level.run();
        for (int o = 0; o < kOptions; ++o) {
            option.reset();
            const QChar letter = exchange::optionLetter(o);
            option.bindAll(optionId++, qint64(i + 1), QString(letter), q.options.at(o), q.answer.contains(letter) ? 1 : 0);
            option.run();
        }
    }
    tx.commit();
    return elapsedMs(t);
}

double exportOurs(store::Database &db, const QString &out)
{
    QElapsedTimer t;
    t.start();
    const exchange::ExportResult r = exchange::exportItems(db, {}, exchange::ExportFormat::Xlsx, out);
    const double ms = elapsedMs(t);
    return r.questions == kQuestions ? ms : -1;
}

double exportFloor(store::Database &db)
{
    QElapsedTimer t;
    t.start();
    qint64 characters = 0;
    for (const char *table : {"ICOM_QUESTION_TREE_TABLE", "ICOM_RADIO_LEVEL_TABLE", "ICOM_CHECK_LEVEL_TABLE", "ICOM_ALL_LEVEL_TABLE",
                              "ICOM_EXERCISE_LEVEL_TABLE", "ICOM_B_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE",
                              "ICOM_CHECK_QUESTION_TABLE", "ICOM_ALL_QUESTION_TABLE", "ICOM_EXERCISE_QUESTION_TABLE"}) {
        store::Statement st = db.prepare(QStringLiteral("select * from %1").arg(QLatin1String(table)));
        while (st.next())
            for (int c = 0; c < st.columnCount(); ++c)
                characters += st.text(c).size();
    }
    const double ms = elapsedMs(t);
    return characters > 0 ? ms : -1;
}

struct Sample {
    std::vector<double> ours, floor, ratios;
};

void report(QTextStream &out, const char *name, const Sample &s)
{
    out << name << " ratio " << QString::number(median(s.ratios), 'f', 2) << " ours " << QString::number(median(s.ours), 'f', 1)
        << " floor " << QString::number(median(s.floor), 'f', 1) << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool ok = true;
    const QString runsText = optionValue(args, QStringLiteral("--runs"));
    const int runs = runsText.isEmpty() ? kDefaultRuns : runsText.toInt(&ok);
    if (!ok || runs < 1) {
        err << "usage: bench_exchange [--runs N]\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.db3"));
    const QString work = dir.filePath(QStringLiteral("work.db3"));
    const QString sheet = dir.filePath(QStringLiteral("bank.xlsx"));
    const QString exported = dir.filePath(QStringLiteral("out.xlsx"));
    try {
        const std::vector<exchange::Item> items = makeItems();
        makeEmptyBank(empty);
        exchange::writeXlsx(items, sheet);
        out << "bench_exchange: " << kQuestions << " single-answer questions of " << kOptions << " options in " << kChapters
            << " chapters; sheet " << QFileInfo(sheet).size() / 1024 << " kB; " << runs << " runs after a warm-up\n";
        out.flush();

        Sample imports;
        std::vector<double> catchUps;
        for (int run = 0; run <= runs; ++run) {
            ImportTimes ours;
            double floor = 0;
            for (int side = 0; side < 2; ++side) {
                freshCopy(empty, work);
                if ((side == 0) == (run % 2 == 0))
                    ours = importOurs(work, sheet);
                else
                    floor = importFloor(work, items);
            }
            if (ours.ms < 0 || ours.catchUpMs < 0) {
                err << "bench_exchange: the import did not write every question or their index\n";
                return 1;
            }
            if (run > 0) {
                imports.ours.push_back(ours.ms);
                imports.floor.push_back(floor);
                imports.ratios.push_back(ours.ms / floor);
                catchUps.push_back(ours.catchUpMs);
            }
        }
        out << "search index after the import (its own thread in the program; the search scans until done): "
            << QString::number(median(catchUps), 'f', 1) << " ms\n";

        // The bank as the import left it, exported again and again.
        freshCopy(empty, work);
        if (importOurs(work, sheet).ms < 0) {
            err << "bench_exchange: the import did not write every question\n";
            return 1;
        }
        store::Database db;
        db.open(work, key());
        Sample exports;
        for (int run = 0; run <= runs; ++run) {
            double ours = 0;
            double floor = 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (run % 2 == 0))
                    ours = exportOurs(db, exported);
                else
                    floor = exportFloor(db);
            }
            if (ours < 0 || floor < 0) {
                err << "bench_exchange: the export did not write every question\n";
                return 1;
            }
            if (run > 0) {
                exports.ours.push_back(ours);
                exports.floor.push_back(floor);
                exports.ratios.push_back(ours / floor);
            }
        }
        report(out, "import_xlsx", imports);
        report(out, "export_xlsx", exports);
    } catch (const std::exception &e) {
        err << "bench_exchange: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
