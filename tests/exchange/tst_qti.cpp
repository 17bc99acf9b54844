// QTI 2.1: packages written from items validate against the published
// schemas and read back to the same items; foreign item files are read by
// what they hold; hostile files end in an error or a refused item.

#include "exchange/Items.h"
#include "exchange/Qti.h"
#include "exchange/Zip.h"
#include "support/Pictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <array>
#include <map>

using namespace exchange;

namespace {

// Decodes a UTF-8 literal; the Chinese texts throughout are written as plain string literals.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// An explanation that is there but empty (a null string is none).
QString presentButEmpty()
{
    // fromUtf8 with a length of zero gives a non-null empty QString, while QString() is null.
    // nullable() in the dump tells the two apart, so a round trip must not turn an empty
    // explanation into no explanation.
    return QString::fromUtf8("", 0);
}

Question question(const QString &stem, const QStringList &options, const QString &answer, const QString &explain = QString())
{
    Question q;
    q.stem = stem;
    q.options = options;
    q.answer = answer;
    q.explain = explain;
    return q;
}

// Arguments left out give no group stem, no shared options, no group explanation and no type
// title. letterCount and where keep Item's own defaults.
Item makeItem(ItemKind kind, const QStringList &chapter, std::vector<Question> questions, const QString &stem = QString(),
              const QStringList &shared = {}, const QString &explain = QString(), const QString &typeTitle = QString())
{
    Item item;
    item.kind = kind;
    item.chapter = chapter;
    item.questions = std::move(questions);
    item.stem = stem;
    item.sharedOptions = shared;
    item.explain = explain;
    item.typeTitle = typeTitle;
    return item;
}

QString nullable(const QString &s)
{
    return s.isNull() ? QStringLiteral("<none>") : QStringLiteral("[%1]").arg(s);
}

// Everything an item says, one line a field, explanations' absence shown.
QString dump(const Item &item)
{
    // One field per line lets a failed QCOMPARE of two dumps point at the field that differs.
    // Item::where is not part of the dump; the tests compare it on its own.
    QStringList out;
    out << QStringLiteral("kind: %1").arg(kindName(item.kind));
    out << QStringLiteral("chapter: %1").arg(item.chapter.join(QStringLiteral(" / ")));
    out << QStringLiteral("typeTitle: [%1]").arg(item.typeTitle);
    out << QStringLiteral("stem: [%1]").arg(item.stem);
    out << QStringLiteral("shared: [%1]").arg(item.sharedOptions.join(QStringLiteral("] [")));
    out << QStringLiteral("letters listed in the stem: %1").arg(item.letterCount);
    out << QStringLiteral("explain: %1").arg(nullable(item.explain));
    for (std::size_t k = 0; k < item.questions.size(); ++k) {
        const Question &q = item.questions[k];
        out << QStringLiteral("q%1 stem: [%2]").arg(k + 1).arg(q.stem);
        out << QStringLiteral("q%1 options: [%2]").arg(k + 1).arg(q.options.join(QStringLiteral("] [")));
        out << QStringLiteral("q%1 answer: %2").arg(k + 1).arg(q.answer);
        out << QStringLiteral("q%1 explain: %2").arg(k + 1).arg(nullable(q.explain));
    }
    return out.join(QLatin1Char('\n'));
}

// Items are separated by a ---- line, so the dumps of a whole package still compare item by item.
QString dumpAll(const std::vector<Item> &items)
{
    QStringList out;
    for (const Item &item : items)
        out << dump(item);
    return out.join(QStringLiteral("\n----\n"));
}

// Each problem is written as where：what with a full-width colon, one per line. An empty list gives
// an empty string, which the tests compare with QString().
QString problems(const std::vector<Problem> &list)
{
    QStringList out;
    for (const Problem &p : list)
        out << QStringLiteral("%1：%2").arg(p.where, p.what);
    return out.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the table

struct Case {
    // The row tag under which roundTrip_data lists the case.
    const char *name;
    Item input;
    Item expected; // what reading the written package gives
};

// The list is rebuilt on each call. roundTrip_data stores only a case's index and roundTrip calls
// this again, so the order of the cases must come from this code alone.
std::vector<Case> roundTripCases()
{
    std::vector<Case> cases;
    // For forms the writer and reader keep exactly, the expected item is the input itself.
    const auto same = [&](const char *name, const Item &item) { cases.push_back({name, item, item}); };

    same("single plain, no explanation",
         makeItem(ItemKind::Single, {u8("药理学"), u8("第一章  总论")},
                  {question(u8("青霉素的抗菌作用机制是"), {u8("抑制蛋白质合成"), u8("抑制细胞壁合成"), u8("抑制核酸合成"), u8("影响叶酸代谢")}, QStringLiteral("B"))}));

    // The empty stem, shared list and explanation are there only to reach the last parameter, the
    // type title.
    same("single with html, sub/sup, nbsp, type title and explanation",
         makeItem(ItemKind::Single, {u8("药理学"), u8("第二章")},
                  {question(u8("<p>A．青霉素G<br/>B．庆大霉素</p>"),
                            {u8("H<sub>2</sub>O"), u8("CO<sub>2</sub>&nbsp;气体"), u8("Na<sup>+</sup>"), u8("<b>粗体</b>与<i>斜体</i>")},
                            QStringLiteral("C"), u8("<p>解析：见<b>教材</b>第3页。</p>"))},
                  QString(), {}, QString(), u8("A1型题")));

    same("multiple with an explanation that is there but empty",
         makeItem(ItemKind::Multiple, {u8("内科学")},
                  {question(u8("下列属于β-内酰胺类的是"), {u8("青霉素"), u8("链霉素"), u8("头孢唑林"), u8("红霉素"), u8("亚胺培南")},
                            QStringLiteral("ACE"), presentButEmpty())},
                  QString(), {}, QString(), u8("X型题")));

    // Shared-option questions have no options of their own. Their answers are letters into the
    // five shared options, so E names the fifth.
    same("shared options with group and question explanations",
         makeItem(ItemKind::SharedOption, {u8("药理学"), u8("第三章 传出神经")},
                  {question(u8("有机磷中毒首选"), {}, QStringLiteral("A"), u8("阿托品对抗M样症状")),
                   question(u8("过敏性休克首选"), {}, QStringLiteral("B")),
                   question(u8("<p>房室传导阻滞可用</p>"), {}, QStringLiteral("E"), u8("<p>异丙肾上腺素</p>"))},
                  u8("<p>（共用备选答案）</p>"), {u8("阿托品"), u8("肾上腺素"), u8("去甲肾上腺素"), u8("多巴胺"), u8("异丙肾上腺素")},
                  u8("本组考查传出神经药物。")));

    {
        // Options the stem lists in a form of its own, as some of the bank's groups hold them.
        Item listed = makeItem(ItemKind::SharedOption, {u8("药事管理")},
                               {question(u8("列入毒性药品管理的是"), {}, QStringLiteral("N")),
                                question(u8("属于第二类精神药品的是"), {}, QStringLiteral("H"))},
                               u8("<p>A．吗啡　B．芬太尼　C．哌替啶　D．可待因　E．氯胺酮<br/>F．三唑仑　G．地西泮　H．艾司唑仑　I．阿普唑仑　"
                                  "J．麻黄碱<br/>K．伪麻黄碱　L．阿托品　M．士的宁　N．三氧化二砷　O．A型肉毒毒素</p>"),
                               {}, QString());
        // The stem lists fifteen options lettered A to O while the shared list is empty.
        // letterCount carries that count, and the answers N and H fall within it.
        listed.letterCount = 15;
        same("shared options listed in the stem", listed);
    }
    // The second question has neither options nor an answer, only an explanation: a question to
    // think over, which must come back as one.
    same("case with a question to think over",
         makeItem(ItemKind::Case, {u8("临床")},
                  {question(u8("可选用的药物有"), {u8("甲"), u8("乙"), u8("丙")}, QStringLiteral("AC")),
                   question(u8("请谈谈用药监护要点。"), {}, QString(), u8("<p>监测肾功能。</p>"))},
                  u8("患者，男，70岁，多重用药。")));

    same("shared options without a lead-in or explanations",
         makeItem(ItemKind::SharedOption, {u8("药理学"), u8("第三章 传出神经")},
                  {question(u8("第一问"), {}, QStringLiteral("C")), question(u8("第二问"), {}, QStringLiteral("A"))}, QString(),
                  {u8("甲"), u8("乙"), u8("丙")}));

    same("shared stem",
         makeItem(ItemKind::SharedStem, {u8("内科学"), u8("心血管")},
                  {question(u8("最可能的诊断是"), {u8("高血压病1级"), u8("高血压病3级"), u8("继发性高血压")}, QStringLiteral("B"), u8("血压≥180/110")),
                   question(u8("首选检查是"), {u8("心电图"), u8("肾动脉造影"), u8("眼底检查")}, QStringLiteral("A"))},
                  u8("<p>患者，男，45岁。头痛3年。<br/>查体：血压180/110mmHg。</p>"), {}, u8("<p>本组解析</p>"), u8("A3/A4型题")));

    // roundTripPicture supplies this stem picture when the item is written. It comes back under
    // its bank address, which withBankPictures puts into the expected item.
    same("case with several right answers and a picture",
         makeItem(ItemKind::Case, {u8("外科学")},
                  {question(u8("可能的诊断有"), {u8("胃穿孔"), u8("胆囊炎"), u8("胰腺炎"), u8("阑尾炎")}, QStringLiteral("ABD"), u8("<p>腹痛鉴别</p>")),
                   question(u8("首先应做的检查"), {u8("血常规"), u8("腹部平片"), u8("CT")}, QStringLiteral("C"))},
                  u8("<p>患者腹痛6小时。</p><p><img src=\"images/ct-1.png\"/></p>"), {}, QString(), u8("案例分析题")));

    // Escaped characters must stay escaped in the stem and options, and the underline must come
    // back.
    same("escaped text and underline",
         makeItem(ItemKind::Single, {u8("生理学")},
                  {question(u8("a &lt; b &amp;&amp; c &gt; d，<u>不正确</u>的是"), {u8("x &lt; 1"), u8("\"引号\"与'撇号'")}, QStringLiteral("A"))}));

    // The forms the tolerant reader changes: they come back equivalent.
    Item loose = makeItem(ItemKind::Single, {u8("病理学")},
                          {question(u8("<p>第一行<br>第二行&nbsp&nbsp完</p>"),
                                    {u8("<img src='a.png'>"), u8("<FONT color=red>红</FONT>字"), u8("<span style=\"color:red\">x</span>"),
                                     u8("&#8451;与&#x2103;")},
                                    QStringLiteral("D"), u8("<p>未闭合<b>粗体"))});
    // The expected forms after reading: the void br is closed, the bare &nbsp gets its semicolon
    // and the single-quoted src is double-quoted. font is dropped with its text kept, the style
    // attribute goes, numeric references become the character, and the unclosed b and p are
    // closed.
    Item looseRead = loose;
    looseRead.questions[0].stem = u8("<p>第一行<br/>第二行&nbsp;&nbsp;完</p>");
    // a.png is also a source roundTripPicture knows; it is given the GIF, so after
    // withBankPictures it becomes a bank address.
    looseRead.questions[0].options = QStringList{u8("<img src=\"a.png\"/>"), u8("红字"), u8("<span>x</span>"), u8("℃与℃")};
    looseRead.questions[0].explain = u8("<p>未闭合<b>粗体</b></p>");
    cases.push_back({"tolerant forms", loose, looseRead});

    // Tables come back with a tbody around their rows.
    Item table = makeItem(ItemKind::Single, {u8("诊断学")},
                          {question(u8("<table><tr><td>Hb</td><td>90 g/L</td></tr></table>据上表"), {u8("贫血"), u8("正常")}, QStringLiteral("A"))});
    Item tableRead = table;
    tableRead.questions[0].stem = u8("<table><tbody><tr><td>Hb</td><td>90 g/L</td></tr></tbody></table>据上表");
    cases.push_back({"table without tbody", table, tableRead});

    return cases;
}

// ---------------------------------------------------------------- helpers

QString schemaPath(const char *name)
{
    // ZT_QTI_SCHEMAS is a string literal macro set by the build, pasted in front of "/".
    return QStringLiteral(ZT_QTI_SCHEMAS "/") + QLatin1String(name);
}

// The validator, when both it and the published schemas are at hand; empty otherwise.
QString xmllint()
{
    // Schema validation needs both schema trees on disk and xmllint on the PATH. findExecutable
    // returns an empty string when the tool is not found, which callers take as "skip validation".
    if (!QFile::exists(schemaPath("qtiv2p1/imsqti_v2p1.xsd")) || !QFile::exists(schemaPath("imscp_v1p1.xsd")))
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("xmllint"));
}

// xmllint's complaints about `files` against `schema`; empty when all validate.
QString validate(const QString &schema, const QStringList &files)
{
    QProcess p;
    // --nonet stops xmllint from fetching anything, so the schemas' imports must resolve among the
    // local files. All the given files are checked in one run.
    QStringList args{QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schema};
    args << files;
    p.start(xmllint(), args);
    // A run not finished after 300000 ms (five minutes) is reported as a fault instead of being
    // waited on.
    if (!p.waitForFinished(300000))
        return QStringLiteral("xmllint did not finish");
    // Only a normal exit with code 0 counts as valid. A crash or a nonzero code returns xmllint's
    // messages from both streams.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError()) + QString::fromUtf8(p.readAllStandardOutput());
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so callers can write into images/ and the like. On failure
    // the QVERIFY macros mark the test failed and return from this helper only.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The package's members unpacked into `dir`.
QStringList unpack(const QString &zipPath, const QString &dir)
{
    // Writes each member under dir by its stored name, making folders as needed. A member whose
    // file cannot be opened is still listed, so the caller sees every name the zip holds.
    ZipReader zip(zipPath);
    QStringList out;
    for (const QString &name : zip.names()) {
        const QString to = dir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile f(to);
        if (f.open(QIODevice::WriteOnly))
            f.write(zip.read(name));
        out << name;
    }
    return out;
}

// What a schema does not check: every correctResponse value names a choice of
// the interaction answering it; every modalFeedback is set by the response
// processing; interactions name declared responses.
QStringList itemReferenceFaults(const QByteArray &xml, const QString &file)
{
    // One streaming pass gathers several things: the correct values per responseDeclaration, the
    // choice identifiers per interaction, the FEEDBACK values set in response processing and the
    // modalFeedback identifiers. These are then checked against one another.
    QStringList faults;
    QXmlStreamReader r(xml);
    std::map<QString, QStringList> correct;
    std::map<QString, QStringList> choices;
    QString currentResponse;
    QString currentInteraction;
    bool inCorrect = false;
    bool inFeedbackSet = false;
    QStringList feedbackSet;
    QStringList feedbackShown;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView name = r.name();
            const QXmlStreamAttributes a = r.attributes();
            if (name == u"responseDeclaration") {
                currentResponse = a.value(QStringLiteral("identifier")).toString();
                // Touching the entry records the declaration even when it has no correct values,
                // so its interaction is not reported as undeclared.
                correct[currentResponse];
            } else if (name == u"correctResponse") {
                inCorrect = true;
            } else if (name == u"value" && inCorrect) {
                // readElementText consumes the element up to its end tag, so the next readNext
                // continues after it.
                correct[currentResponse] << r.readElementText().trimmed();
            } else if (name == u"choiceInteraction" || name == u"extendedTextInteraction") {
                // A second interaction with the same responseIdentifier is a fault, because each
                // response belongs to exactly one interaction.
                currentInteraction = a.value(QStringLiteral("responseIdentifier")).toString();
                if (choices.count(currentInteraction))
                    faults << QStringLiteral("%1: two interactions answer %2").arg(file, currentInteraction);
                // The entry is made even for an extendedTextInteraction, which has no
                // simpleChoice, so that it counts as answering its response.
                choices[currentInteraction];
            } else if (name == u"simpleChoice") {
                // Choices go to the interaction most recently opened.
                choices[currentInteraction] << a.value(QStringLiteral("identifier")).toString();
            } else if (name == u"setOutcomeValue" && a.value(QStringLiteral("identifier")) == u"FEEDBACK") {
                inFeedbackSet = true;
            } else if (name == u"baseValue" && inFeedbackSet) {
                feedbackSet << r.readElementText().trimmed();
            } else if (name == u"modalFeedback") {
                feedbackShown << a.value(QStringLiteral("identifier")).toString();
            }
        } else if (r.isEndElement()) {
            // The flags end with their elements, so value and baseValue elements elsewhere are not
            // taken for these.
            if (r.name() == u"correctResponse")
                inCorrect = false;
            if (r.name() == u"setOutcomeValue")
                inFeedbackSet = false;
        }
    }
    // A parse error is reported with the file name, and the checks below still run on what was
    // read before it.
    if (r.hasError())
        faults << QStringLiteral("%1: %2").arg(file, r.errorString());
    // Each declared response needs an interaction, and each of its correct values must be one of
    // that interaction's choice identifiers. So a response answered by an extendedTextInteraction
    // may declare no correct value.
    for (const auto &[response, values] : correct) {
        if (!choices.count(response)) {
            faults << QStringLiteral("%1: response %2 has no interaction").arg(file, response);
            continue;
        }
        for (const QString &v : values)
            if (!choices.at(response).contains(v))
                faults << QStringLiteral("%1: correct value %2 of %3 names no choice").arg(file, v, response);
    }
    // The other direction: an interaction whose response was never declared.
    for (const auto &[response, ids] : choices)
        if (!correct.count(response))
            faults << QStringLiteral("%1: interaction %2 has no responseDeclaration").arg(file, response);
    // A modalFeedback whose identifier no response processing sets could never be shown.
    for (const QString &id : feedbackShown)
        if (!feedbackSet.contains(id))
            faults << QStringLiteral("%1: modalFeedback %2 is never shown").arg(file, id);
    return faults;
}

