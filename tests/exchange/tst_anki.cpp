/*
 * Tests exchange::writeAnkiPackage by writing a question bank to a temporary folder, extracting
 * collection.anki2 from the package and reading it back as a plain SQLite file through PlainDb.
 * The builders question(), item(), singleItem() and fixture() make the input, and writeAndOpen()
 * performs the write, extract and open steps that most tests start with. Notes are addressed by
 * their position in id order, which the tests expect to follow the order of the bank. Each slot
 * checks one property of the output: package entries, schema, collection row, note type, decks,
 * note fields, cards, checksums, guids, text normalisation, refused targets, cancellation and
 * progress reports.
 */
#include "exchange/Anki.h"
#include "exchange/Zip.h"
#include "support/HostileText.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <memory>

using exchange::Item;
using exchange::ItemKind;
using exchange::Question;
using testsupport::u8;

namespace {

// The unpacked collection, read the way a review app reads it: a plain
// SQLite file, no key.
class PlainDb {
public:
    // sqlite3_open_v2 does not read the file yet, so the count query forces SQLite to read the
    // header; a keyed or non-database file fails there. On either failure the message is logged
    // first, because it must be read while the handle still exists.
    explicit PlainDb(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning() << "cannot read the collection:" << sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            // A null handle is what isOpen() reports as failure; the destructor's sqlite3_close is
            // a no-op on null.
            m_db = nullptr;
        }
    }
    ~PlainDb() { sqlite3_close(m_db); }
    // Copying is deleted so that two objects never close the same handle.
    PlainDb(const PlainDb &) = delete;
    PlainDb &operator=(const PlainDb &) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Every row of `sql`, each column as text.
    QList<QStringList> rows(const QString &sql) const
    {
        QList<QStringList> out;
        sqlite3_stmt *stmt = nullptr;
        // A length of -1 makes SQLite read up to the terminating NUL. On a bad query the result is
        // empty, so the caller's comparison fails instead of crashing.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning() << "bad query:" << sql << sqlite3_errmsg(m_db);
            return out;
        }
        // The loop ends on SQLITE_DONE and also, silently, on a step error, which leaves only the
        // rows read so far.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            // The text is fetched before the byte count, as SQLite asks; a NULL column has no text
            // and zero bytes and comes back as an empty string.
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                         sqlite3_column_bytes(stmt, i));
            out << row;
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // Keeps only the first column of each row; a row without columns contributes an empty string.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        for (const QStringList &row : rows(sql))
            out << row.value(0);
        return out;
    }
    QString value(const QString &sql) const { return column(sql).value(0, QStringLiteral("<none>")); }
    // Reads one text column of the single col row and parses it as a JSON object; text that is not
    // a JSON object gives an empty object. The name is inserted into the SQL unquoted, so it must
    // be a plain column name.
    QJsonObject json(const char *colColumn) const
    {
        return QJsonDocument::fromJson(value(QStringLiteral("SELECT %1 FROM col").arg(QLatin1String(colColumn))).toUtf8())
            .object();
    }

private:
    sqlite3 *m_db = nullptr;
};

// The explanation defaults to empty, which is how the tests express "no explanation".
Question question(const QString &stem, const QStringList &options, const QString &answer, const QString &explain = {})
{
    Question q;
    q.stem = stem;
    q.options = options;
    q.answer = answer;
    q.explain = explain;
    return q;
}

// The question list is moved in; stem, shared options and explanation default to empty for kinds
// that don't use them.
Item item(ItemKind kind, const QStringList &chapter, std::vector<Question> questions, const QString &stem = {},
          const QStringList &shared = {}, const QString &explain = {})
{
    Item it;
    it.kind = kind;
    it.chapter = chapter;
    it.questions = std::move(questions);
    it.stem = stem;
    it.sharedOptions = shared;
    it.explain = explain;
    return it;
}

// One single-choice question whose stem holds markup, an HTML entity and a picture, with answer A
// and an HTML explanation. It is note 0 and note 8 of the fixture and the starting point for the
// guid and hostile-text tests.
Item singleItem()
{
    return item(ItemKind::Single, {u8("药理学"), u8("第一章 总论")},
                {question(u8("<p>阿司匹林&amp;<b>布洛芬</b>属于<img src=\"a1.png\">哪类药</p>"),
                          {u8("解热镇痛药"), u8("抗生素"), u8("抗病毒药"), u8("抗肿瘤药")}, QStringLiteral("A"),
                          u8("<p>二者均为非甾体抗炎药。</p>"))});
}

