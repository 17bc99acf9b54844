#pragma once

#include "ui/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPropertyAnimation;

namespace ui {

// Standard modal results of the program's boxes.
namespace ModalResult {
inline constexpr int None = 0;
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace ModalResult

// A picture that acts as a button: "<base>_1.png" at rest, "_2" under the mouse,
// "_3" while pressed. While pressed it also sits one pixel right and down.
// Without its pictures it paints itself in the skin's colours with `text`.
class MessageBoxButton : public QWidget {
    Q_OBJECT
public:
    enum class Look { Accent, Plain, Cross };
    MessageBoxButton(const QString &pictureBase, const QString &text, Look look, QWidget *parent);

    // Another face: pictures "<pictureBase>_1.png" … and the fallback text.
    void setFace(const QString &pictureBase, const QString &text);
    QString text() const { return m_text; }
    bool isDown() const { return m_down; }
    // The picture it is showing: 1 normal, 2 hover, 3 pressed.
    int state() const { return m_down ? 3 : (m_hover ? 2 : 1); }
    bool hasPictures() const { return !m_pictures[0].isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setDown(bool down);

    QString m_text;
    Look m_look;
    QPixmap m_pictures[3];
    bool m_hover = false;
    bool m_down = false;
};

// The program's own message box: borderless, skinned, modal, fading in and out.
// A caller creates it with no parent, sets the kind (`setTag`) and the message
// (`setViewCaption`) and runs exec(); the modal result is the answer and the box
// deletes itself when exec() returns.
//
// Kinds: 0 information, 1 warning, 2 error, 3 OK/Cancel, 4 Yes/No (cannot be
// closed with the cross or Escape), 5 Yes/No/Cancel. Any other tag shows as 0.
class TFrmMessageBox : public QDialog {
    Q_OBJECT
    // 0 invisible … 1 opaque; follows into the window's opacity where the
    // platform can blend windows.
    Q_PROPERTY(qreal fadeLevel READ fadeLevel WRITE setFadeLevel)
public:
    static constexpr int kWidth = 477;
    static constexpr int kHeight = 292;

    explicit TFrmMessageBox(QWidget *parent = nullptr);
    ~TFrmMessageBox() override;

    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setViewCaption(const QString &text) { m_viewCaption = text; }
    QString viewCaption() const { return m_viewCaption; }
    int yesReturn() const { return m_yesReturn; }

    // The show-time set-up: text, title, icons, buttons, cross and place on the
    // screen. exec() runs it; tests may run it on a box that is never shown.
    void prepare();

    // Runs the box modally unless a test pre-answered it (MessageBoxSeam).
    int exec() override;

    // The last box created (the shared reference); null once it is gone.
    static TFrmMessageBox *current();

    // Parts, for tests and for callers that restyle a box.
    QWidget *titleStrip() const { return m_rbg1; }
    QWidget *body() const { return m_rbg2; }
    QWidget *buttonStrip() const { return m_rbg3; }
    QLabel *captionLabel() const { return m_lblCaption; }
    QLabel *textLabel() const { return m_lblText; }
    QLabel *capLogo() const { return m_imgCapLogo; }
    QLabel *workCap() const { return m_imgWorkCap; }
    MessageBoxButton *closeCross() const { return m_imgClose; }
    MessageBoxButton *yesButton() const { return m_imgYes; }
    MessageBoxButton *noButton() const { return m_imgNo; }
    MessageBoxButton *cancelButton() const { return m_imgCancel; }
    bool isClosing() const { return m_closing; }
    qreal fadeLevel() const { return m_fadeLevel; }
    void setFadeLevel(qreal level);

public Q_SLOTS:
    // Fades out, then ends the modal loop with `result`.
    void answer(int result);
    // Escape and the window manager's close: the cross's answer, unless the
    // kind has no cross.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fadeTo(qreal opacity, const std::function<void()> &then);

    int m_tag = 0;
    QString m_viewCaption;
    int m_yesReturn = ModalResult::OK;
    bool m_prepared = false;
    bool m_closing = false;
    qreal m_fadeLevel = 1.0;
    QPoint m_dragOffset;
    bool m_dragging = false;

    QWidget *m_rbg1 = nullptr;
    QLabel *m_lblCaption = nullptr;
    QLabel *m_imgCapLogo = nullptr;
    QWidget *m_rbg2 = nullptr;
    QLabel *m_imgWorkCap = nullptr;
    QWidget *m_rbg3 = nullptr;
    MessageBoxButton *m_imgClose = nullptr;
    MessageBoxButton *m_imgYes = nullptr;
    MessageBoxButton *m_imgNo = nullptr;
    MessageBoxButton *m_imgCancel = nullptr;
    QLabel *m_lblText = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};

// The log line the wrappers write when a box cannot be made or shown.
QString messageBoxFailureLine(const QString &function, const QString &message, const QString &className);
// The readable class name of an exception object.
QString exceptionClassName(const std::exception &e);

// What a box showed, as recorded for tests.
struct ShownMessageBox {
    int kind = 0;
    QString title;
    QString text;
    QStringList buttons; // the texts of the buttons shown, left to right
    bool cross = true;   // whether the close cross was offered
    int result = ModalResult::None;
};

// Test seams. Pre-answered boxes run their show-time set-up and are recorded,
// but return at once without a modal loop. In a process without QApplication
// (a GUI-less test) the wrappers answer from the queue without making a
// widget; with nothing queued there they fail like a box that cannot be made.
class MessageBoxSeam {
public:
    // Queues the answer of the next box (first in, first out).
    static void answerNext(int result);
    static int pendingAnswers();
    // The next box's creation calls `thrower` (which throws) instead.
    static void failNext(std::function<void()> thrower);
    // Fade duration in milliseconds (300 unless a test shortens it; 0 = none).
    static void setFadeDuration(int msecs);
    static int fadeDuration();
    // Every box run by exec() since the last reset, oldest first.
    static const QList<ShownMessageBox> &shown();
    static ShownMessageBox lastShown();
    // Clears the queue, the record and the failure, and restores the fade.
    static void reset();
};

} // namespace ui
