/*
 * Builds the frameless modal dialog asked before a hand-in or before closing an exam: a counts
 * line, one line of advice and a row of buttons. Each button ends the dialog through done() with
 * its own Choice value, so the caller reads the candidate's answer from the dialog's result. The
 * purpose decides the title and the advice, and whether a Leave button exists at all. Continue is
 * both the default button and the first focus, so Enter or an untouched dialog keeps the candidate
 * in the exam.
 */
#include "exam/HandInDialog.h"

#include "ui/Chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace exam {

QString summaryCountsText(const HandInSummary &s)
{
    // The fields are formatted as given, with no check that answered plus unanswered equals total;
    // e.g. total 80, answered 37, unanswered 43, flagged 2 gives the header's sample line.
    return QStringLiteral("共 %1 题：已答 %2 题，未答 %3 题，标记 %4 题")
        .arg(s.total)
        .arg(s.answered)
        .arg(s.unanswered)
        .arg(s.flagged);
}

TFrm_HandInSummary::TFrm_HandInSummary(const HandInSummary &summary, Purpose purpose, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    const bool closing = purpose == Purpose::Closing;
    setObjectName(QStringLiteral("TFrm_HandInSummary"));
    setWindowTitle(closing ? QStringLiteral("退出考试") : QStringLiteral("交卷确认"));
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#TFrm_HandInSummary { background: white; border: 1px solid #0e5775; }"
        "QLabel#lblTitle { background: #0e5775; color: white; font-weight: bold; padding: 8px 14px; }"
        "QLabel { font-size: 15px; color: #1f3b4c; }"
        "QPushButton { font-size: 14px; padding: 6px 14px; min-height: 22px; }"
        // The focus ring is a pixel wider than the plain border; the padding
        // gives that pixel back, so the text keeps the room it was sized for.
        "QPushButton:focus { border: 2px solid #f29d38; padding: 5px 13px; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(1, 0, 1, 14);
    root->setSpacing(12);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    root->addWidget(title);
    // The window has no system title bar (FramelessWindowHint), so the coloured title label is the
    // only title shown; it is handed to ui::makeDragHandle.
    ui::makeDragHandle(title);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 4, 20, 4);
    body->setSpacing(8);
    lblCounts = new QLabel(summaryCountsText(summary), this);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    body->addWidget(lblCounts);
    QString advice;
    // Closing is tested first, so a close with 43 questions unanswered still shows the give-up
    // warning, not the unanswered one.
    if (closing)
        advice = QStringLiteral("关闭考试窗口将放弃本次考试，试卷不计分。");
    else if (summary.unanswered > 0)
        advice = QStringLiteral("还有未答的题目，交卷后不能再修改答案。");
    else
        advice = QStringLiteral("交卷后不能再修改答案。");
    lblAdvice = new QLabel(advice, this);
    lblAdvice->setObjectName(QStringLiteral("lblAdvice"));
    lblAdvice->setWordWrap(true);
    body->addWidget(lblAdvice);
    root->addLayout(body);

    // done(choice) makes exec() return the Choice value: Continue 0, HandIn 1, GoUnanswered 2,
    // GoFlagged 3, Leave 4.
    const auto button = [this](const QString &text, const char *name, int choice) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // A button the candidate moved to with Tab is what Enter presses.
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, [this, choice] { done(choice); });
        return b;
    };
    btnGoUnanswered = button(QStringLiteral("转到第一道未答题"), "btnGoUnanswered", GoUnanswered);
    // firstUnanswered of 0 means there is nowhere to go, so the button is disabled; firstFlagged
    // is treated the same way.
    btnGoUnanswered->setEnabled(summary.firstUnanswered > 0);
    btnGoFlagged = button(QStringLiteral("转到第一道标记题"), "btnGoFlagged", GoFlagged);
    btnGoFlagged->setEnabled(summary.firstFlagged > 0);
    btnHandIn = button(QStringLiteral("交卷"), "btnHandIn", HandIn);
    // Outside a close, btnLeave stays null, and the button row below tests for that before adding
    // it.
    if (closing)
        btnLeave = button(QStringLiteral("放弃考试"), "btnLeave", Leave);
    btnContinue = button(QStringLiteral("继续答题"), "btnContinue", Continue);
    // Enter keeps the candidate in the exam: nothing final happens by a stray key.
    btnContinue->setDefault(true);

    auto *go = new QHBoxLayout;
    go->setContentsMargins(20, 0, 20, 0);
    go->addWidget(btnGoUnanswered);
    go->addWidget(btnGoFlagged);
    go->addStretch(1);
    root->addLayout(go);
    auto *end = new QHBoxLayout;
    end->setContentsMargins(20, 0, 20, 0);
    end->addStretch(1);
    end->addWidget(btnHandIn);
    if (btnLeave)
        end->addWidget(btnLeave);
    end->addWidget(btnContinue);
    root->addLayout(end);
    btnContinue->setFocus();
}

} // namespace exam