// Every kind once, the first question again in another chapter, a
// shared-option group whose stem lists its options and a case question
// answered by its explanation alone. Its notes, in order: 0 single,
// 1 multiple, 2–3 shared options, 4–5 shared stem, 6–7 case, 8 the repeated
// single, 9 options in the stem, 10 the question without options.
std::vector<Item> fixture()
{
    // The same question again, changed only in its chapter, so that the output has two notes with
    // the same text in different places.
    Item repeated = singleItem();
    repeated.chapter = QStringList{u8("药理学"), u8("复习")};
    // A shared-option group with no sharedOptions list: its three lettered options are written in
    // the group stem, separated by ideographic spaces.
    Item listedInStem = item(ItemKind::SharedOption, {u8("药剂学")},
                             {question(u8("需要崩解的剂型"), {}, QStringLiteral("A"))},
                             u8("<p>A．片剂\u3000B．溶液剂\u3000C．栓剂</p>"));
    // letterCount is set to 3, matching the entries A to C in the stem.
    listedInStem.letterCount = 3;
    // Eight items that yield 1+1+2+2+2+1+1+1 = 11 questions, in the note order given above.
    return {
        singleItem(),
        item(ItemKind::Multiple, {u8("药理学"), u8("第二章")},
             {question(u8("下列属于β受体阻断药的是"),
                       {u8("普萘洛尔"), u8("硝苯地平"), u8("美托洛尔"), u8("阿替洛尔"), u8("卡托普利")},
                       QStringLiteral("ACD"))}),
        item(ItemKind::SharedOption, {u8("药剂学")},
             {question(u8("口服给药的剂型"), {}, QStringLiteral("A")),
              question(u8("直肠给药的剂型"), {}, QStringLiteral("C"), u8("栓剂经直肠吸收"))},
             {}, {u8("片剂"), u8("注射剂"), u8("栓剂"), u8("软膏剂"), u8("气雾剂")}),
        item(ItemKind::SharedStem, {u8("临床药物治疗学"), u8("第三章\u3000心血管")},
             {question(u8("首选药物是"), {u8("氢氯噻嗪"), u8("地高辛")}, QStringLiteral("A")),
              question(u8("应监测的指标是"), {u8("血钾"), u8("血糖"), u8("血钙")}, QStringLiteral("A"))},
             u8("患者，男，65岁，诊断为高血压。"), {}, u8("<p>老年高血压</p>")),
        item(ItemKind::Case, {u8("药学综合"), u8("案例 分析")},
             {question(u8("可能相互作用的药物"), {u8("阿司匹林"), u8("维生素C"), u8("胺碘酮"), u8("葡萄糖")},
                       QStringLiteral("AC"), u8("二者增加出血风险")),
              question(u8("应监测"), {u8("INR"), u8("血糖")}, QStringLiteral("A"))},
             u8("<p>案例：患者服用华法林…</p>")),
        repeated,
        listedInStem,
        item(ItemKind::Case, {u8("药学综合")}, {question(u8("试述用药监护要点"), {}, QString(), u8("定期监测INR"))},
             u8("<p>案例：患者长期服用华法林。</p>")),
    };
}
// Has to equal the number of questions in fixture(), 11. Tests derive from it the note and card
// counts, the due positions 1 to 11 and nextPos 12.
constexpr int kFixtureNotes = 11;

// A two-level deck name; "::" separates the levels.
const QString kDeck = QStringLiteral("中级药师::药理学");

// Writes `items` into `dir` and opens the collection the package holds;
// null (and the test failed) when either step goes wrong.
std::unique_ptr<PlainDb> writeAndOpen(const QTemporaryDir &dir, const std::vector<Item> &items,
                                      const QString &deckName = kDeck, const QString &name = QStringLiteral("deck.apkg"))
{
    // The collection is extracted next to the package as name + ".anki2", so two packages written
    // into one folder under different names don't overwrite each other's extract.
    const QString apkg = dir.filePath(name);
    // An ExchangeError from the writer or the zip reader becomes a test failure carrying its
    // message. The null return then stops the caller at QVERIFY(db).
    try {
        exchange::writeAnkiPackage(items, deckName, apkg);
        exchange::ZipReader zip(apkg);
        testsupport::writeFile(dir.filePath(name + QStringLiteral(".anki2")), zip.read(QStringLiteral("collection.anki2")));
    } catch (const exchange::ExchangeError &e) {
        QTest::qFail(qPrintable(e.message()), __FILE__, __LINE__);
        return nullptr;
    }
    // Opened only after the extract is on disk; the open fails when the bytes are not a plain
    // SQLite database.
    auto db = std::make_unique<PlainDb>(dir.filePath(name + QStringLiteral(".anki2")));
    if (!db->isOpen()) {
        QTest::qFail("the collection does not open as plain SQLite", __FILE__, __LINE__);
        return nullptr;
    }
    return db;
}

QStringList fieldsOf(const PlainDb &db, int note)
{
    return db.value(QStringLiteral("SELECT flds FROM notes ORDER BY id LIMIT 1 OFFSET %1").arg(note)).split(QChar(u'\x1f'));
}

