#pragma once

#include <QString>

namespace pages {

// A command address a page navigated to, as the browser reports it
// ("http://ctfk123/", "http://stat12_345/", "http://scbt_7/").
struct PageCommand {
    // Answer: an input of a collection page changed ("http://zans123/"); the
    // page's body has no such command, the watch our page view adds sends it.
    enum class Kind { None, Favourite, Feedback, Notes, Statistics, ExamAnswer, Answer };
    Kind kind = Kind::None;
    qint64 id = 0;   // LEVEL_ID (favourite, feedback, notes, statistics, answer) or the exam position
    int code = 0;    // statistics: the question's number (its box)
    bool valid = false; // false when the argument is not made of the expected numbers
    // Exam answer: the page's choice and verdict at the click, when the
    // address carries them ("http://scbt_5/?zt_answer=AC&zt_result=error").
    bool carriesAnswer = false;
    QString answer;
    QString verdict;
};

// Which handler parses the address: the practice window knows four commands,
// the collection browser three and the answer watch's, the exam window only
// the exam answer.
enum class CommandSet { Practice, Collection, Exam };

// Recognises the command word anywhere in the address, in the order favourite,
// feedback, notes, statistics (exam: "scbt_" only). The argument is the text
// between the command word's end and the final character. An address with no
// command word gives Kind::None (it is a normal navigation); one with a word
// but an argument that is not a number gives valid == false. An exam answer's
// query (zt_answer, zt_result) is read into the answer fields and is not part
// of the argument.
PageCommand parseCommand(const QString &address, CommandSet set);

} // namespace pages
