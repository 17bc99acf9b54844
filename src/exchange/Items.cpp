/*
 * Holds the rules every reader shares: the names the sheet uses for each kind, the soundness check
 * an item must pass, the picture and medium helpers, and the progress check that can cancel.
 * Readers fill an ImportSet and then call refuseUnsound. That runs checkItem on each item, and
 * checkItem builds one list of problems from isBlankHtml, checkOptions and checkAnswer. An item
 * with any problem leaves the set and its problems move to refused.
 */
#include "exchange/Items.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace exchange {

namespace {

// One table serves both kindName and kindFromName, so a kind and its sheet name are added or
// changed in one place.
struct KindName {
    ItemKind kind;
    const char16_t *name;
};

constexpr std::array<KindName, 5> kKindNames{{
    {ItemKind::Single, u"单选"},
    {ItemKind::Multiple, u"多选"},
    {ItemKind::SharedOption, u"配伍"},
    {ItemKind::SharedStem, u"共用题干"},
    {ItemKind::Case, u"案例"},
}};

// A stem made of markup alone ("<p></p>", "&nbsp;") says nothing; a picture does.
bool isBlankHtml(const QString &html)
{
    // Without '<' or '&' there is no markup or entity to strip, so only white space makes the text
    // blank.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return html.trimmed().isEmpty();
    // A picture counts as content even when the fragment has no words.
    if (html.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        return false;
    // Only tags and "&nbsp" (with or without its semicolon) are removed. Other entities stay and
    // count as text: "<p>&nbsp;</p>" is blank, "<p>&amp;</p>" is not.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;?"));
    QString text = html;
    text.remove(tags);
    return text.trimmed().isEmpty();
}

QString letterRange(int count)
{
    // Used in messages: a count of 4 gives "A–D", and a count of 0 or 1 gives just "A".
    return count <= 1 ? QString(optionLetter(0)) : QStringLiteral("%1–%2").arg(optionLetter(0)).arg(optionLetter(count - 1));
}

// The answer's problems against `offered` options: letters outside them,
// letters given twice, and the number of right letters the kind allows.
void checkAnswer(const Question &q, int offered, int atLeast, int atMost, const QString &where, std::vector<Problem> &out)
{
    // An empty answer is reported on its own, and no other answer check runs.
    if (q.answer.isEmpty()) {
        out.push_back({where, QStringLiteral("没有答案")});
        return;
    }
    QString seen;
    for (const QChar c : q.answer) {
        // Letters are counted from 'A', so lowercase or any other character falls outside. With 4
        // options offered, "AE" gives E the index 4, which is not below 4, so it is reported.
        const int index = c.unicode() - u'A';
        if (index < 0 || index >= offered) {
            out.push_back({where, QStringLiteral("答案“%1”不在选项%2之中").arg(q.answer, letterRange(offered))});
            return;
        }
        if (seen.contains(c)) {
            out.push_back({where, QStringLiteral("答案“%1”把%2写了两次").arg(q.answer).arg(c)});
            return;
        }
        seen += c;
    }
    // The count is checked only once every letter is valid and distinct. Its messages are worded
    // for the two cases callers create: at least 2 (Multiple) and at most 1.
    if (q.answer.size() < atLeast)
        out.push_back({where, QStringLiteral("答案“%1”只有一个选项，多选题至少要有两个正确选项").arg(q.answer)});
    else if (q.answer.size() > atMost)
        out.push_back({where, QStringLiteral("答案“%1”有%2个选项，这类题只有一个正确选项").arg(q.answer).arg(q.answer.size())});
}

void checkOptions(const QStringList &options, const QString &where, std::vector<Problem> &out)
{
    // These checks do not stop each other: too few or too many options and each blank option are
    // all reported.
    if (options.size() < 2)
        out.push_back({where, options.isEmpty() ? QStringLiteral("没有选项") : QStringLiteral("只有一个选项")});
    if (options.size() > kMaxOptions)
        out.push_back({where, QStringLiteral("有%1个选项，最多%2个（A–%3）").arg(options.size()).arg(kMaxOptions).arg(optionLetter(kMaxOptions - 1))});
    for (qsizetype i = 0; i < options.size(); ++i)
        if (isBlankHtml(options.at(i)))
            out.push_back({where, QStringLiteral("选项%1为空").arg(optionLetter(static_cast<int>(i)))});
}

} // namespace

QString kindName(ItemKind kind)
{
    for (const KindName &k : kKindNames)
        if (k.kind == kind)
            return QString::fromUtf16(k.name);
    return {};
}

std::optional<ItemKind> kindFromName(const QString &name)
{
    // Only the ends are trimmed; otherwise the name must match the table exactly.
    const QStringView n = QStringView(name).trimmed();
    for (const KindName &k : kKindNames)
        if (n == QStringView(k.name))
            return k.kind;
    return std::nullopt;
}

bool isGrouped(ItemKind kind)
{
    return kind == ItemKind::SharedOption || kind == ItemKind::SharedStem || kind == ItemKind::Case;
}

int listedLetters(const QString &stem)
{
    // Matches a capital letter followed by "．", "." or "、", at the start or after white space, '>'
    // or an ideographic space. Only a run of letters from A counts: finding A, B and D gives 2.
    static const QRegularExpression marker(QStringLiteral("(?:^|[\\s>　])([A-Z])[．.、]"));
    QSet<QChar> found;
    for (auto it = marker.globalMatch(stem); it.hasNext();)
        found.insert(it.next().captured(1).at(0));
    int n = 0;
    while (n < kMaxDropDownLetters && found.contains(optionLetter(n)))
        ++n;
    return n;
}

QString chapterName(const QString &text)
{
    return text.trimmed();
}

QChar optionLetter(int index)
{
    // There is no range check: 0 gives 'A' and 11 gives 'L'.
    return QChar(u'A' + index);
}

std::vector<Problem> checkItem(const Item &item)
{
    std::vector<Problem> out;
    const QString &where = item.where;
    if (item.chapter.isEmpty())
        out.push_back({where, QStringLiteral("没有章节")});
    // Only the first blank level is reported, because of the break.
    for (const QString &name : item.chapter)
        if (name.trimmed().isEmpty()) {
            out.push_back({where, QStringLiteral("章节“%1”里有空的一级").arg(item.chapter.join(QLatin1Char('/')))});
            break;
        }

    if (!isGrouped(item.kind)) {
        // A Single or Multiple item must hold exactly one question; otherwise checking stops here.
        if (item.questions.size() != 1) {
            out.push_back({where, QStringLiteral("应是一道题，却有%1道").arg(item.questions.size())});
            return out;
        }
        const Question &q = item.questions.front();
        const QString &at = q.where.isEmpty() ? where : q.where;
        if (isBlankHtml(q.stem))
            out.push_back({at, QStringLiteral("题干为空")});
        checkOptions(q.options, at, out);
        const bool single = item.kind == ItemKind::Single;
        // Single needs exactly one right letter; Multiple needs from 2 to kMaxOptions.
        checkAnswer(q, static_cast<int>(q.options.size()), single ? 1 : 2, single ? 1 : kMaxOptions, at, out);
        return out;
    }

    // A shared-option group without its own option list relies on the letters listed in its stem,
    // and needs at least two of them. Its stem is not checked for blankness.
    if (item.kind == ItemKind::SharedOption && item.sharedOptions.isEmpty()) {
        if (item.letterCount < 2)
            out.push_back({where, QStringLiteral("配伍题组没有选项：把选项写在A、B…列，或在题干里写“A．… B．…”")});
    } else if (item.kind == ItemKind::SharedOption) {
        checkOptions(item.sharedOptions, where, out);
    }
    else if (isBlankHtml(item.stem))
        out.push_back({where, item.kind == ItemKind::Case ? QStringLiteral("案例的病例（题干）为空") : QStringLiteral("共用题干为空")});
    if (item.questions.empty())
        out.push_back({where, QStringLiteral("这一组没有题目")});
    for (const Question &q : item.questions) {
        const QString &at = q.where.isEmpty() ? where : q.where;
        if (isBlankHtml(q.stem))
            out.push_back({at, QStringLiteral("题干为空")});
        if (item.kind == ItemKind::SharedOption) {
            if (!q.options.isEmpty())
                out.push_back({at, QStringLiteral("配伍题的题目不带自己的选项，选项写在组的第一行")});
            // Each question must name exactly one letter, out of the shared options or else out of
            // the listed letters.
            const int offered = item.sharedOptions.isEmpty() ? item.letterCount : static_cast<int>(item.sharedOptions.size());
            checkAnswer(q, offered, 1, 1, at, out);
        } else if (q.options.isEmpty() && q.answer.isEmpty()) {
            // A question to think over, answered by its explanation alone,
            // as the bank's own cases have them.
        } else {
            checkOptions(q.options, at, out);
            // A SharedStem question allows one right letter; a Case question allows from 1 to
            // kMaxOptions.
            checkAnswer(q, static_cast<int>(q.options.size()), 1, item.kind == ItemKind::SharedStem ? 1 : kMaxOptions, at, out);
        }
    }
    return out;
}

void refuseUnsound(ImportSet &set)
{
    // Kept items stay in their order. One refused item may add several lines to refused, one for
    // each problem.
    std::vector<Item> kept;
    kept.reserve(set.items.size());
    for (Item &item : set.items) {
        std::vector<Problem> problems = checkItem(item);
        if (problems.empty())
            kept.push_back(std::move(item));
        else
            set.refused.insert(set.refused.end(), problems.begin(), problems.end());
    }
    set.items = std::move(kept);
}

void ImportSet::addPicture(const store::media::Picture &picture)
{
    // Pictures are matched by hash, and the first one added is the one kept.
    for (const store::media::Picture &p : pictures)
        if (p.hash == picture.hash)
            return;
    pictures.push_back(picture);
}

QString unshownMedium(const QString &type, const QString &address)
{
    QString t = type.trimmed().toLower();
    if (t.isEmpty()) {
        // The suffix is taken from the address without its query: "clip.MP3?x=1" gives "mp3", so
        // the type becomes audio/.
        const QString suffix = address.section(u'?', 0, 0).section(u'.', -1).toLower();
        if (QStringList{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("m4a"),
                        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("wma")}.contains(suffix))
            t = QStringLiteral("audio/");
        else if (QStringList{QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("avi"), QStringLiteral("mov"),
                             QStringLiteral("mkv"), QStringLiteral("wmv"), QStringLiteral("flv"), QStringLiteral("m4v")}.contains(suffix))
            t = QStringLiteral("video/");
        else if (suffix == u"html" || suffix == u"htm" || suffix == u"xhtml")
            t = QStringLiteral("text/html");
        else if (!store::media::mimeForName(address).isEmpty() || QStringList{QStringLiteral("bmp"), QStringLiteral("tif"),
                 QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("ico")}.contains(suffix))
            t = QStringLiteral("image/");
    }
    // The tests run in order. An empty type with an unknown suffix ends as "嵌入内容".
    const QString what = t.startsWith(u"audio/")   ? QStringLiteral("音频")
                         : t.startsWith(u"video/") ? QStringLiteral("视频")
                         : t.contains(u"html")     ? QStringLiteral("网页")
                         : t.startsWith(u"image/") ? QStringLiteral("图片")
                                                   : QStringLiteral("嵌入内容");
    return address.isEmpty() ? what : QStringLiteral("%1“%2”").arg(what, address);
}

QStringList itemFragments(const Item &item)
{
    // The order is the item's stem, its shared options and its explanation, then each question's
    // stem, explanation and options. Null explanations are included as they are.
    QStringList out{item.stem};
    out += item.sharedOptions;
    out << item.explain;
    for (const Question &q : item.questions) {
        out << q.stem << q.explain;
        out += q.options;
    }
    return out;
}

void reportProgress(const Progress &progress, qint64 done, qint64 total)
{
    // Without a callback, nothing ever cancels.
    if (progress && !progress(done, total))
        throw Cancelled();
}

} // namespace exchange
