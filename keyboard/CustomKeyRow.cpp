/*
 * Builds the row the custom key dialog stores from a snapshot of its state. BuildCustomKeyRow
 * switches on the function type. Captured keys and key sequences go to two helpers that turn
 * virtual keys into HID usages. Macros and the mouse, media and shortcut functions copy the value
 * list's selection. Programs, web addresses, texts and profile switches also fill a KeyActionRow.
 * stayOpen stays true until a type finds enough input.
 */
#include "keyboard/CustomKeyRow.h"

#include <algorithm>

#include "common/strings.h"
#include "device/KeyCodes.h"
#include "device/KeyMap.h"

namespace {

// Virtual key codes of the left and right Windows keys, as the blocker reports them in
// modifierKey.
constexpr int kWindowsLeft = 0x5B;
constexpr int kWindowsRight = 0x5C;
// Bit of macro2value for the Win box, next to Ctrl 1, Shift 2 and Alt 4; e.g. Ctrl and Win ticked
// give 9.
constexpr int kWinMask = 8;

// Puts " + " between the parts only when both are set: ("Ctrl", "A") gives "Ctrl + A", ("", "A")
// gives "A".
std::wstring Join(const std::wstring& a, const std::wstring& b) {
  if (!a.empty() && !b.empty()) return a + L" + " + b;
  return a.empty() ? b : a;
}

void FillCapturedKey(const CustomKeyState& s, KeyDataRow& row) {
  row.macrovalue = VirtualKeyToHidUsage(s.mainKey);
  // The mask is the ticked boxes and nothing else: the dialog ticks the Win box for a Windows key
  // captured as a modifier, and what the user then unticks is not stored.
  row.macro2value = (s.ctrl ? 1 : 0) | (s.shift ? 2 : 0) | (s.alt ? 4 : 0) | (s.win ? kWinMask : 0);
  // A Windows key reported by the blocker with no other key is the key itself.
  if (row.macrovalue == 0 && (s.modifierKey == kWindowsLeft || s.modifierKey == kWindowsRight))
    row.macrovalue = VirtualKeyToHidUsage(s.modifierKey);
  // The names follow a fixed order (Shift, Ctrl, Win, Alt), whatever order the keys were pressed
  // in.
  std::wstring modifiers;
  auto add = [&modifiers](bool ticked, const wchar_t* name) {
    if (!ticked) return;
    modifiers += modifiers.empty() ? std::wstring(name) : std::wstring(L"+ ") + name;
  };
  add(s.shift, L"Shift");
  add(s.ctrl, L"Ctrl");
  add(s.win, L"Win");
  add(s.alt, L"Alt");
  row.macrodesc = Join(modifiers, s.keyText);
}

void FillSequence(const CustomKeyState& s, KeyDataRow& row) {
  row.macrovalue = VirtualKeyToHidUsage(s.mainKey);
  row.macro2value = VirtualKeyToHidUsage(s.sequenceKey2);
  row.macro3value = VirtualKeyToHidUsage(s.sequenceKey3);
  // The description is written only when a sequence field was capturing (modes 6 to 8); otherwise
  // macrodesc stays as the row was built.
  if (s.captureMode < 6 || s.captureMode > 8) return;
  const std::wstring* t = s.sequenceTexts;
  // The length follows the highest set key: with key 3 set, all three texts are joined even when
  // key 2 is 0.
  if (s.sequenceKey3)
    row.macrodesc = t[0] + L" + " + t[1] + L" + " + t[2];
  else if (s.sequenceKey2)
    row.macrodesc = t[0] + L" + " + t[1];
  else if (s.mainKey)
    row.macrodesc = t[0];
}

}  // namespace

// Empty text counts as 1, and the value is clamped: 0 or below gives 1, 300 gives 255.
int RepeatCount(const std::wstring& text) { return std::clamp(text.empty() ? 1 : WToI(text), 1, 255); }

CustomKeyResult BuildCustomKeyRow(const CustomKeyState& s) {
  CustomKeyResult result;
  KeyDataRow& row = result.row;
  row.profile = s.profile;
  row.keyvalue = s.key;
  row.fnlayer = s.fnLayer;
  row.macrotype = s.type;
  switch (s.type) {
    case KeyFuncKey:
    case KeyFuncKeySequence:
      if (s.type == KeyFuncKey)
        FillCapturedKey(s, row);
      else
        FillSequence(s, row);
      // For a captured key this means no key and no box ticked; for a sequence, no first and no
      // second key. Either way OK leaves the dialog open.
      result.stayOpen = row.macrovalue == 0 && row.macro2value == 0;
      break;
    case KeyFuncMacro:
      // With nothing selected, stayOpen stays true and nothing is stored.
      if (!s.hasListItem) break;
      row.macrovalue = static_cast<int>(s.listData);
      row.macrodesc = s.listText;
      row.macro2value = s.playOption;
      // Only play option 1 carries a repeat count in macro3value; other options leave it unset.
      if (s.playOption == 1) row.macro3value = RepeatCount(s.repeatText);
      result.stayOpen = false;
      break;
    case KeyFuncMouse:
    case KeyFuncMedia:
    case KeyFuncShortcut:
      if (!s.hasListItem) break;
      row.macrovalue = static_cast<int>(s.listData);
      row.macrodesc = s.listText;
      result.stayOpen = false;
      break;
    case KeyFuncProgram:
    case KeyFuncWebAddress:
    case KeyFuncText:
      // A program needs both its shown text and its path; a web address or text needs only the
      // text.
      if (s.keyText.empty() || (s.type == KeyFuncProgram && s.programPath.empty())) break;
      row.macrodesc = s.keyText;
      // macrovalue stays 0 here; the id of the inserted action row fills it later.
      result.action = KeyActionRow{s.keyText, s.type == KeyFuncProgram ? s.programPath : L"", s.type};
      result.stayOpen = false;
      break;
    case KeyFuncProfileSwitch:
      if (!s.hasListItem || s.listText.empty()) break;
      row.macrodesc = s.listText;
      // The parameter is the selected list entry's data written as a decimal string.
      result.action = KeyActionRow{s.listText, std::to_wstring(s.listData), s.type};
      result.stayOpen = false;
      break;
    // Any other type leaves stayOpen true, so OK stores nothing.
    default:
      break;
  }
  return result;
}
