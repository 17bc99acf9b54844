// Pages in the real web engine: the page script's verdicts, the answer
// blocks, command addresses, DOM access, large pages and pictures.

#include "base/Settings.h"
#include "pages/PageScheme.h"
#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/Pictures.h"
#include "support/TestSupport.h"
#include "ui/Desktop.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace pages;
using testsupport::centreOf;
using testsupport::attributeOf;
using testsupport::evaluate;

namespace {

// The upper bound, in milliseconds, for every wait on the engine's asynchronous loads, scripts and
// callbacks.
constexpr int kWait = 20000;

// Question markup in the forms the renderers and the exam window write.
// `command` is the address an answer control navigates to.
QString optionInput(const QString &type, const QString &id, const QString &qid, const QString &letter,
                    const QString &command)
{
    // Radio buttons call selectAnswer and every other type calls selectCheckboxAnswer; the handler
    // then navigates to `command`. The control's name is answer_<id> and its id is
    // answer_select_<qid>, where the caller builds qid from the question id and the option's
    // 1-based place.
    const QString fn = type == QLatin1String("radio") ? QStringLiteral("selectAnswer") : QStringLiteral("selectCheckboxAnswer");
    return QStringLiteral("<input  style=\"cursor:hand;\" onclick=") + fn +
           QStringLiteral("(this);window.location.href('") + command + QStringLiteral("')") +
           QStringLiteral(" name=\"answer_") + id + QStringLiteral("\"  id=\"answer_select_") + qid +
           QStringLiteral("\" type=\"") + type + QStringLiteral("\" value=\"") + letter + QStringLiteral("\" />") +
           letter + QStringLiteral("、选项") + letter + QStringLiteral("</br></br>");
}

// result_<id> starts as "error" and useranswer_<id> as "none". The tests read these two values to
// see what the page script wrote, and a question never touched keeps both.
QString hiddenResults(const QString &id)
{
    return QStringLiteral("<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + id +
           QStringLiteral("\"></div><div style=\"DISPLAY: none\" value=\"none\" id=\"useranswer_") + id +
           QStringLiteral("\"></div>");
}

// The block stays hidden until shown; its id is answer_result_<id>, and its value attribute and
// text carry the right answer.
QString answerBlock(const QString &id, const QString &right)
{
    return QStringLiteral("<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_") + id +
           QStringLiteral(" class=Answer value=\"") + right + QStringLiteral("\">正确答案：") + right +
           QStringLiteral("<p>答案解析：解析</p></DIV></TD></TR>");
}

// An exam command carries the question id alone; a practice command carries the code and the id.
// For example, code "2" and id "12" give stat2_12 for practice and scbt_12 for an exam.
QString commandFor(bool exam, const QString &code, const QString &id)
{
    return exam ? QStringLiteral("http://scbt_") + id : QStringLiteral("http://stat") + code + QLatin1Char('_') + id;
}

// The options are numbered from 1, so id "11" with "ABCD" gives controls answer_select_111 to
// answer_select_114, all sending the same command. The button row adds the per-question buttons,
// such as display_answer_<id>, that later tests click.
QString optionQuestion(bool exam, const QString &type, const QString &code, const QString &id,
                       const QString &letters, const QString &right)
{
    QString html = QStringLiteral("<div class=\"wk\"  style=\"font-size:16px\" id = point_") + code +
                   QStringLiteral("><span  style=\"font-size:16px\"  id=problem_") + id + QStringLiteral("><p>") +
                   code + QStringLiteral("、&nbsp&nbsp题干") + code + QStringLiteral("</p>") + hiddenResults(id) +
                   QStringLiteral("</span>");
    for (int i = 0; i < letters.size(); ++i)
        html += optionInput(type, id, id + QString::number(i + 1), letters.mid(i, 1), commandFor(exam, code, id));
    html += answerBlock(id, right);
    html += BuildButtonRow(id, labelCollect(), labelAddNote());
    return html + QStringLiteral("</div>");
}

// The select is problem_<id> itself, and its first option "daan" starts selected. Its onchange
// runs B_radio_select and then navigates. This question has no button row.
QString dropDownQuestion(bool exam, const QString &code, const QString &id, const QString &letters,
                         const QString &right)
{
    QString options;
    for (const QChar l : letters)
        options += QStringLiteral("<option value=\"") + l + QStringLiteral("\">") + l + QLatin1Char(' ');
    return QStringLiteral("<div class=\"wk\"><div id = point_") + code +
           QStringLiteral("></div><select name=\"cars\" onchange=B_radio_select(this);window.location.href('") +
           commandFor(exam, code, id) + QStringLiteral("') id=\"problem_") + id +
           QStringLiteral("\"> <option value=\"daan\" selected>答案 ") + options + QStringLiteral("</select><span>") +
           code + QStringLiteral("、&nbsp&nbsp题干</span>") + hiddenResults(id) + answerBlock(id, right) +
           QStringLiteral("</div>");
}

// Radio 11 (B right), check boxes 12 (ACD right), drop-down 13 (C right),
// radio 14 never touched.
QString questionsBody(bool exam)
{
    return optionQuestion(exam, QStringLiteral("radio"), QStringLiteral("1"), QStringLiteral("11"),
                          QStringLiteral("ABCD"), QStringLiteral("B")) +
           optionQuestion(exam, QStringLiteral("checkbox"), QStringLiteral("2"), QStringLiteral("12"),
                          QStringLiteral("ABCDE"), QStringLiteral("ACD")) +
           dropDownQuestion(exam, QStringLiteral("3"), QStringLiteral("13"), QStringLiteral("ABCDE"),
                            QStringLiteral("C")) +
           optionQuestion(exam, QStringLiteral("radio"), QStringLiteral("4"), QStringLiteral("14"),
                          QStringLiteral("ABCD"), QStringLiteral("A"));
}

// `arrived` is true only when the callback came within kWait, and `found` tells whether the
// element existed. Together they separate a missing element from an answer that never came.
struct Value {
    QString text;
    bool found = false;
    bool arrived = false;
};

Value valueOf(PageView &view, const QString &id, const QString &attribute = QStringLiteral("value"))
{
    // The callback holds the Value through a shared_ptr, so it can still write to it if it runs
    // after valueOf has returned on a time-out.
    auto out = std::make_shared<Value>();
    view.getAttribute(id, attribute, [out](const QString &v, bool found) {
        out->text = v;
        out->found = found;
        out->arrived = true;
    });
    // qWaitFor runs the event loop while it waits. On a time-out the Value is returned with
    // `arrived` still false.
    if (!QTest::qWaitFor([&] { return out->arrived; }, kWait))
        qWarning() << "no answer for element" << id;
    return *out;
}

// Turns "click:<id>" and "select:<id>:<value>" into page script that acts
// as a user would: a click event on the element, or a new selection with
// its change event.
QString actionScript(const QString &action)
{
    // Parts are split on ':', so ids and values must not contain one. Anything other than "click"
    // is taken as a selection and uses parts[2]. For example, "select:problem_13:C" sets the value
    // to C and then fires change, which setting the value alone does not do.
    const QStringList parts = action.split(QLatin1Char(':'));
    if (parts.first() == QLatin1String("click"))
        return QStringLiteral("document.getElementById(") + jsStringLiteral(parts[1]) + QStringLiteral(").click();");
    return QStringLiteral("(function(){var s=document.getElementById(") + jsStringLiteral(parts[1]) +
           QStringLiteral(");s.value=") + jsStringLiteral(parts[2]) +
           QStringLiteral(";s.dispatchEvent(new Event('change'));})();");
}

// The engine drops keys that come before its input is ready. A Shift, which
// the page's own keys leave alone, is sent until one has arrived; the keys
// after it are then each taken once, so a test can send one and wait for
// its effect instead of sending it again and risking a second.
bool keysReachThePage(PageView &view, QWidget *input)
{
    // The listener is registered in the capture phase, so it counts each keydown before any page
    // handler runs. The trailing 0 gives the script a plain value to return.
    evaluate(view, QStringLiteral("window.ztKeysSeen=0;document.addEventListener('keydown',"
                                  "function(){++window.ztKeysSeen;},true);0"));
    return QTest::qWaitFor(
        [&] {
            // A Shift is sent only while the count is still zero, and at most one per poll.
            if (evaluate(view, QStringLiteral("window.ztKeysSeen")).toInt() > 0)
                return true;
            QTest::keyClick(input, Qt::Key_Shift);
            return false;
        },
        kWait);
}

} // namespace

// One temporary program folder serves the whole case, and each test makes its own view and drops
// it on return.
class TestPageBrowser : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and dropped in cleanupTestCase. Its path ends with a separator,
    // since file names are appended to it directly.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    // The view is shown at a fixed size so that focus, layout and the geometry checks (centreOf,
    // getBoundingClientRect, the viewport height) work on real sizes.
    std::unique_ptr<PageView> newView()
    {
        auto view = std::make_unique<PageView>();
        view->resize(900, 700);
        view->show();
        return view;
    }

