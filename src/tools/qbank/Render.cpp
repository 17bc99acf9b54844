/*
 * Implements `qbank render`, which opens a database and writes the page of one chapter, or of one
 * collection-tree node, to the output stream using the program's own page code. runRender takes
 * the --page switch out of the arguments, parses the rest and validates them, then calls
 * renderChapterText or renderCollectionText inside one try block. A missing node (ToolError) and a
 * database failure (store::DbError) both end in kExitFailed. Each renderer returns a struct whose
 * hasPage flag decides whether any text is written. programFolderOf supplies the folder the page
 * head is built from when the whole page is asked for.
 */
#include "tools/qbank/Render.h"

#include "collections/CollectionPages.h"
#include "pages/PageTemplate.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Commands.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace qbank {

// Example: "C:/zt/data/Qm_Data.db3" has the folder "C:/zt/data", named data, so the result is
// "C:/zt/". "C:/zt/Qm.db3" gives "C:/zt/".
QString programFolderOf(const QString &databasePath)
{
    // By name only: the folders need not exist yet.
    QString path = QFileInfo(databasePath).absolutePath();
    // The match ignores case, so a folder named Data or DATA is also stepped over.
    if (QFileInfo(path).fileName().compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0)
        path = QFileInfo(path).absolutePath();
    // A root folder already ends with a slash, so the test keeps the slash from being doubled.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The kind is looked up first, so a missing node fails before any rendering is done. The kind is
// then handed to pages::renderChapter, which decides whether that kind has a page at all.
RenderedChapter renderChapterText(store::Database &db, qint64 treeId, bool wholePage, const QString &programFolder)
{
    const std::optional<int> kind = pages::chapterKind(db, treeId);
    if (!kind)
        throw ToolError(QStringLiteral("no question-bank node with tree id %1").arg(treeId));
    RenderedChapter out;
    out.kind = *kind;
    const pages::ChapterPage page = pages::renderChapter(db, treeId, *kind);
    // When nothing was rendered, text stays empty and the caller reports the kind instead.
    out.hasPage = page.rendered;
    if (page.rendered)
        out.text = wholePage ? pages::composePage(pages::PageHead(programFolder), page.body) : page.body;
    return out;
}

RenderedCollectionNode renderCollectionText(store::Database &db, int kind, qint64 treeId, bool wholePage,
                                            const QString &programFolder)
{
    // The tree the area would show: the same rows, so the same node and children.
    const QList<collections::CollectNode> nodes = collections::ReadCollectTree(db, kind);
    // Linear search by tree id; the first node with that id is the one rendered.
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [treeId](const collections::CollectNode &n) { return n.treeId == treeId; });
    if (node == nodes.end())
        throw ToolError(QStringLiteral("the collection tree of kind %1 has no node %2").arg(kind).arg(treeId));
    // Whether the node has children comes from the same list. This lets CollectionNodePage answer
    // HasChildNodes instead of building a page.
    const collections::NodePage page =
        collections::CollectionNodePage(db, kind, *node, collections::HasChildNodes(nodes, treeId));
    RenderedCollectionNode out;
    using Outcome = collections::NodePage::Outcome;
    // Only Page sets hasPage. HasChildNodes and NoLayout return normally with a reason in why.
    // BadLevelType throws, so the caller sees it as a failure rather than as an empty result.
    switch (page.outcome) {
    case Outcome::Page:
        out.hasPage = true;
        out.text = wholePage ? pages::composePage(pages::PageHead(programFolder), page.body) : page.body;
        break;
    case Outcome::HasChildNodes:
        out.why = QStringLiteral("node %1 has child nodes; a click on it changes nothing").arg(treeId);
        break;
    case Outcome::NoLayout:
        out.why = QStringLiteral("node %1 is of level type %2, which has no collection page").arg(treeId).arg(page.levelType);
        break;
    case Outcome::BadLevelType:
        // The message quotes node->levelType, the tree row's own text, next to the message the
        // program itself shows in this case.
        throw ToolError(QStringLiteral("node %1 has the level type \"%2\", which is not a number; the program says 无收藏！")
                            .arg(treeId)
                            .arg(node->levelType));
    }
    return out;
}

// Exit codes: kExitUsage for bad arguments, kExitFailed for a missing node or a database error,
// and kExitOk otherwise, including when the node has no page.
int runRender(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // "--page" is a switch; the shared parser only knows options with values.
    QStringList rest = args;
    // removeAll drops every occurrence, so repeating --page is harmless. The remaining arguments
    // reach the parser unchanged.
    const bool wholePage = rest.removeAll(QStringLiteral("--page")) > 0;
    // Only --key and --collection take values here. The two positionals must be the database path
    // and the tree id.
    const auto a = parseArguments(rest, {QStringLiteral("key"), QStringLiteral("collection")}, err);
    // A parse failure and a wrong number of positionals share one usage message.
    if (!a || a->positional.size() != 2) {
        err << "qbank render: needs a database file and a tree id\n"
            << "usage: qbank render [--page] [--collection <kind>] <db> <tree_id> [--key K]\n";
        return kExitUsage;
    }
    const QString path = a->positional.at(0);
    bool ok = false;
    // The tree id must parse as a whole 64-bit number; text such as "12x" is refused with
    // kExitUsage before the database is opened.
    const qint64 treeId = a->positional.at(1).toLongLong(&ok);
    if (!ok) {
        err << "qbank render: tree id \"" << a->positional.at(1) << "\" is not a number\n";
        return kExitUsage;
    }
    std::optional<int> collectionKind;
    if (a->options.contains(QStringLiteral("collection"))) {
        const QString text = a->options.value(QStringLiteral("collection"));
        const int kind = text.toInt(&ok);
        // Only kinds 1 to 4 are accepted, so "0", "5" or a non-number all give the usage exit
        // code.
        if (!ok || kind < 1 || kind > 4) {
            err << "qbank render: collection kind \"" << text
                << "\" is not 1 (favourites), 2 (notes), 3 (wrong answers) or 4 (search results)\n";
            return kExitUsage;
        }
        collectionKind = kind;
    }

    // Declared outside the try block so the results outlive the database object. The database goes
    // out of scope before anything is written.
    RenderedChapter chapter;
    RenderedCollectionNode collectionNode;
    try {
        store::Database db;
        db.open(path, a->key());
        // The collection option alone picks the renderer. The result that is not used keeps its
        // defaults, with hasPage false.
        if (collectionKind)
            collectionNode = renderCollectionText(db, *collectionKind, treeId, wholePage, programFolderOf(path));
        else
            chapter = renderChapterText(db, treeId, wholePage, programFolderOf(path));
    } catch (const ToolError &e) {
        // ToolError messages get the database path as a prefix. DbError messages are printed as
        // they come.
        err << "qbank render: " << path << ": " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank render: " << e.message() << '\n';
        return kExitFailed;
    }
    if (collectionKind) {
        // Having no page is not an error: the reason goes to err and the exit code stays kExitOk.
        if (!collectionNode.hasPage) {
            err << "qbank render: " << collectionNode.why << "; nothing written\n";
            return kExitOk;
        }
        out << collectionNode.text;
        return kExitOk;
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
