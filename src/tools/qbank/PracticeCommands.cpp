/*
 * Implements "practice pick". It checks the positional words and the required --pool, then turns
 * each other option into a field of study::PracticeSettings. It opens and upgrades the database
 * and prints one chosen question per line as level id and level type, separated by a tab. Option
 * errors return kExitUsage before the database is opened. PracticeError and DbError return
 * kExitFailed, and only the DbError message names the file.
 */
#include "tools/qbank/Commands.h"

#include "store/Database.h"
#include "store/Migrations.h"
#include "study/PracticePick.h"

#include <algorithm>

namespace qbank {

namespace {

int usage(QTextStream &err, const QString &problem)
{
    return usageError(err, "practice", problem);
}

// "a,b,c" as numbers; nothing when a word is not one.
template <typename T>
std::optional<std::vector<T>> numbersOf(const QString &list)
{
    std::vector<T> out;
    // Empty words are skipped: "1,,2" gives {1, 2}, and "," gives an empty list, which callers
    // reject.
    for (const QString &word : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Surrounding spaces are trimmed, so "1, 2" parses; any other word that is not a number
        // voids the whole list.
        const qint64 n = word.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        out.push_back(static_cast<T>(n));
    }
    return out;
}

} // namespace

int runPractice(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args,
                                  {QStringLiteral("key"), QStringLiteral("pool"), QStringLiteral("scope"),
                                   QStringLiteral("kinds"), QStringLiteral("count"), QStringLiteral("seed"),
                                   QStringLiteral("order")},
                                  err);
    if (!a)
        return usage(err, QStringLiteral("bad arguments"));
    if (a->positional.size() != 2 || a->positional.at(0) != QLatin1String("pick"))
        return usage(err, QStringLiteral("needs pick and one database file"));
    if (!a->options.contains(QStringLiteral("pool")))
        return usage(err, QStringLiteral("needs --pool"));

    study::PracticeSettings settings;
    const QString poolName = a->options.value(QStringLiteral("pool"));
    const auto pool = study::practicePoolFromName(poolName);
    if (!pool)
        return usage(err, QStringLiteral("--pool \"%1\" is none of never, wrong, book, favourites, lastwrong, weak, all")
                              .arg(poolName));
    settings.pool = *pool;
    if (a->options.contains(QStringLiteral("scope"))) {
        const auto scope = numbersOf<qint64>(a->options.value(QStringLiteral("scope")));
        // An empty list after parsing counts as missing.
        if (!scope || scope->empty())
            return usage(err, QStringLiteral("--scope needs tree ids separated by commas"));
        settings.scope = *scope;
    }
    if (a->options.contains(QStringLiteral("kinds"))) {
        const auto kinds = numbersOf<int>(a->options.value(QStringLiteral("kinds")));
        if (!kinds || kinds->empty())
            return usage(err, QStringLiteral("--kinds needs node kinds separated by commas (1, 2, 3, 8)"));
        // Each kind must be in study::kPracticeKinds, and the first one that is not is named in
        // the message.
        for (const int k : *kinds)
            if (std::find(study::kPracticeKinds.begin(), study::kPracticeKinds.end(), k) == study::kPracticeKinds.end())
                return usage(err, QStringLiteral("--kinds: %1 is not a kind a set holds (1 单选, 2 多选, 3 共用题干 and "
                                                 "案例, 8 配伍)")
                                      .arg(k));
        settings.kinds = *kinds;
    }
    // ok is reused: each toInt or toULongLong call sets it before it is read.
    bool ok = false;
    if (a->options.contains(QStringLiteral("count"))) {
        settings.count = a->options.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || settings.count < 1)
            return usage(err, QStringLiteral("--count needs a whole number of 1 or more"));
    }
    if (a->options.contains(QStringLiteral("seed"))) {
        // toULongLong does not accept a minus sign, so "-1" fails instead of wrapping around.
        settings.seed = a->options.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            return usage(err, QStringLiteral("--seed needs a non-negative number"));
    }
    // Without --order, the settings keep their default order.
    if (a->options.contains(QStringLiteral("order"))) {
        const QString order = a->options.value(QStringLiteral("order"));
        if (order == QLatin1String("random"))
            settings.order = study::PracticeOrder::Random;
        else if (order == QLatin1String("syllabus"))
            settings.order = study::PracticeOrder::Syllabus;
        else
            return usage(err, QStringLiteral("--order \"%1\" is neither random nor syllabus").arg(order));
    }

    const QString path = a->positional.at(1);
    try {
        store::Database db;
        db.open(path, a->key());
        store::upgradeSchema(db);
        // Questions are printed in the order pickPractice returns them.
        for (const study::PracticeItem &item : study::pickPractice(db, settings))
            out << item.levelId << '\t' << item.levelType << '\n';
    } catch (const study::PracticeError &e) {
        err << "qbank practice: " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank practice: " << path << ": " << e.message() << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace qbank
