#pragma once

#include "exam/ReviewWindow.h"
#include "exam/Scoring.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace store {
class Database;
}

namespace exam {

class ExamPictureButton;

// The score table of the last hand-in, closed by a total row, with the
// latest totals of the exam history under it; 答题回顾 opens the review of
// the paper. Either way out (its button or the close image) colours the exam
// window's board by right and wrong first. The window is as wide and as tall
// as the part names and rows need, never smaller than its design size.
class TFrm_Knowledge : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 284;

    TFrm_Knowledge(store::Database &db, QWidget *parent);

    // What colours the board; the exam window sets it.
    void setColourBoard(std::function<void(const QList<QuestionState> &)> colour) { m_colourBoard = std::move(colour); }

    QTableWidget *grid = nullptr;
    QLabel *lblHistory = nullptr; // this hand-in's total and the ones before it
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *btnReview = nullptr;
    ExamPictureButton *imgClose = nullptr;

    void SpeedButton1Click();
    void imgCloseClick();
    void ShowResultColours();
    // Opens the answer review (or brings it to the front).
    void btnReviewClick();
    ReviewWindow *review() const { return m_review; }

    // Escape leaves as the close image does.
    void reject() override { ShowResultColours(); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void fitToContents();
    void placeButtons();

    store::Database &m_db;
    std::function<void(const QList<QuestionState> &)> m_colourBoard;
    QPointer<ReviewWindow> m_review;
};

} // namespace exam