QString indexColumns(const PlainDb &db, const QString &index)
{
    QStringList names;
    for (const QStringList &c : db.rows(QStringLiteral("PRAGMA index_info(%1)").arg(index))) // seqno cid name
        names << c.at(2);
    return names.join(u',');
}

// Lists hidden and system entries as well, without "." and "..", sorted by name, so any file left
// behind by a write shows up in the comparison.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TstAnki : public QObject {
    Q_OBJECT
private slots:
    void packageHoldsPlainCollectionAndEmptyMedia();
    void tablesAreSchemaEleven_data();
    void tablesAreSchemaEleven();
    void indexesAreSchemaEleven();
    void collectionRow();
    void noteTypeNamesFieldsAndTemplate();
    void decks_data();
    void decks();
    void noteFields_data();
    void noteFields();
    void oneNewCardPerQuestion();
    void checksumIsSha1OfSortField();
    void guidsStableAndDistinct();
    void guidFollowsQuestion_data();
    void guidFollowsQuestion();
    void hostileStem_data();
    void hostileStem();
    void refused_data();
    void refused();
    void cancelLeavesEarlierFile();
    void progressPerItem();
};

// The package must hold exactly two entries. media is the empty JSON object "{}", and the
// collection starts with the 16-byte SQLite header, including its final NUL.
void TstAnki::packageHoldsPlainCollectionAndEmptyMedia()
{
    QTemporaryDir dir;
    const QString apkg = dir.filePath(QStringLiteral("deck.apkg"));
    exchange::writeAnkiPackage(fixture(), kDeck, apkg);
    exchange::ZipReader zip(apkg);
    QStringList names = zip.names();
    // Sorted because the order of entries inside the zip is not what is being tested.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("collection.anki2"), QStringLiteral("media")}));
    QCOMPARE(zip.read(QStringLiteral("media")), QByteArray("{}"));
    // A keyed file would start with random bytes; the app reads only plain ones.
    QCOMPARE(zip.read(QStringLiteral("collection.anki2")).left(16), QByteArray("SQLite format 3\0", 16));
}

void TstAnki::tablesAreSchemaEleven_data()
{
    // name:type, "!" for not null, "*" for the primary key.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // Columns are listed in cid order, since the comparison below is order-sensitive.
    QTest::newRow("col") << "col"
                         << QStringList{"id:integer*",  "crt:integer!", "mod:integer!",  "scm:integer!", "ver:integer!",
                                        "dty:integer!", "usn:integer!", "ls:integer!",   "conf:text!",   "models:text!",
                                        "decks:text!",  "dconf:text!",  "tags:text!"};
    QTest::newRow("notes") << "notes"
                           << QStringList{"id:integer*",  "guid:text!",   "mid:integer!",  "mod:integer!",
                                          "usn:integer!", "tags:text!",   "flds:text!",    "sfld:integer!",
                                          "csum:integer!", "flags:integer!", "data:text!"};
    QTest::newRow("cards") << "cards"
                           << QStringList{"id:integer*",     "nid:integer!",    "did:integer!",   "ord:integer!",
                                          "mod:integer!",    "usn:integer!",    "type:integer!",  "queue:integer!",
                                          "due:integer!",    "ivl:integer!",    "factor:integer!", "reps:integer!",
                                          "lapses:integer!", "left:integer!",   "odue:integer!",  "odid:integer!",
                                          "flags:integer!",  "data:text!"};
    QTest::newRow("revlog") << "revlog"
                            << QStringList{"id:integer*",     "cid:integer!",    "usn:integer!",
                                           "ease:integer!",   "ivl:integer!",    "lastIvl:integer!",
                                           "factor:integer!", "time:integer!",   "type:integer!"};
    QTest::newRow("graves") << "graves" << QStringList{"usn:integer!", "oid:integer!", "type:integer!"};
}

// One row per table; each compares the columns, their types, their NOT NULL flags and the primary
// key against schema 11.
void TstAnki::tablesAreSchemaEleven()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    // Each table_info row becomes "name:type" plus markers. For example (0, id, INTEGER, 0, NULL,
    // 1) gives "id:integer*" and (1, crt, INTEGER, 1, NULL, 0) gives "crt:integer!". The type is
    // lowercased so that the case used in the CREATE statement does not matter.
    QStringList actual;
    for (const QStringList &c : db->rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) // cid name type notnull dflt pk
        actual << c.at(1) + u':' + c.at(2).toLower() + (c.at(3) == u'1' ? QStringLiteral("!") : QString()) +
                      (c.at(5) == u'1' ? QStringLiteral("*") : QString());
    QCOMPARE(actual, columns);
}

