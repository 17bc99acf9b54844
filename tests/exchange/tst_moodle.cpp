// Moodle XML: multiple-choice questions with their categories as chapters;
// other question types listed as skipped; unsound questions refused; a
// document type declaration refused outright.

#include "exchange/Items.h"
#include "exchange/Moodle.h"
#include "support/Pictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace exchange;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese text in the expected values compares
// exactly with what the reader produces.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Nine question elements, three of them categories. The six others are numbered 1 to 6 in "where"
// texts, counting the skipped and refused ones too: three multichoice items are taken (1, 3 and
// 6), truefalse (2) and essay (4) are skipped, and multichoice 5 is refused because no answer has
// a positive fraction.
const char *const kSample = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<quiz>\n"
    "<!-- question: 0  -->\n"
    "  <question type=\"category\">\n"
    "    <category>\n"
    "      <text>$course$/top/药理学/第一章 总论</text>\n"
    "    </category>\n"
    "    <info format=\"moodle_auto_format\">\n"
    "      <text>药理学总论</text>\n"
    "    </info>\n"
    "    <idnumber></idnumber>\n"
    "  </question>\n"
    "  <question type=\"multichoice\">\n"
    "    <name>\n"
    "      <text>青霉素机制</text>\n"
    "    </name>\n"
    "    <questiontext format=\"html\">\n"
    "      <text><![CDATA[<p>青霉素的作用机制是<br/>（单选）</p>]]></text>\n"
    "    </questiontext>\n"
    "    <generalfeedback format=\"html\">\n"
    "      <text><![CDATA[<p>β-内酰胺类抑制<b>细胞壁</b>合成。</p>]]></text>\n"
    "    </generalfeedback>\n"
    "    <defaultgrade>1.0000000</defaultgrade>\n"
    "    <penalty>0.3333333</penalty>\n"
    "    <hidden>0</hidden>\n"
    "    <idnumber></idnumber>\n"
    "    <single>true</single>\n"
    "    <shuffleanswers>true</shuffleanswers>\n"
    "    <answernumbering>abc</answernumbering>\n"
    "    <correctfeedback format=\"html\">\n"
    "      <text>你的回答正确。</text>\n"
    "    </correctfeedback>\n"
    "    <answer fraction=\"0\" format=\"html\">\n"
    "      <text>抑制蛋白质合成</text>\n"
    "      <feedback format=\"html\">\n"
    "        <text></text>\n"
    "      </feedback>\n"
    "    </answer>\n"
    "    <answer fraction=\"100\" format=\"html\">\n"
    "      <text><![CDATA[抑制<b>细胞壁</b>合成]]></text>\n"
    "      <feedback format=\"html\">\n"
    "        <text>对</text>\n"
    "      </feedback>\n"
    "    </answer>\n"
    "    <answer fraction=\"0\" format=\"html\">\n"
    "      <text>抑制核酸合成</text>\n"
    "    </answer>\n"
    "  </question>\n"
    "  <question type=\"truefalse\">\n"
    "    <name><text>判断</text></name>\n"
    "    <questiontext format=\"html\"><text>阿司匹林可解热。</text></questiontext>\n"
    "    <answer fraction=\"100\"><text>true</text></answer>\n"
    "    <answer fraction=\"0\"><text>false</text></answer>\n"
    "  </question>\n"
    "  <question type=\"category\">\n"
    "    <category><text>$course$/top/默认用于 药学/内科学/呼吸//消化</text></category>\n"
    "  </question>\n"
    "  <question type=\"multichoice\">\n"
    "    <name><text>多选</text></name>\n"
    "    <questiontext format=\"moodle_auto_format\"><text>下列哪些是抗生素？\n"
    "请选出所有 a &lt; b &amp; c</text></questiontext>\n"
    "    <generalfeedback format=\"moodle_auto_format\"><text></text></generalfeedback>\n"
    "    <single>false</single>\n"
    "    <answer fraction=\"50\"><text>青霉素</text></answer>\n"
    "    <answer fraction=\"-50\"><text>阿司匹林</text></answer>\n"
    "    <answer fraction=\"50\"><text>头孢</text></answer>\n"
    "  </question>\n"
    "  <question type=\"essay\">\n"
    "    <name><text>论述</text></name>\n"
    "    <questiontext format=\"html\"><text>论述抗生素滥用。</text></questiontext>\n"
    "  </question>\n"
    "  <question type=\"multichoice\">\n"
    "    <name><text>没有答案</text></name>\n"
    "    <questiontext format=\"plain_text\"><text>无正确项</text></questiontext>\n"
    "    <single>1</single>\n"
    "    <answer fraction=\"0\" format=\"plain_text\"><text>甲</text></answer>\n"
    "    <answer fraction=\"0\" format=\"plain_text\"><text>乙</text></answer>\n"
    "  </question>\n"
    "  <question type=\"category\">\n"
    "    <category><text>$course$/top</text></category>\n"
    "  </question>\n"
    "  <question type=\"multichoice\">\n"
    "    <questiontext format=\"plain_text\"><text>单选题 0/1</text></questiontext>\n"
    "    <answer fraction=\"0.0000000\" format=\"plain_text\"><text>&lt;零&gt;</text></answer>\n"
    "    <answer fraction=\"100.0000000\" format=\"plain_text\"><text>一</text></answer>\n"
    "  </question>\n"
    "</quiz>\n";

