#include "ui/MessageBox.h"

#include "ui/Chrome.h"
#include "ui/Palette.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ui {

namespace {

// One row per kind: title, icon file stem, where the Yes/OK, No and Cancel
// buttons stand (a null point hides the button), what Yes/OK answers, and
// whether the box may be closed without choosing. The three buttons of a
// Yes/No/Cancel box stand one pitch apart, like the two of OK/Cancel, so that
// none covers another.
struct KindLook {
    BoxKind kind;
    const char *title;
    const char *icon;
    QPoint yes;
    QPoint no;
    QPoint cancel;
    int yesReturn;
    bool cross;
};

const KindLook &kindLook(BoxKind kind)
{
    static const KindLook kinds[] = {
        {BoxKind::Information, "提示", "MInfo", {330, 222}, {}, {}, ModalResult::OK, true},
        {BoxKind::Warning, "警告", "MWarning", {330, 222}, {}, {}, ModalResult::OK, true},
        {BoxKind::Error, "错误", "MError", {330, 222}, {}, {}, ModalResult::OK, true},
        {BoxKind::OkCancel, "确认", "MQuestion", {200, 222}, {}, {330, 222}, ModalResult::OK, true},
        {BoxKind::YesNo, "确认", "MQuestion", {200, 222}, {330, 222}, {}, ModalResult::Yes, false},
        {BoxKind::YesNoCancel, "确认", "MQuestion", {70, 222}, {200, 222}, {330, 222}, ModalResult::Yes, true},
    };
    const auto *row = std::find_if(std::begin(kinds), std::end(kinds), [kind](const KindLook &k) { return k.kind == kind; });
    return row != std::end(kinds) ? *row : kinds[0];
}

// Yes/No kinds say "是"; the others say "确定".
QString yesText(const KindLook &look)
{
    return QString::fromUtf8(look.yesReturn == ModalResult::Yes ? "是" : "确定");
}

constexpr int kTitleHeight = 33;
constexpr int kButtonStripHeight = 98;

QFont boxFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The strips' stand-ins where their pictures are missing. The body and the
// button strip carry the box's outline on a page of the same white.
void paintTitle(QPainter &p, const QRect &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, palette::titleTop);
    g.setColorAt(1, palette::titleBottom);
    p.fillRect(r, g);
}

void paintOutline(QPainter &p, const QRect &r)
{
    p.fillRect(0, 0, 1, r.height(), palette::titleBottom);
    p.fillRect(r.width() - 1, 0, 1, r.height(), palette::titleBottom);
}

void paintBody(QPainter &p, const QRect &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xf6, 0xfa, 0xfc));
    p.fillRect(r, g);
    paintOutline(p, r);
}

void paintButtonStrip(QPainter &p, const QRect &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, palette::mist);
    g.setColorAt(1, palette::pageBottom);
    p.fillRect(r, g);
    p.setPen(palette::hairline);
    p.drawLine(0, 0, r.width(), 0);
    p.fillRect(0, r.height() - 1, r.width(), 1, palette::titleBottom);
    paintOutline(p, r);
}

QPointer<TFrmMessageBox> g_current;

} // namespace

