// The QTI reader of the import: any package or item file is read to the end
// and either gives items or is refused with a message naming the file; it
// never crashes. The first byte picks what the rest is: 0 a whole package,
// 1 a single item file, 2 the manifest of a package holding one sound item,
// 3 a question's HTML fragment, which the writer must turn into well-formed
// XML whatever it holds.

#include "exchange/Items.h"
#include "exchange/Qti.h"
#include "exchange/Xhtml.h"
#include "exchange/Zip.h"
#include "fuzz/FuzzInput.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kItem = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"q1\" "
    "title=\"q\" adaptive=\"false\" timeDependent=\"false\"><responseDeclaration identifier=\"RESPONSE\" "
    "cardinality=\"single\" baseType=\"identifier\"><correctResponse><value>B</value></correctResponse>"
    "</responseDeclaration><itemBody><choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" "
    "maxChoices=\"1\"><prompt>p</prompt><simpleChoice identifier=\"A\">a</simpleChoice><simpleChoice "
    "identifier=\"B\">b</simpleChoice></choiceInteraction></itemBody></assessmentItem>");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 4 == 3) {
        const QString html = exchange::xhtml::unprefixedMathml(QString::fromUtf8(rest));
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("prompt"));
        exchange::xhtml::write(w, exchange::xhtml::mapImageSources(html, [](const QString &src) { return src + u'x'; }));
        w.writeEndElement();
        w.writeEndDocument();
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        if (r.hasError())
            std::abort();
        return 0;
    }
    QString file;
    switch (data[0] % 4) {
    case 0:
        file = fuzz::writeInput(data + 1, size - 1, QStringLiteral("package.zip"));
        break;
    case 1:
        file = fuzz::writeInput(data + 1, size - 1, QStringLiteral("item.xml"));
        break;
    default:
        file = fuzz::writeInput(nullptr, 0, QStringLiteral("package.zip"));
        try {
            exchange::ZipWriter zip(file);
            zip.add(QStringLiteral("imsmanifest.xml"), rest);
            zip.add(QStringLiteral("items/q1.xml"), kItem);
            zip.close();
        } catch (const exchange::ExchangeError &) {
            std::abort();
        }
        break;
    }
    try {
        const exchange::ImportSet set = exchange::readQti(file);
        for (const exchange::Problem &p : set.refused)
            if (p.what.isEmpty())
                std::abort();
    } catch (const exchange::ExchangeError &e) {
        if (!e.message().contains(file))
            std::abort();
    }
    return 0;
}
