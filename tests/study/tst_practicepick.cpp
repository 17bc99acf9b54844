#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/PracticePick.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>

using namespace study;
using testsupport::Question;

namespace {

using Items = std::vector<PracticeItem>;

// Items of kind 1, 2, 3 or 8 written "id:kind".
Items itemsOf(std::initializer_list<const char *> words)
{
    Items out;
    for (const char *w : words) {
        const QStringList parts = QString::fromLatin1(w).split(QLatin1Char(':'));
        out.push_back(PracticeItem{parts.at(0).toLongLong(), parts.at(1).toInt()});
    }
    return out;
}

QString textOf(const Items &items)
{
    QStringList words;
    for (const PracticeItem &i : items)
        words << QStringLiteral("%1:%2").arg(i.levelId).arg(i.levelType);
    return words.join(QLatin1Char(' '));
}

// Two subjects. In syllabus order (ORDERNUMBER, not ids):
//   100 药理学: 111 single 1102 1101 1103..1106 (LEVEL_CODE order), 112 multiple 1201 1202
//   200 药剂学: 213 single 2131..2135, 211 case groups 3001 (shared stem: 3002 3003) and
//               3010 (case: 3011 3012), 212 shared options 8001 (8002 8003)
// The log, in the order given:
//   1101 right then wrong; 1102 wrong then right; 1103..1105 right (111: 4 of 5 last right)
//   1201 wrong (112: one answered, too few to be weak)
//   2131 right, 2132 wrong, 2133 wrong, 2134 right, 2135 wrong (213: 2 of 5, the weakest)
//   3002 right, 3011 right, 3012 wrong under the exam's case type 7; 8002 wrong
// Book: 1102, 3003 (a sub-question), 8003; favourites: 1201, 2131, 8001 (a group row).
void fillBank(store::Database &db)
{
    using store::NodeKind::CaseGroup;
    using store::NodeKind::Multiple;
    using store::NodeKind::SharedOption;
    using store::NodeKind::Single;
    store::upgradeSchema(db);
    testsupport::BankBuilder b(db);
    b.node(100, -1, QStringLiteral("药理学"), 1, 0)
        .node(111, 100, QStringLiteral("总论"), 1, Single)
        .node(112, 100, QStringLiteral("药动学"), 2, Multiple)
        .node(200, -1, QStringLiteral("药剂学"), 2, 0)
        .node(211, 200, QStringLiteral("案例"), 2, CaseGroup)
        .node(212, 200, QStringLiteral("配伍"), 3, SharedOption)
        .node(213, 200, QStringLiteral("制剂"), 1, Single);
    const auto single = [&b](qint64 id, qint64 tree, qint64 code) {
        b.single(Question(id, tree, code, QStringLiteral("题")), testsupport::letteredOptions(id, 5), QStringLiteral("A"));
    };
    single(1101, 111, 2);
    single(1102, 111, 1);
    for (int i = 3; i <= 6; ++i)
        single(1100 + i, 111, i);
    for (int i = 1; i <= 2; ++i)
        b.multiple(Question(1200 + i, 112, i, QStringLiteral("题")), testsupport::letteredOptions(1200 + i, 5),
                   QStringLiteral("AB"));
    for (int i = 1; i <= 5; ++i)
        single(2130 + i, 213, i);
    b.caseRow(Question(3001, 211, 1, QStringLiteral("共用题干")).group().rowKind(store::CaseRowKind::SharedStem))
        .caseRow(Question(3002, 211, 2, QStringLiteral("一")).under(3001).rowKind(0), testsupport::letteredOptions(3002, 5),
                 QStringLiteral("A"))
        .caseRow(Question(3003, 211, 3, QStringLiteral("二")).under(3001).rowKind(0), testsupport::letteredOptions(3003, 5),
                 QStringLiteral("A"))
        .caseRow(Question(3010, 211, 4, QStringLiteral("案例")).group().rowKind(store::CaseRowKind::CaseAnalysis))
        .caseRow(Question(3011, 211, 5, QStringLiteral("一")).under(3010).rowKind(1), testsupport::letteredOptions(3011, 6),
                 QStringLiteral("AC"))
        .caseRow(Question(3012, 211, 6, QStringLiteral("二")).under(3010).rowKind(1), testsupport::letteredOptions(3012, 6),
                 QStringLiteral("B"));
    b.sharedOption(Question(8001, 212, 1, QStringLiteral("A..E")).group().letters(5))
        .sharedOption(Question(8002, 212, 2, QStringLiteral("一")).under(8001).answer(QStringLiteral("B")))
        .sharedOption(Question(8003, 212, 3, QStringLiteral("二")).under(8001).answer(QStringLiteral("C")));

    store::Statement log = db.prepare(
        QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, "
                       "SECONDS, SOURCE) values (?1, ?2, '2026-12-01T09:00:00', '2026-12-01', 'A', ?3, 20, 'practice')"));
    const std::initializer_list<std::array<qint64, 3>> answers{
        {1101, 1, 1}, {1101, 1, 0}, {1102, 1, 0}, {1102, 1, 1}, {1103, 1, 1}, {1104, 1, 1}, {1105, 1, 1},
        {1201, 2, 0}, {2131, 1, 1}, {2132, 1, 0}, {2133, 1, 0}, {2134, 1, 1}, {2135, 1, 0}, {3002, 3, 1},
        {3011, 3, 1}, {3012, 7, 0}, {8002, 8, 0}};
    for (const auto &[id, type, right] : answers) {
        log.bindAll(id, type, right).run();
        log.reset();
    }
    b.collect(1102, 1, 111, store::CollectKind::WrongBook)
        .collect(3003, 3, 211, store::CollectKind::WrongBook)
        .collect(8003, 8, 212, store::CollectKind::WrongBook)
        .collect(1201, 2, 112, store::CollectKind::Favourite)
        .collect(2131, 1, 213, store::CollectKind::Favourite)
        .collect(8001, 8, 212, store::CollectKind::Favourite)
        // A note is no favourite.
        .collect(1103, 1, 111, store::CollectKind::StudyNote);
}

