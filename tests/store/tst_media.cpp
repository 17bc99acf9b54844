// The pictures questions show: the schema step that keeps them, taken from
// the version before it, and what the bank keeps and gives back.

#include "store/Database.h"
#include "store/Media.h"
#include "store/Migrations.h"
#include "store/Schema.h"
#include "support/Pictures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using store::Database;

namespace {

// The step that makes the pictures' table.
int mediaStep()
{
    // The schema step number that creates ZT_MEDIA, so the test follows the step wherever it sits
    // in the sequence.
    return testsupport::schemaStepMaking(QStringLiteral("ZT_MEDIA"));
}

// A bank that has taken every step before the pictures' one.
void openAtVersionBefore(Database &db, const QString &path)
{
    testsupport::createScratchDatabase(db, path);
    // Brings a scratch bank to the version just before that step, as an existing bank would be
    // before upgrading.
    testsupport::rewindSchema(db, mediaStep() - 1);
}

store::media::Picture picture(const QByteArray &bytes, const QString &name, const QString &mime)
{
    // makePicture gives an empty optional whenever problemWith finds a problem. qFatal stops the
    // whole test run with that message, since later checks depend on the picture.
    const auto p = store::media::makePicture(bytes, name, mime);
    if (!p)
        qFatal("test picture %s refused: %s", qPrintable(name), qPrintable(store::media::problemWith(bytes, mime)));
    return *p;
}

} // namespace

