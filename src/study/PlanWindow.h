#pragma once

// 今日计划: the day's study plan (StudyPlan.h), one question at a time in the
// practice pages' look, in the plan's order. Each answer is marked at once
// and the right answer and explanation shown, as in 今日复习; the bottom strip
// counts the questions left and the minutes studied today. Answers are kept
// as a page keeps them (the log, the wrong-answer book), so a candidate can
// stop and come back the same day: the plan made again leaves out what was
// answered and the minutes spent. A question answered elsewhere meanwhile
// is passed over. When the plan is done, 再来一些 plans a few more minutes.

#include "pages/AnswerCapture.h"
#include "pages/PageButtons.h"
#include "pages/QuestionActions.h"
#include "study/StudyPlan.h"
#include "ui/Chrome.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace study {

class PlanWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 680;
    // What 再来一些 adds.
    static constexpr int kMoreMinutes = 15;

    // Makes the plan of the clock's study day from `db` under the exam's
    // `rules`; `actions` carry out the page's buttons and keep the answers.
    PlanWindow(store::Database &db, pages::QuestionActions actions, PaperRules rules, QWidget *parent = nullptr);
    ~PlanWindow() override;

    // The plan's questions not yet answered, the one shown included.
    int remaining() const { return m_remaining; }
    std::optional<PlanItem> current() const;

    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_Remaining = nullptr; // "今日计划剩余 12 题"
    QLabel *Lbl_Minutes = nullptr;   // "今日已学 8 分钟"
    QLabel *Lbl_Verdict = nullptr;
    QPushButton *Btn_Submit = nullptr;
    QPushButton *Btn_Next = nullptr;
    QPushButton *Btn_More = nullptr; // 再来一些, once the plan is done
    pages::PageView *wb1 = nullptr;

    void submitAnswer();
    void nextQuestion();
    // 再来一些: a plan of kMoreMinutes more, leaving out what was answered today.
    void moreQuestions();
    void handleCommand(const QString &url);

Q_SIGNALS:
    void answerKept();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void makePlan(int minutes, bool countSpentToday);
    void showFrom(int index);
    void showFinished();
    void keep(const pages::PageAnswer &answer);
    void revealAnswer(qint64 levelId);
    void updateStrip();
    bool answeredElsewhereToday(const PlanItem &item);

    store::Database &m_db;
    pages::QuestionActions m_actions;
    PaperRules m_rules;
    pages::AnswerCapture m_capture;
    std::unique_ptr<pages::PageButtons> m_buttons;
    std::vector<PlanItem> m_items;
    QDate m_today;
    int m_index = -1;
    int m_remaining = 0;
    double m_secondsToday = 0.0;
    pages::ChapterContext m_context;
    QWidget *m_top = nullptr;
    ui::TitleButtons m_titleButtons;
    bool m_shown = false;
};

} // namespace study
