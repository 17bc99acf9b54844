// The page text, byte for byte, and the plain rules of the browser layer
// (served bytes, command addresses, navigation kinds, script literals).

#include "pages/PageScheme.h"
#include "pages/PageTemplate.h"
#include "pages/PageView.h"

#include <QtTest>

using namespace pages;

namespace {

// Every head in these tests is built for this folder, so the base element expected in the head
// test is the file URL of this same path, ending in a slash.
const QString kFolder = QStringLiteral("/home/kaosheng/zhitu/");

// The head must start with this doctype character for character; a single difference in spacing or
// quoting fails the head comparison.
QString doctype()
{
    return QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
}

// The meta, title and exam capture pieces are matched verbatim. The capture statement is also
// counted and removed as a whole string in the exam comparison, so it must match the head's text
// exactly.
const QString kMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />");
const QString kTitle = QStringLiteral("<title>无标题文档</title>");
const QString kExamCapture =
    QStringLiteral("document.getElementById(\"useranswer_\" + problemId).setAttribute(\"value\",client_answer);");

// The rules are joined with no separator inside one style element. Only the practice head carries
// them; the exam head has no style element at all.
QStringList styleRules()
{
    return {
        QStringLiteral(".button{ width:85px; height:26px; line-height:23px; color:#FFFFFF; background-color:#21AFF3;  "
                       "border: 1px solid #0F99DB; cursor:pointer;}"),
        QStringLiteral(".button:hover{background-color:#4EBFF5;  border: 1px solid #0F99DB; }"),
        QStringLiteral(".wk{background-color:#FFFFFF; padding:10px; border: 1px solid #92B4CF; "
                       "margin-bottom:10px;overflow:hidden; }"),
        QStringLiteral(".wk:hover{ background-color:#CCE7F5;}"),
    };
}

// The statements of each script function as the page format lists them,
// headed by the function's signature; the code between them may only be
// whitespace and the braces that group them.
struct FunctionText {
    // Used only to name the data rows. The function is found in the script by its first statement,
    // the signature.
    QString name;
    // The first entry is the signature line. The rest must occur in this order in the function's
    // text, each after the end of the one before.
    QStringList statements;
};

// Shared tail of selectAnswer and selectCheckboxAnswer. The result element gets "right" only when
// the client answer strictly equals the stored right answer and is defined; otherwise it gets
// "error".
QStringList verdictStatements()
{
    return {
        QStringLiteral("right_answer = document.getElementById(\"answer_result_\" + problemId).getAttribute(\"value\") ;"),
        QStringLiteral("if (client_answer===right_answer && typeof(client_answer) != \"undefined\")"),
        QStringLiteral("{document.getElementById(\"result_\" + problemId).setAttribute(\"value\",\"right\");}"),
        QStringLiteral("else"),
        QStringLiteral("{document.getElementById(\"result_\" + problemId).setAttribute(\"value\",\"error\");}"),
    };
}

// Shared opening of selectAnswer and selectCheckboxAnswer. The question id is the second
// "_"-separated part of the element's name, so a name "answer_12" gives problemId "12".
QStringList declarations()
{
    return {
        QStringLiteral("var arrayTemp= obj.name.split(\"_\");"),
        QStringLiteral("var problemId = arrayTemp[1];"),
        QStringLiteral("var client_answer;"),
        QStringLiteral("var right_answer;"),
    };
}

QList<FunctionText> scriptFunctions(bool exam)
{
    // In the exam head the capture statement closes each of the three answer functions. The
    // show-answer and favourite functions never get it, which is why the exam head holds it
    // exactly three times.
    const QStringList capture = exam ? QStringList{kExamCapture} : QStringList{};
    FunctionText showAnswer{QStringLiteral("showAnswer"),
                            {
                                QStringLiteral("function showAnswer(object,msg)"),
                                QStringLiteral("var name ;"),
                                QStringLiteral("name = object.value;"),
                                QStringLiteral("if (name == \"显示答案\")"),
                                QStringLiteral("object.value = \"隐藏答案\";"),
                                QStringLiteral("document.getElementById(msg).style.display='';"),
                                QStringLiteral("else"),
                                QStringLiteral("object.value = \"显示答案\";"),
                                QStringLiteral("document.getElementById(msg).style.display='none';"),
                            }};
    // Toggles the button's label between the two favourite labels. These statements hold no
    // navigation, so the command address can only come from the button's own markup.
    FunctionText scbt{QStringLiteral("scbt"),
                      {
                          QStringLiteral("function scbt(object)"),
                          QStringLiteral("var name ;"),
                          QStringLiteral("name = object.value;"),
                          QStringLiteral("msg = object.id ;"),
                          QStringLiteral("if (name == \"收藏本题\")"),
                          QStringLiteral("object.value = \"取消收藏\";"),
                          QStringLiteral("else"),
                          QStringLiteral("object.value = \"收藏本题\";"),
                      }};
    // selectAnswer takes the clicked option's value as the client answer directly.
    FunctionText selectAnswer{QStringLiteral("selectAnswer"),
                              QStringList{QStringLiteral("function selectAnswer(obj)")} + declarations() +
                                  QStringList{QStringLiteral("client_answer = obj.value;")} + verdictStatements() +
                                  capture};
    // Collects the values of every ticked box named for the question, then sorts the characters.
    // Ticking C and then A gives "CA", which is split, sorted and joined as "AC" before the
    // verdict compares it.
    FunctionText selectCheckbox{QStringLiteral("selectCheckboxAnswer"),
                                QStringList{QStringLiteral("function selectCheckboxAnswer(obj)")} + declarations() +
                                    QStringList{
                                        QStringLiteral("var str=document.getElementsByName(\"answer_\"+problemId);"),
                                        QStringLiteral("var objarray=str.length;"),
                                        QStringLiteral("var chestr=\"\";"),
                                        QStringLiteral("for (i=0;i<objarray;i++)"),
                                        QStringLiteral("if(str[i].checked == true)"),
                                        QStringLiteral("chestr+=str[i].value;"),
                                        QStringLiteral("var strtemp = chestr.split(\"\");"),
                                        QStringLiteral("strtemp.sort();"),
                                        QStringLiteral("client_answer = strtemp.join(\"\");"),
                                    } +
                                    verdictStatements() + capture};
    // This function reads the question id from the element's id, not its name. It also carries its
    // own verdict text, with different spacing and inline braces.
    FunctionText bRadio{
        QStringLiteral("B_radio_select"),
        QStringList{
            QStringLiteral("function B_radio_select(obj)"),
            QStringLiteral("var arrayTemp = obj.id.split(\"_\");"),
            QStringLiteral("var problemId = arrayTemp[1];"),
            QStringLiteral("var client_answer = obj.value;"),
            QStringLiteral(
                "var right_answer = document.getElementById(\"answer_result_\" + problemId).getAttribute(\"value\");"),
            QStringLiteral("if (client_answer === right_answer && typeof(client_answer) != \"undefined\") {"),
            QStringLiteral("document.getElementById(\"result_\" + problemId).setAttribute(\"value\", \"right\");"),
            QStringLiteral("} else {"),
            QStringLiteral("document.getElementById(\"result_\" + problemId).setAttribute(\"value\", \"error\");"),
            QStringLiteral("}"),
        } + capture};
    // The list order is the order the functions must stand in the script; the order test looks up
    // each neighbour's signature by index.
    return {showAnswer, scbt, selectAnswer, selectCheckbox, bRadio};
}

// The script element's content, split at each "function " that starts a
// top-level function.
QString scriptOf(const QString &head)
{
    // Takes the text between the first "<script>" and the first "</script>"; the 8 skipped
    // characters are the length of "<script>". A head with no script, or with a close before the
    // open, yields an empty string.
    const qsizetype open = head.indexOf(QStringLiteral("<script>"));
    const qsizetype close = head.indexOf(QStringLiteral("</script>"));
    if (open < 0 || close < open)
        return QString();
    return head.mid(open + 8, close - open - 8);
}

// Removes the statements from `text` in order; returns what is left, or a
// description of the first statement not found after the previous one.
QString residueAfter(const QString &text, const QStringList &statements, bool *ok)
{
    // Example: text "f(){a;b;}" with statements "f()", "a;" and "b;" leaves "{" between the first
    // two and "}" after the last, so the residue is "{}".
    QString rest;
    qsizetype from = 0;
    *ok = true;
    for (const QString &s : statements) {
        // Searching from the end of the previous match enforces the order. A statement that occurs
        // only earlier counts as missing.
        const qsizetype at = text.indexOf(s, from);
        if (at < 0) {
            *ok = false;
            return QStringLiteral("missing or out of order: ") + s;
        }
        // Only the gaps between matches are kept, so the caller can check that nothing but allowed
        // characters surrounds the statements.
        rest += text.mid(from, at - from);
        from = at + s.size();
    }
    // The tail after the last statement belongs to the residue too, such as the function's closing
    // brace.
    rest += text.mid(from);
    return rest;
}

} // namespace

