/*
 * Writes questions as a review-app package: a schema-11 SQLite collection is built in a temporary
 * folder, then zipped with a media list and the picture files it names. writeAnkiPackage checks
 * the deck name and the target first. When a picture source is given, it rewrites image sources to
 * numbered media names. It then calls writeCollection, which turns each question into one note and
 * one card through the Collection and Insert wrappers and ends with the single col row of JSON
 * settings. Ids, guids and checksums come from SHA-1 of stable keys, so exporting the same
 * questions again yields the same note type, decks and guids.
 */
#include "exchange/Anki.h"

#include "base/Clock.h"
#include "base/Utf8.h"
#include "exchange/ExchangeLog.h"
#include "exchange/Xhtml.h"
#include "exchange/Zip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <array>

namespace exchange {

namespace {

// Paths shown in messages use the platform's separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The collection layout of schema 11, the one every review app that reads
// .apkg files still imports. Only the tables and indexes: the app creates
// its own statistics when it opens the file.
constexpr const char *kSchema = R"(
CREATE TABLE col (
    id     integer primary key,
    crt    integer not null,
    mod    integer not null,
    scm    integer not null,
    ver    integer not null,
    dty    integer not null,
    usn    integer not null,
    ls     integer not null,
    conf   text    not null,
    models text    not null,
    decks  text    not null,
    dconf  text    not null,
    tags   text    not null
);
CREATE TABLE notes (
    id    integer primary key,
    guid  text    not null,
    mid   integer not null,
    mod   integer not null,
    usn   integer not null,
    tags  text    not null,
    flds  text    not null,
    sfld  integer not null,
    csum  integer not null,
    flags integer not null,
    data  text    not null
);
CREATE TABLE cards (
    id     integer primary key,
    nid    integer not null,
    did    integer not null,
    ord    integer not null,
    mod    integer not null,
    usn    integer not null,
    type   integer not null,
    queue  integer not null,
    due    integer not null,
    ivl    integer not null,
    factor integer not null,
    reps   integer not null,
    lapses integer not null,
    left   integer not null,
    odue   integer not null,
    odid   integer not null,
    flags  integer not null,
    data   text    not null
);
CREATE TABLE revlog (
    id      integer primary key,
    cid     integer not null,
    usn     integer not null,
    ease    integer not null,
    ivl     integer not null,
    lastIvl integer not null,
    factor  integer not null,
    time    integer not null,
    type    integer not null
);
CREATE TABLE graves (
    usn  integer not null,
    oid  integer not null,
    type integer not null
);
CREATE INDEX ix_notes_usn ON notes (usn);
CREATE INDEX ix_cards_usn ON cards (usn);
CREATE INDEX ix_revlog_usn ON revlog (usn);
CREATE INDEX ix_cards_nid ON cards (nid);
CREATE INDEX ix_cards_sched ON cards (did, queue, due);
CREATE INDEX ix_revlog_cid ON revlog (cid);
CREATE INDEX ix_notes_csum ON notes (csum);
)";

// Id 1 is shared by the Default deck and its options group; decksFor maps a path named Default
// onto this id.
constexpr int kSchemaVersion = 11;
constexpr qint64 kDefaultDeckId = 1;
constexpr qint64 kDefaultConfId = 1;
// Not yet synchronised anywhere: the importing app gives the rows its own.
constexpr int kUnsynced = -1;

// The note type's name, its field names and its template name together form the key of modelId, so
// changing any of them gives a new note type id.
const char16_t *const kModelName = u"知途学选择题";
constexpr std::array<const char16_t *, 5> kFieldNames{u"题干", u"选项", u"答案", u"解析", u"章节"};
const char16_t *const kTemplateName = u"题目";
const char16_t *const kFront = u"{{题干}}<div class=options>{{选项}}</div>";
// The back repeats the front. It shows the answer, the explanation and the chapter only when that
// field is non-empty, through the {{#…}}{{/…}} sections.
const char16_t *const kBack = u"{{FrontSide}}\n\n<hr id=answer>\n\n{{#答案}}<div class=answer>答案：{{答案}}</div>{{/答案}}"
                              u"{{#解析}}<div class=explain>{{解析}}</div>{{/解析}}"
                              u"{{#章节}}<div class=chapter>{{章节}}</div>{{/章节}}";
const char16_t *const kCss = u".card { font-family: sans-serif; font-size: 18px; line-height: 1.6; text-align: left;"
                             u" color: black; background-color: white; }\n"
                             u".shared { margin-bottom: .8em; }\n"
                             u".options { margin-top: .8em; }\n"
                             u".answer { font-weight: bold; color: #1a7f37; }\n"
                             u".explain { margin-top: .6em; }\n"
                             u".chapter { margin-top: 1em; font-size: 14px; color: #888; }\n";

// ------------------------------------------------------------ the collection

// One connection to the plain collection file. The library is SQLCipher's,
// but the store's connection always keys its files, and a review app can
// only read an unkeyed one, so the collection is opened here without a key.
class Collection {
public:
    Collection(const QString &file, const QString &target) : m_target(target)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // No destructor runs for a constructor that throws.
            const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("内存不足");
            // sqlite3_open_v2 can return a handle even when it fails, and that handle must still
            // be closed. A null handle means none could be allocated.
            sqlite3_close(m_db);
            m_db = nullptr;
            throw error("open", detail);
        }
    }
    // close_v2 puts off the close until every statement on the connection is finalized, so it does
    // not depend on the Insert objects being destroyed first.
    ~Collection() { sqlite3_close_v2(m_db); }
    Collection(const Collection &) = delete;
    Collection &operator=(const Collection &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

    sqlite3 *handle() const { return m_db; }

    // Every SQLite failure ends here as an ExchangeError that names the target and carries
    // SQLite's message; callers see no return codes.
    [[noreturn]] void fail(const char *what) const { throw error(what, QString::fromUtf8(sqlite3_errmsg(m_db))); }

private:
    // The log line keeps the failing SQL or step name, while the user's message gives only the
    // target path and the detail.
    ExchangeError error(const char *what, const QString &detail) const
    {
        qCWarning(lcExchange) << "anki collection:" << what << detail;
        return ExchangeError(QStringLiteral("%1：无法写入牌组（%2）").arg(shown(m_target), detail));
    }

    QString m_target;
    sqlite3 *m_db = nullptr;
};