// Writes the bytes with truncation, so tests and data rows that reuse one file name never read an
// earlier, longer file. A failed check returns only from this helper; the failure is still
// recorded for the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Each slot writes its input into m_dir and reads it back with readMoodleXml. It then checks the
// items taken, the skipped and refused lists, the pictures collected or the error thrown.
class TstMoodle : public QObject {
    Q_OBJECT

private slots:
    void readsSample();
    void progressAndCancel();
    void doctypeRefused();
    void notMoodle_data();
    void notMoodle();
    void partialCreditIsNotARightAnswer_data();
    void partialCreditIsNotARightAnswer();
    void embeddedPictures_data();
    void formulasKept_data();
    void formulasKept();
    void embeddedPictures();

private:
    // One temporary directory for the whole test object. It is removed when the object is
    // destroyed, so files from earlier slots stay until the run ends.
    QTemporaryDir m_dir;
};

// Reads kSample and checks every item taken, in document order, along with the skipped and refused
// reports.
void TstMoodle::readsSample()
{
    const QString file = m_dir.filePath(QStringLiteral("moodle-sample.xml"));
    writeBytes(file, kSample);
    const ImportSet read = readMoodleXml(file);
    QCOMPARE(read.file, file);
    // Only multichoice questions with a right answer become items: 1, 3 and 6 of the six
    // non-category questions.
    QCOMPARE(read.items.size(), std::size_t(3));

    const Item &first = read.items[0];
    QCOMPARE(first.kind, ItemKind::Single);
    // The category path "$course$/top/药理学/第一章 总论" loses its first two parts and gives a two-level
    // chapter.
    QCOMPARE(first.chapter, (QStringList{u8("药理学"), u8("第一章 总论")}));
    // Question 1 is named, so its name follows the number in quotes. Compare question 6 below,
    // which has no name.
    QCOMPARE(first.where, u8("第1题“青霉素机制”"));
    QCOMPARE(first.questions.size(), std::size_t(1));
    const Question &q1 = first.questions.front();
    QCOMPARE(q1.stem, u8("<p>青霉素的作用机制是<br/>（单选）</p>"));
    // Options keep answer order and HTML from CDATA verbatim, so shuffleanswers has no effect on
    // the letters.
    QCOMPARE(q1.options, (QStringList{u8("抑制蛋白质合成"), u8("抑制<b>细胞壁</b>合成"), u8("抑制核酸合成")}));
    // The only answer with fraction 100 is the second, hence "B".
    QCOMPARE(q1.answer, QStringLiteral("B"));
    QCOMPARE(q1.explain, u8("<p>β-内酰胺类抑制<b>细胞壁</b>合成。</p>"));
    // The general feedback goes on the question, not on the item.
    QVERIFY(first.explain.isNull());

    const Item &second = read.items[1];
    QCOMPARE(second.kind, ItemKind::Multiple);
    // "$course$", "top" and the default category dropped; "//" a slash in a name.
    QCOMPARE(second.chapter, (QStringList{u8("内科学"), u8("呼吸/消化")}));
    const Question &q2 = second.questions.front();
    // A moodle_auto_format text has its newline turned into <br/>. The "<" and "&" that the XML
    // parser decoded are escaped again as HTML.
    QCOMPARE(q2.stem, u8("下列哪些是抗生素？<br/>请选出所有 a &lt; b &amp; c"));
    QCOMPARE(q2.options, (QStringList{u8("青霉素"), u8("阿司匹林"), u8("头孢")}));
    QCOMPARE(q2.answer, QStringLiteral("AC")); // fractions above 0; −50 is wrong
    QVERIFY(q2.explain.isNull());              // an empty general feedback is none

    const Item &third = read.items[2];
    QCOMPARE(third.kind, ItemKind::Single); // no <single>: Moodle's default
    // The category "$course$/top" leaves no parts, so the chapter falls back to a fixed first part
    // plus the file's base name, "moodle-sample".
    QCOMPARE(third.chapter, (QStringList{u8("导入"), QStringLiteral("moodle-sample")}));
    // An unnamed question gets only its number. It is sixth because categories are not counted.
    QCOMPARE(third.where, u8("第6题"));
    QCOMPARE(third.questions.front().stem, u8("单选题 0/1"));
    // plain_text answers are HTML-escaped: the decoded "<零>" becomes "&lt;零&gt;" again.
    QCOMPARE(third.questions.front().options, (QStringList{u8("&lt;零&gt;"), u8("一")}));
    QCOMPARE(third.questions.front().answer, QStringLiteral("B"));

    // Skipped questions are reported with their number and name, and a "what" text that begins
    // with the question type.
    QCOMPARE(read.skipped.size(), std::size_t(2));
    QCOMPARE(read.skipped[0].where, u8("第2题“判断”"));
    QVERIFY2(read.skipped[0].what.startsWith(QStringLiteral("truefalse")), qPrintable(read.skipped[0].what));
    QCOMPARE(read.skipped[1].where, u8("第4题“论述”"));
    QVERIFY2(read.skipped[1].what.startsWith(QStringLiteral("essay")), qPrintable(read.skipped[1].what));

    // Question 5 is refused, not skipped: it is a multichoice, but every fraction is 0.
    QCOMPARE(read.refused.size(), std::size_t(1));
    QCOMPARE(read.refused.front().where, u8("第5题“没有答案”"));
    QCOMPARE(read.refused.front().what, u8("没有答案"));
}

