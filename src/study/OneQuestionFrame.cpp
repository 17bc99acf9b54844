/*
 * Builds the common layout of the one-question windows: a vertical stack of the title strip, the
 * page view and a fixed-height bottom strip, with no margins or spacing between them. The pieces
 * are returned, and the caller fills the bottom row. The two helpers make labels and buttons as
 * children of that strip, styled alike, and leave placing them to the caller.
 */
#include "study/OneQuestionFrame.h"

#include "pages/PageView.h"
#include "ui/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace study {

namespace {

constexpr int kTitleHeight = 34;
constexpr int kBottomHeight = 40;

} // namespace

OneQuestionFrame buildOneQuestionFrame(QWidget *window, const QString &title, const QString &pageName)
{
    OneQuestionFrame f;
    // The layout is installed on `window` itself, so `window` must not already have a layout.
    auto *root = new QVBoxLayout(window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    f.title = ui::makeTitleStrip(window, title, kTitleHeight);
    // The title buttons are wired to `window`, so they act on the whole window and not on the
    // strip.
    ui::wireTitleButtons(window, f.title.buttons);
    root->addWidget(f.title.strip);

    f.page = new pages::PageView(window);
    f.page->setPageName(pageName);
    // One zoom for every page of these windows: a candidate who enlarges the
    // review's text finds the plan's the same.
    f.page->setZoomKind(QStringLiteral("review"));
    f.page->setObjectName(QStringLiteral("wb1"));
    // Stretch 1 gives the page all the height the two fixed strips leave.
    root->addWidget(f.page, 1);

    auto *bottom = new ui::PicturePanel(QStringLiteral("Pnl_Bottom.png"), palette::strip, window);
    bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    bottom->setFixedHeight(kBottomHeight);
    // Dragging the bottom strip moves the window, because the window is frameless.
    ui::makeDragHandle(bottom);
    f.bottom = bottom;
    f.bottomRow = new QHBoxLayout(bottom);
    f.bottomRow->setContentsMargins(20, 0, 20, 0);
    root->addWidget(bottom);
    return f;
}

QLabel *makeStripLabel(QWidget *bottom, const char *objectName, int pointSize, const QString &colour)
{
    auto *l = new QLabel(bottom);
    l->setObjectName(QString::fromLatin1(objectName));
    l->setFont(ui::stripFont(pointSize));
    // The transparent background lets the strip's picture show behind the text.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return l;
}

QPushButton *makeStripButton(QWidget *bottom, const QString &text, const char *objectName)
{
    auto *b = new QPushButton(text, bottom);
    b->setObjectName(QString::fromLatin1(objectName));
    // The point size is fixed at 13, unlike labels, so every strip button reads the same.
    b->setFont(ui::stripFont(13));
    b->setCursor(Qt::PointingHandCursor);
    // A fixed 96×28 size keeps every strip button the same size, whatever its text.
    b->setFixedSize(96, 28);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #21AFF3; border: 1px solid #0F99DB; border-radius: 3px; }"
        "QPushButton:hover { background: #4EBFF5; }"
        "QPushButton:focus { border: 2px solid white; }"
        "QPushButton:disabled { background: #7d9fb0; border-color: #6b8e9f; color: #e3edf2; }"));
    return b;
}

} // namespace study