// The manifest's references: every file exists in the package and every
// member is a file of a resource; every organization item points at a
// resource.
QStringList manifestReferenceFaults(const QByteArray &xml, const QStringList &members)
{
    // Only start elements matter here. Resource identifiers, identifierrefs and file hrefs are
    // gathered in one pass and matched against the zip's member names.
    QStringList faults;
    QXmlStreamReader r(xml);
    QStringList resources;
    QStringList refs;
    QStringList files;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        // hrefs are compared literally with member names, with no decoding or normalising of
        // paths, so the writer must use the stored names exactly.
        if (r.name() == u"file")
            files << a.value(QStringLiteral("href")).toString();
        if (r.name() == u"file" && !members.contains(a.value(QStringLiteral("href")).toString()))
            faults << QStringLiteral("file %1 is not in the package").arg(a.value(QStringLiteral("href")));
        if (r.name() == u"resource") {
            resources << a.value(QStringLiteral("identifier")).toString();
            // A resource's own href must name a member too.
            if (!members.contains(a.value(QStringLiteral("href")).toString()))
                faults << QStringLiteral("resource href %1 is not in the package").arg(a.value(QStringLiteral("href")));
        }
        // Only items carrying an identifierref are collected; items that just group others are
        // passed over.
        if (r.name() == u"item" && a.hasAttribute(QStringLiteral("identifierref")))
            refs << a.value(QStringLiteral("identifierref")).toString();
    }
    for (const QString &ref : refs)
        if (!resources.contains(ref))
            faults << QStringLiteral("identifierref %1 names no resource").arg(ref);
    // Every member except the manifest, pictures included, must be listed as some resource's file.
    for (const QString &m : members)
        if (m != u"imsmanifest.xml" && !files.contains(m))
            faults << QStringLiteral("member %1 is no resource's file").arg(m);
    return faults;
}

