#pragma once

// Questions on their way into or out of a question bank, in a shape every
// exchange format maps onto: the five kinds a teacher's sheet names, each
// with its chapter path. Readers of files fill these; the importer maps them
// onto the bank's tables, and the bank reader fills them for the writers.

#include "store/Media.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace exchange {

enum class ItemKind {
    Single,       // 单选: one right option
    Multiple,     // 多选: two or more right options
    SharedOption, // 配伍: options shared by the group's questions, one letter each
    SharedStem,   // 共用题干: a shared stem, single-answer questions with options
    Case,         // 案例: a case text, questions with one or more right options
};

// The name the sheet's 题型 column uses for a kind, and back.
QString kindName(ItemKind kind);
std::optional<ItemKind> kindFromName(const QString &name);
bool isGrouped(ItemKind kind);

// The most options a question (or a shared-option group) may offer: the
// template's columns A to L.
inline constexpr int kMaxOptions = 12;
// The most letters a shared-option group whose stem lists its options may
// offer (the answer drop-down's A to O).
inline constexpr int kMaxDropDownLetters = 15;

// The letters a stem that lists options ("A．…　B．…") offers: A and every
// following letter found as "X．" (or "X.", "X、"), at most A to O.
int listedLetters(const QString &stem);
QChar optionLetter(int index); // 0 → 'A'

// A chapter's name as every reader takes it and as the import matches it
// against the bank's nodes: white space at its ends dropped, everything
// between kept as written (the bank's titles hold ideographic spaces, as in
// "第一章　抗菌药物", and a name must find its node again).
QString chapterName(const QString &text);

struct Question {
    QString stem;        // HTML fragment, as the bank stores it
    QStringList options; // lettered A, B, … in order; empty in a shared-option group
    QString answer;      // the right letters in ascending order: "B", "ACD"
    QString explain;     // HTML fragment; a null string: no explanation
    QString where;       // where it was read, for the report ("第17行", "item-3.xml")
};

struct Item {
    ItemKind kind = ItemKind::Single;
    QStringList chapter;         // the chapter's path from the top, one name per level
    QString typeTitle;           // the question-type heading; empty: the bank's usual one
    QString stem;                // grouped kinds: the shared stem, the case text, or a lead-in
    QStringList sharedOptions;   // SharedOption: the options its questions choose from
    int letterCount = 0;         // SharedOption without sharedOptions: the letters offered, listed in `stem`
    QString explain;             // grouped kinds: the group's own explanation (null: none)
    std::vector<Question> questions; // Single and Multiple: exactly one
    QString where;               // where the item begins in its file
};

// One line of an import or export report.
struct Problem {
    QString where;
    QString what;
};

// What a reader took from a file: the items it could read, the rows or items
// it refused (with the reason) and those of types it does not import, and
// the pictures its items show (each once; the items' HTML refers to them by
// their store::media::address()).
struct ImportSet {
    QString file;
    std::vector<Item> items;
    std::vector<Problem> refused;
    std::vector<Problem> skipped;
    std::vector<store::media::Picture> pictures;

    // Adds a picture unless one with its bytes is there already.
    void addPicture(const store::media::Picture &picture);
};

// The picture an <img src> of a question shows, for writers that carry
// pictures along: the bank's own (by its address) or a file of the program
// folder (a relative address). nullopt: none to be found.
using PictureSource = std::function<std::optional<store::media::Picture>(const QString &src)>;

// How a medium the pages cannot show (sound, film, a web page) is named in
// the report, by its MIME type or else the suffix of its address:
// "音频“a.mp3”".
QString unshownMedium(const QString &type, const QString &address);

// Every HTML fragment of an item: stems, options, explanations.
QStringList itemFragments(const Item &item);

// The reasons an item is unsound (empty when it may be imported): missing
// stems, answers that name no option, wrong numbers of right options, groups
// without questions. Every reader runs its items through this one check, so
// each format is held to the same rules.
std::vector<Problem> checkItem(const Item &item);

// Moves every unsound item of `set` to its refused list.
void refuseUnsound(ImportSet &set);

// A file that cannot be read at all: the message names the file and the
// problem and is ready to show.
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Thrown when the user cancels through the progress callback.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// Called now and then with the work done and the work in all (0: unknown);
// returning false cancels (the caller throws Cancelled).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Calls `progress` when set and throws Cancelled when it says so.
void reportProgress(const Progress &progress, qint64 done, qint64 total);

} // namespace exchange
