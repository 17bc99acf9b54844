#include "ui/MessageBox.h"

#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "ui/UiLog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <typeinfo>

namespace ui {

namespace {

// One row per kind: title, icon file stem, where the Yes/OK, No and Cancel
// buttons stand (a null point hides the button), what Yes/OK answers, and
// whether the box may be closed without choosing. The three buttons of kind 5
// stand one pitch apart, like the two of kind 3, so that none covers another.
struct KindLook {
    const char *title;
    const char *icon;
    QPoint yes;
    QPoint no;
    QPoint cancel;
    int yesReturn;
    bool cross;
};

const KindLook &kindLook(int tag)
{
    static const KindLook kinds[] = {
        {"提示", "MInfo", {330, 222}, {}, {}, ModalResult::OK, true},
        {"警告", "MWarning", {330, 222}, {}, {}, ModalResult::OK, true},
        {"错误", "MError", {330, 222}, {}, {}, ModalResult::OK, true},
        {"确认", "MQuestion", {200, 222}, {}, {330, 222}, ModalResult::OK, true},
        {"确认", "MQuestion", {200, 222}, {330, 222}, {}, ModalResult::Yes, false},
        {"确认", "MQuestion", {70, 222}, {200, 222}, {330, 222}, ModalResult::Yes, true},
    };
    return tag >= 0 && tag < 6 ? kinds[tag] : kinds[0];
}

constexpr int kTitleHeight = 33;
constexpr int kButtonStripHeight = 98;

// The skin's colours; the generated pictures use the same ones.
const QColor kTitleTop(0x15, 0x6f, 0x8c);
const QColor kTitleBottom(0x0b, 0x45, 0x62);
const QColor kAccent(0x21, 0xaf, 0xf3);
const QColor kAccentDark(0x12, 0x8c, 0xcf);
const QColor kStripTop(0xf4, 0xf8, 0xfb);
const QColor kStripBottom(0xe4, 0xee, 0xf4);
const QColor kHairline(0xc9, 0xda, 0xe5);

QFont boxFont(bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(19);
    f.setBold(bold);
    return f;
}

QPixmap loadPicture(const QString &relative)
{
    const QString path = base::ProgramFolder::picture(relative);
    QImageReader reader(path);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// The caption icon comes from the kind's .ico; where the platform has no ICO
// reader, the same icon's .png stands in.
QPixmap loadCaptionIcon(const QString &stem)
{
    QPixmap icon = loadPicture(QStringLiteral("Images/") + stem + QStringLiteral(".ico"));
    if (icon.isNull() && !QImageReader::supportedImageFormats().contains("ico"))
        icon = loadPicture(QStringLiteral("Images/") + stem + QStringLiteral(".png"));
    return icon;
}

// A background that stretches its picture, or paints the skin when the
// picture is missing.
class SkinStrip : public QWidget {
public:
    enum class Fill { Title, Body, Buttons };
    SkinStrip(const QString &picture, Fill fill, QWidget *parent)
        : QWidget(parent), m_picture(loadPicture(picture)), m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!m_picture.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(rect(), m_picture);
            return;
        }
        QLinearGradient g(0, 0, 0, height());
        switch (m_fill) {
        case Fill::Title:
            g.setColorAt(0, kTitleTop);
            g.setColorAt(1, kTitleBottom);
            p.fillRect(rect(), g);
            break;
        case Fill::Body:
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(0xf6, 0xfa, 0xfc));
            p.fillRect(rect(), g);
            break;
        case Fill::Buttons:
            g.setColorAt(0, kStripTop);
            g.setColorAt(1, kStripBottom);
            p.fillRect(rect(), g);
            p.setPen(kHairline);
            p.drawLine(0, 0, width(), 0);
            p.fillRect(0, height() - 1, width(), 1, kTitleBottom);
            break;
        }
        if (m_fill != Fill::Title) {
            // the box's outline on a page of the same white
            p.fillRect(0, 0, 1, height(), kTitleBottom);
            p.fillRect(width() - 1, 0, 1, height(), kTitleBottom);
        }
    }

private:
    QPixmap m_picture;
    Fill m_fill;
};

// --- test seams -----------------------------------------------------------------

struct SeamState {
    std::deque<int> answers;
    std::function<void()> failure;
    int fadeMsecs = 300;
    QList<ShownMessageBox> shown;
    QList<quint64> serials;
    quint64 nextSerial = 1;
};

SeamState &seam()
{
    static SeamState state;
    return state;
}

