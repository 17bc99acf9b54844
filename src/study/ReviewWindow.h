#pragma once

// 今日复习: the questions due today, most overdue first, one page at a time
// in the practice pages' look. Each answer is marked at once and its answer
// and explanation shown; 下一题 moves on, and the count of the day's
// questions still open stands in the bottom strip. A question the bank no
// longer has is passed over (its schedule and log stay).

#include "pages/AnswerCapture.h"
#include "pages/PageButtons.h"
#include "pages/QuestionActions.h"
#include "study/Review.h"
#include "ui/Chrome.h"

#include <QList>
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
    QPushButton *Btn_Next = nullptr;
    pages::PageView *wb1 = nullptr;

    // 下一题: counts what the candidate ticked, then shows the next due question.
    void nextQuestion();
    // A command address from the page; also the entry for tests.
    void handleCommand(const QString &url);

Q_SIGNALS:
    // An answer given here has been kept.
    void answerKept();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFrom(int index);
    void showFinished();
    void keep(const pages::PageAnswer &answer);
    void revealAnswer(qint64 levelId);
    void updateRemaining();

    store::Database &m_db;
    pages::QuestionActions m_actions;
    pages::AnswerCapture m_capture;
    std::unique_ptr<pages::PageButtons> m_buttons;
    QList<DueItem> m_items;
    int m_index = -1;
    int m_remaining = 0;
    pages::ChapterContext m_context;
    QWidget *m_top = nullptr;
    ui::TitleButtons m_titleButtons;
    bool m_shown = false;
};

} // namespace study
