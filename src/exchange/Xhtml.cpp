#include "exchange/Xhtml.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace exchange::xhtml {

namespace {

// ---------------------------------------------------------------- entities

struct Entity {
    const char *name;
    char32_t code;
    bool legacy; // recognised without its semicolon, as browsers do
};

// The named references fragments use: HTML 4's Latin-1 set (all of it
// legacy) and the symbols, Greek letters and punctuation of exam texts.
constexpr Entity kEntities[] = {
    {"nbsp", 0xA0, true},    {"iexcl", 0xA1, true},  {"cent", 0xA2, true},   {"pound", 0xA3, true},
    {"curren", 0xA4, true},  {"yen", 0xA5, true},    {"brvbar", 0xA6, true}, {"sect", 0xA7, true},
    {"uml", 0xA8, true},     {"copy", 0xA9, true},   {"ordf", 0xAA, true},   {"laquo", 0xAB, true},
    {"not", 0xAC, true},     {"shy", 0xAD, true},    {"reg", 0xAE, true},    {"macr", 0xAF, true},
    {"deg", 0xB0, true},     {"plusmn", 0xB1, true}, {"sup2", 0xB2, true},   {"sup3", 0xB3, true},
    {"acute", 0xB4, true},   {"micro", 0xB5, true},  {"para", 0xB6, true},   {"middot", 0xB7, true},
    {"cedil", 0xB8, true},   {"sup1", 0xB9, true},   {"ordm", 0xBA, true},   {"raquo", 0xBB, true},
    {"frac14", 0xBC, true},  {"frac12", 0xBD, true}, {"frac34", 0xBE, true}, {"iquest", 0xBF, true},
    {"Agrave", 0xC0, true},  {"Aacute", 0xC1, true}, {"Acirc", 0xC2, true},  {"Atilde", 0xC3, true},
    {"Auml", 0xC4, true},    {"Aring", 0xC5, true},  {"AElig", 0xC6, true},  {"Ccedil", 0xC7, true},
    {"Egrave", 0xC8, true},  {"Eacute", 0xC9, true}, {"Ecirc", 0xCA, true},  {"Euml", 0xCB, true},
    {"Igrave", 0xCC, true},  {"Iacute", 0xCD, true}, {"Icirc", 0xCE, true},  {"Iuml", 0xCF, true},
    {"ETH", 0xD0, true},     {"Ntilde", 0xD1, true}, {"Ograve", 0xD2, true}, {"Oacute", 0xD3, true},
    {"Ocirc", 0xD4, true},   {"Otilde", 0xD5, true}, {"Ouml", 0xD6, true},   {"times", 0xD7, true},
    {"Oslash", 0xD8, true},  {"Ugrave", 0xD9, true}, {"Uacute", 0xDA, true}, {"Ucirc", 0xDB, true},
    {"Uuml", 0xDC, true},    {"Yacute", 0xDD, true}, {"THORN", 0xDE, true},  {"szlig", 0xDF, true},
    {"agrave", 0xE0, true},  {"aacute", 0xE1, true}, {"acirc", 0xE2, true},  {"atilde", 0xE3, true},
    {"auml", 0xE4, true},    {"aring", 0xE5, true},  {"aelig", 0xE6, true},  {"ccedil", 0xE7, true},
    {"egrave", 0xE8, true},  {"eacute", 0xE9, true}, {"ecirc", 0xEA, true},  {"euml", 0xEB, true},
    {"igrave", 0xEC, true},  {"iacute", 0xED, true}, {"icirc", 0xEE, true},  {"iuml", 0xEF, true},
    {"eth", 0xF0, true},     {"ntilde", 0xF1, true}, {"ograve", 0xF2, true}, {"oacute", 0xF3, true},
    {"ocirc", 0xF4, true},   {"otilde", 0xF5, true}, {"ouml", 0xF6, true},   {"divide", 0xF7, true},
    {"oslash", 0xF8, true},  {"ugrave", 0xF9, true}, {"uacute", 0xFA, true}, {"ucirc", 0xFB, true},
    {"uuml", 0xFC, true},    {"yacute", 0xFD, true}, {"thorn", 0xFE, true},  {"yuml", 0xFF, true},
    {"amp", 0x26, true},     {"lt", 0x3C, true},     {"gt", 0x3E, true},     {"quot", 0x22, true},
    {"apos", 0x27, false},   {"ensp", 0x2002, false}, {"emsp", 0x2003, false}, {"thinsp", 0x2009, false},
    {"zwnj", 0x200C, false}, {"zwj", 0x200D, false}, {"ndash", 0x2013, false}, {"mdash", 0x2014, false},
    {"lsquo", 0x2018, false}, {"rsquo", 0x2019, false}, {"ldquo", 0x201C, false}, {"rdquo", 0x201D, false},
    {"bull", 0x2022, false}, {"hellip", 0x2026, false}, {"permil", 0x2030, false}, {"prime", 0x2032, false},
    {"Prime", 0x2033, false}, {"euro", 0x20AC, false}, {"trade", 0x2122, false}, {"larr", 0x2190, false},
    {"uarr", 0x2191, false}, {"rarr", 0x2192, false}, {"darr", 0x2193, false}, {"harr", 0x2194, false},
    {"rArr", 0x21D2, false}, {"hArr", 0x21D4, false}, {"minus", 0x2212, false}, {"radic", 0x221A, false},
    {"infin", 0x221E, false}, {"asymp", 0x2248, false}, {"ne", 0x2260, false}, {"equiv", 0x2261, false},
    {"le", 0x2264, false},   {"ge", 0x2265, false},  {"sum", 0x2211, false}, {"prod", 0x220F, false},
    {"alpha", 0x3B1, false}, {"beta", 0x3B2, false}, {"gamma", 0x3B3, false}, {"delta", 0x3B4, false},
    {"epsilon", 0x3B5, false}, {"theta", 0x3B8, false}, {"lambda", 0x3BB, false}, {"mu", 0x3BC, false},
    {"pi", 0x3C0, false},    {"sigma", 0x3C3, false}, {"omega", 0x3C9, false}, {"Delta", 0x394, false},
    {"Omega", 0x3A9, false}, {"Sigma", 0x3A3, false},
};

const Entity *findEntity(QStringView name)
{
    for (const Entity &e : kEntities)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

void appendCode(QString &out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t one[1] = {code};
    out += QString::fromUcs4(one, 1);
}

// Decodes the reference starting at text[i] == '&' into `out`; returns the
// index after it, or i + 1 with a literal '&' when there is none.
qsizetype decodeReference(QStringView text, qsizetype i, QString &out)
{
    const qsizetype n = text.size();
    qsizetype j = i + 1;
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
            if (code > 0x10FFFF)
                overflow = true;
            else
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
            ++j;
        }
        if (j == digits) {
            out += u'&';
            return i + 1;
        }
        if (j < n && text[j] == u';')
            ++j;
        appendCode(out, overflow ? 0xFFFD : code);
        return j;
    }
    qsizetype end = j;
    while (end < n && isAsciiAlnum(text[end]) && end - j < 32)
        ++end;
    if (end == j) {
        out += u'&';
        return i + 1;
    }
    if (end < n && text[end] == u';') {
        if (const Entity *e = findEntity(text.sliced(j, end - j))) {
            appendCode(out, e->code);
            return end + 1;
        }
    }
    // Without a semicolon: the longest legacy name the letters begin with.
    for (qsizetype len = end - j; len > 0; --len) {
        const Entity *e = findEntity(text.sliced(j, len));
        if (e && e->legacy) {
            appendCode(out, e->code);
            return j + len;
        }
    }
    out += u'&';
    return i + 1;
}

