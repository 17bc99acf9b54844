#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;

namespace store {
class TDm_Sqlite;
}

namespace app {

// The exam date dialog of the home page: a date picker and OK / Cancel.
// OK stores the date, updates the home page's countdown label and closes;
// the first time a date is saved it then asks for the minutes a day
// (TFrm_DailyMinutes).
class TFrm_SetDate : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 389;
    static constexpr int kHeight = 63;

    // `countdown` is the home page label that shows the days left.
    TFrm_SetDate(store::TDm_Sqlite *dm, QLabel *countdown, QWidget *parent);
    ~TFrm_SetDate() override;

    QDateEdit *Dk_SetDate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void FormShow();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::TDm_Sqlite *m_dm;
    QLabel *m_countdown;
};

// 每日学习时间: the minutes a day the study plan fills, asked once, when
// the exam date is first saved. 确定 keeps the minutes shown; 取消 keeps the
// default, and either way the question is not asked again.
class TFrm_DailyMinutes : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_DailyMinutes(QWidget *parent);

    QSpinBox *Spn_Minutes = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Asks over `parent` unless the minutes were ever kept; returns whether it asked.
    static bool askOnce(QWidget *parent);
};

// Created on first use, then kept for the run.
extern TFrm_SetDate *Frm_SetDate;

} // namespace app
