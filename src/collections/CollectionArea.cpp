/*
 * Drives the collections pane: a tree of one collection's nodes (favourites, study notes, the
 * wrong-answer book or search results) read from the database, and a page view that shows the page
 * of a clicked leaf. OpenCollectionView fills the tree for a kind and stores that kind as text in
 * the main window's shared string; ShowCollectionPage and keepAnswer parse it back. Showing a page
 * records its chapter in m_pageChapter. The page's favourite, feedback, notes and answer commands
 * arrive through wb2BeforeNavigate2 and act only while a chapter is set. Every link to the main
 * window is optional and checked before use, and forgetDatabaseRows drops the page and the tree
 * when the database is replaced.
 */
#include "collections/CollectionArea.h"

#include "collections/CollectionsLog.h"
#include "pages/Commands.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"
#include "ui/Pictures.h"
#include "ui/PlainMessage.h"
#include "ui/TreeFill.h"

#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

namespace collections {

namespace {

// The notice an entry gives when its kind is empty; none for the
// wrong-answer book, which only shows its disabled tree.
QString emptyKindMessage(int kind)
{
    switch (kind) {
    case store::CollectKind::Favourite:
        return QStringLiteral("当前还没有收藏记录！");
    case store::CollectKind::StudyNote:
        return QStringLiteral("当前还没有学习笔记！");
    case store::CollectKind::SearchResult:
        return QStringLiteral("没有查询到符合条件的记录！");
    default:
        return QString();
    }
}

// This notice is shown whenever a clicked node cannot give a page.
QString noPageMessage()
{
    return QStringLiteral("无收藏！");
}

} // namespace

// Builds (id, parent, title) rows for ui::FillTree and gets back its items keyed by tree id; the
// level type is then set on the item with that id. An item that already carries a level type keeps
// it, so when two nodes share an id, the first node's value stays.
void FillCollectionTree(QTreeWidget &tree, const QList<CollectNode> &nodes)
{
    QList<ui::TreeRow> rows;
    rows.reserve(nodes.size());
    for (const CollectNode &n : nodes)
        rows.append({n.treeId, n.parentId, n.title});
    const QHash<qint64, QTreeWidgetItem *> items = ui::FillTree(tree, rows, kTreeIdRole);
    for (const CollectNode &n : nodes)
        if (QTreeWidgetItem *item = items.value(n.treeId); item && item->data(0, kLevelTypeRole).isNull())
            item->setData(0, kLevelTypeRole, n.levelType);

    // The three icons are loaded once and shared. A node at a depth outside 1 to 3, as ui::depthOf
    // counts it, gets no icon.
    QIcon depthIcons[3];
    for (int depth = 1; depth <= 3; ++depth)
        depthIcons[depth - 1] = QIcon(ui::loadPicture(QStringLiteral("tree_node_%1.png").arg(depth)));
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const int depth = ui::depthOf(*it);
        if (depth >= 1 && depth <= 3)
            (*it)->setIcon(0, depthIcons[depth - 1]);
    }
}

// m_capture hands each answer it captures to keepAnswer.
CollectionArea::CollectionArea(QTreeWidget *tree, pages::PageView *browser, MainWindowLink link, QObject *parent)
    : QObject(parent),
      m_tree(tree),
      m_browser(browser),
      m_link(std::move(link)),
      m_capture(pages::AnswerPlace::Collection, [this](const pages::PageAnswer &answer) { keepAnswer(answer); })
{
    m_tree->setIndentation(19);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Chapter titles are long for the narrow pane: shown whole, with a
    // scroll bar, rather than cut off.
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A click and Enter on the current item both lead to ShowCollectionPage, which ignores nodes
    // that have children.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ShowCollectionPage(item); });
    ui::onEnterKey(m_tree, [this] {
        if (m_tree->currentItem())
            ShowCollectionPage(m_tree->currentItem());
    });
    // Every navigation request of the page view comes here; only the ones parsed as collection
    // commands are acted on.
    connect(m_browser, &pages::PageView::commandRequested, this, &CollectionArea::wb2BeforeNavigate2);
}

