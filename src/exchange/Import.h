#pragma once

// Bringing items into a question bank: decided in full first (chapters found
// or made, kinds matched, duplicates set aside, identifiers given), then
// written in one transaction, so a failure or a cancel leaves the bank as it
// was.

#include "exchange/Items.h"

#include <functional>
#include <memory>

namespace store {
class Database;
}

namespace exchange {

// The deepest a chapter may stand: a top node, a subject, the chapter.
inline constexpr int kMaxChapterDepth = 3;

// What an import will write, found before anything is written.
class ImportPlan {
public:
    ImportPlan();
    ~ImportPlan();
    ImportPlan(ImportPlan &&) noexcept;
    ImportPlan &operator=(ImportPlan &&) noexcept;

    int questions() const;     // questions to write
    int items() const;         // items (questions or groups) to write
    int newChapters() const;   // question-bank nodes to create
    std::vector<Problem> refused;    // items the bank cannot take (wrong chapter kind, too deep)
    std::vector<Problem> duplicates; // items whose stem and options the chapter already has
    int duplicateQuestions = 0;      // the questions of those items
    std::vector<Problem> notes;      // what is written otherwise than the file has it, and why
    std::vector<Problem> pictures;   // the items that come with pictures, and which

private:
    friend ImportPlan planImport(store::Database &db, const ImportSet &set);
    friend struct ImportResult writeImport(store::Database &db, const ImportPlan &plan, const struct ImportHooks &hooks,
                                           const Progress &progress);
    friend struct ImportWriter;
    struct Data;
    std::unique_ptr<Data> d;
};

// Matches every item of `set` with its chapter in the bank (finding or
// planning the nodes of its path) and sets aside what the bank cannot take or
// already holds. Reads only.
ImportPlan planImport(store::Database &db, const ImportSet &set);

// What the bank must do beyond its own tables when rows are added: the search
// index lives with the collections, so the caller supplies it. Told of every
// question row right after it is written, inside the import's transaction:
// its table, its LEVEL_ID, its text and its options' texts as stored (none
// for a row without options). Whatever it writes is undone with the rows
// when the import fails.
struct ImportHooks {
    std::function<void(store::Database &, const char *questionTable, qint64 levelId, const QString &text,
                       const QStringList &options)>
        rowWritten;
};

struct ImportResult {
    int questions = 0;
    int items = 0;
    int newChapters = 0;
    qint64 firstLevelId = 0;
};

// Writes the plan in one transaction; a Cancelled from `progress` or any
// error rolls everything back.
ImportResult writeImport(store::Database &db, const ImportPlan &plan, const ImportHooks &hooks = {},
                         const Progress &progress = {});

// Reads a file of any supported kind, by its contents: .xlsx workbook, QTI
// package or item, Moodle XML, otherwise CSV. Throws ExchangeError.
ImportSet readImportFile(const QString &path, const Progress &progress = {});

// The report of an import, as the window and the tool show it: counts, then
// every refused item with its reason, the skipped ones and the duplicates.
struct ImportReport {
    QString file;
    int read = 0;       // items read from the file (refused ones not included)
    int questions = 0;  // questions that will be (or were) written
    int newChapters = 0;
    std::vector<Problem> refused;
    std::vector<Problem> skipped;
    std::vector<Problem> duplicates;
    int duplicateQuestions = 0;
    std::vector<Problem> notes;
    std::vector<Problem> pictures; // items with pictures, and which
};
ImportReport makeReport(const ImportSet &set, const ImportPlan &plan);
QString reportText(const ImportReport &report, bool written);

} // namespace exchange
