#pragma once

// Tables of the program's own (beside the bank's tables, which the bank file
// brings) are made and changed here alone, in numbered steps. A database
// records in `PRAGMA user_version` the last step it has taken; opening it for
// use takes the steps after that one, in order, each in one transaction with
// its number, so a failure leaves the file at the step before it and nothing
// half made. Code elsewhere only reads and writes these tables, never creates
// them: a step once released never changes, a change is a new step.

#include <QString>
#include <QStringList>

#include <span>

namespace store {

class Database;

struct SchemaStep {
    int version;         // the user_version the database has after this step
    const char *purpose; // for the log
    QStringList statements;
};

// Every step, in order; the last one's version is the current schema.
std::span<const SchemaStep> schemaSteps();
int currentSchemaVersion();

// The step the database has taken last (0: none).
int schemaVersion(const Database &db);

// Takes every step the database has not taken yet. A file that can only be
// read is left as it is (false); readers then find some tables missing and
// treat them as empty. A file of a newer version than this program knows is
// left as it is too: its tables are a superset of ours. Throws DbError when
// a step fails; the database then stays at the step before it.
bool upgradeSchema(Database &db);

} // namespace store