TFrmMessageBox::TFrmMessageBox(QWidget *parent) : QDialog(parent)
{
    MessageBoxSeam::throwIfFailing();

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QString::fromUtf8("提示"));

    const int bodyHeight = kHeight - kTitleHeight - kButtonStripHeight;
    m_rbg1 = new PicturePanel(QStringLiteral("msgbox_title.png"), paintTitle, this);
    m_rbg1->setGeometry(0, 0, kWidth, kTitleHeight);
    m_rbg1->installEventFilter(this);

    m_rbg2 = new PicturePanel(QStringLiteral("msgbox_body.png"), paintBody, this);
    m_rbg2->setGeometry(0, kTitleHeight, kWidth, bodyHeight);

    m_rbg3 = new PicturePanel(QStringLiteral("msgbox_buttons.png"), paintButtonStrip, this);
    m_rbg3->setGeometry(0, kHeight - kButtonStripHeight, kWidth, kButtonStripHeight);

    // Caption and its icon let presses through to the strip, which drags.
    m_imgCapLogo = new QLabel(this);
    m_imgCapLogo->setGeometry(6, 0, 33, 33);
    m_imgCapLogo->setAlignment(Qt::AlignCenter);
    m_imgCapLogo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblCaption = new QLabel(this);
    m_lblCaption->setGeometry(45, 4, 300, 25);
    m_lblCaption->setFont(boxFont(19, true));
    m_lblCaption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_lblCaption->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_imgWorkCap = new QLabel(this);
    m_imgWorkCap->setGeometry(19, 93, 64, 64);
    m_imgWorkCap->setScaledContents(true);

    m_lblText = new QLabel(this);
    m_lblText->setGeometry(97, 33, 375, 204);
    m_lblText->setFont(boxFont(19, false));
    m_lblText->setTextFormat(Qt::PlainText);
    m_lblText->setWordWrap(true);
    // The label reaches to 5 pixels of the border; long lines wrap clear of it.
    m_lblText->setContentsMargins(0, 0, 14, 0);
    m_lblText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblText->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    const auto button = [this](const char *name, const char *text, PictureButton::Fallback look, QRect at) {
        auto *b = new PictureButton(QString::fromLatin1(name), QString::fromUtf8(text), look, this);
        b->setFont(boxFont(16, true));
        b->setGeometry(at);
        return b;
    };
    m_imgClose = button("msgbox_close", "关闭", PictureButton::Fallback::Cross, {449, 0, 27, 22});
    m_imgYes = button("msgbox_ok", "确定", PictureButton::Fallback::Accent, {330, 222, 120, 35});
    m_imgNo = button("msgbox_no", "否", PictureButton::Fallback::Plain, {200, 222, 120, 35});
    m_imgCancel = button("msgbox_cancel", "取消", PictureButton::Fallback::Plain, {330, 222, 120, 35});

    connect(m_imgYes, &PictureButton::clicked, this, [this] { answer(m_yesReturn); });
    connect(m_imgNo, &PictureButton::clicked, this, [this] { answer(ModalResult::No); });
    connect(m_imgCancel, &PictureButton::clicked, this, [this] { answer(ModalResult::Cancel); });
    connect(m_imgClose, &PictureButton::clicked, this, [this] { answer(m_crossAnswer); });

    m_fade = new QPropertyAnimation(this, "fadeLevel", this);
    g_current = this;
}

TFrmMessageBox::~TFrmMessageBox()
{
    qApp->removeEventFilter(this);
}

void TFrmMessageBox::setButtonFace(Place place, const QString &picture, const QString &text)
{
    m_faces[static_cast<int>(place)] = {picture, text};
}

TFrmMessageBox *TFrmMessageBox::current()
{
    return g_current.data();
}

void TFrmMessageBox::prepare()
{
    // Callers break lines with a carriage return (with or without a line
    // feed); a label would show a lone one as a space.
    QString shown = m_viewCaption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lblText->setText(shown);
    // A long notice (the exam's part rules) takes a smaller font rather than
    // running into the buttons.
    QFont font = boxFont(19, false);
    const int room = m_lblText->height() - 64; // the text is centred; the button strip overlaps the label's foot
    while (font.pixelSize() > 13 &&
           QFontMetrics(font).boundingRect(QRect(0, 0, m_lblText->contentsRect().width(), 100000), Qt::TextWordWrap, shown).height() >
               room)
        font.setPixelSize(font.pixelSize() - 1);
    m_lblText->setFont(font);

    const KindLook &look = kindLook(m_kind);
    m_yesReturn = look.yesReturn;
    m_lblCaption->setText(QString::fromUtf8(look.title));
    setWindowTitle(m_lblCaption->text());

    m_imgYes->setFace(look.yesReturn == ModalResult::Yes ? QStringLiteral("msgbox_yes") : QStringLiteral("msgbox_ok"),
                      yesText(look));
    const auto place = [](PictureButton *button, QPoint at) {
        button->setVisible(!at.isNull());
        if (!at.isNull())
            button->move(at);
    };
    PictureButton *const places[] = {m_imgYes, m_imgNo, m_imgCancel};
    for (int i = 0; i < 3; ++i)
        if (!m_faces[i].picture.isEmpty())
            places[i]->setFace(m_faces[i].picture, m_faces[i].text);
    place(m_imgYes, look.yes);
    place(m_imgNo, look.no);
    place(m_imgCancel, look.cancel);
    // The focus starts on the button Enter stands for, so a focused button
    // never answers Enter otherwise than the box does.
    if (!m_imgYes->isHidden())
        m_imgYes->setFocus(Qt::OtherFocusReason);

    // Missing icons leave the places empty.
    const QString stem = QString::fromLatin1(look.icon);
    QPixmap cap = loadIcon(stem);
    if (const QSizeF points = cap.deviceIndependentSize(); !cap.isNull() && (points.width() > 33 || points.height() > 33)) {
        const qreal ratio = cap.devicePixelRatio();
        cap = cap.scaled(QSize(33, 33) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        cap.setDevicePixelRatio(ratio);
    }
    m_imgCapLogo->setPixmap(cap);
    m_imgWorkCap->setPixmap(loadPicture(stem + QStringLiteral(".png")));

    m_imgClose->setVisible(look.cross);
    m_imgClose->setEnabled(look.cross);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        const int top = (s.height() - height()) / 2;
        const int left = (s.width() - width()) / 2;
        move(s.x() + left, s.y() + top);
    }
    m_prepared = true;
}