// Validates every member of the package at `zipPath` (and checks what the
// schemas do not), failing the running test on any fault.
void checkPackage(const QString &zipPath, qsizetype expectedItems)
{
    // The reference checks run before schema validation, so they apply even where xmllint or the
    // schemas are missing. QVERIFY and QSKIP here return from this helper only, and callers check
    // QTest::currentTestFailed() before going on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList members = unpack(zipPath, dir.path());
    QVERIFY(members.contains(QStringLiteral("imsmanifest.xml")));
    QStringList itemFiles;
    QStringList faults;
    for (const QString &m : members) {
        if (m == u"imsmanifest.xml")
            continue;
        // Any member not ending in .xml is taken for a picture and is checked only through the
        // manifest.
        if (!m.endsWith(u".xml")) // a picture, beside the items
            continue;
        itemFiles << dir.filePath(m);
        QFile f(dir.filePath(m));
        QVERIFY(f.open(QIODevice::ReadOnly));
        faults << itemReferenceFaults(f.readAll(), m);
    }
    // The number of item files must equal the number of items written, so a dropped or extra item
    // fails here.
    QCOMPARE(itemFiles.size(), expectedItems);
    QFile manifest(dir.filePath(QStringLiteral("imsmanifest.xml")));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    faults << manifestReferenceFaults(manifest.readAll(), members);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    if (xmllint().isEmpty())
        QSKIP("xmllint or the published schemas (ZT_QTI_SCHEMAS) are missing: the package was not validated against the schemas");
    // The manifest is validated against the content packaging schema, and all items in one run
    // against the QTI 2.1 schema.
    const QString manifestFaults = validate(schemaPath("imscp_v1p1.xsd"), {dir.filePath(QStringLiteral("imsmanifest.xml"))});
    QVERIFY2(manifestFaults.isEmpty(), qPrintable(manifestFaults));
    // An empty package has no items, and xmllint is not run without files.
    if (!itemFiles.isEmpty()) {
        const QString itemFaults = validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), itemFiles);
        QVERIFY2(itemFaults.isEmpty(), qPrintable(itemFaults));
    }
}

// ---------------------------------------------------------------- foreign files

const char *const kForeignSingle = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "    xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imsqti_v2p1 http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd\"\n"
    "    identifier=\"choice\" title=\"Unattended Luggage\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
    "    <correctResponse>\n"
    "      <value>ChoiceA</value>\n"
    "    </correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\">\n"
    "    <defaultValue>\n"
    "      <value>0</value>\n"
    "    </defaultValue>\n"
    "  </outcomeDeclaration>\n"
    "  <itemBody>\n"
    "    <p>Look at the text in the picture.</p>\n"
    "    <p><img src=\"images/sign.png\" alt=\"NEVER LEAVE LUGGAGE UNATTENDED\"/></p>\n"
    "    <p><object type=\"image/png\" data=\"images/map.png\">Map</object></p>\n"
    "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
    "      <prompt>What does it say?</prompt>\n"
    "      <simpleChoice identifier=\"ChoiceA\">You must stay with your luggage at all times.</simpleChoice>\n"
    "      <simpleChoice identifier=\"ChoiceB\">Do not let someone else look after your luggage.</simpleChoice>\n"
    "      <simpleChoice identifier=\"ChoiceC\">\n"
    "        Remember your luggage when you leave.\n"
    "      </simpleChoice>\n"
    "    </choiceInteraction>\n"
    "  </itemBody>\n"
    "  <responseProcessing template=\"http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct\"/>\n"
    "</assessmentItem>\n";

// The correct values name O before H, while the reader turns them into letters by the choices'
// positions: H is first (A) and O fourth (D). The inline feedback sits inside the Oxygen choice,
// and a modal feedback follows the processing.
const char *const kForeignMultiple = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\"\n"
    "    identifier=\"choiceMultiple\" title=\"Composition of Water\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"multiple\" baseType=\"identifier\">\n"
    "    <correctResponse>\n"
    "      <value>O</value>\n"
    "      <value>H</value>\n"
    "    </correctResponse>\n"
    "    <mapping lowerBound=\"0\" upperBound=\"2\" defaultValue=\"-2\">\n"
    "      <mapEntry mapKey=\"H\" mappedValue=\"1\"/>\n"
    "      <mapEntry mapKey=\"O\" mappedValue=\"1\"/>\n"
    "      <mapEntry mapKey=\"Cl\" mappedValue=\"-1\"/>\n"
    "    </mapping>\n"
    "  </responseDeclaration>\n"
    "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\"/>\n"
    "  <outcomeDeclaration identifier=\"FEEDBACK\" cardinality=\"single\" baseType=\"identifier\"/>\n"
    "  <itemBody>\n"
    "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\" maxChoices=\"0\">\n"
    "      <prompt>Which of the following elements are used to form water?</prompt>\n"
    "      <simpleChoice identifier=\"H\" fixed=\"false\">Hydrogen</simpleChoice>\n"
    "      <simpleChoice identifier=\"He\" fixed=\"false\">Helium</simpleChoice>\n"
    "      <simpleChoice identifier=\"C\" fixed=\"false\">Carbon</simpleChoice>\n"
    "      <simpleChoice identifier=\"O\" fixed=\"false\">Oxygen<feedbackInline outcomeIdentifier=\"FEEDBACK\" identifier=\"O\" showHide=\"show\">（水里有氧）</feedbackInline></simpleChoice>\n"
    "      <simpleChoice identifier=\"N\" fixed=\"false\">Nitrogen</simpleChoice>\n"
    "      <simpleChoice identifier=\"Cl\" fixed=\"false\">Chlorine</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "  </itemBody>\n"
    "  <responseProcessing template=\"http://www.imsglobal.org/question/qti_v2p1/rptemplates/map_response\"/>\n"
    "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"done\" showHide=\"show\"><p>水由<b>氢</b>和氧组成：H<sub>2</sub>O。</p></modalFeedback>\n"
    "</assessmentItem>\n";

// Two interactions under a shared stem, a feedbackBlock for the group; with
// `second` = "multiple" the second question may have several answers.
QByteArray foreignGroup(const char *secondCardinality)
{
    // %1 is the second response's cardinality. The div before the first interaction is the shared
    // stem, the paragraph between the interactions belongs to the second question, and the
    // feedbackBlock is the group's explanation. R1's answer b is its second choice and R2's x its
    // first.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\"\n"
    "    identifier=\"group\" title=\"病例\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"R1\" cardinality=\"single\" baseType=\"identifier\">\n"
    "    <correctResponse><value>b</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <responseDeclaration identifier=\"R2\" cardinality=\"%1\" baseType=\"identifier\">\n"
    "    <correctResponse><value>x</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <outcomeDeclaration identifier=\"FEEDBACK\" cardinality=\"single\" baseType=\"identifier\"/>\n"
    "  <itemBody>\n"
    "    <div><p>患者，女，30岁，发热3天。</p></div>\n"
    "    <choiceInteraction responseIdentifier=\"R1\" shuffle=\"false\" maxChoices=\"1\">\n"
    "      <prompt>最可能的诊断是</prompt>\n"
    "      <simpleChoice identifier=\"a\">上感</simpleChoice>\n"
    "      <simpleChoice identifier=\"b\">肺炎</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "    <p>胸片示右下肺片影。</p>\n"
    "    <choiceInteraction responseIdentifier=\"R2\" shuffle=\"false\" maxChoices=\"0\">\n"
    "      <prompt>首选</prompt>\n"
    "      <simpleChoice identifier=\"x\">抗生素</simpleChoice>\n"
    "      <simpleChoice identifier=\"y\">激素</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "    <feedbackBlock outcomeIdentifier=\"FEEDBACK\" identifier=\"all\" showHide=\"show\"><p>共用解析</p></feedbackBlock>\n"
    "  </itemBody>\n"
    "</assessmentItem>\n")
        .arg(QLatin1String(secondCardinality))
        .toUtf8();
}

// Its only interaction is a text entry, not a choice, so the reader skips it.
const char *const kForeignTextEntry = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\"\n"
    "    identifier=\"textEntry\" title=\"Richard III\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"string\">\n"
    "    <correctResponse><value>York</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <itemBody>\n"
    "    <p>Now is the winter of our discontent<br/>Made glorious summer by this sun of\n"
    "      <textEntryInteraction responseIdentifier=\"RESPONSE\" expectedLength=\"15\"/>;</p>\n"
    "  </itemBody>\n"
    "</assessmentItem>\n";

// The correct value ChoiceZ names no choice of the interaction, so the reader refuses the item.
const char *const kForeignNoChoice = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\"\n"
    "    identifier=\"broken\" title=\"Broken\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
    "    <correctResponse><value>ChoiceZ</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <itemBody>\n"
    "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
    "      <prompt>哪一个？</prompt>\n"
    "      <simpleChoice identifier=\"ChoiceA\">甲</simpleChoice>\n"
    "      <simpleChoice identifier=\"ChoiceB\">乙</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "  </itemBody>\n"
    "</assessmentItem>\n";

// A minimal item file for packages built by hand.
QByteArray tinyItem(const QString &stem, const char *extra = "")
{
    // %2 (extra) goes right after the XML declaration, where a DOCTYPE would stand, and %1 is the
    // prompt. Choice B is the right one.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>%2\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"t\" title=\"t\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
    "    <correctResponse><value>B</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <itemBody>\n"
    "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
    "      <prompt>%1</prompt>\n"
    "      <simpleChoice identifier=\"A\">一</simpleChoice>\n"
    "      <simpleChoice identifier=\"B\">二</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "  </itemBody>\n"
    "</assessmentItem>\n")
        .arg(stem, QLatin1String(extra))
        .toUtf8();
}

// Resources get identifiers R1, R2 and so on by position. Each href serves both as the resource
// href and as its one file, and the organization markup is inserted as given.
QByteArray manifestFor(const QStringList &hrefs, const QString &organization = QString())
{
    QString resources;
    for (qsizetype i = 0; i < hrefs.size(); ++i)
        resources += QStringLiteral("<resource identifier=\"R%1\" type=\"imsqti_item_xmlv2p1\" href=\"%2\"><file href=\"%2\"/></resource>")
                         .arg(i + 1)
                         .arg(hrefs.at(i));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" identifier=\"M\">\n"
    "  <organizations>%1</organizations>\n"
    "  <resources>%2</resources>\n"
    "</manifest>\n")
        .arg(organization, resources)
        .toUtf8();
}

