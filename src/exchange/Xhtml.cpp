/*
 * Turns an HTML fragment into a restricted XHTML written through a QXmlStreamWriter, and provides
 * the text helpers around it: escaping, entity decoding, plain text to HTML, mapping image sources
 * and removing MathML prefixes. Writing takes two passes. parse() first lets completeReferences()
 * give semicolon-less references their semicolon, runs the fragment through libxml2's HTML parser,
 * and copies the body into a Node tree of bounded depth. Writer then walks that tree. It keeps a
 * fixed set of inline, block, list, table, image, link and MathML elements, replaces any other
 * element with its children, and wraps loose text in block context into div elements. Text and
 * free-form attribute values pass through xmlSafe() before they are written.
 */
#include "exchange/Xhtml.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace exchange::xhtml {

namespace {

// Only ASCII counts, unlike QChar::isLetterOrNumber, since reference names and digits are read
// from ASCII only.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// This is the HTML white-space set, form feed included; a no-break space and other Unicode spaces
// do not count.
bool isAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

// The match is exact and case-sensitive, so callers pass names that are already lower case.
bool oneOf(const QString &name, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *n : names)
        if (name == QStringView(n))
            return true;
    return false;
}

// ---------------------------------------------------------------- entities

// A named reference HTML knows (libxml2's table of HTML 4's entities); 0
// when there is none. `legacy`: one browsers take without its semicolon
// (the Latin-1 set and the markup characters).
char32_t entityCode(QStringView name, bool *legacy = nullptr)
{
    // Longer names are not looked up.
    if (name.isEmpty() || name.size() > 16)
        return 0;
    // toLatin1 turns any character outside Latin-1 into '?', so such a name finds no entry.
    const QByteArray latin = name.toLatin1();
    const htmlEntityDesc *e = htmlEntityLookup(reinterpret_cast<const xmlChar *>(latin.constData()));
    if (!e)
        return 0;
    // Legacy here means a code point up to 0xFF: "nbsp" (0xA0) and "amp" (0x26) qualify, while
    // "hellip" (0x2026) does not.
    if (legacy)
        *legacy = e->value <= 0xFF;
    return e->value;
}

void appendCode(QString &out, char32_t code)
{
    // Zero, values past U+10FFFF and surrogates are not characters and become U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t one[1] = {code};
    out += QString::fromUcs4(one, 1);
}

// The legacy name (without a semicolon) the letters at text[from, end)
// begin with, longest first; its length, or 0.
qsizetype legacyPrefix(QStringView text, qsizetype from, qsizetype end)
{
    // Tries the longest prefix first. For the letters "copy2024" it tries "copy2024", "copy202"
    // and so on down to "copy", which is legacy, and returns 4.
    for (qsizetype len = end - from; len > 0; --len) {
        bool legacy = false;
        if (entityCode(text.sliced(from, len), &legacy) && legacy)
            return len;
    }
    return 0;
}

