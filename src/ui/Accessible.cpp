#include "ui/Accessible.h"

#include "ui/PictureButton.h"
#include "ui/UiLog.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QMetaObject>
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
        else
            QMetaObject::invokeMethod(widget(), "click");
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

const char *const kPressable = "ztPressable";
const char *const kOneOfMany = "ztOneOfMany";
const char *const kPicture = "ztPicture";

// A checkable button that stands for one of several exclusive choices.
class OneOfManyInterface : public QAccessibleWidget {
public:
    explicit OneOfManyInterface(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const QString s = QAccessibleWidget::text(t);
        return t == QAccessible::Name && s.isEmpty() ? button()->text() : s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// The live line: a notification whose name is its text.
class LiveInterface : public QAccessibleWidget {
public:
    explicit LiveInterface(QLabel *label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A plain widget: a frame or a dialog when it is a window of its own (it
// would read as a "filler" with nothing to say what it is), a filler as
// before when it is a part of one.
class WindowInterface : public QAccessibleWidget {
public:
    explicit WindowInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override
    {
        if (!widget()->isWindow())
            return QAccessibleWidget::role();
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

QAccessibleInterface *pressableFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(PictureButton::staticMetaObject.className()) ||
        className == QLatin1String(LinkLabel::staticMetaObject.className()))
        return new PressableInterface(widget);
    // The rest is decided once, on the object's own class; Qt's own
    // interfaces for its base classes stay where nothing here applies.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (widget->property(kPressable).toBool())
        return new PressableInterface(widget);
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->property(kOneOfMany).toBool())
        return new OneOfManyInterface(button);
    if (auto *live = qobject_cast<LiveRegion *>(widget))
        return new LiveInterface(live);
    if (widget->property(kPicture).toBool())
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    // Plain widgets only (ours live in namespaces): Qt's own classes have
    // interfaces of their own. The
    // role is asked each time, since a widget made without a parent is a
    // window until it is placed (and may be asked before).
    const QMetaObject *own = object->metaObject();
    if (own == &QWidget::staticMetaObject ||
        (own->superClass() == &QWidget::staticMetaObject && QByteArrayView(own->className()).contains("::")))
        return new WindowInterface(widget);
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

namespace {

// An interface made before the mark (a button's text set in its
// constructor already asks for one) is let go, so the next question gets
// the marked one.
void forgetInterface(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

void markPressable(QWidget *widget)
{
    installAccessibleFactory();
    widget->setProperty(kPressable, true);
    forgetInterface(widget);
}

void markOneOfMany(QAbstractButton *button)
{
    installAccessibleFactory();
    button->setProperty(kOneOfMany, true);
    forgetInterface(button);
}

void describePicture(QWidget *picture, const QString &heading, const QString &text)
{
    installAccessibleFactory();
    picture->setProperty(kPicture, true);
    forgetInterface(picture);
    picture->setAccessibleName(heading);
    picture->setAccessibleDescription(text);
}

LiveRegion::LiveRegion(QWidget *parent) : QLabel(parent)
{
    installAccessibleFactory();
    setObjectName(QStringLiteral("liveRegion"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    lower();
}

void LiveRegion::say(const QString &text)
{
    // Shown again, so a reader that presents notifications as they appear
    // hears it; the new name tells the rest (the same text twice included).
    hide();
    const bool same = text == this->text();
    setText(text);
    if (same) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    show();
    lower();
    qCDebug(lcUi) << "told a screen reader:" << text;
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
