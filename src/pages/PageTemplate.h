#pragma once

// The text of every question page: a fixed head carrying the page's whole
// script (and, for practice pages, its style), the body wrapper, and the row
// of buttons under each question. Plain functions, no widgets; the browser
// layer (PageView) turns the composed text into a loaded page.

#include <QString>
#include <QUrl>

namespace pages {

// Button labels that the page script, the button row and the windows'
// command handlers compare against; one spelling for the whole program.
inline QString labelShowAnswer() { return QStringLiteral("显示答案"); }
inline QString labelHideAnswer() { return QStringLiteral("隐藏答案"); }
inline QString labelCollect() { return QStringLiteral("收藏本题"); }
inline QString labelUncollect() { return QStringLiteral("取消收藏"); }
inline QString labelAddNote() { return QStringLiteral("添加笔记"); }
inline QString labelViewNote() { return QStringLiteral("查看笔记"); }
inline QString labelFeedback() { return QStringLiteral("错题反馈"); }

// The values the page script writes into `result_<LEVEL_ID>`.
inline QString resultRight() { return QStringLiteral("right"); }
inline QString resultError() { return QStringLiteral("error"); }

// "<base href=\"file:///…/\">" for an absolute folder. The folder becomes a
// file URL that always ends with "/"; characters that are not plain URL
// characters are percent-encoded, so a folder with spaces, quotes or "#"
// still yields one valid attribute and one valid URL.
QString BaseElement(const QString &programFolder);

// The URL inside that element: relative addresses in a page resolve against it.
QUrl BaseUrl(const QString &programFolder);

// The head of practice, collection and other ordinary pages: one line,
// doctype, base, html/head, meta, title, script, style.
QString PageHead(const QString &programFolder);

// The head of exam pages: no style block, and the three answer functions
// also leave the user's answer in `useranswer_<id>`.
QString ExamPageHead(const QString &programFolder);

// The body wrapper; text selection in the page is disabled by its handlers.
QString BodyOpen();
QString BodyClose();

// head + BodyOpen() + body + BodyClose(): the complete page text.
QString composePage(const QString &head, const QString &body);

// Both heads with the current program folder (base::ProgramFolder).
QString composePage(const QString &body);
QString composeExamPage(const QString &body);

// The four buttons under a question: show/hide answer, favourite, error
// feedback, notes. `levelId` is the question's identifier as decimal text;
// collectLabel is labelCollect() or labelUncollect(), notesLabel is
// labelAddNote() or labelViewNote().
QString BuildButtonRow(const QString &levelId, const QString &collectLabel, const QString &notesLabel);

} // namespace pages