// A single-answer item as assessment toolkits write one with feedback: a
// FEEDBACK outcome set by the response processing and the feedback texts
// in `body` (inside the choices) and `modal` (after the processing).
// Choice B is right.
QByteArray feedbackItem(const char *processing, const char *modal, bool inlineFeedback = false)
{
    // With inlineFeedback each choice carries a feedbackInline whose identifier is the choice's
    // own. A processing that copies the response into FEEDBACK therefore selects the feedback of
    // the choice taken.
    const auto choice = [&](const char *id, const char *text, const char *feedback) {
        QString out = QStringLiteral("      <simpleChoice identifier=\"%1\">%2").arg(QLatin1String(id), QString::fromUtf8(text));
        if (inlineFeedback)
            out += QStringLiteral("<feedbackInline outcomeIdentifier=\"FEEDBACK\" identifier=\"%1\" showHide=\"show\">%2</feedbackInline>")
                       .arg(QLatin1String(id), QString::fromUtf8(feedback));
        return out + QStringLiteral("</simpleChoice>\n");
    };
    // The response processing and then the modal feedback follow the itemBody, the order the QTI
    // 2.1 schema requires.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\"\n"
                           "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                           "    xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imsqti_v2p1 http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd\"\n"
                           "    identifier=\"fb1\" title=\"Cephalosporins\" adaptive=\"false\" timeDependent=\"false\">\n"
                           "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
                           "    <correctResponse><value>B</value></correctResponse>\n"
                           "  </responseDeclaration>\n"
                           "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\">\n"
                           "    <defaultValue><value>0</value></defaultValue>\n"
                           "  </outcomeDeclaration>\n"
                           "  <outcomeDeclaration identifier=\"FEEDBACK\" cardinality=\"single\" baseType=\"identifier\"/>\n"
                           "  <itemBody>\n"
                           "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
                           "      <prompt>属于头孢菌素类的是</prompt>\n") +
            choice("A", "阿莫西林", "阿莫西林是青霉素类") + choice("B", "头孢曲松", "对，头孢曲松是第三代头孢") +
            choice("C", "红霉素", "红霉素是大环内酯类") +
            QStringLiteral("    </choiceInteraction>\n"
                           "  </itemBody>\n") +
            QString::fromUtf8(processing) + QString::fromUtf8(modal) + QStringLiteral("</assessmentItem>\n"))
        .toUtf8();
}

// Response processing that names the outcome "correct" or "incorrect".
const char *const kCorrectIncorrect =
    "  <responseProcessing>\n"
    "    <responseCondition>\n"
    "      <responseIf>\n"
    "        <match><variable identifier=\"RESPONSE\"/><correct identifier=\"RESPONSE\"/></match>\n"
    "        <setOutcomeValue identifier=\"SCORE\"><baseValue baseType=\"float\">1</baseValue></setOutcomeValue>\n"
    "        <setOutcomeValue identifier=\"FEEDBACK\"><baseValue baseType=\"identifier\">correct</baseValue></setOutcomeValue>\n"
    "      </responseIf>\n"
    "      <responseElse>\n"
    "        <setOutcomeValue identifier=\"FEEDBACK\"><baseValue baseType=\"identifier\">incorrect</baseValue></setOutcomeValue>\n"
    "      </responseElse>\n"
    "    </responseCondition>\n"
    "  </responseProcessing>\n";

// Response processing that copies the choice taken into the outcome.
const char *const kChoiceTaken =
    "  <responseProcessing>\n"
    "    <responseCondition>\n"
    "      <responseIf>\n"
    "        <match><variable identifier=\"RESPONSE\"/><correct identifier=\"RESPONSE\"/></match>\n"
    "        <setOutcomeValue identifier=\"SCORE\"><baseValue baseType=\"float\">1</baseValue></setOutcomeValue>\n"
    "      </responseIf>\n"
    "    </responseCondition>\n"
    "    <setOutcomeValue identifier=\"FEEDBACK\"><variable identifier=\"RESPONSE\"/></setOutcomeValue>\n"
    "  </responseProcessing>\n";

} // namespace

// All slots share m_dir, and files reused across rows, such as feedback.xml and varying.xml, are
// rewritten by writeBytes, which truncates.
class TstQti : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void wholeBankRoundTrip();
    void emptyPackageValidates();
    void writerRefusesItemWithoutOptions();
    void oddFragmentsValidate();
    void foreignSingle();
    void foreignMultipleWithFeedback();
    void formulasKept_data();
    void formulasKept();
    void packagePictures_data();
    void packagePictures();
    void foreignGroups();
    void foreignSkippedAndRefused();
    void feedbackForTheRightAnswer_data();
    void feedbackForTheRightAnswer();
    void templatedAndAdaptiveItemsSkipped_data();
    void templatedAndAdaptiveItemsSkipped();
    void foreignPackage();
    void hostile_data();
    void hostile();
    void doctypeEntityNeverRead();
    void hostileMembers();
    void deepNesting();
    void progressAndCancel();

private:
    QTemporaryDir m_dir;
    // Paths inside the temporary directory, which is removed when the test object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// The pictures the round trips' bank has: a PNG and a GIF, named as older
// questions name them.
std::optional<store::media::Picture> roundTripPicture(const QString &src)
{
    // The picture lookup handed to writeQtiPackage. It answers for the two sources the cases use
    // and gives nullopt for any other; a.png is given the GIF bytes and the GIF type despite its
    // name.
    if (src == u"images/ct-1.png")
        return store::media::makePicture(testpictures::png(), QStringLiteral("ct-1.png"), QStringLiteral("image/png"));
    if (src == u"a.png")
        return store::media::makePicture(testpictures::gif(), QStringLiteral("a.png"), QStringLiteral("image/gif"));
    return std::nullopt;
}

// An item as it comes back: its pictures taken into the bank.
Item withBankPictures(Item item)
{
    // Mirrors what reading does to a known picture: each quoted source roundTripPicture knows is
    // replaced by the address of the same bytes and type. Only the group stem, the options and the
    // question stems are mapped, which are the places where the cases put pictures.
    const auto map = [](QString &html) {
        html.replace(QStringLiteral("\"images/ct-1.png\""), u'"' + testpictures::address(testpictures::png(), QStringLiteral("image/png")) + u'"');
        html.replace(QStringLiteral("\"a.png\""), u'"' + testpictures::address(testpictures::gif(), QStringLiteral("image/gif")) + u'"');
    };
    map(item.stem);
    for (Question &q : item.questions)
        for (QString &o : q.options)
            map(o);
    for (Question &q : item.questions)
        map(q.stem);
    return item;
}

void TstQti::roundTrip_data()
{
    // Each row carries only the case's index, so Item values never pass through QTest's data
    // table.
    QTest::addColumn<int>("index");
    const std::vector<Case> cases = roundTripCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << static_cast<int>(i);
}

void TstQti::roundTrip()
{
    QFETCH(int, index);
    const Case c = roundTripCases().at(static_cast<std::size_t>(index));
    // The case must pass checkItem first, so a failure below lies with the writer or the reader,
    // not the case.
    QVERIFY(checkItem(c.input).empty());
    const QString zip = path(QStringLiteral("round-%1.zip").arg(index));
    // No progress callback is passed; roundTripPicture resolves the pictures.
    writeQtiPackage({c.input}, zip, {}, roundTripPicture);
    checkPackage(zip, 1);
    // checkPackage's failures only return from that helper, so the round trip stops here instead
    // of reading a faulty package.
    if (QTest::currentTestFailed())
        return;

    const ImportSet read = readQti(zip);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QVERIFY2(read.skipped.empty(), qPrintable(problems(read.skipped)));
    QCOMPARE(read.items.size(), std::size_t(1));
    // The expected item is given the bank addresses the reader gives its pictures.
    QCOMPARE(dump(read.items.front()), dump(withBankPictures(c.expected)));
    // The writer names item files items/item-N.xml counting from 1, and the reader reports that
    // path as where.
    QCOMPARE(read.items.front().where, QStringLiteral("items/item-1.xml"));
    // Each question of a grouped item is placed as the file plus 第N问 with its 1-based number, so
    // the last one carries the group's size.
    if (isGrouped(c.input.kind))
        QCOMPARE(read.items.front().questions.back().where,
                 QStringLiteral("items/item-1.xml 第%1问").arg(c.input.questions.size()));
}

void TstQti::wholeBankRoundTrip()
{
    // All cases in one package, chapters interleaved: the order of the items
    // and each one's chapter come back.
    std::vector<Item> items;
    std::vector<Item> expected;
    for (const Case &c : roundTripCases()) {
        items.push_back(c.input);
        expected.push_back(withBankPictures(c.expected));
    }
    // Each progress call is recorded, and returning true lets the write go on.
    std::vector<std::pair<qint64, qint64>> calls;
    const QString zip = path(QStringLiteral("bank.zip"));
    writeQtiPackage(
        items, zip,
        [&](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return true;
        },
        roundTripPicture);
    QVERIFY(!calls.empty());
    // The last call reports all items done out of all items.
    QCOMPARE(calls.back(), std::make_pair(qint64(items.size()), qint64(items.size())));
    checkPackage(zip, static_cast<qsizetype>(items.size()));
    if (QTest::currentTestFailed())
        return;
    const ImportSet read = readQti(zip);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(dumpAll(read.items), dumpAll(expected));
    // Each picture once, with the bytes the bank gave.
    QCOMPARE(read.pictures.size(), std::size_t(2));
    // Each picture is read once, in order of first use: ct-1.png, the PNG, comes in an earlier
    // case than a.png, the GIF.
    QCOMPARE(read.pictures[0].bytes, testpictures::png());
    QCOMPARE(read.pictures[1].bytes, testpictures::gif());
}

void TstQti::emptyPackageValidates()
{
    const QString zip = path(QStringLiteral("empty.zip"));
    // With no items the package is a manifest alone, which must still validate.
    writeQtiPackage({}, zip);
    checkPackage(zip, 0);
}

