#pragma once

// Moodle XML question files.

#include "exchange/Items.h"

namespace exchange {

// Reads the multiple-choice questions of a Moodle XML file; other question
// types are listed as skipped. Throws ExchangeError for a file that cannot be
// read at all.
ImportSet readMoodleXml(const QString &path, const Progress &progress = {});

} // namespace exchange