void TstAnki::indexesAreSchemaEleven()
{
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    // All indexes are listed sorted by name, together with their table and columns. SQLite's own
    // automatic indexes would also appear in sqlite_master, so the exact list shows there are
    // none.
    QStringList actual;
    for (const QStringList &ix :
         db->rows(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name")))
        actual << QStringLiteral("%1 on %2(%3)")
                      .arg(ix.at(0), ix.at(1),
                           indexColumns(*db, ix.at(0)));
    QCOMPARE(actual, (QStringList{"ix_cards_nid on cards(nid)", "ix_cards_sched on cards(did,queue,due)",
                                  "ix_cards_usn on cards(usn)", "ix_notes_csum on notes(csum)",
                                  "ix_notes_usn on notes(usn)", "ix_revlog_cid on revlog(cid)",
                                  "ix_revlog_usn on revlog(usn)"}));
    // Exactly the five schema-11 tables, with no extra ones.
    QCOMPARE(db->column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
             (QStringList{"cards", "col", "graves", "notes", "revlog"}));
}

// The collection holds exactly one col row, with id 1 and version 11.
void TstAnki::collectionRow()
{
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    const QList<QStringList> rows = db->rows(QStringLiteral("SELECT id, ver, crt, mod, scm FROM col"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0), QStringLiteral("1"));
    QCOMPARE(rows.at(0).at(1), QStringLiteral("11"));
    // crt counts days in seconds from a day's start; mod and scm are milliseconds.
    const qint64 crt = rows.at(0).at(2).toLongLong();
    // mod is read in milliseconds; the checks below relate it to crt, which is in seconds.
    const qint64 mod = rows.at(0).at(3).toLongLong();
    // fromSecsSinceEpoch works in local time, so crt must fall at local midnight.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(crt).time(), QTime(0, 0));
    // mod in seconds must lie between crt and crt + 172799; for example crt at midnight and a
    // write at 10:00 the same day gives a gap of 36000 s.
    QVERIFY2(mod / 1000 >= crt && mod / 1000 - crt < 2 * 86400, qPrintable(rows.at(0).join(u' ')));
    // scm equals mod, so schema time and modification time are one stamp.
    QCOMPARE(rows.at(0).at(4).toLongLong(), mod);
    // The deck options JSON must have the option group "1" with every listed key.
    const QJsonObject dconf = db->json("dconf");
    QVERIFY(dconf.contains(QStringLiteral("1")));
    for (const char *key : {"new", "rev", "lapse", "maxTaken", "autoplay", "timer", "id", "name", "usn", "mod"})
        QVERIFY2(dconf.value(QStringLiteral("1")).toObject().contains(QLatin1String(key)), key);
    // nextPos is one past the last due position handed out: dues run 1 to 11 in
    // oneNewCardPerQuestion, so 12.
    QCOMPARE(db->json("conf").value(QStringLiteral("nextPos")).toInteger(), qint64{kFixtureNotes + 1});
}

// The models JSON holds one note type, keyed by its own id written as a decimal string, and every
// note uses it.
void TstAnki::noteTypeNamesFieldsAndTemplate()
{
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    const QJsonObject models = db->json("models");
    QCOMPARE(models.size(), 1);
    const QJsonObject model = models.begin()->toObject();
    QCOMPARE(QString::number(model.value(QStringLiteral("id")).toInteger()), models.begin().key());
    for (const char *key : {"id", "name", "type", "mod", "usn", "sortf", "did", "tmpls", "flds", "css", "req"})
        QVERIFY2(model.contains(QLatin1String(key)), key);
    QCOMPARE(model.value(QStringLiteral("name")).toString(), u8("知途学选择题"));
    // Sort field 0 is the first field, the stem, from which sfld is taken in noteFields.
    QCOMPARE(model.value(QStringLiteral("sortf")).toInt(-1), 0);
    QStringList fields;
    // The field entries must carry ord 0, 1, 2, … in array order; fields.size() before appending
    // is the expected ord.
    for (const QJsonValue &f : model.value(QStringLiteral("flds")).toArray()) {
        QCOMPARE(f.toObject().value(QStringLiteral("ord")).toInt(-1), fields.size());
        fields << f.toObject().value(QStringLiteral("name")).toString();
    }
    QCOMPARE(fields, (QStringList{u8("题干"), u8("选项"), u8("答案"), u8("解析"), u8("章节")}));

    // One card template: its front format is compared exactly, while the back is only checked for
    // order.
    const QJsonArray templates = model.value(QStringLiteral("tmpls")).toArray();
    QCOMPARE(templates.size(), 1);
    const QJsonObject card = templates.at(0).toObject();
    QCOMPARE(card.value(QStringLiteral("name")).toString(), u8("题目"));
    QCOMPARE(card.value(QStringLiteral("ord")).toInt(-1), 0);
    QCOMPARE(card.value(QStringLiteral("qfmt")).toString(), u8("{{题干}}<div class=options>{{选项}}</div>"));
    const QString back = card.value(QStringLiteral("afmt")).toString();
    // The back must show the front side first, then the answer rule, and only after the rule the
    // answer and explanation fields. A missing placeholder gives -1 and fails.
    const qsizetype front = back.indexOf(QStringLiteral("{{FrontSide}}"));
    const qsizetype rule = back.indexOf(QStringLiteral("<hr id=answer>"));
    QVERIFY2(front >= 0 && rule > front, qPrintable(back));
    QVERIFY2(back.indexOf(u8("{{答案}}")) > rule && back.indexOf(u8("{{解析}}")) > rule, qPrintable(back));

    // Every note is of this type.
    QCOMPARE(db->column(QStringLiteral("SELECT DISTINCT mid FROM notes")), QStringList{models.begin().key()});
}

// Every row expects "Default" in the deck list. The last row expects a name full of JSON quotes
// and braces to stay exactly one deck with that name, not to split the decks object.
void TstAnki::decks_data()
{
    QTest::addColumn<QString>("deckName");
    QTest::addColumn<QStringList>("names"); // every deck of the collection, sorted
    QTest::addColumn<QString>("leaf");      // the one the cards go to
    QTest::newRow("one level") << u8("中级药师") << QStringList{"Default", u8("中级药师")} << u8("中级药师");
    QTest::newRow("sub-decks with their parents")
        << u8("中级药师::药理学::第一章")
        << QStringList{"Default", u8("中级药师"), u8("中级药师::药理学"), u8("中级药师::药理学::第一章")}
        << u8("中级药师::药理学::第一章");
    // Spaces around each level are trimmed, and each parent level gets a deck of its own.
    QTest::newRow("spaces around levels") << u8(" 中级药师 :: 药理学 ")
                                          << QStringList{"Default", u8("中级药师"), u8("中级药师::药理学")}
                                          << u8("中级药师::药理学");
    QTest::newRow("the default deck itself") << "Default" << QStringList{"Default"} << "Default";
    QTest::newRow("quotes and braces") << R"(a"}, "1": {"name)" << QStringList{"Default", R"(a"}, "1": {"name)"}
                                       << R"(a"}, "1": {"name)";
}

// Each deck object must have every listed key, and its key must equal its id. The names, sorted,
// must match the row, and the id of the leaf is remembered.
void TstAnki::decks()
{
    QFETCH(QString, deckName);
    QFETCH(QStringList, names);
    QFETCH(QString, leaf);
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture(), deckName);
    QVERIFY(db);
    const QJsonObject decks = db->json("decks");
    QStringList actual;
    qint64 leafId = 0;
    for (auto it = decks.begin(); it != decks.end(); ++it) {
        const QJsonObject deck = it->toObject();
        for (const char *key : {"id", "name", "mod", "usn", "conf", "dyn", "collapsed", "desc", "newToday",
                                "revToday", "lrnToday", "timeToday"})
            QVERIFY2(deck.contains(QLatin1String(key)), key);
        QCOMPARE(QString::number(deck.value(QStringLiteral("id")).toInteger()), it.key());
        actual << deck.value(QStringLiteral("name")).toString();
        if (actual.last() == leaf)
            leafId = deck.value(QStringLiteral("id")).toInteger();
    }
    actual.sort();
    QCOMPARE(actual, names);
    // leafId stays 0 when no deck name matched the leaf.
    QVERIFY(leafId != 0);
    // Every card lands in the leaf deck, and that deck is the current one in conf.
    QCOMPARE(db->column(QStringLiteral("SELECT DISTINCT did FROM cards")), QStringList{QString::number(leafId)});
    QCOMPARE(db->json("conf").value(QStringLiteral("curDeck")).toInteger(), leafId);
}

// The rows show the stored note fields. Options are lettered with a fullwidth full stop and joined
// by <br>. The chapter field joins the levels with " / ". The tags join them with "::", replace
// spaces inside a level (the ideographic space too) with "_", and pad the whole with a space on
// each side. sfld is the shared text plus the stem with tags and entities removed, and a picture
// becomes its file name between spaces.
void TstAnki::noteFields_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("shared"); // what a group's questions share, before the stem; empty: none
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("explain");
    QTest::addColumn<QString>("chapter");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("sfld");
    QTest::newRow("single, markup and a picture")
        << 0 << QString() << u8("<p>阿司匹林&amp;<b>布洛芬</b>属于<img src=\"a1.png\">哪类药</p>")
        << u8("A．解热镇痛药<br>B．抗生素<br>C．抗病毒药<br>D．抗肿瘤药") << "A" << u8("<p>二者均为非甾体抗炎药。</p>")
        << u8("药理学 / 第一章 总论") << u8(" 药理学::第一章_总论 ") << u8("阿司匹林&布洛芬属于 a1.png 哪类药");
    QTest::newRow("multiple without explanation")
        << 1 << QString() << u8("下列属于β受体阻断药的是")
        << u8("A．普萘洛尔<br>B．硝苯地平<br>C．美托洛尔<br>D．阿替洛尔<br>E．卡托普利") << "ACD" << QString()
        << u8("药理学 / 第二章") << u8(" 药理学::第二章 ") << u8("下列属于β受体阻断药的是");
    // Note 3: the group's options go into the stem field, before the stem, and the options field
    // stays empty.
    QTest::newRow("shared options, second question")
        << 3 << u8("A．片剂<br>B．注射剂<br>C．栓剂<br>D．软膏剂<br>E．气雾剂") << u8("直肠给药的剂型") << QString() << "C"
        << u8("栓剂经直肠吸收") << u8("药剂学") << u8(" 药剂学 ")
        << u8("A．片剂B．注射剂C．栓剂D．软膏剂E．气雾剂直肠给药的剂型");
    // Note 5 has no explanation of its own and shows the group's.
    QTest::newRow("shared stem, the group's explanation")
        << 5 << u8("患者，男，65岁，诊断为高血压。") << u8("应监测的指标是") << u8("A．血钾<br>B．血糖<br>C．血钙") << "A"
        << u8("<p>老年高血压</p>") << u8("临床药物治疗学 / 第三章\u3000心血管") << u8(" 临床药物治疗学::第三章_心血管 ")
        << u8("患者，男，65岁，诊断为高血压。应监测的指标是");
    QTest::newRow("case, two right options")
        << 6 << u8("<p>案例：患者服用华法林…</p>") << u8("可能相互作用的药物")
        << u8("A．阿司匹林<br>B．维生素C<br>C．胺碘酮<br>D．葡萄糖") << "AC" << u8("二者增加出血风险")
        << u8("药学综合 / 案例 分析") << u8(" 药学综合::案例_分析 ") << u8("案例：患者服用华法林…可能相互作用的药物");
    QTest::newRow("shared options listed in the stem")
        << 9 << u8("<p>A．片剂\u3000B．溶液剂\u3000C．栓剂</p>") << u8("需要崩解的剂型") << QString() << "A" << QString()
        << u8("药剂学") << u8(" 药剂学 ") << u8("A．片剂\u3000B．溶液剂\u3000C．栓剂需要崩解的剂型");
    // Note 10: no options and an empty answer; only the explanation is set.
    QTest::newRow("case question without options")
        << 10 << u8("<p>案例：患者长期服用华法林。</p>") << u8("试述用药监护要点") << QString() << QString()
        << u8("定期监测INR") << u8("药学综合") << u8(" 药学综合 ") << u8("案例：患者长期服用华法林。试述用药监护要点");
}

