#include "exchange/Moodle.h"

#include "exchange/Xhtml.h"
#include "exchange/Xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace exchange {

namespace {

// The largest file read: questions with embedded pictures grow large.
constexpr qint64 kMaxFile = 512LL * 1024 * 1024;

// An answer's fraction is a percentage written with up to seven decimals
// (100, 33.33333): full marks within what those decimals round away.
constexpr double kFullMark = 100 - 1e-4;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file a text carries: <file name="…" path="/" encoding="base64">.
struct EmbeddedFile {
    QString path; // "/" + its folder + its name, as @@PLUGINFILE@@ addresses it
    QByteArray bytes;
};

// An element that holds its text in <text> (questiontext, answer, name …).
struct TextField {
    QString text;
    QString format; // the element's format attribute; empty when it has none
    std::vector<EmbeddedFile> files;
};

struct Answer {
    TextField field;
    double fraction = 0;
};

class MoodleReader {
public:
    MoodleReader(const QByteArray &bytes, const QString &path) : m_xml(bytes, path, QString()) {}

    XmlReader &xml() { return m_xml; }


    // The current element's <text> (its own text when it has none) and the
    // files it carries; other children are passed over.
    TextField textField()
    {
        TextField field;
        field.format = m_xml.attribute(u"format");
        QString direct;
        bool hasText = false;
        for (;;) {
            const auto t = m_xml.next();
            if (t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::EndDocument)
                m_xml.fail(QStringLiteral("在元素结束之前就结束了"));
            if (t == QXmlStreamReader::Characters) {
                direct += m_xml.stream().text();
            } else if (t == QXmlStreamReader::StartElement) {
                if (m_xml.name() == u"text" && !hasText) {
                    field.text = m_xml.elementText();
                    hasText = true;
                } else if (m_xml.name() == u"file") {
                    QString folder = m_xml.attribute(u"path").trimmed();
                    if (!folder.startsWith(u'/'))
                        folder.prepend(u'/');
                    if (!folder.endsWith(u'/'))
                        folder += u'/';
                    const QString name = m_xml.attribute(u"name");
                    const QString encoding = m_xml.attribute(u"encoding").trimmed().toLower();
                    QString data = m_xml.elementText();
                    data.remove(QRegularExpression(QStringLiteral("\\s")));
                    if (encoding.isEmpty() || encoding == u"base64")
                        field.files.push_back({folder + name, QByteArray::fromBase64(data.toLatin1())});
                } else {
                    m_xml.skipElement();
                }
            }
        }
        if (!hasText)
            field.text = direct;
        return field;
    }

private:
    XmlReader m_xml;
};

bool looksLikeHtml(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/!]|&[A-Za-z]+;|&#[0-9]+;"));
    return tag.match(text).hasMatch();
}

// A Moodle text as an HTML fragment: html as it is, the text formats
// escaped with their line breaks kept; without a format, HTML when it looks
// like HTML.
QString toHtml(const TextField &field)
{
    const QString text = xhtml::trimAscii(field.text);
    const QString format = field.format.trimmed().toLower();
    if (format == u"html" || (format.isEmpty() && looksLikeHtml(text)))
        return xhtml::unprefixedMathml(text);
    return xhtml::plainToHtml(text);
}

// What a question's texts show beyond their words: the pictures taken in,
// and what keeps the question out.
struct Media {
    std::vector<store::media::Picture> pictures;
    QStringList problems; // pictures missing or unsound: the question is refused
    QStringList unshown;  // sound, film, web pages: the question is skipped
};

