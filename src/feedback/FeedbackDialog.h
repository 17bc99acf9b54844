#pragma once

// The error-feedback dialog: the reported question on top, ten fault boxes
// and a free text below, 确定 and 取消. 确定 stores the report in the
// database file first, then sends it to the remote feedback server on a
// thread of its own; the dialog says that it is sending, stays responsive,
// and closes with the outcome. 取消, the window's close button or a click on
// the background close it without saving (and abandon a send under way).

#include "feedback/FeedbackStore.h"
#include "feedback/RemoteFeedback.h"

#include <QCheckBox>
#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace feedback {

class FeedbackSender;

// Who is reporting what: the question and the level type it was shown
// under, and the remote row's subject and chapter title.
struct FeedbackContext {
    qint64 levelId = 0;
    int levelType = 0;
    QString subjectTitle;
    QString chapterTitle;
};

// A fault box whose whole width, over the fault's text drawn by the
// background picture, takes the click.
class FaultBox : public QCheckBox {
    Q_OBJECT
public:
    FaultBox(const QString &text, QWidget *parent);

protected:
    bool hitButton(const QPoint &pos) const override;
};

class TFrm_Feedback : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 997;
    static constexpr int kHeight = 514;

    // `endpoint` is where reports go (RemoteEndpoint::fromSettings() in the program).
    TFrm_Feedback(store::Database &db, const FeedbackContext &context, const RemoteEndpoint &endpoint,
                  QWidget *parent = nullptr);
    ~TFrm_Feedback() override;

    const FeedbackContext &context() const { return m_context; }
    int IfExist() const { return m_ifExist; }
    bool isSending() const;

    QWidget *Image1 = nullptr;
    QFrame *Panel1 = nullptr;
    pages::PageView *Wb_ErrorProblem = nullptr;
    std::array<QCheckBox *, kFaultCount> faultBoxes{}; // in kFaultKinds order
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SpeedButton1 = nullptr; // 确定
    QPushButton *SpeedButton2 = nullptr; // 取消
    QLabel *Lbl_Sending = nullptr;
    QProgressBar *Pgb_Sending = nullptr;

    // The fault box of a column name, e.g. "ck_old_problem"'s box for "old_problem".
    QCheckBox *faultBox(const char *column) const;
    // The report as the boxes and the memo hold it now.
    FeedbackReport report() const;

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Image1Click();

    // Leaving without 确定: asks first when the boxes or the memo differ
    // from the report as it was opened, so nothing typed is lost by a key.
    void reject() override;
    // The text of that question.
    static QString discardQuestionText();

Q_SIGNALS:
    // The local report was stored (before any remote step).
    void savedLocally(qint64 levelId, int levelType);
    // The remote step ended; the result message follows.
    void sendFinished(const feedback::RemoteOutcome &outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowQuestion();
    void loadReport();
    void SendFeedback();
    void onSent(const RemoteOutcome &outcome);
    void setSending(bool sending);

    store::Database &m_db;
    FeedbackContext m_context;
    RemoteEndpoint m_endpoint;
    FeedbackSender *m_sender = nullptr;
    int m_ifExist = 0;
    bool m_shown = false;
    FeedbackReport m_opened; // the report as the dialog showed it first
};

// Opens the dialog modally for the question and returns when it has closed
// (the dialog is gone by then).
void runFeedbackDialog(store::Database &db, const FeedbackContext &context, QWidget *parent);

} // namespace feedback
