/*
 * Reads and writes IMS QTI 2.1 questions. Writing checks every Item first, turns each into an
 * assessmentItem document while collecting the pictures its HTML names, and then zips the
 * manifest, the item files and the pictures. Reading takes either a zip content package (manifest,
 * then its item resources) or a single item file. ItemParser parses each item into a ParsedItem,
 * and addItem turns that into an Item, or into a refused or skipped entry of the ImportSet. The
 * writer's toolName, label, title, letter choices and EXPLAIN_k identifiers are what the reader
 * later uses to rebuild kinds, answers and explanations.
 */
#include "exchange/Qti.h"

#include "base/ProgramFolder.h"
#include "exchange/Xhtml.h"
#include "exchange/Xml.h"
#include "exchange/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The package our writer makes:
//
//   imsmanifest.xml      IMS CP 1.1: one organization whose nested items
//                        mirror the chapter paths (a chapter is an <item>
//                        with a <title> and no identifierref), its leaves
//                        pointing at one imsqti_item_xmlv2p1 resource per item
//   items/item-N.xml     one assessmentItem per Item
//
// An assessmentItem carries label = the kind's name, title = the type title
// (or the kind's name when there is none) and toolName = "zhituxue"; the
// reader trusts label and title only with that tool name. Each question is a
// choiceInteraction with its stem as the prompt: RESPONSE for a single or
// multiple item, RESPONSE_1, RESPONSE_2 … in a group, whose shared stem or
// case text stands before them in <div class="zt-stem">; a shared-option
// group repeats the shared options as every interaction's choices. Choice
// identifiers are the letters A, B, C …. Explanations are modalFeedback on an
// outcome FEEDBACK (multiple identifier) that responseProcessing sets to all
// of them: EXPLAIN_k is question k's, EXPLAIN the group's.