// A statement prepared once and run for every row with fresh bindings.
class Insert {
public:
    Insert(Collection &db, const char *sql) : m_db(db)
    {
        // A failed prepare throws, so a constructed Insert always holds a prepared statement.
        if (sqlite3_prepare_v2(m_db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_db.fail(sql);
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    Insert &bind(int index, qint64 value)
    {
        if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            m_db.fail("bind");
        return *this;
    }
    Insert &bind(int index, const QString &value)
    {
        const QByteArray bytes = base::storedUtf8(value);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because bytes is freed when
        // this method returns.
        if (sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            m_db.fail("bind");
        return *this;
    }
    void run()
    {
        const int rc = sqlite3_step(m_stmt);
        // The reset and the clearing happen whether or not the step succeeded, so the statement is
        // ready for the next row's bindings; any result other than SQLITE_DONE then throws.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (rc != SQLITE_DONE)
            m_db.fail("insert");
    }

private:
    Collection &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// -------------------------------------------------------------- field texts

// What the review app keeps of a field: it drops control characters (the
// unit separator among them would split the field in two) and stores
// composed characters, so the text is brought into that form before its
// checksum is taken.
QString fieldText(const QString &html)
{
    QString out;
    out.reserve(html.size());
    for (const QChar c : html) {
        const char16_t u = c.unicode();
        // C0 controls other than tab and newline, and DEL, are dropped: "a\x1fb" becomes "ab".
        // This keeps the \x1f that writeCollection puts between fields from appearing inside a
        // field.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7f)
            continue;
        out += c;
    }
    // NFC composition comes last, so the checksum and the guid are taken from the same text that
    // is stored.
    return out.normalized(QString::NormalizationForm_C);
}

QString decodeEntities(const QString &text)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},  {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},  {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("hellip"), QStringLiteral("…")}, {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("ndash"), QStringLiteral("–")},  {QStringLiteral("middot"), QStringLiteral("·")},
        {QStringLiteral("times"), QStringLiteral("×")},  {QStringLiteral("divide"), QStringLiteral("÷")},
        {QStringLiteral("plusmn"), QStringLiteral("±")}, {QStringLiteral("deg"), QStringLiteral("°")},
        {QStringLiteral("le"), QStringLiteral("≤")},     {QStringLiteral("ge"), QStringLiteral("≥")},
        {QStringLiteral("micro"), QStringLiteral("µ")},
    };
    static const QRegularExpression entity(QStringLiteral("&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z]+));"));
    // Text without '&' cannot hold an entity and is returned unchanged.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches is copied unchanged; from marks the end of the last match, and the
        // tail is added after the loop.
        out += QStringView(text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        QString replacement;
        if (m.hasCaptured(1) || m.hasCaptured(2)) {
            bool ok = false;
            const uint code = m.hasCaptured(1) ? m.captured(1).toUInt(&ok, 10) : m.captured(2).toUInt(&ok, 16);
            // A code point of 0, one above 0x10FFFF or one in the surrogate range stays as
            // written, as does a name not in the table: "&#65;" becomes "A", while "&#0;" and
            // "&foo;" are kept.
            if (ok && code > 0 && code <= 0x10FFFF && !QChar::isSurrogate(code)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            replacement = named.value(m.captured(3));
        }
        out += replacement.isEmpty() ? m.captured(0) : replacement;
    }
    out += QStringView(text).mid(from);
    return out;
}

// The field as plain text the way the review app sorts and checks duplicates
// by: markup removed, a picture or sound kept as its file name, entities
// decoded and no-break spaces made plain.
QString sortText(const QString &html)
{
    static const QRegularExpression media(
        QStringLiteral(R"re(<(?:img|audio)\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))[^>]*>)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression markup(
        QStringLiteral(R"(<!--.*?-->|<(script|style)\b.*?</\1\s*>|<[^>]*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString text = html;
    // Each picture or sound tag becomes its src set off by spaces. Only one of the three quoting
    // groups captures, so the other two add nothing: <img src="a.png"> becomes " a.png ".
    text.replace(media, QStringLiteral(" \\1\\2\\3 "));
    // The rest of the markup is removed only after the media tags have become text, so their file
    // names survive. Comments and whole script or style blocks go together with their content.
    text.remove(markup);
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" stays as the text "<b>" instead
    // of being removed as a tag.
    return decodeEntities(text).replace(QChar(QChar::Nbsp), QLatin1Char(' '));
}

// The first four bytes of the text's SHA-1: the app's duplicate check.
qint64 checksum(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(base::storedUtf8(text), QCryptographicHash::Sha1);
    qint64 value = 0;
    // The first four digest bytes are read big-endian, giving 0 to 4294967295, so the value is
    // never negative.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(digest.at(i));
    return value;
}

quint64 hash64(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(base::storedUtf8(text), QCryptographicHash::Sha1);
    quint64 value = 0;
    // The same big-endian reading over eight bytes serves the ids and the guids.
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<unsigned char>(digest.at(i));
    return value;
}

// An id that stays the same for the same `key` in every export, in the
// range of the millisecond ids the app gives out itself.
qint64 stableId(const QString &key)
{
    constexpr quint64 kBase = 1'000'000'000'000ULL;
    // The result is 10^12 plus the hash modulo 10^12, which lies from 1000000000000 to
    // 1999999999999: thirteen digits, like a millisecond count.
    return static_cast<qint64>(kBase + hash64(key) % kBase);
}

// The app's own spelling of a 64-bit guid: base 91 over printable ASCII.
QString base91(quint64 value)
{
    static const QLatin1String digits("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                      "!#$%&()*+,-./:;<=>?@[]^_`{|}~");
    QString out;
    // The do-while writes at least one digit, so 0 becomes "a". Digits are taken from the lowest
    // place and prepended, so 91 becomes "ba".
    do {
        out.prepend(digits.at(static_cast<qsizetype>(value % 91)));
        value /= 91;
    } while (value);
    return out;
}

QString lettered(const QStringList &options)
{
    QStringList lines;
    // Each option becomes optionLetter of its index, a full-width stop and the option's HTML. The
    // lines are joined with <br> into one field.
    for (qsizetype i = 0; i < options.size(); ++i)
        lines << QString(optionLetter(static_cast<int>(i))) + u'．' + options.at(i);
    return lines.join(QLatin1String("<br>"));
}

// A chapter path as one hierarchical tag. A tag ends at white space and the
// app drops quotes from tags, so those give way to "_".
QString chapterTag(const QStringList &chapter)
{
    QStringList levels;
    for (const QString &name : chapter) {
        QString level;
        // Each level is trimmed, and inner spaces, quotes and control characters become "_". A
        // level that is empty after trimming is skipped: {"第一章 概述", " "} gives "第一章_概述".
        for (const QChar c : name.trimmed())
            level += c.isSpace() || c == QLatin1Char('"') || c.category() == QChar::Other_Control ? QChar(u'_') : c;
        if (!level.isEmpty())
            levels << level;
    }
    return levels.join(QLatin1String("::"));
}

struct Note {
    QStringList fields; // in the order of kFieldNames
    QString tag;
};

Note noteOf(const Item &item, const Question &q)
{
    QString front = q.stem;
    if (isGrouped(item.kind)) {
        // A shared-option group lists its options either apart or in its
        // stem ("A．…　B．…"); then the stem alone shows them.
        QString shared = item.stem;
        if (item.kind == ItemKind::SharedOption && !item.sharedOptions.isEmpty()) {
            const QString list = lettered(item.sharedOptions);
            shared = shared.isEmpty() ? list : shared + QStringLiteral("<br>") + list;
        }
        // The shared text sits in a div above the question's own stem, styled by the .shared rule
        // of kCss.
        front = QStringLiteral("<div class=shared>") + shared + QStringLiteral("</div>") + q.stem;
    }
    QStringList explain;
    if (!q.explain.isEmpty())
        explain << q.explain;
    // The question's own explanation comes first, then the group's, joined by <br>.
    if (isGrouped(item.kind) && !item.explain.isEmpty())
        explain << item.explain;
    Note note;
    // The field order must match kFieldNames: the stem with any shared part, the lettered options,
    // the answer, the explanation and the chapter path.
    note.fields = QStringList{front, lettered(q.options), q.answer, explain.join(QLatin1String("<br>")),
                              item.chapter.join(QLatin1String(" / "))};
    // Every field passes through fieldText before it is stored, hashed or used in the guid.
    for (QString &f : note.fields)
        f = fieldText(f);
    note.tag = chapterTag(item.chapter);
    return note;
}

// ------------------------------------------------------------------- decks

struct Deck {
    qint64 id;
    QString name;
};

// The deck and the parents its "::" levels name, top first; the last is the
// one the cards go to. The app's own first deck is reused when named.
std::vector<Deck> decksFor(const QString &deckName, const QString &target)
{
    const QStringList parts = deckName.split(QLatin1String("::"));
    std::vector<Deck> decks;
    QString name;
    for (const QString &part : parts) {
        const QString level = part.trimmed();
        // Any empty level throws before any file is touched, including a blank whole name or a
        // trailing "::". Because of this the returned list is never empty, and writeCollection
        // relies on that when it takes decks.back().
        if (level.isEmpty())
            throw ExchangeError(deckName.trimmed().isEmpty()
                                    ? QStringLiteral("%1：没有牌组名称").arg(shown(target))
                                    : QStringLiteral("%1：牌组名称“%2”里有空的一级").arg(shown(target), deckName));
        name = name.isEmpty() ? level : name + QLatin1String("::") + level;
        // Each deck is named by its full path, so "A::B" yields the decks "A" and "A::B". Only a
        // path equal to Default, ignoring case, takes the fixed id; every other path gets a
        // stableId of its name.
        const bool isDefault = name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
        decks.push_back({isDefault ? kDefaultDeckId : stableId(QStringLiteral("deck\x1e") + name), name});
    }
    return decks;
}

QJsonObject deckJson(const Deck &deck, qint64 modSecs, int usn)
{
    const QJsonArray today{0, 0};
    return QJsonObject{
        {QStringLiteral("id"), deck.id},
        {QStringLiteral("name"), deck.name},
        {QStringLiteral("mod"), modSecs},
        {QStringLiteral("usn"), usn},
        {QStringLiteral("desc"), QString()},
        {QStringLiteral("dyn"), 0},
        {QStringLiteral("conf"), kDefaultConfId},
        {QStringLiteral("collapsed"), false},
        {QStringLiteral("browserCollapsed"), false},
        {QStringLiteral("extendNew"), 0},
        {QStringLiteral("extendRev"), 0},
        {QStringLiteral("newToday"), today},
        {QStringLiteral("revToday"), today},
        {QStringLiteral("lrnToday"), today},
        {QStringLiteral("timeToday"), today},
    };
}

QJsonObject deckConfJson()
{
    return QJsonObject{
        {QStringLiteral("id"), kDefaultConfId},
        {QStringLiteral("name"), QStringLiteral("Default")},
        {QStringLiteral("mod"), 0},
        {QStringLiteral("usn"), 0},
        {QStringLiteral("dyn"), false},
        {QStringLiteral("maxTaken"), 60},
        {QStringLiteral("timer"), 0},
        {QStringLiteral("autoplay"), true},
        {QStringLiteral("replayq"), true},
        {QStringLiteral("new"), QJsonObject{{QStringLiteral("bury"), false},
                                            {QStringLiteral("delays"), QJsonArray{1.0, 10.0}},
                                            {QStringLiteral("initialFactor"), 2500},
                                            {QStringLiteral("ints"), QJsonArray{1, 4, 0}},
                                            {QStringLiteral("order"), 1},
                                            {QStringLiteral("perDay"), 20},
                                            {QStringLiteral("separate"), true}}},
        {QStringLiteral("rev"), QJsonObject{{QStringLiteral("bury"), false},
                                            {QStringLiteral("ease4"), 1.3},
                                            {QStringLiteral("fuzz"), 0.05},
                                            {QStringLiteral("hardFactor"), 1.2},
                                            {QStringLiteral("ivlFct"), 1.0},
                                            {QStringLiteral("maxIvl"), 36500},
                                            {QStringLiteral("minSpace"), 1},
                                            {QStringLiteral("perDay"), 200}}},
        {QStringLiteral("lapse"), QJsonObject{{QStringLiteral("delays"), QJsonArray{10.0}},
                                              {QStringLiteral("leechAction"), 1},
                                              {QStringLiteral("leechFails"), 8},
                                              {QStringLiteral("minInt"), 1},
                                              {QStringLiteral("mult"), 0.0}}},
    };
}

QJsonObject modelJson(qint64 id, qint64 deckId, qint64 modSecs)
{
    QJsonArray fields;
    // There is one field entry per kFieldNames name. Its ord is the field's index, which is also
    // its place in the joined notes.flds text.
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        fields.append(QJsonObject{
            {QStringLiteral("name"), QString::fromUtf16(kFieldNames[i])},
            {QStringLiteral("ord"), static_cast<int>(i)},
            {QStringLiteral("sticky"), false},
            {QStringLiteral("rtl"), false},
            {QStringLiteral("font"), QStringLiteral("Arial")},
            {QStringLiteral("size"), 20},
            {QStringLiteral("media"), QJsonArray()},
        });
    const QJsonObject card{
        {QStringLiteral("name"), QString::fromUtf16(kTemplateName)},
        {QStringLiteral("ord"), 0},
        {QStringLiteral("qfmt"), QString::fromUtf16(kFront)},
        {QStringLiteral("afmt"), QString::fromUtf16(kBack)},
        {QStringLiteral("did"), QJsonValue::Null},
        {QStringLiteral("bqfmt"), QString()},
        {QStringLiteral("bafmt"), QString()},
    };
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), QString::fromUtf16(kModelName)},
        {QStringLiteral("type"), 0},
        {QStringLiteral("mod"), modSecs},
        {QStringLiteral("usn"), kUnsynced},
        {QStringLiteral("sortf"), 0},
        {QStringLiteral("did"), deckId},
        {QStringLiteral("tmpls"), QJsonArray{card}},
        {QStringLiteral("flds"), fields},
        {QStringLiteral("css"), QString::fromUtf16(kCss)},
        {QStringLiteral("latexPre"),
         QStringLiteral("\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n\\usepackage[utf8]{inputenc}\n"
                        "\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n"
                        "\\begin{document}\n")},
        {QStringLiteral("latexPost"), QStringLiteral("\\end{document}")},
        {QStringLiteral("latexsvg"), false},
        // The one card needs the stem, the first field.
        {QStringLiteral("req"), QJsonArray{QJsonArray{0, QStringLiteral("any"), QJsonArray{0}}}},
        {QStringLiteral("tags"), QJsonArray()},
        {QStringLiteral("vers"), QJsonArray()},
    };
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The note type's id follows its name and fields: the app recognises it in
// a later export and updates the notes of the earlier one, and a changed
// set of fields becomes a note type of its own instead of a clash.
qint64 modelId()
{
    QString key = QString::fromUtf16(kModelName);
    // The key joins the model name, each field name and the template name with \x1e, so adding,
    // renaming or reordering a field changes the id.
    for (const char16_t *name : kFieldNames)
        key += QChar(u'\x1e') + QString::fromUtf16(name);
    return stableId(QStringLiteral("model\x1e") + key + QChar(u'\x1e') + QString::fromUtf16(kTemplateName));
}

void writeCollection(const std::vector<Item> &items, const std::vector<Deck> &decks, const QString &file,
                     const QString &target, const Progress &progress)
{
    // A single clock reading serves every row. Note and card ids are nowMs plus a running
    // position, the mod columns take seconds, and crt is the start of today in seconds.
    const QDateTime now = base::Clock::now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 nowSecs = nowMs / 1000;
    const qint64 dayStart = now.date().startOfDay().toSecsSinceEpoch();
    const qint64 mid = modelId();
    // All cards go to the last deck of the path, the most deeply nested one.
    const qint64 deckId = decks.back().id;

    Collection db(file, target);
    // The file is thrown away whenever writing fails, so a journal would
    // protect nothing.
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    db.exec(kSchema);
    // All rows are written between this BEGIN and the COMMIT at the end, so SQLite does not commit
    // after each insert.
    db.exec("BEGIN");

    Insert addNote(db, "INSERT INTO notes (id, guid, mid, mod, usn, tags, flds, sfld, csum, flags, data)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, '')");
    Insert addCard(db, "INSERT INTO cards (id, nid, did, ord, mod, usn, type, queue, due, ivl, factor, reps,"
                       " lapses, left, odue, odid, flags, data)"
                       " VALUES (?1, ?2, ?3, 0, ?4, ?5, 0, 0, ?6, 0, 0, 0, 0, 0, 0, 0, 0, '')");

    // guids guards only against repeats within this one export.
    QSet<QString> guids;
    QJsonObject tags;
    // position counts questions across all items, starting from 1. It keeps note and card ids
    // distinct, and it is each card's due position, so new cards follow the export order.
    qint64 position = 0;
    const auto total = static_cast<qint64>(items.size());
    for (qint64 done = 0; done < total; ++done) {
        const Item &item = items[static_cast<std::size_t>(done)];
        for (const Question &q : item.questions) {
            const Note note = noteOf(item, q);
            // The guid is what a second import of the deck matches notes by:
            // it follows what the question asks (stem and options), not its
            // answer, explanation or chapter, so corrections update the note.
            // The same question twice in one deck takes the next guid.
            const QString identity = note.fields.at(0) + QChar(u'\x1f') + note.fields.at(1);
            QString guid;
            // The loop runs at least once because guid starts empty. Copies 1, 2 and so on append
            // a counter to the identity until the guid is unused.
            for (int copy = 0; guid.isEmpty() || guids.contains(guid); ++copy)
                guid = base91(hash64(copy == 0 ? identity : identity + QChar(u'\x1e') + QString::number(copy)));
            guids.insert(guid);

            // The sort field and its checksum come from the stem field alone, reduced to plain
            // text.
            const QString sortField = sortText(note.fields.at(0));
            ++position;
            const qint64 noteId = nowMs + position;
            // A tag is stored with one space on each side; without a tag the column stays empty.
            addNote.bind(1, noteId)
                .bind(2, guid)
                .bind(3, mid)
                .bind(4, nowSecs)
                .bind(5, qint64{kUnsynced})
                .bind(6, note.tag.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(note.tag))
                .bind(7, note.fields.join(QChar(u'\x1f')))
                .bind(8, sortField)
                .bind(9, checksum(sortField))
                .run();
            // The card reuses the note's id value; each id is the primary key of its own table, so
            // the two do not clash.
            addCard.bind(1, nowMs + position)
                .bind(2, noteId)
                .bind(3, deckId)
                .bind(4, nowSecs)
                .bind(5, qint64{kUnsynced})
                .bind(6, position)
                .run();
            if (!note.tag.isEmpty())
                tags.insert(note.tag, 0);
        }
        // Progress counts items, not questions, so a group of several questions advances it by
        // one.
        reportProgress(progress, done + 1, total);
    }

    // The Default deck is always in the map, with mod and usn 0, even when the cards go elsewhere.
    // Every other deck of the path is added with this export's time and as not yet synchronised.
    QJsonObject deckMap{{QString::number(kDefaultDeckId),
                         deckJson({kDefaultDeckId, QStringLiteral("Default")}, 0, 0)}};
    for (const Deck &deck : decks)
        if (deck.id != kDefaultDeckId)
            deckMap.insert(QString::number(deck.id), deckJson(deck, nowSecs, kUnsynced));
    // nextPos is one past the last due position given to a card.
    const QJsonObject conf{
        {QStringLiteral("activeDecks"), QJsonArray{deckId}},
        {QStringLiteral("curDeck"), deckId},
        {QStringLiteral("curModel"), mid},
        {QStringLiteral("nextPos"), position + 1},
        {QStringLiteral("newSpread"), 0},
        {QStringLiteral("collapseTime"), 1200},
        {QStringLiteral("timeLim"), 0},
        {QStringLiteral("estTimes"), true},
        {QStringLiteral("dueCounts"), true},
        {QStringLiteral("sortType"), QStringLiteral("noteFld")},
        {QStringLiteral("sortBackwards"), false},
        {QStringLiteral("addToCur"), true},
    };
    Insert addCol(db, "INSERT INTO col (id, crt, mod, scm, ver, dty, usn, ls, conf, models, decks, dconf, tags)"
                      " VALUES (1, ?1, ?2, ?3, ?4, 0, 0, 0, ?5, ?6, ?7, ?8, ?9)");
    // crt is the day's start in seconds, while mod and scm are both the current time in
    // milliseconds.
    addCol.bind(1, dayStart)
        .bind(2, nowMs)
        .bind(3, nowMs)
        .bind(4, qint64{kSchemaVersion})
        .bind(5, compact(conf))
        .bind(6, compact(QJsonObject{{QString::number(mid), modelJson(mid, deckId, nowSecs)}}))
        .bind(7, compact(deckMap))
        .bind(8, compact(QJsonObject{{QString::number(kDefaultConfId), deckConfJson()}}))
        .bind(9, compact(tags))
        .run();
    db.exec("COMMIT");
}

} // namespace

void writeAnkiPackage(const std::vector<Item> &items, const QString &deckName, const QString &path,
                      const Progress &progress, const PictureSource &pictures)
{
    // The deck name is checked first, so a bad name fails before the folder is examined or any
    // file is created.
    const std::vector<Deck> decks = decksFor(deckName, path);
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw ExchangeError(QStringLiteral("%1：所在的文件夹不存在").arg(shown(path)));
    if (target.isDir())
        throw ExchangeError(QStringLiteral("%1：这是一个文件夹，不能写成牌组文件").arg(shown(path)));

    // The temporary folder and the collection inside it are removed when work goes out of scope,
    // whether the export succeeds or throws.
    QTemporaryDir work;
    if (!work.isValid())
        throw ExchangeError(QStringLiteral("%1：无法建立临时文件（%2）").arg(shown(path), work.errorString()));
    const QString collectionPath = work.filePath(QStringLiteral("collection.anki2"));
    // The app keeps a deck's pictures as numbered files that the media list
    // names; notes refer to them by those names alone.
    std::vector<Item> withMedia;
    QJsonObject mediaNames;
    std::vector<QByteArray> mediaFiles;
    if (pictures) {
        QHash<QString, QString> nameOf; // hash → file name
        // An src that the picture source cannot resolve is returned unchanged. Otherwise each
        // distinct hash is added once as "hash.suffix" under the next index, so media entry "0"
        // names zip entry "0".
        const auto mapSource = [&](const QString &src) -> QString {
            const std::optional<store::media::Picture> picture = pictures(src);
            if (!picture)
                return src;
            QString &name = nameOf[picture->hash];
            if (name.isEmpty()) {
                name = QStringLiteral("%1.%2").arg(picture->hash, store::media::suffixForMime(picture->mime));
                mediaNames.insert(QString::number(mediaFiles.size()), name);
                mediaFiles.push_back(picture->bytes);
            }
            return name;
        };
        // The items are copied only when images are rewritten; without a picture source the
        // caller's items are written as they are.
        withMedia = items;
        for (Item &item : withMedia) {
            const auto map = [&](QString &html) {
                // HTML without "<img", in any letter case, is not parsed at all.
                if (html.contains(QLatin1String("<img"), Qt::CaseInsensitive))
                    html = xhtml::mapImageSources(html, mapSource);
            };
            map(item.stem);
            map(item.explain);
            for (QString &o : item.sharedOptions)
                map(o);
            for (Question &q : item.questions) {
                map(q.stem);
                map(q.explain);
                for (QString &o : q.options)
                    map(o);
            }
        }
    }
    writeCollection(pictures ? withMedia : items, decks, collectionPath, path, progress);

    QFile collection(collectionPath);
    if (!collection.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("%1：无法写入牌组（%2）").arg(shown(path), collection.errorString()));
    // The whole collection is read into memory before it goes into the archive.
    const QByteArray bytes = collection.readAll();
    collection.close();

    // libzip writes the archive to a temporary file beside `path` and renames
    // it into place only in close(); a failure or a cancel before then leaves
    // whatever was at `path` as it was.
    ZipWriter zip(path);
    zip.add(QStringLiteral("collection.anki2"), bytes);
    // The media list is written even when no picture was mapped; it is then "{}".
    zip.add(QStringLiteral("media"), QJsonDocument(mediaNames).toJson(QJsonDocument::Compact));
    // The entry names are the media list's indices, and the picture bytes are stored without
    // compression.
    for (std::size_t i = 0; i < mediaFiles.size(); ++i)
        zip.add(QString::number(i), mediaFiles[i], ZipWriter::Packing::Store);
    zip.close();
    qCInfo(lcExchange) << "anki deck written:" << path << decks.back().name;
}

} // namespace exchange