// ---------------------------------------------------------------- the tree

struct Node {
    bool isText = false;
    QString name; // lower case; "#root" for the fragment
    QString text;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<Node> children;

    QString attribute(const QString &key) const
    {
        for (const auto &[k, v] : attributes)
            if (k == key)
                return v;
        return {};
    }
    bool has(const QString &key) const
    {
        return std::any_of(attributes.begin(), attributes.end(), [&](const auto &a) { return a.first == key; });
    }
};

bool oneOf(const QString &name, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *n : names)
        if (name == QStringView(n))
            return true;
    return false;
}

bool isVoid(const QString &name)
{
    return oneOf(name, {u"br", u"img", u"hr", u"wbr", u"input", u"meta", u"link", u"area", u"col", u"base",
                        u"param", u"source", u"embed", u"track", u"keygen"});
}

bool isInlineName(const QString &name)
{
    return oneOf(name, {u"span", u"b", u"i", u"em", u"strong", u"sub", u"sup", u"small", u"big", u"code", u"tt",
                        u"kbd", u"samp", u"var", u"cite", u"dfn", u"abbr", u"acronym", u"q", u"a", u"u", u"font",
                        u"s", u"strike", u"del", u"ins", u"mark", u"label"});
}

// Tags whose start closes an open <p>, as in HTML.
bool closesParagraph(const QString &name)
{
    return oneOf(name, {u"p", u"div", u"ul", u"ol", u"dl", u"table", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6",
                        u"blockquote", u"pre", u"hr", u"address", u"center", u"section", u"article", u"header",
                        u"footer", u"nav", u"aside", u"figure", u"form", u"fieldset"});
}

