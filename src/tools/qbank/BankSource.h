#pragma once

// Reading the question-bank sources: JSON files in the format described in
// data/bank/README.md, checked and turned into the rows of a Bank.

#include "tools/qbank/BankModel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qbank {

// One problem found in the sources: the file, the item in it (empty when the
// problem concerns the whole file) and what is wrong.
struct SourceError {
    QString file;
    QString item;
    QString text;

    // "file: item: text", ready for standard error.
    QString toString() const;
};

struct LoadResult {
    Bank bank;
    QList<SourceError> errors;
    int fileCount = 0;

    bool ok() const { return errors.isEmpty(); }
};

// Every *.json file below `dir`, sorted by relative path so that the rows and
// their default numbering never depend on the order the file system lists them.
QStringList sourceFiles(const QString &dir);

// Reads and checks every source below `dir`. Files are named in errors as
// `dir` joined with their relative path.
LoadResult loadSources(const QString &dir);

// Reads and checks the given files, in this order.
LoadResult loadSourceFiles(const QStringList &files);

} // namespace qbank