// Decodes the reference starting at text[i] == '&' into `out`; returns the
// index after it, or i + 1 with a literal '&' when there is none.
qsizetype decodeReference(QStringView text, qsizetype i, QString &out)
{
    const qsizetype n = text.size();
    qsizetype j = i + 1;
    // A numeric reference takes any run of decimal digits, or hex digits after x or X; the
    // semicolon is optional.
    if (j < n && text[j] == u'#') {
        ++j;
        const bool hex = j < n && (text[j] == u'x' || text[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t code = 0;
        bool overflow = false;
        while (j < n) {
            const char16_t c = text[j].unicode();
            int v = -1;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            if (v < 0)
                break;
            // Once the value passes 0x10FFFF, further digits are still consumed but only set the
            // overflow flag, so the accumulator cannot wrap. "&#x110000;" ends with no flag set
            // and becomes U+FFFD in appendCode.
            if (code > 0x10FFFF)
                overflow = true;
            else
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
            ++j;
        }
        // With no digit, as in "&#;" or "&#x", the '&' stays literal and what follows is read as
        // ordinary text.
        if (j == digits) {
            out += u'&';
            return i + 1;
        }
        if (j < n && text[j] == u';')
            ++j;
        appendCode(out, overflow ? 0xFFFD : code);
        return j;
    }
    // A named reference is up to 32 ASCII letters and digits; with a known name and a closing ';',
    // the whole reference is replaced.
    qsizetype end = j;
    while (end < n && isAsciiAlnum(text[end]) && end - j < 32)
        ++end;
    if (end < n && end > j && text[end] == u';')
        if (const char32_t code = entityCode(text.sliced(j, end - j))) {
            appendCode(out, code);
            return end + 1;
        }
    // Otherwise the longest legacy name at the start is taken without a semicolon: "&ampx" gives
    // '&' followed by "x".
    if (const qsizetype len = legacyPrefix(text, j, end)) {
        appendCode(out, entityCode(text.sliced(j, len)));
        return j + len;
    }
    // Unknown names such as "&foo;" keep the '&' literally, and the name and ';' follow as text.
    out += u'&';
    return i + 1;
}

// The fragment with each legacy reference written without its semicolon
// ("&nbsp", "&copy2024") given one, as browsers read them; the HTML parser
// takes only complete references.
QString completeReferences(QStringView html)
{
    QString out;
    out.reserve(html.size() + 16);
    const qsizetype n = html.size();
    qsizetype from = 0;
    for (qsizetype i = html.indexOf(u'&'); i >= 0; i = html.indexOf(u'&', i + 1)) {
        const qsizetype j = i + 1;
        qsizetype end = j;
        while (end < n && isAsciiAlnum(html[end]) && end - j < 32)
            ++end;
        // Some references are left as they are: a bare '&', numeric references, and named ones
        // that already end in a known name and ';'.
        if (end == j || html[j] == u'#' || (end < n && html[end] == u';' && entityCode(html.sliced(j, end - j))))
            continue;
        // Only the legacy prefix gets the semicolon, so "&nbspx" becomes "&nbsp;x". The text since
        // `from` is copied in one piece.
        if (const qsizetype len = legacyPrefix(html, j, end)) {
            out += html.sliced(from, j + len - from);
            out += u';';
            from = j + len;
        }
    }
    out += html.sliced(from);
    return out;
}

// ---------------------------------------------------------------- the tree

struct Node {
    // A text node uses only `text`; an element uses name, attributes and children.
    bool isText = false;
    QString name; // lower case; "#root" for the fragment
    QString text;
    // Attribute names are lower case; the values are as libxml2 returns them, in source order.
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<Node> children;

    // Returns the first attribute of that name, or a null string when there is none; callers test
    // it with isEmpty().
    QString attribute(const QString &key) const
    {
        for (const auto &[k, v] : attributes)
            if (k == key)
                return v;
        return {};
    }
};

// The deepest nesting kept; deeper tags are dropped, keeping their text.
constexpr std::size_t kMaxDepth = 100;

// The deleter frees the parsed document on every return from parse().
struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// libxml2 strings are UTF-8; a null pointer becomes a null QString.
QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// An element's name without a namespace prefix a fragment copied from an
// XML document may carry ("m:math" → "math").
QString localName(const xmlNode *node)
{
    const QString name = fromXml(node->name).toLower();
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// The fragment as libxml2's HTML parser reads it, in recovering mode: the
// tree a browser would build for it (unclosed and misnested tags, attribute
// values without quotes, paragraphs closed by the blocks that follow), taken
// from the body it is parsed into. Comments and processing instructions
// are left out; script and style with their content. The parser's own
// depth cap would stop reading at 256 levels and lose all that follows;
// the walk below bounds the depth instead (kMaxDepth), keeping the text.
Node parse(QStringView html)
{
    Node root;
    root.name = QStringLiteral("#root");
    // The fragment is wrapped in html and body so it is parsed as body content, where the walk
    // below starts.
    const QByteArray bytes = (QStringLiteral("<html><body>") + completeReferences(html) + QStringLiteral("</body></html>")).toUtf8();
    // HTML_PARSE_NONET keeps the parser off the network, NODEFDTD adds no doctype, and
    // XML_PARSE_HUGE lifts libxml2's built-in size limits.
    const std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                                              HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                                                  HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | XML_PARSE_HUGE));
    // An unparsable fragment yields an empty root, so write() writes nothing for it.
    if (!doc)
        return root;
    const xmlNode *body = nullptr;
    for (const xmlNode *n = xmlDocGetRootElement(doc.get()); n && !body; n = n->next)
        for (const xmlNode *c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>("body"))) {
                body = c;
                break;
            }
    if (!body)
        return root;

    // Walked without recursion: a hostile fragment may nest thousands deep.
    std::vector<Node *> open{&root}; // the element each level's content goes to
    // Empty text adds nothing. Text that follows another text node is appended to it, so text
    // split by a dropped element or by CDATA stays one node.
    const auto addText = [&](const QString &t) {
        if (t.isEmpty())
            return;
        std::vector<Node> &kids = open.back()->children;
        if (!kids.empty() && kids.back().isText) {
            kids.back().text += t;
        } else {
            Node n;
            n.isText = true;
            n.text = t;
            kids.push_back(std::move(n));
        }
    };
    std::vector<bool> pushed; // per libxml2 level: whether it opened one of ours
    const xmlNode *node = body->children;
    const xmlNode *parent = body;
    while (node) {
        bool descend = false;
        // CDATA sections count as text; comments and other node types are passed over.
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            addText(fromXml(node->content));
        } else if (node->type == XML_ELEMENT_NODE) {
            const QString name = localName(node);
            // script and style are not entered, so their text never reaches the tree.
            if (name != u"script" && name != u"style") {
                bool own = false;
                // Past kMaxDepth open levels below the root, no element is created. The walk still
                // descends, so the deeper text lands in the deepest kept element.
                if (open.size() <= kMaxDepth) {
                    Node element;
                    element.name = name;
                    for (const xmlAttr *a = node->properties; a; a = a->next) {
                        xmlChar *value = xmlNodeListGetString(node->doc, a->children, 1);
                        element.attributes.emplace_back(fromXml(a->name).toLower(), fromXml(value));
                        xmlFree(value);
                    }
                    // The push may move this level's earlier children, but none of them is on
                    // `open` any more. Each open element is always the last child of the one above
                    // it.
                    std::vector<Node> &kids = open.back()->children;
                    kids.push_back(std::move(element));
                    open.push_back(&kids.back());
                    own = true;
                }
                // Entering the children records whether this level pushed onto `open`, so the
                // climb back up pops only the levels it added. An element without children is
                // closed at once.
                if (node->children) {
                    pushed.push_back(own);
                    parent = node;
                    node = node->children;
                    descend = true;
                } else if (own) {
                    open.pop_back();
                }
            }
        }
        if (descend)
            continue;
        // On to the next sibling, closing the levels left on the way up.
        while (!node->next && parent != body) {
            // `pushed` and the libxml2 parent chain move in step, one entry per level entered
            // below the body.
            if (pushed.back())
                open.pop_back();
            pushed.pop_back();
            node = parent;
            parent = node->parent;
        }
        // After the body's last child, node becomes null and the walk ends.
        node = node->next;
    }
    return root;
}