// The deepest nesting kept; deeper tags are dropped, keeping their text.
constexpr std::size_t kMaxDepth = 100;

class TreeBuilder {
public:
    TreeBuilder() : m_stack{&m_root} { m_root.name = QStringLiteral("#root"); }

    Node take() { return std::move(m_root); }

    void text(const QString &t)
    {
        if (t.isEmpty())
            return;
        std::vector<Node> &kids = m_stack.back()->children;
        if (!kids.empty() && kids.back().isText)
            kids.back().text += t;
        else {
            Node n;
            n.isText = true;
            n.text = t;
            kids.push_back(std::move(n));
        }
    }

    void start(Node element)
    {
        const QString name = element.name;
        if (closesParagraph(name))
            closeWithin({u"p"}, [](const QString &open) { return isInlineName(open); });
        if (name == u"li")
            closeWithin({u"li"}, [](const QString &open) { return !oneOf(open, {u"ul", u"ol", u"div", u"td", u"th", u"table", u"blockquote"}); });
        if (name == u"dt" || name == u"dd")
            closeWithin({u"dt", u"dd"}, [](const QString &open) { return open != u"dl"; });
        if (name == u"td" || name == u"th")
            closeWithin({u"td", u"th"}, [](const QString &open) { return !oneOf(open, {u"tr", u"table"}); });
        if (name == u"tr")
            closeWithin({u"tr"}, [](const QString &open) { return !oneOf(open, {u"table", u"thead", u"tbody", u"tfoot"}); });
        if (oneOf(name, {u"thead", u"tbody", u"tfoot"}))
            closeWithin({u"thead", u"tbody", u"tfoot"}, [](const QString &open) { return open != u"table"; });
        if (m_stack.size() > kMaxDepth && !isVoid(name))
            return; // dropped: its content goes to the open element
        std::vector<Node> &kids = m_stack.back()->children;
        kids.push_back(std::move(element));
        if (!isVoid(name))
            m_stack.push_back(&kids.back());
    }

    void end(const QString &name)
    {
        if (isVoid(name))
            return;
        for (std::size_t i = m_stack.size(); i-- > 1;)
            if (m_stack[i]->name == name) {
                m_stack.resize(i);
                return;
            }
    }

private:
    // Closes the innermost open element named in `names` when every element
    // above it lets it be closed through.
    template <typename Through>
    void closeWithin(std::initializer_list<const char16_t *> names, Through through)
    {
        for (std::size_t i = m_stack.size(); i-- > 1;) {
            const QString &open = m_stack[i]->name;
            if (oneOf(open, names)) {
                m_stack.resize(i);
                return;
            }
            if (!through(open))
                return;
        }
    }

