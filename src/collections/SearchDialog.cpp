/*
 * Lays out a title strip and a body picture that hold a text field, four scope boxes and two
 * buttons at fixed places, and wires them to runSearch. The search button reads the boxes and the
 * text, runs the search into the search-result collection kind on whatever database the
 * constructor's callback returns, and shows the message for the outcome. Each opening clears the
 * text and centres the dialog. The close button, the title's close image and a bare Esc all
 * reject; only Esc sets the flag the caller reads afterwards. The parent is watched so that the
 * dialog comes back above it when the parent's native window changes.
 */
#include "collections/SearchDialog.h"

#include "collections/CollectionsLog.h"
#include "store/Codes.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/Palette.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QEvent>
#include <QKeyEvent>

namespace collections {

namespace {

// Places in the body (below the title bar), matching search_back.jpg: the
// text on top, the scope boxes on the card, the buttons on the bottom band.
constexpr QRect kLabel(28, 22, 200, 22);
constexpr QRect kEdit(28, 48, 394, 28);
constexpr QPoint kScopeOrigin(52, 132);
constexpr int kScopeColumn = 190;
constexpr int kScopeRow = 38;
constexpr QRect kSearch(118, 243, 100, 32);
constexpr QRect kClose(232, 243, 100, 32);

// Lays the boxes out two per row by `index`: index 3 goes to column 1, row 1, at x = 52 + 190 =
// 242 and y = 132 + 38 = 170. Its width of 180 leaves a 10-pixel gap before the next column.
QCheckBox *scopeBox(const QString &text, const char *name, int index, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setCursor(Qt::PointingHandCursor);
    box->setGeometry(kScopeOrigin.x() + (index % 2) * kScopeColumn, kScopeOrigin.y() + (index / 2) * kScopeRow,
                     kScopeColumn - 10, 24);
    return box;
}

QPushButton *button(const QString &text, const char *name, QRect place, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setGeometry(place);
    return b;
}

} // namespace

TFrm_Problem_Search::TFrm_Problem_Search(std::function<store::Database *()> database, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_database(std::move(database))
{
    setObjectName(QStringLiteral("TFrm_Problem_Search"));
    setWindowTitle(QStringLiteral("试题查找"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    rzpnlTop = new ui::PicturePanel(QStringLiteral("search_title.png"), palette::titleTop, this);
    rzpnlTop->setObjectName(QStringLiteral("rzpnlTop"));
    rzpnlTop->setGeometry(0, 0, kWidth, kTitleHeight);
    ui::makeDragHandle(rzpnlTop);

    Lbl_Title = new QLabel(QStringLiteral("试题查询"), rzpnlTop);
    Lbl_Title->setObjectName(QStringLiteral("Lbl_Title"));
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    Lbl_Title->setFont(titleFont);
    Lbl_Title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Lbl_Title->setGeometry(12, 0, 300, kTitleHeight);
    // A press on the title moves the window like one on the strip around it.
    Lbl_Title->setAttribute(Qt::WA_TransparentForMouseEvents);

    imgClose = new ui::PictureButton(QStringLiteral("imgClose"), QStringLiteral(".png"), rzpnlTop);
    imgClose->setAccessibleName(QStringLiteral("关闭"));
    imgClose->setFixedSize(27, 22);
    // Sits 6 pixels from the strip's right edge and is centred in height: (34 − 22) / 2 = 6.
    imgClose->move(kWidth - 27 - 6, (kTitleHeight - 22) / 2);
    imgClose->setToolTip(QStringLiteral("关闭"));
    connect(imgClose, &ui::PictureButton::clicked, this, &TFrm_Problem_Search::imgCloseClick);

    rzpnlBody = new ui::PicturePanel(QStringLiteral("search_back.jpg"), palette::pageTop, this);
    rzpnlBody->setObjectName(QStringLiteral("rzpnlBody"));
    rzpnlBody->setGeometry(0, kTitleHeight, kWidth, kHeight - kTitleHeight);

    Label1 = new QLabel(QStringLiteral("试题查找内容："), rzpnlBody);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(kLabel);
    Edit1 = new QLineEdit(rzpnlBody);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(kEdit);
    Edit1->setClearButtonEnabled(true);
    // Keeps the text within kMaxSearchLength, so runSearch never receives a longer pattern from
    // this field.
    Edit1->setMaxLength(kMaxSearchLength);
    Edit1->setPlaceholderText(QStringLiteral("至少三个字"));
    Label1->setBuddy(Edit1);

    RadioProblem = scopeBox(QStringLiteral("单选题"), "RadioProblem", 0, rzpnlBody);
    CommonAnswerProblem = scopeBox(QStringLiteral("共用备选答案"), "CommonAnswerProblem", 1, rzpnlBody);
    ReadProblem = scopeBox(QStringLiteral("案例分析题"), "ReadProblem", 2, rzpnlBody);
    CommonProblem = scopeBox(QStringLiteral("共用题干单选题"), "CommonProblem", 3, rzpnlBody);

    Button1 = button(QStringLiteral("查找试题"), "Button1", kSearch, rzpnlBody);
    Button3 = button(QStringLiteral("关闭查找"), "Button3", kClose, rzpnlBody);
    // Enter in the text searches.
    Button1->setDefault(true);
    // With autoDefault off, focusing the close button does not make it the button that Enter
    // presses, so Enter keeps searching.
    Button3->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFrm_Problem_Search::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TFrm_Problem_Search::Button3Click);
    // The filter watches the parent's events for eventFilter below. Without a parent, the dialog
    // is never raised this way.
    if (parent)
        parent->installEventFilter(this);
}

TFrm_Problem_Search::~TFrm_Problem_Search() = default;

SearchScopes TFrm_Problem_Search::scopes() const
{
    SearchScopes s;
    s.single = RadioProblem->isChecked();
    s.shared = CommonAnswerProblem->isChecked();
    s.caseAnalysis = ReadProblem->isChecked() || CommonProblem->isChecked();
    return s;
}

void TFrm_Problem_Search::showEvent(QShowEvent *event)
{
    // Reset on every opening, so an Esc from an earlier opening is not reported for this one.
    m_closedByEscape = false;
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
    FormShow();
}

void TFrm_Problem_Search::keyPressEvent(QKeyEvent *event)
{
    // Only an unmodified Esc sets the flag. Any other key, including Esc with modifiers, goes to
    // QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_closedByEscape = true;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrm_Problem_Search::eventFilter(QObject *watched, QEvent *event)
{
    // The first time the main window's browser draws (the search entry has
    // just switched to it), the main window gets a new native window, which
    // comes up above this dialog; the modal dialog goes back on top and
    // keeps the keyboard.
    const bool surfaceChanged = event->type() == QEvent::WinIdChange || event->type() == QEvent::WindowActivate;
    // isVisible keeps a hidden dialog from popping up. The parent check ignores events from any
    // other object this filter might be installed on.
    if (surfaceChanged && isVisible() && watched == parentWidget()) {
        raise();
        activateWindow();
    }
    // The event is passed on to the base class and not consumed here, so the parent still handles
    // it.
    return QDialog::eventFilter(watched, event);
}

void TFrm_Problem_Search::FormShow()
{
    Edit1->clear();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFrm_Problem_Search::Button1Click()
{
    const SearchScopes s = scopes();
    if (!s.any()) {
        ui::PlainMessage(this, searchOutcomeMessage(SearchOutcome::NoScope));
        return;
    }
    // Stays Error when no database is open. Error maps to the same text as a special character, so
    // the user still sees a message.
    SearchOutcome outcome = SearchOutcome::Error;
    // The callback may be empty or may return null. Either way, no search runs and nothing in the
    // collection changes.
    if (store::Database *db = m_database ? m_database() : nullptr) {
        const SearchReport report = runSearch(*db, store::CollectKind::SearchResult, s, Edit1->text());
        outcome = report.outcome;
        // For any outcome other than Done, the report's hits are 0, so the log shows 0.
        qCInfo(lcCollections) << "search found" << report.hits << "questions";
    } else {
        qCWarning(lcCollections) << "search without an open database";
    }
    const QString message = searchOutcomeMessage(outcome);
    // Done yields an empty message, so a successful search shows no dialog at all.
    if (!message.isEmpty())
        InfoDlg(message);
    // Ready for the next search.
    Edit1->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text means the next typing replaces the previous search.
    Edit1->selectAll();
}

void TFrm_Problem_Search::Button3Click()
{
    // Closes without setting m_closedByEscape, so closedByEscape() reports false for this opening;
    // imgCloseClick behaves the same.
    reject();
}

void TFrm_Problem_Search::imgCloseClick()
{
    reject();
}

} // namespace collections