// The record is for tests; a long session keeps only the newest boxes.
constexpr qsizetype kMaxRecorded = 200;

QPointer<TFrmMessageBox> g_current;

quint64 recordShown(const ShownMessageBox &shown)
{
    SeamState &st = seam();
    const quint64 serial = st.nextSerial++;
    st.shown.append(shown);
    st.serials.append(serial);
    if (st.shown.size() > kMaxRecorded) {
        st.shown.removeFirst();
        st.serials.removeFirst();
    }
    return serial;
}

void recordResult(quint64 serial, int result)
{
    SeamState &st = seam();
    const qsizetype i = st.serials.lastIndexOf(serial);
    if (i >= 0)
        st.shown[i].result = result;
}

bool takeAnswer(int *result)
{
    SeamState &st = seam();
    if (st.answers.empty())
        return false;
    *result = st.answers.front();
    st.answers.pop_front();
    return true;
}

void throwIfFailing()
{
    SeamState &st = seam();
    if (st.failure) {
        const std::function<void()> thrower = std::move(st.failure);
        st.failure = nullptr;
        thrower();
    }
}

} // namespace

// --- MessageBoxButton -----------------------------------------------------------

MessageBoxButton::MessageBoxButton(const QString &pictureBase, const QString &text, Look look, QWidget *parent)
    : QWidget(parent), m_text(text), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFace(pictureBase, text);
}

void MessageBoxButton::setFace(const QString &pictureBase, const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    for (int i = 0; i < 3; ++i)
        m_pictures[i] = loadPicture(pictureBase + QStringLiteral("_%1.png").arg(i + 1));
    if (!m_pictures[0].isNull()) {
        for (int i = 1; i < 3; ++i)
            if (m_pictures[i].isNull())
                m_pictures[i] = m_pictures[0];
    }
    update();
}

void MessageBoxButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int s = state();
    if (hasPictures()) {
        p.drawPixmap(rect(), m_pictures[s - 1]);
        return;
    }
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look == Look::Cross) {
        if (s > 1)
            p.fillRect(rect(), s == 3 ? QColor(0xb8, 0x2e, 0x2e) : QColor(0xd9, 0x48, 0x48));
        QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
        return;
    }
    QLinearGradient g(0, 0, 0, height());
    QColor border;
    QColor ink;
    if (m_look == Look::Accent) {
        const QColor top = s == 2 ? kAccent.lighter(112) : (s == 3 ? kAccentDark : kAccent);
        g.setColorAt(0, top.lighter(108));
        g.setColorAt(1, top.darker(110));
        border = kAccentDark.darker(110);
        ink = Qt::white;
    } else {
        g.setColorAt(0, s == 3 ? QColor(0xe2, 0xea, 0xf0) : Qt::white);
        g.setColorAt(1, s == 2 ? QColor(0xe8, 0xf5, 0xfd) : QColor(0xe6, 0xed, 0xf2));
        border = s == 2 ? kAccent : QColor(0xaf, 0xc3, 0xd1);
        ink = QColor(0x23, 0x40, 0x52);
    }
    p.setPen(border);
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    QFont f = boxFont(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

void MessageBoxButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void MessageBoxButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void MessageBoxButton::setDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    move(pos() + (down ? QPoint(1, 1) : QPoint(-1, -1)));
    update();
}

void MessageBoxButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setDown(true);
    event->accept();
}

void MessageBoxButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_down)
        return;
    setDown(false);
    // The button moved back; the press counts if the release is still on it.
    if (rect().adjusted(-1, -1, 1, 1).contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void MessageBoxButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setDown(false);
    QWidget::changeEvent(event);
}

// --- TFrmMessageBox -------------------------------------------------------------

