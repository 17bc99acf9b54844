#pragma once

// A small pull reader for the XML of a workbook's sheet and shared strings,
// which hold almost all of a large workbook's bytes: elements, attributes
// and text with the five built-in entities and character references, CDATA,
// comments and processing instructions skipped. Anything else a general
// reader would accept is refused: a document type declaration (so no entity
// can be declared or fetched), other entities, unbalanced tags. Names are
// compared without their namespace prefix, as the sheet's elements share
// one namespace.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace exchange {

class SheetXml {
public:
    enum class Token { StartElement, EndElement, Text, End };

    // `fail` is called with the problem and the line; it must throw.
    SheetXml(const QByteArray &utf8, std::function<void(const QString &problem, qint64 line)> fail);

    Token next();

    // The element's local name (start and end tokens).
    QByteArrayView name() const { return m_name; }
    // An attribute of the current start tag by its local name, decoded; a
    // null string when the tag has none of that name.
    QString attribute(QByteArrayView localName) const;
    // The same attribute's value as it stands in the tag, references not
    // resolved; nullopt when the tag has none of that name. Valid until the
    // reader is gone.
    std::optional<QByteArrayView> rawAttribute(QByteArrayView localName) const;
    // The text of a Text token, decoded.
    QString text() const;
    // Reads on to the end of the current element (just started).
    void skipElement();
    qint64 offset() const { return m_pos; }

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    struct Attribute {
        QByteArrayView name;
        Span value;
    };

    [[noreturn]] void fail(const QString &problem) const;
    QString decode(Span span) const;
    void readStartTag();
    void readEndTag();
    void skipPast(QByteArrayView marker, const char *what);

    QByteArray m_bytes;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    std::function<void(const QString &, qint64)> m_fail;
    std::vector<QByteArrayView> m_open; // the elements started and not yet ended
    std::vector<Attribute> m_attributes;
    QByteArrayView m_name;
    Span m_text;
    bool m_textIsRaw = false; // CDATA: no references to resolve
    bool m_pendingEnd = false; // an empty-element tag: its end comes next
    bool m_sawRoot = false;
};

} // namespace exchange