// ---------------------------------------------------------------- writing

enum class Kind { Text, Inline, Void, Block, Math, Unknown };

// The MathML elements are written in this namespace, under the prefix m.
QString mathNamespace()
{
    return QStringLiteral("http://www.w3.org/1998/Math/MathML");
}

// The presentation elements of MathML: a formula keeps these (in the MathML
// namespace); others inside it give their content.
bool isMathElement(const QString &name)
{
    return oneOf(name, {u"math", u"mi", u"mn", u"mo", u"mtext", u"mspace", u"ms", u"mrow", u"mfrac", u"msqrt", u"mroot",
                        u"mstyle", u"merror", u"mpadded", u"mphantom", u"mfenced", u"menclose", u"msub", u"msup", u"msubsup",
                        u"munder", u"mover", u"munderover", u"mmultiscripts", u"mprescripts", u"none", u"mtable", u"mtr",
                        u"mlabeledtr", u"mtd", u"semantics"});
}

bool isKeptInline(const QString &name)
{
    return oneOf(name, {u"span", u"b", u"i", u"em", u"strong", u"sub", u"sup", u"small", u"big", u"code", u"tt",
                        u"kbd", u"samp", u"var", u"cite", u"dfn", u"abbr", u"acronym", u"q", u"a", u"u"});
}