TFrmMessageBox::TFrmMessageBox(QWidget *parent) : QDialog(parent)
{
    throwIfFailing();

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QString::fromUtf8("提示"));

    const int bodyHeight = kHeight - kTitleHeight - kButtonStripHeight;
    m_rbg1 = new SkinStrip(QStringLiteral("images/msgbox_title.png"), SkinStrip::Fill::Title, this);
    m_rbg1->setGeometry(0, 0, kWidth, kTitleHeight);
    m_rbg1->installEventFilter(this);

    m_rbg2 = new SkinStrip(QStringLiteral("images/msgbox_body.png"), SkinStrip::Fill::Body, this);
    m_rbg2->setGeometry(0, kTitleHeight, kWidth, bodyHeight);

    m_rbg3 = new SkinStrip(QStringLiteral("images/msgbox_buttons.png"), SkinStrip::Fill::Buttons, this);
    m_rbg3->setGeometry(0, kHeight - kButtonStripHeight, kWidth, kButtonStripHeight);

    // Caption and its icon let presses through to the strip, which drags.
    m_imgCapLogo = new QLabel(this);
    m_imgCapLogo->setGeometry(6, 0, 33, 33);
    m_imgCapLogo->setAlignment(Qt::AlignCenter);
    m_imgCapLogo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblCaption = new QLabel(this);
    m_lblCaption->setGeometry(45, 4, 300, 25);
    m_lblCaption->setFont(boxFont(true));
    m_lblCaption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_lblCaption->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_imgWorkCap = new QLabel(this);
    m_imgWorkCap->setGeometry(19, 93, 64, 64);
    m_imgWorkCap->setScaledContents(true);

    m_lblText = new QLabel(this);
    m_lblText->setGeometry(97, 33, 375, 204);
    m_lblText->setFont(boxFont(false));
    m_lblText->setTextFormat(Qt::PlainText);
    m_lblText->setWordWrap(true);
    m_lblText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblText->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    m_imgClose = new MessageBoxButton(QStringLiteral("images/msgbox_close"), QString::fromUtf8("关闭"),
                                      MessageBoxButton::Look::Cross, this);
    m_imgClose->setGeometry(449, 0, 27, 22);
    m_imgYes = new MessageBoxButton(QStringLiteral("images/msgbox_ok"), QString::fromUtf8("确定"),
                                    MessageBoxButton::Look::Accent, this);
    m_imgYes->setGeometry(330, 222, 120, 35);
    m_imgNo = new MessageBoxButton(QStringLiteral("images/msgbox_no"), QString::fromUtf8("否"),
                                   MessageBoxButton::Look::Plain, this);
    m_imgNo->setGeometry(200, 222, 120, 35);
    m_imgCancel = new MessageBoxButton(QStringLiteral("images/msgbox_cancel"), QString::fromUtf8("取消"),
                                       MessageBoxButton::Look::Plain, this);
    m_imgCancel->setGeometry(330, 222, 120, 35);

    connect(m_imgYes, &MessageBoxButton::clicked, this, [this] { answer(m_yesReturn); });
    connect(m_imgNo, &MessageBoxButton::clicked, this, [this] { answer(ModalResult::No); });
    connect(m_imgCancel, &MessageBoxButton::clicked, this, [this] { answer(ModalResult::Cancel); });
    connect(m_imgClose, &MessageBoxButton::clicked, this, [this] { answer(ModalResult::Cancel); });

    m_fade = new QPropertyAnimation(this, "fadeLevel", this);
    g_current = this;
}

TFrmMessageBox::~TFrmMessageBox()
{
    qApp->removeEventFilter(this);
}

TFrmMessageBox *TFrmMessageBox::current()
{
    return g_current.data();
}

