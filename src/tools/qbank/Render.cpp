#include "tools/qbank/Render.h"

#include "pages/PageTemplate.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Commands.h"

#include <QFileInfo>

namespace qbank {

QString programFolderOf(const QString &databasePath)
{
    // By name only: the folders need not exist yet.
    QString path = QFileInfo(databasePath).absolutePath();
    if (QFileInfo(path).fileName().compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0)
        path = QFileInfo(path).absolutePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

RenderedChapter renderChapterText(store::Database &db, qint64 treeId, bool wholePage, const QString &programFolder)
{
    const std::optional<int> kind = pages::chapterKind(db, treeId);
    if (!kind)
        throw ToolError(QStringLiteral("no question-bank node with tree id %1").arg(treeId));
    RenderedChapter out;
    out.kind = *kind;
    const pages::ChapterPage page = pages::renderChapter(db, treeId, *kind);
    out.hasPage = page.rendered;
    if (page.rendered)
        out.text = wholePage ? pages::composePage(pages::PageHead(programFolder), page.body) : page.body;
    return out;
}

int runRender(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // "--page" is a switch; the shared parser only knows options with values.
    QStringList rest = args;
    const bool wholePage = rest.removeAll(QStringLiteral("--page")) > 0;
    const auto a = parseArguments(rest, {QStringLiteral("key")}, err);
    if (!a || a->positional.size() != 2) {
        err << "qbank render: needs a database file and a tree id\n"
            << "usage: qbank render [--page] <db> <tree_id> [--key K]\n";
        return kExitUsage;
    }
    const QString path = a->positional.at(0);
    bool ok = false;
    const qint64 treeId = a->positional.at(1).toLongLong(&ok);
    if (!ok) {
        err << "qbank render: tree id \"" << a->positional.at(1) << "\" is not a number\n";
        return kExitUsage;
    }

    RenderedChapter chapter;
    try {
        store::Database db;
        db.open(path, a->key());
        chapter = renderChapterText(db, treeId, wholePage, programFolderOf(path));
    } catch (const ToolError &e) {
        err << "qbank render: " << path << ": " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank render: " << e.message() << '\n';
        return kExitFailed;
    }
    if (!chapter.hasPage) {
        err << "qbank render: node " << treeId << " is of kind " << chapter.kind
            << ", which has no question page; nothing written\n";
        return kExitOk;
    }
    // Exactly the page text: no line break or anything else around it.
    out << chapter.text;
    return kExitOk;
}

} // namespace qbank
