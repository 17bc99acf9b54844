#pragma once

// Item views that tell a screen reader their current row only while they
// have the keyboard.

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QModelIndex>

namespace ui {

// Qt's tree and table views (6.4) tell a screen reader that their current
// cell took the focus whenever the current row changes, focused or not: a
// page switch that selects a row then reads the row out while the keyboard
// stays on the toolbar, and a hidden calendar reads out its days. This view
// keeps quiet until it has the keyboard, and tells the row then.
template <class View>
class QuietView : public View {
public:
    using View::View;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (this->hasFocus()) {
            View::currentChanged(current, previous);
            return;
        }
        m_untold = true;
        // What the view does besides: the rows repainted, the new one in sight.
        this->QAbstractItemView::currentChanged(current, previous);
        this->viewport()->update();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        View::focusInEvent(event);
        if (m_untold && this->currentIndex().isValid()) {
            m_untold = false;
            View::currentChanged(this->currentIndex(), this->currentIndex());
        }
    }

private:
    bool m_untold = false;
};

} // namespace ui
