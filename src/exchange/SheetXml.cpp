/*
 * Reads the bytes of a workbook sheet's XML in place, one token per call to next(), after the
 * constructor has turned UTF-16 or BOM-marked input into plain UTF-8 once. A cursor (m_pos) walks
 * the reader's own copy of the bytes, and names, attribute values and text are kept as views or
 * offsets into that copy, so they last only as long as the reader. A stack of open element names
 * checks that tags balance and bounds the nesting. An empty-element tag is reported as a start
 * token and, on the following call, as its end. Every error goes through fail(), which counts the
 * lines up to the cursor and hands them to the caller's callback, which must throw.
 */
#include "exchange/SheetXml.h"

#include <QStringDecoder>

#include <cstdlib>

namespace exchange {

namespace {

// At most this many elements may be open at once; a start tag deeper than that fails instead of
// growing m_open.
constexpr std::size_t kMaxDepth = 256;

// These are the four white-space characters XML allows between markup; outside the root, next()
// refuses anything else.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A name runs until white space, '/', '>' or '='. In "<c r=…" the tag name stops at the space, and
// in "r=…" the attribute name stops at '='.
bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

// Keeps everything after the last colon: "x:row" gives "row", and "row" stays as it is.
QByteArrayView localName(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

// Text as UTF-8: parts in UTF-16 (allowed, rarely written) are converted.
QByteArray asUtf8(const QByteArray &bytes)
{
    // The byte-order mark tells which UTF-16 byte order to decode. The result is re-encoded as
    // UTF-8, so the rest of the reader only ever scans single bytes.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return QString(decoder.decode(bytes)).toUtf8();
    }
    // A UTF-8 byte-order mark is cut off, so the first markup starts at offset 0.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    return bytes;
}

} // namespace

// m_data and m_size point into m_bytes, the reader's converted copy. The member order sets m_bytes
// before them.
SheetXml::SheetXml(const QByteArray &utf8, std::function<void(const QString &, qint64)> fail)
    : m_bytes(asUtf8(utf8)), m_data(m_bytes.constData()), m_size(m_bytes.size()), m_fail(std::move(fail))
{
}

void SheetXml::fail(const QString &problem) const
{
    qint64 line = 1;
    for (qsizetype i = 0; i < m_pos && i < m_size; ++i)
        if (m_data[i] == '\n')
            ++line;
    m_fail(problem, line);
    std::abort(); // m_fail throws; never reached
}

// Moves the cursor just past the next `marker` at or after it. For "<!--a-->" at offset 0, next()
// first sets m_pos to 4, "-->" is found at 5, and the cursor ends at 8. When there is no marker,
// the construct named by `what` is reported as unfinished.
void SheetXml::skipPast(QByteArrayView marker, const char *what)
{
    const qsizetype at = QByteArrayView(m_data, m_size).indexOf(marker, m_pos);
    if (at < 0)
        fail(QStringLiteral("%1没有结束").arg(QLatin1String(what)));
    m_pos = at + marker.size();
}

SheetXml::Token SheetXml::next()
{
    // Attributes belong only to the start tag just read, so every call starts with none.
    m_attributes.clear();
    // A tag such as <c/> came back as a start element on the previous call; this call gives its
    // end and pops the name that readStartTag pushed.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_open.back();
        m_open.pop_back();
        return Token::EndElement;
    }
    for (;;) {
        // Input may end only after a root was seen and every element was closed; only then does
        // End come back.
        if (m_pos >= m_size) {
            if (!m_open.empty())
                fail(QStringLiteral("在元素“%1”结束之前就结束了").arg(QString::fromUtf8(m_open.back())));
            if (!m_sawRoot)
                fail(QStringLiteral("没有内容"));
            return Token::End;
        }
        // Text runs up to the next '<'. Inside an element it is kept as a span and is decoded only
        // when text() is called.
        if (m_data[m_pos] != '<') {
            const qsizetype start = m_pos;
            while (m_pos < m_size && m_data[m_pos] != '<')
                ++m_pos;
            if (m_open.empty()) {
                // Outside the root only white space may stand.
                for (qsizetype i = start; i < m_pos; ++i)
                    if (!isSpace(m_data[i]))
                        fail(QStringLiteral("根元素之外有文字"));
                continue;
            }
            m_text = {start, m_pos};
            m_textIsRaw = false;
            return Token::Text;
        }
        const QByteArrayView rest(m_data + m_pos, m_size - m_pos);
        // Processing instructions, the XML declaration among them, are skipped whole and give no
        // token.
        if (rest.startsWith("<?")) {
            skipPast("?>", "处理指令");
        } else if (rest.startsWith("<!--")) {
            m_pos += 4;
            skipPast("-->", "注释");
        } else if (rest.startsWith("<![CDATA[")) {
            // The CDATA content is the span between the 9 bytes of "<![CDATA[" and the 3 bytes of
            // "]]>". m_textIsRaw is set so text() leaves any '&' as it stands.
            if (m_open.empty())
                fail(QStringLiteral("根元素之外有CDATA"));
            const qsizetype start = m_pos + 9;
            m_pos = start;
            skipPast("]]>", "CDATA");
            m_text = {start, m_pos - 3};
            m_textIsRaw = true;
            return Token::Text;
        } else if (rest.startsWith("<!")) {
            // Any other "<!" construct, a document type declaration among them, ends the reading
            // with an error.
            fail(QStringLiteral("含有文档类型声明（DOCTYPE），出于安全不予读取"));
        } else if (rest.startsWith("</")) {
            readEndTag();
            return Token::EndElement;
        } else {
            readStartTag();
            return Token::StartElement;
        }
    }
}