// The callback receives (done, total) with total counting every question element. Returning false
// stops the read with Cancelled.
void TstMoodle::progressAndCancel()
{
    const QString file = m_dir.filePath(QStringLiteral("progress.xml"));
    writeBytes(file, kSample);
    std::vector<std::pair<qint64, qint64>> calls;
    // Returning true each time lets the read run to the end, so every call is recorded.
    readMoodleXml(file, [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });
    // Nine <question> elements, categories included, and the start.
    QCOMPARE(calls.size(), std::size_t(10));
    // The last call reports all nine elements done out of nine.
    QCOMPARE(calls.back(), std::make_pair(qint64(9), qint64(9)));
    // The callback answers false once done reaches 3. The read must then throw Cancelled instead
    // of returning a partial set.
    QVERIFY_THROWS_EXCEPTION(Cancelled, readMoodleXml(file, [](qint64 done, qint64) { return done < 3; }));
}

// A document type declaration that defines an external entity naming a local file must be refused
// as a whole. The file's content must not leak into the error.
void TstMoodle::doctypeRefused()
{
    const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
    writeBytes(secret, "SECRET-CONTENT-42");
    QByteArray bytes = kSample;
    // The declaration goes before <quiz>, and the entity points at the file written just above.
    bytes.replace("<quiz>", QStringLiteral("<!DOCTYPE quiz [<!ENTITY xxe SYSTEM \"file://%1\">]>\n<quiz>").arg(secret).toUtf8());
    // The entity is used in the essay's text, so expanding it would put the file content into a
    // report.
    bytes.replace("<text>论述抗生素滥用。</text>", "<text>&xxe;</text>");
    const QString file = m_dir.filePath(QStringLiteral("xxe.xml"));
    writeBytes(file, bytes);
    try {
        readMoodleXml(file);
        QFAIL("a file with a DOCTYPE was read");
    } catch (const ExchangeError &e) {
        // The message must name the file read and the word DOCTYPE.
        QVERIFY2(e.message().contains(QStringLiteral("xxe.xml")) && e.message().contains(QStringLiteral("DOCTYPE")), qPrintable(e.message()));
        // The text of the entity's target must appear nowhere in the message.
        QVERIFY(!e.message().contains(QStringLiteral("SECRET-CONTENT-42")));
    }
}

