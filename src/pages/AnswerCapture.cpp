#include "pages/AnswerCapture.h"

#include "pages/PageView.h"
#include "pages/PagesLog.h"

#include <QVariantMap>

#include <algorithm>

namespace pages {

void readAnswerState(PageView &view, qint64 levelId, std::function<void(const AnswerState &state, bool found)> done)
{
    // The id is a number, so it cannot change what the script does.
    const QString id = QString::number(levelId);
    // The script returns null when the question's result element is missing, which gives found
    // false. Ticked values are sorted and joined, so ticking C then A gives "AC". Without answer
    // inputs it falls back to a select element's value.
    const QString script =
        QStringLiteral("(function(){var id=\"") + id +
        QStringLiteral("\";var r=document.getElementById(\"result_\"+id);if(!r)return null;"
                       "var a=[];var multi=false;var s=document.getElementsByName(\"answer_\"+id);"
                       "for(var i=0;i<s.length;i++){if(s[i].type==\"checkbox\")multi=true;if(s[i].checked)a.push(s[i].value);}"
                       "if(s.length==0){var d=document.getElementById(\"problem_\"+id);"
                       "if(d&&d.tagName==\"SELECT\"&&d.value!=\"daan\")a.push(d.value);}"
                       "a.sort();return {verdict:r.getAttribute(\"value\"),letters:a.join(\"\"),multiple:multi};})()");
    // The result arrives later, so done is moved into the callback.
    view.runScript(script, [done = std::move(done)](const QVariant &result) {
        const QVariantMap map = result.toMap();
        if (map.isEmpty()) {
            done(AnswerState{}, false);
            return;
        }
        AnswerState state;
        state.verdict = map.value(QStringLiteral("verdict")).toString();
        state.letters = map.value(QStringLiteral("letters")).toString();
        state.multiple = map.value(QStringLiteral("multiple")).toBool();
        done(state, true);
    });
}

// The window flag keeps repeated calls from adding a second listener. The offsets 7 and 8 are the
// lengths of "answer_" and "problem_". Only all-digit ids lead to a navigation.
void watchAnswers(PageView &view)
{
    // Bubbling on the document: it runs after the input's own handler has
    // set the verdict. Installed once per page.
    view.runScript(QStringLiteral(
        "(function(){if(window.__ztAnswerWatch)return;window.__ztAnswerWatch=true;"
        "document.addEventListener(\"change\",function(e){var t=e.target;var id=null;"
        "if(t.name&&t.name.indexOf(\"answer_\")==0)id=t.name.substring(7);"
        "else if(t.tagName==\"SELECT\"&&t.id.indexOf(\"problem_\")==0)id=t.id.substring(8);"
        "if(id&&/^[0-9]+$/.test(id))window.location.href=\"http://zans\"+id+\"/\";},false);})()"));
}

// An existing zt_line_ element has its text replaced, so calling this again never stacks lines.
// Questions without an answer_result_ element are skipped. The trailing comma left in entries is
// allowed in a script array literal.
void addLinesAboveAnswers(PageView &view, const QHash<qint64, QString> &lines)
{
    if (lines.isEmpty())
        return;
    QString entries;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        entries += QStringLiteral("[\"") + QString::number(it.key()) + QStringLiteral("\",") +
                   jsStringLiteral(it.value()) + QStringLiteral("],");
    view.runScript(QStringLiteral("(function(){var lines=[") + entries +
                   QStringLiteral("];for(var i=0;i<lines.length;i++){"
                                  "var old=document.getElementById(\"zt_line_\"+lines[i][0]);"
                                  "if(old){old.textContent=lines[i][1];continue;}"
                                  "var a=document.getElementById(\"answer_result_\"+lines[i][0]);if(!a)continue;"
                                  "var d=document.createElement(\"div\");d.className=\"zt-note-line\";"
                                  "d.id=\"zt_line_\"+lines[i][0];"
                                  "d.setAttribute(\"style\",\"text-align:right;font-size:13px;color:#128ccf;margin:4px 0;\");"
                                  "d.textContent=lines[i][1];a.parentNode.insertBefore(d,a);}})()"));
}

void showVerdictAboveAnswer(PageView &view, qint64 levelId, bool right)
{
    const QString text = right ? QStringLiteral("回答正确") : QStringLiteral("回答错误");
    // The id is a number and the texts are ours, so neither can change what the script does.
    view.runScript(QStringLiteral("(function(){var id=\"%1\";var a=document.getElementById(\"answer_result_\"+id);"
                                  "if(!a)return;var d=document.getElementById(\"zt_verdict_\"+id);"
                                  "if(!d){d=document.createElement(\"div\");d.id=\"zt_verdict_\"+id;"
                                  "a.parentNode.insertBefore(d,a);}"
                                  "d.setAttribute(\"style\",\"font-size:14px;font-weight:bold;margin:4px 0;color:%2;\");"
                                  "d.textContent=\"%3\";})()")
                       .arg(levelId)
                       .arg(right ? QStringLiteral("#1f9d5c") : QStringLiteral("#d23c2a"), text));
    // The verdict is also announced through the view, besides being shown on the page.
    view.announce(text);
}

void readAnsweredIds(PageView &view, std::function<void(const QList<qint64> &ids)> done)
{
    // 14 is the length of "answer_result_"; ids whose remainder is not a number are dropped on the
    // program's side.
    view.runScript(QStringLiteral("(function(){var out=[];var e=document.querySelectorAll(\"[id^=answer_result_]\");"
                                  "for(var i=0;i<e.length;i++)out.push(e[i].id.substring(14));return out;})()"),
                   [done = std::move(done)](const QVariant &result) {
                       QList<qint64> ids;
                       for (const QVariant &v : result.toList()) {
                           bool ok = false;
                           const qint64 id = v.toString().toLongLong(&ok);
                           if (ok)
                               ids.append(id);
                       }
                       done(ids);
                   });
}

AnswerCapture::AnswerCapture(AnswerPlace place, Sink sink) : m_place(place), m_sink(std::move(sink))
{
    m_clock.start();
}

// Clears the pending and counted answers and restarts the clock, so the first answer on the new
// page counts its seconds from when the page was shown.
void AnswerCapture::pageShown()
{
    m_pending.clear();
    m_counted.clear();
    m_clock.restart();
    m_lastMs = 0;
}

int AnswerCapture::secondsSinceLast()
{
    const qint64 now = m_clock.elapsed();
    const qint64 spent = std::max<qint64>(0, now - m_lastMs);
    m_lastMs = now;
    // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. A backwards step of the
    // clock gives 0.
    return static_cast<int>((spent + 500) / 1000);
}

void AnswerCapture::inputChanged(qint64 levelId, const ChapterContext &chapter, const AnswerState &state)
{
    // Touching any question counts the other questions' pending multiple-choice answers first; the
    // touched question's own pending answer stays.
    flushExcept(levelId);
    // A question already counted on this page is never counted again, whatever is changed
    // afterwards.
    if (m_counted.contains(levelId))
        return;
    PageAnswer answer;
    answer.levelId = levelId;
    answer.chapter = chapter;
    answer.letters = state.letters;
    answer.right = state.verdict == QLatin1String("right");
    answer.place = m_place;
    if (state.multiple) {
        // Unticking every box takes the answer back.
        if (state.letters.isEmpty())
            m_pending.remove(levelId);
        else
            m_pending.insert(levelId, answer);
        return;
    }
    // A single-choice input with nothing chosen counts nothing.
    if (!state.letters.isEmpty())
        count(answer);
}

void AnswerCapture::readFrom(PageView &view, qint64 levelId, const ChapterContext &chapter)
{
    // The script's answer comes later. The weak pointer lets the callback skip inputChanged once
    // m_alive has been released, instead of touching a gone object.
    std::weak_ptr<bool> alive = m_alive;
    readAnswerState(view, levelId, [this, alive, levelId, chapter](const AnswerState &state, bool found) {
        if (found && alive.lock())
            inputChanged(levelId, chapter, state);
    });
}

void AnswerCapture::flush()
{
    // Passes 0 as the id to keep, so every pending answer whose id is not 0 is counted.
    flushExcept(0);
}

void AnswerCapture::flushExcept(qint64 levelId)
{
    QList<qint64> ids = m_pending.keys();
    // Sorted so the answers are counted in id order. The first one counted takes all the seconds
    // since the last count, and the rest get about 0: ids 7 and 3 pending for 12 s give 3 twelve
    // seconds and 7 none.
    std::sort(ids.begin(), ids.end());
    for (const qint64 id : ids) {
        if (id == levelId)
            continue;
        count(m_pending.take(id));
    }
}

void AnswerCapture::count(PageAnswer answer)
{
    answer.seconds = secondsSinceLast();
    // Marked before the sink runs, so an inputChanged reached from the sink cannot count the same
    // question again.
    m_counted.insert(answer.levelId);
    qCDebug(lcPages) << "answer counted:" << answer.levelId << answer.letters << (answer.right ? "right" : "wrong");
    if (m_sink)
        m_sink(answer);
}

} // namespace pages
