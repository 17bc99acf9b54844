/*
 * Builds the HTML text of question pages. It writes a head with a base element pointing at the
 * program folder, an inline script and, outside exams, a style block, then a body wrapper, and a
 * row of buttons for each question. The head's script is assembled from lists of statements joined
 * into one line. The exam and ordinary heads differ only in whether each answer handler also
 * copies the answer into the page, and in whether the styles are added. The answer handlers write
 * a right or error verdict into hidden elements keyed by question id.
 */
#include "pages/PageTemplate.h"

#include "base/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace pages {

namespace {

// The script is kept statement by statement so that the two heads share
// every statement except the answer capture of exam pages. Statements are
// joined without whitespace: the head is one line and carries no comments.
QString joined(std::initializer_list<const char *> statements)
{
    QString out;
    for (const char *s : statements)
        out += QString::fromUtf8(s);
    return out;
}

// The button's own label is its state: pressing it swaps between the show and hide labels and
// shows or hides the element named by `msg`.
QString showAnswerFunction()
{
    return joined({
        "function showAnswer(object,msg){",
        "var name ;",
        "name = object.value;",
        "if (name == \"显示答案\"){",
        "object.value = \"隐藏答案\";",
        "document.getElementById(msg).style.display='';",
        "}else{",
        "object.value = \"显示答案\";",
        "document.getElementById(msg).style.display='none';",
        "}}",
    });
}

// Only flips the collect button's label. The button's onclick does the navigation.
QString scbtFunction()
{
    return joined({
        "function scbt(object){",
        "var name ;",
        "name = object.value;",
        "msg = object.id ;",
        "if (name == \"收藏本题\"){",
        "object.value = \"取消收藏\";",
        "}else{",
        "object.value = \"收藏本题\";",
        "}}",
    });
}

// Exam pages keep the answer itself in the page for the exam window to store.
QString captureAnswer(bool exam)
{
    // Empty for ordinary pages, so their handlers end right after the verdict.
    return exam ? QStringLiteral("document.getElementById(\"useranswer_\" + problemId).setAttribute(\"value\",client_answer);")
                : QString();
}

// Sets result_<id> to "right" only when the answer equals the value of answer_result_<id> exactly
// and is defined. Anything else, including an empty choice, gives "error".
QString verdictOfClientAnswer()
{
    return joined({
        "right_answer = document.getElementById(\"answer_result_\" + problemId).getAttribute(\"value\") ;",
        "if (client_answer===right_answer && typeof(client_answer) != \"undefined\")",
        "{document.getElementById(\"result_\" + problemId).setAttribute(\"value\",\"right\");}",
        "else",
        "{document.getElementById(\"result_\" + problemId).setAttribute(\"value\",\"error\");}",
    });
}

// The question id is the second part of the control's name split on "_", so "answer_42" gives
// "42".
QString answerDeclarations()
{
    return joined({
        "var arrayTemp= obj.name.split(\"_\");",
        "var problemId = arrayTemp[1];",
        "var client_answer;",
        "var right_answer;",
    });
}

QString selectAnswerFunction(bool exam)
{
    return QStringLiteral("function selectAnswer(obj){") + answerDeclarations() +
           QStringLiteral("client_answer = obj.value;") + verdictOfClientAnswer() + captureAnswer(exam) +
           QStringLiteral("}");
}

// Box values are collected in page order and then sorted, so ticking C and then A gives "AC".
QString selectCheckboxAnswerFunction(bool exam)
{
    // The verdict comes from every box of the question at each click, so the
    // order of ticking never matters.
    return QStringLiteral("function selectCheckboxAnswer(obj){") + answerDeclarations() +
           joined({
               "var str=document.getElementsByName(\"answer_\"+problemId);",
               "var objarray=str.length;",
               "var chestr=\"\";",
               "for (i=0;i<objarray;i++){",
               "if(str[i].checked == true){",
               "chestr+=str[i].value;",
               "}}",
               "var strtemp = chestr.split(\"\");",
               "strtemp.sort();",
               "client_answer = strtemp.join(\"\");",
           }) +
           verdictOfClientAnswer() + captureAnswer(exam) + QStringLiteral("}");
}

// Unlike the handlers above, this one takes the question id from the control's id, not its name.
QString bRadioSelectFunction(bool exam)
{
    return joined({
               "function B_radio_select(obj){",
               "var arrayTemp = obj.id.split(\"_\");",
               "var problemId = arrayTemp[1];",
               "var client_answer = obj.value;",
               "var right_answer = document.getElementById(\"answer_result_\" + problemId).getAttribute(\"value\");",
               "if (client_answer === right_answer && typeof(client_answer) != \"undefined\") {",
               "document.getElementById(\"result_\" + problemId).setAttribute(\"value\", \"right\");",
               "} else {",
               "document.getElementById(\"result_\" + problemId).setAttribute(\"value\", \"error\");",
               "}",
           }) +
           captureAnswer(exam) + QStringLiteral("}");
}

// The order of the functions does not matter: each is a declaration, and none runs until an option
// is clicked.
QString scriptBlock(bool exam)
{
    return QStringLiteral("<script>") + showAnswerFunction() + scbtFunction() + selectAnswerFunction(exam) +
           selectCheckboxAnswerFunction(exam) + bRadioSelectFunction(exam) + QStringLiteral("</script>");
}

QString styleBlock()
{
    return joined({
        "<style>",
        ".button{ width:85px; height:26px; line-height:23px; color:#FFFFFF; background-color:#21AFF3;  border: 1px "
        "solid #0F99DB; cursor:pointer;}",
        ".button:hover{background-color:#4EBFF5;  border: 1px solid #0F99DB; }",
        ".wk{background-color:#FFFFFF; padding:10px; border: 1px solid #92B4CF; margin-bottom:10px;overflow:hidden; }",
        ".wk:hover{ background-color:#CCE7F5;}",
        "</style>",
    });
}

QString head(const QString &programFolder, bool exam)
{
    QString out = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    // The base element is written ahead of the html element, so relative picture paths in the body
    // resolve against the program folder.
    out += BaseElement(programFolder);
    out += QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>");
    out += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />");
    out += QStringLiteral("<title>无标题文档</title>");
    out += scriptBlock(exam);
    // Exam pages get no style block, so their buttons and question boxes keep the browser's
    // default look.
    if (!exam)
        out += styleBlock();
    out += QStringLiteral("</head>");
    return out;
}

} // namespace

