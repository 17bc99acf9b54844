#include "app/SetDateDialog.h"

#include "app/AppLog.h"
#include "app/MainLogic.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/Review.h"
#include "study/StudyPlan.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/PlainMessage.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace app {

TFrm_SetDate *Frm_SetDate = nullptr;

namespace {

// The calendar speaks Chinese (周一 … 周日, 一月 … 十二月) and starts its
// weeks on Sunday, whatever the desktop's locale says.
void setUpCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(true);
}

// The date field whose calendar is made when the user first opens it (a
// press of the mouse: the keys step the date's parts instead). A calendar
// made beforehand follows every date set in the field while it is hidden,
// and a screen reader hears its cells take the focus.
class DateField : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        prepareCalendar();
        QDateEdit::mousePressEvent(event);
    }

private:
    void prepareCalendar()
    {
        if (m_prepared)
            return;
        m_prepared = true;
        setUpCalendar(calendarWidget());
    }

    bool m_prepared = false;
};

} // namespace

TFrm_SetDate::TFrm_SetDate(store::TDm_Sqlite *dm, QLabel *countdown, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_dm(dm), m_countdown(countdown)
{
    setObjectName(QStringLiteral("TFrm_SetDate"));
    setWindowTitle(QStringLiteral("设置考试日期"));
    setFixedSize(kWidth, kHeight);
    setModal(true);

    Dk_SetDate = new DateField(this);
    Dk_SetDate->setObjectName(QStringLiteral("Dk_SetDate"));
    Dk_SetDate->setAccessibleName(QStringLiteral("考试日期"));
    Dk_SetDate->setGeometry(8, 21, 180, 22);
    Dk_SetDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Dk_SetDate->setCalendarPopup(true);
    // A date is chosen in the calendar only: the text takes no typing.
    if (auto *text = Dk_SetDate->findChild<QLineEdit *>())
        text->setReadOnly(true);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(216, 19, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(306, 19, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &TFrm_SetDate::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrm_SetDate::btnCancelClick);
}

TFrm_SetDate::~TFrm_SetDate()
{
    if (Frm_SetDate == this)
        Frm_SetDate = nullptr;
}

void TFrm_SetDate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    else
        ui::centreOnScreen(this);
    FormShow();
}

void TFrm_SetDate::FormShow()
{
    QDate stored;
    if (m_dm && m_dm->isOpen()) {
        try {
            stored = store::loadExamDate(m_dm->db());
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "exam date not read:" << e.what();
        }
    }
    Dk_SetDate->setDate(stored.isValid() ? stored : base::Clock::today());
}

void TFrm_SetDate::btnOKClick()
{
    const QDate date = Dk_SetDate->date();
    try {
        if (!m_dm || !m_dm->isOpen())
            throw store::DbError(QStringLiteral("数据库未打开，考试日期无法保存。"));
        // The schedule moves with the date: no review falls due after it.
        study::saveExamDate(m_dm->db(), date);
    } catch (const store::DbError &e) {
        // The dialog stays open, as it was before OK.
        qCWarning(lcApp) << "exam date not saved:" << e.message();
        ErrorDlg(e.message());
        return;
    }
    if (m_countdown)
        m_countdown->setText(examDaysText(QDateTime(date, QTime(0, 0)), base::Clock::now()));
    ui::PlainMessage(this, QStringLiteral("考试时间设定成功！！！"));
    accept();
    // The plan needs the minutes as soon as there is a date to plan toward.
    TFrm_DailyMinutes::askOnce(parentWidget());
}

void TFrm_SetDate::btnCancelClick()
{
    reject();
}

TFrm_DailyMinutes::TFrm_DailyMinutes(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFrm_DailyMinutes"));
    setWindowTitle(QStringLiteral("每日学习时间"));
    setModal(true);

    auto *prompt = new QLabel(QStringLiteral("每天计划学习多长时间？今日计划按这个时间安排要学的题。"), this);
    prompt->setWordWrap(true);
    Spn_Minutes = new QSpinBox(this);
    Spn_Minutes->setObjectName(QStringLiteral("Spn_Minutes"));
    Spn_Minutes->setAccessibleName(QStringLiteral("每日学习时间"));
    Spn_Minutes->setRange(study::kMinDailyMinutes, study::kMaxDailyMinutes);
    Spn_Minutes->setSingleStep(5);
    Spn_Minutes->setSuffix(QStringLiteral(" 分钟"));
    Spn_Minutes->setValue(study::kDefaultDailyMinutes);
    prompt->setBuddy(Spn_Minutes);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The exam date dialog's measures: its row of field and two buttons,
    // with the question above it.
    auto *row = new QHBoxLayout;
    row->setSpacing(15);
    row->addWidget(Spn_Minutes, 1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 12);
    column->setSpacing(10);
    column->addWidget(prompt);
    column->addLayout(row);
    // The question wraps: its height follows from the width.
    setFixedSize(TFrm_SetDate::kWidth, column->hasHeightForWidth() ? column->totalHeightForWidth(TFrm_SetDate::kWidth)
                                                                   : column->totalSizeHint().height());
    Spn_Minutes->setFocus();
}

bool TFrm_DailyMinutes::askOnce(QWidget *parent)
{
    if (study::dailyMinutesKept())
        return false;
    TFrm_DailyMinutes dialog(parent);
    const QWidget *owner = parent ? parent->window() : nullptr;
    if (owner && owner->isVisible())
        dialog.move(owner->frameGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    else
        ui::centreOnScreen(&dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    const int minutes = chosen ? dialog.Spn_Minutes->value() : study::kDefaultDailyMinutes;
    // Kept either way, so the question comes once.
    if (!study::keepDailyMinutes(minutes))
        qCWarning(lcApp) << "daily study minutes not kept in the settings file";
    else
        qCInfo(lcApp) << "daily study minutes:" << minutes << (chosen ? "chosen" : "left at the default");
    return true;
}

} // namespace app