// Each row holds bytes that are not a readable quiz, plus a fragment the error message must
// contain.
void TstMoodle::notMoodle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("other root") << QByteArray("<assessmentItem/>") << QStringLiteral("quiz");
    // The explicit length of 8 keeps exactly the bytes written in the literal, control bytes
    // included.
    QTest::newRow("not xml") << QByteArray("PK\x03\x04 zip", 8) << u8("不是格式正确的XML");
    QTest::newRow("unclosed") << QByteArray("<quiz><question type=\"multichoice\"><name>") << u8("不是格式正确的XML");
    // An entity with no declaration is an error that names the entity, here "nope".
    QTest::newRow("undeclared entity") << QByteArray("<quiz><question type=\"multichoice\"><name><text>&nope;</text></name></question></quiz>")
                                       << QStringLiteral("nope");
}

// Every row must throw ExchangeError, and its message must contain both the row's fragment and the
// file name.
void TstMoodle::notMoodle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // All rows share one path; writeBytes truncates, so each row reads only its own bytes.
    const QString file = m_dir.filePath(QStringLiteral("not-moodle.xml"));
    writeBytes(file, bytes);
    try {
        readMoodleXml(file);
        QFAIL("read without an error");
    } catch (const ExchangeError &e) {
        QVERIFY2(e.message().contains(expected) && e.message().contains(QStringLiteral("not-moodle.xml")), qPrintable(e.message()));
    }
}

// A question as a Moodle quiz export writes it, its answers with their
// fractions (percent of the mark).
QByteArray multichoice(const char *single, const std::vector<std::pair<const char *, const char *>> &answers)
{
    // Builds one category and one multichoice question. The name, stem and feedback texts are
    // fixed; only the <single> text and the answers vary.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<!-- question: 0  -->\n"
                     "  <question type=\"category\">\n    <category>\n      <text>$course$/top/药理学/抗菌药</text>\n"
                     "    </category>\n    <info format=\"moodle_auto_format\">\n      <text></text>\n    </info>\n"
                     "    <idnumber></idnumber>\n  </question>\n<!-- question: 41  -->\n"
                     "  <question type=\"multichoice\">\n    <name>\n      <text>部分得分</text>\n    </name>\n"
                     "    <questiontext format=\"html\">\n      <text><![CDATA[<p>治疗耐甲氧西林金黄色葡萄球菌感染宜选</p>]]></text>\n"
                     "    </questiontext>\n    <generalfeedback format=\"html\">\n      <text></text>\n    </generalfeedback>\n"
                     "    <defaultgrade>1.0000000</defaultgrade>\n    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n"
                     "    <idnumber></idnumber>\n    <single>";
    // The single value is inserted raw, so a caller can pass "true", "false" or anything else the
    // reader must interpret.
    out += single;
    out += "</single>\n    <shuffleanswers>true</shuffleanswers>\n    <answernumbering>abc</answernumbering>\n"
           "    <showstandardinstruction>0</showstandardinstruction>\n"
           "    <correctfeedback format=\"html\">\n      <text>你的回答正确。</text>\n    </correctfeedback>\n"
           "    <partiallycorrectfeedback format=\"html\">\n      <text>你的回答部分正确。</text>\n    </partiallycorrectfeedback>\n"
           "    <incorrectfeedback format=\"html\">\n      <text>你的回答不正确。</text>\n    </incorrectfeedback>\n"
           "    <shownumcorrect/>\n";
    // Each answer's text is wrapped in <p> inside CDATA, and its fraction is written exactly as
    // given, decimals included.
    for (const auto &[fraction, text] : answers) {
        out += "    <answer fraction=\"";
        out += fraction;
        out += "\" format=\"html\">\n      <text><![CDATA[<p>";
        out += text;
        out += "</p>]]></text>\n      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n    </answer>\n";
    }
    return out + "  </question>\n\n</quiz>\n";
}