// Checks page text without a browser, each piece against exact expected values: heads, base
// element, page wrapper, button row, served bytes, navigation kinds and script literals.
class TestPageTemplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both heads run through the same comparison. The exam flag only chooses the head and whether
    // the style element is expected.
    void headIsTheFixedPiecesInOrder_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::newRow("practice head") << false;
        QTest::newRow("exam head") << true;
    }
    void headIsTheFixedPiecesInOrder()
    {
        QFETCH(bool, exam);
        const QString head = exam ? ExamPageHead(kFolder) : PageHead(kFolder);
        const QString style = QStringLiteral("<style>") + styleRules().join(QString()) + QStringLiteral("</style>");
        // The script content is taken from the head itself, so this comparison fixes everything
        // around the script. The script's statements are checked by
        // scriptFunctionsHoldExactlyTheirStatements.
        const QString expected = doctype() + QStringLiteral("<base href=\"file:///home/kaosheng/zhitu/\">") +
                                 QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>") + kMeta +
                                 kTitle + QStringLiteral("<script>") + scriptOf(head) + QStringLiteral("</script>") +
                                 (exam ? QString() : style) + QStringLiteral("</head>");
        QCOMPARE(head, expected);
        // One line, and nothing in the script that would comment out the rest of it.
        QVERIFY(!head.contains(QLatin1Char('\n')));
        // The script sits on this one line, so a line comment inside it would swallow every later
        // function. The doctype's "//W3C" lies outside the script, which is why the next two
        // checks look only at the script content.
        QVERIFY(!head.contains(QLatin1Char('\r')));
        QVERIFY(!scriptOf(head).contains(QStringLiteral("//")));
        QVERIFY(!scriptOf(head).contains(QStringLiteral("/*")));
    }

    // One row per head and function, named like "exam selectAnswer". The row stores only the
    // index, and the test rebuilds the same list to look it up.
    void scriptFunctionsHoldExactlyTheirStatements_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<int>("index");
        for (bool exam : {false, true}) {
            const QList<FunctionText> fns = scriptFunctions(exam);
            for (int i = 0; i < fns.size(); ++i)
                QTest::addRow("%s %s", exam ? "exam" : "practice", qPrintable(fns[i].name)) << exam << i;
        }
    }
    void scriptFunctionsHoldExactlyTheirStatements()
    {
        QFETCH(bool, exam);
        QFETCH(int, index);
        const QList<FunctionText> fns = scriptFunctions(exam);
        const QString script = scriptOf(exam ? ExamPageHead(kFolder) : PageHead(kFolder));

        // The functions stand in the fixed order, one after the other.
        const qsizetype begin = script.indexOf(fns[index].statements.first());
        // A signature that is not found fails here, with the function's name as the message.
        QVERIFY2(begin >= 0, qPrintable(fns[index].name));
        // The last function's span runs to the end of the script.
        qsizetype end = script.size();
        if (index + 1 < fns.size())
            end = script.indexOf(fns[index + 1].statements.first());
        QVERIFY(end > begin);
        // Neighbours are checked by their signatures. The first function must open the script at
        // offset 0, so no whitespace may precede it.
        if (index > 0)
            QVERIFY(script.indexOf(fns[index - 1].statements.first()) < begin);
        else
            QCOMPARE(begin, 0);

        bool ok = false;
        // Only the span from this signature to the next is searched, so a statement found in
        // another function does not count.
        const QString residue = residueAfter(script.mid(begin, end - begin), fns[index].statements, &ok);
        QVERIFY2(ok, qPrintable(residue));
        // The residue may hold only whitespace and braces. Any other character, such as a stray
        // semicolon or an extra statement, fails with the residue shown.
        for (const QChar c : residue)
            QVERIFY2(c.isSpace() || c == QLatin1Char('{') || c == QLatin1Char('}'),
                     qPrintable(QStringLiteral("unexpected code between statements: ") + residue));
    }

    void examHeadDiffersOnlyByCaptureAndStyle()
    {
        const QString practice = PageHead(kFolder);
        const QString exam = ExamPageHead(kFolder);
        // Three, one per answer function that ends with the capture: selectAnswer,
        // selectCheckboxAnswer and B_radio_select.
        QCOMPARE(exam.count(kExamCapture), 3);
        QCOMPARE(practice.count(kExamCapture), 0);
        QVERIFY(!exam.contains(QStringLiteral("<style>")));
        QString stripped = practice;
        // Removing the style element from the practice head and every capture from the exam head
        // must leave equal strings. That means the base element, the script order and everything
        // else match between the two heads.
        stripped.remove(QStringLiteral("<style>") + styleRules().join(QString()) + QStringLiteral("</style>"));
        QString examWithoutCapture = exam;
        examWithoutCapture.remove(kExamCapture);
        QCOMPARE(examWithoutCapture, stripped);
    }

    // Folder strings become the base element's file URL. A missing trailing slash is added, and
    // space, non-ASCII characters, double quote, hash and percent are percent-encoded, the
    // non-ASCII ones as UTF-8 bytes.
    void baseIsAFileUrlOfTheFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("element");
        QTest::newRow("trailing slash") << QStringLiteral("/home/kaosheng/zhitu/")
                                        << QStringLiteral("<base href=\"file:///home/kaosheng/zhitu/\">");
        QTest::newRow("no trailing slash") << QStringLiteral("/home/kaosheng/zhitu")
                                           << QStringLiteral("<base href=\"file:///home/kaosheng/zhitu/\">");
        QTest::newRow("space") << QStringLiteral("/opt/my app/") << QStringLiteral("<base href=\"file:///opt/my%20app/\">");
        QTest::newRow("chinese") << QStringLiteral("/opt/知途/")
                                 << QStringLiteral("<base href=\"file:///opt/%E7%9F%A5%E9%80%94/\">");
        QTest::newRow("quote hash percent")
            << QStringLiteral("/tmp/a\"b#c%d/") << QStringLiteral("<base href=\"file:///tmp/a%22b%23c%25d/\">");
    }
    void baseIsAFileUrlOfTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, element);
        QCOMPARE(BaseElement(folder), element);
        QVERIFY(PageHead(folder).contains(element));
        const QUrl url = BaseUrl(folder);
        QVERIFY(url.isValid());
        QVERIFY(url.isLocalFile());
        // The expected local file always ends in "/", whichever form the folder came in.
        const QString withSlash = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        QCOMPARE(url.toLocalFile(), withSlash);
        // With the trailing slash, standard URL resolution keeps the folder's last segment.
        // Relative image paths in the page therefore resolve inside the folder instead of beside
        // it.
        QCOMPARE(url.resolved(QUrl(QStringLiteral("images/x.png"))).toLocalFile(),
                 withSlash + QStringLiteral("images/x.png"));
    }

    void pageIsHeadWrapperAndBody_data()
    {
        QTest::addColumn<QString>("body");
        // An empty body must still yield the full wrapper around nothing.
        QTest::newRow("empty body") << QString();
        QTest::newRow("question") << QStringLiteral("<div class=\"wk\">1、题干</div>");
    }
    void pageIsHeadWrapperAndBody()
    {
        QFETCH(QString, body);
        const QString head = PageHead(kFolder);
        // The two spaces before onselectstart are part of the expected text.
        QCOMPARE(composePage(head, body),
                 head +
                     QStringLiteral(
                         "<html><body  onselectstart=\"return false\" onselect=\"document.selection.empty()\">") +
                     body + QStringLiteral("</body></html>"));
    }

    // One pair of labels is for a question neither collected nor noted, the other for one
    // collected and noted; the function passes the labels through unchanged.
    void buttonRowIsExact_data()
    {
        QTest::addColumn<QString>("collect");
        QTest::addColumn<QString>("notes");
        QTest::newRow("new question") << QStringLiteral("收藏本题") << QStringLiteral("添加笔记");
        QTest::newRow("favourite with note") << QStringLiteral("取消收藏") << QStringLiteral("查看笔记");
    }
    void buttonRowIsExact()
    {
        QFETCH(QString, collect);
        QFETCH(QString, notes);
        const QString expected =
            QStringLiteral("<div style=\" width:100%; margin:0px auto; text-align:right;\">"
                           "<input onfocus=\"this.blur()\" class=\"button\"  id=\"display_answer_4711\" name=\"\" "
                           "type=\"button\" value=\"显示答案\" onclick='showAnswer(this,\"answer_result_4711\")'; />"
                           "<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"scbt_4711\" "
                           "onclick=\"window.location.href('http://ctfk4711')\" type=\"button\" value=\"") +
            collect +
            QStringLiteral("\" />"
                           "<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"errorProblem_4711\" "
                           "onclick=\"window.location.href('http://ctsc4711')\"  type=\"button\" value=\"错题反馈\" />"
                           "<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"notes_4711\" "
                           "onclick=\"window.location.href('http://note4711')\"  type=\"button\" value=\"") +
            notes + QStringLiteral("\" /> </div>");
        QCOMPARE(BuildButtonRow(QStringLiteral("4711"), collect, notes), expected);
    }

    void servedBytesRewriteOnlyTheCallForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("call form") << QStringLiteral("onclick=\"window.location.href('http://ctfk1')\"")
                                   << QByteArray("onclick=\"window.location.href('http://ctfk1')\"")
                                          .replace("href(", "assign(");
        // Every occurrence is rewritten, not only the first.
        QTest::newRow("every occurrence")
            << QStringLiteral("a=window.location.href('x');b=window.location.href('y')")
            << QByteArray("a=window.location.assign('x');b=window.location.assign('y')");
        QTest::newRow("exam answer goes through the layer's function")
            << QStringLiteral("selectAnswer(this);window.location.href('http://scbt_5')")
            << QByteArray("selectAnswer(this);ztExamCommand('http://scbt_5')");
        QTest::newRow("assignment stays") << QStringLiteral("window.location.href = 'http://a/';")
                                          << QByteArray("window.location.href = 'http://a/';");
        QTest::newRow("document.location stays") << QStringLiteral("document.location.href = '#point_3';")
                                                 << QByteArray("document.location.href = '#point_3';");
        QTest::newRow("double quotes stay") << QStringLiteral("window.location.href(\"x\")")
                                            << QByteArray("window.location.href(\"x\")");
        // This row includes a character outside the Basic Multilingual Plane, which a QString
        // holds as a surrogate pair. The bytes must equal the standard UTF-8 encoding of the whole
        // text.
        QTest::newRow("utf-8, every character") << QStringLiteral("题干：鿏𠀀€")
                                                << QStringLiteral("题干：鿏𠀀€").toUtf8();
    }
    void servedBytesRewriteOnlyTheCallForm()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(servedBytes(text), bytes);
        // The MIME type declares UTF-8, matching the encoding servedBytes produces.
        QCOMPARE(pageMimeType(), QByteArray("text/html;charset=utf-8"));
    }

    void navigationKinds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<int>("kind");
        // Kinds are compared as ints so the rows can hold them in an int column.
        const int page = int(NavigationKind::PageLoad), command = int(NavigationKind::Command),
                  jump = int(NavigationKind::InPageJump), external = int(NavigationKind::External),
                  refused = int(NavigationKind::Refused);
        // Command addresses are http or https hosts made of a command prefix and a number. They
        // count as commands from subframes too.
        QTest::newRow("favourite") << "http://ctfk123/" << true << command;
        QTest::newRow("feedback") << "http://ctsc123/" << true << command;
        QTest::newRow("notes") << "http://note123/" << true << command;
        QTest::newRow("statistics") << "http://stat12_345/" << true << command;
        QTest::newRow("exam answer") << "http://scbt_7/" << true << command;
        QTest::newRow("from a frame") << "http://ctfk9/" << false << command;
        QTest::newRow("https") << "https://note5/" << true << command;
        QTest::newRow("our page") << "ztpage://page/3" << true << page;
        QTest::newRow("about:blank") << "about:blank" << true << page;
        // A file URL of the base folder with a fragment is a jump within the page; the other file
        // URL and the data URL are refused.
        QTest::newRow("jump") << "file:///home/kaosheng/zhitu/#point_5" << true << jump;
        QTest::newRow("file elsewhere") << "file:///home/kaosheng/zhitu/images/a.png" << true << refused;
        // A host that merely starts with a command prefix is an outside web site, not a command.
        QTest::newRow("web site named like a command") << "http://notes.example.com/" << true << external;
        QTest::newRow("web site") << "https://www.example.com/a?b=1" << true << external;
        QTest::newRow("mail") << "mailto:someone@example.com" << true << external;
        // A subframe loading a web address counts as a page load, while the same kind of address
        // in the main frame is external.
        QTest::newRow("frame from the web") << "https://www.example.com/" << false << page;
        QTest::newRow("data") << "data:text/html,x" << true << refused;
    }
    void navigationKinds()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(int, kind);
        const QUrl u(url);
        QVERIFY(u.isValid());
        // Classification uses the same base URL as the heads.
        QCOMPARE(int(classifyNavigation(u, mainFrame, BaseUrl(kFolder))), kind);
        // isCommandAddress must agree with the classification in every row, main frame or not.
        QCOMPARE(isCommandAddress(u), kind == int(NavigationKind::Command));
    }

    void scriptLiteralsEscapeEverythingButPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "result_12" << "\"result_12\"";
        QTest::newRow("quotes") << "a\"b'c" << "\"a\\u0022b\\u0027c\"";
        QTest::newRow("backslash") << "a\\b" << "\"a\\u005cb\"";
        QTest::newRow("line breaks") << "a\nb\r\u2028" << "\"a\\u000ab\\u000d\\u2028\"";
        QTest::newRow("script end") << "</script>" << "\"\\u003c/script\\u003e\"";
        QTest::newRow("chinese") << QStringLiteral("收藏") << "\"\\u6536\\u85cf\"";
        // Empty text yields just the two quotes.
        QTest::newRow("empty") << "" << "\"\"";
    }
    void scriptLiteralsEscapeEverythingButPlainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(jsStringLiteral(text), literal);
    }
};

// The tests need no widgets, so a core application suffices.
QTEST_GUILESS_MAIN(TestPageTemplate)
#include "tst_pagetemplate.moc"
