#pragma once

#include <QStringList>

namespace store {

class Database;

// The statements that create every table (with the indexes the program's
// filters and joins use) in an empty database. Delivered files already hold
// them; this is for files built from question-bank sources.
QStringList schemaStatements();

// Creates every table and index that is not there yet, the program's own
// tables included.
void createSchema(Database &db);

// Every table the program reads or writes.
QStringList allTables();

} // namespace store