// Rows pair a question with the item kind and the answer letters expected from its fractions.
void TstMoodle::partialCreditIsNotARightAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("answer");
    // With single true, fractions 50, 100 and 0 give "B": the 50 answer earns part of the mark but
    // is not the right one.
    QTest::newRow("one answer, a near miss at half marks")
        << multichoice("true", {{"50", "利奈唑胺"}, {"100", "万古霉素"}, {"0", "青霉素G"}}) << int(ItemKind::Single) << "B";
    // "100.0000000" counts as full marks, so "A". The 33.33333 and -33.33333 answers are not
    // right.
    QTest::newRow("one answer, full marks written with decimals")
        << multichoice("true", {{"100.0000000", "万古霉素"}, {"33.33333", "利奈唑胺"}, {"-33.33333", "青霉素G"}})
        << int(ItemKind::Single) << "A";
    // With single false, every positive fraction is right: 50 and 50 give "AB", and the -100
    // answer is left out.
    QTest::newRow("several answers share the marks")
        << multichoice("false", {{"50", "万古霉素"}, {"50", "利奈唑胺"}, {"-100", "青霉素G"}}) << int(ItemKind::Multiple) << "AB";
}

// A single-answer question may reward a near miss; only its full-mark
// answer is the right one.
void TstMoodle::partialCreditIsNotARightAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, answer);
    const QString file = m_dir.filePath(QStringLiteral("partial.xml"));
    writeBytes(file, bytes);
    // Every row must be taken, with nothing refused.
    const ImportSet read = readMoodleXml(file);
    QVERIFY(read.refused.empty());
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(int(read.items.front().kind), kind);
    QCOMPARE(read.items.front().questions.front().answer, answer);
}

// A question whose texts carry their files, as Moodle's export writes them:
// @@PLUGINFILE@@ addresses in the HTML, each file's bytes in base64 after
// the <text> of the text that shows it.
QByteArray withFiles(const QByteArray &stem, const QByteArray &stemFiles, const QByteArray &answer, const QByteArray &answerFiles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<!-- question: 7  -->\n"
           "  <question type=\"multichoice\">\n    <name>\n      <text>Heart</text>\n    </name>\n"
           "    <questiontext format=\"html\">\n      <text><![CDATA[" + stem + "]]></text>\n" + stemFiles +
           "    </questiontext>\n    <generalfeedback format=\"html\">\n      <text></text>\n    </generalfeedback>\n"
           "    <defaultgrade>1.0000000</defaultgrade>\n    <single>true</single>\n"
           "    <answer fraction=\"100\" format=\"html\">\n      <text><![CDATA[" + answer + "]]></text>\n" + answerFiles +
           "      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n    </answer>\n"
           "    <answer fraction=\"0\" format=\"html\">\n      <text>Lung</text>\n    </answer>\n"
           "  </question>\n</quiz>\n";
}

QByteArray file(const char *name, const QByteArray &bytes, const char *path = "/")
{
    return QByteArray("      <file name=\"") + name + "\" path=\"" + path + "\" encoding=\"base64\">" + bytes.toBase64() + "</file>\n";
}