CollectionArea::~CollectionArea() = default;

QTreeWidget *CollectionArea::tree() const
{
    return m_tree;
}

pages::PageView *CollectionArea::browser() const
{
    return m_browser;
}

void CollectionArea::setPageCode(int kind)
{
    // The kind is shared as decimal text. Without the link nothing is stored, and
    // ShowCollectionPage later refuses to show a page.
    if (m_link.main_function_type)
        *m_link.main_function_type = QString::number(kind);
}

void CollectionArea::OpenCollectionView(int kind)
{
    auto clear = [this] {
        if (m_link.clearCollectionPage)
            m_link.clearCollectionPage();
    };
    auto showPanel = [this] {
        if (m_link.showCollectionPanel)
            m_link.showCollectionPanel();
    };
    // The kinds differ in whether the shown page is cleared and in the order of storing the kind,
    // showing the panel and filling the tree. Search results also ask the search dialog first.
    switch (kind) {
    case store::CollectKind::Favourite:
        clear();
        setPageCode(kind);
        showPanel();
        reloadTree(kind);
        break;
    case store::CollectKind::StudyNote:
        // The page last shown, of whatever kind, stays until a node is clicked.
        setPageCode(kind);
        showPanel();
        reloadTree(kind);
        break;
    case store::CollectKind::WrongBook:
        clear();
        reloadTree(kind);
        setPageCode(kind);
        showPanel();
        break;
    case store::CollectKind::SearchResult:
        clear();
        setPageCode(kind);
        showPanel();
        clear();
        // The dialog's answer decides whether an empty result is announced.
        reloadTree(kind, showSearchDialog());
        break;
    default:
        qCWarning(lcCollections) << "no collection view of kind" << kind;
        break;
    }
}

bool CollectionArea::showSearchDialog()
{
    if (m_searchDialog)
        return m_searchDialog();
    // With no dialog installed, returning true still lets an empty list be announced.
    qCInfo(lcCollections) << "no search dialog to show; the results of the last search are listed";
    return true;
}

void CollectionArea::reloadTree(int kind, bool tellEmpty)
{
    QList<CollectNode> nodes;
    // Without a database link or a database the list stays empty, so the tree is emptied and
    // disabled with no error shown.
    if (store::Database *db = m_link.database ? m_link.database() : nullptr) {
        try {
            nodes = ReadCollectTree(*db, kind);
        } catch (const store::DbError &e) {
            // The tree is left empty and disabled; the user sees why.
            qCWarning(lcCollections) << "collection tree of kind" << kind << "not read:" << e.message();
            FillCollectionTree(*m_tree, {});
            m_tree->setEnabled(false);
            ErrorDlg(e.message());
            return;
        }
    }
    FillCollectionTree(*m_tree, nodes);
    // A collection is a few chapters at most: every one in sight at once.
    m_tree->expandAll();
    // An empty tree is disabled. The notice also needs a message for the kind, so an empty
    // wrong-answer book stays silent.
    m_tree->setEnabled(!nodes.isEmpty());
    if (nodes.isEmpty() && tellEmpty) {
        const QString message = emptyKindMessage(kind);
        if (!message.isEmpty())
            ui::InfoDlg(message);
    }
}

