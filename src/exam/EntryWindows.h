#pragma once

#include "exam/ExamWindow.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace store {
class Database;
}

namespace exam {

class ExamPictureButton;

class TFrm_ExamHistory;

// The exam's login screen: a candidate number that nothing checks, the way
// in to the candidate's details, and 历次成绩, the earlier hand-ins.
class TFrm_PeopleMachineLogin : public QWidget {
    Q_OBJECT
public:
    TFrm_PeopleMachineLogin(store::Database &db, ExamServices services, QWidget *parent = nullptr);

    QWidget *imgPanel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblNumber = nullptr;
    QLineEdit *edtNumber = nullptr;
    QPushButton *RzBitBtn1 = nullptr; // 登录考场
    QPushButton *RzBitBtn2 = nullptr; // 退出考场
    QPushButton *btnHistory = nullptr; // 历次成绩
    QWidget *imgSeatCard = nullptr;
    QWidget *imgStatusCard = nullptr;

    void RzBitBtn1Click();
    void RzBitBtn2Click();
    // Opens the list of hand-ins over the login screen (or brings it to the front).
    TFrm_ExamHistory *btnHistoryClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();

    store::Database &m_db;
    ExamServices m_services;
    QPointer<TFrm_ExamHistory> m_history;
};

// The candidate's fixed details, the help picture of the exam window's
// controls, and the start of the exam.
class TFrm_PeopleMachineType : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PeopleMachineType(QWidget *parent);

    QLabel *lblTitle = nullptr;
    QWidget *imgSeatCard = nullptr;
    QWidget *imgHelp = nullptr;
    QWidget *imgDetails = nullptr;
    QList<QLabel *> detailLines;
    ExamPictureButton *SpeedButton1 = nullptr; // 重新登录
    ExamPictureButton *SpeedButton2 = nullptr; // 开始考试

    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
};

// The candidate's detail lines, in order.
QStringList candidateDetails();

// The exam button: a login screen, or, while one is up or an exam is under
// way, that window brought to the front. Returns the window shown.
QWidget *openExamEntry(store::Database &db, const ExamServices &services);

// At start-up: an exam the program's end cut short is offered with the time
// that was left: 继续考试 takes it up, 交卷 opens it at the hand-in summary,
// 放弃考试 (asked twice) abandons it as closing its window does; the box's
// cross or Escape leaves it for the next start. True when the exam window opened.
bool offerUnfinishedExam(store::Database &db, const ExamServices &services);
QString resumeQuestionText(int minutes);
// The second question before an unfinished exam is thrown away.
QString abandonQuestionText();

// Opens the exam window (it draws the paper and shows question 1), then the
// two opening notices over it; while an exam is under way it only brings that
// one to the front. Returns the window.
TFrm_PeopleMachineMain *startExam(store::Database &db, const ExamServices &services);

} // namespace exam