void TstQti::writerRefusesItemWithoutOptions()
{
    // A single-choice question without any options. where is set so that the error can name the
    // item.
    Item item = makeItem(ItemKind::Single, {u8("章")}, {question(u8("题干"), {}, QStringLiteral("A"))});
    item.where = u8("第7题");
    const QString zip = path(QStringLiteral("no-options.zip"));
    // The writer must throw ExchangeError naming the item and saying it has no options, and must
    // leave no file behind.
    try {
        writeQtiPackage({item}, zip);
        QFAIL("an item without options was written");
    } catch (const ExchangeError &e) {
        QVERIFY2(e.message().contains(u8("第7题")) && e.message().contains(u8("没有选项")), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(zip));
}

void TstQti::oddFragmentsValidate()
{
    // Fragments pieced together at random (with a fixed seed) from the markup
    // the bank and word processors produce, broken or not: every item written
    // validates, and what is read back is written and read again unchanged.
    static const char *const pieces[] = {
        "<p>", "</p>", "<div>", "</div>", "<br>", "<br/>", "<BR />", "<img src=a.png>", "<img>",
        "<img src=\"x.png\" width=\"100px\" height=50 alt=\"\">", "<b>", "</b>", "<i>", "</i>", "<u>", "</u>",
        "<sub>", "</sub>", "<sup>", "</sup>", "<span style='x'>", "</span>", "<font color=red>", "</font>",
        "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th colspan=2 rowspan=x>", "<tbody>", "</tbody>",
        "<thead>", "<tfoot>", "<caption>", "</caption>", "<ul>", "</ul>", "<ol>", "<li>", "</li>", "<blockquote>",
        "</blockquote>", "<h1>", "</h1>", "<hr>", "<a href='http://x?a=1&b=2'>", "<a>", "</a>", "<pre>", "</pre>",
        "<dl>", "<dt>", "<dd>", "<o:p>", "</o:p>", "<script>alert(1)</script>", "<style>p{}</style>", "<!-- c -->",
        "<!DOCTYPE html>", "<?php x ?>", "&nbsp;", "&nbsp", "&amp;", "&lt;", "&gt;", "&quot;", "&#0;", "&#x1F600;",
        "&#55296;", "&bogus;", "&", "<", ">", "< p>", "</>", "\"", "'", "文字", "text", " ", "\n", "\t", "\x01",
        "\xef\xbf\xbe", "<p class=\"a b\">", "<p class=''>", "<span class=zt-u>", "<center>", "</center>",
        "<input type=text>", "<em>", "</em>", "<strong>", "</strong>", "<q>", "</q>", "<code>", "</code>"};
    // A fixed seed makes every run build the same sixty items, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    const auto fragment = [&] {
        QString s;
        // bounded(1, 25) gives 1 to 24 pieces, and the trailing x keeps each fragment from being
        // only markup or blank.
        const int length = static_cast<int>(random.bounded(1, 25));
        for (int i = 0; i < length; ++i)
            s += u8(pieces[random.bounded(static_cast<quint32>(std::size(pieces)))]);
        return s + QStringLiteral("x");
    };
    std::vector<Item> items;
    // Sixty items cycle through the five kinds, twelve of each.
    for (int k = 0; k < 60; ++k) {
        const ItemKind kind = std::array{ItemKind::Single, ItemKind::Multiple, ItemKind::SharedOption, ItemKind::SharedStem,
                                         ItemKind::Case}[static_cast<std::size_t>(k % 5)];
        // Each item gets a two-level chapter of fragments and a type title. A group stem comes
        // only with grouped kinds, three shared options only with shared-option items, and a group
        // explanation only with grouped items at odd k.
        Item item = makeItem(kind, {fragment(), fragment()}, {}, isGrouped(kind) ? fragment() : QString(),
                             kind == ItemKind::SharedOption ? QStringList{fragment(), fragment(), fragment()} : QStringList(),
                             isGrouped(kind) && k % 2 ? fragment() : QString(), fragment());
        // Grouped kinds get two questions and the others one. The answers AC and B stay within the
        // three options or the three shared options, and every item whose k is divisible by 3 has
        // no explanation.
        for (int j = 0; j < (isGrouped(kind) ? 2 : 1); ++j)
            item.questions.push_back(question(fragment(), kind == ItemKind::SharedOption ? QStringList() : QStringList{fragment(), fragment(), fragment()},
                                              kind == ItemKind::Multiple ? QStringLiteral("AC") : QStringLiteral("B"),
                                              k % 3 ? fragment() : QString()));
        items.push_back(std::move(item));
    }
    const QString first = path(QStringLiteral("odd-1.zip"));
    writeQtiPackage(items, first);
    checkPackage(first, static_cast<qsizetype>(items.size()));
    if (QTest::currentTestFailed())
        return;

    // Only the second pass must be exact. The first read normalises the fragments, and what it
    // gives must then pass through the writer and reader again unchanged.
    const ImportSet once = readQti(first);
    QVERIFY(!once.items.empty());
    std::vector<Item> again = once.items;
    // where is cleared before writing again; the dumps compared below do not include it.
    for (Item &item : again)
        item.where.clear();
    const QString second = path(QStringLiteral("odd-2.zip"));
    writeQtiPackage(again, second);
    const ImportSet twice = readQti(second);
    QCOMPARE(twice.items.size(), once.items.size());
    QCOMPARE(dumpAll(twice.items), dumpAll(once.items));
}

void TstQti::foreignSingle()
{
    // The item file with its pictures in a folder beside it, as a toolkit
    // exports one item.
    const QString file = path(QStringLiteral("choice.xml"));
    // The item and its images folder sit side by side in m_dir, as a toolkit exports one item.
    writeBytes(file, kForeignSingle);
    QDir(m_dir.path()).mkpath(QStringLiteral("images"));
    writeBytes(path(QStringLiteral("images/sign.png")), testpictures::png());
    // The same GIF bytes with the header changed to GIF87a, stored under a .png name.
    writeBytes(path(QStringLiteral("images/map.png")), testpictures::gif().replace("GIF89a", "GIF87a"));
    // The sample itself is validated only when xmllint and the schemas are there.
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {file}).isEmpty(), "the sample itself is valid QTI");
    // The map is a GIF named .png: the item is refused, saying so.
    ImportSet read = readQti(file);
    // One bad picture refuses the whole item, and the refusal names the picture and both types.
    QVERIFY(read.items.empty());
    QCOMPARE(problems(read.refused), u8("choice.xml：图片“map.png”：名为PNG图片，内容却是GIF图片"));
    // A PNG with one byte appended is still a PNG but differs from sign.png, so it becomes a
    // second picture with its own address.
    QFile::remove(path(QStringLiteral("images/map.png")));
    writeBytes(path(QStringLiteral("images/map.png")), testpictures::png() + "2");
    read = readQti(file);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    // Pictures come in document order, sign.png first.
    QCOMPARE(read.pictures.size(), std::size_t(2));
    QCOMPARE(read.pictures[0].name, QStringLiteral("sign.png"));
    QCOMPARE(read.pictures[0].bytes, testpictures::png());
    // The chapter is the fixed import chapter plus the file's base name. The object becomes an img
    // with an empty alt, and the prompt is appended to the stem. ChoiceC's text loses its
    // surrounding whitespace, and ChoiceA becomes answer A.
    Item expected = makeItem(ItemKind::Single, {u8("导入"), QStringLiteral("choice")},
                             {question(QStringLiteral("<p>Look at the text in the picture.</p>"
                                                      "<p><img src=\"%1\" alt=\"NEVER LEAVE LUGGAGE UNATTENDED\"/></p>"
                                                      "<p><img src=\"%2\" alt=\"\"/></p>"
                                                      "What does it say?")
                                           .arg(testpictures::address(testpictures::png(), QStringLiteral("image/png")),
                                                testpictures::address(testpictures::png() + "2", QStringLiteral("image/png"))),
                                       {QStringLiteral("You must stay with your luggage at all times."),
                                        QStringLiteral("Do not let someone else look after your luggage."),
                                        QStringLiteral("Remember your luggage when you leave.")},
                                       QStringLiteral("A"))});
    QCOMPARE(dump(read.items.front()), dump(expected)); // no marks: no type title, kind from the cardinality
    QCOMPARE(read.items.front().where, QStringLiteral("choice.xml"));
}

