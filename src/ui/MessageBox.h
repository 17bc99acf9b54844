#pragma once

// The program's own message box. Callers use the dialogs of "ui/Dialogs.h";
// the box itself is for tests and for callers that need another kind.

#include "ui/BoxKind.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QLabel;
class QPropertyAnimation;

namespace ui {

// The program's own message box: borderless, skinned, modal, fading in and out.
// A caller creates it with no parent, sets the kind (`setKind`, or the kind's
// number with `setTag`) and the message (`setViewCaption`) and runs exec(); the
// modal result is the answer and the box deletes itself when exec() returns.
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

    void setKind(BoxKind kind) { m_kind = kind; }
    // The kind by its number; any other number shows as information.
    void setTag(int tag) { m_kind = boxKindOfTag(tag); }
    BoxKind kind() const { return m_kind; }
    void setViewCaption(const QString &text) { m_viewCaption = text; }
    QString viewCaption() const { return m_viewCaption; }
    int yesReturn() const { return m_yesReturn; }

    // The box's three places, left to right in a Yes/No/Cancel box.
    enum class Place { Yes, No, Cancel };
    // A button of the caller's own in a place the kind shows: the pictures
    // "<picture>_1.png"… and the text the stand-in and a screen reader show.
    // Its answer stays the place's.
    void setButtonFace(Place place, const QString &picture, const QString &text);
    // What the cross and Escape answer where they mean something else than
    // the Cancel button (a box whose choices are all buttons).
    void setCrossAnswer(int result) { m_crossAnswer = result; }

    // The show-time set-up: text, title, icons, buttons, cross and place on the
    // screen. exec() runs it; tests may run it on a box that is never shown.
    void prepare();

    // Runs the box modally unless a test pre-answered it (MessageBoxSeam).
    int exec() override;

    // Makes, runs and deletes a box of `kind`. Without QApplication no widget
    // can exist: a queued answer (MessageBoxSeam) still answers, and without
    // one it throws like a box that cannot be made.
    static int run(BoxKind kind, const QString &text);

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
    PictureButton *closeCross() const { return m_imgClose; }
    PictureButton *yesButton() const { return m_imgYes; }
    PictureButton *noButton() const { return m_imgNo; }
    PictureButton *cancelButton() const { return m_imgCancel; }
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

    BoxKind m_kind = BoxKind::Information;
    QString m_viewCaption;
    int m_yesReturn = ModalResult::OK;
    int m_crossAnswer = ModalResult::Cancel;
    struct Face {
        QString picture;
        QString text;
    };
    Face m_faces[3]; // by Place; an empty picture keeps the kind's button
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
    PictureButton *m_imgClose = nullptr;
    PictureButton *m_imgYes = nullptr;
    PictureButton *m_imgNo = nullptr;
    PictureButton *m_imgCancel = nullptr;
    QLabel *m_lblText = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};

} // namespace ui