    Node m_root;
    std::vector<Node *> m_stack; // pointers stay valid: only the top's children grow
};

QString lowerAscii(QStringView s)
{
    QString out = s.toString();
    for (QChar &c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

bool startsWithCi(QStringView text, qsizetype at, QLatin1String what)
{
    return text.size() - at >= what.size() && text.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

Node parse(QStringView html)
{
    TreeBuilder tree;
    const qsizetype n = html.size();
    qsizetype i = 0;
    QString text;
    const auto flushText = [&] {
        tree.text(text);
        text.clear();
    };
    while (i < n) {
        const QChar c = html[i];
        if (c == u'&') {
            i = decodeReference(html, i, text);
            continue;
        }
        if (c != u'<') {
            text += c;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? html[i + 1] : QChar();
        if (html.sliced(i).startsWith(u"<!--")) {
            const qsizetype close = html.indexOf(u"-->", i + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?') {
            const qsizetype close = html.indexOf(u'>', i);
            i = close < 0 ? n : close + 1;
            continue;
        }
        const bool isEnd = next == u'/';
        const qsizetype nameStart = i + (isEnd ? 2 : 1);
        if (nameStart >= n || !(html[nameStart].isLetter() && html[nameStart].unicode() < 0x80)) {
            text += c; // a lone '<' is text
            ++i;
            continue;
        }
        qsizetype j = nameStart;
        while (j < n && (isAsciiAlnum(html[j]) || html[j] == u':' || html[j] == u'-' || html[j] == u'_'))
            ++j;
        const QString name = lowerAscii(html.sliced(nameStart, j - nameStart));
        flushText();
        if (isEnd) {
            const qsizetype close = html.indexOf(u'>', j);
            i = close < 0 ? n : close + 1;
            tree.end(name);
            continue;
        }
        Node element;
        element.name = name;
        bool selfClosed = false;
        while (j < n) {
            while (j < n && isAsciiSpace(html[j]))
                ++j;
            if (j >= n)
                break;
            if (html[j] == u'>') {
                ++j;
                break;
            }
            if (html[j] == u'/') {
                ++j;
                if (j < n && html[j] == u'>') {
                    selfClosed = true;
                    ++j;
                    break;
                }
                continue;
            }
            const qsizetype keyStart = j;
            while (j < n && !isAsciiSpace(html[j]) && html[j] != u'=' && html[j] != u'>' && html[j] != u'/')
                ++j;
            if (j == keyStart) { // a stray '=' or quote
                ++j;
                continue;
            }
            const QString key = lowerAscii(html.sliced(keyStart, j - keyStart));
            while (j < n && isAsciiSpace(html[j]))
                ++j;
            QString value;
            if (j < n && html[j] == u'=') {
                ++j;
                while (j < n && isAsciiSpace(html[j]))
                    ++j;
                qsizetype valueStart = j;
                qsizetype valueEnd = j;
                if (j < n && (html[j] == u'"' || html[j] == u'\'')) {
                    const QChar quote = html[j];
                    valueStart = j + 1;
                    const qsizetype close = html.indexOf(quote, valueStart);
                    valueEnd = close < 0 ? n : close;
                    j = close < 0 ? n : close + 1;
                } else {
                    while (j < n && !isAsciiSpace(html[j]) && html[j] != u'>')
                        ++j;
                    valueEnd = j;
                }
                value = decodeEntities(html.sliced(valueStart, valueEnd - valueStart));
            }
            if (!element.has(key))
                element.attributes.emplace_back(key, value);
        }
        i = j;
        if (name == u"script" || name == u"style") {
            // Their content is no text of the question.
            qsizetype k = i;
            const QLatin1String closeTag = name == u"script" ? QLatin1String("</script") : QLatin1String("</style");
            while (k < n && !(html[k] == u'<' && startsWithCi(html, k, closeTag)))
                ++k;
            const qsizetype close = k < n ? html.indexOf(u'>', k) : -1;
            i = close < 0 ? n : close + 1;
            continue;
        }
        tree.start(std::move(element));
        if (selfClosed)
            tree.end(name);
    }
    flushText();
    return tree.take();
}

// ---------------------------------------------------------------- writing

enum class Kind { Text, Inline, Void, Block, Unknown };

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

Kind kindOf(const Node &node)
{
    if (node.isText)
        return Kind::Text;
    if (node.name == u"br")
        return Kind::Void;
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

bool isWhitespaceText(const Node &node)
{
    if (!node.isText)
        return false;
    return std::all_of(node.text.begin(), node.text.end(), isAsciiSpace);
}

class Writer {
public:
    Writer(QXmlStreamWriter &w, const std::function<QString(const QString &)> &mapSource) : m_w(w), m_mapSource(mapSource) {}

    void content(const std::vector<const Node *> &nodes, Content ctx)
    {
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
    void text(const QString &t) { m_w.writeCharacters(xmlSafe(t)); }

    void start(const QString &name, const Node &from)
    {
        m_w.writeStartElement(name);
        classAttribute(from);
    }

    void classAttribute(const Node &from)
    {
        const QString cls = xmlSafe(from.attribute(QStringLiteral("class"))).simplified();
        if (!cls.isEmpty())
            m_w.writeAttribute(QStringLiteral("class"), cls);
    }

    void node(const Node &n, Content ctx)
    {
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
        case Kind::Inline:
            inlineElement(n);
            return;
        case Kind::Block:
            if (ctx == Content::Inline) {
                if (n.name != u"hr")
                    content(flattened(n), Content::Inline);
                return;
            }
            blockElement(n);
            return;
        }
    }

    void voidElement(const Node &n)
    {
        if (n.name == u"br") {
            m_w.writeEmptyElement(QStringLiteral("br"));
            classAttribute(n);
            return;
        }
        static const QRegularExpression length(QStringLiteral("^[0-9]+%?$"));
        m_w.writeEmptyElement(QStringLiteral("img"));
        bool alt = false;
        for (const auto &[key, value] : n.attributes) {
            if (key == u"src") {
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
        if (!alt)
            m_w.writeAttribute(QStringLiteral("alt"), QString());
    }

    void inlineElement(const Node &n)
    {
        if (n.name == u"u") {
            m_w.writeStartElement(QStringLiteral("span"));
            m_w.writeAttribute(QStringLiteral("class"), QString::fromUtf16(kUnderlineClass));
        } else if (n.name == u"a") {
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
            if (cells.empty())
                continue;
            start(QStringLiteral("tr"), *tr);
            for (const Node *cell : cells) {
                start(cell->name, *cell);
                for (const char16_t *span : {u"rowspan", u"colspan"}) {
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
        bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const auto &b) { return !hasCells(b); }), bodies.end());
        if (bodies.empty()) {
            // A table needs a body: its head and foot rows become one, if any.
            std::vector<const Node *> all = head;
            all.insert(all.end(), foot.begin(), foot.end());
            head.clear();
            foot.clear();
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

void write(QXmlStreamWriter &writer, const QString &html, Content content, const std::function<QString(const QString &)> &mapSource)
{
    const Node root = parse(html);
    Writer(writer, mapSource).content(flattened(root), content);
}

QString mapImageSources(const QString &html, const std::function<QString(const QString &)> &map)
{
    static const QRegularExpression source(QStringLiteral(R"re((<img\b[^>]*?\bsrc\s*=\s*)(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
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
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isAsciiSpace(text[from]))
        ++from;
    while (to > from && isAsciiSpace(text[to - 1]))
        --to;
    return from == 0 && to == text.size() ? text : text.sliced(from, to - from);
}

} // namespace exchange::xhtml