    // Exam pages go through WriteExamPage and every other page through WritePage. The result tells
    // whether the load finished within kWait, and each test checks it before it reads the DOM.
    bool write(PageView &view, const QString &body, bool exam = false)
    {
        if (exam)
            WriteExamPage(view, body);
        else
            WritePage(view, body);
        return waitForLoad(view, kWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
    }

    void cleanupTestCase() { m_folder.reset(); }

    // Every case runs on a practice page and on an exam page. The expected user answer lists the
    // ticked letters in letter order, whatever the click order, and it is empty when every box is
    // unticked again.
    void scriptMarksAnswers_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("userAnswer");

        for (bool exam : {false, true}) {
            const char *v = exam ? "exam" : "practice";
            QTest::addRow("%s: ticking D, A, C of ACD", v)
                << exam << "12"
                << QStringList{"click:answer_select_124", "click:answer_select_121", "click:answer_select_123"}
                << "right" << "ACD";
            QTest::addRow("%s: unticking A again", v)
                << exam << "12"
                << QStringList{"click:answer_select_124", "click:answer_select_121", "click:answer_select_123",
                               "click:answer_select_121"}
                << "error" << "CD";
            QTest::addRow("%s: one box too many", v)
                << exam << "12"
                << QStringList{"click:answer_select_121", "click:answer_select_123", "click:answer_select_124",
                               "click:answer_select_125"}
                << "error" << "ACDE";
            QTest::addRow("%s: unticking every box", v)
                << exam << "12" << QStringList{"click:answer_select_121", "click:answer_select_121"} << "error" << "";
            QTest::addRow("%s: radio right", v) << exam << "11" << QStringList{"click:answer_select_112"} << "right"
                                                << "B";
            QTest::addRow("%s: radio wrong", v) << exam << "11" << QStringList{"click:answer_select_111"} << "error"
                                                << "A";
            QTest::addRow("%s: radio wrong, then right", v)
                << exam << "11" << QStringList{"click:answer_select_111", "click:answer_select_112"} << "right" << "B";
            QTest::addRow("%s: drop-down right", v) << exam << "13" << QStringList{"select:problem_13:C"} << "right"
                                                    << "C";
            QTest::addRow("%s: drop-down wrong", v) << exam << "13" << QStringList{"select:problem_13:A"} << "error"
                                                    << "A";
            QTest::addRow("%s: drop-down back to 答案", v)
                << exam << "13" << QStringList{"select:problem_13:C", "select:problem_13:daan"} << "error" << "daan";
            // No action at all: both hidden values stay as the markup set them, and no command is
            // sent.
            QTest::addRow("%s: untouched", v) << exam << "14" << QStringList{} << "error" << "none";
        }
    }
    void scriptMarksAnswers()
    {
        QFETCH(bool, exam);
        QFETCH(QString, id);
        QFETCH(QStringList, actions);
        QFETCH(QString, result);
        QFETCH(QString, userAnswer);

        auto view = newView();
        QVERIFY(write(*view, questionsBody(exam), exam));
        // The spy exists before the first action, so every command the actions send is counted.
        QSignalSpy commands(view.get(), &PageView::commandRequested);

        // Records the order in which the page writes the two hidden values.
        evaluate(*view, QStringLiteral("window.zt_writes=[];new MutationObserver(function(l){l.forEach(function(m){"
                                       "window.zt_writes.push(m.target.id);});}).observe(document.body,"
                                       "{attributes:true,subtree:true,attributeFilter:['value']});0"));
        // Each action runs as its own script; the appended 0 gives it a plain value to return.
        for (const QString &a : actions)
            evaluate(*view, actionScript(a) + QStringLiteral("0"));

        QCOMPARE(valueOf(*view, QStringLiteral("result_") + id).text, result);
        // Practice pages never write the user's answer; exam pages always do.
        QCOMPARE(valueOf(*view, QStringLiteral("useranswer_") + id).text, exam ? userAnswer : QStringLiteral("none"));

        // Every action sends its control's command; the page stays.
        const QString code = QString::number(id.toInt() - 10);
        const QString command = (exam ? QStringLiteral("http://scbt_") + id
                                      : QStringLiteral("http://stat") + code + QLatin1Char('_') + id) +
                                QLatin1Char('/');
        // Each action sends exactly one command, and the untouched case sends none.
        QTRY_COMPARE_WITH_TIMEOUT(commands.count(), actions.size(), kWait);
        for (const QList<QVariant> &c : commands) {
            const QString sent = c.first().toString();
            // An exam answer carries the choice and the verdict as the click left them.
            QCOMPARE(exam ? sent.section(QLatin1Char('?'), 0, 0) : sent, command);
        }
        // The last command's query has to match the final state of the hidden values.
        if (exam && !commands.isEmpty()) {
            const QUrlQuery carried(QUrl(commands.last().first().toString()));
            QCOMPARE(carried.queryItemValue(QStringLiteral("zt_answer")), userAnswer);
            QCOMPARE(carried.queryItemValue(QStringLiteral("zt_result")), result);
        }
        // The view still shows its own page, so none of the navigations replaced it.
        QCOMPARE(view->url(), view->browserPage()->pageAddress());

        // Each action writes result_<id> once and, on exam pages only, useranswer_<id> once after
        // it, in that order.
        QStringList expectedWrites;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            expectedWrites << QStringLiteral("result_") + id;
            if (exam)
                expectedWrites << QStringLiteral("useranswer_") + id;
        }
        QCOMPARE(evaluate(*view, QStringLiteral("window.zt_writes")).toStringList(), expectedWrites);
    }

    // The expected value is each control's aria-label after the page has loaded. The drop-down's
    // label is built from the text of its first option and the question's stem.
    void answerControlsGetNames_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        for (bool exam : {false, true}) {
            const char *v = exam ? "exam" : "practice";
            const QString body = questionsBody(exam);
            QTest::addRow("%s: radio", v) << exam << body << "answer_select_112" << "B、选项B";
            QTest::addRow("%s: check box", v) << exam << body << "answer_select_125" << "E、选项E";
            QTest::addRow("%s: drop-down", v) << exam << body << "problem_13" << "答案：3、 题干";
        }
        // Option text that does not start with its letter gets the letter.
        QTest::newRow("bare option text")
            << false << QStringLiteral("<input type=\"radio\" name=\"answer_9\" id=\"o\" value=\"C\" />甘露醇<br/>")
            << "o" << "C、甘露醇";
        // An option the markup already labels keeps that label.
        QTest::newRow("labelled by markup")
            << false
            << QStringLiteral("<input type=\"checkbox\" id=\"o\" value=\"A\" /><label for=\"o\">A、阿司匹林</label>")
            << "o" << "";
        // An existing aria-label is kept even when the text beside the control differs.
        QTest::newRow("named by markup")
            << false << QStringLiteral("<input type=\"radio\" id=\"o\" value=\"A\" aria-label=\"甲\" />A、乙<br/>")
            << "o" << "甲";
    }

    void answerControlsGetNames()
    {
        QFETCH(bool, exam);
        QFETCH(QString, body);
        QFETCH(QString, id);
        QFETCH(QString, name);

        auto view = newView();
        QVERIFY(write(*view, body, exam));
        // Read at once: the names are there when the page counts as loaded.
        const Value label = valueOf(*view, id, QStringLiteral("aria-label"));
        QVERIFY(label.found);
        QCOMPARE(label.text, name);
    }

    void oneLiveRegionTakesAnnouncements()
    {
        auto view = newView();
        QVERIFY(write(*view, questionsBody(false)));
        // There is one aria-live element in the whole document.
        QCOMPARE(evaluate(*view, QStringLiteral("document.querySelectorAll('[aria-live]').length")).toInt(), 1);
        QCOMPARE(attributeOf(*view, QStringLiteral("zt-live"), QStringLiteral("role")), QStringLiteral("status"));
        QCOMPARE(attributeOf(*view, QStringLiteral("zt-live"), QStringLiteral("aria-live")), QStringLiteral("polite"));
        evaluate(*view, QStringLiteral("ztAnnounce('回答正确');0"));
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('zt-live').textContent")).toString(),
                 QStringLiteral("回答正确"));
        // Out of sight: it takes no room on the page.
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('zt-live').getBoundingClientRect().width")).toInt(), 1);

        // A page written next gets its own, still only one.
        QVERIFY(write(*view, questionsBody(true), true));
        // Writing the next page replaces the region instead of adding a second one, and the new
        // region starts empty.
        QCOMPARE(evaluate(*view, QStringLiteral("document.querySelectorAll('#zt-live').length")).toInt(), 1);
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('zt-live').textContent")).toString(), QString());
    }

    // Keys in a page of questions: letters and digits answer the question
    // being worked on, N and P walk, a text box keeps its typing.
    void questionKeysAnswerAndWalk()
    {
        auto view = newView();
        // Question keys are turned on before the page is written.
        view->enableQuestionKeys();
        QVERIFY(write(*view, questionsBody(false) + QStringLiteral("<textarea id=\"memo\"></textarea>")));
        QSignalSpy commands(view.get(), &PageView::commandRequested);
        // Key events reach the page only through the focus proxy of the active window, so both are
        // set before any key is sent.
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget *input = view->focusProxy();
        QVERIFY(input);
        input->setFocus();
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(input, key, mods);
        };
        const auto checked = [&](const QString &id) {
            return evaluate(*view, QStringLiteral("document.getElementById('%1').checked").arg(id)).toBool();
        };
        // (Option n of question q is answer_select_<q><n>.)
        const auto focused = [&] { return evaluate(*view, QStringLiteral("document.activeElement.id")).toString(); };

        // Nothing focused yet: the first question on screen takes the key.
        QVERIFY(keysReachThePage(*view, input));
        // With nothing focused, B goes to question 11 and ticks its second option,
        // answer_select_112. That sends stat1_11/ and marks the answer right.
        press(Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(checked(QStringLiteral("answer_select_112")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!commands.isEmpty(), kWait);
        QCOMPARE(commands.first().first().toString(), QStringLiteral("http://stat1_11/"));
        QCOMPARE(valueOf(*view, QStringLiteral("result_11")).text, resultRight());

        // N: the check boxes of question 2, its first box focused; letters tick
        // and untick, a digit ticks by place.
        press(Qt::Key_N);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("answer_select_121"), kWait);
        press(Qt::Key_A);
        press(Qt::Key_C);
        QTRY_VERIFY_WITH_TIMEOUT(checked(QStringLiteral("answer_select_121")) && checked(QStringLiteral("answer_select_123")), kWait);
        press(Qt::Key_A);
        press(Qt::Key_4);
        QTRY_VERIFY_WITH_TIMEOUT(!checked(QStringLiteral("answer_select_121")) && checked(QStringLiteral("answer_select_124")), kWait);
        QVERIFY(checked(QStringLiteral("answer_select_123")));
        QVERIFY(checked(QStringLiteral("answer_select_112"))); // question 1 kept its answer

        // N again: the drop-down takes letters as its choice, and N leaves it.
        press(Qt::Key_N);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("problem_13"), kWait);
        press(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(*view, QStringLiteral("document.getElementById('problem_13').value")).toString(),
                                  QStringLiteral("C"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(commands.size() >= 2 && commands.last().first().toString() == QLatin1String("http://stat3_13/"),
                                 kWait);
        // N from the drop-down goes to question 14's first option, and P returns to the drop-down.
        press(Qt::Key_N);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("answer_select_141"), kWait);
        press(Qt::Key_P);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("problem_13"), kWait);

        // Typing in a text box answers nothing; keys with Ctrl are not ours.
        evaluate(*view, QStringLiteral("document.getElementById('memo').focus();0"));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("memo"), kWait);
        // The letter reaches the text box as typed text, lowercase since no Shift is held, and
        // ticks nothing.
        press(Qt::Key_A);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(*view, QStringLiteral("document.getElementById('memo').value")).toString(),
                                  QStringLiteral("a"), kWait);
        evaluate(*view, QStringLiteral("document.getElementById('answer_select_141').focus();0"));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("answer_select_141"), kWait);
        press(Qt::Key_B, Qt::ControlModifier);
        // The test waits a fixed 300 ms because the absence of an effect cannot be polled for.
        QTest::qWait(300);
        QVERIFY(!checked(QStringLiteral("answer_select_142")));
        QVERIFY(!checked(QStringLiteral("answer_select_141")));
    }

    // N in a group of questions that share their options: the options stay
    // in sight above the question N moves to, while both fit.
    void nextInAGroupKeepsItsSharedOptionsInSight()
    {
        auto view = newView();
        view->enableQuestionKeys();
        // 900 px come before the group and 1200 px after it. In between are the 180 px shared
        // options and three questions, each a select followed by a 140 px paragraph. The shared
        // block plus one question fits in the 700 px view, but the whole group does not.
        QString body = QStringLiteral("<p style=\"height:900px\">前一题</p><div class=\"wk\">"
                                      "<div id=\"shared\" style=\"height:180px\">A．甲 B．乙 C．丙 D．丁 E．戊</div>");
        for (int k = 1; k <= 3; ++k)
            body += QStringLiteral("<a id=\"point_%1\"></a><select id=\"problem_%1\"><option value=\"daan\"></option>"
                                   "<option value=\"A\">A</option><option value=\"B\">B</option></select>"
                                   "<p style=\"height:140px\">第%1问</p>").arg(k);
        body += QStringLiteral("</div><p style=\"height:1200px\">后一题</p>");
        QVERIFY(write(*view, body));
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget *input = view->focusProxy();
        QVERIFY(input);
        input->setFocus();
        // True only when the element's whole box lies between the top of the viewport and its
        // height.
        const auto inSight = [&](const QString &id) {
            return evaluate(*view, QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                  "return r.top>=0&&r.bottom<=window.innerHeight;})()").arg(id)).toBool();
        };
        const auto focused = [&] { return evaluate(*view, QStringLiteral("document.activeElement.id")).toString(); };
        // Focus starts on the first question through script, so the first N moves on from a known
        // place.
        evaluate(*view, QStringLiteral("document.getElementById('problem_1').focus();0"));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("problem_1"), kWait);
        QVERIFY(keysReachThePage(*view, input));
        for (const QString &next : {QStringLiteral("problem_2"), QStringLiteral("problem_3")}) {
            QTest::keyClick(input, Qt::Key_N);
            QTRY_COMPARE_WITH_TIMEOUT(focused(), next, kWait);
            QVERIFY2(inSight(next), qPrintable(next));
            QVERIFY2(inSight(QStringLiteral("shared")), qPrintable(next));
        }
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("to");
        // QCOMPARE compares doubles with a fuzzy comparison, so 1.1 and 0.9 match despite
        // rounding.
        QTest::newRow("larger") << 1.0 << 1 << 1.1;
        QTest::newRow("smaller") << 1.0 << -1 << 0.9;
        // A factor between steps moves to the nearest step in the asked direction: 1.3 goes up to
        // 1.5 and down to 1.25.
        QTest::newRow("between steps, up") << 1.3 << 1 << 1.5;
        QTest::newRow("between steps, down") << 1.3 << -1 << 1.25;
        // At either end of the range the factor stays where it is.
        QTest::newRow("largest stays") << 3.0 << 1 << 3.0;
        QTest::newRow("smallest stays") << 0.5 << -1 << 0.5;
    }

    void zoomSteps()
    {
        QFETCH(double, from);
        QFETCH(int, direction);
        QFETCH(double, to);
        QCOMPARE(nextZoomStep(from, direction), to);
    }

    // Ctrl + / − / 0 zoom every page of a kind, now and in views opened later,
    // and the user's settings keep it.
    void zoomFollowsTheKindAndIsKept()
    {
        auto first = newView();
        // The zoom kind is set before the page is written, so the view starts at the kind's stored
        // factor, which is 1.0 here.
        first->setZoomKind(QStringLiteral("zoomcheck"));
        QVERIFY(write(*first, questionsBody(false)));
        QCOMPARE(first->zoomFactor(), 1.0);
        QApplication::setActiveWindow(first.get());
        QVERIFY(QTest::qWaitForWindowActive(first.get()));
        QWidget *input = first->focusProxy();
        input->setFocus();
        // Ctrl with Equal zooms in one step, from 1.0 to 1.1, and the factor is stored under
        // zoom/<kind>.
        QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(first->zoomFactor(), 1.1);
        QCOMPARE(base::Settings::value(QStringLiteral("zoom/zoomcheck"), 0).toDouble(), 1.1);
        // Two steps down from 1.1 give 0.9, passing through 1.0.
        QTest::keyClick(input, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(first->zoomFactor(), 0.9);
        QCOMPARE(base::Settings::value(QStringLiteral("zoom/zoomcheck"), 0).toDouble(), 0.9);
        // The page text is what grows and shrinks.
        QTRY_COMPARE(qRound(evaluate(*first, QStringLiteral("window.devicePixelRatio")).toDouble() * 100), 90);

        // A view of the kind opened later starts there, also after its page loads;
        // another kind does not follow.
        auto second = newView();
        second->setZoomKind(QStringLiteral("zoomcheck"));
        // The second view gets an exam page. Its 0.9 shows the stored factor outlasts the page
        // load.
        QVERIFY(write(*second, questionsBody(true), true));
        QCOMPARE(second->zoomFactor(), 0.9);
        auto other = newView();
        other->setZoomKind(QStringLiteral("zoomother"));
        QCOMPARE(other->zoomFactor(), 1.0);

        // Ctrl+0 in one sets both back.
        QApplication::setActiveWindow(second.get());
        QVERIFY(QTest::qWaitForWindowActive(second.get()));
        second->focusProxy()->setFocus();
        // Ctrl with 0 resets the kind, so the first view also returns to 1.0 and the stored value
        // becomes 1.0.
        QTest::keyClick(second->focusProxy(), Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(second->zoomFactor(), 1.0);
        QTRY_COMPARE(first->zoomFactor(), 1.0);
        QCOMPARE(base::Settings::value(QStringLiteral("zoom/zoomcheck"), 0).toDouble(), 1.0);
    }

    void showAnswerTogglesBlockAndLabel()
    {
        auto view = newView();
        QVERIFY(write(*view, questionsBody(false)));
        // The computed style is read, so the check sees what is rendered and not only the inline
        // style.
        const QString displayed = QStringLiteral("getComputedStyle(document.getElementById('answer_result_12')).display");
        QCOMPARE(evaluate(*view, displayed).toString(), QStringLiteral("none"));

        // Each click on display_answer_12 toggles that question's block and switches the button's
        // value between the show and hide labels.
        evaluate(*view, QStringLiteral("document.getElementById('display_answer_12').click();0"));
        QCOMPARE(evaluate(*view, displayed).toString(), QStringLiteral("block"));
        QCOMPARE(valueOf(*view, QStringLiteral("display_answer_12")).text, labelHideAnswer());

        evaluate(*view, QStringLiteral("document.getElementById('display_answer_12').click();0"));
        QCOMPARE(evaluate(*view, displayed).toString(), QStringLiteral("none"));
        QCOMPARE(valueOf(*view, QStringLiteral("display_answer_12")).text, labelShowAnswer());
        // The other questions' blocks are untouched.
        QCOMPARE(evaluate(*view, QStringLiteral("getComputedStyle(document.getElementById('answer_result_11')).display"))
                     .toString(),
                 QStringLiteral("none"));
    }

    void realMouseClicksReachThePage()
    {
        auto view = newView();
        // The window is exposed before any position is read, so the coordinates match what is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(write(*view, questionsBody(false)));
        QSignalSpy commands(view.get(), &PageView::commandRequested);
        QWidget *input = view->focusProxy();
        QVERIFY(input);

        // A real press and release on option B of question 11: the engine's
        // own event path runs the click handler.
        const QPoint optionB = centreOf(*view, QStringLiteral("answer_select_112"));
        // A negative x would mean centreOf did not find the element.
        QVERIFY(optionB.x() >= 0);
        // The click is sent again on each poll until the result reads right, since a click that
        // comes too early is dropped. A repeated click on the same radio leaves it checked.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (valueOf(*view, QStringLiteral("result_11")).text == resultRight())
                    return true;
                QTest::mouseClick(input, Qt::LeftButton, {}, optionB);
                return false;
            }(),
            kWait);
        QVERIFY(evaluate(*view, QStringLiteral("document.getElementById('answer_select_112').checked")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!commands.isEmpty(), kWait);
        QCOMPARE(commands.first().first().toString(), QStringLiteral("http://stat1_11/"));

        // The show-answer button, clicked by mouse, shows the block.
        const QPoint show = centreOf(*view, QStringLiteral("display_answer_11"));
        // The show-answer button is clicked once by mouse; its label then reads hide and the block
        // displays.
        QTest::mouseClick(input, Qt::LeftButton, {}, show);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(*view, QStringLiteral("display_answer_11")).text, labelHideAnswer(), kWait);
        QCOMPARE(evaluate(*view, QStringLiteral("getComputedStyle(document.getElementById('answer_result_11')).display"))
                     .toString(),
                 QStringLiteral("block"));
    }

    void buttonCommandsAreReportedAndThePageStays_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        // Each button id carries the question id, and its command keeps that id after its own
        // prefix: scbt_ gives ctfk, errorProblem_ gives ctsc, and notes_ gives note.
        QTest::newRow("favourite") << "scbt_123" << "http://ctfk123/";
        QTest::newRow("error feedback") << "errorProblem_123" << "http://ctsc123/";
        QTest::newRow("notes") << "notes_123" << "http://note123/";
    }
    void buttonCommandsAreReportedAndThePageStays()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        auto view = newView();
        // The spy is made before the write, so the one pageReady of the load is counted.
        QSignalSpy ready(view->browserPage(), &Page::pageReady); // what waitForLoad waits on
        QVERIFY(write(*view, QStringLiteral("<div id=\"marker\" value=\"kept\"></div>") +
                                 BuildButtonRow(QStringLiteral("123"), labelCollect(), labelAddNote())));
        // The page's own load went through and was reported once.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toBool(), true);
        QCOMPARE(view->url().scheme(), QString::fromLatin1(pageSchemeName()));
        const QUrl address = view->url();

        // Something only this document holds: a reload would lose it.
        evaluate(*view, QStringLiteral("document.getElementById('marker').setAttribute('value','changed');0"));
        QSignalSpy commands(view.get(), &PageView::commandRequested);
        evaluate(*view, QStringLiteral("document.getElementById(") + jsStringLiteral(button) +
                            QStringLiteral(").click();0"));
        QTRY_COMPARE_WITH_TIMEOUT(commands.count(), 1, kWait);
        QCOMPARE(commands.first().first().toString(), command);

        // After 200 ms there is still one command, the same address, the changed marker and no
        // second pageReady, so the click caused no reload.
        QTest::qWait(200);
        QCOMPARE(commands.count(), 1);
        QCOMPARE(view->url(), address);
        QCOMPARE(valueOf(*view, QStringLiteral("marker")).text, QStringLiteral("changed"));
        QCOMPARE(ready.count(), 1);
    }

    void externalLinksLeaveThePageAlone()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<div id=\"marker\"></div><a id=\"web\" href=\"https://www.example.com/a\">站点</a>")));
        const QUrl address = view->url();
        QSignalSpy commands(view.get(), &PageView::commandRequested);
        // reset clears anything recorded earlier, and record(true) makes the seam collect opened
        // URLs.
        ui::DesktopSeam::reset();
        ui::DesktopSeam::record(true);
        evaluate(*view, QStringLiteral("document.getElementById('web').click();0"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::DesktopSeam::opened().count(), 1, kWait);
        QCOMPARE(ui::DesktopSeam::opened().first(), QUrl(QStringLiteral("https://www.example.com/a")));
        // Reset again so later tests start with the seam cleared.
        ui::DesktopSeam::reset();
        QTest::qWait(200);
        QCOMPARE(view->url(), address);
        QVERIFY(valueOf(*view, QStringLiteral("marker")).found);
        QCOMPARE(commands.count(), 0);
    }

    // A question's pictures are served from the bank by their address: the
    // page shows them at their own size. An SVG that carries script is not
    // served, even when a bank holds one.
    void bankPicturesShowInThePage()
    {
        QHash<QString, store::media::Picture> bank;
        // Stores a picture under the hex SHA-256 of its bytes and returns the address
        // store::media::address builds for it.
        const auto keep = [&](const QByteArray &bytes, const QString &mime) {
            store::media::Picture p;
            p.hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            p.mime = mime;
            p.bytes = bytes;
            bank.insert(p.hash, p);
            return store::media::address(p);
        };
        const QString png = keep(testpictures::png(), QStringLiteral("image/png"));
        const QString svg = keep(testpictures::svg(), QStringLiteral("image/svg+xml"));
        // The same SVG with a script element placed before its first <rect>; the script would
        // change the title if it ran.
        const QString scripted = keep(QByteArray(testpictures::svg()).replace("<rect", "<script>document.title='ran'</script><rect"),
                                      QStringLiteral("image/svg+xml"));
        // Pictures are looked up by hash in the local bank; any other hash gets nothing.
        setMediaSource([&](const QString &hash) -> std::optional<store::media::Picture> {
            if (bank.contains(hash))
                return bank.value(hash);
            return std::nullopt;
        });
        auto view = newView();
        // The fourth address uses a hash the bank does not hold.
        QVERIFY(write(*view, QStringLiteral("<p><img id=\"png\" src=\"%1\"><img id=\"svg\" src=\"%2\"><img id=\"scripted\" src=\"%3\">"
                                            "<img id=\"unknown\" src=\"ztpage://page/media/%4.png\"></p>")
                                 .arg(png, svg, scripted, QString(64, u'0'))));
        // "loading" until the image is complete. A complete image with no natural size, 0x0, is
        // one that was not served.
        const auto size = [&](const QString &id) {
            return evaluate(*view, QStringLiteral("(function(){var i=document.getElementById('%1');"
                                                  "return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading';})()")
                                       .arg(id))
                .toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(size(QStringLiteral("png")), QStringLiteral("3x2"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(size(QStringLiteral("svg")), QStringLiteral("40x20"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(size(QStringLiteral("scripted")), QStringLiteral("0x0"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(size(QStringLiteral("unknown")), QStringLiteral("0x0"), kWait);
        // The source is cleared because its lambda refers to `bank`, which ends with this test.
        setMediaSource({});
    }

    // A formula kept as MathML is set as mathematics: a fraction's
    // numerator stands above its denominator, an exponent is raised.
    void formulasAreSetAsMathematics()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<p>E = <math><mi>m</mi><msup><mi id=\"base\">c</mi><mn id=\"exponent\">2</mn></msup></math>，"
                                            "<math><mfrac><mn id=\"numerator\">1</mn><mn id=\"denominator\">6</mn></mfrac></math></p>")));
        const auto edge = [&](const QString &id, const char *side) {
            return evaluate(*view, QStringLiteral("document.getElementById('%1').getBoundingClientRect().%2").arg(id, QLatin1String(side)))
                .toDouble();
        };
        // Compares the boxes' edges: the numerator's bottom is at or above the denominator's top,
        // and the exponent's top is above the base's top.
        QVERIFY2(edge(QStringLiteral("numerator"), "bottom") <= edge(QStringLiteral("denominator"), "top"),
                 "the numerator stands above the denominator");
        QVERIFY2(edge(QStringLiteral("exponent"), "top") < edge(QStringLiteral("base"), "top"), "the exponent is raised");
    }

    // The engine now and then never says that a load has finished (seen
    // with a page fully in, under load): the page is given again, so the
    // window neither stays waiting nor runs the actions queued for it late.
    void aLoadNeverHeardToFinishIsGivenAgain()
    {
        // The destructor puts both seam settings back to 0 on every exit, including an early
        // return from a failed check.
        struct Restore {
            ~Restore()
            {
                PageSeam::dropLoadFinishes(0);
                PageSeam::setStallMs(0);
            }
        } restore;
        auto view = newView();
        PageSeam::setStallMs(300);
        PageSeam::dropLoadFinishes(2);
        WritePage(*view, QStringLiteral("<input id=\"x\" value=\"甲\">"));
        // An action asked for while the page is on its way runs once it is there.
        QString seen;
        // Asked while the page is still being given; the callback is expected to run once the load
        // is through.
        view->browserPage()->getElementValue(QStringLiteral("x"), [&](const QString &value, bool) { seen = value; });
        QVERIFY(waitForLoad(*view, kWait));
        QVERIFY(view->browserPage()->lastLoadOk());
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringLiteral("甲"), kWait);
    }

    // A navigation to about:blank reaches the view but is not reported as a command.
    void blankPageIsNotACommand()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<p>x</p>")));
        QSignalSpy commands(view.get(), &PageView::commandRequested);
        evaluate(*view, QStringLiteral("window.location.assign('about:blank');0"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QStringLiteral("about:blank")), kWait);
        QCOMPARE(commands.count(), 0);
    }

    void jumpToAQuestionScrollsThePage()
    {
        auto view = newView();
        QString body;
        // 60 blocks of 120 px put point_40 about 4.7k px down, well past the 700 px view.
        for (int i = 1; i <= 60; ++i)
            body += QStringLiteral("<div class=\"wk\" id = point_%1><p style=\"height:120px\">%1、题干</p></div>").arg(i);
        QVERIFY(write(*view, body));
        const QUrl address = view->url();
        QCOMPARE(evaluate(*view, QStringLiteral("window.scrollY")).toDouble(), 0.0);

        // The host's jump script sets a fragment, which the page's base
        // resolves against the program folder.
        const QString jump = QStringLiteral("function showpoint(){document.location.href = '#point_40';}showpoint();");
        const QString topOf40 = QStringLiteral("document.getElementById('point_40').getBoundingClientRect().top");
        // The second round repeats the jump after scrolling back to the top, so a fragment already
        // set still scrolls the page.
        for (int round = 0; round < 2; ++round) {
            evaluate(*view, QStringLiteral("window.scrollTo(0,0);0"));
            view->runScript(jump);
            // The target's top lies within 2 px of the viewport's top.
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(evaluate(*view, topOf40).toDouble()) < 2.0, kWait);
            QVERIFY(evaluate(*view, QStringLiteral("window.scrollY")).toDouble() > 1000);
        }
        // Neither jump changes the view's address.
        QCOMPARE(view->url(), address);
    }

    void elementAccess()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<div id=\"result_7\" class=\"hidden\" value=\"error\"></div>"
                                            "<div id=\"novalue\"></div>")));
        Value v = valueOf(*view, QStringLiteral("result_7"));
        // result_7 exists, so `found` is true and its value reads as the error result.
        QVERIFY(v.arrived);
        QVERIFY(v.found);
        QCOMPARE(v.text, resultError());
        QCOMPARE(valueOf(*view, QStringLiteral("result_7"), QStringLiteral("class")).text, QStringLiteral("hidden"));

        // There is no result_8: the answer still arrives, but `found` is false.
        v = valueOf(*view, QStringLiteral("result_8"));
        QVERIFY(v.arrived);
        QVERIFY(!v.found);
        // An element without a value attribute is found and reads as an empty string.
        v = valueOf(*view, QStringLiteral("novalue"));
        QVERIFY(v.found);
        QCOMPARE(v.text, QString());

        // Starts at -1, so neither 0 nor 1 can be seen before the callback runs; the callback then
        // stores 1 if the element was found and 0 if not.
        auto written = std::make_shared<int>(-1);
        view->setElementValue(QStringLiteral("result_7"), QStringLiteral("right"), [written](bool found) { *written = found; });
        QTRY_COMPARE_WITH_TIMEOUT(*written, 1, kWait);
        QCOMPARE(valueOf(*view, QStringLiteral("result_7")).text, resultRight());
        view->setElementValue(QStringLiteral("missing"), QStringLiteral("x"), [written](bool found) { *written = found; });
        QTRY_COMPARE_WITH_TIMEOUT(*written, 0, kWait);

        // Identifiers and values go into the script as literals, whatever
        // they hold.
        const QString oddId = QStringLiteral("a\"b'c\\d</script>\n收藏");
        const QString oddValue = QStringLiteral("\");alert(1);//'\u2028值");
        evaluate(*view, QStringLiteral("var d=document.createElement('div');d.id=") + jsStringLiteral(oddId) +
                            QStringLiteral(";document.body.appendChild(d);0"));
        *written = -1;
        view->setElementValue(oddId, oddValue, [written](bool found) { *written = found; });
        QTRY_COMPARE_WITH_TIMEOUT(*written, 1, kWait);
        v = valueOf(*view, oddId);
        QVERIFY(v.found);
        QCOMPARE(v.text, oddValue);
    }

    void elementAccessWaitsForThePageBeingWritten()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<div id=\"result_1\" value=\"old page\"></div>")));
        // No wait after this second write, so the read below is made while the new page is still
        // on its way.
        WritePage(*view, QStringLiteral("<div id=\"result_1\" value=\"new page\"></div>"));
        // isReady is false while the new page has not finished loading.
        QVERIFY(!view->isReady());
        // Asked before the new page is there: answered from the new page.
        const Value v = valueOf(*view, QStringLiteral("result_1"));
        QVERIFY(v.found);
        QCOMPARE(v.text, QStringLiteral("new page"));
        QVERIFY(view->isReady());
    }

    void noCallbackAfterTheViewIsGone()
    {
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<div id=\"result_1\" value=\"error\"></div>")));
        auto called = std::make_shared<bool>(false);
        // One request is made on the loaded page and one while the next page is being written. The
        // view is then destroyed and the event loop runs for 500 ms; neither callback may run.
        view->getElementValue(QStringLiteral("result_1"), [called](const QString &, bool) { *called = true; });
        WritePage(*view, QStringLiteral("<p>next</p>"));
        view->getElementValue(QStringLiteral("result_1"), [called](const QString &, bool) { *called = true; });
        view.reset();
        QTest::qWait(500);
        QVERIFY(!*called);
    }

    void replacedPagesAreFreed()
    {
        // Counts are taken relative to the size before the view, so whatever other views hold does
        // not matter.
        const int before = pagestore::size();
        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<p>one</p>")));
        QCOMPARE(pagestore::size(), before + 1);
        const QUrl first = view->browserPage()->pageAddress();
        QVERIFY(write(*view, QStringLiteral("<p>two</p>")));
        // Replacing the page keeps one stored page for the view and frees the first page's bytes.
        QCOMPARE(pagestore::size(), before + 1);
        QVERIFY(pagestore::bytes(first).isNull());
        QVERIFY(!pagestore::bytes(view->browserPage()->pageAddress()).isNull());
        view.reset();
        // Destroying the view frees its page.
        QCOMPARE(pagestore::size(), before);
    }

    void largePageLoadsCompletelyWithEveryCharacter()
    {
        auto view = newView();
        // Characters outside the page's declared gb2312, which only the
        // UTF-8 transport keeps.
        const QString rare = QStringLiteral("鿏𠀀€");
        QString body;
        int questions = 0;
        qsizetype bytes = 0;
        // Questions are added until the body reaches 5 MiB in UTF-8, counting each question so
        // that all of them can be checked after the load.
        while (bytes < 5 * 1024 * 1024) {
            ++questions;
            const QString question =
                QStringLiteral("<div class=\"wk\" id = point_%1><p>%1、&nbsp&nbsp某药物的药理作用与不良反应，"
                               "下列说法正确的是哪一项？请结合临床用药原则作答。</p>"
                               "<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_%1\"></div></div>")
                    .arg(questions);
            bytes += question.toUtf8().size();
            body += question;
        }
        body += QStringLiteral("<div id=\"last\" value=\"") + rare + QStringLiteral("\">") + rare +
                QStringLiteral("</div>");
        // The page as served, head included, is over 5 MiB.
        QVERIFY(servedBytes(composePage(PageHead(m_folder->path()), body)).size() > 5 * 1024 * 1024);

        QVERIFY(write(*view, body));
        const Value last = valueOf(*view, QStringLiteral("last"));
        QVERIFY(last.found);
        QCOMPARE(last.text, rare);
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('last').textContent")).toString(), rare);
        // Every question arrived, so the page was not cut short.
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementsByClassName('wk').length")).toInt(), questions);
        // The head arrived as written (the document's title is the view's name for a screen reader).
        QVERIFY(evaluate(*view, QStringLiteral("!!document.querySelector('meta[content*=\"gb2312\"]')")).toBool());
        QCOMPARE(evaluate(*view, QStringLiteral("document.title")).toString(), view->accessibleName());
    }

    void picturesResolveAgainstTheProgramFolder()
    {
        // A 10 × 7 image saved under images/ in the program folder; the page refers to it by a
        // relative path.
        QImage image(10, 7, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(m_folder->path() + QStringLiteral("images/x.png")));

        auto view = newView();
        QVERIFY(write(*view, QStringLiteral("<img id=\"pic\" src=\"images/x.png\"><img id=\"gone\" src=\"images/none.png\">")));
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 10);
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('pic').naturalHeight")).toInt(), 7);
        // A picture missing from the folder loads with a natural width of 0.
        QCOMPARE(evaluate(*view, QStringLiteral("document.getElementById('gone').naturalWidth")).toInt(), 0);
        // The document's base is the program folder's file URL, fully encoded, which is what the
        // relative paths resolve against.
        QCOMPARE(evaluate(*view, QStringLiteral("document.baseURI")).toString(),
                 QUrl::fromLocalFile(m_folder->path()).toString(QUrl::FullyEncoded));
    }
};

ZT_PAGES_TEST_MAIN(TestPageBrowser)
#include "tst_pagebrowser.moc"