bool isKeptBlock(const QString &name)
{
    return oneOf(name, {u"p", u"div", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote", u"ul", u"ol",
                        u"table", u"hr"});
}

// The kind decides how Writer writes a node. An img without src, an a without href and any name
// outside the kept lists are Unknown, so they give only their content.
Kind kindOf(const Node &node)
{
    if (node.isText)
        return Kind::Text;
    if (node.name == u"br")
        return Kind::Void;
    if (node.name == u"math")
        return Kind::Math;
    if (node.name == u"img")
        return node.attribute(QStringLiteral("src")).isEmpty() ? Kind::Unknown : Kind::Void;
    if (node.name == u"a")
        return node.attribute(QStringLiteral("href")).isEmpty() ? Kind::Unknown : Kind::Inline;
    if (isKeptInline(node.name))
        return Kind::Inline;
    if (isKeptBlock(node.name))
        return Kind::Block;
    return Kind::Unknown;
}

// The children as written: unknown elements replaced by their own children.
void flatten(const std::vector<Node> &children, std::vector<const Node *> &out)
{
    // Recursive, so unknown elements nested in each other are all looked through:
    // <font><span>x</span></font> gives the span. li, tr, td, th, thead, tbody, tfoot and caption
    // are kept although Unknown, because list() and table() look for them by name; elsewhere
    // node() gives their content.
    for (const Node &child : children) {
        if (kindOf(child) == Kind::Unknown && !oneOf(child.name, {u"li", u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"caption"}))
            flatten(child.children, out);
        else
            out.push_back(&child);
    }
}

std::vector<const Node *> flattened(const Node &node)
{
    std::vector<const Node *> out;
    flatten(node.children, out);
    return out;
}

// Only ASCII white space counts, so text made of no-break spaces is not blank and still gets its
// own div or li.
bool isWhitespaceText(const Node &node)
{
    if (!node.isText)
        return false;
    return std::all_of(node.text.begin(), node.text.end(), isAsciiSpace);
}

class Writer {
public:
    // The output writer and the source map are held by reference, so a Writer lives only within
    // the write() call that makes it.
    Writer(QXmlStreamWriter &w, const std::function<QString(const QString &)> &mapSource) : m_w(w), m_mapSource(mapSource) {}

    void content(const std::vector<const Node *> &nodes, Content ctx)
    {
        // In Block context, consecutive non-block nodes are gathered and written inside one div,
        // and runs of pure white space are dropped. For example, "a<p>b</p>c" gives
        // <div>a</div><p>b</p><div>c</div>. Flow and Inline contexts write the nodes in order.
        if (ctx == Content::Block) {
            // Runs of text and inline elements go into a <div> of their own.
            std::vector<const Node *> run;
            const auto flushRun = [&] {
                const bool blank = std::all_of(run.begin(), run.end(), [](const Node *n) { return isWhitespaceText(*n); });
                if (!blank) {
                    m_w.writeStartElement(QStringLiteral("div"));
                    for (const Node *n : run)
                        node(*n, Content::Flow);
                    m_w.writeEndElement();
                }
                run.clear();
            };
            for (const Node *n : nodes) {
                if (kindOf(*n) == Kind::Block) {
                    flushRun();
                    node(*n, Content::Block);
                } else {
                    run.push_back(n);
                }
            }
            flushRun();
            return;
        }
        for (const Node *n : nodes)
            node(*n, ctx);
    }

private:
    // Characters XML cannot hold are removed; QXmlStreamWriter does the escaping.
    void text(const QString &t) { m_w.writeCharacters(xmlSafe(t)); }

