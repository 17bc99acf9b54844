#pragma once

// 历次成绩: every hand-in of the exam history, the newest first; the one
// chosen opens its score table (TFrm_Knowledge for that hand-in), and from
// there its review. The rows are built by handInRows, which tests call.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace store {
class Database;
}

namespace exam {

class TFrm_Knowledge;

struct HandInRow {
    qint64 id = 0;
    QStringList cells; // as handInHeadings names them
};

// "交卷时间", "用时（分钟）", "得分", "满分", "答题回顾".
QStringList handInHeadings();

// Every hand-in, the newest first: its time, minutes, score, what the paper
// was worth, and "可回顾" or "试卷未保存". Database errors propagate.
QList<HandInRow> handInRows(store::Database &db);

class TFrm_ExamHistory : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_ExamHistory(store::Database &db, QWidget *parent = nullptr);

    QLabel *lblLead = nullptr;
    QTableWidget *grid = nullptr;
    QPushButton *btnOpen = nullptr;  // 查看成绩: the current row's score table
    QPushButton *btnClose = nullptr; // 关闭

    // The hand-in of each row, top to bottom.
    QList<qint64> rowIds() const { return m_ids; }
    // Opens the score table of the current row; null when there is none.
    TFrm_Knowledge *openCurrent();

private:
    void fill();

    store::Database &m_db;
    QList<qint64> m_ids;
};

} // namespace exam