void TstQti::formulasKept_data()
{
    // MathML as QTI tools write it (a prefix of its own, or its namespace as
    // the default) comes in as a formula the pages set, and goes out again
    // as MathML.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("stem");
    // Namespaced MathML is read into unprefixed math without its namespace, and the whitespace
    // between its elements is dropped.
    QTest::newRow("m: prefix")
        << u8("<p>Einstein: <m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\">\n  <m:mi>E</m:mi>\n  <m:mo>=</m:mo>\n  <m:mi>m</m:mi>"
              "<m:msup><m:mi>c</m:mi><m:mn>2</m:mn></m:msup></m:math></p>\n")
        << u8("<p>Einstein: <math><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></math></p>");
    // A default namespace is dropped too, while other attributes such as display stay.
    QTest::newRow("default namespace")
        << u8("<p>掷骰子得6点的概率是<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"><mfrac><mn>1</mn><mn>6</mn></mfrac></math></p>\n")
        << u8("<p>掷骰子得6点的概率是<math display=\"inline\"><mfrac><mn>1</mn><mn>6</mn></mfrac></math></p>");
}

void TstQti::formulasKept()
{
    QFETCH(QString, body);
    QFETCH(QString, stem);
    // The row's body replaces everything from the picture paragraph up to the interaction, and the
    // prompt is removed, so the stem is the first paragraph followed by the body.
    QByteArray item(kForeignSingle);
    const qsizetype from = item.indexOf("    <p><img");
    const qsizetype to = item.indexOf("    <choiceInteraction");
    item.replace(from, to - from, body.toUtf8());
    item.replace("<prompt>What does it say?</prompt>", "");
    // The first paragraph lies before the replaced span and stays in the stem.
    stem.prepend(QStringLiteral("<p>Look at the text in the picture.</p>"));
    const QString file = path(QStringLiteral("formula.xml"));
    writeBytes(file, item);
    const ImportSet read = readQti(file);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(read.items.front().questions.front().stem, stem);

    // Out as MathML in its namespace (valid QTI), and in again the same.
    const QString zip = path(QStringLiteral("formula.zip"));
    writeQtiPackage(read.items, zip);
    checkPackage(zip, 1);
    if (QTest::currentTestFailed())
        return;
    ZipReader package(zip);
    // On the way out the formula gets the m: prefix with its namespace declared.
    QVERIFY(package.read(QStringLiteral("items/item-1.xml")).contains("<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\""));
    const ImportSet again = readQti(zip);
    QCOMPARE(again.items.size(), std::size_t(1));
    // Read again, the stem equals the first read.
    QCOMPARE(again.items.front().questions.front().stem, stem);
}

void TstQti::packagePictures_data()
{
    // What the item's body shows, the file the package holds for it, and
    // what becomes of the item: taken ("" with the picture's address in its
    // stem), refused or skipped, with what the report says.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mime");    // taken: the picture's type
    QTest::addColumn<QString>("refused"); // or the reason it is refused
    QTest::addColumn<QString>("skipped"); // or skipped
    const QByteArray png = testpictures::png();
    const QByteArray svg = testpictures::svg();
    const QString none;
    // src images/x.png resolves against the item's folder, items/.
    QTest::newRow("png beside the item") << u8("<p><img src=\"images/x.png\" alt=\"x\"/></p>") << u8("items/images/x.png") << png
                                         << u8("image/png") << none << none;
    // ../ climbs from items/ to the package root and %20 is decoded, so the source names the
    // member shared/a b.gif.
    QTest::newRow("gif in a shared folder") << u8("<img src=\"../shared/a%20b.gif\"/>") << u8("shared/a b.gif") << testpictures::gif()
                                            << u8("image/gif") << none << none;
    // An object with an image type is taken as a picture, resolved against items/.
    QTest::newRow("svg as an object") << u8("<object type=\"image/svg+xml\" data=\"fig.svg\">fig</object>") << u8("items/fig.svg")
                                      << svg << u8("image/svg+xml") << none << none;
    // Eight bytes starting with the JPEG signature are enough for the type check.
    QTest::newRow("jpeg named .jpeg") << u8("<img src=\"p.jpeg\"/>") << u8("items/p.jpeg") << QByteArray("\xFF\xD8\xFF\xE0rest", 8)
                                      << u8("image/jpeg") << none << none;
    // The picture comes from the data address alone; the member is an unrelated text file the item
    // never names.
    QTest::newRow("png as a data address") << u8("<img src=\"data:image/png;base64,%1\"/>").arg(QString::fromLatin1(png.toBase64()))
                                           << u8("items/unused.txt") << png << u8("image/png") << none << none;
    // The source names no member, so the item is refused.
    QTest::newRow("missing") << u8("<img src=\"images/none.png\"/>") << u8("items/images/x.png") << png << none
                             << u8("图片“images/none.png”在内容包里不存在") << none;
    // An absolute web address is not in the package, so the item is refused.
    QTest::newRow("on the web") << u8("<img src=\"http://example.org/x.png\"/>") << u8("items/x.png") << png << none
                                << u8("图片“http://example.org/x.png”不在内容包里，显示不出来") << none;
    // The content is checked against the type the name claims.
    QTest::newRow("text named .png") << u8("<img src=\"x.png\"/>") << u8("items/x.png") << QByteArray("not a picture") << none
                                     << u8("图片“x.png”：名为PNG图片，内容却不是图片") << none;
    // An SVG is refused for a script element or for an onload attribute, each with its own
    // wording.
    QTest::newRow("svg with script") << u8("<img src=\"s.svg\"/>") << u8("items/s.svg")
                                     << QByteArray(svg).replace("</svg>", "<script>alert(1)</script></svg>") << none
                                     << u8("图片“s.svg”：SVG图片里含有脚本或网页内容（<script>），不予导入") << none;
    QTest::newRow("svg with onload") << u8("<img src=\"s.svg\"/>") << u8("items/s.svg")
                                     << QByteArray(svg).replace("<svg ", "<svg onload=\"alert(1)\" ") << none
                                     << u8("图片“s.svg”：SVG图片里含有脚本（onload属性），不予导入") << none;
    // 9 MiB of zeros after the PNG take it over the 8 MB limit, and the report gives the size to
    // one decimal.
    QTest::newRow("too large") << u8("<img src=\"big.png\"/>") << u8("items/big.png")
                               << png + QByteArray(9 * 1024 * 1024, '\0') << none
                               << u8("图片“big.png”：图片有9.0 MB，超过了8 MB的上限，请缩小后再导入") << none;
    // Web pages, sounds and BMP pictures are skipped rather than refused: the item is left out
    // with the kind of content named.
    QTest::newRow("web page object") << u8("<object type=\"text/html\" data=\"shared/x.html\">passage</object>")
                                     << u8("shared/x.html") << QByteArray("<p>passage</p>") << none << none
                                     << u8("含有本程序显示不了的网页“shared/x.html”，未导入");
    QTest::newRow("sound") << u8("<object type=\"audio/mpeg\" data=\"a.mp3\"/>") << u8("items/a.mp3") << QByteArray("ID3")
                           << none << none << u8("含有本程序显示不了的音频“a.mp3”，未导入");
    QTest::newRow("bitmap") << u8("<img src=\"x.bmp\"/>") << u8("items/x.bmp") << QByteArray("BM") << none << none
                            << u8("含有本程序显示不了的图片“x.bmp”（只能显示PNG、JPEG、GIF、SVG图片），未导入");
}

void TstQti::packagePictures()
{
    QFETCH(QString, body);
    QFETCH(QString, member);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mime);
    QFETCH(QString, refused);
    QFETCH(QString, skipped);
    QByteArray item(kForeignSingle);
    const qsizetype from = item.indexOf("    <p><img");
    const qsizetype to = item.indexOf("    <choiceInteraction");
    item.replace(from, to - from, body.toUtf8());
    // The zip is named after the data tag so that rows do not overwrite one another.
    const QString zip = path(QStringLiteral("pictures-%1.zip").arg(QTest::currentDataTag()));
    {
        ZipWriter w(zip);
        w.add(QStringLiteral("imsmanifest.xml"), manifestFor({QStringLiteral("items/q.xml")}));
        // The item is stored as items/q.xml, so relative sources resolve against items/.
        w.add(QStringLiteral("items/q.xml"), item);
        w.add(member, bytes);
        w.close();
    }
    const ImportSet read = readQti(zip);
    // Each problem is prefixed with the item's path, and an empty expectation means no problem at
    // all.
    QCOMPARE(problems(read.refused), refused.isEmpty() ? QString() : QStringLiteral("items/q.xml：") + refused);
    QCOMPARE(problems(read.skipped), skipped.isEmpty() ? QString() : QStringLiteral("items/q.xml：") + skipped);
    // An empty mime means the picture is not taken: neither the item nor any picture comes in.
    if (mime.isEmpty()) {
        QVERIFY(read.items.empty());
        QVERIFY(read.pictures.empty());
        return;
    }
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(read.pictures.size(), std::size_t(1));
    QCOMPARE(read.pictures.front().bytes, bytes);
    QCOMPARE(read.pictures.front().mime, mime);
    // A picture from a data address has no file name and gets picture.png; one from a member keeps
    // its file name.
    QCOMPARE(read.pictures.front().name, body.contains(u"data:") ? QStringLiteral("picture.png") : member.section(u'/', -1));
    // The stem refers to the picture by the address its bytes and type give.
    QVERIFY2(read.items.front().questions.front().stem.contains(QStringLiteral("src=\"") + testpictures::address(bytes, mime) + u'"'),
             qPrintable(read.items.front().questions.front().stem));
}

void TstQti::foreignMultipleWithFeedback()
{
    const QString file = path(QStringLiteral("water.xml"));
    writeBytes(file, kForeignMultiple);
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {file}).isEmpty(), "the sample itself is valid QTI");
    const ImportSet read = readQti(file);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    const Item &item = read.items.front();
    // The kind comes from the cardinality.
    QCOMPARE(item.kind, ItemKind::Multiple);
    const Question &q = item.questions.front();
    QCOMPARE(q.answer, QStringLiteral("AD")); // O and H, in the choices' order
    // The options keep the file's order even though shuffle is true.
    QCOMPARE(q.options, (QStringList{QStringLiteral("Hydrogen"), QStringLiteral("Helium"), QStringLiteral("Carbon"),
                                     QStringLiteral("Oxygen"), QStringLiteral("Nitrogen"), QStringLiteral("Chlorine")}));
    // The choice's inline feedback and the modal feedback, in document order.
    QCOMPARE(q.explain, u8("（水里有氧）<p>水由<b>氢</b>和氧组成：H<sub>2</sub>O。</p>"));
    // No item-level explanation is made; the feedback belongs to the question.
    QVERIFY(item.explain.isNull());
}

void TstQti::foreignGroups()
{
    const QString sharedStem = path(QStringLiteral("group-single.xml"));
    writeBytes(sharedStem, foreignGroup("single"));
    const QString caseFile = path(QStringLiteral("group-multiple.xml"));
    writeBytes(caseFile, foreignGroup("multiple"));
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {sharedStem, caseFile}).isEmpty(), "the samples are valid QTI");

    // With both responses single the file reads as a SharedStem item.
    ImportSet read = readQti(sharedStem);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    // The div is the group stem and the paragraph between the interactions starts the second
    // question's stem. The feedbackBlock becomes the group explanation, and there is no type
    // title.
    Item expected = makeItem(ItemKind::SharedStem, {u8("导入"), QStringLiteral("group-single")},
                             {question(u8("最可能的诊断是"), {u8("上感"), u8("肺炎")}, QStringLiteral("B")),
                              question(u8("<p>胸片示右下肺片影。</p>首选"), {u8("抗生素"), u8("激素")}, QStringLiteral("A"))},
                             u8("<div><p>患者，女，30岁，发热3天。</p></div>"), {}, u8("<p>共用解析</p>"));
    QCOMPARE(dump(read.items.front()), dump(expected));
    // The second question is placed as the file plus 第2问.
    QCOMPARE(read.items.front().questions[1].where, u8("group-single.xml 第2问"));

    read = readQti(caseFile);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    // With the second response multiple, the same file reads as a Case item; only the kind and the
    // chapter change.
    expected.kind = ItemKind::Case;
    expected.chapter = QStringList{u8("导入"), QStringLiteral("group-multiple")};
    QCOMPARE(dump(read.items.front()), dump(expected));
}

void TstQti::foreignSkippedAndRefused()
{
    const QString textEntry = path(QStringLiteral("item-3.xml"));
    writeBytes(textEntry, kForeignTextEntry);
    const QString noChoice = path(QStringLiteral("item-4.xml"));
    writeBytes(noChoice, kForeignNoChoice);
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {textEntry, noChoice}).isEmpty(), "the samples are valid QTI");

    // The text-entry item is skipped rather than refused, and the reason names the interaction.
    ImportSet read = readQti(textEntry);
    QVERIFY(read.items.empty());
    QVERIFY(read.refused.empty());
    QCOMPARE(read.skipped.size(), std::size_t(1));
    QCOMPARE(read.skipped.front().where, QStringLiteral("item-3.xml"));
    QCOMPARE(read.skipped.front().what, u8("textEntryInteraction，不是选择题，未导入"));

    // The item is refused, and the reason names ChoiceZ as no option of this question.
    read = readQti(noChoice);
    QVERIFY(read.items.empty());
    QVERIFY(read.skipped.empty());
    QCOMPARE(read.refused.size(), std::size_t(1));
    QCOMPARE(read.refused.front().where, QStringLiteral("item-4.xml"));
    QVERIFY2(read.refused.front().what.contains(QStringLiteral("ChoiceZ")) && read.refused.front().what.contains(u8("不是这一问的选项")),
             qPrintable(read.refused.front().what));
}

