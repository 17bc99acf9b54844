#pragma once

// The rows of a question bank, held in memory between reading the sources (or
// generating a synthetic bank) and writing the database file. Every row is
// complete here: identifiers, running numbers and option letters are already
// assigned, so writing is a plain copy.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace qbank {

struct KemuRow {
    QString id; // shown in the main window's title strip
    QString mz; // the subject's folder on the update server
};

struct SubjectTypeRow {
    qint64 id = 0;
    QString title;
};

struct ConfigRow {
    qint64 config = 0;
    qint64 subjectType = 0;
};

struct ProblemTypeRow {
    qint64 config = 0;
    qint64 subjectType = 0;
    QString title;
    qint64 realType = 0;
};

struct OutlineRow {
    qint64 id = 0;
    std::optional<qint64> parent; // empty at the top of the syllabus
    QString title;
};

struct OutlineTextRow {
    qint64 id = 0;
    QString html;
};

struct TreeRow {
    qint64 id = 0;
    qint64 parent = -1;
    QString title;
    qint64 order = 0;
    int kind = 0;
    qint64 subject = 0;
};

// One row of a question table; nodeKind (the chapter's kind) picks the table.
// A null QString or an empty optional is written as NULL.
struct LevelRow {
    int nodeKind = 0;
    qint64 levelId = 0;
    qint64 treeId = 0;
    qint64 code = 0;
    QString value;
    QString explain;
    qint64 config = 0;
    qint64 subject = 0;
    std::optional<qint64> upper;     // tables with UPPER_LEVEL_ID
    QVariant rowKind;                // LEVEL_TYPE of case and exercise rows; invalid: NULL
    std::optional<qint64> answerCount;
    QString answer;
};

// One option; nodeKind picks the option table.
struct OptionRow {
    int nodeKind = 0;
    qint64 questionId = 0;
    qint64 levelId = 0;
    QString code;
    QString value;
    int ifRight = 0;
};

struct Bank {
    std::optional<KemuRow> kemu;
    std::vector<SubjectTypeRow> subjectTypes;
    std::vector<ConfigRow> configs;
    std::vector<ProblemTypeRow> problemTypes;
    std::vector<OutlineRow> outline;
    std::vector<OutlineTextRow> outlineTexts;
    std::vector<TreeRow> tree;
    std::vector<LevelRow> levels;
    std::vector<OptionRow> options;
};

} // namespace qbank