    void start(const QString &name, const Node &from)
    {
        m_w.writeStartElement(name);
        classAttribute(from);
    }

    // class is the only attribute most elements keep. Its runs of white space are collapsed, and
    // an empty value is left out.
    void classAttribute(const Node &from)
    {
        const QString cls = xmlSafe(from.attribute(QStringLiteral("class"))).simplified();
        if (!cls.isEmpty())
            m_w.writeAttribute(QStringLiteral("class"), cls);
    }

    void node(const Node &n, Content ctx)
    {
        // Unknown elements that reach here (li, td and the like outside their list or table) give
        // their content in the same context.
        switch (kindOf(n)) {
        case Kind::Text:
            text(n.text);
            return;
        case Kind::Unknown:
            content(flattened(n), ctx); // li, tr, td … out of place: their content
            return;
        case Kind::Void:
            voidElement(n);
            return;
        case Kind::Math:
            // Declaring the namespace right before the math element puts the declaration on it,
            // and the MathML elements below are written with the m prefix.
            m_w.writeNamespace(mathNamespace(), QStringLiteral("m"));
            math(n);
            return;
        case Kind::Inline:
            inlineElement(n);
            return;
        case Kind::Block:
            // A block inside inline context is unwrapped to its inline content, and an hr there is
            // dropped.
            if (ctx == Content::Inline) {
                if (n.name != u"hr")
                    content(flattened(n), Content::Inline);
                return;
            }
            blockElement(n);
            return;
        }
    }

    // A formula as MathML, the form QTI carries it in: its elements and
    // their attributes, but no event handlers or links.
    void math(const Node &n)
    {
        if (n.isText) {
            text(n.text);
            return;
        }
        // annotation and annotation-xml are dropped together with their content.
        if (n.name == u"annotation" || n.name == u"annotation-xml")
            return;
        // Non-MathML elements inside a formula pass their children through.
        if (!isMathElement(n.name)) {
            for (const Node &child : n.children)
                math(child);
            return;
        }
        m_w.writeStartElement(mathNamespace(), n.name);
        // An attribute is kept only if its name starts with a letter, holds no colon and no
        // "href", and does not begin with "on" or "xmlns".
        for (const auto &[key, value] : n.attributes)
            if (!key.startsWith(u"on") && !key.contains(u"href") && !key.startsWith(u"xmlns") && !key.contains(u':') &&
                !key.isEmpty() && key.front().isLetter())
                m_w.writeAttribute(key, xmlSafe(value));
        for (const Node &child : n.children)
            math(child);
        m_w.writeEndElement();
    }

    void voidElement(const Node &n)
    {
        if (n.name == u"br") {
            m_w.writeEmptyElement(QStringLiteral("br"));
            classAttribute(n);
            return;
        }
        // width and height are kept only as whole numbers or percentages such as "120" or "50%";
        // "12px" is dropped.
        static const QRegularExpression length(QStringLiteral("^[0-9]+%?$"));
        m_w.writeEmptyElement(QStringLiteral("img"));
        bool alt = false;
        for (const auto &[key, value] : n.attributes) {
            if (key == u"src") {
                // src goes through the caller's map when one is given; otherwise it is written as
                // it stands.
                m_w.writeAttribute(key, xmlSafe(m_mapSource ? m_mapSource(value) : value));
            } else if (key == u"alt") {
                m_w.writeAttribute(key, xmlSafe(value));
                alt = true;
            } else if ((key == u"width" || key == u"height") && length.match(value.trimmed()).hasMatch()) {
                m_w.writeAttribute(key, value.trimmed());
            } else if (key == u"class") {
                const QString cls = xmlSafe(value).simplified();
                if (!cls.isEmpty())
                    m_w.writeAttribute(key, cls);
            }
        }
        // An image always has an alt, which is empty when the source gives none.
        if (!alt)
            m_w.writeAttribute(QStringLiteral("alt"), QString());
    }

