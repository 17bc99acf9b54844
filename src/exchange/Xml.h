#pragma once

// The one way exchange files are parsed as XML: Qt's stream reader, with any
// document type declaration refused outright. Without a DTD no entity can be
// declared, so nothing is ever fetched or expanded beyond the five built-in
// entities.

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace exchange {

class XmlReader {
public:
    // `file` and `part` name the document in errors ("a.xlsx", "xl/workbook.xml").
    XmlReader(const QByteArray &bytes, const QString &file, const QString &part);

    // The next token; throws ExchangeError on a DTD or malformed XML.
    QXmlStreamReader::TokenType next();
    // Reads up to the document's first element; fails when there is none.
    void readRootElement()
    {
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement)
                return;
            if (t == QXmlStreamReader::EndDocument)
                fail(QStringLiteral("没有内容"));
        }
    }
    // Reads on until the end of the current element; its text, child
    // elements' text included.
    QString elementText();
    // Skips the rest of the current element.
    void skipElement();
    // Calls `f` at each child element of the current one; `f` reads it to its end.
    template <typename F>
    void forEachChild(F f)
    {
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::EndElement)
                return;
            if (t == QXmlStreamReader::EndDocument)
                fail(QStringLiteral("在元素结束之前就结束了"));
            if (t == QXmlStreamReader::StartElement)
                f();
        }
    }
    // An ExchangeError naming the file, the part and the current line.
    [[noreturn]] void fail(const QString &problem) const;

    QXmlStreamReader &stream() { return m_xml; }
    const QXmlStreamReader &stream() const { return m_xml; }
    bool atEnd() const { return m_xml.atEnd(); }
    bool isStart() const { return m_xml.isStartElement(); }
    bool isEnd() const { return m_xml.isEndElement(); }
    QStringView name() const { return m_xml.name(); }
    QString attribute(QStringView name) const { return m_xml.attributes().value(name.toString()).toString(); }
    QString attribute(QStringView namespaceUri, QStringView name) const
    {
        return m_xml.attributes().value(namespaceUri.toString(), name.toString()).toString();
    }

private:
    QXmlStreamReader m_xml;
    QString m_file;
    QString m_part;
};

} // namespace exchange
