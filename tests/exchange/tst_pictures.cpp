// Pictures on their way through the bank as a teacher moves them with the
// question-bank tool: a QTI package's and a Moodle file's pictures imported
// once each and said in the report, and carried out again in a QTI package
// and an Anki deck.

#include "base/Settings.h"
#include "exchange/Zip.h"
#include "store/Database.h"
#include "support/Pictures.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

using testsupport::u8;

namespace {

// Runs the qbank command's entry point in this process through the test support runner, which
// hands back the exit code, the error text and the captured output for the checks below.
testsupport::CommandRun qbankRun(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, args);
}

// Every bank this test builds or reads is opened with this key from the settings, and each block
// below that opens store::Database passes it along.
QString defaultKey()
{
    return QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
}

// One choice item as a QTI toolkit writes it, its body before the interaction.
QByteArray qtiItem(const QString &identifier, const QString &body)
{
    // The identifier fills both the title and the prompt (%1). The body (%2) goes before the
    // choice interaction, so a picture or object in it ends up in the item's stem. Choice A is
    // always the correct response.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"%1\" title=\"%1\" "
                           "adaptive=\"false\" timeDependent=\"false\">\n"
                           "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
                           "    <correctResponse><value>A</value></correctResponse>\n"
                           "  </responseDeclaration>\n"
                           "  <itemBody>\n    %2\n"
                           "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
                           "      <prompt>%1</prompt>\n"
                           "      <simpleChoice identifier=\"A\">heart</simpleChoice>\n"
                           "      <simpleChoice identifier=\"B\">lung</simpleChoice>\n"
                           "    </choiceInteraction>\n  </itemBody>\n</assessmentItem>\n")
                .arg(identifier, body))
        .toUtf8();
}

QByteArray manifest(const QStringList &items)
{
    // Each name gets one resource pointing at items/<name>.xml, and that same path is listed as
    // its file. The package built below holds exactly those items, plus the picture and the page.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" "
                     "identifier=\"M\">\n  <organizations/>\n  <resources>\n";
    for (const QString &item : items)
        out += "    <resource identifier=\"" + item.toUtf8() + "\" type=\"imsqti_item_xmlv2p1\" href=\"items/" + item.toUtf8() +
               ".xml\"><file href=\"items/" + item.toUtf8() + ".xml\"/></resource>\n";
    return out + "  </resources>\n</manifest>\n";
}

} // namespace

// All banks and packages live in m_dir, a temporary directory removed with the test object, so the
// one slot can build several of them side by side.
class TstPictures : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A bank with the demo's subject, question types and exam parts and not one question.
    QString emptyBank(const QString &name)
    {
        // Only the meta file is copied into the source folder. The build therefore gives the
        // subject, question types and exam parts without questions, and the import counts below
        // start from zero.
        const QString sources = m_dir.filePath(name + QStringLiteral("-sources"));
        QDir().mkpath(sources);
        QFile::copy(testsupport::sourceDir() + QStringLiteral("/data/bank/00-meta.json"), sources + QStringLiteral("/00-meta.json"));
        const QString path = m_dir.filePath(name);
        const auto built = qbankRun({QStringLiteral("build"), sources, path});
        // A failed build is only warned about and the path is still returned, so the first import
        // into it is where the test fails.
        if (built.code != 0)
            qWarning().noquote() << built.err;
        return path;
    }

