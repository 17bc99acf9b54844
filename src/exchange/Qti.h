#pragma once

// IMS QTI 2.1: reading content packages and single item files, writing
// content packages.

#include "exchange/Items.h"

namespace exchange {

// Reads a QTI 2.1 content package (a zip holding imsmanifest.xml) or a
// single assessmentItem file. Throws ExchangeError for a file that cannot be
// read at all; refused and skipped items are listed in the result.
ImportSet readQti(const QString &path, const Progress &progress = {});

// Writes `items` as a QTI 2.1 content package at `path`, with the pictures
// `pictures` finds for their <img>s as files of the package.
void writeQtiPackage(const std::vector<Item> &items, const QString &path, const Progress &progress = {},
                     const PictureSource &pictures = {});

} // namespace exchange