// For grouped notes, field 0 may wrap the shared text and the stem in markup. So it must contain
// the shared text, end with the stem, and the shared text must end before the stem begins. For
// example, shared at 0 with length 10, a field of length 30 and a stem of length 7 passes, since
// 0+10 ≤ 23.
void TstAnki::noteFields()
{
    QFETCH(int, note);
    QFETCH(QString, shared);
    QFETCH(QString, stem);
    QFETCH(QString, options);
    QFETCH(QString, answer);
    QFETCH(QString, explain);
    QFETCH(QString, chapter);
    QFETCH(QString, tags);
    QFETCH(QString, sfld);
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    const QStringList fields = fieldsOf(*db, note);
    QCOMPARE(fields.size(), 5);
    if (shared.isEmpty()) {
        QCOMPARE(fields.at(0), stem);
    } else {
        const qsizetype at = fields.at(0).indexOf(shared);
        QVERIFY2(at >= 0 && fields.at(0).endsWith(stem) && at + shared.size() <= fields.at(0).size() - stem.size(),
                 qPrintable(fields.at(0)));
    }
    QCOMPARE(fields.at(1), options);
    QCOMPARE(fields.at(2), answer);
    QCOMPARE(fields.at(3), explain);
    QCOMPARE(fields.at(4), chapter);
    // value(0) yields an empty list when the note is missing, so both comparisons then see empty
    // strings and fail.
    const QStringList row =
        db->rows(QStringLiteral("SELECT tags, sfld FROM notes ORDER BY id LIMIT 1 OFFSET %1").arg(note)).value(0);
    QCOMPARE(row.value(0), tags);
    QCOMPARE(row.value(1), sfld);
    // QJsonObject::contains checks keys, so the trimmed tag must be a key of the col tags object.
    QVERIFY(db->json("tags").contains(tags.trimmed()));
}

