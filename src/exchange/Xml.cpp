/*
 * Wraps Qt's stream reader so that every token passes through next(), which turns a DTD, an
 * undeclared entity reference or malformed input into an ExchangeError naming the file, the part
 * and the line. elementText and skipElement walk to the end of the current element by counting
 * depth from 1, so they must be called just after its start tag has been read.
 */
#include "exchange/Xml.h"

#include "exchange/Items.h"

#include <QDir>

namespace exchange {

XmlReader::XmlReader(const QByteArray &bytes, const QString &file, const QString &part)
    : m_xml(bytes), m_file(file), m_part(part)
{
    // Namespace processing lets attribute(namespaceUri, name) match attributes by namespace URI
    // rather than by prefix.
    m_xml.setNamespaceProcessing(true);
}

QXmlStreamReader::TokenType XmlReader::next()
{
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    if (t == QXmlStreamReader::DTD)
        fail(QStringLiteral("含有文档类型声明（DOCTYPE），出于安全不予读取"));
    if (t == QXmlStreamReader::EntityReference)
        fail(QStringLiteral("含有未声明的实体“&%1;”").arg(m_xml.name()));
    if (t == QXmlStreamReader::Invalid)
        fail(QStringLiteral("不是格式正确的XML（%1）").arg(m_xml.errorString()));
    return t;
}

QString XmlReader::elementText()
{
    QString out;
    // Depth starts at 1 for the open element, so for <a>x<b>y</b></a> read past <a> the result is
    // "xy".
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            out += m_xml.text();
            break;
        // fail never returns, so this case does not fall through to default.
        case QXmlStreamReader::EndDocument:
            fail(QStringLiteral("在元素结束之前就结束了"));
        default:
            break;
        }
    }
    return out;
}

void XmlReader::skipElement()
{
    int depth = 1;
    while (depth > 0) {
        const auto t = next();
        if (t == QXmlStreamReader::StartElement)
            ++depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
        else if (t == QXmlStreamReader::EndDocument)
            fail(QStringLiteral("在元素结束之前就结束了"));
    }
}

void XmlReader::fail(const QString &problem) const
{
    const QString where = m_part.isEmpty() ? QDir::toNativeSeparators(m_file)
                                           : QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(m_file), m_part);
    throw ExchangeError(QStringLiteral("%1：第%2行：%3").arg(where).arg(m_xml.lineNumber()).arg(problem));
}

} // namespace exchange
