/*
 * Implements the "feedback page" command: it checks the four positional words, opens the database
 * with the optional key and writes the feedback question body for one question id and level type
 * to out. Usage problems print a hint on err and return kExitUsage, and a store::DbError while
 * opening or reading returns kExitFailed.
 */
#include "feedback/FeedbackPage.h"
#include "store/Database.h"
#include "tools/qbank/Commands.h"

namespace qbank {

int runFeedback(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args, {QStringLiteral("key")}, err);
    const auto usage = [&](const QString &problem) {
        err << "qbank feedback: " << problem << "\nusage: qbank feedback page <db> <level_id> <kind> [--key K]\n";
        return kExitUsage;
    };
    if (!a || a->positional.size() != 4 || a->positional.at(0) != QStringLiteral("page"))
        return usage(QStringLiteral("needs \"page\", a database file, a question id and a level type"));
    const QString path = a->positional.at(1);
    bool idOk = false;
    bool kindOk = false;
    const qint64 levelId = a->positional.at(2).toLongLong(&idOk);
    const int kind = a->positional.at(3).toInt(&kindOk);
    // Both numbers are converted first, but the id is reported before the kind, so with "x y" only
    // the id is named.
    if (!idOk)
        return usage(QStringLiteral("question id \"%1\" is not a number").arg(a->positional.at(2)));
    if (!kindOk)
        return usage(QStringLiteral("level type \"%1\" is not a number").arg(a->positional.at(3)));

    QString body;
    try {
        store::Database db;
        db.open(path, a->key());
        body = feedback::feedbackQuestionBody(db, levelId, kind);
    } catch (const store::DbError &e) {
        err << "qbank feedback: " << e.message() << '\n';
        return kExitFailed;
    }
    // Exactly the body: no line break or anything else around it.
    out << body;
    return kExitOk;
}

} // namespace qbank