// Equal counts of notes, cards, distinct nids and joined pairs mean exactly one card per note,
// each linked to an existing note.
void TstAnki::oneNewCardPerQuestion()
{
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    QCOMPARE(db->value(QStringLiteral("SELECT count(*) FROM notes")).toInt(), kFixtureNotes);
    QCOMPARE(db->value(QStringLiteral("SELECT count(*) FROM cards")).toInt(), kFixtureNotes);
    QCOMPARE(db->value(QStringLiteral("SELECT count(DISTINCT nid) FROM cards")).toInt(), kFixtureNotes);
    QCOMPARE(db->value(QStringLiteral("SELECT count(*) FROM cards c JOIN notes n ON n.id = c.nid")).toInt(),
             kFixtureNotes);
    // Concatenating ord, type and queue gives "000" only when every card uses template 0 and is
    // new in type and in queue.
    QCOMPARE(db->column(QStringLiteral("SELECT DISTINCT ord || type || queue FROM cards")), QStringList{"000"});
    // New cards come up in the order of the bank.
    QStringList positions;
    // The expected due positions are 1 to kFixtureNotes, matched against notes sorted by id.
    for (int i = 1; i <= kFixtureNotes; ++i)
        positions << QString::number(i);
    QCOMPARE(db->column(QStringLiteral("SELECT c.due FROM cards c JOIN notes n ON n.id = c.nid ORDER BY n.id")),
             positions);
}

