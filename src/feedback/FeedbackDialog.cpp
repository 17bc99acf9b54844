/*
 * Builds the error-feedback dialog over a background picture that draws its labels, and drives one
 * report through it. The question page, fault boxes, memo and buttons sit at fixed spots matching
 * that picture. On first show the dialog renders the question, loads any stored report and
 * snapshots it in m_opened, so leaving later can ask before discarding edits. 确定 saves the report
 * to the database first and only then starts FeedbackSender; onSent unlocks the inputs, emits the
 * outcome, shows the result and accepts. Both accept and reject end in done(), which cancels a
 * send still running.
 */
#include "feedback/FeedbackDialog.h"

#include "feedback/FeedbackLog.h"
#include "feedback/FeedbackPage.h"
#include "feedback/FeedbackSender.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace feedback {

namespace {

// Places of the 997 × 514 client area; the background picture draws the
// group titles and the fault texts to match them.
constexpr QRect kPanel(8, 8, 980, 287);
constexpr int kLeftColumn = 21;
constexpr int kRightColumn = 259;
constexpr int kFirstRow = 321;
constexpr int kRowStep = 24;
constexpr QSize kFaultBox(230, 20);
constexpr QRect kMemo(498, 321, 489, 113);
constexpr QRect kOk(409, 473, 98, 33);
constexpr QRect kCancel(521, 472, 99, 34);
constexpr QRect kSendingLabel(640, 474, 200, 30);
constexpr QRect kSendingBar(840, 482, 130, 14);

} // namespace

FaultBox::FaultBox(const QString &text, QWidget *parent) : QCheckBox(parent)
{
    // The picture writes the text; the box names itself for tools that read aloud.
    setAccessibleName(text);
    setToolTip(text);
    setCursor(Qt::PointingHandCursor);
}

bool FaultBox::hitButton(const QPoint &pos) const
{
    // The whole box rectangle counts as the button, so a click on the picture's fault text beside
    // the indicator toggles it too.
    return rect().contains(pos);
}

