// The main window's import and export buttons: the exchange dialogs over the
// open database, and the trees and bank size read again after an import.

#include "app/AppLog.h"
#include "app/MainLogic.h"
#include "app/MainWindow.h"
#include "collections/SearchIndex.h"
#include "collections/SearchIndexCatchUp.h"
#include "exchange/ExchangeDialogs.h"
#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/DmSqlite.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace app {

void TFrm_Main::importQuestions()
{
    if (!m_dm || !m_dm->isOpen())
        return;
    collections::SearchIndexAdditions index;
    exchange::ImportHooks hooks;
    hooks.rowWritten = std::bind_front(&collections::SearchIndexAdditions::add, &index);
    // One writer at a time: the catch-up's slices would keep the import
    // waiting for the file, and it goes on with the new rows afterwards.
    stopSearchIndexCatchUp();
    const int imported = exchange::runImport(this, m_dm->db(), hooks);
    startSearchIndexCatchUp();
    if (imported == 0)
        return;
    const QTreeWidgetItem *shown = dxDBTreeView2->currentItem();
    const qint64 shownNode = shown ? shown->data(0, Qt::UserRole).toLongLong() : -1;
    try {
        m_dm->reloadQuestionTree();
        StatusPanel1->setText(bankSizeStatusText(store::questionBankSize(m_dm->db())));
    } catch (const store::DbError &e) {
        qCWarning(lcApp) << "question tree not read again after the import:" << e.message();
    }
    reloadTrees();
    // The chapter list the user looked at, with the new chapters and counts.
    for (QTreeWidgetItemIterator it(dxDBTreeView2); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toLongLong() == shownNode) {
            dxDBTreeView2->setCurrentItem(*it);
            dxDBTreeView2Click(*it);
            break;
        }
    }
}

void TFrm_Main::startSearchIndexCatchUp()
{
    if (!m_dm || !m_dm->isOpen() || m_dm->db().isReadOnly())
        return;
    if (!m_indexCatchUp)
        m_indexCatchUp = new collections::SearchIndexCatchUp(m_dm->path(), m_dm->key(), this);
    m_indexCatchUp->start();
}

void TFrm_Main::stopSearchIndexCatchUp()
{
    if (m_indexCatchUp)
        m_indexCatchUp->stop();
}

void TFrm_Main::exportChapters()
{
    if (!m_dm || !m_dm->isOpen())
        return;
    // What to take out: the chapter chosen in the list, the node chosen in
    // the tree, or the whole bank.
    struct Choice {
        QString label;
        exchange::Selection selection;
        QString name;
    };
    std::vector<Choice> choices;
    const int row = CRDBGrid1->currentRow();
    if (row >= 0 && CRDBGrid1->item(row, 0) && CRDBGrid1->item(row, 1)) {
        const QString title = CRDBGrid1->item(row, 1)->text();
        exchange::Selection chapter;
        chapter.scope = exchange::Selection::Scope::Chapter;
        chapter.treeId = CRDBGrid1->item(row, 0)->data(Qt::UserRole).toLongLong();
        choices.push_back({QStringLiteral("本章：%1").arg(title), chapter, title});
    }
    if (const QTreeWidgetItem *node = dxDBTreeView2->currentItem()) {
        exchange::Selection below;
        below.scope = exchange::Selection::Scope::Chapter;
        below.treeId = node->data(0, Qt::UserRole).toLongLong();
        choices.push_back({QStringLiteral("整个“%1”").arg(node->text(0)), below, node->text(0)});
    }
    choices.push_back({QStringLiteral("整个题库"), exchange::Selection{}, QStringLiteral("题库")});

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("exportMenu"));
    for (std::size_t i = 0; i < choices.size(); ++i)
        menu.addAction(choices[i].label)->setData(static_cast<int>(i));
    // The button sits at the window's foot: the menu opens above it.
    const QPoint at = btnExportChapters->mapToGlobal(QPoint(0, -menu.sizeHint().height()));
    const QAction *chosen = menu.exec(at);
    if (!chosen)
        return;
    const Choice &c = choices[static_cast<std::size_t>(chosen->data().toInt())];
    exchange::runExport(this, m_dm->db(), c.selection, c.name);
}

void TFrm_Main::exportCollection()
{
    if (!m_dm || !m_dm->isOpen() || m_collectionKind == 0)
        return;
    exchange::Selection selection;
    selection.scope = exchange::Selection::Scope::Collection;
    selection.collectKind = m_collectionKind;
    const QString name = m_collectionKind == store::CollectKind::Favourite   ? QStringLiteral("我的收藏")
                         : m_collectionKind == store::CollectKind::StudyNote ? QStringLiteral("学习笔记")
                         : m_collectionKind == store::CollectKind::WrongBook ? QStringLiteral("错题集")
                                                                              : QStringLiteral("搜索结果");
    exchange::runExport(this, m_dm->db(), selection, name);
}

} // namespace app