    void inlineElement(const Node &n)
    {
        // u becomes a span with kUnderlineClass; its own class is not copied.
        if (n.name == u"u") {
            m_w.writeStartElement(QStringLiteral("span"));
            m_w.writeAttribute(QStringLiteral("class"), QString::fromUtf16(kUnderlineClass));
        } else if (n.name == u"a") {
            // A link keeps only its href and class; kindOf lets only non-empty hrefs reach here.
            m_w.writeStartElement(QStringLiteral("a"));
            m_w.writeAttribute(QStringLiteral("href"), xmlSafe(n.attribute(QStringLiteral("href"))));
            classAttribute(n);
        } else {
            start(n.name, n);
        }
        content(flattened(n), Content::Inline);
        m_w.writeEndElement();
    }

    void blockElement(const Node &n)
    {
        if (n.name == u"hr") {
            m_w.writeEmptyElement(QStringLiteral("hr"));
            classAttribute(n);
            return;
        }
        if (n.name == u"ul" || n.name == u"ol") {
            list(n);
            return;
        }
        if (n.name == u"table") {
            table(n);
            return;
        }
        start(n.name, n);
        // div takes Flow content. blockquote takes Block content, so loose text in it gets a div
        // of its own. p and the headings take Inline content, which unwraps any block nested in
        // them.
        if (n.name == u"div")
            content(flattened(n), Content::Flow);
        else if (n.name == u"blockquote")
            content(flattened(n), Content::Block);
        else
            content(flattened(n), Content::Inline);
        m_w.writeEndElement();
    }

    void list(const Node &n)
    {
        start(n.name, n);
        // Anything in the list that is not an li, whether loose text or inline elements, is
        // gathered into an li of its own. A run of white space alone gives no li.
        std::vector<const Node *> run;
        const auto flushRun = [&] {
            const bool blank = std::all_of(run.begin(), run.end(), [](const Node *r) { return isWhitespaceText(*r); });
            if (!blank) {
                m_w.writeStartElement(QStringLiteral("li"));
                content(run, Content::Flow);
                m_w.writeEndElement();
            }
            run.clear();
        };
        for (const Node *child : flattened(n)) {
            if (!child->isText && child->name == u"li") {
                flushRun();
                start(QStringLiteral("li"), *child);
                content(flattened(*child), Content::Flow);
                m_w.writeEndElement();
            } else {
                run.push_back(child);
            }
        }
        flushRun();
        m_w.writeEndElement();
    }

    // The rows of a table part (or of the table itself), each with its cells.
    static void collectRows(const Node &n, std::vector<const Node *> &rows)
    {
        // Rows nested in unknown wrappers are found too, because flatten() looks through them.
        for (const Node *child : flattened(n))
            if (!child->isText && child->name == u"tr")
                rows.push_back(child);
    }