TFrm_Feedback::TFrm_Feedback(store::Database &db, const FeedbackContext &context, const RemoteEndpoint &endpoint,
                             QWidget *parent)
    : QDialog(parent), m_db(db), m_context(context), m_endpoint(endpoint)
{
    setObjectName(QStringLiteral("TFrm_Feedback"));
    // The dialog deletes itself when closed; runFeedbackDialog relies on this, so no pointer to it
    // may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("错题反馈"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The fault texts are part of the picture: the layout keeps its design size.
    setFixedSize(kWidth, kHeight);

    Image1 = new ui::PicturePanel(QStringLiteral("feedback_back.jpg"), QColor(0xee, 0xf5, 0xf9), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    // The filter catches a left-button release on the picture and turns it into Image1Click.
    Image1->installEventFilter(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(kPanel);
    auto *panelLayout = new QVBoxLayout(Panel1);
    const int fw = Panel1->frameWidth();
    // Margins equal to the frame width let the page fill the inside of the sunken border without
    // covering it.
    panelLayout->setContentsMargins(fw, fw, fw, fw);
    Wb_ErrorProblem = new pages::PageView(Panel1);
    Wb_ErrorProblem->setPageName(QStringLiteral("反馈的题目"));
    Wb_ErrorProblem->setZoomKind(QStringLiteral("feedback"));
    Wb_ErrorProblem->setObjectName(QStringLiteral("Wb_ErrorProblem"));
    Wb_ErrorProblem->setCursor(Qt::PointingHandCursor);
    panelLayout->addWidget(Wb_ErrorProblem);

    for (std::size_t i = 0; i < kFaultCount; ++i) {
        auto *box = new FaultBox(QString::fromUtf8(kFaultKinds[i].text), this);
        box->setObjectName(QLatin1String(kFaultKinds[i].checkBox));
        // Boxes below kFaultsPerColumn go in the left column and the rest in the right, each at y
        // = 321 + row × 24; row 2 gives y 369 in either column.
        const int column = i < kFaultsPerColumn ? kLeftColumn : kRightColumn;
        const int row = static_cast<int>(i % kFaultsPerColumn);
        box->setGeometry(QRect(QPoint(column, kFirstRow + row * kRowStep), kFaultBox));
        faultBoxes[i] = box;
    }

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setGeometry(kMemo);
    Memo1->setAccessibleName(QStringLiteral("错误的附加说明"));

    SpeedButton1 = ui::dialogButton(QStringLiteral("确定"), "SpeedButton1", this);
    SpeedButton2 = ui::dialogButton(QStringLiteral("取消"), "SpeedButton2", this);
    SpeedButton1->setGeometry(kOk);
    SpeedButton2->setGeometry(kCancel);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Feedback::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_Feedback::SpeedButton2Click);

    Lbl_Sending = new QLabel(QStringLiteral("正在发送错题反馈……"), this);
    Lbl_Sending->setObjectName(QStringLiteral("Lbl_Sending"));
    Lbl_Sending->setGeometry(kSendingLabel);
    Lbl_Sending->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Pgb_Sending = new QProgressBar(this);
    Pgb_Sending->setObjectName(QStringLiteral("Pgb_Sending"));
    Pgb_Sending->setRange(0, 0); // busy: no known end
    Pgb_Sending->setTextVisible(false);
    Pgb_Sending->setGeometry(kSendingBar);
    Lbl_Sending->hide();
    Pgb_Sending->hide();

    // The sender is a child of the dialog, so it is destroyed with the dialog.
    m_sender = new FeedbackSender(this);
    connect(m_sender, &FeedbackSender::finished, this, &TFrm_Feedback::onSent);

    // Keeps the picture below every other child, so it never takes their clicks.
    Image1->lower();
}

TFrm_Feedback::~TFrm_Feedback() = default;

bool TFrm_Feedback::isSending() const
{
    // This guards against a second 确定 and lets reject() skip its question while a send runs.
    return m_sender->isRunning();
}

QCheckBox *TFrm_Feedback::faultBox(const char *column) const
{
    // Linear search by column name; it returns null when no fault kind has that column.
    for (std::size_t i = 0; i < kFaultCount; ++i)
        if (qstrcmp(kFaultKinds[i].column, column) == 0)
            return faultBoxes[i];
    return nullptr;
}

FeedbackReport TFrm_Feedback::report() const
{
    FeedbackReport r;
    r.levelId = m_context.levelId;
    r.levelType = m_context.levelType;
    // faults is filled in kFaultKinds order, the same order as faultBoxes.
    for (std::size_t i = 0; i < kFaultCount; ++i)
        r.faults[i] = faultBoxes[i]->isChecked();
    r.content = Memo1->toPlainText();
    return r;
}

void TFrm_Feedback::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent can come again after the dialog is hidden and shown. Centring and loading happen
    // only once, so later shows keep what was typed.
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    FormShow();
    // The keyboard starts on the first fault kind, the report's first field.
    faultBoxes[0]->setFocus(Qt::OtherFocusReason);
}

void TFrm_Feedback::FormShow()
{
    ShowQuestion();
    loadReport();
}

void TFrm_Feedback::ShowQuestion()
{
    QString body;
    try {
        body = feedbackQuestionBody(m_db, m_context.levelId, m_context.levelType);
    } catch (const store::DbError &e) {
        // The report can be written without the question above it.
        qCWarning(lcFeedback) << "question" << m_context.levelId << "not shown:" << e.message();
    }
    pages::WritePage(*Wb_ErrorProblem, body);
}

void TFrm_Feedback::loadReport()
{
    try {
        // IfExist() reports the number of stored reports for this question as counted here, before
        // anything is saved.
        m_ifExist = countLocalReports(m_db, m_context.levelId, m_context.levelType);
        if (const auto stored = loadLocalReport(m_db, m_context.levelId, m_context.levelType)) {
            for (std::size_t i = 0; i < kFaultCount; ++i)
                faultBoxes[i]->setChecked(stored->faults[i]);
            Memo1->setPlainText(stored->content);
        }
    } catch (const store::DbError &e) {
        // Starting empty is safe: nothing is written until 确定.
        qCWarning(lcFeedback) << "stored report of" << m_context.levelId << "not read:" << e.message();
    }
    // The snapshot is taken after loading, so a loaded report counts as unchanged. After a read
    // error it is the empty form.
    m_opened = report();
}

void TFrm_Feedback::SpeedButton1Click()
{
    // While a send runs, 确定 does nothing; setSending also disables the button.
    if (!isSending())
        SendFeedback();
}

