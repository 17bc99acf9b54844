#pragma once

// Backup and restore of the database file as a whole.

#include <QDate>
#include <QString>

namespace store {

class TDm_Sqlite;

// Every backup file name starts with this; a restore accepts only paths
// that contain it.
QString backupNamePrefix();
// The prefix followed by the day as yyyyMMdd, with no extension.
QString suggestedBackupName(const QDate &day);
bool isBackupPath(const QString &path);

// Whether `file` is a database of this program: it opens with `key`, passes
// SQLite's quick check and holds the question-bank tree.
bool isProgramDatabase(const QString &file, const QString &key, QString *error = nullptr);

// Copies the database file of `dm` to `target`, replacing a file of that
// name. With the connection open the copy is taken under a read lock, so no
// write can land half-way through it. The copy is written beside `target`
// under a temporary name and takes its name only once it is complete and
// opens with the key; a failure leaves an existing `target` as it was.
bool backupDatabase(TDm_Sqlite &dm, const QString &target, QString *error = nullptr);

// Puts the database in `source` in place of the file of `dm`. The file is
// first copied beside the database and checked with isProgramDatabase; only
// then is the connection closed, the new file swapped in and the data module
// reopened. On any failure the previous file stays (or is put back) and a
// connection that was open is reopened on it.
bool restoreDatabase(TDm_Sqlite &dm, const QString &source, QString *error = nullptr);

} // namespace store
