#pragma once

// The skin's colours: deep teal strips, white content, the accent blue of the
// page buttons. The picture generator draws with them and the windows paint
// with them where a picture is missing, so both always agree.

#include <QColor>

namespace palette {
inline const QColor titleTop(0x14, 0x62, 0x80);
inline const QColor titleBottom(0x0a, 0x3d, 0x57);
inline const QColor toolTop(0x17, 0x7a, 0x9b);
inline const QColor toolBottom(0x0e, 0x57, 0x75);
inline const QColor accent(0x21, 0xaf, 0xf3);
inline const QColor accentDark(0x12, 0x8c, 0xcf);
inline const QColor ink(0x1f, 0x3b, 0x4c);
inline const QColor muted(0x6b, 0x86, 0x95);
inline const QColor hairline(0xd3, 0xe2, 0xea);
inline const QColor mist(0xf3, 0xf8, 0xfb);
inline const QColor pageTop(0xee, 0xf5, 0xf9);
inline const QColor pageBottom(0xe1, 0xec, 0xf2);
inline const QColor leaf(0x2f, 0xb9, 0x7a);
inline const QColor amber(0xf5, 0xa6, 0x23);
inline const QColor coral(0xe0, 0x48, 0x48);
inline const QColor teal(0x16, 0x9c, 0xb5);
// Strips that a window paints itself when its picture is missing.
inline const QColor strip(0x1d, 0x5f, 0x7a);
} // namespace palette