    void rows(const std::vector<const Node *> &trs)
    {
        for (const Node *tr : trs) {
            std::vector<const Node *> cells;
            for (const Node *child : flattened(*tr)) {
                if (!child->isText && (child->name == u"td" || child->name == u"th"))
                    cells.push_back(child);
            }
            // A row with no td or th is skipped, so every written tr holds a cell.
            if (cells.empty())
                continue;
            start(QStringLiteral("tr"), *tr);
            for (const Node *cell : cells) {
                start(cell->name, *cell);
                for (const char16_t *span : {u"rowspan", u"colspan"}) {
                    // rowspan and colspan are kept only as positive integers and are written again
                    // as numbers: " 3 " becomes "3", while "0" or "2x" is dropped.
                    bool ok = false;
                    const int value = cell->attribute(QString::fromUtf16(span)).trimmed().toInt(&ok);
                    if (ok && value > 0)
                        m_w.writeAttribute(QString::fromUtf16(span), QString::number(value));
                }
                content(flattened(*cell), Content::Flow);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }
    }

    static bool hasCells(const std::vector<const Node *> &trs)
    {
        // True as soon as any row holds a td or th; used to leave out sections that would write no
        // cell.
        for (const Node *tr : trs)
            for (const Node *child : flattened(*tr))
                if (!child->isText && (child->name == u"td" || child->name == u"th"))
                    return true;
        return false;
    }

    void table(const Node &n)
    {
        const Node *caption = nullptr;
        std::vector<const Node *> head;
        std::vector<const Node *> foot;
        std::vector<std::vector<const Node *>> bodies;
        bool inLooseBody = false;
        // Sorts the table's children: the first caption, every thead's rows into one head, every
        // tfoot's rows into one foot, each tbody as a body, and each run of bare tr elements as a
        // body of its own. Any other element, such as a second caption, ends a run of bare rows.
        for (const Node *child : flattened(n)) {
            if (child->isText)
                continue; // text between rows has no place in a table
            if (child->name == u"caption" && !caption) {
                caption = child;
            } else if (child->name == u"thead") {
                collectRows(*child, head);
            } else if (child->name == u"tfoot") {
                collectRows(*child, foot);
            } else if (child->name == u"tbody") {
                bodies.emplace_back();
                collectRows(*child, bodies.back());
                inLooseBody = false;
                continue;
            } else if (child->name == u"tr") {
                if (!inLooseBody)
                    bodies.emplace_back();
                bodies.back().push_back(child);
                inLooseBody = true;
                continue;
            }
            inLooseBody = false;
        }
        // Bodies whose rows hold no cell are removed before checking whether any body is left.
        bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const auto &b) { return !hasCells(b); }), bodies.end());
        if (bodies.empty()) {
            // A table needs a body: its head and foot rows become one, if any.
            std::vector<const Node *> all = head;
            all.insert(all.end(), foot.begin(), foot.end());
            head.clear();
            foot.clear();
            // With no cell anywhere, no table is written; the caption's content, if any, stands in
            // its place.
            if (!hasCells(all)) {
                if (caption)
                    content(flattened(*caption), Content::Flow);
                return;
            }
            bodies.push_back(all);
        }
        start(QStringLiteral("table"), n);
        if (caption) {
            start(QStringLiteral("caption"), *caption);
            content(flattened(*caption), Content::Inline);
            m_w.writeEndElement();
        }
        // The sections follow the XHTML 1 table order: caption, thead, tfoot, then the bodies.
        if (hasCells(head)) {
            m_w.writeStartElement(QStringLiteral("thead"));
            rows(head);
            m_w.writeEndElement();
        }
        if (hasCells(foot)) {
            m_w.writeStartElement(QStringLiteral("tfoot"));
            rows(foot);
            m_w.writeEndElement();
        }
        for (const auto &body : bodies) {
            m_w.writeStartElement(QStringLiteral("tbody"));
            rows(body);
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    QXmlStreamWriter &m_w;
    const std::function<QString(const QString &)> &m_mapSource;
};

} // namespace

// Parses the fragment and writes its top level in the caller's context. `mapSource` is used only
// for img sources and may be empty.
void write(QXmlStreamWriter &writer, const QString &html, Content content, const std::function<QString(const QString &)> &mapSource)
{
    const Node root = parse(html);
    Writer(writer, mapSource).content(flattened(root), content);
}