int TFrmMessageBox::exec()
{
    prepare();
    ShownMessageBox shown{m_kind, m_lblCaption->text(), m_viewCaption, {}, !m_imgClose->isHidden(),
                          ModalResult::None};
    QList<PictureButton *> buttons;
    for (PictureButton *b : {m_imgYes, m_imgNo, m_imgCancel})
        if (!b->isHidden())
            buttons.append(b);
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    for (const PictureButton *b : buttons)
        shown.buttons.append(b->text());
    const quint64 serial = MessageBoxSeam::record(shown);

    int result = ModalResult::None;
    if (MessageBoxSeam::takeAnswer(&result)) {
        setResult(result);
        MessageBoxSeam::recordResult(serial, result);
        if (testAttribute(Qt::WA_DeleteOnClose))
            delete this;
        return result;
    }
    result = QDialog::exec(); // deletes the box when it returns
    MessageBoxSeam::recordResult(serial, result);
    return result;
}

void TFrmMessageBox::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this); // removed when the box goes (see the destructor)
    if (!m_prepared)
        prepare();
    QDialog::showEvent(event);
    m_closing = false;
    setFadeLevel(0.0);
    fadeTo(1.0, nullptr);
}

void TFrmMessageBox::setFadeLevel(qreal level)
{
    m_fadeLevel = level;
    // Other platforms cannot blend a window and would complain at every step.
    static const bool canBlend = QGuiApplication::platformName() == QLatin1String("xcb") ||
                                 QGuiApplication::platformName() == QLatin1String("windows") ||
                                 QGuiApplication::platformName() == QLatin1String("cocoa");
    if (canBlend)
        setWindowOpacity(level);
}

void TFrmMessageBox::fadeTo(qreal opacity, const std::function<void()> &then)
{
    m_fade->stop();
    m_fade->disconnect(this);
    const int msecs = MessageBoxSeam::fadeDuration();
    if (msecs <= 0) {
        setFadeLevel(opacity);
        if (then)
            then();
        return;
    }
    m_fade->setDuration(msecs);
    m_fade->setStartValue(m_fadeLevel);
    m_fade->setEndValue(opacity);
    if (then)
        connect(m_fade, &QPropertyAnimation::finished, this, then);
    m_fade->start();
}

void TFrmMessageBox::answer(int result)
{
    if (m_closing)
        return;
    if (!isVisible()) {
        // Nothing to close: a box that was only prepared keeps the answer.
        setResult(result);
        return;
    }
    m_closing = true;
    fadeTo(0.0, [this, result] { QDialog::done(result); });
}

void TFrmMessageBox::reject()
{
    if (!m_imgClose->isHidden() && m_imgClose->isEnabled())
        answer(m_crossAnswer);
}

void TFrmMessageBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answer(m_yesReturn);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFrmMessageBox::eventFilter(QObject *watched, QEvent *event)
{
    // Another window of the program that gets a new native window while the
    // box is up (a main window whose browser draws for the first time) comes
    // up above it; the box has no owner the window system could keep it over,
    // so it goes back on top by itself. Not over a newer modal dialog,
    // though: that one blocks the box, and must stay where it can be used.
    if (watched != this && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        const auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isWindow() && isVisible() && !m_closing) {
            QPointer<TFrmMessageBox> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible() && QApplication::activeModalWidget() == self) {
                    self->raise();
                    self->activateWindow();
                }
            });
        }
        return false;
    }
    if (watched != m_rbg1)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // Let the window manager move the box; where it cannot, follow the mouse.
        QWindow *window = windowHandle();
        m_dragging = !(window && window->startSystemMove());
        m_dragOffset = me->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

int TFrmMessageBox::run(BoxKind kind, const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        MessageBoxSeam::throwIfFailing();
        int result = ModalResult::None;
        if (!MessageBoxSeam::takeAnswer(&result))
            throw std::logic_error("没有图形界面，无法显示消息框");
        const KindLook &look = kindLook(kind);
        ShownMessageBox shown{kind, QString::fromUtf8(look.title), text, {}, look.cross, result};
        QList<std::pair<int, QString>> buttons = {{look.yes.x(), yesText(look)}};
        if (!look.no.isNull())
            buttons.append({look.no.x(), QString::fromUtf8("否")});
        if (!look.cancel.isNull())
            buttons.append({look.cancel.x(), QString::fromUtf8("取消")});
        std::sort(buttons.begin(), buttons.end());
        for (const auto &b : buttons)
            shown.buttons.append(b.second);
        MessageBoxSeam::record(shown);
        return result;
    }
    auto box = std::make_unique<TFrmMessageBox>();
    box->setKind(kind);
    box->setViewCaption(text);
    return box.release()->exec();
}

} // namespace ui
