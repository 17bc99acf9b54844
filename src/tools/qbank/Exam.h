#pragma once

// `qbank exam`: the simulated exam's paper without the windows, so a bank
// maintainer can draw a paper, read its pages, score it and read the exam
// history from a terminal.
// Every rule is the exam library's own; this file only parses and prints.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace qbank {

int runExam(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace qbank
