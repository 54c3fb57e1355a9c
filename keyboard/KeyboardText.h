// The keyboard window's texts: section "KB.DIALOG" of the current UI language.
#pragma once

#include <string>

#include "common/lang_text.h"

// Text `id` of the keyboard window in the current language; empty when the language file lacks it.
inline std::wstring KbText(int id) {
  std::wstring text;
  GetLangText(&text, id, L"KB.DIALOG");
  return text;
}

// Texts several pages share. Their numbers overlap the window's control ids (50 is also the tab
// column), so code names them rather than writing the number.
namespace kb_text {
inline constexpr int kClose = 2;
inline constexpr int kImport = 50;
inline constexpr int kDelete = 51;
inline constexpr int kRenameMacro = 52;  // "Rename" as the macro page and the schemes' tooltips say it
inline constexpr int kExport = 53;
inline constexpr int kCopy = 54;
inline constexpr int kPaste = 55;
inline constexpr int kNew = 57;
inline constexpr int kRename = 58;
inline constexpr int kNewMacro = 59;
inline constexpr int kApply = 60;
inline constexpr int kBaseLayer = 95;
inline constexpr int kFnLayer = 96;
inline constexpr int kNameEmpty = 153;
}  // namespace kb_text
