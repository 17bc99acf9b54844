/*
 * Builds the calculator's frameless tool window and feeds every button click and every handled key
 * into one CalculatorEngine through press. After each press, refresh redraws the display and the
 * pending-operation line from the engine. Keys never take focus, so typed keys keep reaching
 * keyPressEvent. Each key's object name is "calc_" plus its face, which is what key() looks up.
 * The window is deleted when closed, and closing hands activation back to its owner.
 */
#include "exam/Calculator.h"

#include "ui/Chrome.h"
#include "ui/Palette.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace exam {

namespace {

// The display font's size range in pixels. refresh tries each size from 30 down and stops at 11
// even when the text still does not fit.
constexpr int kDisplayMaxPixels = 30;
constexpr int kDisplayMinPixels = 11;

// Families are listed in order of preference; the second covers the Chinese captions.
QFont calcFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// What a screen reader says for a key whose face is a sign.
QString keyName(const QString &face)
{
    // Faces not in the table, such as the digits, are their own names through value's default
    // argument.
    static const QHash<QString, QString> names{
        {QStringLiteral("×"), QStringLiteral("乘")},        {QStringLiteral("÷"), QStringLiteral("除")},
        {QStringLiteral("−"), QStringLiteral("减")},        {QStringLiteral("+"), QStringLiteral("加")},
        {QStringLiteral("="), QStringLiteral("等于")},      {QStringLiteral("√"), QStringLiteral("平方根")},
        {QStringLiteral("%"), QStringLiteral("百分比")},    {QStringLiteral("±"), QStringLiteral("正负号")},
        {QStringLiteral("←"), QStringLiteral("退格")},      {QStringLiteral("CE"), QStringLiteral("清除输入")},
        {QStringLiteral("C"), QStringLiteral("全部清除")}, {QStringLiteral("."), QStringLiteral("小数点")}};
    return names.value(face, face);
}

} // namespace

// A Qt::Tool window floats beside its owner without blocking it. Being frameless, it draws its own
// title strip with a drag handle and a close key.
TFrm_Calculator::TFrm_Calculator(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrm_Calculator"));
    setWindowTitle(QStringLiteral("计算器"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral(
        "#TFrm_Calculator { background: #eef4f8; border: 1px solid #0e5775; }"
        "QPushButton { background: white; border: 1px solid #c6d8e4; border-radius: 4px; color: #1f3b4c; }"
        "QPushButton:hover { background: #e3f3fd; }"
        "QPushButton:pressed { background: #c9e7fa; }"
        "QPushButton[role=\"op\"] { background: #f3f8fb; color: #128ccf; font-weight: bold; }"
        "QPushButton[role=\"equals\"] { background: #21aff3; border-color: #128ccf; color: white; font-weight: bold; }"
        "QPushButton[role=\"equals\"]:hover { background: #4ebff5; }"));
    // Without this attribute, a plain QWidget subclass does not paint the style sheet's background
    // and border for #TFrm_Calculator.
    setAttribute(Qt::WA_StyledBackground);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);

    auto *title = new ui::PicturePanel(QStringLiteral("exam_title.png"), palette::strip, this);
    title->setFixedHeight(27);
    ui::makeDragHandle(title);
    auto *caption = new QLabel(QStringLiteral("计算器"), title);
    caption->setFont(calcFont(13, true));
    caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    caption->move(10, 5);
    // Mouse presses on the caption fall through to the title strip, so dragging also works over
    // the text.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *close = new QPushButton(QStringLiteral("×"), title);
    close->setObjectName(QStringLiteral("calc_close"));
    // Tab reaches it: the keyboard has a way out besides Esc. Its face is the
    // multiply key's; its name is not.
    close->setFocusPolicy(Qt::TabFocus);
    close->setAccessibleName(QStringLiteral("关闭计算器"));
    close->setToolTip(QStringLiteral("关闭计算器（Esc）"));
    close->setFixedSize(27, 23);
    // The close key is placed 2 px from the right edge of the 264 px window: 264 − 2 − 29 = 233.
    close->move(kWidth - 2 - 29, 2);
    close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: white; font-size: 18px; }"
                                        "QPushButton:hover { background: #e04848; }"
                                        "QPushButton:focus { border: 2px solid white; border-radius: 3px; }"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    root->addWidget(title);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    m_pending = new QLabel(body);
    m_pending->setObjectName(QStringLiteral("lbl_pending"));
    m_pending->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pending->setFont(calcFont(13));
    m_pending->setStyleSheet(QStringLiteral("color: #6b8695;"));
    m_pending->setFixedHeight(18);
    column->addWidget(m_pending);
    m_display = new QLabel(QStringLiteral("0"), body);
    m_display->setObjectName(QStringLiteral("lbl_display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFixedHeight(44);
    m_display->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c6d8e4; border-radius: 4px; "
                                            "padding: 0 6px; color: #1f3b4c;"));
    m_display->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_display);

    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    // Six rows of four keys. nullptr slots are skipped, and "=" in the last row spans three
    // columns from column 1, which is why the two slots after it are empty.
    const char *const keys[6][4] = {{"%", "√", "CE", "C"},  {"7", "8", "9", "÷"}, {"4", "5", "6", "×"},
                                    {"1", "2", "3", "−"}, {"±", "0", ".", "+"}, {"←", "=", nullptr, nullptr}};
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!keys[r][c])
                continue;
            const QString face = QString::fromUtf8(keys[r][c]);
            auto *b = new QPushButton(face, body);
            // "calc_" + face is the name key() searches for, so two keys must never share a face.
            b->setObjectName(QStringLiteral("calc_") + face);
            // No key takes focus, so after a click the window keeps the keyboard and typed keys
            // still land in keyPressEvent.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAccessibleName(keyName(face));
            b->setMinimumHeight(36);
            b->setFont(calcFont(17));
            // The point counts as a digit key for styling. Only "=" gets the equals role; every
            // other key is styled as an operator.
            const bool digit = face.size() == 1 && (face.at(0).isDigit() || face == QLatin1String("."));
            b->setProperty("role", face == QLatin1String("=") ? "equals" : digit ? "digit" : "op");
            // face is captured by value, so each lambda presses its own key after the loop has
            // moved on.
            connect(b, &QPushButton::clicked, this, [this, face] { press(face); });
            if (face == QLatin1String("="))
                grid->addWidget(b, r, c, 1, 3);
            else
                grid->addWidget(b, r, c);
        }
    }
    column->addLayout(grid, 1);
    root->addWidget(body, 1);
    // Shows the engine's starting "0" and its empty pending line before the first key is pressed.
    refresh();
}