// `html` with each @@PLUGINFILE@@ address of a picture its files carry
// turned into the bank's address of that picture. References to anything
// else the pages cannot show, and elements that play sound or film or hold
// another page, are noted in `media`.
QString takePictures(const QString &html, const std::vector<EmbeddedFile> &files, Media &media)
{
    static const QRegularExpression player(QStringLiteral("<(audio|video|object|embed|iframe)\\b"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = player.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured(1).toLower();
        media.unshown << unshownMedium(tag == u"audio" ? QStringLiteral("audio/") : tag == u"video" ? QStringLiteral("video/")
                                       : tag == u"iframe" ? QStringLiteral("text/html") : QString(), QString());
    }
    static const QRegularExpression outside(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*[\"']?\\s*(https?:[^\"'\\s>]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = outside.globalMatch(html); it.hasNext();)
        media.problems << QStringLiteral("图片“%1”是网上的地址，本程序不联网，显示不出来").arg(it.next().captured(1));

    static const QRegularExpression reference(QStringLiteral("@@PLUGINFILE@@(/[^\"'<>\\s?#]*)"));
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString path = QUrl::fromPercentEncoding(xhtml::decodeEntities(m.captured(1)).toUtf8());
        const QString name = path.section(u'/', -1);
        const auto file = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile &f) { return f.path == path; });
        const QString mime = store::media::mimeForName(name);
        if (mime.isEmpty()) {
            media.unshown << unshownMedium(QString(), name);
        } else if (file == files.end()) {
            media.problems << QStringLiteral("图片“%1”在文件里没有（缺少它的<file>）").arg(name);
        } else if (const QString problem = store::media::problemWith(file->bytes, mime); !problem.isEmpty()) {
            media.problems << QStringLiteral("图片“%1”：%2").arg(name, problem);
        } else {
            const store::media::Picture picture = *store::media::makePicture(file->bytes, name, mime);
            media.pictures.push_back(picture);
            out += store::media::address(picture);
            continue;
        }
        out += m.captured(0);
    }
    out += QStringView(html).mid(from);
    return out;
}

bool isContextToken(const QString &name)
{
    static const QRegularExpression token(QStringLiteral("^\\$[A-Za-z0-9_]*\\$$"));
    return token.match(name).hasMatch();
}

// The tops Moodle makes by itself: "top" and the default categories.
bool isDefaultTop(const QString &name)
{
    return name.compare(u"top", Qt::CaseInsensitive) == 0 || name.compare(u"default", Qt::CaseInsensitive) == 0 ||
           name.startsWith(u"Default for ", Qt::CaseInsensitive) || name.startsWith(u"默认");
}

// "$course$/top/药理学/第一章" → {"药理学", "第一章"}; "//" is a slash in a name.
QStringList categoryPath(const QString &text)
{
    QStringList parts;
    QString current;
    const QString t = text.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'/') {
            current += t[i];
        } else if (i + 1 < t.size() && t[i + 1] == u'/') {
            current += u'/';
            ++i;
        } else {
            parts << current;
            current.clear();
        }
    }
    parts << current;
    QStringList path;
    for (const QString &p : parts) {
        const QString name = chapterName(p);
        if (!name.isEmpty())
            path << name;
    }
    while (!path.isEmpty() && (isContextToken(path.first()) || isDefaultTop(path.first())))
        path.removeFirst();
    return path;
}

// Moodle's own names for its question types, for the report.
QString typeShown(const QString &type)
{
    static const std::pair<const char16_t *, const char16_t *> names[] = {
        {u"truefalse", u"判断题"},      {u"shortanswer", u"简答题"},   {u"essay", u"论述题"},
        {u"matching", u"匹配题"},       {u"numerical", u"数字题"},     {u"cloze", u"完形填空"},
        {u"description", u"描述"},      {u"calculated", u"计算题"},    {u"calculatedsimple", u"简单计算题"},
        {u"calculatedmulti", u"计算选择题"}, {u"ddwtos", u"拖放文字"}, {u"gapselect", u"选择缺词"},
        {u"ddimageortext", u"拖放到图片"},   {u"ddmarker", u"拖放标记"}, {u"randomsamatch", u"随机简答匹配"},
        {u"random", u"随机题"},
    };
    for (const auto &[key, name] : names)
        if (type == QStringView(key))
            return QStringLiteral("%1（%2）").arg(type, QString::fromUtf16(name));
    return type.isEmpty() ? QStringLiteral("没有type的题目") : type;
}

} // namespace