class TestMedia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepFromTheVersionBefore()
    {
        try {
            // A DbError thrown by the run becomes a test failure that carries its message. A
            // failed QVERIFY inside the helper only returns from the helper, and nothing follows
            // the call here.
            stepFromTheVersionBeforeRun();
        } catch (const store::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void stepFromTheVersionBeforeRun()
    {
        QTemporaryDir dir;
        Database db;
        openAtVersionBefore(db, dir.filePath(QStringLiteral("bank.db")));
        QVERIFY(!db.tableExists(QStringLiteral("ZT_MEDIA")));
        // A bank not yet upgraded has no pictures, and says so quietly.
        QVERIFY(!store::media::find(db, QString(64, u'a')));

        // The upgrade reports success and leaves the bank at the current version with the table
        // present.
        QVERIFY(store::upgradeSchema(db));
        QCOMPARE(store::schemaVersion(db), store::currentSchemaVersion());
        QVERIFY(db.tableExists(QStringLiteral("ZT_MEDIA")));

        // The bytes come back exactly (NUL bytes and all), once per content.
        const store::media::Picture png = picture(testpictures::png(), QStringLiteral("ct-1.png"), QStringLiteral("image/png"));
        const store::media::Picture svg = picture(testpictures::svg(), QStringLiteral("fig.svg"), QStringLiteral("image/svg+xml"));
        store::media::put(db, png);
        store::media::put(db, svg);
        // Same bytes as png under another name: content is stored once per hash, so the count
        // stays 2 and the first name is kept.
        store::media::put(db, picture(testpictures::png(), QStringLiteral("again.png"), QStringLiteral("image/png")));
        store::Statement count = db.prepare(QStringLiteral("select count(*) from ZT_MEDIA"));
        QVERIFY(count.next());
        QCOMPARE(count.integer(0), 2);
        const auto back = store::media::find(db, png.hash);
        QVERIFY(back);
        QCOMPARE(back->bytes, testpictures::png());
        QCOMPARE(back->name, QStringLiteral("ct-1.png")); // the first name it came with
        QCOMPARE(back->mime, QStringLiteral("image/png"));
        QCOMPARE(store::media::find(db, svg.hash)->bytes, testpictures::svg());
        // A hash that was never stored finds nothing.
        QVERIFY(!store::media::find(db, QString(64, u'0')));
    }

private Q_SLOTS:
    // What is taken for a picture of each type, by its first bytes and not
    // its name alone, and the messages for what is not.
    void pictureChecks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("problem");
        const QByteArray svg = testpictures::svg();
        QTest::newRow("png") << testpictures::png() << "image/png" << QString();
        QTest::newRow("gif") << testpictures::gif() << "image/gif" << QString();
        // A few leading bytes are enough for a JPEG: the type is judged by the start of the
        // content.
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE1" "Exif", 8) << "image/jpeg" << QString();
        QTest::newRow("svg") << svg << "image/svg+xml" << QString();
        // A public doctype is accepted, while internal entities are refused below.
        QTest::newRow("svg with a public doctype")
            << QByteArray(svg).replace("<svg ", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                                "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg ")
            << "image/svg+xml" << QString();
        // The content is recognised as PNG while the mime says GIF, so the message names both.
        QTest::newRow("png named gif") << testpictures::png() << "image/gif" << QString::fromUtf8("名为GIF图片，内容却是PNG图片");
        QTest::newRow("text named jpeg") << QByteArray("hello") << "image/jpeg" << QString::fromUtf8("名为JPEG图片，内容却不是图片");
        QTest::newRow("empty") << QByteArray() << "image/png" << QString::fromUtf8("图片文件是空的");
        QTest::newRow("bmp") << QByteArray("BM....") << "image/bmp" << QString::fromUtf8("不是能显示的图片类型（只收PNG、JPEG、GIF、SVG）");
        // A valid PNG with 8 MiB appended, which passes the 8 MB limit. The size is reported with
        // one decimal.
        QTest::newRow("too large") << testpictures::png() + QByteArray(8 * 1024 * 1024, 'x') << "image/png"
                                   << QString::fromUtf8("图片有8.0 MB，超过了8 MB的上限，请缩小后再导入");
        QTest::newRow("svg named png") << svg << "image/png" << QString::fromUtf8("名为PNG图片，内容却不是图片");
        QTest::newRow("png named svg") << testpictures::png() << "image/svg+xml" << QString::fromUtf8("名为SVG，内容却是PNG图片");
        QTest::newRow("html named svg") << QByteArray("<html><script>x()</script></html>") << "image/svg+xml"
                                        << QString::fromUtf8("内容不是SVG图片（根元素是“html”）");
        QTest::newRow("svg script") << QByteArray(svg).replace("<rect", "<script>x()</script><rect") << "image/svg+xml"
                                    << QString::fromUtf8("SVG图片里含有脚本或网页内容（<script>），不予导入");
        QTest::newRow("svg foreignObject")
            << QByteArray(svg).replace("<rect", "<foreignObject><iframe xmlns=\"http://www.w3.org/1999/xhtml\"/></foreignObject><rect")
            << "image/svg+xml" << QString::fromUtf8("SVG图片里含有脚本或网页内容（<foreignObject>），不予导入");
        QTest::newRow("svg event handler") << QByteArray(svg).replace("<rect ", "<rect onclick=\"x()\" ") << "image/svg+xml"
                                           << QString::fromUtf8("SVG图片里含有脚本（onclick属性），不予导入");
        // A tab and a leading space inside the scheme still count as a script link.
        QTest::newRow("svg script link")
            << QByteArray(svg).replace("<rect", "<a xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\" java\tscript:x()\"><text>x</text></a><rect")
            << "image/svg+xml" << QString::fromUtf8("SVG图片里含有脚本链接，不予导入");
        // A link turned into a script by an animation is refused like a written one.
        QTest::newRow("svg animated into a link")
            << QByteArray(svg).replace("<rect", "<a><set attributeName=\"href\" to=\"javascript:x()\"/></a><rect") << "image/svg+xml"
            << QString::fromUtf8("SVG图片里含有脚本链接，不予导入");
        QTest::newRow("svg internal entities")
            << QByteArray(svg).replace("<svg ", "<!DOCTYPE svg [<!ENTITY a \"aaaa\">]>\n<svg ") << "image/svg+xml"
            << QString::fromUtf8("SVG图片声明了自己的实体（DTD），不予导入");
        // The first 60 bytes of the SVG. The expected problem is empty because pictureChecks
        // handles this tag on its own and checks only the start of the message.
        QTest::newRow("svg cut short") << svg.left(60) << "image/svg+xml" << QString();
    }

    void pictureChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        QFETCH(QString, problem);
        const QString found = store::media::problemWith(bytes, mime);
        if (QTest::currentDataTag() == QByteArray("svg cut short")) {
            QVERIFY2(found.startsWith(QString::fromUtf8("SVG图片不是完整的XML")), qPrintable(found));
            return;
        }
        QCOMPARE(found, problem);
        // makePicture succeeds exactly when problemWith finds nothing.
        QCOMPARE(store::media::makePicture(bytes, QStringLiteral("x"), mime).has_value(), problem.isEmpty());
    }

    // Addresses name a picture by its hash alone; nothing else passes for one.
    void addresses()
    {
        const store::media::Picture png = picture(testpictures::png(), QStringLiteral("a.png"), QStringLiteral("image/png"));
        const QString address = store::media::address(png);
        // The address is built from the hash and the picture's extension alone; the file name
        // plays no part.
        QCOMPARE(address, QStringLiteral("ztpage://page/media/%1.png").arg(png.hash));
        QCOMPARE(store::media::hashOfAddress(address), std::optional<QString>(png.hash));
        // Only a hash of the expected form followed by a known extension is taken.
        // Parent-directory paths, relative image paths and an .exe extension give no hash.
        QVERIFY(!store::media::hashOfAddress(QStringLiteral("ztpage://page/media/../etc/passwd")));
        QVERIFY(!store::media::hashOfAddress(QStringLiteral("images/a.png")));
        QVERIFY(!store::media::hashOfPath(QStringLiteral("/media/%1.exe").arg(png.hash)));
        const QString html = QStringLiteral("<p><img src=\"%1\"/><img src=\"%1\"/><img src=\"images/b.png\"/></p>").arg(address);
        // Each media hash is collected once from img sources, and sources that are not media
        // addresses are skipped.
        QCOMPARE(store::media::hashesIn(html), QStringList{png.hash});
    }
};

QTEST_GUILESS_MAIN(TestMedia)
#include "tst_media.moc"
