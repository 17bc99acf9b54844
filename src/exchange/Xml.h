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
    // Reads on until the end of the current element; its text, child
    // elements' text included.
    QString elementText();
    // Skips the rest of the current element.
    void skipElement();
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
