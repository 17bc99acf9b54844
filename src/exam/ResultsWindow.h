#pragma once

#include "exam/ReviewWindow.h"
#include "exam/Scoring.h"

#include <QDateTime>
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
//
// Opened for an earlier hand-in, it reads that hand-in's scores from the
// exam history and 答题回顾 its kept paper, not the working tables the next
// paper replaces; it colours no board and its left button closes it.
class TFrm_Knowledge : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 284;

    // The paper just handed in, from the working tables.
    TFrm_Knowledge(store::Database &db, QWidget *parent);
    // Hand-in `handInId` of the exam history.
    TFrm_Knowledge(store::Database &db, qint64 handInId, QWidget *parent);

    // The hand-in shown; 0 for the paper just handed in.
    qint64 handInId() const { return m_handInId; }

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
    // The grid's rows (the total row last) and the line under it.
    void readWorkingScores(QList<QStringList> &rows, QString &line);
    void readHandInScores(QList<QStringList> &rows, QString &line);
    bool readReviewItems(QList<ReviewItem> &items);

    store::Database &m_db;
    qint64 m_handInId = 0;
    QDateTime m_handedInAt; // of hand-in m_handInId, once read
    std::function<void(const QList<QuestionState> &)> m_colourBoard;
    QPointer<ReviewWindow> m_review;
};

// Opens the score table of hand-in `handInId` over `parent` (which waits
// for it), or brings the one already open to the front. Returns it.
TFrm_Knowledge *showHandIn(store::Database &db, qint64 handInId, QWidget *parent);

} // namespace exam