void CollectionArea::ShowCollectionPage(QTreeWidgetItem *item)
{
    // Only leaves have pages, so a click on a node with children does nothing.
    if (item && item->childCount() > 0)
        return;
    store::Database *db = m_link.database ? m_link.database() : nullptr;
    bool kindOk = false;
    // The kind is parsed back from the shared text. A missing link, or text that is not a number,
    // counts as no kind.
    const int kind = m_link.main_function_type ? m_link.main_function_type->toInt(&kindOk) : 0;
    if (!item || !db || !kindOk) {
        qCInfo(lcCollections) << "no collection page: node, database or kind missing";
        ui::PlainMessage(m_tree->window(), noPageMessage());
        return;
    }
    CollectNode node;
    node.treeId = item->data(0, kTreeIdRole).toLongLong();
    node.levelType = item->data(0, kLevelTypeRole).toString();
    NodePage page;
    try {
        page = CollectionNodePage(*db, kind, node, false);
    } catch (const store::DbError &e) {
        qCWarning(lcCollections) << "collection page of node" << node.treeId << "not built:" << e.message();
        ui::PlainMessage(m_tree->window(), noPageMessage());
        return;
    }
    // HasChildNodes and NoLayout return without any message; only a level type that is not a
    // number gets the notice.
    switch (page.outcome) {
    case NodePage::Outcome::Page:
        break;
    case NodePage::Outcome::BadLevelType:
        qCInfo(lcCollections) << "no collection page: level type" << node.levelType << "of node" << node.treeId
                              << "is not a number";
        ui::PlainMessage(m_tree->window(), noPageMessage());
        return;
    case NodePage::Outcome::HasChildNodes:
    case NodePage::Outcome::NoLayout:
        return;
    }
    // Ticks on the page going away are the answer as it stands.
    m_capture.flush();
    // The flush above ran while the previous chapter was still set. The new chapter is set before
    // the page is written, so commands from the new page are filed under it.
    m_pageChapter = ChapterContext{node.treeId, page.levelType};
    pages::WritePage(*m_browser, page.body);
    // pageShown starts answer capture afresh for the new page, and the page is then watched for
    // answers.
    m_capture.pageShown();
    pages::watchAnswers(*m_browser);
    addReviewLines(kind);
}

void CollectionArea::addReviewLines(int kind)
{
    // Only wrong-answer pages get review lines, and only when there is a review-lines action and a
    // chapter is shown.
    if (kind != store::CollectKind::WrongBook || !m_link.actions.reviewLines || !m_pageChapter)
        return;
    // The answered ids arrive later through a callback. The QPointer becomes null if the area is
    // destroyed first, and the level type is copied now.
    QPointer<CollectionArea> self(this);
    const qint64 levelType = m_pageChapter->levelType;
    pages::readAnsweredIds(*m_browser, [self, levelType](const QList<qint64> &ids) {
        store::Database *db = self && self->m_link.database ? self->m_link.database() : nullptr;
        if (!db || !self->m_browser)
            return;
        QHash<qint64, QString> lines;
        try {
            lines = self->m_link.actions.reviewLines(*db, ids, levelType);
        } catch (const store::DbError &e) {
            // The page is whole without them.
            qCWarning(lcCollections) << "review dates of the wrong-answer page not read:" << e.message();
            return;
        }
        pages::addLinesAboveAnswers(*self->m_browser, lines);
    });
}

void CollectionArea::keepAnswer(const pages::PageAnswer &answer)
{
    store::Database *db = m_link.database ? m_link.database() : nullptr;
    // Without a database or a recordAnswer action, the answer is dropped with a warning and no
    // verdict is shown.
    if (!db || !m_link.actions.recordAnswer) {
        qCWarning(lcCollections) << "answer of" << answer.levelId << "not kept: no database or no review log";
        return;
    }
    m_link.actions.recordAnswer(*db, answer, m_tree ? m_tree->window() : nullptr);
    if (!m_browser)
        return;
    // The page's own marking is hidden on these pages: the verdict is told as
    // the practice window tells it, and the book's review day moves with it.
    pages::showVerdictAboveAnswer(*m_browser, answer.levelId, answer.right);
    bool kindOk = false;
    const int kind = m_link.main_function_type ? m_link.main_function_type->toInt(&kindOk) : 0;
    // Only in the wrong-answer book is the review line read again, and then only for this one
    // question, not the whole page.
    if (!kindOk || kind != store::CollectKind::WrongBook || !m_link.actions.reviewLines)
        return;
    try {
        pages::addLinesAboveAnswers(*m_browser,
                                    m_link.actions.reviewLines(*db, {answer.levelId}, answer.chapter.levelType));
    } catch (const store::DbError &e) {
        qCWarning(lcCollections) << "review day of" << answer.levelId << "not read again:" << e.message();
    }
}

