#pragma once

#include "tools/qbank/BankModel.h"

#include <QString>

#include <stdexcept>

namespace store {
class Database;
}

namespace qbank {

// A failure of the tool itself (files, arguments), with a message ready for
// standard error. Database failures arrive as store::DbError.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Writes `bank` as a new encrypted database at `outPath`. The file is built
// under a temporary name in the same folder and renamed over `outPath` only
// once it is complete and closed, so a failed build leaves neither a partial
// file nor a damaged previous one. The bank carries the search index
// (collections/SearchIndex.h). Throws ToolError or store::DbError.
void writeBank(const Bank &bank, const QString &outPath, const QString &key);

// Inserts `bank` into an open database that already has the schema, inside
// one transaction that is rolled back on failure.
void insertBank(const Bank &bank, store::Database &db);

} // namespace qbank