ImportSet readMoodleXml(const QString &path, const Progress &progress)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ExchangeError(QStringLiteral("%1：文件不存在").arg(shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("%1：无法读取（%2）").arg(shown(path), file.errorString()));
    if (file.size() > kMaxFile)
        throw ExchangeError(QStringLiteral("%1：文件超过%2 MB，不予读取").arg(shown(path)).arg(kMaxFile / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    file.close();

    ImportSet set;
    set.file = path;
    const QStringList defaultChapter{QStringLiteral("导入"), info.completeBaseName()};
    QStringList chapter = defaultChapter;

    // Every <question>, categories too, is a step.
    const qint64 total = std::max<qint64>(0, bytes.count("<question") - bytes.count("<questiontext"));
    qint64 done = 0;
    reportProgress(progress, done, total);

    MoodleReader reader(bytes, path);
    XmlReader &xml = reader.xml();
    xml.readRootElement();
    if (xml.name() != u"quiz")
        xml.fail(QStringLiteral("不是Moodle XML题目文件（根元素是“%1”，应为quiz）").arg(xml.name()));

    int number = 0;
    reader.xml().forEachChild([&] {
        if (xml.name() != u"question") {
            xml.skipElement();
            return;
        }
        const QString type = xml.attribute(u"type").trimmed();
        if (type == u"category") {
            reader.xml().forEachChild([&] {
                if (xml.name() == u"category") {
                    const QStringList named = categoryPath(reader.textField().text);
                    chapter = named.isEmpty() ? defaultChapter : named;
                } else {
                    xml.skipElement();
                }
            });
            reportProgress(progress, ++done, total);
            return;
        }

        ++number;
        QString name;
        TextField stem;
        TextField feedback;
        bool hasFeedback = false;
        QString single;
        std::vector<Answer> answers;
        reader.xml().forEachChild([&] {
            const QStringView element = xml.name();
            if (element == u"name") {
                name = reader.textField().text.simplified();
            } else if (element == u"questiontext") {
                stem = reader.textField();
            } else if (element == u"generalfeedback") {
                feedback = reader.textField();
                hasFeedback = true;
            } else if (element == u"single") {
                single = xml.elementText().trimmed().toLower();
            } else if (element == u"answer") {
                Answer a;
                bool ok = false;
                const double fraction = xml.attribute(u"fraction").trimmed().toDouble(&ok);
                a.fraction = ok ? fraction : 0;
                a.field = reader.textField();
                answers.push_back(std::move(a));
            } else {
                xml.skipElement();
            }
        });
        const QString where = name.isEmpty() ? QStringLiteral("第%1题").arg(number) : QStringLiteral("第%1题“%2”").arg(number).arg(name);

        if (type != u"multichoice" && type != u"multichoiceset") {
            set.skipped.push_back({where, QStringLiteral("%1，不是单选或多选题，未导入").arg(typeShown(type))});
            reportProgress(progress, ++done, total);
            return;
        }

        Media media;
        stem.text = takePictures(stem.text, stem.files, media);
        feedback.text = takePictures(feedback.text, feedback.files, media);
        for (Answer &a : answers)
            a.field.text = takePictures(a.field.text, a.field.files, media);
        if (!media.unshown.isEmpty()) {
            media.unshown.removeDuplicates();
            // "音频" from an <audio> is said better by the file it plays.
            media.unshown.removeIf([&](const QString &what) {
                return std::any_of(media.unshown.begin(), media.unshown.end(),
                                   [&](const QString &other) { return other != what && other.startsWith(what); });
            });
            set.skipped.push_back({where, QStringLiteral("含有本程序显示不了的%1，未导入").arg(media.unshown.join(QStringLiteral("、")))});
            reportProgress(progress, ++done, total);
            return;
        }
        if (!media.problems.isEmpty()) {
            media.problems.removeDuplicates();
            set.refused.push_back({where, media.problems.join(QStringLiteral("；"))});
            reportProgress(progress, ++done, total);
            return;
        }
        for (const store::media::Picture &picture : media.pictures)
            set.addPicture(picture);

        Item item;
        const bool isSingle = type == u"multichoice" && single != u"false" && single != u"0";
        item.kind = isSingle ? ItemKind::Single : ItemKind::Multiple;
        item.chapter = chapter;
        item.where = where;
        Question q;
        q.stem = toHtml(stem);
        // A single-answer question may give part marks to near misses
        // (fractions 100 and 50): only the full mark is the right answer.
        // In a several-answer one the right options share the marks.
        for (std::size_t i = 0; i < answers.size(); ++i) {
            q.options << toHtml(answers[i].field);
            if (isSingle ? answers[i].fraction >= kFullMark : answers[i].fraction > 0)
                q.answer += optionLetter(static_cast<int>(i));
        }
        if (hasFeedback) {
            const QString html = toHtml(feedback);
            if (!html.isEmpty())
                q.explain = html;
        }
        q.where = where;
        item.questions.push_back(std::move(q));
        set.items.push_back(std::move(item));
        reportProgress(progress, ++done, total);
    });

    refuseUnsound(set);
    return set;
}

} // namespace exchange