namespace exchange {

namespace {

// The default namespace of every written assessmentItem. The reader accepts any namespace that
// begins with the imsqti_v2 prefix, so files written with this one read back.
QString qtiNamespace()
{
    return QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");
}

// The default namespace of the written manifest. ManifestParser matches elements by local name
// only, so it does not check this namespace.
QString cpNamespace()
{
    return QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
}

QString xsiNamespace()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}

// The xml namespace. ManifestParser uses it to read xml:base on <resources> and on each
// <resource>.
QString xmlNamespace()
{
    return QStringLiteral("http://www.w3.org/XML/1998/namespace");
}

// Written on every assessmentItem. ParsedItem::ours compares against it, and only then are label
// and title trusted, our extendedTextInteraction read, letter-only shared options recognised and
// HTML left untrimmed.
QString toolName()
{
    return QStringLiteral("zhituxue");
}

// Paths in error messages use the platform's own separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A non-null empty string: an explanation that is there but says nothing.
QString emptyText()
{
    // appendExplanation and the writer test explanations with isNull. This value marks an
    // explanation that exists but has no text, so it still travels as a modalFeedback.
    return QString::fromUtf8("", 0);
}

// ================================================================ writing

std::optional<QString> packagePath(const QString &base, const QString &href);

// A value for an xs:normalizedString attribute.
QString normalizedAttribute(const QString &text)
{
    // xmlSafe runs first, then tab, newline and carriage return each become a space, because
    // xs:normalizedString may not hold them. For example, "a\nb" becomes "a b".
    QString out = xhtml::xmlSafe(text);
    for (QChar &c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out;
}

// Indices 0–25 take a single letter from optionLetter. Index 26 becomes "CHOICE_27". The reader
// maps correct values back by their position in choiceIds, not by spelling, so both forms read
// back to the same option.
QString choiceIdentifier(qsizetype index)
{
    return index < 26 ? QString(optionLetter(static_cast<int>(index))) : QStringLiteral("CHOICE_%1").arg(index + 1);
}

// Multiple and Case questions get multiple cardinality and maxChoices 0. Every other kind is
// single with maxChoices 1.
bool multipleResponse(ItemKind kind)
{
    return kind == ItemKind::Multiple || kind == ItemKind::Case;
}

// Writes `html` as the content of the element just started, unformatted (the
// writer's indentation would add text), and ends the element.
void writeContent(QXmlStreamWriter &w, const std::function<QString(const QString &)> &mapSource, const QString &html)
{
    // Auto-formatting is off while the HTML and the end tag are written, so no indentation
    // whitespace enters mixed content. It is switched back on afterwards so that the following
    // siblings are indented again.
    w.setAutoFormatting(false);
    xhtml::write(w, html, xhtml::Content::Flow, mapSource);
    w.writeEndElement();
    w.setAutoFormatting(true);
}

// The baseType attribute is written only when one is given; correctResponse values are written
// without one.
void writeValueElement(QXmlStreamWriter &w, const QString &name, const QString &value, const QString &baseType = {})
{
    w.writeStartElement(name);
    if (!baseType.isEmpty())
        w.writeAttribute(QStringLiteral("baseType"), baseType);
    w.writeCharacters(value);
    w.writeEndElement();
}

// A null defaultValue (FEEDBACK passes QString()) leaves out <defaultValue>. An empty non-null
// value still writes an empty <value>.
void writeOutcome(QXmlStreamWriter &w, const QString &identifier, const QString &cardinality, const QString &baseType,
                  const QString &defaultValue)
{
    w.writeStartElement(QStringLiteral("outcomeDeclaration"));
    w.writeAttribute(QStringLiteral("identifier"), identifier);
    w.writeAttribute(QStringLiteral("cardinality"), cardinality);
    w.writeAttribute(QStringLiteral("baseType"), baseType);
    if (!defaultValue.isNull()) {
        w.writeStartElement(QStringLiteral("defaultValue"));
        writeValueElement(w, QStringLiteral("value"), defaultValue);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// An empty typeTitle falls back to the kind's name. addItem does the reverse, clearing typeTitle
// when the title read equals the kind's name, so a round trip leaves it empty.
QString itemTitle(const Item &item)
{
    return item.typeTitle.isEmpty() ? kindName(item.kind) : item.typeTitle;
}

// A question of a group that has neither options nor answer: one to think
// over, answered by its explanation. It travels as a text interaction.
bool isOpenQuestion(const Item &item, const Question &q)
{
    // Only SharedStem and Case groups can hold open questions. A shared-option group never does,
    // even though its questions carry no options of their own.
    return (item.kind == ItemKind::SharedStem || item.kind == ItemKind::Case) && q.options.isEmpty() && q.answer.isEmpty();
}

// The letters a shared-option group whose stem lists its options offers,
// each the text of its own choice.
QStringList letterChoices(int count)
{
    // For example, 3 gives ["A", "B", "C"]. Zero or a negative count gives an empty list.
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString(optionLetter(i));
    return out;
}

// Why `item` cannot be written as a valid assessmentItem, or nothing.
QString unwritable(const Item &item)
{
    // Returns an empty string when the item can be written, otherwise the reason shown to the
    // user. A shared-option group with no listed options but a positive letterCount passes at
    // once, because its choices are generated letters. Otherwise every question needs options
    // unless it is an open question. The message names the question number (k+1) only when the
    // item has several questions.
    if (item.questions.empty())
        return QStringLiteral("没有题目");
    if (item.kind == ItemKind::SharedOption && item.sharedOptions.isEmpty() && item.letterCount > 0)
        return {};
    for (std::size_t k = 0; k < item.questions.size(); ++k) {
        // Every question of a shared-option group uses the group's sharedOptions; other kinds use
        // their own.
        const QStringList &options = item.kind == ItemKind::SharedOption ? item.sharedOptions : item.questions[k].options;
        if (options.isEmpty() && isOpenQuestion(item, item.questions[k]))
            continue;
        if (options.isEmpty())
            return item.questions.size() == 1 ? QStringLiteral("没有选项") : QStringLiteral("第%1问没有选项").arg(k + 1);
    }
    return {};
}

// Builds one assessmentItem in memory. Its children come in the order QTI requires:
// responseDeclarations, outcomeDeclarations, itemBody, responseProcessing, then modalFeedback.
// mapSource rewrites every picture address in stems, options and explanations, and the caller uses
// it to record which pictures travel with this item.
QByteArray assessmentItemXml(const Item &item, const QString &identifier, const std::function<QString(const QString &)> &mapSource)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("assessmentItem"));
    w.writeDefaultNamespace(qtiNamespace());
    w.writeNamespace(xsiNamespace(), QStringLiteral("xsi"));
    w.writeAttribute(xsiNamespace(), QStringLiteral("schemaLocation"),
                     qtiNamespace() + QStringLiteral(" http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd"));
    w.writeAttribute(QStringLiteral("identifier"), identifier);
    // The title passes through normalizedAttribute. The label is the bare kind name, which the
    // reader feeds to kindFromName.
    w.writeAttribute(QStringLiteral("title"), normalizedAttribute(itemTitle(item)));
    w.writeAttribute(QStringLiteral("label"), kindName(item.kind));
    w.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    w.writeAttribute(QStringLiteral("timeDependent"), QStringLiteral("false"));
    w.writeAttribute(QStringLiteral("toolName"), toolName());

    const bool grouped = isGrouped(item.kind);
    const std::size_t count = item.questions.size();
    // Only a non-grouped item with exactly one question uses RESPONSE. A group gets RESPONSE_1,
    // RESPONSE_2 … even when it holds a single question.
    const bool oneResponse = !grouped && count == 1;
    const auto responseId = [&](std::size_t k) {
        return oneResponse ? QStringLiteral("RESPONSE") : QStringLiteral("RESPONSE_%1").arg(k + 1);
    };
    // A shared-option group whose stem lists its options has no sharedOptions of its own. Its
    // choices are then the letters themselves, for example A–D for letterCount 4, and addItem
    // recognises them on reading.
    const QStringList listed = item.kind == ItemKind::SharedOption && item.sharedOptions.isEmpty()
                                   ? letterChoices(item.letterCount)
                                   : item.sharedOptions;
    const auto optionsOf = [&](const Question &q) -> const QStringList & {
        return item.kind == ItemKind::SharedOption ? listed : q.options;
    };
    const bool multiple = multipleResponse(item.kind);

    for (std::size_t k = 0; k < count; ++k) {
        const Question &q = item.questions[k];
        const QStringList &options = optionsOf(q);
        w.writeStartElement(QStringLiteral("responseDeclaration"));
        w.writeAttribute(QStringLiteral("identifier"), responseId(k));
        // An open question declares a string response with no correctResponse. It is left out of
        // scoring and gets no choices.
        if (isOpenQuestion(item, q)) {
            w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
            w.writeAttribute(QStringLiteral("baseType"), QStringLiteral("string"));
            w.writeEndElement();
            continue;
        }
        w.writeAttribute(QStringLiteral("cardinality"), multiple ? QStringLiteral("multiple") : QStringLiteral("single"));
        w.writeAttribute(QStringLiteral("baseType"), QStringLiteral("identifier"));
        QStringList values;
        // Each answer character becomes an option index by its distance from 'A'. Indices outside
        // the options and repeated letters are dropped, and the answer's order is kept. For
        // example, "CAC" with three options gives C, A.
        for (const QChar c : q.answer) {
            const int index = c.unicode() - u'A';
            if (index >= 0 && index < options.size() && !values.contains(choiceIdentifier(index)))
                values << choiceIdentifier(index);
        }
        // When no answer letter names an option, no correctResponse is written. The reader then
        // falls back to mapping, which this writer never writes, so the answer reads back empty.
        if (!values.isEmpty()) {
            w.writeStartElement(QStringLiteral("correctResponse"));
            for (const QString &v : values)
                writeValueElement(w, QStringLiteral("value"), v);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    // html points into `item`, which outlives this vector because both live for the length of this
    // call.
    struct Explanation {
        QString identifier;
        QString title;
        const QString *html;
    };
    std::vector<Explanation> explanations;
    // The group's own explanation is written only for grouped kinds. A null explain means none; an
    // empty non-null one is still written.
    if (grouped && !item.explain.isNull())
        explanations.push_back({QStringLiteral("EXPLAIN"), QStringLiteral("解析"), &item.explain});
    // Question k's explanation is named EXPLAIN_k (from 1). addItem's numbered pattern sends it
    // back to the same question.
    for (std::size_t k = 0; k < count; ++k)
        if (!item.questions[k].explain.isNull())
            explanations.push_back({QStringLiteral("EXPLAIN_%1").arg(k + 1),
                                    grouped ? QStringLiteral("第%1问解析").arg(k + 1) : QStringLiteral("解析"),
                                    &item.questions[k].explain});

    // SCORE starts at 0. MAXSCORE is the number of questions, for example 3 for a three-question
    // group.
    writeOutcome(w, QStringLiteral("SCORE"), QStringLiteral("single"), QStringLiteral("float"), QStringLiteral("0"));
    writeOutcome(w, QStringLiteral("MAXSCORE"), QStringLiteral("single"), QStringLiteral("float"), QString::number(count));
    // FEEDBACK is declared only when at least one modalFeedback refers to it.
    if (!explanations.empty())
        writeOutcome(w, QStringLiteral("FEEDBACK"), QStringLiteral("multiple"), QStringLiteral("identifier"), QString());

    w.writeStartElement(QStringLiteral("itemBody"));
    // A group's shared stem is wrapped in div.zt-stem. The reader unwraps exactly that div, so the
    // stem comes back as the body before the first interaction.
    if (grouped && !item.stem.isEmpty()) {
        w.writeStartElement(QStringLiteral("div"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("zt-stem"));
        writeContent(w, mapSource, item.stem);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Question &q = item.questions[k];
        if (isOpenQuestion(item, q)) {
            // Open questions become extendedTextInteraction. The reader takes these as questions
            // only when toolName is ours; otherwise the item is skipped as holding another kind of
            // interaction.
            w.writeStartElement(QStringLiteral("extendedTextInteraction"));
            w.writeAttribute(QStringLiteral("responseIdentifier"), responseId(k));
            if (!q.stem.isEmpty()) {
                w.writeStartElement(QStringLiteral("prompt"));
                writeContent(w, mapSource, q.stem);
            }
            w.writeEndElement();
            continue;
        }
        w.writeStartElement(QStringLiteral("choiceInteraction"));
        w.writeAttribute(QStringLiteral("responseIdentifier"), responseId(k));
        w.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
        // In QTI, maxChoices 0 means no upper limit.
        w.writeAttribute(QStringLiteral("maxChoices"), multiple ? QStringLiteral("0") : QStringLiteral("1"));
        if (!q.stem.isEmpty()) {
            w.writeStartElement(QStringLiteral("prompt"));
            writeContent(w, mapSource, q.stem);
        }
        const QStringList &options = optionsOf(q);
        for (qsizetype i = 0; i < options.size(); ++i) {
            w.writeStartElement(QStringLiteral("simpleChoice"));
            w.writeAttribute(QStringLiteral("identifier"), choiceIdentifier(i));
            writeContent(w, mapSource, options.at(i));
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // itemBody

    // One point for each question answered as its correct response; every
    // explanation shown once the answer is in.
    w.writeStartElement(QStringLiteral("responseProcessing"));
    // Each choice question adds 1 to SCORE when its response matches its correct response. Open
    // questions add nothing.
    for (std::size_t k = 0; k < count; ++k) {
        if (isOpenQuestion(item, item.questions[k]))
            continue;
        w.writeStartElement(QStringLiteral("responseCondition"));
        w.writeStartElement(QStringLiteral("responseIf"));
        w.writeStartElement(QStringLiteral("match"));
        w.writeEmptyElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("identifier"), responseId(k));
        w.writeEmptyElement(QStringLiteral("correct"));
        w.writeAttribute(QStringLiteral("identifier"), responseId(k));
        w.writeEndElement(); // match
        w.writeStartElement(QStringLiteral("setOutcomeValue"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
        w.writeStartElement(QStringLiteral("sum"));
        w.writeEmptyElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
        writeValueElement(w, QStringLiteral("baseValue"), QStringLiteral("1"), QStringLiteral("float"));
        w.writeEndElement(); // sum
        w.writeEndElement(); // setOutcomeValue
        w.writeEndElement(); // responseIf
        w.writeEndElement(); // responseCondition
    }
    // FEEDBACK is set to every explanation identifier at once, so each modalFeedback
    // (showHide="show") appears after any response.
    if (!explanations.empty()) {
        w.writeStartElement(QStringLiteral("setOutcomeValue"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("FEEDBACK"));
        w.writeStartElement(QStringLiteral("multiple"));
        for (const Explanation &e : explanations)
            writeValueElement(w, QStringLiteral("baseValue"), e.identifier, QStringLiteral("identifier"));
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement(); // responseProcessing

    // On reading, identifiers such as "EXPLAIN_2" reduce to the letters "explain". These match no
    // choice and no right or wrong keyword in outcomeOf, so every explanation is kept as General.
    for (const Explanation &e : explanations) {
        w.writeStartElement(QStringLiteral("modalFeedback"));
        w.writeAttribute(QStringLiteral("outcomeIdentifier"), QStringLiteral("FEEDBACK"));
        w.writeAttribute(QStringLiteral("identifier"), e.identifier);
        w.writeAttribute(QStringLiteral("showHide"), QStringLiteral("show"));
        w.writeAttribute(QStringLiteral("title"), e.title);
        writeContent(w, mapSource, *e.html);
    }

    w.writeEndElement(); // assessmentItem
    w.writeEndDocument();
    return bytes;
}

// The organization's tree: chapters in the order they first appear, each
// holding its sub-chapters and items in the order they were added.
struct OrgNode {
    // The chapter's name. It is empty for the root, whose entries go straight under the
    // organization.
    QString title;
    struct Entry {
        // A non-null chapter marks a sub-chapter entry. The pointee is owned by the parent's
        // `owned`.
        OrgNode *chapter = nullptr; // or an item:
        // The item number is its index in `items` plus one. It is the N of ITEM-N and RES-N.
        int item = 0;               // its number, from 1
    };
    // Sub-chapters and items share one list, so the manifest keeps them in the order they were
    // first met.
    std::vector<Entry> entries;
    // The unique_ptr storage keeps the addresses in entries stable as more children are added.
    std::vector<std::unique_ptr<OrgNode>> owned;

    // Looks through existing children for the title and creates one only on first use. Two items
    // with chapter ["A", "B"] therefore share one "B" node under one "A". Equal titles at one
    // level always merge.
    OrgNode *child(const QString &name)
    {
        for (const auto &c : owned)
            if (c->title == name)
                return c.get();
        owned.push_back(std::make_unique<OrgNode>());
        owned.back()->title = name;
        entries.push_back({owned.back().get(), 0});
        return owned.back().get();
    }
};

// Walks the tree depth-first. chapterIds is shared across the recursion, so CHAPTER-1, CHAPTER-2 …
// are unique in the order written. Item entries point at RES-N, which manifestXml declares for
// item N.
void writeOrgEntries(QXmlStreamWriter &w, const OrgNode &node, const std::vector<Item> &items, int &chapterIds)
{
    for (const OrgNode::Entry &e : node.entries) {
        w.writeStartElement(QStringLiteral("item"));
        if (e.chapter) {
            w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("CHAPTER-%1").arg(++chapterIds));
            w.writeTextElement(QStringLiteral("title"), xhtml::xmlSafe(e.chapter->title));
            writeOrgEntries(w, *e.chapter, items, chapterIds);
        } else {
            w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("ITEM-%1").arg(e.item));
            w.writeAttribute(QStringLiteral("identifierref"), QStringLiteral("RES-%1").arg(e.item));
            w.writeTextElement(QStringLiteral("title"),
                               QStringLiteral("第%1题（%2）").arg(e.item).arg(xhtml::xmlSafe(itemTitle(items[static_cast<std::size_t>(e.item - 1)]))));
        }
        w.writeEndElement();
    }
}

// The same path serves as the resource href, the file href and the zip member name, so all three
// agree.
QString itemPath(int number)
{
    return QStringLiteral("items/item-%1.xml").arg(number);
}

// Builds the chapter tree first, then writes it. pictureFiles must hold one list per item, indexed
// like items. With no items, <organizations> is written empty and without a default.
QByteArray manifestXml(const std::vector<Item> &items, const std::vector<QStringList> &pictureFiles)
{
    OrgNode root;
    for (std::size_t i = 0; i < items.size(); ++i) {
        OrgNode *node = &root;
        for (const QString &name : items[i].chapter)
            node = node->child(name);
        node->entries.push_back({nullptr, static_cast<int>(i + 1)});
    }

    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("manifest"));
    w.writeDefaultNamespace(cpNamespace());
    w.writeNamespace(xsiNamespace(), QStringLiteral("xsi"));
    w.writeAttribute(xsiNamespace(), QStringLiteral("schemaLocation"),
                     cpNamespace() + QStringLiteral(" http://www.imsglobal.org/xsd/imscp_v1p1.xsd"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("MANIFEST-zhituxue"));

    w.writeStartElement(QStringLiteral("metadata"));
    w.writeTextElement(QStringLiteral("schema"), QStringLiteral("QTIv2.1 Package"));
    w.writeTextElement(QStringLiteral("schemaversion"), QStringLiteral("1.0.0"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("organizations"));
    // The default attribute is written only when the organization it names is written too.
    if (!items.empty()) {
        w.writeAttribute(QStringLiteral("default"), QStringLiteral("ORG-1"));
        w.writeStartElement(QStringLiteral("organization"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("ORG-1"));
        w.writeAttribute(QStringLiteral("structure"), QStringLiteral("hierarchical"));
        w.writeTextElement(QStringLiteral("title"), QStringLiteral("知途学题库"));
        int chapterIds = 0;
        writeOrgEntries(w, root, items, chapterIds);
        w.writeEndElement();
    }
    w.writeEndElement(); // organizations

    w.writeStartElement(QStringLiteral("resources"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        w.writeStartElement(QStringLiteral("resource"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RES-%1").arg(number));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("imsqti_item_xmlv2p1"));
        w.writeAttribute(QStringLiteral("href"), itemPath(number));
        w.writeEmptyElement(QStringLiteral("file"));
        w.writeAttribute(QStringLiteral("href"), itemPath(number));
        // A picture used by two items is listed under both resources but stored once in the zip.
        for (const QString &file : pictureFiles[i]) {
            w.writeEmptyElement(QStringLiteral("file"));
            w.writeAttribute(QStringLiteral("href"), file);
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // resources

    w.writeEndElement(); // manifest
    w.writeEndDocument();
    return bytes;
}

// ================================================================ reading

// The deepest element nesting read; deeper is refused, not recursed into.
constexpr int kMaxDepth = 200;
// The largest single item file read outside a package.
constexpr qint64 kMaxItemFile = 64LL * 1024 * 1024;

// No namespace, any QTI 2.x namespace (for example imsqti_v2p2) and XHTML count as the item's own
// vocabulary. Elements of other namespaces keep only their text.
bool isQtiOrHtmlNamespace(QStringView ns)
{
    return ns.isEmpty() || ns.startsWith(u"http://www.imsglobal.org/xsd/imsqti_v2") || ns == u"http://www.w3.org/1999/xhtml";
}

// Elements in this list are copied with their tags and plain attributes. Other unrecognised
// elements lose their tag but keep their content.
bool isHtmlElement(QStringView name)
{
    static const QStringList names{
        QStringLiteral("p"),       QStringLiteral("div"),     QStringLiteral("span"),    QStringLiteral("b"),
        QStringLiteral("i"),       QStringLiteral("em"),      QStringLiteral("strong"),  QStringLiteral("sub"),
        QStringLiteral("sup"),     QStringLiteral("small"),   QStringLiteral("big"),     QStringLiteral("code"),
        QStringLiteral("tt"),      QStringLiteral("kbd"),     QStringLiteral("samp"),    QStringLiteral("var"),
        QStringLiteral("cite"),    QStringLiteral("dfn"),     QStringLiteral("abbr"),    QStringLiteral("acronym"),
        QStringLiteral("q"),       QStringLiteral("a"),       QStringLiteral("h1"),      QStringLiteral("h2"),
        QStringLiteral("h3"),      QStringLiteral("h4"),      QStringLiteral("h5"),      QStringLiteral("h6"),
        QStringLiteral("pre"),     QStringLiteral("address"), QStringLiteral("blockquote"), QStringLiteral("ul"),
        QStringLiteral("ol"),      QStringLiteral("li"),      QStringLiteral("dl"),      QStringLiteral("dt"),
        QStringLiteral("dd"),      QStringLiteral("table"),   QStringLiteral("caption"), QStringLiteral("colgroup"),
        QStringLiteral("thead"),   QStringLiteral("tbody"),   QStringLiteral("tfoot"),   QStringLiteral("tr"),
        QStringLiteral("td"),      QStringLiteral("th"),
    };
    return names.contains(name);
}

// Classes are split on single spaces only. For example, "x  zt-stem" matches zt-stem, while a
// tab-separated list would not.
bool hasClass(QStringView classes, QStringView name)
{
    for (const QStringView c : classes.split(u' ', Qt::SkipEmptyParts))
        if (c == name)
            return true;
    return false;
}

struct Feedback {
    QString identifier;
    // Set for feedbackBlock and feedbackInline found inside a prompt or a choice. It is -1 for
    // modalFeedback and for feedback in the body.
    int interaction = -1; // the interaction it stands in, or -1
    // The identifier of the simpleChoice being read, taken from m_choice when the feedback is met.
    QString choice;       // the simpleChoice it stands in, or empty
    bool hidden = false;  // showHide="hide": shown when its outcome is NOT reached
    QString html;
};

struct Interaction {
    // The key into ParsedItem::responses. An interaction whose key is not declared makes addItem
    // refuse the item.
    QString responseId;
    // Trimmed choice identifiers, parallel to choices. Their positions decide the letters of the
    // answers.
    QStringList choiceIds;
    QStringList choices;
    QString prompt;
    // Empty for the first interaction, whose preceding content goes to groupLead instead.
    QString lead; // the body's content between the previous interaction and this one
    bool open = false; // our text interaction: a question without options
};

struct Response {
    QString cardinality;
    // Trimmed correctResponse values, in document order.
    QStringList correct;
    // The mapEntry keys with their mappedValue. A value that does not parse counts as 0. Used only
    // when correct is empty.
    std::vector<std::pair<QString, double>> mapping;
};

struct ParsedItem {
    QString title;
    QString label;
    QString tool;
    // Keyed by response identifier. emplace keeps the first declaration when an identifier is
    // declared twice.
    std::map<QString, Response> responses;
    std::vector<Interaction> interactions;
    QStringList others; // interactions of other kinds
    std::vector<Feedback> feedback;
    QString groupLead;  // the body before the first interaction
    // Tells apart "no interaction met yet" from an interaction whose groupLead is empty.
    bool groupLeadSet = false;
    // Body HTML gathered since the last interaction. Each interaction takes it as its lead, and
    // the end of the body takes it as trailing.
    QString current;    // the body read since the last interaction
    QString trailing;   // the body after the last one
    bool templated = false; // templateDeclaration / templateProcessing: values drawn per attempt
    bool adaptive = false;  // adaptive="true": the item changes between attempts
    std::vector<store::media::Picture> pictures; // the pictures its body shows
    QStringList pictureProblems; // pictures missing or not what they claim: the item is refused
    QStringList unshown;         // media the pages cannot show (sound, film, web pages): the item is skipped

    bool ours() const { return tool == toolName(); }
};

// The files an item's pictures are read from: the members of its package, or
// the files beside a single item file. nullopt: there is no such file.
using FileSource = std::function<std::optional<QByteArray>(const QString &path)>;

// A data: address's picture ("data:image/png;base64,…"), or nullopt when it
// is not a base64 picture of a type the pages show.
std::optional<std::pair<QString, QByteArray>> dataPicture(const QString &address)
{
    // The media type is lower-cased, and whitespace such as line breaks inside the payload is
    // removed before decoding. A data: address that is not base64, or not image/…, gives nullopt.
    // picture() then treats it as an outside address.
    static const QRegularExpression form(QStringLiteral("^data:(image/[A-Za-z0-9.+-]+);base64,(.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(address.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString base64 = m.captured(2);
    base64.remove(QRegularExpression(QStringLiteral("\\s")));
    return std::make_pair(m.captured(1).toLower(), QByteArray::fromBase64(base64.toLatin1()));
}

// Each parser reads one item. parse moves its result out, so a parser serves a single parse.
class ItemParser {
public:
    // `folder` is where the item stands among `files` ("items/"), which its
    // pictures' addresses are relative to.
    ItemParser(const QByteArray &bytes, const QString &file, const QString &part, FileSource files = {}, QString folder = {})
        : m_xml(bytes, file, part), m_files(std::move(files)), m_folder(std::move(folder))
    {
    }

    ParsedItem parse()
    {
        // A manifest given as the item gets its own message pointing the user to the whole zip
        // package.
        m_xml.readRootElement();
        if (m_xml.name() == u"manifest")
            m_xml.fail(QStringLiteral("这是内容包的清单，请选择整个zip内容包"));
        if (m_xml.name() != u"assessmentItem")
            m_xml.fail(QStringLiteral("不是QTI 2题目（根元素是“%1”，应为assessmentItem）").arg(m_xml.name()));
        m_item.title = m_xml.attribute(u"title");
        m_item.label = m_xml.attribute(u"label");
        m_item.tool = m_xml.attribute(u"toolName");
        // Only "true", after trimming, marks the item adaptive; any other value is read as not
        // adaptive.
        m_item.adaptive = m_xml.attribute(u"adaptive").trimmed() == u"true";
        m_xml.forEachChild([&] {
            const QStringView name = m_xml.name();
            if (name == u"templateDeclaration" || name == u"templateProcessing") {
                m_item.templated = true;
                m_xml.skipElement();
            } else if (name == u"responseDeclaration") {
                responseDeclaration();
            } else if (name == u"itemBody") {
                itemBody();
            } else if (name == u"modalFeedback") {
                Feedback f;
                f.identifier = m_xml.attribute(u"identifier");
                f.hidden = m_xml.attribute(u"showHide").trimmed() == u"hide";
                // modalFeedback is read with interaction -1, so addItem routes it by identifier:
                // EXPLAIN_k, or the group, or the single question.
                content(f.html, 1, -1);
                m_item.feedback.push_back(std::move(f));
            } else {
                m_xml.skipElement();
            }
        });
        return std::move(m_item);
    }

private:

    // Each declaration's attributes are read before its children, because forEachChild moves the
    // reader past the start element.
    void responseDeclaration()
    {
        const QString id = m_xml.attribute(u"identifier");
        Response r;
        r.cardinality = m_xml.attribute(u"cardinality");
        m_xml.forEachChild([&] {
            if (m_xml.name() == u"correctResponse") {
                m_xml.forEachChild([&] {
                    if (m_xml.name() == u"value")
                        r.correct << m_xml.elementText().trimmed();
                    else
                        m_xml.skipElement();
                });
            } else if (m_xml.name() == u"mapping") {
                // The attributes of each mapEntry are read before skipElement, which moves the
                // reader past them.
                m_xml.forEachChild([&] {
                    if (m_xml.name() == u"mapEntry") {
                        bool ok = false;
                        const double value = m_xml.attribute(u"mappedValue").toDouble(&ok);
                        r.mapping.emplace_back(m_xml.attribute(u"mapKey").trimmed(), ok ? value : 0.0);
                    }
                    m_xml.skipElement();
                });
            } else {
                m_xml.skipElement();
            }
        });
        m_item.responses.emplace(id, std::move(r));
    }

    // Reads the body token by token up to its own end tag. Whitespace-only text between blocks is
    // dropped. Each choiceInteraction, or our own extendedTextInteraction, cuts current: the first
    // cut becomes groupLead and later cuts become that interaction's lead. For example,
    // "<p>A</p>[i1]<p>B</p>[i2]<p>C</p>" gives groupLead "<p>A</p>", lead "<p>B</p>" on i2 and
    // trailing "<p>C</p>".
    void itemBody()
    {
        for (;;) {
            const auto t = m_xml.next();
            if (t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::EndDocument)
                m_xml.fail(QStringLiteral("在元素结束之前就结束了"));
            if (t == QXmlStreamReader::Characters) {
                // The body holds blocks: white space between them is layout.
                if (!m_xml.stream().isWhitespace())
                    m_item.current += xhtml::escapeText(m_xml.stream().text());
                continue;
            }
            if (t != QXmlStreamReader::StartElement)
                continue;
            const bool ownNamespace = isQtiOrHtmlNamespace(m_xml.stream().namespaceUri());
            // An extendedTextInteraction counts as a question only in our own items. In others it
            // reaches element() and is noted as another kind of interaction.
            const bool open = ownNamespace && m_item.ours() && m_xml.name() == u"extendedTextInteraction";
            if (ownNamespace && (m_xml.name() == u"choiceInteraction" || open)) {
                QString lead;
                if (!m_item.groupLeadSet) {
                    m_item.groupLead = m_item.current;
                    m_item.groupLeadSet = true;
                } else {
                    lead = m_item.current;
                }
                m_item.current.clear();
                choiceInteraction(lead, 1);
                // choiceInteraction always pushes exactly one interaction, so back() is the one
                // just read.
                m_item.interactions.back().open = open;
            } else if (ownNamespace && m_xml.name() == u"div" && hasClass(m_xml.attribute(u"class"), u"zt-stem")) {
                // Only the div's content is kept, not the div itself, so our shared stem comes
                // back exactly as written.
                content(m_item.current, 1, -1); // our shared stem: its content alone
            } else {
                // Other top-level elements are read with interaction -1. A choiceInteraction
                // nested in a block such as a div is still taken as a question, but with an empty
                // lead.
                element(m_item.current, 1, -1);
            }
        }
        // With no interaction at all, the whole body becomes groupLead; addItem then skips the
        // item as having no choice question.
        if (m_item.groupLeadSet)
            m_item.trailing = m_item.current;
        else
            m_item.groupLead = m_item.current;
        m_item.current.clear();
    }

    // index is the position this interaction will take, passed to nested feedback so it is tied to
    // this question. m_choice holds the choice's identifier only while that choice's content is
    // read.
    void choiceInteraction(const QString &lead, int depth)
    {
        Interaction in;
        in.responseId = m_xml.attribute(u"responseIdentifier");
        in.lead = lead;
        const int index = static_cast<int>(m_item.interactions.size());
        m_xml.forEachChild([&] {
            if (m_xml.name() == u"prompt") {
                content(in.prompt, depth + 1, index);
            } else if (m_xml.name() == u"simpleChoice") {
                // The identifier is trimmed so it compares equal to the trimmed correctResponse
                // values.
                in.choiceIds << m_xml.attribute(u"identifier").trimmed();
                m_choice = in.choiceIds.back();
                QString html;
                content(html, depth + 1, index);
                m_choice.clear();
                in.choices << html;
            } else {
                m_xml.skipElement();
            }
        });
        m_item.interactions.push_back(std::move(in));
    }

    // Reads the rest of the current element as HTML into `out`.
    void content(QString &out, int depth, int interaction)
    {
        if (depth > kMaxDepth)
            m_xml.fail(QStringLiteral("元素嵌套超过%1层，不予读取").arg(kMaxDepth));
        for (;;) {
            switch (m_xml.next()) {
            case QXmlStreamReader::Characters:
                out += xhtml::escapeText(m_xml.stream().text());
                break;
            case QXmlStreamReader::StartElement:
                element(out, depth + 1, interaction);
                break;
            case QXmlStreamReader::EndElement:
                return;
            case QXmlStreamReader::EndDocument:
                m_xml.fail(QStringLiteral("在元素结束之前就结束了"));
            default:
                break;
            }
        }
    }

    // Namespaced attributes such as xml:lang or xsi:… are dropped. When asked, an empty alt is
    // dropped too. src is replaced by the given address, and every value is escaped.
    QString attributes(bool dropEmptyAlt, const QString *src = nullptr)
    {
        QString out;
        for (const QXmlStreamAttribute &a : m_xml.stream().attributes()) {
            if (!a.namespaceUri().isEmpty())
                continue;
            if (dropEmptyAlt && a.name() == u"alt" && a.value().isEmpty())
                continue;
            out += u' ';
            out += a.name();
            out += u"=\"";
            out += xhtml::escapeAttribute(src && a.name() == u"src" ? QStringView(*src) : a.value());
            out += u'"';
        }
        return out;
    }

    // The address a picture of the item is shown from once it is in the
    // bank; what cannot be taken in is noted on the item and the address
    // given is kept.
    QString picture(const QString &src)
    {
        const QString raw = src.trimmed();
        QString name;
        QString mime;
        std::optional<QByteArray> bytes;
        if (const auto data = dataPicture(raw)) {
            // A data: type with no known suffix leaves mime empty. The item is then skipped as
            // holding a medium it cannot show.
            mime = store::media::suffixForMime(data->first).isEmpty() ? QString() : data->first;
            name = QStringLiteral("picture.") + store::media::suffixForMime(mime);
            bytes = data->second;
            if (mime.isEmpty()) {
                m_item.unshown << unshownMedium(data->first, QString());
                return src;
            }
        } else {
            static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
            // Empty addresses and addresses with a scheme (http:, file:, and also C:) are not
            // read. They are reported as pictures outside the package.
            const std::optional<QString> path =
                raw.isEmpty() || scheme.match(raw).hasMatch() ? std::nullopt : packagePath(m_folder, raw);
            if (!path) {
                m_item.pictureProblems << QStringLiteral("图片“%1”不在内容包里，显示不出来").arg(raw);
                return src;
            }
            name = path->section(u'/', -1);
            mime = store::media::mimeForName(name);
            // The type comes from the file name alone. An unknown suffix makes the item skipped
            // (unshown), not refused.
            if (mime.isEmpty()) {
                m_item.unshown << QStringLiteral("图片“%1”（只能显示PNG、JPEG、GIF、SVG图片）").arg(raw);
                return src;
            }
            // Without a file source, bytes stays empty and only the program-folder fallback below
            // can keep the address.
            if (m_files) {
                try {
                    bytes = m_files(*path);
                } catch (const ExchangeError &e) {
                    m_item.pictureProblems << QStringLiteral("图片“%1”读不出来（%2）").arg(raw, e.message());
                    return src;
                }
            }
            if (!bytes) {
                // The bank's older questions name pictures of the program
                // folder, which every installation has: such a name stays.
                const std::optional<QString> own = packagePath(QString(), raw);
                if (!own || !QFileInfo(base::ProgramFolder::file(*own)).isFile())
                    m_item.pictureProblems << QStringLiteral("图片“%1”在内容包里不存在").arg(raw);
                return src;
            }
        }
        // Bytes that problemWith finds fault with make the whole item refused through
        // pictureProblems.
        const QString problem = store::media::problemWith(*bytes, mime);
        if (!problem.isEmpty()) {
            m_item.pictureProblems << QStringLiteral("图片“%1”：%2").arg(name, problem);
            return src;
        }
        const std::optional<store::media::Picture> p = store::media::makePicture(*bytes, name, mime);
        // The picture is only recorded here. addItem adds it to the set once the item is accepted.
        m_item.pictures.push_back(*p);
        return store::media::address(*p);
    }

    // A MathML element (just started) and all it holds, as HTML writes a
    // formula: without the namespace prefix, which pages would otherwise
    // show as unknown tags.
    void mathml(QString &out, int depth)
    {
        if (depth > kMaxDepth)
            m_xml.fail(QStringLiteral("元素嵌套超过%1层，不予读取").arg(kMaxDepth));
        const QString name = m_xml.name().toString();
        out += u'<' + name;
        for (const QXmlStreamAttribute &a : m_xml.stream().attributes())
            if (a.namespaceUri().isEmpty())
                out += u' ' + a.name().toString() + QStringLiteral("=\"") + xhtml::escapeAttribute(a.value()) + u'"';
        out += u'>';
        for (;;) {
            switch (m_xml.next()) {
            case QXmlStreamReader::Characters:
                if (!m_xml.stream().isWhitespace()) // layout between a formula's parts
                    out += xhtml::escapeText(m_xml.stream().text());
                break;
            case QXmlStreamReader::StartElement:
                mathml(out, depth + 1);
                break;
            case QXmlStreamReader::EndElement:
                out += QStringLiteral("</") + name + u'>';
                return;
            case QXmlStreamReader::EndDocument:
                m_xml.fail(QStringLiteral("在元素结束之前就结束了"));
            default:
                break;
            }
        }
    }

    // The current element (just started) as HTML into `out`, or taken aside
    // when it is an interaction or a feedback.
    void element(QString &out, int depth, int interaction)
    {
        if (depth > kMaxDepth)
            m_xml.fail(QStringLiteral("元素嵌套超过%1层，不予读取").arg(kMaxDepth));
        // The MathML check comes before the namespace test below, which would otherwise flatten
        // the formula into plain text.
        if (m_xml.stream().namespaceUri() == u"http://www.w3.org/1998/Math/MathML") {
            mathml(out, depth);
            return;
        }
        if (!isQtiOrHtmlNamespace(m_xml.stream().namespaceUri())) {
            content(out, depth, interaction); // other vocabularies: their text
            return;
        }
        const QString name = m_xml.name().toString();
        if (name == u"choiceInteraction") {
            // A choiceInteraction inside another interaction's prompt or choice is noted as
            // another kind, and the item is skipped. Outside one, it becomes a question with an
            // empty lead.
            if (interaction >= 0) { // inside another one: nothing we can read
                m_item.others << name;
                m_xml.skipElement();
            } else {
                choiceInteraction(QString(), depth);
            }
            return;
        }
        // Feedback content is taken aside, not added to `out`. It keeps the interaction and the
        // choice it stands in for outcomeOf.
        if (name == u"feedbackBlock" || name == u"feedbackInline") {
            Feedback f;
            f.identifier = m_xml.attribute(u"identifier");
            f.hidden = m_xml.attribute(u"showHide").trimmed() == u"hide";
            f.interaction = interaction;
            f.choice = m_choice;
            content(f.html, depth, interaction);
            m_item.feedback.push_back(std::move(f));
            return;
        }
        // Any other interaction makes the item skipped. endAttemptInteraction is only a button, so
        // it is dropped without effect.
        if (name.endsWith(u"Interaction")) {
            if (name != u"endAttemptInteraction") // a button, no question
                m_item.others << name;
            m_xml.skipElement();
            return;
        }
        // The view attribute is matched as a substring, so "candidate tutor" is shown while
        // "scorer" is dropped.
        if (name == u"rubricBlock") {
            if (m_xml.attribute(u"view").contains(u"candidate"))
                content(out, depth, interaction);
            else
                m_xml.skipElement();
            return;
        }
        if (name == u"printedVariable" || name == u"col" || name == u"infoControl" || name == u"stylesheet") {
            m_xml.skipElement();
            return;
        }
        // The src goes through picture(), so a package picture is replaced by its bank address.
        // Any children of img are skipped.
        if (name == u"img") {
            const QString src = picture(m_xml.attribute(u"src"));
            out += u'<' + name + attributes(true, &src) + QStringLiteral("/>");
            m_xml.skipElement();
            return;
        }
        if (name == u"br" || name == u"hr") {
            out += u'<' + name + attributes(false) + QStringLiteral("/>");
            m_xml.skipElement();
            return;
        }
        // The medium is named by a pseudo type: audio/ or video/, text/html for iframe, and the
        // type attribute for embed. The address is kept for the message, and the item is skipped.
        if (name == u"audio" || name == u"video" || name == u"iframe" || name == u"embed") {
            QString address = m_xml.attribute(u"src");
            m_item.unshown << unshownMedium(name == u"audio"   ? QStringLiteral("audio/")
                                            : name == u"video" ? QStringLiteral("video/")
                                            : name == u"iframe" ? QStringLiteral("text/html")
                                                                : m_xml.attribute(u"type"),
                                            address);
            m_xml.skipElement();
            return;
        }
        // Spans carrying the underline class become <u> tags.
        if (name == u"span" && hasClass(m_xml.attribute(u"class"), QStringView(xhtml::kUnderlineClass))) {
            out += u"<u>";
            content(out, depth, interaction);
            out += u"</u>";
            return;
        }
        if (name == u"object") {
            // A picture as an object (QTI's other way to show one) is an
            // <img>; sound, film and web pages the pages cannot show: the
            // item says what it holds and is not taken.
            const QString data = m_xml.attribute(u"data").trimmed();
            const QString type = m_xml.attribute(u"type").trimmed().toLower();
            if (!data.isEmpty()) {
                // With no type, the file name decides. For example, data "a.png" with no type
                // becomes an <img>.
                if (type.startsWith(u"image/") || (type.isEmpty() && !store::media::mimeForName(data).isEmpty())) {
                    out += QStringLiteral("<img src=\"") + xhtml::escapeAttribute(picture(data)) + QStringLiteral("\" alt=\"\"/>");
                } else {
                    m_item.unshown << unshownMedium(type, data);
                }
                m_xml.skipElement();
                return;
            }
        }
        // Listed HTML elements keep their tag and plain attributes, class and style included.
        if (isHtmlElement(name)) {
            out += u'<' + name + attributes(false) + u'>';
            content(out, depth, interaction);
            out += QStringLiteral("</") + name + u'>';
            return;
        }
        // The tag is dropped and its content kept, as for templateBlock and unknown QTI or HTML
        // elements.
        content(out, depth, interaction); // object, templateBlock …: their content
    }

    XmlReader m_xml;
    ParsedItem m_item;
    // Non-empty only while a simpleChoice's content is being read.
    QString m_choice; // the simpleChoice being read
    FileSource m_files;
    // The package folder of the item with a trailing slash, such as "items/", or empty for an item
    // file read on its own.
    QString m_folder;
};

void appendExplanation(QString &to, const QString &html)
{
    // The first feedback sets the text. A null one becomes emptyText, so the explanation still
    // counts as present. Later feedback is appended: "<p>a</p>" then "<p>b</p>" gives
    // "<p>a</p><p>b</p>".
    if (to.isNull())
        to = html.isNull() ? emptyText() : html;
    else
        to += html;
}

// Which answer a feedback is shown for.
enum class Outcome { General, Right, Wrong };

// A feedback's outcome from what a toolkit names it: an identifier such as
// "correct", "incorrect", "fbwrong", or a choice's own identifier (the
// response copied into the feedback outcome), or the choice it stands in.
Outcome outcomeOf(const Feedback &f, const std::vector<Interaction> &interactions, const std::vector<QString> &answers)
{
    const auto choiceOutcome = [&](std::size_t k, const QString &id) -> std::optional<Outcome> {
        const qsizetype index = interactions[k].choiceIds.indexOf(id);
        if (index < 0)
            return std::nullopt;
        // A choice whose letter is in the question's answer counts as Right. For example, answer
        // "AC" makes choice B's feedback Wrong.
        return answers[k].contains(optionLetter(static_cast<int>(index))) ? Outcome::Right : Outcome::Wrong;
    };
    if (!f.choice.isEmpty() && f.interaction >= 0)
        if (const auto o = choiceOutcome(static_cast<std::size_t>(f.interaction), f.choice))
            return *o; // feedbackInline in a choice: shown when that choice is taken
    Outcome o = Outcome::General;
    bool found = false;
    // The loop stops at the first interaction that owns the identifier.
    for (std::size_t k = 0; k < interactions.size() && !found; ++k) {
        if (f.interaction >= 0 && static_cast<std::size_t>(f.interaction) != k)
            continue;
        if (const auto c = choiceOutcome(k, f.identifier.trimmed())) {
            o = *c;
            found = true;
        }
    }
    if (!found) {
        QString word;
        for (const QChar c : f.identifier)
            if (c.isLetter())
                word += c.toLower();
        static const char16_t *const wrong[] = {u"incorrect", u"wrong", u"false", u"fail", u"partial", u"unanswered",
                                                 u"错误", u"答错", u"不正确"};
        static const char16_t *const right[] = {u"correct", u"right", u"true", u"pass", u"正确", u"答对"};
        const auto any = [&](const auto &words) {
            return std::any_of(std::begin(words), std::end(words), [&](const char16_t *w) { return word.contains(QStringView(w)); });
        };
        if (any(wrong))
            o = Outcome::Wrong;
        else if (any(right))
            o = Outcome::Right;
        else
            return Outcome::General;
    }
    if (f.hidden) // shown unless its outcome is reached
        o = o == Outcome::Right ? Outcome::Wrong : Outcome::Right;
    return o;
}

// Turns a parsed item into an Item of `set`, or a refused or skipped entry.
void addItem(ImportSet &set, const ParsedItem &p, const QString &where, const QStringList &chapter)
{
    // Items whose values are drawn afresh for each attempt, or whose body
    // changes from one attempt to the next, have no single page to keep.
    if (p.templated) {
        set.skipped.push_back({where, QStringLiteral("模板题（templateDeclaration：数值每次作答时重新生成，如计算题），本程序不支持，未导入")});
        return;
    }
    if (p.adaptive) {
        set.skipped.push_back({where, QStringLiteral("自适应题（adaptive：随作答分步变化），本程序不支持，未导入")});
        return;
    }
    if (!p.unshown.isEmpty()) {
        QStringList media = p.unshown;
        media.removeDuplicates();
        set.skipped.push_back({where, QStringLiteral("含有本程序显示不了的%1，未导入").arg(media.join(QStringLiteral("、")))});
        return;
    }
    if (!p.pictureProblems.isEmpty()) {
        QStringList problems = p.pictureProblems;
        problems.removeDuplicates();
        set.refused.push_back({where, problems.join(QStringLiteral("；"))});
        return;
    }
    if (!p.others.isEmpty()) {
        QStringList kinds = p.others;
        kinds.removeDuplicates();
        set.skipped.push_back({where, QStringLiteral("%1，不是选择题，未导入").arg(kinds.join(QStringLiteral("、")))});
        return;
    }
    if (p.interactions.empty()) {
        set.skipped.push_back({where, QStringLiteral("没有选择题（choiceInteraction），未导入")});
        return;
    }
    const bool ours = p.ours();
    // HTML from other tools goes through trimAscii; our own is kept exactly as written.
    const auto fix = [&](const QString &html) { return ours ? html : xhtml::trimAscii(html); };
    const std::size_t count = p.interactions.size();
    // For example, with several questions, question 2's place reads as "<where> 第2问"; a single
    // question keeps `where`.
    const auto questionWhere = [&](std::size_t k) {
        return count == 1 ? where : QStringLiteral("%1 第%2问").arg(where).arg(k + 1);
    };

    std::vector<QString> answers;
    std::vector<bool> multiple;
    // Open questions get an empty answer and single cardinality. Any undeclared response, or a
    // correct value that is not a choice, refuses the whole item.
    for (std::size_t k = 0; k < count; ++k) {
        const Interaction &in = p.interactions[k];
        if (in.open) {
            answers.push_back(QString());
            multiple.push_back(false);
            continue;
        }
        const auto found = p.responses.find(in.responseId);
        if (found == p.responses.end()) {
            set.refused.push_back({questionWhere(k), QStringLiteral("作答“%1”没有声明（responseDeclaration）").arg(in.responseId)});
            return;
        }
        const Response &r = found->second;
        QStringList values = r.correct;
        // For example, a mapping A→1, B→-1, C→0.5 gives A and C.
        if (values.isEmpty()) // no correctResponse: the choices that score
            for (const auto &[key, value] : r.mapping)
                if (value > 0)
                    values << key;
        QString letters;
        for (const QString &v : values) {
            const qsizetype index = in.choiceIds.indexOf(v);
            if (index < 0) {
                set.refused.push_back({questionWhere(k), QStringLiteral("正确答案“%1”不是这一问的选项").arg(v)});
                return;
            }
            const QChar letter = optionLetter(static_cast<int>(index));
            if (!letters.contains(letter))
                letters += letter;
        }
        // Letters are de-duplicated and sorted, so correct values "C", "A" become "AC".
        std::sort(letters.begin(), letters.end());
        answers.push_back(letters);
        // Ordered cardinality is read as multiple too.
        multiple.push_back(r.cardinality == u"multiple" || r.cardinality == u"ordered");
    }

    std::optional<ItemKind> kind;
    // The label is trusted only in our own items, and only when it names a grouped kind or there
    // is a single interaction. For example, "Single" on a two-question item is ignored.
    if (ours)
        if (const auto marked = kindFromName(p.label); marked && (isGrouped(*marked) || count == 1))
            kind = marked;
    // Inference never gives SharedOption. One interaction is Multiple or Single by cardinality;
    // several are Case if any is multiple, otherwise SharedStem.
    if (!kind) {
        if (count == 1)
            kind = multiple.front() ? ItemKind::Multiple : ItemKind::Single;
        else
            kind = std::any_of(multiple.begin(), multiple.end(), [](bool m) { return m; }) ? ItemKind::Case : ItemKind::SharedStem;
    }
    // Choice HTML is compared as read, before trimming. One differing question refuses the whole
    // group.
    if (*kind == ItemKind::SharedOption)
        for (const Interaction &in : p.interactions)
            if (in.choices != p.interactions.front().choices) {
                set.refused.push_back({where, QStringLiteral("配伍题各问的选项不一致")});
                return;
            }

    Item item;
    item.kind = *kind;
    item.chapter = chapter;
    item.where = where;
    if (ours)
        item.typeTitle = p.title == kindName(*kind) ? QString() : p.title;
    const bool grouped = isGrouped(*kind);
    if (grouped) {
        // A group's stem joins what came before the first interaction with what came after the
        // last. Each question keeps only its own lead and prompt.
        item.stem = fix(p.groupLead + p.trailing);
        if (*kind == ItemKind::SharedOption) {
            const QStringList &choices = p.interactions.front().choices;
            // Our group whose stem lists its options: its choices are the letters alone.
            if (ours && choices == letterChoices(static_cast<int>(choices.size())))
                item.letterCount = static_cast<int>(choices.size());
            else
                for (const QString &c : choices)
                    item.sharedOptions << fix(c);
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Interaction &in = p.interactions[k];
        Question q;
        // A non-grouped item has a single interaction, so everything around it folds into that one
        // stem.
        q.stem = grouped ? fix(in.lead + in.prompt) : fix(p.groupLead + in.lead + in.prompt + p.trailing);
        if (*kind != ItemKind::SharedOption)
            for (const QString &c : in.choices)
                q.options << fix(c);
        q.answer = answers[k];
        q.where = questionWhere(k);
        item.questions.push_back(std::move(q));
    }

    // Feedback: question k's when it stands in interaction k or is named
    // EXPLAIN_k; otherwise the group's, or the only question's. The
    // explanation is what a candidate who answers right is shown: the
    // feedback for everyone and the one for the right answer, never the one
    // for a wrong answer (it would contradict the right one beside it).
    static const QRegularExpression numbered(QStringLiteral("^EXPLAIN_([0-9]{1,6})$"));
    // Routing: a feedback inside interaction k goes to question k, and "EXPLAIN_2" goes to
    // question 2 when it exists. Anything else goes to the group, or to question 1 of a
    // non-grouped item. For example, "EXPLAIN_9" in a three-question group goes to the group's
    // explain.
    for (const Feedback &f : p.feedback) {
        int target = f.interaction;
        if (target < 0) {
            const QRegularExpressionMatch m = numbered.match(f.identifier);
            if (m.hasMatch()) {
                const int k = m.captured(1).toInt() - 1;
                if (k >= 0 && static_cast<std::size_t>(k) < count)
                    target = k;
            }
        }
        if (target < 0 && !grouped)
            target = 0;
        // Wrong-answer feedback is dropped. Right and General feedback are joined into the
        // explanation.
        if (outcomeOf(f, p.interactions, answers) == Outcome::Wrong)
            continue;
        appendExplanation(target < 0 ? item.explain : item.questions[static_cast<std::size_t>(target)].explain, f.html);
    }
    // Pictures reach the set only now, once every refusal has been passed.
    for (const store::media::Picture &picture : p.pictures)
        set.addPicture(picture);
    if (!ours) {
        // For other tools, explanations are trimmed, and one left empty becomes null, so it counts
        // as no explanation. Our own items keep emptyText as written.
        const auto tidy = [](QString &html) {
            html = xhtml::trimAscii(html);
            if (html.isEmpty())
                html = QString();
        };
        tidy(item.explain);
        for (Question &q : item.questions)
            tidy(q.explain);
    }
    set.items.push_back(std::move(item));
}

// ---------------------------------------------------------------- packages

struct Resource {
    QString identifier;
    QString type;
    QString href;
    // The xml:base of <resources> followed by the resource's own. It is prefixed to href by
    // packagePath.
    QString base;
};

struct Manifest {
    std::vector<Resource> resources;
    // Each question resource's chapter path, built from the titles of the organization items
    // enclosing it.
    std::map<QString, QStringList> chapters; // resource identifier → chapter path
};

class ManifestParser {
public:
    ManifestParser(const QByteArray &bytes, const QString &file) : m_xml(bytes, file, QStringLiteral("imsmanifest.xml")) {}

    // Organizations are gathered first and then moved so the default one comes first. emplace
    // keeps the first path stored, so a resource listed in several organizations takes its chapter
    // from the default one if it appears there.
    Manifest parse()
    {
        m_xml.readRootElement();
        if (m_xml.name() != u"manifest")
            m_xml.fail(QStringLiteral("不是内容包清单（根元素是“%1”，应为manifest）").arg(m_xml.name()));
        QString defaultOrg;
        std::vector<std::pair<QString, std::vector<std::pair<QString, QStringList>>>> organizations;
        m_xml.forEachChild([&] {
            if (m_xml.name() == u"organizations") {
                defaultOrg = m_xml.attribute(u"default");
                m_xml.forEachChild([&] {
                    if (m_xml.name() == u"organization") {
                        organizations.emplace_back(m_xml.attribute(u"identifier"),
                                                   std::vector<std::pair<QString, QStringList>>());
                        auto &refs = organizations.back().second;
                        m_xml.forEachChild([&] {
                            if (m_xml.name() == u"item")
                                item(QStringList(), 1, refs);
                            else
                                m_xml.skipElement();
                        });
                    } else {
                        m_xml.skipElement();
                    }
                });
            } else if (m_xml.name() == u"resources") {
                // xml:base values are joined as strings, not resolved as URLs. For example,
                // "items/" and "sub/" give "items/sub/".
                const QString base = m_xml.stream().attributes().value(xmlNamespace(), QStringLiteral("base")).toString();
                m_xml.forEachChild([&] {
                    if (m_xml.name() != u"resource") {
                        m_xml.skipElement();
                        return;
                    }
                    Resource r;
                    r.identifier = m_xml.attribute(u"identifier");
                    r.type = m_xml.attribute(u"type");
                    r.href = m_xml.attribute(u"href");
                    r.base = base + m_xml.stream().attributes().value(xmlNamespace(), QStringLiteral("base")).toString();
                    m_xml.forEachChild([&] {
                        if (r.href.isEmpty() && m_xml.name() == u"file")
                            r.href = m_xml.attribute(u"href");
                        m_xml.skipElement();
                    });
                    m_manifest.resources.push_back(std::move(r));
                });
            } else {
                m_xml.skipElement();
            }
        });
        // The default organization's chapters first, then the others'.
        std::stable_partition(organizations.begin(), organizations.end(),
                              [&](const auto &o) { return !defaultOrg.isEmpty() && o.first == defaultOrg; });
        for (const auto &org : organizations)
            for (const auto &[ref, path] : org.second)
                m_manifest.chapters.emplace(ref, path);
        return std::move(m_manifest);
    }

private:

    // An organization's <item>: a chapter (its title extends the path of the
    // items inside it) and, with an identifierref, a question item.
    void item(const QStringList &path, int depth, std::vector<std::pair<QString, QStringList>> &refs)
    {
        if (depth > kMaxDepth)
            m_xml.fail(QStringLiteral("目录嵌套超过%1层，不予读取").arg(kMaxDepth));
        const QString ref = m_xml.attribute(u"identifierref");
        QString title;
        m_xml.forEachChild([&] {
            if (m_xml.name() == u"title") {
                title = chapterName(m_xml.elementText());
            } else if (m_xml.name() == u"item") {
                QStringList inner = path;
                if (!title.isEmpty())
                    inner << title;
                item(inner, depth + 1, refs);
            } else {
                m_xml.skipElement();
            }
        });
        if (!ref.isEmpty())
            refs.emplace_back(ref, path);
    }

    XmlReader m_xml;
    Manifest m_manifest;
};

// Takes QTI 2 item resources, including APIP items. For example, "imsqti_item_xmlv2p1" is taken
// and "imsqti_test_xmlv2p1" is not.
bool isItemResource(const QString &type)
{
    return type.startsWith(u"imsqti_item_xmlv2") || type.startsWith(u"imsqti_apipitem_xmlv2");
}

// The member of the package `href` (after `base`) names, or nothing when it
// points outside the package.
std::optional<QString> packagePath(const QString &base, const QString &href)
{
    QString raw = base + href;
    const qsizetype cut = raw.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        raw.truncate(cut);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(raw).hasMatch())
        return std::nullopt; // http:, file:, C:
    QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    decoded.replace(u'\\', u'/');
    if (decoded.startsWith(u'/'))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : decoded.split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

// The manifest must exist and list at least one item resource, or the whole file fails. After
// that, each item's failure is caught and recorded as refused, so one bad item does not stop the
// rest. Progress advances once per item resource.
void readPackage(ImportSet &set, const QString &path, const QStringList &defaultChapter, const Progress &progress)
{
    ZipReader zip(path);
    const QString manifestName = QStringLiteral("imsmanifest.xml");
    if (!zip.contains(manifestName))
        throw ExchangeError(QStringLiteral("%1：不是QTI内容包（缺少imsmanifest.xml）").arg(shown(path)));
    const Manifest manifest = ManifestParser(zip.read(manifestName), path).parse();

    std::vector<const Resource *> items;
    for (const Resource &r : manifest.resources)
        if (isItemResource(r.type))
            items.push_back(&r);
    if (items.empty())
        throw ExchangeError(QStringLiteral("%1：内容包里没有QTI 2题目（imsqti_item类型的资源）").arg(shown(path)));

    const qint64 total = static_cast<qint64>(items.size());
    qint64 done = 0;
    reportProgress(progress, done, total);
    for (const Resource *r : items) {
        const std::optional<QString> member = packagePath(r->base, r->href);
        const QString where = member ? *member : r->href;
        try {
            if (r->href.isEmpty())
                set.refused.push_back({r->identifier, QStringLiteral("清单中的这道题没有指明文件")});
            else if (!member)
                set.refused.push_back({where, QStringLiteral("文件路径“%1”指向内容包之外，不予读取").arg(r->base + r->href)});
            else if (!zip.contains(*member))
                set.refused.push_back({where, QStringLiteral("清单列出的这个文件在内容包里不存在")});
            else {
                // The lambda holds zip by reference, so it is valid only while this loop runs.
                const FileSource files = [&zip](const QString &name) -> std::optional<QByteArray> {
                    if (!zip.contains(name))
                        return std::nullopt;
                    return zip.read(name);
                };
                // For example, "items/item-1.xml" gives "items/" and "q.xml" gives an empty
                // folder.
                const QString folder = member->contains(u'/') ? member->section(u'/', 0, -2) + u'/' : QString();
                const ParsedItem parsed = ItemParser(zip.read(*member), path, *member, files, folder).parse();
                const auto found = manifest.chapters.find(r->identifier);
                // Resources without a chapter path fall back to ["导入", file base name].
                const QStringList chapter = found == manifest.chapters.end() || found->second.isEmpty() ? defaultChapter : found->second;
                addItem(set, parsed, where, chapter);
            }
        } catch (const ExchangeError &e) {
            set.refused.push_back({where, e.message()});
        }
        reportProgress(progress, ++done, total);
    }
}

// Pictures are read relative to the file's own folder. ItemParser gets no folder here, so an
// address that climbs above that folder with ".." is reported as outside.
void readItemFile(ImportSet &set, const QString &path, const QStringList &defaultChapter, const Progress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("%1：无法读取（%2）").arg(shown(path), file.errorString()));
    if (file.size() > kMaxItemFile)
        throw ExchangeError(QStringLiteral("%1：文件超过%2 MB，不是一道题目").arg(shown(path)).arg(kMaxItemFile / (1024 * 1024)));
    reportProgress(progress, 0, 1);
    // Pictures beside the item file, in its folder or below it.
    const QDir folder = QFileInfo(path).absoluteDir();
    const FileSource files = [folder](const QString &name) -> std::optional<QByteArray> {
        QFile picture(folder.filePath(name));
        if (!QFileInfo(picture).isFile() || !picture.open(QIODevice::ReadOnly))
            return std::nullopt;
        // An oversized picture is read only one byte past the limit, enough to show that it
        // exceeds it without reading it whole.
        if (picture.size() > store::media::kMaxPictureBytes)
            return picture.read(store::media::kMaxPictureBytes + 1);
        return picture.readAll();
    };
    const ParsedItem parsed = ItemParser(file.readAll(), path, QString(), files).parse();
    // Entries for a single file are placed by its file name, not its full path.
    addItem(set, parsed, QFileInfo(path).fileName(), defaultChapter);
    reportProgress(progress, 1, 1);
}

} // namespace

ImportSet readQti(const QString &path, const Progress &progress)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ExchangeError(QStringLiteral("%1：文件不存在").arg(shown(path)));
    if (info.isDir())
        throw ExchangeError(QStringLiteral("%1：是文件夹，不是QTI文件").arg(shown(path)));
    ImportSet set;
    set.file = path;
    const QStringList defaultChapter{QStringLiteral("导入"), info.completeBaseName()};
    // A zip is recognised by its suffix or by looksLikeZip, so a package with another suffix is
    // still read as one.
    if (info.suffix().compare(u"zip", Qt::CaseInsensitive) == 0 || ZipReader::looksLikeZip(path))
        readPackage(set, path, defaultChapter, progress);
    else
        readItemFile(set, path, defaultChapter, progress);
    refuseUnsound(set);
    return set;
}

// Every item is checked before anything is written, so an unwritable item throws before the zip
// file is created. Then each item is turned into XML while mapSource gathers its pictures. Only
// then are the manifest, the items and the pictures zipped, because the manifest needs every
// item's picture list.
void writeQtiPackage(const std::vector<Item> &items, const QString &path, const Progress &progress, const PictureSource &pictures)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString why = unwritable(items[i]);
        if (!why.isEmpty()) {
            const QString where = items[i].where.isEmpty() ? QStringLiteral("第%1题").arg(i + 1) : items[i].where;
            throw ExchangeError(QStringLiteral("%1：%2%3，无法写成QTI题目").arg(shown(path), where, why));
        }
    }
    const qint64 total = static_cast<qint64>(items.size());
    reportProgress(progress, 0, total);
    // Pictures travel beside the items (items/images/…), each once; a
    // picture the bank has no bytes for keeps its address as it stands.
    std::map<QString, QByteArray> pictureMembers;
    std::vector<QStringList> pictureFiles(items.size());
    std::vector<QByteArray> itemXml;
    itemXml.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A src with no bank picture stays as written. Otherwise the picture is named
        // images/<hash>.<suffix>. A src that is not a hash address but a package path whose file
        // name gives the same type keeps that path. For example, "images/logo.png" is stored as
        // the member "items/images/logo.png".
        const auto mapSource = [&](const QString &src) -> QString {
            const std::optional<store::media::Picture> picture = pictures ? pictures(src) : std::nullopt;
            if (!picture)
                return src;
            // A picture of the program folder keeps its name where the name
            // says what it is; the bank's own are named by their hash.
            QString relative = QStringLiteral("images/%1.%2").arg(picture->hash, store::media::suffixForMime(picture->mime));
            if (!store::media::hashOfAddress(src))
                if (const auto inPackage = packagePath(QString(), src); inPackage && store::media::mimeForName(*inPackage) == picture->mime)
                    relative = *inPackage;
            const QString member = QStringLiteral("items/") + relative;
            // emplace keeps the first bytes for a member, so a picture shared by several items is
            // stored once.
            pictureMembers.emplace(member, picture->bytes);
            if (!pictureFiles[i].contains(member))
                pictureFiles[i] << member;
            // The returned address is relative to items/, where the item files stand. Reading back
            // with the folder "items/" therefore finds the member again.
            return relative;
        };
        const int number = static_cast<int>(i + 1);
        itemXml.push_back(assessmentItemXml(items[i], QStringLiteral("item-%1").arg(number), mapSource));
        reportProgress(progress, number, total);
    }
    // The zip is created only after all XML and picture bytes are gathered.
    ZipWriter zip(path);
    zip.add(QStringLiteral("imsmanifest.xml"), manifestXml(items, pictureFiles));
    for (std::size_t i = 0; i < items.size(); ++i)
        zip.add(itemPath(static_cast<int>(i + 1)), itemXml[i]);
    for (const auto &[member, bytes] : pictureMembers)
        zip.add(member, bytes, ZipWriter::Packing::Store);
    zip.close();
}

} // namespace exchange