// Reads a start tag from its '<'. Each attribute is collected as a local name plus the offsets of
// its value; the value is not decoded here. A start tag that comes when nothing is open but a root
// was already seen fails, so only one root is allowed.
void SheetXml::readStartTag()
{
    ++m_pos; // '<'
    const qsizetype nameStart = m_pos;
    while (m_pos < m_size && !isNameEnd(m_data[m_pos]))
        ++m_pos;
    if (m_pos == nameStart || m_pos >= m_size)
        fail(QStringLiteral("标签不完整"));
    const QByteArrayView fullName(m_data + nameStart, m_pos - nameStart);
    if (m_open.empty() && m_sawRoot)
        fail(QStringLiteral("有第二个根元素"));
    m_sawRoot = true;
    for (;;) {
        while (m_pos < m_size && isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size)
            fail(QStringLiteral("标签不完整"));
        const char c = m_data[m_pos];
        if (c == '>') {
            ++m_pos;
            break;
        }
        // "/>" sets m_pendingEnd, so the next call returns the matching end token without reading
        // further input.
        if (c == '/') {
            if (m_pos + 1 >= m_size || m_data[m_pos + 1] != '>')
                fail(QStringLiteral("标签不完整"));
            m_pos += 2;
            m_pendingEnd = true;
            break;
        }
        const qsizetype attrStart = m_pos;
        while (m_pos < m_size && !isNameEnd(m_data[m_pos]))
            ++m_pos;
        const QByteArrayView attrName(m_data + attrStart, m_pos - attrStart);
        while (m_pos < m_size && isSpace(m_data[m_pos]))
            ++m_pos;
        if (attrName.isEmpty() || m_pos >= m_size || m_data[m_pos] != '=')
            fail(QStringLiteral("属性写法不对"));
        ++m_pos;
        while (m_pos < m_size && isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
            fail(QStringLiteral("属性值没有引号"));
        const char quote = m_data[m_pos++];
        const qsizetype valueStart = m_pos;
        // The value ends at the same kind of quote it began with, so a double quote may stand
        // inside single quotes; a raw '<' is refused.
        while (m_pos < m_size && m_data[m_pos] != quote) {
            if (m_data[m_pos] == '<')
                fail(QStringLiteral("属性值里有“<”"));
            ++m_pos;
        }
        if (m_pos >= m_size)
            fail(QStringLiteral("属性值没有结束"));
        m_attributes.push_back({localName(attrName), {valueStart, m_pos}});
        ++m_pos;
    }
    // The depth test comes after the attributes. An empty-element tag is pushed too, because its
    // end token pops it on the next call.
    if (m_open.size() >= kMaxDepth)
        fail(QStringLiteral("元素嵌套超过%1层，不予读取").arg(kMaxDepth));
    m_name = localName(fullName);
    m_open.push_back(m_name);
}

// Reads "</name>", allowing white space before '>'. The local name must equal the innermost open
// element, and since both sides lose their prefixes, "</x:row>" closes "<row>".
void SheetXml::readEndTag()
{
    m_pos += 2;
    const qsizetype nameStart = m_pos;
    while (m_pos < m_size && !isNameEnd(m_data[m_pos]))
        ++m_pos;
    const QByteArrayView name = localName(QByteArrayView(m_data + nameStart, m_pos - nameStart));
    while (m_pos < m_size && isSpace(m_data[m_pos]))
        ++m_pos;
    if (m_pos >= m_size || m_data[m_pos] != '>')
        fail(QStringLiteral("结束标签不完整"));
    ++m_pos;
    if (m_open.empty() || m_open.back() != name)
        fail(QStringLiteral("结束标签“%1”与开始标签不配对").arg(QString::fromUtf8(name)));
    m_open.pop_back();
    m_name = name;
}

// Searches the current tag's attributes in order, so when a name repeats, the first one wins.
QString SheetXml::attribute(QByteArrayView name) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == name)
            return decode(a.value);
    return {};
}

