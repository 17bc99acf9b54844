#pragma once

#include "exam/Scoring.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace store {
class Database;
}

namespace exam {

class ExamPictureButton;

// The score table of the last hand-in. Either way out (its button or the
// close image) colours the exam window's board by right and wrong first.
class TFrm_Knowledge : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 284;

    TFrm_Knowledge(store::Database &db, QWidget *parent);

    // What colours the board; the exam window sets it.
    void setColourBoard(std::function<void(const QList<QuestionState> &)> colour) { m_colourBoard = std::move(colour); }

    QTableWidget *grid = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    ExamPictureButton *imgClose = nullptr;

    void SpeedButton1Click();
    void imgCloseClick();
    void ShowResultColours();

    // Escape leaves as the close image does.
    void reject() override { ShowResultColours(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    store::Database &m_db;
    std::function<void(const QList<QuestionState> &)> m_colourBoard;
};

} // namespace exam