// Feedback written for the right and the wrong answers: the explanation is
// what the candidate who answers right is shown, never the wrong answers'
// texts joined to it.
void TstQti::feedbackForTheRightAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("explain");
    // The processing sets FEEDBACK to correct or incorrect, and only the feedback for correct is
    // kept.
    QTest::newRow("modal correct and incorrect")
        << feedbackItem(kCorrectIncorrect,
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"correct\" showHide=\"show\">"
                        "<p>正确。头孢曲松属第三代头孢菌素。</p></modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"incorrect\" showHide=\"show\">"
                        "<p>错误，请复习β-内酰胺类。</p></modalFeedback>\n")
        << u8("<p>正确。头孢曲松属第三代头孢菌素。</p>");
    // FEEDBACK takes the choice itself, so the modal feedback for B, the right answer, is kept.
    QTest::newRow("modal per choice")
        << feedbackItem(kChoiceTaken,
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"A\" showHide=\"show\">阿莫西林是青霉素类</modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"B\" showHide=\"show\">头孢曲松是第三代头孢</modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"C\" showHide=\"show\">红霉素是大环内酯类</modalFeedback>\n")
        << u8("头孢曲松是第三代头孢");
    // The feedbackInline inside choice B is kept and the others are dropped.
    QTest::newRow("inline in each choice") << feedbackItem(kChoiceTaken, "", true) << u8("对，头孢曲松是第三代头孢");
    // The incorrect feedback and the correct one hidden when FEEDBACK is correct are dropped, and
    // the shown correct one is kept. Feedback on another outcome is joined after it in document
    // order.
    QTest::newRow("general and per outcome")
        << feedbackItem(kCorrectIncorrect,
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"incorrect\" showHide=\"show\">再想想。</modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"correct\" showHide=\"hide\">不对哦。</modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"correct\" showHide=\"show\">答对了。</modalFeedback>\n"
                        "  <modalFeedback outcomeIdentifier=\"COMPLETION_STATUS\" identifier=\"completed\" showHide=\"show\">"
                        "<p>头孢曲松为第三代头孢菌素。</p></modalFeedback>\n")
        << u8("答对了。<p>头孢曲松为第三代头孢菌素。</p>");
}

void TstQti::feedbackForTheRightAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, explain);
    const QString file = path(QStringLiteral("feedback.xml"));
    writeBytes(file, bytes);
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {file}).isEmpty(), "the sample itself is valid QTI");
    const ImportSet read = readQti(file);
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.items.size(), std::size_t(1));
    const Question &q = read.items.front().questions.front();
    // B is the second choice, so the answer letter is B.
    QCOMPARE(q.answer, QStringLiteral("B"));
    QCOMPARE(q.explain, explain);
}

// Items whose numbers are drawn for each attempt, and items that change
// from one step to the next, have no one page: skipped with their reason,
// not read as a choice whose options are variable names, nor refused as
// having no stem.
void TstQti::templatedAndAdaptiveItemsSkipped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Template variables draw new numbers for each attempt, and the skip reason must name
    // templateDeclaration.
    QTest::newRow("templated") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"dose\" title=\"Dose\"\n"
        "    adaptive=\"false\" timeDependent=\"false\">\n"
        "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
        "    <correctResponse><value>RIGHT</value></correctResponse>\n"
        "  </responseDeclaration>\n"
        "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\"/>\n"
        "  <templateDeclaration identifier=\"WEIGHT\" cardinality=\"single\" baseType=\"integer\" paramVariable=\"false\" mathVariable=\"true\"/>\n"
        "  <templateDeclaration identifier=\"DOSE\" cardinality=\"single\" baseType=\"integer\" paramVariable=\"false\" mathVariable=\"true\"/>\n"
        "  <templateProcessing>\n"
        "    <setTemplateValue identifier=\"WEIGHT\"><randomInteger min=\"40\" max=\"90\"/></setTemplateValue>\n"
        "    <setTemplateValue identifier=\"DOSE\"><product><variable identifier=\"WEIGHT\"/><baseValue baseType=\"integer\">15</baseValue></product></setTemplateValue>\n"
        "  </templateProcessing>\n"
        "  <itemBody>\n"
        "    <p>Weight <printedVariable identifier=\"WEIGHT\"/> kg, 15 mg/kg: the dose?</p>\n"
        "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\" maxChoices=\"1\">\n"
        "      <simpleChoice identifier=\"RIGHT\"><printedVariable identifier=\"DOSE\"/> mg</simpleChoice>\n"
        "      <simpleChoice identifier=\"WRONG\"><printedVariable identifier=\"WEIGHT\"/> mg</simpleChoice>\n"
        "    </choiceInteraction>\n"
        "  </itemBody>\n"
        "  <responseProcessing template=\"http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct\"/>\n"
        "</assessmentItem>\n")
        << QStringLiteral("templateDeclaration");
    // adaptive="true" makes the item change between steps, and the reason must name adaptive.
    QTest::newRow("adaptive") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"steps\" title=\"Steps\"\n"
        "    adaptive=\"true\" timeDependent=\"false\">\n"
        "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">\n"
        "    <correctResponse><value>B</value></correctResponse>\n"
        "  </responseDeclaration>\n"
        "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\"/>\n"
        "  <outcomeDeclaration identifier=\"STEP\" cardinality=\"single\" baseType=\"identifier\"/>\n"
        "  <outcomeDeclaration identifier=\"completionStatus\" cardinality=\"single\" baseType=\"identifier\"/>\n"
        "  <itemBody>\n"
        "    <feedbackBlock outcomeIdentifier=\"STEP\" identifier=\"ONE\" showHide=\"show\"><p>Step one of two.</p></feedbackBlock>\n"
        "    <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">\n"
        "      <simpleChoice identifier=\"A\">A</simpleChoice>\n"
        "      <simpleChoice identifier=\"B\">B</simpleChoice>\n"
        "    </choiceInteraction>\n"
        "  </itemBody>\n"
        "  <responseProcessing>\n"
        "    <setOutcomeValue identifier=\"completionStatus\"><baseValue baseType=\"identifier\">completed</baseValue></setOutcomeValue>\n"
        "  </responseProcessing>\n"
        "</assessmentItem>\n")
        << QStringLiteral("adaptive");
}

void TstQti::templatedAndAdaptiveItemsSkipped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("varying.xml"));
    writeBytes(file, bytes);
    if (!xmllint().isEmpty())
        QVERIFY2(validate(schemaPath("qtiv2p1/imsqti_v2p1.xsd"), {file}).isEmpty(), "the sample itself is valid QTI");
    const ImportSet read = readQti(file);
    QVERIFY(read.items.empty());
    QVERIFY2(read.refused.empty(), qPrintable(problems(read.refused)));
    QCOMPARE(read.skipped.size(), std::size_t(1));
    QCOMPARE(read.skipped.front().where, QStringLiteral("varying.xml"));
    // The reason names the construct and uses the unsupported wording.
    QVERIFY2(read.skipped.front().what.contains(reason) && read.skipped.front().what.contains(u8("不支持")),
             qPrintable(read.skipped.front().what));
}

void TstQti::foreignPackage()
{
    // Items in folders (one with a space in its name), chapters from the
    // organization, an item outside it, a test resource that is no item, and
    // the unsound and foreign kinds sorted out.
    const QString organization = u8("<organization identifier=\"O1\"><title>整套</title>\n"
    "          <item identifier=\"C1\"><title>药理学</title>\n"
    "            <item identifier=\"C2\"><title>抗生素</title><item identifier=\"I1\" identifierref=\"R1\"><title>1</title></item></item>\n"
    "            <item identifier=\"I3\" identifierref=\"R3\"/>\n"
    "          </item></organization>");
    // The hrefs are percent-encoded: choice%201.xml names the member items/choice 1.xml. Only R1
    // and R3 appear in the organization.
    QByteArray manifest = manifestFor({QStringLiteral("items/choice%201.xml"), QStringLiteral("items/water.xml"),
                                       QStringLiteral("items/text.xml"), QStringLiteral("items/broken.xml")},
                                      organization);
    // A test resource is appended; it is no item and is neither read nor reported.
    manifest.replace("</resources>", "<resource identifier=\"T\" type=\"imsqti_test_xmlv2p1\" href=\"test.xml\"><file href=\"test.xml\"/></resource></resources>");
    const QString zip = path(QStringLiteral("foreign.zip"));
    {
        ZipWriter w(zip);
        w.add(QStringLiteral("imsmanifest.xml"), manifest);
        w.add(QStringLiteral("items/choice 1.xml"), kForeignSingle);
        w.add(QStringLiteral("items/images/sign.png"), testpictures::png());
        w.add(QStringLiteral("items/images/map.png"), testpictures::png());
        w.add(QStringLiteral("items/water.xml"), kForeignMultiple);
        w.add(QStringLiteral("items/text.xml"), kForeignTextEntry);
        w.add(QStringLiteral("items/broken.xml"), kForeignNoChoice);
        w.add(QStringLiteral("test.xml"), "<assessmentTest/>");
        w.close();
    }
    const ImportSet read = readQti(zip);
    // Only the choice and water items come in, since text.xml is skipped and broken.xml refused.
    QCOMPARE(read.items.size(), std::size_t(2));
    // The chapter is the titles of the organization items enclosing I1; the organization's own
    // title is not part of it.
    QCOMPARE(read.items[0].chapter, (QStringList{u8("药理学"), u8("抗生素")}));
    QCOMPARE(read.items[0].where, QStringLiteral("items/choice 1.xml"));
    QCOMPARE(read.items[1].chapter, (QStringList{u8("导入"), QStringLiteral("foreign")})); // not in the organization
    QCOMPARE(read.items[1].kind, ItemKind::Multiple);
    // I3 points at R3, text.xml, and being in the organization does not stop the skip.
    QCOMPARE(problems(read.skipped), u8("items/text.xml：textEntryInteraction，不是选择题，未导入"));
    QCOMPARE(read.refused.size(), std::size_t(1));
    QCOMPARE(read.refused.front().where, QStringLiteral("items/broken.xml"));
}

