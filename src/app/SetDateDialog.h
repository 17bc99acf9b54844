#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace store {
class TDm_Sqlite;
}

namespace app {

// The exam date dialog of the home page: a date picker and OK / Cancel.
// OK stores the date, updates the home page's countdown label and closes.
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

// Created on first use, then kept for the run.
extern TFrm_SetDate *Frm_SetDate;

} // namespace app
