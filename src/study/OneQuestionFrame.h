#pragma once

// The frame of the study windows that show one question at a time (今日复习,
// 今日计划): the title strip, the question's page and a bottom strip for the
// counts and the buttons, built one way so the windows look and read alike.

#include "ui/Chrome.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace pages {
class PageView;
}

namespace study {

struct OneQuestionFrame {
    ui::TitleStrip title;
    pages::PageView *page = nullptr;
    QWidget *bottom = nullptr;
    QHBoxLayout *bottomRow = nullptr; // counts from the left; buttons go after a stretch
};

// Lays `window` out as title, page and bottom strip; the title buttons work
// and the strip drags the window.
OneQuestionFrame buildOneQuestionFrame(QWidget *window, const QString &title, const QString &pageName);

// A count or message in the bottom strip (not yet placed in its row).
QLabel *makeStripLabel(QWidget *bottom, const char *objectName, int pointSize,
                       const QString &colour = QStringLiteral("white"));

// A button of the bottom strip (not yet placed in its row).
QPushButton *makeStripButton(QWidget *bottom, const QString &text, const char *objectName);

} // namespace study