void TstQti::hostile_data()
{
    // Each row's bytes are written under its name. readQti must then throw ExchangeError whose
    // message contains the expected part and the file name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // a part of the error's message

    QTest::newRow("not a zip") << QStringLiteral("bank.zip") << QByteArray("this is no zip archive\n") << u8("不是zip");
    // For an empty file the message need only name the file.
    QTest::newRow("empty file") << QStringLiteral("empty.zip") << QByteArray() << QStringLiteral("empty.zip");
    QTest::newRow("not xml") << QStringLiteral("item.xml") << QByteArray("\x00\x01 binary", 9) << u8("不是格式正确的XML");
    // Well-formed XML whose root is not assessmentItem; the message names what was expected.
    QTest::newRow("not an item") << QStringLiteral("quiz.xml") << QByteArray("<quiz><question/></quiz>") << QStringLiteral("assessmentItem");
    // A manifest on its own is refused with a request to choose the whole zip.
    QTest::newRow("a manifest alone") << QStringLiteral("imsmanifest.xml") << manifestFor({QStringLiteral("a.xml")}) << u8("请选择整个zip内容包");
    // The first 300 bytes of an item, cut off mid-document.
    QTest::newRow("unclosed") << QStringLiteral("open.xml") << tinyItem(QStringLiteral("x")).left(300) << u8("不是格式正确的XML");

    // A zip without a manifest.
    QTemporaryDir dir;
    // The zip is built in a directory local to this function, and its bytes are read into the row
    // before the directory goes away at return.
    const QString noManifest = dir.filePath(QStringLiteral("n.zip"));
    {
        ZipWriter w(noManifest);
        w.add(QStringLiteral("items/a.xml"), tinyItem(QStringLiteral("x")));
        w.close();
    }
    QFile nm(noManifest);
    QVERIFY(nm.open(QIODevice::ReadOnly));
    QTest::newRow("no manifest") << QStringLiteral("nomanifest.zip") << nm.readAll() << u8("不是QTI内容包（缺少imsmanifest.xml）");

    // A package of ours cut in half.
    const QString whole = dir.filePath(QStringLiteral("whole.zip"));
    std::vector<Item> items;
    for (const Case &c : roundTripCases())
        items.push_back(c.input);
    // A package of every round-trip case; cutting it in half removes the zip's central directory
    // at its end.
    writeQtiPackage(items, whole);
    QFile wf(whole);
    QVERIFY(wf.open(QIODevice::ReadOnly));
    const QByteArray all = wf.readAll();
    QTest::newRow("truncated zip") << QStringLiteral("truncated.zip") << all.left(all.size() / 2) << QStringLiteral("truncated.zip");

    // A manifest with a document type declaration.
    const QString dtdManifest = dir.filePath(QStringLiteral("d.zip"));
    {
        ZipWriter w(dtdManifest);
        QByteArray m = manifestFor({QStringLiteral("a.xml")});
        // An internal DTD declaring an entity; the manifest is refused for its DOCTYPE alone.
        m.replace("<manifest", "<!DOCTYPE manifest [<!ENTITY e \"x\">]>\n<manifest");
        w.add(QStringLiteral("imsmanifest.xml"), m);
        w.add(QStringLiteral("a.xml"), tinyItem(QStringLiteral("x")));
        w.close();
    }
    QFile dm(dtdManifest);
    QVERIFY(dm.open(QIODevice::ReadOnly));
    QTest::newRow("manifest with doctype") << QStringLiteral("dtd.zip") << dm.readAll() << QStringLiteral("DOCTYPE");
}

void TstQti::hostile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The hostile- prefix keeps these names apart from other files in m_dir.
    const QString file = path(QStringLiteral("hostile-") + name);
    writeBytes(file, bytes);
    try {
        const ImportSet read = readQti(file);
        // Any read that succeeds fails the row, reporting how many items it got.
        QFAIL(qPrintable(QStringLiteral("read without an error: %1 items").arg(read.items.size())));
    } catch (const ExchangeError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QFileInfo(file).fileName()), qPrintable(e.message()));
    }
}

void TstQti::doctypeEntityNeverRead()
{
    // A marker file whose text must never reach an error message or an item.
    const QString secret = path(QStringLiteral("secret.txt"));
    writeBytes(secret, "SECRET-CONTENT-42");
    const QByteArray doctype = QStringLiteral("\n<!DOCTYPE assessmentItem [<!ENTITY xxe SYSTEM \"file://%1\">]>").arg(secret).toUtf8();
    const QByteArray hostileItem = tinyItem(QStringLiteral("&xxe;"), doctype.constData());

    // A single item file: an error naming it.
    const QString file = path(QStringLiteral("xxe-item.xml"));
    writeBytes(file, hostileItem);
    try {
        // A lone item file with a DOCTYPE is an error naming the file and DOCTYPE, and the message
        // never carries the marker text.
        readQti(file);
        QFAIL("an item with a DOCTYPE was read");
    } catch (const ExchangeError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("xxe-item.xml")) && e.message().contains(QStringLiteral("DOCTYPE")), qPrintable(e.message()));
        QVERIFY(!e.message().contains(QStringLiteral("SECRET-CONTENT-42")));
    }

    // In a package: that item refused, the others read.
    const QString zip = path(QStringLiteral("xxe.zip"));
    {
        ZipWriter w(zip);
        w.add(QStringLiteral("imsmanifest.xml"), manifestFor({QStringLiteral("a.xml"), QStringLiteral("evil.xml")}));
        w.add(QStringLiteral("a.xml"), tinyItem(u8("正常的题")));
        w.add(QStringLiteral("evil.xml"), hostileItem);
        w.close();
    }
    // Inside a package the same item is refused on its own, and the sound item is still read.
    const ImportSet read = readQti(zip);
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(read.items.front().questions.front().stem, u8("正常的题"));
    QCOMPARE(read.refused.size(), std::size_t(1));
    QCOMPARE(read.refused.front().where, QStringLiteral("evil.xml"));
    QVERIFY2(read.refused.front().what.contains(QStringLiteral("DOCTYPE")), qPrintable(read.refused.front().what));
    // No item read carries the marker text.
    for (const Item &item : read.items)
        QVERIFY(!dump(item).contains(QStringLiteral("SECRET-CONTENT-42")));
}

void TstQti::hostileMembers()
{
    // Hrefs that leave the package or name nothing, and a broken member: each
    // refused on its own; the sound item still read.
    const QString zip = path(QStringLiteral("members.zip"));
    {
        ZipWriter w(zip);
        w.add(QStringLiteral("imsmanifest.xml"),
              manifestFor({QStringLiteral("../outside.xml"), QStringLiteral("items/../../x.xml"), QStringLiteral("/etc/passwd"),
                           QStringLiteral("file:///etc/passwd"), QStringLiteral("missing.xml"), QStringLiteral("bad.xml"),
                           QStringLiteral("./items/./ok.xml")}));
        w.add(QStringLiteral("bad.xml"), "<assessmentItem><itemBody>");
        w.add(QStringLiteral("items/ok.xml"), tinyItem(u8("好题")));
        // A member really stored as ../outside.xml; the href naming it must still be refused, not
        // read.
        w.add(QStringLiteral("../outside.xml"), tinyItem(u8("越界")));
        w.close();
    }
    const ImportSet read = readQti(zip);
    QCOMPARE(read.items.size(), std::size_t(1));
    QCOMPARE(read.items.front().questions.front().stem, u8("好题"));
    // where is the normalised path, not the href as written.
    QCOMPARE(read.items.front().where, QStringLiteral("items/ok.xml"));
    // Six items are refused: the four outside the package, missing.xml and bad.xml.
    QCOMPARE(read.refused.size(), std::size_t(6));
    const QString all = problems(read.refused);
    QCOMPARE(all.count(u8("指向内容包之外")), 4);
    QVERIFY2(all.contains(u8("missing.xml：清单列出的这个文件在内容包里不存在")), qPrintable(all));
    QVERIFY2(all.contains(u8("bad.xml：")) && all.contains(u8("不是格式正确的XML")), qPrintable(all));
    // The stored ../outside.xml was never read, since its stem text appears nowhere.
    QVERIFY(!all.contains(u8("越界")));
}

void TstQti::deepNesting()
{
    // Thousands of nested elements: refused, not recursed into until the stack ends.
    QString stem;
    // 20000 spans nested around one x.
    for (int i = 0; i < 20000; ++i)
        stem += QStringLiteral("<span>");
    stem += QStringLiteral("x");
    for (int i = 0; i < 20000; ++i)
        stem += QStringLiteral("</span>");
    const QString file = path(QStringLiteral("deep.xml"));
    writeBytes(file, tinyItem(stem));
    // The strict reader of a single file throws an error naming it.
    try {
        readQti(file);
        QFAIL("a deeply nested item was read");
    } catch (const ExchangeError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("deep.xml")), qPrintable(e.message()));
    }

    // Written: the tolerant reader keeps the nesting bounded too.
    Item item = makeItem(ItemKind::Single, {u8("章")}, {question(stem.replace(QStringLiteral("span"), QStringLiteral("b")), {u8("甲"), u8("乙")}, QStringLiteral("A"))});
    // The same depth, with the spans renamed in place to b, goes through the writer, and the
    // package it writes reads back with the x kept.
    const QString zip = path(QStringLiteral("deep.zip"));
    writeQtiPackage({item}, zip);
    const ImportSet read = readQti(zip);
    QCOMPARE(read.items.size(), std::size_t(1));
    QVERIFY(read.items.front().questions.front().stem.contains(QLatin1Char('x')));
}

void TstQti::progressAndCancel()
{
    std::vector<Item> items;
    for (const Case &c : roundTripCases())
        items.push_back(c.input);
    const QString zip = path(QStringLiteral("progress.zip"));
    // A package of every round-trip case, to be read with a callback.
    writeQtiPackage(items, zip);

    std::vector<std::pair<qint64, qint64>> calls;
    readQti(zip, [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });
    // Reading reports once before the first item and once per item: n + 1 calls, from (0, n) to
    // (n, n).
    QCOMPARE(calls.size(), items.size() + 1);
    QCOMPARE(calls.front(), std::make_pair(qint64(0), qint64(items.size())));
    QCOMPARE(calls.back(), std::make_pair(qint64(items.size()), qint64(items.size())));

    // A callback that returns false once done reaches 2 cancels the read, which throws Cancelled.
    QVERIFY_THROWS_EXCEPTION(Cancelled, readQti(zip, [](qint64 done, qint64) { return done < 2; }));
    const QString cancelled = path(QStringLiteral("cancelled.zip"));
    // The writer is cancelled the same way and also throws Cancelled.
    QVERIFY_THROWS_EXCEPTION(Cancelled, writeQtiPackage(items, cancelled, [](qint64 done, qint64) { return done < 2; }));
    // A cancelled write leaves no file behind.
    QVERIFY(!QFile::exists(cancelled));
}

QTEST_GUILESS_MAIN(TstQti)
#include "tst_qti.moc"