PracticeSettings syllabusSettings(PracticePool pool, int count = 100)
{
    PracticeSettings s;
    s.pool = pool;
    s.count = count;
    s.order = PracticeOrder::Syllabus;
    return s;
}

} // namespace

class TestPracticePick : public QObject {
    Q_OBJECT

    testsupport::ScratchDatabase m_bank;

    Items pick(const PracticeSettings &s) { return pickPractice(m_bank.db, s); }

private Q_SLOTS:
    void initTestCase() { fillBank(m_bank.db); }

    // Each pool over the whole bank, every kind, in syllabus order: the
    // exact items. A group is in when any of its sub-questions is, named by
    // its group row under its chapter's kind.
    void pools_data()
    {
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, PracticePool pool, int count, const Items &items) {
            QTest::newRow(name) << static_cast<int>(pool) << count << textOf(items);
        };
        // 3001: 3003 never answered; 8001: 8003 never answered; 3010: both answered.
        row("never", PracticePool::Never, 100, itemsOf({"1106:1", "1202:2", "3001:3", "8001:8"}));
        // 3012 wrong under the exam's type 7 is the case question of 3010.
        row("wrong", PracticePool::Wrong, 100,
            itemsOf({"1102:1", "1101:1", "1201:2", "2132:1", "2133:1", "2135:1", "3010:3", "8001:8"}));
        // 1102 was wrong first and right last: out; 1101 the other way: in.
        row("lastwrong", PracticePool::LastWrong, 100,
            itemsOf({"1101:1", "1201:2", "2132:1", "2133:1", "2135:1", "3010:3", "8001:8"}));
        row("book", PracticePool::Book, 100, itemsOf({"1102:1", "3001:3", "8001:8"}));
        row("favourites", PracticePool::Favourites, 100, itemsOf({"1201:2", "2131:1", "8001:8"}));
        // 213 (2 of 5 right) is the weakest; 112 (0 of 1) has too few
        // answers to count. Five items fill a set of five from 213 alone;
        // a set of twenty takes 111 (4 of 5) as well.
        row("weak of 5", PracticePool::Weak, 5, itemsOf({"2131:1", "2132:1", "2133:1", "2134:1", "2135:1"}));
        row("weak of 20", PracticePool::Weak, 20,
            itemsOf({"1102:1", "1101:1", "1103:1", "1104:1", "1105:1", "1106:1", "2131:1", "2132:1", "2133:1",
                     "2134:1", "2135:1"}));
        row("all", PracticePool::All, 100,
            itemsOf({"1102:1", "1101:1", "1103:1", "1104:1", "1105:1", "1106:1", "1201:2", "1202:2", "2131:1",
                     "2132:1", "2133:1", "2134:1", "2135:1", "3001:3", "3010:3", "8001:8"}));
        // Count above the pool: the whole pool, no more.
        row("book of 20", PracticePool::Book, 20, itemsOf({"1102:1", "3001:3", "8001:8"}));
        // Syllabus order takes the first of the pool.
        row("all of 3", PracticePool::All, 3, itemsOf({"1102:1", "1101:1", "1103:1"}));
    }
    void pools()
    {
        QFETCH(int, pool);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(textOf(pick(syllabusSettings(static_cast<PracticePool>(pool), count))), expected);
    }

    // A subject stands for all its chapters; chapters of both subjects mix;
    // kinds narrow what is left; a node the tree lacks is refused.
    void scopeAndKinds_data()
    {
        QTest::addColumn<QList<qint64>>("scope");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subject")
            << QList<qint64>{200} << QList<int>{}
            << textOf(itemsOf({"2131:1", "2132:1", "2133:1", "2134:1", "2135:1", "3001:3", "3010:3", "8001:8"}));
        QTest::newRow("chapters") << QList<qint64>{211, 112} << QList<int>{}
                                  << textOf(itemsOf({"1201:2", "1202:2", "3001:3", "3010:3"}));
        QTest::newRow("subject and a chapter of another")
            << QList<qint64>{112, 200} << QList<int>{8, 2}
            << textOf(itemsOf({"1201:2", "1202:2", "8001:8"}));
        QTest::newRow("kinds") << QList<qint64>{} << QList<int>{3} << textOf(itemsOf({"3001:3", "3010:3"}));
        QTest::newRow("kinds outside the scope") << QList<qint64>{100} << QList<int>{3, 8} << QString();
    }
    void scopeAndKinds()
    {
        QFETCH(QList<qint64>, scope);
        QFETCH(QList<int>, kinds);
        QFETCH(QString, expected);
        PracticeSettings s = syllabusSettings(PracticePool::All);
        s.scope.assign(scope.begin(), scope.end());
        s.kinds.assign(kinds.begin(), kinds.end());
        QCOMPARE(textOf(pick(s)), expected);
    }

    void badSettingsAreRefused()
    {
        PracticeSettings s = syllabusSettings(PracticePool::All);
        s.scope = {999};
        QVERIFY_THROWS_EXCEPTION(PracticeError, pick(s));
        s = syllabusSettings(PracticePool::All);
        s.kinds = {6};
        QVERIFY_THROWS_EXCEPTION(PracticeError, pick(s));
        s = syllabusSettings(PracticePool::All, 0);
        QVERIFY_THROWS_EXCEPTION(PracticeError, pick(s));
    }

    // A group of four sub-questions counts once: two groups fill a set of
    // two, and no sub-question is ever an item of its own.
    void groupCountsOnceAndComesWhole()
    {
        PracticeSettings s;
        s.pool = PracticePool::All;
        s.scope = {211};
        s.count = 2;
        for (const quint64 seed : {1ULL, 2ULL, 3ULL}) {
            s.seed = seed;
            Items got = pick(s);
            std::sort(got.begin(), got.end(), [](const PracticeItem &a, const PracticeItem &b) {
                return a.levelId < b.levelId;
            });
            QCOMPARE(textOf(got), QStringLiteral("3001:3 3010:3"));
        }
        s.scope = {};
        s.count = 100;
        for (const PracticeItem &i : pick(s))
            QVERIFY2(!QList<qint64>({3002, 3003, 3011, 3012, 8002, 8003}).contains(i.levelId),
                     qPrintable(QString::number(i.levelId)));
    }

    // The same seed picks the same set in the same order; another seed
    // shuffles otherwise; a random set is drawn from the whole pool, not
    // its syllabus head.
    void seededOrder()
    {
        PracticeSettings s;
        s.pool = PracticePool::All;
        s.count = 100;
        s.seed = 7;
        const Items first = pick(s);
        QCOMPARE(textOf(pick(s)), textOf(first));
        s.seed = 8;
        const Items other = pick(s);
        QVERIFY(textOf(other) != textOf(first));
        // Both are the whole pool of sixteen, each item once.
        Items a = first;
        Items b = other;
        const auto byId = [](const PracticeItem &x, const PracticeItem &y) { return x.levelId < y.levelId; };
        std::sort(a.begin(), a.end(), byId);
        std::sort(b.begin(), b.end(), byId);
        QCOMPARE(a.size(), std::size_t(16));
        QCOMPARE(textOf(a), textOf(b));
        QVERIFY(std::adjacent_find(a.begin(), a.end()) == a.end());
        QVERIFY(textOf(first) != textOf(pick(syllabusSettings(PracticePool::All))));

        // Sets of five over many seeds reach past the first five of the syllabus.
        QSet<qint64> seen;
        s.count = 5;
        for (quint64 seed = 1; seed <= 20; ++seed) {
            s.seed = seed;
            const Items got = pick(s);
            QCOMPARE(got.size(), std::size_t(5));
            for (const PracticeItem &i : got)
                seen.insert(i.levelId);
        }
        QCOMPARE(seen.size(), 16);
    }
};

QTEST_GUILESS_MAIN(TestPracticePick)
#include "tst_practicepick.moc"