QString mapImageSources(const QString &html, const std::function<QString(const QString &)> &map)
{
    // Rewrites the src of each img tag in the raw markup without parsing it. The value, quoted or
    // not, is decoded, passed to `map`, and written back escaped in double quotes; the rest of the
    // tag stays as it was. <img src=a&amp;b.png> gets map("a&b.png") as its value.
    static const QRegularExpression source(QStringLiteral(R"re((<img\b[^>]*?\bsrc\s*=\s*)(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        // Only one of the three value groups takes part in a match, so joining them gives that
        // value.
        const QString value = decodeEntities(m.captured(2) + m.captured(3) + m.captured(4));
        out += m.captured(1) + u'"' + escapeAttribute(map(value)) + u'"';
    }
    out += QStringView(html).mid(from);
    return out;
}

namespace {

// Text as markup shows it: in an attribute value the double quote is
// escaped too, in text the no-break space is written as its entity.
QString escape(QStringView text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        // The single quote is never escaped, so an escapeAttribute value belongs in double quotes,
        // as mapImageSources writes it.
        case u'"':
            if (attribute)
                out += u"&quot;";
            else
                out += c;
            break;
        case 0xA0:
            if (attribute)
                out += c;
            else
                out += u"&nbsp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString unprefixedMathml(const QString &html)
{
    // Finds each prefix bound to the MathML namespace, removes those declarations, and strips the
    // prefix from start and end tags, so "<m:mi>x</m:mi>" becomes "<mi>x</mi>". Prefixed
    // attributes and other namespaces are left alone, and input without such a declaration comes
    // back unchanged.
    static const QRegularExpression declaration(
        QStringLiteral("\\s+xmlns:([A-Za-z_][A-Za-z0-9_.-]*)\\s*=\\s*([\"'])http://www\\.w3\\.org/1998/Math/MathML\\2"));
    QStringList prefixes;
    for (auto it = declaration.globalMatch(html); it.hasNext();)
        prefixes << it.next().captured(1);
    if (prefixes.isEmpty())
        return html;
    prefixes.removeDuplicates();
    QString out = html;
    out.remove(declaration);
    for (const QString &prefix : prefixes) {
        const QRegularExpression tag(QStringLiteral("<(/?)%1:(?=[A-Za-z])").arg(QRegularExpression::escape(prefix)));
        out.replace(tag, QStringLiteral("<\\1"));
    }
    return out;
}

QString escapeText(QStringView text)
{
    return escape(text, false);
}

QString escapeAttribute(QStringView value)
{
    return escape(value, true);
}

QString plainToHtml(QStringView text)
{
    // CRLF and lone CR become LF first, so each line break counts once. The lines are escaped and
    // joined with <br/>: "a\r\n\r\nb" gives "a<br/><br/>b", and an empty text gives an empty
    // string.
    QString t = text.toString();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QString out;
    const QStringList lines = t.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u"<br/>";
        out += escapeText(lines.at(i));
    }
    return out;
}

QString decodeEntities(QStringView html)
{
    // Resolves references as decodeReference reads them, legacy names without a semicolon
    // included; a '&' that starts no reference stays. Tags are left as they are.
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        if (html[i] == u'&') {
            i = decodeReference(html, i, out);
        } else {
            out += html[i];
            ++i;
        }
    }
    return out;
}

QString xmlSafe(QStringView text)
{
    // Keeps well-formed surrogate pairs and turns a lone surrogate into U+FFFD. It drops the C0
    // controls other than tab, LF and CR, and drops U+FFFE and U+FFFF, none of which XML 1.0
    // allows.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[i + 1];
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += QChar(0xFFFD);
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString trimAscii(const QString &text)
{
    // Unlike QString::trimmed, only ASCII white space is removed, so no-break and other Unicode
    // spaces at the ends remain. When nothing is trimmed, the string itself is returned.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isAsciiSpace(text[from]))
        ++from;
    while (to > from && isAsciiSpace(text[to - 1]))
        --to;
    return from == 0 && to == text.size() ? text : text.sliced(from, to - from);
}

} // namespace exchange::xhtml
