#pragma once

// Small pictures of every kind a question may show, as files of other tools
// carry them, and the bank address each gets.

#include "store/Media.h"

#include <QByteArray>
#include <QString>

namespace testpictures {

// A red 3×2 PNG.
inline QByteArray png()
{
    return QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02"
                      "\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\x38\x21\x27\x07"
                      "\x41\x0c\x70\x16\x00\x41\x00\x06\x19\x3c\x45\x41\x96\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                      73);
}

// A 1×1 GIF.
inline QByteArray gif()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
                      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                      43);
}

// A 40×20 SVG as drawing programs write it.
inline QByteArray svg()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
                             "<rect width=\"40\" height=\"20\" fill=\"#36c\"/></svg>\n");
}

// The address the bank shows a picture of these bytes at.
inline QString address(const QByteArray &bytes, const QString &mime)
{
    return store::media::address(*store::media::makePicture(bytes, QStringLiteral("x"), mime));
}

} // namespace testpictures
