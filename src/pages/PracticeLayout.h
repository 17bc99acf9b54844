#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

namespace pages {

// Numbered boxes of the practice window: six to a row, 30 px apart; the row
// pitch depends on the chapter's size band.
QPoint boxPosition(int n, int total);

inline constexpr int kBoxSize = 27;

// Box colours: untouched (the default face), right, wrong.
inline const QColor kBoxRight(0, 128, 0);
inline const QColor kBoxWrong(255, 0, 0);

// Counter captions.
QString doneText(int done);        // "已完成：" + n + "题"
QString notDoneText(int notDone);  // "未完成：" + n + "题"
QString totalText(int total);      // "共    计：" + n + "题"
inline const QString kDoneDesignText = QStringLiteral("已完成： 0 题");

} // namespace pages
