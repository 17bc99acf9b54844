#pragma once

// The collection area of the main window: a tree of the chosen collection
// kind on the left and a browser on the right that shows a clicked chapter's
// collected questions. The main window owns the widgets and its shared
// values; this controller is handed both and does the work, so the window
// only wires its buttons to OpenCollectionView.

#include "collections/CollectionPages.h"
#include "collections/PageCommands.h"
#include "pages/AnswerCapture.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace pages {
class PageView;
}

namespace store {
class Database;
}

namespace collections {

// Item data of the collection tree's nodes.
inline constexpr int kTreeIdRole = Qt::UserRole;
inline constexpr int kLevelTypeRole = Qt::UserRole + 1; // LEVEL_TYPE as stored (text)

// Rebuilds `tree` from `nodes`. A node whose parent is not among them is a
// top node; siblings keep the order of `nodes`; a node that would close a
// loop of parents becomes a top node, and a repeated node id is shown once.
// Nodes below the top carry the picture of their depth, tree_node_1.png to
// tree_node_3.png; top nodes have none. Every node's hint is its title.
void FillCollectionTree(QTreeWidget &tree, const QList<CollectNode> &nodes);

// What the area needs of the window it lives in.
struct MainWindowLink {
    // The window's page code: "1" … "4" while a collection kind is shown.
    QString *main_function_type = nullptr;
    // The question the last feedback or notes command of the browser named.
    QString *Error_Problem_Id = nullptr;
    // The open database, or null while there is none.
    std::function<store::Database *()> database;
    // The window's ClearCollectionPage.
    std::function<void()> clearCollectionPage;
    // The window's page switch to the collection panel.
    std::function<void()> showCollectionPanel;
    // What the notes and feedback buttons of the page open.
    pages::QuestionActions actions;
};

class CollectionArea : public QObject {
    Q_OBJECT
public:
    CollectionArea(QTreeWidget *tree, pages::PageView *browser, MainWindowLink link, QObject *parent = nullptr);
    ~CollectionArea() override;

    // The entries of the four kinds (store::CollectKind): favourites,
    // study notes, wrong-answer book, search results. Each shows the
    // collection panel with the kind's tree; an empty kind disables the tree
    // and, except for the wrong-answer book, says so.
    void OpenCollectionView(int kind);

    // A click on a tree node: a node without children shows its page.
    void ShowCollectionPage(QTreeWidgetItem *item);

    // A command address from the browser's page (favourite, feedback, notes).
    void wb2BeforeNavigate2(const QString &url);

    // After the database file was replaced: the tree's nodes, the page and
    // its chapter name rows of the old file, so all three are dropped. The
    // next entry reads the tree again.
    void forgetDatabaseRows();

    // Relabels the notes button of `levelId` from the collection table; a
    // database error is shown and leaves the label as it was.
    void RefreshNotesLabel(qint64 levelId);

    // The chapter whose page the browser shows: the node commands from that
    // page are filed under, whatever node is selected in the tree since.
    std::optional<ChapterContext> pageChapter() const { return m_pageChapter; }

    // The search entry runs `dialog` (modal) before it reads the kind-4 tree
    // again; see showSearchDialog. It returns whether an empty result is to
    // be told (not when the user backed out of the dialog).
    void setSearchDialog(std::function<bool()> dialog) { m_searchDialog = std::move(dialog); }

    QTreeWidget *tree() const;
    pages::PageView *browser() const;

private:
    // Where the search entry shows the search dialog. Without one set, the
    // entry goes on to show the results of the last search.
    bool showSearchDialog();
    void reloadTree(int kind, bool tellEmpty = true);
    void openNotes(qint64 levelId);
    void openFeedback(qint64 levelId);
    void setPageCode(int kind);
    void keepAnswer(const pages::PageAnswer &answer);
    void addReviewLines(int kind);

    QPointer<QTreeWidget> m_tree;
    QPointer<pages::PageView> m_browser;
    MainWindowLink m_link;
    std::function<bool()> m_searchDialog;
    std::optional<ChapterContext> m_pageChapter;
    pages::AnswerCapture m_capture;
    // A favourite command is at work (reading the button, the message box):
    // a second click meanwhile would read the old label and act again.
    bool m_favouritePending = false;
};

} // namespace collections
