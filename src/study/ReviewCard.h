#pragma once

// The home page's 今日复习 card: today's due count, the next seven days, and
// how much of the scheduled questions the memory model expects the
// candidate to know on the exam day. A click anywhere on it asks for the
// review window.

#include "study/Review.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace store {
class Database;
}

namespace study {

struct CardTexts {
    QString due;     // the count due today
    QString week;    // "未来7天 12 题"
    QString outlook; // "考试日预计掌握 86%", or what the line will show once it can
};

CardTexts cardTexts(const Outlook &outlook);

class ReviewCard : public QFrame {
    Q_OBJECT
public:
    explicit ReviewCard(QWidget *parent = nullptr);

    // Reads the counts of the clock's study day; without a database, or
    // when it cannot be read, the card shows dashes. Returns the outlook read.
    std::optional<Outlook> refresh(store::Database *db);

    QLabel *Lbl_Due = nullptr;
    QLabel *Lbl_Week = nullptr;
    QLabel *Lbl_Outlook = nullptr;
    QPushButton *Btn_Start = nullptr;

Q_SIGNALS:
    void openRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace study
