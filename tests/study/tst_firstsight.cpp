#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/BankQuestions.h"
#include "study/FirstSight.h"
#include "study/MemoryWeights.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace study;
using testsupport::Question;

namespace {

const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
constexpr qint32 kDay0 = 2461042;

QList<testsupport::Option> optionsOf(qint64 id, int count)
{
    QList<testsupport::Option> out;
    for (int i = 0; i < count; ++i)
        out.append({id * 10 + i, QString(QChar(u'A' + i)), QStringLiteral("选项")});
    return out;
}

} // namespace

// What a question never answered is likely to get right, and the bank's
// questions as the memory model sees them.
class TestFirstSight : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    store::Database m_db;

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::createDatabase(m_db, m_dir.filePath(QStringLiteral("bank.db3")), kKey);
        testsupport::BankBuilder b(m_db);
        b.node(1, -1, QStringLiteral("药学"), 1, 0)
            .node(101, 1, QStringLiteral("药理 一"), 1, store::NodeKind::Single)
            .node(102, 1, QStringLiteral("药理 二"), 2, store::NodeKind::Single)
            .node(103, 1, QStringLiteral("多选"), 3, store::NodeKind::Multiple)
            .node(104, 1, QStringLiteral("病例"), 4, store::NodeKind::CaseGroup)
            .node(105, 1, QStringLiteral("配伍"), 5, store::NodeKind::SharedOption);
        for (int i = 0; i < 30; ++i)
            b.single(Question(1000 + i, 101, i + 1, QStringLiteral("题")), optionsOf(1000 + i, 4), QStringLiteral("A"));
        b.single(Question(2000, 102, 1, QStringLiteral("题")), optionsOf(2000, 5), QStringLiteral("B"))
            .single(Question(2001, 102, 2, QStringLiteral("题")), optionsOf(2001, 5), QStringLiteral("B"))
            .multiple(Question(3000, 103, 1, QStringLiteral("题")), optionsOf(3000, 4), QStringLiteral("AC"))
            .caseRow(Question(4000, 104, 1, QStringLiteral("病例分析")).group().rowKind(store::CaseRowKind::CaseAnalysis))
            .caseRow(Question(4001, 104, 2, QStringLiteral("治疗")).under(4000).rowKind(store::CaseRowKind::CaseAnalysis),
                     optionsOf(4001, 5), QStringLiteral("AB"))
            .caseRow(Question(4100, 104, 3, QStringLiteral("共用题干")).group().rowKind(store::CaseRowKind::SharedStem))
            .caseRow(Question(4101, 104, 4, QStringLiteral("首选")).under(4100).rowKind(store::CaseRowKind::SharedStem),
                     optionsOf(4101, 3), QStringLiteral("C"))
            .sharedOption(Question(5000, 105, 1, QStringLiteral("A..F")).group().letters(6))
            .sharedOption(Question(5001, 105, 2, QStringLiteral("首选")).under(5000).answer(QStringLiteral("D")));
    }

    // Each question with its form and guess; group rows are no questions.
    void bankQuestions_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("tree");
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("guess");
        QTest::newRow("single of four") << qint64(1007) << 1 << qint64(101) << 4 << 0.25;
        QTest::newRow("single of five") << qint64(2001) << 1 << qint64(102) << 5 << 0.2;
        QTest::newRow("multiple of four") << qint64(3000) << 2 << qint64(103) << 4 << 1.0 / 15;
        QTest::newRow("case analysis: any set") << qint64(4001) << 3 << qint64(104) << 5 << 1.0 / 31;
        QTest::newRow("shared stem: one") << qint64(4101) << 3 << qint64(104) << 3 << 1.0 / 3;
        QTest::newRow("option list of six") << qint64(5001) << 8 << qint64(105) << 6 << 1.0 / 6;
    }
    void bankQuestions()
    {
        QFETCH(qint64, id);
        QFETCH(int, kind);
        QFETCH(qint64, tree);
        QFETCH(int, options);
        QFETCH(double, guess);
        const std::vector<BankQuestion> bank = readBankQuestions(m_db);
        QCOMPARE(bank.size(), std::size_t(36));
        const auto it = std::find_if(bank.begin(), bank.end(), [&](const BankQuestion &q) { return q.key == ItemKey{id, kind}; });
        QVERIFY(it != bank.end());
        QCOMPARE(it->treeId, tree);
        QCOMPARE(it->options, options);
        QCOMPARE(it->guess, guess);
        for (const qint64 group : {4000, 4100, 5000})
            QVERIFY(std::none_of(bank.begin(), bank.end(), [group](const BankQuestion &q) { return q.key.levelId == group; }));
    }

    // A chapter's first answers count by how many there are: many carry
    // their own rate, one is drawn most of the way to the kind's, none is
    // the kind's; a kind with none is even. Later answers and questions the
    // bank lost do not count, and no chance is ever 0.
    void firstSight_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("tree");
        QTest::addColumn<double>("chance");
        // Kind 1: 27 of 30 in chapter 101 and 0 of 1 in 102, so 27 of 31,
        // drawn by two answers to one half: 28 / 33.
        const double kind1 = 28.0 / 33.0;
        QTest::newRow("many answers: near its own 0.9") << 1 << qint64(101) << (27 + 10 * kind1) / 40;
        QTest::newRow("one wrong answer: near the kind") << 1 << qint64(102) << 10 * kind1 / 11;
        QTest::newRow("no answers in the chapter") << 1 << qint64(199) << kind1;
        QTest::newRow("no answers of the kind") << 2 << qint64(103) << 0.5;
        // Kind 8: its one answer wrong: (0 + 2·0.5) / 3, then 10 of it in 11.
        QTest::newRow("all wrong, never 0") << 8 << qint64(105) << (10.0 / 3) / 11;
    }
    void firstSight()
    {
        QFETCH(int, kind);
        QFETCH(qint64, tree);
        QFETCH(double, chance);
        std::vector<LoggedAnswer> log;
        for (int i = 0; i < 30; ++i)
            log.push_back({ItemKey{1000 + i, 1}, kDay0, i >= 3});
        log.push_back({ItemKey{2000, 1}, kDay0, false});
        log.push_back({ItemKey{2000, 1}, kDay0 + 3, true}); // a second answer: not a first sight
        log.push_back({ItemKey{5001, 8}, kDay0, false});
        log.push_back({ItemKey{9999, 1}, kDay0, true}); // not in the bank
        const ReviewHistory h = historyOf(log);
        const std::vector<BankQuestion> bank = readBankQuestions(m_db);
        const FirstSight f(h, bank);
        QVERIFY2(std::abs(f.chance(kind, tree) - chance) < 1e-12, qPrintable(QString::number(f.chance(kind, tree))));
        QVERIFY(f.chance(kind, tree) > 0.0);
        QCOMPARE(f.chapter(101).answers, 30);
        QCOMPARE(f.chapter(102).answers, 1);

        // Guesses of the answered questions: the bank's, else the kind's.
        const std::vector<double> guess = guessesFor(h, bank);
        QCOMPARE(guess[static_cast<std::size_t>(h.indexOf(ItemKey{5001, 8}))], 1.0 / 6);
        QCOMPARE(guess[static_cast<std::size_t>(h.indexOf(ItemKey{9999, 1}))], 0.2);
    }

    // Fit again once there are enough recall answers, then at each fifth more.
    void fitDue_data()
    {
        QTest::addColumn<qint64>("answers");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint64>("keptAnswers");
        QTest::addColumn<bool>("due");
        QTest::newRow("too few") << qint64(399) << false << qint64(0) << false;
        QTest::newRow("enough, never fitted") << qint64(400) << false << qint64(0) << true;
        QTest::newRow("grown by less than a fifth") << qint64(599) << true << qint64(500) << false;
        QTest::newRow("grown by a fifth") << qint64(600) << true << qint64(500) << true;
    }
    void fitDue()
    {
        QFETCH(qint64, answers);
        QFETCH(bool, kept);
        QFETCH(qint64, keptAnswers);
        QFETCH(bool, due);
        KeptWeights k;
        k.present = kept;
        k.recallAnswers = keptAnswers;
        if (kept)
            k.fit = fsrs::kDefaultWeights;
        QCOMPARE(study::fitDue(answers, k), due);
    }

    // The weights in use come back as kept; a database without a fit uses
    // the defaults.
    void weightsAreKept()
    {
        store::Database db;
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("kept.db3")), kKey);
        QVERIFY(!keptWeights(db).present);
        QCOMPARE(keptWeights(db).inUse, fsrs::kDefaultWeights);

        fsrs::FitReport r;
        r.outcome = fsrs::FitOutcome::Fitted;
        r.fitted = fsrs::kDefaultWeights;
        r.fitted[20] = 0.3;
        r.fitted[0] = 0.123456789012345;
        r.inUse = r.fitted;
        r.recallAnswers = 812;
        r.defaults.logLoss = 0.35;
        r.fit.logLoss = 0.31;
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 30));
        keepFit(db, r, at);
        const KeptWeights k = keptWeights(db);
        QVERIFY(k.present);
        QVERIFY(k.fitted);
        QCOMPARE(k.inUse, r.fitted);
        QCOMPARE(k.fit, std::optional(r.fitted));
        QCOMPARE(k.recallAnswers, 812);
        QCOMPARE(k.fitLogLoss, 0.31);
        QCOMPARE(k.at, at);

        // A row not of 21 numbers is no fit: the defaults, and due again.
        db.exec(QStringLiteral("update ZT_STUDY_WEIGHTS set WEIGHTS = '1 2 3'"));
        QVERIFY(!keptWeights(db).present);
        QCOMPARE(keptWeights(db).inUse, fsrs::kDefaultWeights);
        QCOMPARE(weightsFromText(QStringLiteral("0.2 x")), std::nullopt);
    }

    // The last schema step makes the weights' table: a database one step
    // behind reads the defaults without making it, and gets it when opened
    // for use.
    void theWeightsStepMakesTheTable()
    {
        store::Database db;
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("behind.db3")), kKey);
        const QString table = QStringLiteral("ZT_STUDY_WEIGHTS");
        QVERIFY(db.tableExists(table));
        // Back to the version before the step that makes the table.
        const int weightsStep = testsupport::schemaStepMaking(table);
        QVERIFY(weightsStep > 0);
        testsupport::rewindSchema(db, weightsStep - 1);
        QCOMPARE(keptWeights(db).inUse, fsrs::kDefaultWeights);
        QVERIFY(!db.tableExists(table));
        QVERIFY(store::upgradeSchema(db));
        QVERIFY(db.tableExists(table));
        QCOMPARE(store::schemaVersion(db), store::currentSchemaVersion());
        fsrs::FitReport r;
        r.recallAnswers = 120;
        keepFit(db, r, QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        QCOMPARE(keptWeights(db).recallAnswers, 120);
        QVERIFY(!keptWeights(db).fitted);
    }
};

QTEST_GUILESS_MAIN(TestFirstSight)
#include "tst_firstsight.moc"
