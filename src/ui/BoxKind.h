#pragma once

// What a message box asks and what it answers.

namespace ui {

// Standard modal results of the program's boxes.
namespace ModalResult {
inline constexpr int None = 0;
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
// Closed by the cross or Escape, where a box tells that apart from Cancel.
inline constexpr int Close = 8;
} // namespace ModalResult

// The kinds of message box. The numbers are the tags callers have always set
// on a box; a Yes/No box cannot be closed with the cross or Escape.
enum class BoxKind { Information = 0, Warning = 1, Error = 2, OkCancel = 3, YesNo = 4, YesNoCancel = 5 };

// The kind a tag asks for; any other tag shows as information.
constexpr BoxKind boxKindOfTag(int tag)
{
    return tag >= 0 && tag <= static_cast<int>(BoxKind::YesNoCancel) ? static_cast<BoxKind>(tag)
                                                                     : BoxKind::Information;
}

} // namespace ui
