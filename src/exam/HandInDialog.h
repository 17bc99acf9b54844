#pragma once

#include "exam/ExamSession.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace exam {

// Asked before a hand-in by the button and before the close button ends an
// exam: how much is answered, open and flagged, with a way back to the first
// open or flagged question. The clock's hand-in asks nothing.
class TFrm_HandInSummary : public QDialog {
    Q_OBJECT
public:
    enum Choice { Continue = 0, HandIn = 1, GoUnanswered, GoFlagged, Leave };
    enum class Purpose { HandIn, Closing };

    TFrm_HandInSummary(const HandInSummary &summary, Purpose purpose, QWidget *parent);

    QLabel *lblCounts = nullptr;
    QLabel *lblAdvice = nullptr;
    QPushButton *btnGoUnanswered = nullptr;
    QPushButton *btnGoFlagged = nullptr;
    QPushButton *btnHandIn = nullptr;
    QPushButton *btnLeave = nullptr; // closing only
    QPushButton *btnContinue = nullptr;
};

// "共 80 题：已答 37 题，未答 43 题，标记 2 题".
QString summaryCountsText(const HandInSummary &summary);

} // namespace exam