void TFrmMessageBox::prepare()
{
    m_lblText->setText(m_viewCaption);

    const KindLook &look = kindLook(m_tag);
    m_yesReturn = look.yesReturn;
    m_lblCaption->setText(QString::fromUtf8(look.title));
    setWindowTitle(m_lblCaption->text());

    // Yes/No kinds say "是"; the others say "确定".
    if (look.yesReturn == ModalResult::Yes)
        m_imgYes->setFace(QStringLiteral("images/msgbox_yes"), QString::fromUtf8("是"));
    else
        m_imgYes->setFace(QStringLiteral("images/msgbox_ok"), QString::fromUtf8("确定"));
    const auto place = [](MessageBoxButton *button, QPoint at) {
        button->setVisible(!at.isNull());
        if (!at.isNull())
            button->move(at);
    };
    place(m_imgYes, look.yes);
    place(m_imgNo, look.no);
    place(m_imgCancel, look.cancel);

    // Missing icons leave the places empty, without a word.
    const QString stem = QString::fromLatin1(look.icon);
    QPixmap cap = loadCaptionIcon(stem);
    if (!cap.isNull() && (cap.width() > 33 || cap.height() > 33))
        cap = cap.scaled(33, 33, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imgCapLogo->setPixmap(cap);
    m_imgWorkCap->setPixmap(loadPicture(QStringLiteral("Images/") + stem + QStringLiteral(".png")));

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
    ShownMessageBox shown{m_tag, m_lblCaption->text(), m_lblText->text(), {}, !m_imgClose->isHidden(),
                          ModalResult::None};
    QList<MessageBoxButton *> buttons;
    for (MessageBoxButton *b : {m_imgYes, m_imgNo, m_imgCancel})
        if (!b->isHidden())
            buttons.append(b);
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    for (const MessageBoxButton *b : buttons)
        shown.buttons.append(b->text());
    const quint64 serial = recordShown(shown);

    int result = ModalResult::None;
    if (takeAnswer(&result)) {
        setResult(result);
        recordResult(serial, result);
        if (testAttribute(Qt::WA_DeleteOnClose))
            delete this;
        return result;
    }
    result = QDialog::exec(); // deletes the box when it returns
    recordResult(serial, result);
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
        answer(ModalResult::Cancel);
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
    // so it goes back on top by itself.
    if (watched != this && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        const auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isWindow() && isVisible() && !m_closing) {
            QPointer<TFrmMessageBox> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible()) {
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

// --- wrappers -------------------------------------------------------------------

QString exceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

QString messageBoxFailureLine(const QString &function, const QString &message, const QString &className)
{
    return QStringLiteral("  ---->  [") + message + QStringLiteral("] \"") + function +
           QString::fromUtf8("调用错误\" ----> 错误单元： [") + className + QStringLiteral("]");
}

namespace {

void logFailure(const char *function, const std::exception &e)
{
    const QString line = messageBoxFailureLine(QString::fromLatin1(function), QString::fromUtf8(e.what()),
                                               exceptionClassName(e));
    try {
        WriteLog(line);
    } catch (const std::exception &logError) {
        // Neither a box nor the log works: stderr is all that is left, and the
        // caller must not be torn down by a failed notice.
        qCWarning(lcUi).noquote() << line << "--" << logError.what();
    }
}

// Without QApplication no widget can exist; a queued answer still answers.
int answerWithoutWidgets(int tag, const QString &text)
{
    throwIfFailing();
    int result = ModalResult::None;
    if (!takeAnswer(&result))
        throw std::logic_error("没有图形界面，无法显示消息框");
    const KindLook &look = kindLook(tag);
    ShownMessageBox shown{tag, QString::fromUtf8(look.title), text, {}, look.cross, result};
    const QString yes = QString::fromUtf8(look.yesReturn == ModalResult::Yes ? "是" : "确定");
    QList<std::pair<int, QString>> buttons = {{look.yes.x(), yes}};
    if (!look.no.isNull())
        buttons.append({look.no.x(), QString::fromUtf8("否")});
    if (!look.cancel.isNull())
        buttons.append({look.cancel.x(), QString::fromUtf8("取消")});
    std::sort(buttons.begin(), buttons.end());
    for (const auto &b : buttons)
        shown.buttons.append(b.second);
    recordShown(shown);
    return result;
}

int runBox(int tag, const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return answerWithoutWidgets(tag, text);
    auto box = std::make_unique<TFrmMessageBox>();
    box->setTag(tag);
    box->setViewCaption(text);
    return box.release()->exec();
}

} // namespace

void InfoDlg(const QString &text)
{
    try {
        runBox(0, text);
    } catch (const std::exception &e) {
        logFailure("InfoDlg", e);
    }
}

void ErrorDlg(const QString &text)
{
    try {
        runBox(2, text);
    } catch (const std::exception &e) {
        logFailure("ErrorDlg", e);
    }
}

int OKCancelDlg(const QString &text)
{
    try {
        return runBox(3, text);
    } catch (const std::exception &e) {
        logFailure("OKCancelDlg", e);
        return ModalResult::Cancel;
    }
}

// --- seams ----------------------------------------------------------------------

void MessageBoxSeam::answerNext(int result)
{
    seam().answers.push_back(result);
}

int MessageBoxSeam::pendingAnswers()
{
    return static_cast<int>(seam().answers.size());
}

void MessageBoxSeam::failNext(std::function<void()> thrower)
{
    seam().failure = std::move(thrower);
}

void MessageBoxSeam::setFadeDuration(int msecs)
{
    seam().fadeMsecs = msecs;
}

int MessageBoxSeam::fadeDuration()
{
    return seam().fadeMsecs;
}

const QList<ShownMessageBox> &MessageBoxSeam::shown()
{
    return seam().shown;
}

ShownMessageBox MessageBoxSeam::lastShown()
{
    return seam().shown.isEmpty() ? ShownMessageBox{} : seam().shown.last();
}

void MessageBoxSeam::reset()
{
    SeamState &st = seam();
    st.answers.clear();
    st.failure = nullptr;
    st.fadeMsecs = 300;
    st.shown.clear();
    st.serials.clear();
}

} // namespace ui