void TFrm_Calculator::closeEvent(QCloseEvent *event)
{
    // The base handler runs first; the owner is raised only if it is still visible, since it may
    // be closing too.
    QWidget::closeEvent(event);
    // The keys work in the exam again at once.
    if (QWidget *owner = parentWidget(); owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
}

// findChild searches all descendants by name and yields nullptr for a face no key has.
QPushButton *TFrm_Calculator::key(const QString &face) const
{
    return findChild<QPushButton *>(QStringLiteral("calc_") + face);
}

QString TFrm_Calculator::displayText() const
{
    return m_display->text();
}

void TFrm_Calculator::press(const QString &face)
{
    m_engine.press(face);
    refresh();
}

void TFrm_Calculator::refresh()
{
    // The label's width means something only once it is laid out. Before that (20 px or less), the
    // room is taken from the window: 264 − 40 = 224.
    const QString text = m_engine.display();
    // The whole number always shows: the font shrinks until it fits.
    const int room = m_display->width() > 20 ? m_display->width() - 16 : kWidth - 40;
    // The first size whose bold advance fits wins. If none fits, the loop ends on 11.
    int px = kDisplayMaxPixels;
    for (; px > kDisplayMinPixels; --px)
        if (QFontMetrics(calcFont(px, true)).horizontalAdvance(text) <= room)
            break;
    m_display->setFont(calcFont(px, true));
    m_display->setText(text);
    m_pending->setText(m_engine.pendingText());
}

// Named keys are turned into the faces the engine knows. Any other key passes its typed text, so
// digits, ".", ",", "+" and "%" reach the engine as typed.
void TFrm_Calculator::keyPressEvent(QKeyEvent *event)
{
    QString face;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal:
        face = QStringLiteral("=");
        break;
    case Qt::Key_Backspace:
        face = QStringLiteral("←");
        break;
    case Qt::Key_Escape:
        // Esc clears; on a clear calculator it closes, so two take the
        // keyboard back to the exam.
        if (m_engine.display() == QLatin1String("0") && m_engine.pendingText().isEmpty()) {
            close();
            return;
        }
        face = QStringLiteral("C");
        break;
    case Qt::Key_Delete:
        face = QStringLiteral("CE");
        break;
    case Qt::Key_F9:
        face = QStringLiteral("±");
        break;
    case Qt::Key_Asterisk:
        face = QStringLiteral("×");
        break;
    case Qt::Key_Slash:
        face = QStringLiteral("÷");
        break;
    case Qt::Key_Minus:
        face = QStringLiteral("−");
        break;
    // Letter keys report Qt::Key_R whether or not Shift is held, so "r" and "R" both take the
    // square root, as does "@".
    case Qt::Key_At:
    case Qt::Key_R:
        face = QStringLiteral("√");
        break;
    default:
        face = event->text();
        break;
    }
    // A key the engine refuses, or one with no text, goes to QWidget's handler, which leaves the
    // event unhandled.
    if (!face.isEmpty() && m_engine.press(face)) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace exam
