#include "ui/Accessible.h"

#include "ui/PictureButton.h"
#include "ui/UiLog.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

namespace ui {

namespace {

// A picture button or link label as assistive technology sees it.
class PressableInterface : public QAccessibleWidget {
public:
    explicit PressableInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !s.isEmpty())
            return s;
        // A caller that gave no name still leaves something that says what
        // the control does: a dialog button's text, a label's, or its hint.
        if (const auto *b = qobject_cast<const PictureButton *>(widget()))
            s = b->text();
        else if (const auto *l = qobject_cast<const LinkLabel *>(widget()))
            s = l->text();
        return s.isEmpty() ? widget()->toolTip() : s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!widget()->isEnabled())
            return;
        if (auto *b = qobject_cast<PictureButton *>(widget()))
            b->click();
        else if (auto *l = qobject_cast<LinkLabel *>(widget()))
            l->click();
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface *pressableFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(PictureButton::staticMetaObject.className()) ||
        className == QLatin1String(LinkLabel::staticMetaObject.className()))
        return new PressableInterface(static_cast<QWidget *>(object));
    return nullptr;
}

int firstShownColumn(const QAbstractItemView *view, int columns)
{
    for (int c = 0; c < columns; ++c) {
        if (const auto *table = qobject_cast<const QTableView *>(view); table && table->isColumnHidden(c))
            continue;
        if (const auto *tree = qobject_cast<const QTreeView *>(view); tree && tree->isColumnHidden(c))
            continue;
        return c;
    }
    return 0;
}

void ensureCurrentRow(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    QItemSelectionModel *selection = view->selectionModel();
    if (!model || !selection || selection->currentIndex().isValid() || model->rowCount(view->rootIndex()) == 0)
        return;
    const QModelIndex first =
        model->index(0, firstShownColumn(view, model->columnCount(view->rootIndex())), view->rootIndex());
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

} // namespace

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        qCDebug(lcUi) << "accessible interfaces of the picture buttons installed";
        return true;
    }();
    Q_UNUSED(installed)
}

void keepCurrentRow(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // A view being destroyed may still hear its model (a table widget's
    // model goes with it): by then it is no item view any more.
    QObject *const object = view;
    const auto follow = [object] {
        if (auto *v = qobject_cast<QAbstractItemView *>(object))
            ensureCurrentRow(v);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, follow);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, follow);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, follow);
    ensureCurrentRow(view);
}

} // namespace ui
