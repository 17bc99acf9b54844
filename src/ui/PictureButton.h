#pragma once

#include <QLabel>

namespace ui {

// A clickable picture that swaps its file with the mouse: "<name>_2" while the
// mouse is over it, "<name>_3" from a press until the mouse leaves (a release
// does not change it), "<name>_1" after leaving. The suffixes' extensions
// differ between the toolbar and the window buttons, hence `leaveExt`.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString &componentName, const QString &leaveExt, QWidget *parent);

    // Shows `fileName` now and, when `keepOnLeave`, also after the mouse
    // leaves (the maximise button keeps its restore picture while maximised).
    void setRestingPicture(const QString &fileName, bool keepOnLeave);
    QString currentPicture() const { return m_current; }

    // "images/<name><suffix>" of the program folder.
    static QString pictureFile(const QString &fileName);

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPicture(const QString &fileName);

    QString m_name;
    QString m_leaveExt;
    QString m_current;
    QString m_resting; // empty: "<name>_1<leaveExt>"
};

// A picture or label on the home page that acts as a link: hand cursor, click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace ui