// Returns a view into the reader's bytes, so a caller that only compares the value or parses a
// number from it builds no QString.
std::optional<QByteArrayView> SheetXml::rawAttribute(QByteArrayView name) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == name)
            return QByteArrayView(m_data + a.value.begin, a.value.end - a.value.begin);
    return std::nullopt;
}

// CDATA text is converted as it stands; other text has its entity and character references
// resolved.
QString SheetXml::text() const
{
    if (m_textIsRaw)
        return QString::fromUtf8(m_data + m_text.begin, m_text.end - m_text.begin);
    return decode(m_text);
}

// Copies the span and replaces each reference from '&' to the next ';'. A span without '&' is
// converted in one step. A semicolon more than 12 bytes after '&' (an entity name over 11 bytes)
// is refused, which bounds the search. For example, "a&#x41;b" reads "#x41" as hex 0x41 and yields
// "aAb".
QString SheetXml::decode(Span span) const
{
    const QByteArrayView raw(m_data + span.begin, span.end - span.begin);
    if (!raw.contains('&'))
        return QString::fromUtf8(raw);
    QString out;
    out.reserve(raw.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = raw.indexOf('&', from);
        if (amp < 0) {
            out += QString::fromUtf8(raw.sliced(from));
            return out;
        }
        out += QString::fromUtf8(raw.sliced(from, amp - from));
        const qsizetype semi = raw.indexOf(';', amp);
        if (semi < 0 || semi - amp > 12)
            fail(QStringLiteral("“&”后面不是实体"));
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        if (entity == "lt")
            out += QLatin1Char('<');
        else if (entity == "gt")
            out += QLatin1Char('>');
        else if (entity == "amp")
            out += QLatin1Char('&');
        else if (entity == "quot")
            out += QLatin1Char('"');
        else if (entity == "apos")
            out += QLatin1Char('\'');
        else if (entity.startsWith('#')) {
            bool ok = false;
            const uint code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                                  ? QByteArray(entity.sliced(2).data(), entity.size() - 2).toUInt(&ok, 16)
                                  : QByteArray(entity.sliced(1).data(), entity.size() - 1).toUInt(&ok, 10);
            // Zero, values beyond U+10FFFF and surrogate code points are not characters, so
            // references to them fail instead of producing text.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail(QStringLiteral("字符引用“&%1;”不对").arg(QString::fromUtf8(entity)));
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        } else {
            fail(QStringLiteral("含有未声明的实体“&%1;”").arg(QString::fromUtf8(entity)));
        }
        from = semi + 1;
    }
}

// Must be called right after a StartElement token; depth starts at 1 for that element. Each nested
// start and end pair cancels out, so it returns once it has consumed the matching end token. For
// an empty-element tag, that end is the pending token read first.
void SheetXml::skipElement()
{
    std::size_t depth = 1;
    while (depth > 0) {
        const Token t = next();
        if (t == Token::StartElement)
            ++depth;
        else if (t == Token::EndElement)
            --depth;
        else if (t == Token::End)
            fail(QStringLiteral("在元素结束之前就结束了"));
    }
}

} // namespace exchange
