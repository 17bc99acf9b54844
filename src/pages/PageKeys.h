#pragma once

// Keys inside a question page, for answering without a mouse.

#include <QString>

namespace pages {

// A script for pages that list questions (the practice window, the
// collection pages). In the question being worked on (the one holding the
// focus, else the first one on screen):
// - a letter chooses the option of that letter (a check box is ticked or
//   unticked), a digit 1–9 the option at that place; a drop-down takes the
//   same letters and digits;
// - N and P go to the next and the previous question (where the question has
//   no option of that letter), scroll it into view and put the focus on its
//   first option, so Space ticks and Tab walks on from there.
// A choice is a click on the option, so the page marks it as it marks a
// click of the mouse (a drop-down gets its change event). Keys with Ctrl,
// Alt or Meta, and keys typed into a text box, are left alone.
QString questionKeysScript();

// What those keys do, for the screen reader to say of the page view.
inline const QString kPracticeKeysHelp = QStringLiteral(
    "键盘：字母A–E或数字1–5选择答案，空格勾选，N 下一题，P 上一题，Tab 到各个按钮；"
    "Ctrl+加号/减号/0 缩放页面；Esc 关闭");

} // namespace pages