void TstMoodle::embeddedPictures_data()
{
    // The question's texts and files; what the stem and first option become
    // (empty: the question is not taken) and what the report says.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("skipped");
    // The test pictures supply both the bytes and the address expected in place of each
    // @@PLUGINFILE@@ reference.
    const QByteArray png = testpictures::png();
    const QByteArray gif = testpictures::gif();
    // The expected address is derived from the picture's bytes and MIME type, so pictures with the
    // same content get the same address.
    const QString pngAt = testpictures::address(png, QStringLiteral("image/png"));
    const QString gifAt = testpictures::address(gif, QStringLiteral("image/gif"));
    const QByteArray stem = "<p>Which organ?</p><p><img src=\"@@PLUGINFILE@@/heart%20diagram.png\" alt=\"diagram\" width=\"300\" "
                            "height=\"200\" class=\"img-fluid atto_image_button_text-bottom\"></p>";
    // A null string. In the stem column it means no item is taken, and in the report columns it
    // means an empty report.
    const QString none;
    // Pictures in both stem and answer are each replaced by their address. All other attributes of
    // the img tag are kept as written.
    QTest::newRow("stem and answer pictures")
        << withFiles(stem, file("heart diagram.png", png), "<p>Heart <img src=\"@@PLUGINFILE@@/a.gif\"></p>", file("a.gif", gif))
        << u8("<p>Which organ?</p><p><img src=\"%1\" alt=\"diagram\" width=\"300\" height=\"200\" "
              "class=\"img-fluid atto_image_button_text-bottom\"></p>").arg(pngAt)
        << u8("<p>Heart <img src=\"%1\"></p>").arg(gifAt) << none << none;
    // The reference "figs/x.svg" is matched to the file named "x.svg" with path "/figs/".
    QTest::newRow("picture in a folder")
        << withFiles("<img src=\"@@PLUGINFILE@@/figs/x.svg\">", file("x.svg", testpictures::svg(), "/figs/"), "Heart", {})
        << u8("<img src=\"%1\">").arg(testpictures::address(testpictures::svg(), QStringLiteral("image/svg+xml")))
        << u8("Heart") << none << none;
    QTest::newRow("file left out")
        << withFiles(stem, {}, "Heart", {}) << none << none << u8("第1题“Heart”：图片“heart diagram.png”在文件里没有（缺少它的<file>）") << none;
    // Bytes that do not match the type the file name claims refuse the question.
    QTest::newRow("not the picture it says")
        << withFiles(stem, file("heart diagram.png", gif), "Heart", {}) << none << none
        << u8("第1题“Heart”：图片“heart diagram.png”：名为PNG图片，内容却是GIF图片") << none;
    // An SVG with a script element inserted refuses the question.
    QTest::newRow("svg with script")
        << withFiles("<img src=\"@@PLUGINFILE@@/x.svg\">", file("x.svg", QByteArray(testpictures::svg()).replace("<rect", "<script>x()</script><rect")),
                     "Heart", {})
        << none << none << u8("第1题“Heart”：图片“x.svg”：SVG图片里含有脚本或网页内容（<script>），不予导入") << none;
    // A picture given by a web address refuses the question.
    QTest::newRow("picture on the web")
        << withFiles("<img src=\"https://example.org/x.png\">", {}, "Heart", {}) << none << none
        << u8("第1题“Heart”：图片“https://example.org/x.png”是网上的地址，本程序不联网，显示不出来") << none;
    QTest::newRow("sound")
        << withFiles("<p>Listen</p><audio controls><source src=\"@@PLUGINFILE@@/beat.mp3\"></audio>", file("beat.mp3", "ID3"), "Heart", {})
        << none << none << none << u8("第1题“Heart”：含有本程序显示不了的音频“beat.mp3”，未导入");
    // A link to a video file also skips the question.
    QTest::newRow("film link")
        << withFiles("<p><a href=\"@@PLUGINFILE@@/echo.mp4\">echo</a></p>", file("echo.mp4", "...."), "Heart", {})
        << none << none << none << u8("第1题“Heart”：含有本程序显示不了的视频“echo.mp4”，未导入");
}