// Each csum must be the first 8 hex digits of the SHA-1 of the UTF-8 sfld, read as a number. Eight
// hex digits are at most 4294967295, which toLongLong holds.
void TstAnki::checksumIsSha1OfSortField()
{
    QTemporaryDir dir;
    const auto db = writeAndOpen(dir, fixture());
    QVERIFY(db);
    const QList<QStringList> rows = db->rows(QStringLiteral("SELECT sfld, csum FROM notes"));
    QCOMPARE(rows.size(), kFixtureNotes);
    for (const QStringList &row : rows) {
        const QByteArray hex = QCryptographicHash::hash(row.at(0).toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        QCOMPARE(row.at(1), QString::number(hex.toLongLong(nullptr, 16)));
    }
}

// Two writes of the same bank, into one folder under different names, must give the same guids in
// id order. All 11 must be distinct and none empty.
void TstAnki::guidsStableAndDistinct()
{
    QTemporaryDir dir;
    const auto first = writeAndOpen(dir, fixture(), kDeck, QStringLiteral("first.apkg"));
    QVERIFY(first);
    const auto second = writeAndOpen(dir, fixture(), kDeck, QStringLiteral("second.apkg"));
    QVERIFY(second);
    const QString sql = QStringLiteral("SELECT guid FROM notes ORDER BY id");
    const QStringList guids = first->column(sql);
    QCOMPARE(guids.size(), kFixtureNotes);
    QCOMPARE(second->column(sql), guids);
    // The repeated question (notes 0 and 8) too has a guid of its own.
    QCOMPARE(QSet<QString>(guids.begin(), guids.end()).size(), kFixtureNotes);
    QVERIFY(!guids.contains(QString()));
}

// Edits 0 to 3 change answer, explanation, chapter or position and keep the guid; edits 4 and 5
// change the text of the stem or of an option and change it.
void TstAnki::guidFollowsQuestion_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("sameGuid");
    QTest::newRow("answer corrected") << 0 << true;
    QTest::newRow("explanation rewritten") << 1 << true;
    QTest::newRow("moved to another chapter") << 2 << true;
    QTest::newRow("another question before it") << 3 << true;
    QTest::newRow("stem reworded") << 4 << false;
    QTest::newRow("option reworded") << 5 << false;
}

// Writes the single question, applies one edit, then writes again into another file in the same
// folder and compares the guid of the last note.
void TstAnki::guidFollowsQuestion()
{
    QFETCH(int, edit);
    QFETCH(bool, sameGuid);
    QTemporaryDir dir;
    std::vector<Item> items{singleItem()};
    const auto before = writeAndOpen(dir, items, kDeck, QStringLiteral("before.apkg"));
    QVERIFY(before);
    Question &q = items.front().questions.front();
    switch (edit) {
    case 0: q.answer = QStringLiteral("B"); break;
    case 1: q.explain = u8("<p>另写的解析</p>"); break;
    case 2: items.front().chapter = QStringList{u8("药物化学")}; break;
    // Inserts the multiple-choice item first, which makes the edited question the second and last
    // note.
    case 3: items.insert(items.begin(), fixture().at(1)); break;
    case 4: q.stem += u8("？"); break;
    case 5: q.options[1] = u8("抗菌药"); break;
    }
    const auto after = writeAndOpen(dir, items, kDeck, QStringLiteral("after.apkg"));
    QVERIFY(after);
    // The question looked at is always the last note.
    const QString sql = QStringLiteral("SELECT guid FROM notes ORDER BY id DESC LIMIT 1");
    QCOMPARE(after->value(sql) == before->value(sql), sameGuid);
}