void CollectionArea::wb2BeforeNavigate2(const QString &url)
{
    const pages::PageCommand cmd = pages::parseCommand(url, pages::CommandSet::Collection);
    using Kind = pages::PageCommand::Kind;
    // A URL that is not a command of this set is an ordinary navigation and passes silently; a
    // command with bad arguments is logged.
    if (cmd.kind == Kind::None)
        return;
    if (!cmd.valid) {
        qCWarning(lcCollections) << "malformed page command ignored:" << url;
        return;
    }
    switch (cmd.kind) {
    case Kind::Favourite: {
        store::Database *db = m_link.database ? m_link.database() : nullptr;
        if (!db || !m_pageChapter) {
            qCWarning(lcCollections) << "favourite command without a chapter page:" << url;
            break;
        }
        // A toggle that is still running blocks a second one, so a double click cannot flip the
        // favourite twice. The flag is cleared in the completion callback, which first checks that
        // the area still exists.
        if (m_favouritePending) {
            qCInfo(lcCollections) << "favourite command ignored, the last one is still at work:" << url;
            break;
        }
        m_favouritePending = true;
        QPointer<CollectionArea> self(this);
        ToggleFavourite(*db, *m_browser, cmd.id, *m_pageChapter, m_tree->window(), [self] {
            if (self)
                self->m_favouritePending = false;
        });
        return;
    }
    case Kind::Feedback:
        // The question id is left in the main window's shared text before the feedback window
        // opens; notes do the same below.
        if (m_link.Error_Problem_Id)
            *m_link.Error_Problem_Id = QString::number(cmd.id);
        openFeedback(cmd.id);
        break;
    case Kind::Notes:
        if (m_link.Error_Problem_Id)
            *m_link.Error_Problem_Id = QString::number(cmd.id);
        openNotes(cmd.id);
        break;
    case Kind::Answer:
        // Without a shown chapter, the answer command is ignored.
        if (m_pageChapter)
            m_capture.readFrom(*m_browser, cmd.id, *m_pageChapter);
        break;
    default:
        break;
    }
}

void CollectionArea::openNotes(qint64 levelId)
{
    store::Database *db = m_link.database ? m_link.database() : nullptr;
    if (!db || !m_pageChapter || !m_link.actions.openNotes) {
        qCWarning(lcCollections) << "notes command without a chapter page:" << levelId;
        return;
    }
    // The note is filed under the chapter whose page is shown, whatever node
    // the tree selects while the notes window is open.
    QPointer<CollectionArea> self(this);
    m_link.actions.openNotes(*db, levelId, *m_pageChapter, m_tree->window());
    // The QPointer is checked after the notes action returns, so the label is refreshed only if
    // the area still exists, and it then shows the note just written.
    if (self && m_browser)
        RefreshNotesLabel(levelId);
}

void CollectionArea::openFeedback(qint64 levelId)
{
    store::Database *db = m_link.database ? m_link.database() : nullptr;
    if (!db || !m_pageChapter || !m_link.actions.openFeedback) {
        qCWarning(lcCollections) << "feedback command without a chapter page or a feedback dialog:" << levelId;
        return;
    }
    // Only the chapter's level type is passed, not its tree id.
    m_link.actions.openFeedback(*db, levelId, m_pageChapter->levelType, m_tree->window());
}

void CollectionArea::forgetDatabaseRows()
{
    // Ticks not yet counted belong to the file that was replaced.
    m_capture.pageShown();
    // With no chapter, favourite, notes, feedback and answer commands from a leftover page are
    // refused until a new page is shown.
    m_pageChapter.reset();
    if (m_tree)
        m_tree->clear();
    if (m_link.clearCollectionPage)
        m_link.clearCollectionPage();
}

void CollectionArea::RefreshNotesLabel(qint64 levelId)
{
    store::Database *db = m_link.database ? m_link.database() : nullptr;
    if (!db)
        return;
    try {
        // A database error here is both logged and shown to the user.
        pages::RefreshNotesLabel(*db, *m_browser, levelId);
    } catch (const store::DbError &e) {
        qCWarning(lcCollections) << "notes label of" << levelId << "not refreshed:" << e.message();
        ErrorDlg(e.message());
    }
}

} // namespace collections
