#include "collections/NotesWindow.h"

#include "collections/CollectionStore.h"
#include "collections/CollectionsLog.h"
#include "collections/NotesPage.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/Palette.h"
#include "ui/PlainMessage.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace collections {

namespace {

// Places of the designed 997 × 514 client area. When the window is resized
// the page and the memo share the change and the buttons keep to the bottom
// centre.
constexpr QRect kPanel(8, 8, 980, 287);
constexpr QRect kMemo(8, 301, 979, 165);
constexpr QRect kOk(409, 473, 98, 33);
constexpr QRect kCancel(521, 472, 99, 34);

} // namespace

TFrm_Notes::TFrm_Notes(store::Database &db, qint64 levelId, int levelType, qint64 treeId, QWidget *parent)
    : QDialog(parent), m_db(db), m_levelId(levelId), m_levelType(levelType), m_treeId(treeId)
{
    setObjectName(QStringLiteral("TFrm_Notes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("笔记"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(kWidth, kHeight);
    setMinimumSize(640, 400);

    Image1 = new ui::PicturePanel(QStringLiteral("notes_back.jpg"), palette::pageTop, this);
    Image1->setObjectName(QStringLiteral("Image1"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(Panel1->frameWidth(), Panel1->frameWidth(), Panel1->frameWidth(),
                                    Panel1->frameWidth());
    WebBrowser1 = new pages::PageView(Panel1);
    WebBrowser1->setPageName(QStringLiteral("学习笔记"));
    WebBrowser1->setZoomKind(QStringLiteral("notes"));
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setCursor(Qt::PointingHandCursor);
    panelLayout->addWidget(WebBrowser1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setAccessibleName(QStringLiteral("学习笔记"));
    // A note has no use for tab characters; Tab goes on to 确定 and 取消
    // (Ctrl+Tab too, as in other text fields).
    Memo1->setTabChangesFocus(true);
    Memo1->installEventFilter(this);

    SpeedButton1 = ui::dialogButton(QStringLiteral("确定"), "SpeedButton1", this);
    SpeedButton2 = ui::dialogButton(QStringLiteral("取消"), "SpeedButton2", this);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Notes::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_Notes::SpeedButton2Click);

    Image1->lower();
    layoutChildren();
}

TFrm_Notes::~TFrm_Notes() = default;

void TFrm_Notes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    FormShow();
    // The window is for writing: the keyboard starts in the note, at its end.
    Memo1->setFocus(Qt::OtherFocusReason);
    Memo1->moveCursor(QTextCursor::End);
}

void TFrm_Notes::FormShow()
{
    QString body;
    try {
        body = notesQuestionBody(m_db, m_levelId, m_levelType);
    } catch (const store::DbError &e) {
        // The note can be written without the question above it.
        qCWarning(lcCollections) << "question" << m_levelId << "not shown with its note:" << e.message();
    }
    pages::WritePage(*WebBrowser1, body);

    try {
        Memo1->setPlainText(loadStudyNote(m_db, m_levelId));
        m_kept = Memo1->toPlainText();
    } catch (const store::DbError &e) {
        // Saving the empty memo now would overwrite the note that could not be read.
        qCWarning(lcCollections) << "note of question" << m_levelId << "not read:" << e.message();
        SpeedButton1->setEnabled(false);
        const QString message = e.message();
        QTimer::singleShot(0, this, [this, message] { ui::PlainMessage(this, message); });
    }
}

bool TFrm_Notes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Notes::SpeedButton1Click()
{
    try {
        SaveStudyNote(m_db, m_levelId, m_levelType, m_treeId, Memo1->toPlainText());
    } catch (const store::DbError &e) {
        qCWarning(lcCollections) << "note of question" << m_levelId << "not saved:" << e.message();
        ui::PlainMessage(this, e.message());
        return;
    }
    m_kept = Memo1->toPlainText();
    Q_EMIT noteSaved(m_levelId);
    InfoDlg(QStringLiteral("笔记保存成功！"));
}

QString TFrm_Notes::discardQuestionText()
{
    return QStringLiteral("笔记尚未保存，确定要放弃修改吗？");
}

void TFrm_Notes::reject()
{
    if (Memo1->toPlainText() != m_kept && OKCancelDlg(discardQuestionText()) != 1)
        return;
    QDialog::reject();
}

void TFrm_Notes::keyPressEvent(QKeyEvent *event)
{
    // Esc that the page did not use stays with the page.
    if (ui::escapeLeftBy(WebBrowser1, event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_Notes::SpeedButton2Click()
{
    reject();
}

void TFrm_Notes::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutChildren();
}

void TFrm_Notes::layoutChildren()
{
    const int dw = width() - kWidth;
    const int dh = height() - kHeight;
    const int pageShare = dh / 2;
    Image1->setGeometry(rect());
    Panel1->setGeometry(kPanel.adjusted(0, 0, dw, pageShare));
    Memo1->setGeometry(kMemo.translated(0, pageShare).adjusted(0, 0, dw, dh - pageShare));
    SpeedButton1->setGeometry(kOk.translated(dw / 2, dh));
    SpeedButton2->setGeometry(kCancel.translated(dw / 2, dh));
}

void runNotesWindow(store::Database &db, qint64 levelId, int levelType, qint64 treeId, QWidget *parent)
{
    // exec() deletes the window when it returns (it frees itself on close),
    // also when its parent went away meanwhile.
    auto *window = new TFrm_Notes(db, levelId, levelType, treeId, parent);
    window->exec();
}

} // namespace collections
