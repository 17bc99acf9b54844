#pragma once

// The bank's HTML fragments and the XHTML that exchange formats carry.
// Writing: a tolerant reader of the fragments as the bank stores them
// (unclosed <br>, "&nbsp" without its semicolon, unknown tags, attributes
// without quotes) that writes well-formed XHTML with the tags and attributes
// the QTI 2.1 schema accepts where they are, to a QXmlStreamWriter.
// Reading: the escaping that turns text and attribute values read from XML
// back into the fragments' form.

#include <QString>
#include <QStringView>

#include <functional>

class QXmlStreamWriter;

namespace exchange::xhtml {

// What the element that receives a fragment may hold.
enum class Content {
    Flow,   // text, inline and block elements: prompt, simpleChoice, modalFeedback, div
    Inline, // text and inline elements only: p, span
    Block,  // block elements only; text and inline runs are wrapped in <div>
};

// Writes the HTML fragment `html` as the content of the element just started
// on `writer`. Kept: p div span br img hr b i em strong sub sup small big code
// tt kbd samp var cite dfn abbr acronym q a h1–h6 blockquote ul ol li table
// caption thead tbody tfoot tr td th, with class (and src/alt/width/height on
// img, href on a, rowspan/colspan on cells); <u> becomes
// <span class="zt-u">. Other tags are dropped keeping their text; script and
// style are dropped with their content; entities are decoded to characters;
// characters XML cannot hold are dropped.
// `mapSource`, when given, turns each <img>'s src into the one written.
void write(QXmlStreamWriter &writer, const QString &html, Content content = Content::Flow,
           const std::function<QString(const QString &)> &mapSource = {});

// `html` with the src of each <img> replaced by what `map` makes of it (the
// rest of the fragment as it stands).
QString mapImageSources(const QString &html, const std::function<QString(const QString &)> &map);

// The class that stands for <u>, which XHTML in QTI lacks.
inline constexpr char16_t kUnderlineClass[] = u"zt-u";

// `html` with MathML written with a namespace prefix, as XML tools write it
// (<m:math xmlns:m="http://www.w3.org/1998/Math/MathML">), in the form
// pages read as formulas: <math>, <mi> … without the prefix.
QString unprefixedMathml(const QString &html);

// Text as a fragment holds it: & < > escaped, no-break spaces as &nbsp;.
QString escapeText(QStringView text);
// An attribute value for a double-quoted attribute: & < > " escaped.
QString escapeAttribute(QStringView value);
// Plain text as a fragment: escaped, each line break a <br/>.
QString plainToHtml(QStringView text);
// `html` with its character and entity references decoded (as the tolerant
// reader decodes them).
QString decodeEntities(QStringView html);
// `text` without the characters XML 1.0 cannot hold (control characters;
// lone surrogates become U+FFFD).
QString xmlSafe(QStringView text);
// `text` without ASCII white space at either end (no-break spaces stay).
QString trimAscii(const QString &text);

} // namespace exchange::xhtml
