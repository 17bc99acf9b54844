#pragma once

// One table of hostile inputs for every text field that reaches SQL or a
// page: quoting and LIKE characters, SQL pieces, control and bidirectional
// characters, invalid UTF-16, markup and script, and a megabyte of text.

#include "store/Database.h"

#include <QList>
#include <QString>

namespace testsupport {

struct HostileText {
    const char *name;
    QString text;
};

QList<HostileText> hostileTexts();

// In a QtTest `_data` function: a column "text" and one row per hostile text.
void addHostileTextRows();

// Writes an unencrypted SQLite file at `path` holding what `sql` creates.
bool writePlainSqlite(const QString &path, const char *sql);

// What a stored text field keeps of `text`: the database holds UTF-8, which
// has no lone surrogates, so each one becomes U+FFFD; everything else stays.
QString storedForm(const QString &text);

// The schema as one text, to show that no input changed it.
QString schemaOf(store::Database &db);

} // namespace testsupport