namespace {
QString encodedBase(const QString &programFolder)
{
    QString path = QDir::fromNativeSeparators(QFileInfo(programFolder).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // An absolute path already starts with "/", which supplies the third
    // slash of "file:///".
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}
} // namespace

QUrl BaseUrl(const QString &programFolder)
{
    // Strict mode makes a malformed address give an invalid QUrl rather than one that has been
    // silently corrected.
    return QUrl(encodedBase(programFolder), QUrl::StrictMode);
}

QString BaseElement(const QString &programFolder)
{
    return QStringLiteral("<base href=\"") + encodedBase(programFolder) + QStringLiteral("\">");
}

QString PageHead(const QString &programFolder)
{
    return head(programFolder, false);
}

QString ExamPageHead(const QString &programFolder)
{
    return head(programFolder, true);
}

QString BodyOpen()
{
    // The handlers on the body stop text from being selected on the page.
    return QStringLiteral("<html><body  onselectstart=\"return false\" onselect=\"document.selection.empty()\">");
}

QString BodyClose()
{
    return QStringLiteral("</body></html>");
}

QString composePage(const QString &head, const QString &body)
{
    return head + BodyOpen() + body + BodyClose();
}

QString composePage(const QString &body)
{
    // Both forms of the page take the base from the program folder's current path.
    return composePage(PageHead(base::ProgramFolder::path()), body);
}

QString composeExamPage(const QString &body)
{
    return composePage(ExamPageHead(base::ProgramFolder::path()), body);
}

QString BuildButtonRow(const QString &levelId, const QString &collectLabel, const QString &notesLabel)
{
    QString row;
    row += QStringLiteral("<div style=\" width:100%; margin:0px auto; text-align:right;\">");
    row += QStringLiteral("<input onfocus=\"this.blur()\" class=\"button\"  id=\"display_answer_") + levelId +
           QStringLiteral("\" name=\"\" type=\"button\" value=\"显示答案\" onclick='") +
           QStringLiteral("showAnswer(this,\"answer_result_") + levelId + QStringLiteral("\")'") +
           QStringLiteral("; />");
    row += QStringLiteral("<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"scbt_") + levelId +
           QStringLiteral("\" onclick=\"window.location.href('http://ctfk") + levelId + QStringLiteral("'") +
           QStringLiteral(")\"") + QStringLiteral(" type=\"button\" value=\"") + collectLabel +
           QStringLiteral("\" />");
    row += QStringLiteral("<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"errorProblem_") + levelId +
           QStringLiteral("\" onclick=\"window.location.href('http://ctsc") + levelId + QStringLiteral("'") +
           QStringLiteral(")\"") + QStringLiteral("  type=\"button\" value=\"错题反馈\" />");
    row += QStringLiteral("<input onfocus=\"this.blur()\" class=\"button\"  name=\"\" id =\"notes_") + levelId +
           QStringLiteral("\" onclick=\"window.location.href('http://note") + levelId + QStringLiteral("'") +
           QStringLiteral(")\"") + QStringLiteral("  type=\"button\" value=\"") + notesLabel +
           QStringLiteral("\" />");
    row += QStringLiteral(" </div>");
    return row;
}

} // namespace pages
