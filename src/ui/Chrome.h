#pragma once

// Pieces every borderless, skinned window of the program is made of.

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>

namespace ui {

class PictureButton;

// images/<fileName> of the program folder; a null picture (and a log line)
// when it is missing.
QPixmap loadPicture(const QString &fileName);

// A strip or panel whose background is a stretched picture; `fallback` fills
// it when the picture is missing.
class PicturePanel : public QWidget {
public:
    PicturePanel(const QString &pictureName, QColor fallback, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QColor m_fallback;
};

// The minimise, maximise and close pictures of a title strip (27 × 22 each).
struct TitleButtons {
    PictureButton *min = nullptr;
    PictureButton *max = nullptr;
    PictureButton *close = nullptr;

    // Keeps them at their places of the design width, anchored to the right edge.
    void place(int stripWidth, int designWidth, const std::array<int, 3> &designLefts, int top) const;
};
TitleButtons makeTitleButtons(QWidget *strip);

// A press on `strip` moves its window, as a press on a title bar does.
void makeDragHandle(QWidget *strip);

} // namespace ui
