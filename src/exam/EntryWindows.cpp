/*
 * Leads the candidate into the exam. openExamEntry opens the maximised login window; its login
 * button runs the modal details dialog; accepting that dialog closes the login and, one event-loop
 * turn later, startExam opens the exam window. offerUnfinishedExam instead asks what to do with an
 * exam cut short, and may open the exam window in resume mode. Only one exam window and one login
 * are kept: the global Frm_PeopleMachineMain and g_login are checked before anything new is made.
 * Both entry windows place their parts by absolute offsets from half the screen's width in
 * FormShow.
 */
#include "exam/EntryWindows.h"

#include "exam/ExamLog.h"
#include "exam/ExamRules.h"
#include "exam/ExamSession.h"
#include "exam/ExamWidgets.h"
#include "exam/HistoryWindow.h"
#include "ui/Chrome.h"
#include "store/Database.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace exam {

namespace {

// The serif list falls back through several font names to a sans CJK font, so Chinese text always
// has a family to try.
QFont entryFont(int pixelSize, bool bold = false, bool serif = false)
{
    QFont f;
    if (serif)
        f.setFamilies({QStringLiteral("STFangsong"), QStringLiteral("华文仿宋"), QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("Noto Sans CJK SC")});
    else
        f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// A picture of fixed size; a plain framed box where it is missing.
QWidget *picture(QWidget *parent, const QString &file, QSize size, const QColor &fallback)
{
    auto *p = new ui::PicturePanel(file, fallback, parent);
    p->setObjectName(file.section(QLatin1Char('.'), 0, 0));
    p->setFixedSize(size);
    return p;
}

// Measured on the screen rather than the window, so the layout centres on the screen even before
// maximising finishes. Without a screen, half the window's width is used.
int halfScreenWidth(const QWidget *w)
{
    const QScreen *s = w->screen();
    return (s ? s->geometry().width() : w->width()) / 2;
}

const char *const kButtonStyle =
    "QPushButton { background: #21aff3; color: white; border: 1px solid #0f99db; border-radius: 4px; }"
    "QPushButton:hover { background: #4ebff5; } QPushButton:pressed { background: #128ccf; }";

} // namespace

QStringList candidateDetails()
{
    // Fixed details: only the candidate number comes from candidateNumber(), so it matches the
    // number filled into the login field.
    return {QStringLiteral("      姓名：测试考生"),       QStringLiteral("      性别：男"),
            QStringLiteral("准考证号：") + candidateNumber(), QStringLiteral("报考专业：测试专业"),
            QStringLiteral("报考级别：测试级别"),         QStringLiteral("证件类型：身份证"),
            QStringLiteral("证件编号：123456789012345678"), QStringLiteral("所在考场：XX大学考场"),
            QStringLiteral("当前场次：测试场次"),         QStringLiteral("所在教室：01教室"),
            QStringLiteral("所在单位：测试单位")};
}

// ------------------------------------------------------------------ login

TFrm_PeopleMachineLogin::TFrm_PeopleMachineLogin(store::Database &db, ExamServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_db(db), m_services(std::move(services))
{
    setObjectName(QStringLiteral("TFrm_PeopleMachineLogin"));
    setWindowTitle(QStringLiteral("考生登录"));
    // Closing deletes the login, which also clears g_login, since that pointer tracks the object.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *background = new ui::PicturePanel(QStringLiteral("exam_login_back.jpg"), QColor(0x1d, 0x5f, 0x7a), this);
    background->setObjectName(QStringLiteral("imgBackground"));
    // Lowered beneath the other children; its geometry follows the window in resizeEvent and
    // FormShow.
    background->lower();
    background->setGeometry(rect());

    imgPanel = picture(this, QStringLiteral("exam_login_panel.png"), {771, 338}, Qt::white);
    lblTitle = new QLabel(QStringLiteral("卫生专业技术资格考试"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(entryFont(32, true));
    lblTitle->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    lblTitle->adjustSize();
    lblNumber = new QLabel(QStringLiteral("准考证号："), this);
    lblNumber->setFont(entryFont(16));
    lblNumber->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    lblNumber->adjustSize();
    // The field starts out holding the candidate number; whatever is typed there is not read.
    edtNumber = new QLineEdit(candidateNumber(), this);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtNumber->setAccessibleName(QStringLiteral("准考证号"));
    edtNumber->setFont(entryFont(16));
    edtNumber->setFrame(false);
    edtNumber->setFixedSize(200, 26);
    edtNumber->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #1f3b4c; }"));
    RzBitBtn1 = new QPushButton(QStringLiteral("登录考场"), this);
    RzBitBtn2 = new QPushButton(QStringLiteral("退出考场"), this);
    btnHistory = new QPushButton(QStringLiteral("历次成绩"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    btnHistory->setObjectName(QStringLiteral("btnHistory"));
    // The three buttons share one font, size and style; they sit 106 px apart in FormShow, 94 wide
    // plus a 12 px gap.
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, btnHistory}) {
        b->setFont(entryFont(16));
        b->setFixedSize(94, 32);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString::fromLatin1(kButtonStyle));
    }
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFrm_PeopleMachineLogin::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFrm_PeopleMachineLogin::RzBitBtn2Click);
    connect(btnHistory, &QPushButton::clicked, this, &TFrm_PeopleMachineLogin::btnHistoryClick);
    // Enter in the number field logs in, as at the exam centre's screens.
    connect(edtNumber, &QLineEdit::returnPressed, this, &TFrm_PeopleMachineLogin::RzBitBtn1Click);
    // Both cards sit side by side below the panel; their text is given to screen readers just
    // below.
    imgSeatCard = picture(this, QStringLiteral("exam_seat_card.png"), {379, 333}, Qt::white);
    imgStatusCard = picture(this, QStringLiteral("exam_status_card.png"), {379, 333}, Qt::white);
    // What the pictures say, for those who do not see them.
    ui::describePicture(imgPanel, QStringLiteral("人机对话 模拟考试"),
                        QStringLiteral("请输入准考证号，点击“登录考场”进入考生信息确认"));
    ui::describePicture(imgSeatCard, QStringLiteral("考生座位信息"),
                        QStringLiteral("您的座位号 0001。请核对座位号与准考证号是否一致；考试开始后请勿离开座位；"
                                       "如有疑问请举手示意监考老师。"));
    ui::describePicture(imgStatusCard, QStringLiteral("考试数据状态"),
                        QStringLiteral("试卷数据：已就绪；考试题库：已加载；考试计时：120 分钟；答题记录：自动保存；"
                                       "考试机：运行正常。"));
}

void TFrm_PeopleMachineLogin::showEvent(QShowEvent *event)
{
    // The base handler runs first, then the window is filled and FormShow places everything
    // against the current screen.
    QWidget::showEvent(event);
    fillScreenWhenMaximised(this);
    FormShow();
}

void TFrm_PeopleMachineLogin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Maximising may finish after the show: the background follows the window.
    if (QWidget *bg = findChild<QWidget *>(QStringLiteral("imgBackground")))
        bg->setGeometry(rect());
}

// Worked: on a 1920 px screen m = 960, so the 771 px panel spans 580 to 1350. The cards start at
// 46 + 338 + 18 = 402, which is 18 px under the panel.
void TFrm_PeopleMachineLogin::FormShow()
{
    if (QWidget *bg = findChild<QWidget *>(QStringLiteral("imgBackground")))
        bg->setGeometry(rect());
    const int m = halfScreenWidth(this);
    imgPanel->move(m - 380, 46);
    lblTitle->move(m - 190, 46 + 64);
    lblNumber->move(m - 77, 46 + 182);
    edtNumber->move(m, 46 + 178);
    RzBitBtn1->move(m, 46 + 238);
    RzBitBtn2->move(m + 106, 46 + 238);
    btnHistory->move(m + 212, 46 + 238);
    imgSeatCard->move(m - 379, 46 + 338 + 18);
    imgStatusCard->move(m + 10, 46 + 338 + 18);
}

void TFrm_PeopleMachineLogin::RzBitBtn1Click()
{
    // Whatever number was typed, the same details follow.
    auto *details = new TFrm_PeopleMachineType(this);
    // exec runs a nested event loop until the dialog is accepted or rejected. The dialog is not
    // delete-on-close, so it is deleted here.
    const int result = details->exec();
    delete details;
    if (result != QDialog::Accepted)
        return;
    // 开始考试: both entry windows go, then the exam opens on its own.
    store::Database *db = &m_db;
    const ExamServices services = m_services;
    close();
    // qApp is the context, so the queued call survives the login's deletion and runs once this
    // handler has returned.
    QTimer::singleShot(0, qApp, [db, services] { startExam(*db, services); });
}

void TFrm_PeopleMachineLogin::RzBitBtn2Click()
{
    close();
}

TFrm_ExamHistory *TFrm_PeopleMachineLogin::btnHistoryClick()
{
    // An existing history window is raised again instead of a second one being made.
    if (!m_history) {
        m_history = new TFrm_ExamHistory(m_db, this);
        m_history->setAttribute(Qt::WA_DeleteOnClose);
        // Over the login screen, which waits; nothing of an exam is touched.
        m_history->setWindowModality(Qt::WindowModal);
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
    // Returns the history window that is now shown.
    return m_history;
}

// ------------------------------------------------------------------ candidate details

TFrm_PeopleMachineType::TFrm_PeopleMachineType(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrm_PeopleMachineType"));
    setWindowTitle(QStringLiteral("考生信息"));
    // Modal, so the login waits in exec until one of the two picture buttons answers.
    setModal(true);

    auto *background = new ui::PicturePanel(QStringLiteral("exam_type_back.jpg"), QColor(0x1d, 0x5f, 0x7a), this);
    background->setObjectName(QStringLiteral("imgBackground"));
    background->lower();

    imgDetails = picture(this, QStringLiteral("exam_details_panel.png"), {493, 506}, Qt::white);
    lblTitle = new QLabel(QStringLiteral("卫生专业技术资格考试"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(entryFont(16, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lblTitle->adjustSize();
    imgSeatCard = picture(this, QStringLiteral("exam_seat_small.png"), {220, 210}, Qt::white);
    imgHelp = picture(this, QStringLiteral("exam_help.png"), {221, 280}, Qt::white);
    // What the picture says, for a reader that cannot see it.
    imgHelp->setAccessibleName(QStringLiteral("操作说明"));
    imgHelp->setAccessibleDescription(QStringLiteral(
        "鼠标、键盘均可操作。上一题：←；下一题：→；标记本题以便交卷前回看：Ctrl+F；计算器；交卷：Ctrl+Enter。"
        "选项键：按选项的字母，或按序号 1 到 9。题号颜色：绿色已答，灰色未答，红色在答，右上角橙色三角为已标记。"));
    // One label per detail line; FormShow stacks them 36 px apart inside the details panel.
    for (const QString &line : candidateDetails()) {
        auto *l = new QLabel(line, this);
        l->setFont(entryFont(19, false, true));
        l->setStyleSheet(QStringLiteral("color: #1f2d3a; background: transparent;"));
        l->adjustSize();
        detailLines.append(l);
    }
    SpeedButton1 = new ExamPictureButton(QStringLiteral("exam_relogin"), QStringLiteral("重新登录"), {115, 51}, this);
    SpeedButton2 = new ExamPictureButton(QStringLiteral("exam_start"), QStringLiteral("开始考试"), {115, 51}, this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TFrm_PeopleMachineType::SpeedButton1Click);
    connect(SpeedButton2, &QAbstractButton::clicked, this, &TFrm_PeopleMachineType::SpeedButton2Click);
}

void TFrm_PeopleMachineType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrm_PeopleMachineType::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (QWidget *bg = findChild<QWidget *>(QStringLiteral("imgBackground")))
        bg->setGeometry(rect());
}

void TFrm_PeopleMachineType::FormShow()
{
    // The dialog covers the screen's available area, which is the screen without its taskbar, then
    // lays out around half the screen's width.
    if (const QScreen *s = screen())
        setGeometry(s->availableGeometry());
    if (QWidget *bg = findChild<QWidget *>(QStringLiteral("imgBackground")))
        bg->setGeometry(rect());
    const int m = halfScreenWidth(this);
    const int top = 40;
    imgDetails->move(m - 106, top);
    lblTitle->move(m - 328, top + 4);
    imgSeatCard->move(m - 328, top + 34);
    imgHelp->move(m - 328, top + 34 + 210 + 12);
    // Worked: with top = 40, the eleventh line sits at 40 + 58 + 10 × 36 = 458, inside the panel,
    // which ends at 546.
    for (int i = 0; i < detailLines.size(); ++i)
        detailLines[i]->move(m - 86, top + 58 + i * 36);
    // The buttons sit 18 px under the panel: 40 + 506 + 18 = 564.
    SpeedButton1->move(m + 60, top + 506 + 18);
    SpeedButton2->move(m + 180, top + 506 + 18);
}

void TFrm_PeopleMachineType::SpeedButton1Click()
{
    // Rejecting returns the login to its field; nothing of the exam is started.
    reject();
}

void TFrm_PeopleMachineType::SpeedButton2Click()
{
    // Accepting lets RzBitBtn1Click close the login and start the exam.
    accept();
}

// ------------------------------------------------------------------ start

namespace {

// The login screen not yet passed, if one is up.
QPointer<TFrm_PeopleMachineLogin> g_login;

} // namespace

// Returns whichever window is now in front: the running exam, the waiting login, or a new login.
QWidget *openExamEntry(store::Database &db, const ExamServices &services)
{
    // One exam at a time: a second paper would be drawn into the same tables
    // and take the first one's answers with it.
    if (Frm_PeopleMachineMain) {
        ui::bringToFront(Frm_PeopleMachineMain);
        return Frm_PeopleMachineMain;
    }
    if (g_login) {
        ui::bringToFront(g_login);
        return g_login;
    }
    // The login has no parent, so it is a top-level window of its own.
    g_login = new TFrm_PeopleMachineLogin(db, services);
    g_login->showMaximized();
    return g_login;
}

namespace {

// Resume, hand in, throw away, or decide at the next start.
enum class ResumeChoice { Resume, HandIn, Abandon, Later };

// Three ways on, all buttons: the cross and Escape decide nothing, so the
// exam waits for the next start.
ResumeChoice askAboutUnfinishedExam(int minutes)
{
    using Place = ui::TFrmMessageBox::Place;
    auto *box = new ui::TFrmMessageBox;
    box->setKind(ui::BoxKind::YesNoCancel);
    box->setViewCaption(resumeQuestionText(minutes));
    box->setButtonFace(Place::Yes, QStringLiteral("msgbox_resume"), QStringLiteral("继续考试"));
    box->setButtonFace(Place::No, QStringLiteral("msgbox_handin"), QStringLiteral("交卷"));
    box->setButtonFace(Place::Cancel, QStringLiteral("msgbox_abandon"), QStringLiteral("放弃考试"));
    // The cross gives Close, which matches no case below and so becomes Later.
    box->setCrossAnswer(ui::ModalResult::Close);
    switch (box->exec()) {
    case ui::ModalResult::Yes:
        return ResumeChoice::Resume;
    case ui::ModalResult::No:
        return ResumeChoice::HandIn;
    case ui::ModalResult::Cancel:
        return ResumeChoice::Abandon;
    default:
        return ResumeChoice::Later;
    }
}

} // namespace

// Returns true only when it has opened the exam window. A read error is logged and counted as
// nothing to resume, and no offer is made while an exam window is already open.
bool offerUnfinishedExam(store::Database &db, const ExamServices &services)
{
    std::optional<SessionProgress> kept;
    try {
        kept = unfinishedSession(db);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "unfinished exam not read:" << e.message();
        return false;
    }
    if (!kept || Frm_PeopleMachineMain)
        return false;
    // Minutes rounded up: 61 seconds show as 2, 60 as 1, and 0 as 0.
    const int minutes = (kept->secondsLeft + 59) / 60;
    qCInfo(lcExam) << "an exam was cut short with" << kept->secondsLeft << "seconds left";
    ResumeChoice choice = askAboutUnfinishedExam(minutes);
    // Throwing the answers away takes a second yes; a no goes back to the choice.
    while (choice == ResumeChoice::Abandon && OKCancelDlg(abandonQuestionText()) != 1)
        choice = askAboutUnfinishedExam(minutes);
    if (choice == ResumeChoice::Later) {
        qCInfo(lcExam) << "the unfinished exam waits for the next start";
        return false;
    }
    if (choice == ResumeChoice::Abandon) {
        // A failure to end the session is logged, and the call still reports that no exam was
        // opened.
        try {
            endSession(db, SessionState::Abandoned);
        } catch (const store::DbError &e) {
            qCWarning(lcExam) << "unfinished exam not abandoned:" << e.message();
        }
        qCInfo(lcExam) << "the unfinished exam is abandoned";
        return false;
    }
    // Opened in resume mode, so the kept answers and time carry on.
    auto *window = new TFrm_PeopleMachineMain(db, services, nullptr, TFrm_PeopleMachineMain::Start::Resume);
    if (choice == ResumeChoice::HandIn) {
        // Handed in as the button hands in: the summary first, where the
        // candidate confirms or goes back to the paper. Out of the page's
        // writing first, since the summary waits modally.
        QObject::connect(
            window, &TFrm_PeopleMachineMain::pageShown, window,
            [window] { QTimer::singleShot(0, window, &TFrm_PeopleMachineMain::btn5Click); }, Qt::SingleShotConnection);
    }
    window->showMaximized();
    return true;
}

QString abandonQuestionText()
{
    return QStringLiteral("放弃后本次考试的作答将不再保留，确定放弃吗？");
}

QString resumeQuestionText(int minutes)
{
    // The minutes are filled into the question; "\r" starts its second line.
    return QStringLiteral("继续上次未完成的考试？\r剩余时间：%1分钟").arg(minutes);
}

TFrm_PeopleMachineMain *startExam(store::Database &db, const ExamServices &services)
{
    // One exam window at a time: a running one is brought forward and returned.
    if (Frm_PeopleMachineMain) {
        ui::bringToFront(Frm_PeopleMachineMain);
        return Frm_PeopleMachineMain;
    }
    auto *window = new TFrm_PeopleMachineMain(db, services);
    window->showMaximized();
    // Each info dialog runs a nested event loop, during which the exam window may close. alive
    // turns null then, so the second dialog is skipped and null is returned.
    QPointer<TFrm_PeopleMachineMain> alive(window);
    InfoDlg(entryPartsText());
    if (alive)
        InfoDlg(entrySingleText());
    return alive;
}

} // namespace exam
