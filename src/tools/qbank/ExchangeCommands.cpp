// `qbank import` and `qbank export`: the exchange library from a terminal,
// with the same report the import window shows.

#include "collections/SearchIndex.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "tools/qbank/Commands.h"

#include <QDir>

namespace qbank {

namespace {

// Used only for printed paths; the library calls receive the path as the user gave it.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

int runImport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // --valid-rows is a switch; the other options take values.
    QStringList words = args;
    // The switch is taken out before parsing, because parseArguments only accepts options that
    // carry values.
    const bool validRows = words.removeAll(QStringLiteral("--valid-rows")) > 0;
    const auto a = parseArguments(words, {QStringLiteral("key"), QStringLiteral("template")}, err);
    if (!a)
        return usageError(err, "import", QStringLiteral("bad arguments"));
    // In template mode, no database is opened and no positional word is allowed.
    if (a->options.contains(QStringLiteral("template"))) {
        if (!a->positional.isEmpty())
            return usageError(err, "import", QStringLiteral("--template takes only the file to write"));
        const QString path = a->options.value(QStringLiteral("template"));
        try {
            exchange::writeTemplate(path);
        } catch (const exchange::ExchangeError &e) {
            err << "qbank import: " << e.message() << '\n';
            return kExitFailed;
        }
        out << "template written to " << native(path) << '\n';
        return kExitOk;
    }
    if (a->positional.size() != 2)
        return usageError(err, "import", QStringLiteral("needs the file to import and a database file"));
    const QString file = a->positional.at(0);
    const QString path = a->positional.at(1);
    try {
        // The import file is read before the database is opened, so an unreadable file fails with
        // exit 1 and leaves the database untouched.
        const exchange::ImportSet set = exchange::readImportFile(file);
        store::Database db;
        db.open(path, a->key());
        store::upgradeSchema(db);
        const exchange::ImportPlan plan = exchange::planImport(db, set);
        exchange::ImportReport report = exchange::makeReport(set, plan);
        // Refused rows stop the whole import unless `--valid-rows` is given. In that case the
        // report is printed with `false`, nothing is written, and the tool exits 1. With the
        // switch, writing goes ahead with the same plan.
        if (!report.refused.empty() && !validRows) {
            out << exchange::reportText(report, false) << '\n';
            err << "qbank import: " << report.refused.size() << " refused in " << native(file)
                << "; nothing was written (--valid-rows imports the rest)\n";
            return kExitFailed;
        }
        collections::SearchIndexAdditions index;
        exchange::ImportHooks hooks;
        // Every row the writer reports is passed to index.add. The bound pointer is valid because
        // `index` is a local that lives until writeImport returns.
        hooks.rowWritten = std::bind_front(&collections::SearchIndexAdditions::add, &index);
        exchange::writeImport(db, plan, hooks);
        // The rows are in; their index documents follow at once, so the
        // bank leaves the tool with its search as fast as before.
        collections::catchUpSearchIndex(db);
        // The report is printed with `true` only after the rows and their index documents are
        // written.
        out << exchange::reportText(report, true) << '\n';
    } catch (const exchange::ExchangeError &e) {
        err << "qbank import: " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank import: " << native(path) << ": " << e.message() << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

int runExport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Only key, format, collection, chapter and deck are accepted; any other option fails as "bad
    // arguments".
    const auto a = parseArguments(args,
                                  {QStringLiteral("key"), QStringLiteral("format"), QStringLiteral("collection"),
                                   QStringLiteral("chapter"), QStringLiteral("deck")},
                                  err);
    if (!a)
        return usageError(err, "export", QStringLiteral("bad arguments"));
    if (a->positional.size() != 2)
        return usageError(err, "export", QStringLiteral("needs a database file and the file to write"));
    // `--format` is read on every run; a value the exchange library does not recognise is a usage
    // error.
    const auto format = exchange::exportFormatFromName(a->options.value(QStringLiteral("format")));
    if (!format)
        return usageError(err, "export", QStringLiteral("--format must be xlsx, qti or apkg"));
    exchange::Selection selection;
    bool ok = true;
    // At most one scope may be given. With neither option, the selection keeps its default scope.
    if (a->options.contains(QStringLiteral("collection")) && a->options.contains(QStringLiteral("chapter")))
        return usageError(err, "export", QStringLiteral("--collection and --chapter exclude each other"));
    if (a->options.contains(QStringLiteral("collection"))) {
        selection.scope = exchange::Selection::Scope::Collection;
        selection.collectKind = a->options.value(QStringLiteral("collection")).toInt(&ok);
        // Only 1, 2 or 3 are accepted, so "4" or "x" gives exit 2 before the database is opened.
        if (!ok || selection.collectKind < 1 || selection.collectKind > 3)
            return usageError(err, "export", QStringLiteral("--collection must be 1 (favourites), 2 (notes) or 3 (wrong answers)"));
    } else if (a->options.contains(QStringLiteral("chapter"))) {
        selection.scope = exchange::Selection::Scope::Chapter;
        // Any whole number is accepted here as the tree id.
        selection.treeId = a->options.value(QStringLiteral("chapter")).toLongLong(&ok);
        if (!ok)
            return usageError(err, "export", QStringLiteral("--chapter needs a tree id"));
    }
    const QString path = a->positional.at(0);
    const QString target = a->positional.at(1);
    try {
        store::Database db;
        // Unlike import and exam, export opens the database without upgrading its schema.
        db.open(path, a->key());
        const exchange::ExportResult r = exchange::exportItems(db, selection, *format, target, a->options.value(QStringLiteral("deck")));
        out << "exported " << r.questions << " questions (" << r.items << " items) to " << native(target) << '\n';
        // Items left out are listed on `out` with their place and reason, and the command still
        // exits 0.
        for (const exchange::Problem &p : r.left)
            out << "left out: " << p.where << ": " << p.what << '\n';
    } catch (const exchange::ExchangeError &e) {
        err << "qbank export: " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank export: " << native(path) << ": " << e.message() << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace qbank