// Checks the reports first. A refused or skipped question must leave no item and collect no
// picture.
void TstMoodle::embeddedPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stem);
    QFETCH(QString, option);
    QFETCH(QString, refused);
    QFETCH(QString, skipped);
    const QString path = m_dir.filePath(QStringLiteral("pictures.xml"));
    writeBytes(path, bytes);
    const ImportSet read = readMoodleXml(path);
    // Joins each problem as where, a full-width colon, then what, one per line. An empty list
    // gives an empty string, which compares equal to the null "none".
    const auto said = [](const std::vector<Problem> &list) {
        QStringList out;
        for (const Problem &p : list)
            out << p.where + u8("：") + p.what;
        return out.join(u'\n');
    };
    QCOMPARE(said(read.refused), refused);
    QCOMPARE(said(read.skipped), skipped);
    // An empty expected stem marks a row whose question is not taken.
    if (stem.isEmpty()) {
        QVERIFY(read.items.empty());
        QVERIFY(read.pictures.empty());
        return;
    }
    QCOMPARE(read.items.size(), std::size_t(1));
    const Question &q = read.items.front().questions.front();
    QCOMPARE(q.stem, stem);
    QCOMPARE(q.options.front(), option);
    // Every picture shown is there, with its bytes, once.
    QStringList shown;
    // Collects the picture hashes referenced from every HTML fragment of the item, stem and
    // options alike.
    for (const QString &html : itemFragments(read.items.front()))
        shown += store::media::hashesIn(html);
    shown.removeDuplicates();
    // The picture list must match the distinct hashes shown: none missing and none extra.
    QCOMPARE(qsizetype(read.pictures.size()), shown.size());
    for (const store::media::Picture &p : read.pictures)
        QVERIFY(shown.contains(p.hash));
}

void TstMoodle::formulasKept_data()
{
    // MathML pasted into Moodle's editor, with its namespace as a prefix or
    // as the default: a formula the pages set, never "E = m c 2".
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("stem");
    // A prefixed MathML namespace is dropped: the prefix comes off every element and the xmlns:m
    // declaration is removed.
    QTest::newRow("m: prefix")
        << QByteArray("<p>Einstein: <m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>E</m:mi><m:mo>=</m:mo><m:mi>m</m:mi>"
                      "<m:msup><m:mi>c</m:mi><m:mn>2</m:mn></m:msup></m:math></p>")
        << u8("<p>Einstein: <math><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></math></p>");
    QTest::newRow("mml: prefix, single quotes")
        << QByteArray("<p><mml:math xmlns:mml='http://www.w3.org/1998/Math/MathML'><mml:mfrac><mml:mn>1</mml:mn><mml:mn>6</mml:mn>"
                      "</mml:mfrac></mml:math></p>")
        << u8("<p><math><mfrac><mn>1</mn><mn>6</mn></mfrac></math></p>");
    // With the namespace as default, the math element and its xmlns attribute are kept exactly as
    // written.
    QTest::newRow("default namespace")
        << QByteArray("<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mfrac><mn>1</mn><mn>6</mn></mfrac></math></p>")
        << u8("<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mfrac><mn>1</mn><mn>6</mn></mfrac></math></p>");
}

// The row's HTML becomes the stem of a question with no files, and that stem must come back in the
// form the row expects.
void TstMoodle::formulasKept()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, stem);
    const QString path = m_dir.filePath(QStringLiteral("formula.xml"));
    writeBytes(path, withFiles(html, {}, "Heart", {}));
    const ImportSet read = readMoodleXml(path);
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(read.items.front().questions.front().stem, stem);
}

// A main without a GUI application, since the reader and these checks need no widgets.
QTEST_GUILESS_MAIN(TstMoodle)
#include "tst_moodle.moc"