void TFrm_Feedback::SendFeedback()
{
    const FeedbackReport r = report();
    try {
        // The count is refreshed just before the save, so it still tells whether a report existed
        // before this one.
        m_ifExist = countLocalReports(m_db, r.levelId, r.levelType);
        saveLocalReport(m_db, r);
    } catch (const store::DbError &e) {
        // Nothing is sent that is not kept; the dialog stays with what was typed.
        qCWarning(lcFeedback) << "report of" << r.levelId << "not stored:" << e.message();
        ErrorDlg(e.message());
        return;
    }
    // The signal is emitted only after the save succeeded, and before any remote step.
    Q_EMIT savedLocally(r.levelId, r.levelType);

    RemoteReport remote;
    remote.lei = examName();
    remote.xueke = m_context.subjectTitle;
    remote.firstRow1 = m_context.chapterTitle;
    remote.report = r;
    qCInfo(lcFeedback) << "sending the report of" << r.levelId << "to" << m_endpoint.describe();
    // The inputs are locked before the thread starts, so the report cannot change while it is
    // sent.
    setSending(true);
    m_sender->start(m_endpoint, remote);
}

void TFrm_Feedback::setSending(bool sending)
{
    SpeedButton1->setEnabled(!sending);
    for (QCheckBox *box : faultBoxes)
        box->setEnabled(!sending);
    // The memo turns read-only instead of disabled: its text stays visible and scrollable while
    // sending.
    Memo1->setReadOnly(sending);
    Lbl_Sending->setVisible(sending);
    Pgb_Sending->setVisible(sending);
}

void TFrm_Feedback::onSent(const RemoteOutcome &outcome)
{
    // Inputs are restored before the blocking message box.
    setSending(false);
    if (outcome.ok())
        qCInfo(lcFeedback) << "report of" << m_context.levelId << "sent"
                           << (outcome.kind == RemoteOutcome::Kind::Updated ? "(updated)" : "(inserted)");
    else
        qCWarning(lcFeedback) << "report of" << m_context.levelId << "not sent to" << m_endpoint.describe() << ":"
                              << outcome.error;
    Q_EMIT sendFinished(outcome);
    InfoDlg(outcome.ok() ? QStringLiteral("错题反馈成功！") : QStringLiteral("错题反馈失败！"));
    // Success and failure both close the dialog; the local copy was already stored either way.
    accept();
}

void TFrm_Feedback::SpeedButton2Click()
{
    reject();
}

void TFrm_Feedback::Image1Click()
{
    // A click on the background counts as 取消 and passes through reject's question.
    reject();
}

QString TFrm_Feedback::discardQuestionText()
{
    return QStringLiteral("错题反馈尚未提交，确定要放弃已填写的内容吗？");
}

void TFrm_Feedback::reject()
{
    // The dialog leaves at once while sending or when report() equals m_opened. Otherwise it
    // leaves only if OKCancelDlg returns 1.
    if (!isSending() && report() != m_opened && OKCancelDlg(discardQuestionText()) != 1)
        return;
    QDialog::reject();
}

void TFrm_Feedback::keyPressEvent(QKeyEvent *event)
{
    // Esc that the page did not use (closing an open drop-down list, say)
    // stays with the page instead of closing the dialog.
    if (ui::escapeLeftBy(Wb_ErrorProblem, event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_Feedback::done(int result)
{
    // accept() and reject() both reach done(), so every way out cancels a send that is still
    // running.
    if (isSending()) {
        qCInfo(lcFeedback) << "sending the report of" << m_context.levelId << "abandoned; it is kept locally";
        m_sender->cancel();
    }
    QDialog::done(result);
}

bool TFrm_Feedback::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // The release must fall inside the picture, so a press dragged off it does not close.
        // Returning true consumes the event.
        if (me->button() == Qt::LeftButton && Image1->rect().contains(me->position().toPoint())) {
            Image1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void runFeedbackDialog(store::Database &db, const FeedbackContext &context, QWidget *parent)
{
    // exec() deletes the dialog when it returns (it frees itself on close).
    auto *dialog = new TFrm_Feedback(db, context, RemoteEndpoint::fromSettings(), parent);
    dialog->exec();
}

} // namespace feedback
