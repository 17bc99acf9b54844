#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace ui {

// A picture that acts as a button: "<name>_1…" at rest, "<name>_2…" under the
// mouse, "<name>_3…" pressed, all from the images folder. A picture that is
// missing leaves the one it had.
//
// Two callers want two things of a press. The windows' and the toolbar's
// buttons keep the pressed picture from the press until the mouse leaves
// (a release does not change it). A dialog's push button shows it only while
// held, and then also sits one pixel right and down; without its pictures it
// paints a stand-in in the skin's colours with its text.
//
// Both kinds work from the keyboard as push buttons do: they take focus by Tab
// (a frame shows it, unless the mouse put it there) and Enter, Return or Space
// click them. Screen readers see a push button; its name is accessibleName(),
// else the text, else the tooltip.
class PictureButton : public QWidget {
    Q_OBJECT
public:
    // What it paints where it has no picture: nothing (the strip below shows
    // through), or a stand-in for a main button, a plain one or a close cross.
    enum class Fallback { None, Accent, Plain, Cross };

    // A window's or the toolbar's button: "<name>_1<restExt>", "<name>_2.jpg",
    // "<name>_3.jpg" (the skin keeps the resting picture in another format).
    PictureButton(const QString &name, const QString &restExt, QWidget *parent);
    // A dialog's push button: "<name>_1.png", "_2.png" and "_3.png".
    PictureButton(const QString &name, const QString &text, Fallback fallback, QWidget *parent);

    // Another face: the pictures of `name` and the stand-in's text.
    void setFace(const QString &name, const QString &text);
    // Shows `fileName` now and, when `keepOnLeave`, also after the mouse
    // leaves (the maximise button keeps its restore picture while maximised).
    void setRestingPicture(const QString &fileName, bool keepOnLeave);

    QString text() const { return m_text; }
    // The file name of the picture shown; empty while it has none.
    QString currentPicture() const { return m_current; }
    bool hasPictures() const { return !m_picture.isNull(); }
    bool isDown() const { return m_down; }
    // The picture it wants to show: 1 at rest, 2 under the mouse, 3 pressed.
    int state() const { return m_down ? 3 : (m_hover ? 2 : 1); }

    QSize sizeHint() const override;

public Q_SLOTS:
    // What a click does; also the keys' and the screen reader's press.
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    PictureButton(const QString &name, const QString &restExt, const QString &activeExt, bool whileHeld,
                  Fallback fallback, const QString &text, QWidget *parent);
    void setDown(bool down);
    // Shows the picture of the current state.
    void refresh();
    void showPicture(const QString &fileName);
    void paintStandIn(QPainter &p) const;

    QString m_name;
    QString m_restExt;
    QString m_activeExt;
    bool m_whileHeld;
    Fallback m_fallback;
    QString m_text;
    QString m_resting; // empty: "<name>_1<restExt>"
    QString m_current;
    QPixmap m_picture;
    bool m_hover = false;
    bool m_held = false; // pressed on it and not yet released
    bool m_down = false; // showing the pressed look
    bool m_focusFrame = false; // focus came from the keyboard
};

// A picture or label on the home page that acts as a link: hand cursor,
// click; from the keyboard and to a screen reader it is a push button as the
// picture buttons are.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent);

public Q_SLOTS:
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_focusFrame = false;
};

} // namespace ui