private slots:
    void importedOnceAndCarriedOut()
    {
        const QString bank = emptyBank(QStringLiteral("pictures.db3"));
        // pngAt is the address the bank gives these bytes. Its last path segment without the
        // extension is the content hash, which the checks below compare with ZT_MEDIA and with the
        // exported file's name.
        const QByteArray png = testpictures::png();
        const QString pngAt = testpictures::address(png, QStringLiteral("image/png"));

        // Two items showing the same picture, one with a web page the pages
        // cannot show.
        const QString package = m_dir.filePath(QStringLiteral("heart.zip"));
        {
            exchange::ZipWriter zip(package);
            // q3 is listed and zipped like the others, but it shows an HTML page through an
            // object. The import is expected to leave it out and name it in the report.
            zip.add(QStringLiteral("imsmanifest.xml"), manifest({QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3")}));
            zip.add(QStringLiteral("items/q1.xml"), qtiItem(QStringLiteral("q1"), QStringLiteral("<p><img src=\"images/heart.png\" alt=\"heart\"/></p>")));
            zip.add(QStringLiteral("items/q2.xml"), qtiItem(QStringLiteral("q2"), QStringLiteral("<div><img src=\"images/heart.png\"/></div>")));
            zip.add(QStringLiteral("items/q3.xml"),
                    qtiItem(QStringLiteral("q3"), QStringLiteral("<object type=\"text/html\" data=\"shared/passage.html\">passage</object>")));
            zip.add(QStringLiteral("items/images/heart.png"), png);
            zip.add(QStringLiteral("shared/passage.html"), "<p>passage</p>");
            zip.close();
        }
        const auto run = qbankRun({QStringLiteral("import"), package, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        const QString report = run.outText();
        // Two questions come in, not three, because q3 is left out. The report lists both items
        // with pictures, each naming heart.png.
        QVERIFY2(report.contains(u8("已导入2道题")), qPrintable(report));
        QVERIFY2(report.contains(u8("带图片的题2处：\n  items/q1.xml：带图片heart.png\n  items/q2.xml：带图片heart.png")), qPrintable(report));
        QVERIFY2(report.contains(u8("items/q3.xml：含有本程序显示不了的网页“shared/passage.html”，未导入")), qPrintable(report));
        {
            store::Database db;
            db.open(bank, defaultKey());
            // The picture used by two questions gets one row, stored once under the same hash that
            // ends its address.
            QCOMPARE(testsupport::rowsText(db, QStringLiteral("select NAME, MIME_TYPE, length(BYTES), CONTENT_HASH from ZT_MEDIA")),
                     QStringList{QStringLiteral("heart.png|image/png|%1|%2").arg(png.size()).arg(pngAt.section(u'/', -1).section(u'.', 0, 0))});
            // Both imported questions hold the bank address in their stored text, so the LIKE
            // pattern that wraps it in % matches two rows.
            QCOMPARE(testsupport::scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE like '%%1%'")
                                                 .arg(pngAt)),
                     2);
        }

        // A Moodle file with the same picture and one of its own: the bank
        // keeps the new one alone.
        const QByteArray gif = testpictures::gif();
        const QString moodle = m_dir.filePath(QStringLiteral("moodle.xml"));
        // The picture files travel inside the question text element as base64 and are referenced
        // from its HTML through the @@PLUGINFILE@@ prefix.
        testsupport::writeFile(
            moodle, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n  <question type=\"multichoice\">\n"
                    "    <name><text>Valves</text></name>\n    <questiontext format=\"html\">\n"
                    "      <text><![CDATA[<p><img src=\"@@PLUGINFILE@@/heart.png\"> <img src=\"@@PLUGINFILE@@/valve.gif\"></p>]]></text>\n"
                    "      <file name=\"heart.png\" path=\"/\" encoding=\"base64\">" + png.toBase64() + "</file>\n"
                    "      <file name=\"valve.gif\" path=\"/\" encoding=\"base64\">" + gif.toBase64() + "</file>\n"
                    "    </questiontext>\n    <single>true</single>\n"
                    "    <answer fraction=\"100\"><text>mitral</text></answer>\n    <answer fraction=\"0\"><text>aortic</text></answer>\n"
                    "  </question>\n</quiz>\n");
        const auto moodleRun = qbankRun({QStringLiteral("import"), moodle, bank});
        QVERIFY2(moodleRun.code == 0, qPrintable(moodleRun.err + moodleRun.outText()));
        QVERIFY2(moodleRun.outText().contains(u8("带图片heart.png、valve.gif")), qPrintable(moodleRun.outText()));
        {
            store::Database db;
            db.open(bank, defaultKey());
            // There are still two rows after the second import. heart.png matched the row the
            // package import made, and only valve.gif was added.
            QCOMPARE(testsupport::scalar(db, QStringLiteral("select count(*) from ZT_MEDIA")), 2);
        }

        // Out as a QTI package: the pictures are files of the package, and
        // come back as they went.
        const QString qti = m_dir.filePath(QStringLiteral("out.zip"));
        const auto exported = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("qti"), bank, qti});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        {
            exchange::ZipReader zip(qti);
            // The exporter names each picture file after its content hash and puts it under
            // items/images, beside the item files.
            const QString pngFile = QStringLiteral("items/images/%1.png").arg(pngAt.section(u'/', -1).section(u'.', 0, 0));
            QVERIFY2(zip.contains(pngFile), qPrintable(zip.names().join(u' ')));
            QCOMPARE(zip.read(pngFile), png);
            // The manifest must list the picture among its files as well as the zip holding it.
            QVERIFY(zip.read(QStringLiteral("imsmanifest.xml")).contains(pngFile.toUtf8()));
        }
        // A fresh bank reads the export back. It gets three questions (the two from the package
        // and the one from the quiz file) and again two pictures.
        const QString again = emptyBank(QStringLiteral("again.db3"));
        const auto reimported = qbankRun({QStringLiteral("import"), qti, again});
        QVERIFY2(reimported.code == 0 && reimported.outText().contains(u8("已导入3道题")), qPrintable(reimported.err + reimported.outText()));
        {
            store::Database db;
            db.open(again, defaultKey());
            QCOMPARE(testsupport::rowsText(db, QStringLiteral("select NAME, length(BYTES) from ZT_MEDIA order by NAME")).size(), 2);
        }

        // Out as an Anki deck: the pictures are its media, named in the notes.
        const QString apkg = m_dir.filePath(QStringLiteral("out.apkg"));
        const auto deck = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("apkg"), bank, apkg});
        QVERIFY2(deck.code == 0, qPrintable(deck.err));
        exchange::ZipReader zip(apkg);
        // The deck's media member is JSON mapping each zip member name (the key) to the picture's
        // file name (the value).
        const QJsonObject media = QJsonDocument::fromJson(zip.read(QStringLiteral("media"))).object();
        QCOMPARE(media.size(), 2);
        QStringList names;
        for (auto it = media.begin(); it != media.end(); ++it) {
            names << it.value().toString();
            const QByteArray bytes = zip.read(it.key());
            // The expected bytes are chosen by the file name's extension, since one picture is the
            // PNG and the other the GIF.
            QCOMPARE(bytes, it.value().toString().endsWith(u".png") ? png : gif);
        }
        const QString collection = m_dir.filePath(QStringLiteral("collection.anki2"));
        // The collection is copied out of the zip into a file because sqlite3_open_v2 needs a
        // path.
        testsupport::writeFile(collection, zip.read(QStringLiteral("collection.anki2")));
        sqlite3 *raw = nullptr;
        // The collection is opened read-only with the plain sqlite3 API and no key.
        QCOMPARE(sqlite3_open_v2(collection.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // group_concat joins every note's fields into one newline-separated row, so a single step
        // reads them all.
        QCOMPARE(sqlite3_prepare_v2(raw, "select group_concat(flds, char(10)) from notes", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        // The text is copied into a QString before sqlite3_finalize, because the column pointer
        // stays valid only until then.
        const QString fields = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        // Each media file name must appear as an img src in some note, and no note may keep the
        // bank's own ztpage: addresses.
        for (const QString &name : names)
            QVERIFY2(fields.contains(QStringLiteral("src=\"%1\"").arg(name)), qPrintable(fields));
        QVERIFY(!fields.contains(QStringLiteral("ztpage:")));
    }
};

QTEST_GUILESS_MAIN(TstPictures)
#include "tst_pictures.moc"
