#pragma once

// 答题回顾: the handed-in paper question by question in one page, with the
// filters 全部 / 答错 / 未答 / 已标记 above it. PageUp / PageDown and ← / →
// move the current question (Home / End to the ends), 1–4 choose a filter,
// and the filter buttons are in the tab order. What it shows is built by
// ExamReview's functions; the window only keeps the list and the position.

#include "exam/ExamReview.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QLabel;
class QPushButton;

namespace pages {
class PageView;
}

namespace exam {

class ReviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReviewWindow(QList<ReviewItem> items, QWidget *parent = nullptr);

    pages::PageView *view = nullptr;
    QPushButton *btnAll = nullptr;
    QPushButton *btnWrong = nullptr;
    QPushButton *btnUnanswered = nullptr;
    QPushButton *btnFlagged = nullptr;
    QPushButton *btnPrev = nullptr;
    QPushButton *btnNext = nullptr;
    QLabel *lblPosition = nullptr; // "3 / 12"
    QLabel *lblCounts = nullptr;   // how many of each kind

    void setFilter(ReviewFilter filter);
    ReviewFilter filter() const { return m_filter; }
    // The questions the filter lets through, in paper order.
    QList<int> listedNumbers() const;
    // The current question's number; 0 when the filter lets none through.
    int currentNumber() const;

    void nextQuestion();
    void previousQuestion();
    void firstQuestion();
    void lastQuestion();

Q_SIGNALS:
    // The page marked question `number` as current and scrolled to it.
    void questionShown(int number);

private:
    QPushButton *filterButton(const QString &text, ReviewFilter filter, int key);
    void moveTo(qsizetype index);
    void updatePosition();

    QList<ReviewItem> m_items;
    QList<ReviewItem> m_listed;
    ReviewFilter m_filter = ReviewFilter::All;
    qsizetype m_index = -1;
    QList<QPair<QPushButton *, ReviewFilter>> m_filterButtons;
};

} // namespace exam