// Each hostile text is expected in testsupport::storedForm. A text holding a NUL is expected as
// the fixed text 前后, the same result the field-separator row expects.
void TstAnki::hostileStem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // the stem field as the collection must hold it
    for (const testsupport::HostileText &h : testsupport::hostileTexts())
        QTest::newRow(h.name) << h.text
                              << (h.text.contains(QChar(u'\0')) ? u8("前后") : testsupport::storedForm(h.text));
    // The unit separator joins fields: inside a stem it would shift every field after it.
    QTest::newRow("field separator") << u8("前\x1f后") << u8("前后");
    // CR LF is stored as LF, while the tab is kept.
    QTest::newRow("carriage return and tab") << u8("甲\r\n\t乙") << u8("甲\n\t乙");
    // A decomposed e plus combining acute is stored as the single precomposed character.
    QTest::newRow("decomposed accent") << u8("Cafe\u0301") << u8("Caf\u00e9");
}

// Only the stem is replaced. Five fields, with the answer and chapter unchanged, show that no
// character in the stem split or shifted the fields.
void TstAnki::hostileStem()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    Item it = singleItem();
    it.questions.front().stem = text;
    const auto db = writeAndOpen(dir, {it});
    QVERIFY(db);
    const QStringList fields = fieldsOf(*db, 0);
    QCOMPARE(fields.size(), 5);
    QVERIFY(fields.at(0) == stored); // QCOMPARE would print the megabyte
    QCOMPARE(fields.at(2), QStringLiteral("A"));
    QCOMPARE(fields.at(4), u8("药理学 / 第一章 总论"));
}

// Each row names a deck, a target inside the test folder and a word the error message must
// contain. The empty-level row expects the message to quote the deck name itself.
void TstAnki::refused_data()
{
    QTest::addColumn<QString>("deckName");
    QTest::addColumn<QString>("target"); // under the test's folder
    QTest::addColumn<QString>("mentions");
    QTest::newRow("folder missing") << kDeck << u8("不存在/deck.apkg") << u8("文件夹");
    QTest::newRow("target is a folder") << kDeck << u8("folder") << u8("文件夹");
    QTest::newRow("blank deck name") << u8("  ") << u8("deck.apkg") << u8("牌组");
    QTest::newRow("empty deck level") << u8("中级药师::::药理学") << u8("deck.apkg") << u8("中级药师::::药理学");
}

// The folder is created first so that the "target is a folder" row meets an existing directory.
// The message must name the native path.
void TstAnki::refused()
{
    QFETCH(QString, deckName);
    QFETCH(QString, target);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = dir.filePath(target);
    try {
        exchange::writeAnkiPackage(fixture(), deckName, path);
        QFAIL("written");
    } catch (const exchange::ExchangeError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    // After the refusal the test folder must hold only the empty folder: no package, partial file
    // or temporary file.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("folder")});
    QVERIFY(entries(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

// A cancelled write must leave the earlier export untouched and leave no other file; a later full
// write replaces it in place.
void TstAnki::cancelLeavesEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deck.apkg"));
    testsupport::writeFile(path, "an earlier export");
    int calls = 0;
    // The first call gives 1 < 2 and goes on; the second gives 2 < 2 and cancels.
    const exchange::Progress cancelSecond = [&](qint64, qint64) { return ++calls < 2; };
    QVERIFY_THROWS_EXCEPTION(exchange::Cancelled, exchange::writeAnkiPackage(fixture(), kDeck, path, cancelSecond));
    // Exactly two calls: the writer stops at the first false and throws Cancelled.
    QCOMPARE(calls, 2);
    QCOMPARE(testsupport::readFile(path), QByteArray("an earlier export"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("deck.apkg")});

    // Finished, the new deck takes the earlier file's place.
    exchange::writeAnkiPackage(fixture(), kDeck, path);
    // After the full write the file holds a collection entry, and no other file sits beside it.
    QVERIFY(exchange::ZipReader(path).contains(QStringLiteral("collection.anki2")));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("deck.apkg")});
}

// The callback must be called once per item, not per question: (1, 8) through (8, 8) for the eight
// fixture items, in order, with no call for zero done.
void TstAnki::progressPerItem()
{
    QTemporaryDir dir;
    QList<QPair<qint64, qint64>> calls;
    const std::vector<Item> items = fixture();
    exchange::writeAnkiPackage(items, kDeck, dir.filePath(QStringLiteral("deck.apkg")), [&](qint64 done, qint64 total) {
        calls << qMakePair(done, total);
        return true;
    });
    QList<QPair<qint64, qint64>> expected;
    for (qint64 i = 1; i <= static_cast<qint64>(items.size()); ++i)
        expected << qMakePair(i, static_cast<qint64>(items.size()));
    QCOMPARE(calls, expected);
}

// Runs the tests without a GUI application; the included moc output supplies the Q_OBJECT code for
// a class declared in this source file.
QTEST_GUILESS_MAIN(TstAnki)
#include "tst_anki.moc"
