#pragma once

// The one way the windows load the skin's pictures.

#include <QPixmap>
#include <QString>

namespace ui {

// images/<fileName> of the program folder, whatever the letter case of the
// file on disk. Where a screen has more than one device pixel per point, the
// picture drawn at twice the pixels ("name@2x.png") is loaded instead when it
// is there, marked with its pixel ratio so that it paints at the same size. A missing or unreadable picture gives a null pixmap and a log
// line, once per file name: windows and buttons ask again at every repaint
// or hover, and one line says all there is to say.
QPixmap loadPicture(const QString &fileName);

// True when the program runs on a screen that wants the double pictures.
bool wantsDoublePictures();

// images/<stem>.ico; where the platform has no ICO reader, the same icon's
// .png stands in.
QPixmap loadIcon(const QString &stem);

} // namespace ui
