#pragma once

// What each question of the bank is worth on the exam: the points it would
// bring if drawn times the chance that the paper draws it, and how the
// paper's points divide among its parts.
//
// The paper is drawn part by part: single answers one by one, the other
// parts as whole groups (a shared option list, a shared stem, a case) with
// all their sub-questions. The parts scored are the rows of
// problem_type_config in stored order, each taking the paper's questions of
// its type, up to the first part without questions; a part's questions share
// the part's points, so a question's value depends on how many questions the
// rest of the draw brings. That value is taken at the expected size of the
// rest of the draw (the other drawn groups at the mean size of the groups
// left), which is close enough for weighing questions; the forecast's band
// draws whole papers instead.
//
// How many of each part are drawn and the points of a part's question are
// the exam's rules, handed in as PaperRules by the caller that knows the exam.

#include "study/BankQuestions.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace store {
class Database;
}

namespace study {

struct PaperRules {
    struct Part {
        int drawnKind = 0;    // LEVEL_TYPE of the rows drawn: 1 single, 8 option list, 3 shared stem, 7 case
        int questionKind = 0; // LEVEL_TYPE of the paper's questions of the part: 1, 98, 93, 97
        int count = 0;        // rows drawn
    };
    std::vector<Part> parts;
    // The value of one question of a part of `count` questions, in cents.
    std::function<qint64(qint64 subjectTypeId, int count, qint64 previousCents)> valueCents;
};

struct BlueprintPart {
    qint64 subjectTypeId = 0;
    QString title;
    int drawnKind = 0;
    int draws = 0;      // groups (or single questions) drawn: the rule's count, or all the bank has
    int candidates = 0; // groups the bank offers
    double points = 0.0; // the part's points on a paper
    double share = 0.0;  // of the paper's points
    // The bank indices of group g's questions are members[groupStart[g]] up
    // to members[groupStart[g + 1]].
    std::vector<qint32> groupStart{0};
    std::vector<qint32> members;

    int groupCount() const { return static_cast<int>(groupStart.size()) - 1; }
};

struct Blueprint {
    // Aligned with the bank: the expected points a question brings when
    // drawn, and that times the chance it is drawn.
    std::vector<double> value;
    std::vector<double> weight;
    std::vector<BlueprintPart> parts; // in scoring order
    double paperPoints = 0.0;
    // False when the bank describes no paper: every question is then drawn,
    // and a hundred points are shared evenly.
    bool fromPaper = false;
    // The rules' value of a question, for drawing whole papers.
    std::function<qint64(qint64 subjectTypeId, int count, qint64 previousCents)> valueCents;
};

// One part as read from the bank: its config row and its groups, each the
// keys of its questions.
struct PaperPartSource {
    qint64 subjectTypeId = 0;
    QString title;
    int questionKind = 0; // Real_Type_id
    std::vector<std::vector<ItemKey>> groups;
};

// The blueprint of `sources` under `rules` for `bank` (in key order, as
// readBankQuestions gives it). Group members the bank does not hold are left
// out of the groups; a part none of whose rules matches, or whose bank has
// no groups, ends the paper there.
Blueprint blueprintOf(std::span<const PaperPartSource> sources, const PaperRules &rules,
                      std::span<const BankQuestion> bank);

// The parts of problem_type_config with their groups as the paper draws them.
// A bank without the config table or its rows has none.
std::vector<PaperPartSource> readPaperSources(store::Database &db, const PaperRules &rules);

inline Blueprint examBlueprint(store::Database &db, const PaperRules &rules, std::span<const BankQuestion> bank)
{
    return blueprintOf(readPaperSources(db, rules), rules, bank);
}

} // namespace study
