#pragma once

// 今日复习: the questions due today, most overdue first, one page at a time
// in the practice pages' look. Each answer is marked and its answer and
// explanation shown before the window moves on: a choice of one option at
// once, ticked boxes at 提交 (or at 下一题, which then stays to show them);
// 下一题 moves on, and the count of the day's questions still open stands in
// the bottom strip. A question the bank no longer has is left out and said
// so once (its schedule and log stay). The list is read again whenever the
// window becomes active, so a question answered meanwhile elsewhere (a
// practice window, the wrong-answer book) is not asked again today.

#include "pages/AnswerCapture.h"
#include "pages/PageButtons.h"
#include "pages/QuestionActions.h"
#include "study/Review.h"
#include "ui/Chrome.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace study {

class ReviewWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 680;

    // Reads the items due on the clock's study day; `actions` carry out the
    // page's buttons and keep the answers.
    ReviewWindow(store::Database &db, pages::QuestionActions actions, QWidget *parent = nullptr);
    ~ReviewWindow() override;

    // The questions of today not yet answered here, the one shown included.
    int remaining() const { return m_remaining; }
    // The item shown; none once the day's questions are done.
    std::optional<DueItem> current() const;

    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_Remaining = nullptr;
    QLabel *Lbl_Verdict = nullptr; // "回答正确" / "回答错误" once the shown question is answered
    QLabel *Lbl_Missing = nullptr; // due questions the bank no longer has; hidden when none
    QPushButton *Btn_Submit = nullptr;
    QPushButton *Btn_Next = nullptr;
    pages::PageView *wb1 = nullptr;

    // 提交: marks the shown question's answer as it stands on the page and
    // shows the right one; asks for an answer when none is given.
    void submitAnswer();
    // 下一题: ticks not yet marked are marked and shown first (the window
    // stays); otherwise the next due question.
    void nextQuestion();
    // Reads the due questions again and drops those no longer due (answered
    // elsewhere meanwhile); the question shown stays unless it went so.
    void refreshDue();
    // A command address from the page; also the entry for tests.
    void handleCommand(const QString &url);

Q_SIGNALS:
    // An answer given here has been kept.
    void answerKept();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFrom(int index);
    void showFinished();
    void keep(const pages::PageAnswer &answer);
    void revealAnswer(qint64 levelId);
    void updateRemaining();
    QList<DueItem> readDue(const QDate &today);

    store::Database &m_db;
    pages::QuestionActions m_actions;
    pages::AnswerCapture m_capture;
    std::unique_ptr<pages::PageButtons> m_buttons;
    QList<DueItem> m_items;
    // The day and the connection's write count of the last reading: a
    // reading with neither changed would give the same list.
    QDate m_readDay;
    qint64 m_readWrites = -1;
    // Items answered in this window, not asked again today.
    QSet<QPair<qint64, qint64>> m_answered;
    int m_index = -1;
    int m_remaining = 0;
    pages::ChapterContext m_context;
    QWidget *m_top = nullptr;
    ui::TitleButtons m_titleButtons;
    bool m_shown = false;
};

} // namespace study
