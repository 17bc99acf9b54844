/*
 * Turns an address the browser navigated to into a PageCommand by checking the window's table of
 * command words in order and taking the first word that appears anywhere in the address. For the
 * exam window, the query after "?" is read for the answer and verdict, then cut off so it never
 * reaches the argument. The argument is what follows the word, less one trailing "/". It must be a
 * plain non-negative decimal; a statistics argument is two such numbers joined by "_".
 */
#include "pages/Commands.h"

#include <QUrlQuery>

namespace pages {

namespace {

// The argument: after the command word, without the final "/" the browser adds.
QString argumentAfter(const QString &address, qsizetype wordEnd)
{
    QString arg = address.mid(wordEnd);
    // Only one trailing "/" is removed, so "12//" leaves "12/", which fails the number check.
    if (arg.endsWith(QLatin1Char('/')))
        arg.chop(1);
    return arg;
}

bool toId(const QString &text, qint64 &out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    // An empty text fails the conversion. A negative number or one written with an explicit "+" is
    // also refused, so "-5" and "+5" both give false.
    return ok && out >= 0 && !text.startsWith(QLatin1Char('+'));
}

} // namespace

PageCommand parseCommand(const QString &address, CommandSet set)
{
    PageCommand cmd;
    struct Word {
        const char *text;
        PageCommand::Kind kind;
    };
    static constexpr Word practiceWords[] = {{"ctfk", PageCommand::Kind::Favourite},
                                             {"ctsc", PageCommand::Kind::Feedback},
                                             {"note", PageCommand::Kind::Notes},
                                             {"stat", PageCommand::Kind::Statistics}};
    static constexpr Word collectionWords[] = {{"ctfk", PageCommand::Kind::Favourite},
                                               {"ctsc", PageCommand::Kind::Feedback},
                                               {"note", PageCommand::Kind::Notes},
                                               {"zans", PageCommand::Kind::Answer}};
    static constexpr Word examWords[] = {{"scbt_", PageCommand::Kind::ExamAnswer}};

    // The two selections must stay in step so that begin and end always point into the same table.
    const Word *begin = set == CommandSet::Exam         ? std::begin(examWords)
                        : set == CommandSet::Collection ? std::begin(collectionWords)
                                                        : std::begin(practiceWords);
    const Word *end = set == CommandSet::Exam         ? std::end(examWords)
                      : set == CommandSet::Collection ? std::end(collectionWords)
                                                      : std::end(practiceWords);
    QString text = address;
    if (set == CommandSet::Exam) {
        // Only the exam set splits off the query; for other sets a "?" stays in the text and ends
        // up in the argument.
        if (const qsizetype q = text.indexOf(QLatin1Char('?')); q >= 0) {
            const QUrlQuery query(text.mid(q + 1));
            // Both items must be present for the answer to be taken. With only one of them the
            // query is still cut off, but carriesAnswer stays false.
            if (query.hasQueryItem(QStringLiteral("zt_answer")) && query.hasQueryItem(QStringLiteral("zt_result"))) {
                cmd.carriesAnswer = true;
                cmd.answer = query.queryItemValue(QStringLiteral("zt_answer"), QUrl::FullyDecoded);
                cmd.verdict = query.queryItemValue(QStringLiteral("zt_result"), QUrl::FullyDecoded);
            }
            text.truncate(q);
        }
    }
    for (const Word *w = begin; w != end; ++w) {
        const QString word = QLatin1String(w->text);
        const qsizetype at = text.indexOf(word);
        if (at < 0)
            continue;
        cmd.kind = w->kind;
        const QString arg = argumentAfter(text, at + word.size());
        if (cmd.kind == PageCommand::Kind::Statistics) {
            const qsizetype sep = arg.indexOf(QLatin1Char('_'));
            qint64 code = 0;
            // "12_345" gives sep 2, code 12 and id 345. sep > 0 refuses "_345", and the INT_MAX
            // bound keeps the cast that follows within int.
            cmd.valid = sep > 0 && toId(arg.left(sep), code) && toId(arg.mid(sep + 1), cmd.id) && code <= INT_MAX;
            cmd.code = static_cast<int>(code);
        } else {
            cmd.valid = toId(arg, cmd.id);
        }
        return cmd;
    }
    // No command word matched: kind stays None and valid stays false.
    return cmd;
}

} // namespace pages
