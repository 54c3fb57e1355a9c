// The language switch of the keyboard window: every built control gets the text its builder gave
// it, in the new UI language, and the lists show default names in that language.
#include <vector>

#include "common/strings.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard/DefaultNames.h"
#include "keyboard/KeyAssignPage.h"
#include "keyboard/KeyboardDlg.h"
#include "keyboard/KeyboardFrame.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MusicPageIds.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"
#include "zuvi/key_func_control.h"
#include "zuvi/keyboard_ctrl.h"
#include "zuvi/list_box.h"
#include "zuvi/tab.h"

using namespace kb_ids;

namespace {

// Which capability a row depends on.
enum class Gate {
  // Rows with kAlways apply on every keyboard; GateOpen maps each other gate to KeyboardDlg flags.
  kAlways,
  kMacro,
  kCustomLight,
  kCustomLightMode,
  kMusic,
  // kRgb and kSingleColor test m_isRgb in opposite ways, so of two rows for the same list exactly
  // one applies.
  kRgb,
  kSingleColor,
  // The music gates combine m_hasMusic with the colour test, which picks one of the two kMusicFore
  // item lists.
  kMusicRgb,
  kMusicSingleColor,
  kKeyLayoutOption,
};

// How a row's text reaches its control.
enum class Setter {
  kTitle,          // MControlFont::SetTitle
  kTooltip,        // MControl::SetTooltip
  kComboItems,     // MComboBox::SetItemText, item first + i gets texts[i]
  kListRows,       // QelListBox::ModifyItemString, row first + i gets texts[i]
  kTabItems,       // MTabCtrl::SetItemText by item id: item first + i gets texts[i]
  kKeyFuncDescs,   // KeyFuncControl::SetItemDesc by value: value first + i gets texts[i]
  kKeyViewTip,     // KeyboardCtrl::SetTipInfo
  kEditTip,        // MEdit::SetTipInfo
  kJoinedTitle,    // SetTitle with the texts joined by line breaks
  // Rows with this setter carry no texts; they move the buttons rather than retitle them.
  kFnSwitchRects,  // the Fn switch buttons 74 and 75 sized for the language's texts
  kRelabelA,       // list rows relabelled by a default-name rule; texts[0] is the replacement
  kRelabelB,
  kRelabelC,
  // kRelabelD ignores the row's id and texts. ApplyRow hands it to RelabelDefaultProfileNames,
  // which works on kMusicModeList with kDefaultProfileText.
  kRelabelD,
};

// One control's texts; the table is applied row by row in vector order.
struct TextRow {
  // Only groups rows for reading; neither ApplyRow nor LanguageTextIds looks at it.
  int section;
  Gate gate;
  int id;
  Setter setter;
  // Text ids passed to KbText; the setters that read front() need at least one entry.
  std::vector<int> texts;
  // The offset of the first item, row or value that receives texts[0]. The tab row uses 1, so item
  // 1 gets text 28 and item 8 gets text 35.
  int first = 0;
  // The layer-button pairs name each other here, so neither button of a pair is retitled unless
  // both exist.
  int partner = 0;  // the row applies only when this control exists as well
};

// Consecutive text ids.
std::vector<int> Run(int first, int count) {
  // Run(570, 18) gives 570 to 587; a count of zero or less gives an empty vector.
  std::vector<int> texts;
  for (int i = 0; i < count; ++i) texts.push_back(first + i);
  return texts;
}

// Replacement text for default names in the profile, custom light, custom light mode and music
// lists.
constexpr int kDefaultProfileText = 150;
// Replacement text for default names in the macro list.
constexpr int kNewMacroText = 531;

// Every text of the window, in the order the sections run.
const std::vector<TextRow>& LanguageTable() {
  // Built once on the first call and returned by reference afterwards. Rows run in vector order,
  // so the Fn switch titles are set before section 3 places those buttons. Some lists have two
  // rows under opposite gates: the RGB light-mode list gets 20 texts, 200 to 219, and the
  // single-colour one gets 18, with 205 and 207 left out. kMusicFore gets 11 items on RGB
  // keyboards and one on single-colour ones. Several rows reuse text ids, such as 120 or 261.
  static const std::vector<TextRow> rows = {
      // frame
      {1, Gate::kAlways, kClose, Setter::kTooltip, {2}},
      {1, Gate::kAlways, kMaximize, Setter::kTooltip, {4}},
      {1, Gate::kAlways, kMinimize, Setter::kTooltip, {3}},
      {1, Gate::kAlways, kLightPageButton1, Setter::kTooltip, {23}},
      {1, Gate::kAlways, kLightPageButton2, Setter::kTooltip, {24}},
      {1, Gate::kAlways, kHome, Setter::kTooltip, {27}},
      {1, Gate::kAlways, kCaptionKeyAssign, Setter::kTitle, {20}},
      {1, Gate::kAlways, kCaptionMacro, Setter::kTitle, {21}},
      {1, Gate::kAlways, kCaptionLighting, Setter::kTitle, {22}},
      {1, Gate::kAlways, kCaptionMusic, Setter::kTitle, {665}},
      {1, Gate::kAlways, kCaptionCustomLight, Setter::kTitle, {25}},
      {1, Gate::kAlways, kCaptionSettings, Setter::kTitle, {26}},
      {1, Gate::kAlways, kCaptionCustomLightMode, Setter::kTitle, {33}},
      {1, Gate::kAlways, kCaptionScreen, Setter::kTitle, {35}},
      // key assignment
      {2, Gate::kAlways, kKeyFuncControl, Setter::kKeyFuncDescs, Run(570, 18), 500},
      {2, Gate::kAlways, kKeyAssignView, Setter::kKeyViewTip, {111}},
      {2, Gate::kAlways, kKeyAssignLayerP, Setter::kTitle, {kb_text::kBaseLayer}},
      {2, Gate::kAlways, kLightLayerP, Setter::kTitle, {kb_text::kBaseLayer}},
      {2, Gate::kAlways, kKeyAssignLayerN, Setter::kTitle, {kb_text::kFnLayer}},
      {2, Gate::kAlways, kLightLayerN, Setter::kTitle, {kb_text::kFnLayer}},
      {2, Gate::kAlways, kFnSwitch, Setter::kTitle, {98}},
      {2, Gate::kAlways, kFnSwitch2, Setter::kTitle, {99}},
      // Fn switch positions
      {3, Gate::kKeyLayoutOption, kFnSwitch, Setter::kFnSwitchRects, {}},
      // the other pages' Fn layer buttons, a pair at a time
      {4, Gate::kAlways, kCustomLightLayerP, Setter::kTitle, {kb_text::kBaseLayer}, 0, kCustomLightLayerN},
      {4,
       Gate::kAlways,
       kCustomLightModeLayerP,
       Setter::kTitle,
       {kb_text::kBaseLayer},
       0,
       kCustomLightModeLayerN},
      {4, Gate::kAlways, kMusicLayerP, Setter::kTitle, {kb_text::kBaseLayer}, 0, kMusicLayerN},
      {4, Gate::kAlways, kCustomLightLayerN, Setter::kTitle, {kb_text::kFnLayer}, 0, kCustomLightLayerP},
      {4,
       Gate::kAlways,
       kCustomLightModeLayerN,
       Setter::kTitle,
       {kb_text::kFnLayer},
       0,
       kCustomLightModeLayerP},
      {4, Gate::kAlways, kMusicLayerN, Setter::kTitle, {kb_text::kFnLayer}, 0, kMusicLayerP},
      // settings, first part
      {5, Gate::kAlways, kFnSwitchCaption, Setter::kTitle, {97}},
      {5, Gate::kAlways, kFnSwitchCombo, Setter::kComboItems, {98, 99}},
      {5, Gate::kAlways, kGameModeCaption, Setter::kTitle, {420}},
      {5, Gate::kAlways, kWinKeyCaption, Setter::kTitle, {421}},
      {5, Gate::kAlways, kResponseCaption, Setter::kTitle, {402}},
      {5, Gate::kAlways, kGameMode, Setter::kTitle, {120}},
      {5, Gate::kAlways, kBlockAltTab, Setter::kTitle, {120}},
      {5, Gate::kAlways, kBlockAltF4, Setter::kTitle, {120}},
      {5, Gate::kAlways, kBlockWin, Setter::kTitle, {120}},
      // tab items, by item id
      {6, Gate::kAlways, kTabs, Setter::kTabItems, {28, 29, 30, 31, 665, 32, 33, 35}, 1},
      // profiles
      {7, Gate::kAlways, kProfileNew, Setter::kTooltip, {100}},
      {7, Gate::kAlways, kProfileDelete, Setter::kTooltip, {101}},
      {7, Gate::kAlways, kProfileRename, Setter::kTooltip, {102}},
      {7, Gate::kAlways, kProfileImport, Setter::kTooltip, {103}},
      {7, Gate::kAlways, kProfileExport, Setter::kTooltip, {104}},
      {7, Gate::kAlways, kPresetCaption, Setter::kTitle, {105}},
      {7, Gate::kAlways, kProfileList, Setter::kRelabelA, {kDefaultProfileText}},
      // light mode list
      {8, Gate::kRgb, kLightModeList, Setter::kListRows, Run(200, 20)},
      {8,
       Gate::kSingleColor,
       kLightModeList,
       Setter::kListRows,
       {200, 201, 202, 203, 204, 206, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219}},
      // lighting captions
      {9, Gate::kAlways, kLightSwitchLabel, Setter::kTitle, {260}},
      {9, Gate::kAlways, kLightPresetLabel, Setter::kTitle, {261}},
      {9, Gate::kAlways, kLightBrightnessLabel, Setter::kTitle, {262}},
      {9, Gate::kAlways, kLightSpeedLabel, Setter::kTitle, {263}},
      {9, Gate::kAlways, kLightDirectionLabel, Setter::kTitle, {284}},
      {9, Gate::kAlways, kLightAllKeys, Setter::kTitle, {285}},
      {9, Gate::kAlways, kLightDigitKeys, Setter::kTitle, {286}},
      {9, Gate::kAlways, kLightClearKeys, Setter::kTitle, {287}},
      {9, Gate::kAlways, kLightSleepTitle, Setter::kTitle, {269}},
      {9, Gate::kAlways, kLightSleepNeverCaption, Setter::kTitle, {270}},
      {9, Gate::kAlways, kLightSleep5MinCaption, Setter::kTitle, {271}},
      {9, Gate::kAlways, kLightSleep10MinCaption, Setter::kTitle, {272}},
      {9, Gate::kAlways, kLightSleep30MinCaption, Setter::kTitle, {273}},
      // custom light effect
      {10, Gate::kCustomLight, kCustomLightNew, Setter::kTooltip, {300}},
      {10, Gate::kCustomLight, kCustomLightDelete, Setter::kTooltip, {301}},
      {10, Gate::kCustomLight, kCustomLightRename, Setter::kTooltip, {302}},
      {10, Gate::kCustomLight, kCustomLightImport, Setter::kTooltip, {303}},
      {10, Gate::kCustomLight, kCustomLightExport, Setter::kTooltip, {304}},
      {10, Gate::kCustomLight, kCustomLightEffectCaption, Setter::kTitle, {30}},
      {10,
       Gate::kCustomLight,
       kCustomLightEffectList,
       Setter::kListRows,
       {200, 203, 204, 205, 206, 207, 208, 209, 210, 211}},
      {10, Gate::kCustomLight, kCustomLightSwitchLabel, Setter::kTitle, {260}},
      {10, Gate::kCustomLight, kCustomLightPresetLabel, Setter::kTitle, {261}},
      {10, Gate::kCustomLight, kCustomLightBrightnessLabel, Setter::kTitle, {262}},
      {10, Gate::kCustomLight, kCustomLightSpeedLabel, Setter::kTitle, {263}},
      {10, Gate::kCustomLight, kCustomLightDirectionLabel, Setter::kTitle, {284}},
      {10, Gate::kCustomLight, kCustomLightAllKeys, Setter::kTitle, {285}},
      {10, Gate::kCustomLight, kCustomLightDigitKeys, Setter::kTitle, {286}},
      {10, Gate::kCustomLight, kCustomLightApplyEffect, Setter::kTitle, {360}},
      {10, Gate::kCustomLight, kCustomLightApplyColor, Setter::kTitle, {60}},
      {10, Gate::kCustomLight, kCustomLightList, Setter::kRelabelB, {kDefaultProfileText}},
      // custom light mode
      {11, Gate::kCustomLightMode, kCustomLightModeNew, Setter::kTooltip, {300}},
      {11, Gate::kCustomLightMode, kCustomLightModeDelete, Setter::kTooltip, {301}},
      {11, Gate::kCustomLightMode, kCustomLightModeRename, Setter::kTooltip, {302}},
      {11, Gate::kCustomLightMode, kCustomLightModeImport, Setter::kTooltip, {303}},
      {11, Gate::kCustomLightMode, kCustomLightModeExport, Setter::kTooltip, {304}},
      {11, Gate::kCustomLightMode, kCustomLightModePresetLabel, Setter::kTitle, {261}},
      {11, Gate::kCustomLightMode, kCustomLightModeBrightnessLabel, Setter::kTitle, {262}},
      {11, Gate::kCustomLightMode, kCustomLightModeAllKeys, Setter::kTitle, {285}},
      {11, Gate::kCustomLightMode, kCustomLightModeDigitKeys, Setter::kTitle, {286}},
      {11, Gate::kCustomLightMode, kCustomLightModeApplyColor, Setter::kTitle, {360}},
      {11, Gate::kCustomLightMode, kCustomLightModeApplyColorType, Setter::kTitle, {60}},
      {11, Gate::kCustomLightMode, kCustomLightModeList, Setter::kRelabelB, {kDefaultProfileText}},
      // macros
      {12, Gate::kMacro, kMacroListCaption, Setter::kTitle, {500}},
      {12, Gate::kMacro, kMacroInsertCaption, Setter::kTitle, {501}},
      {12, Gate::kMacro, kMacroInsertWhere, Setter::kComboItems, {502, 503}},
      {12, Gate::kMacro, kMacroKindKey, Setter::kTitle, {504}},
      {12, Gate::kMacro, kMacroKindMouse, Setter::kTitle, {505}},
      {12, Gate::kMacro, kMacroKindDelay, Setter::kTitle, {506}},
      {12, Gate::kMacro, kMacroButtonCombo, Setter::kComboItems, {507, 508, 509}},
      {12, Gate::kMacro, kMacroInsertEvent, Setter::kTitle, {510}},
      {12, Gate::kMacro, kMacroNew, Setter::kTitle, {511}},
      {12, Gate::kMacro, kMacroDelete, Setter::kTitle, {512}},
      {12, Gate::kMacro, kMacroSelect, Setter::kTitle, {54}},
      {12, Gate::kMacro, kMacroImport, Setter::kTitle, {50}},
      {12, Gate::kMacro, kMacroExport, Setter::kTitle, {53}},
      {12, Gate::kMacro, kMacroDelayRecorded, Setter::kTitle, {517}},
      {12, Gate::kMacro, kMacroDelayNone, Setter::kTitle, {518}},
      {12, Gate::kMacro, kMacroDelayFixed, Setter::kTitle, {519}},
      {12, Gate::kMacro, kMacroFixedDelayUnit, Setter::kTitle, {520}},
      {12, Gate::kMacro, kMacroStartRecording, Setter::kTitle, {521}},
      {12, Gate::kMacro, kMacroStopRecording, Setter::kTitle, {522}},
      {12, Gate::kMacro, kMacroEventsCaption, Setter::kTitle, {523}},
      {12, Gate::kMacro, kMacroSetDelay, Setter::kTooltip, {525}},
      {12, Gate::kMacro, kMacroEventUp, Setter::kTooltip, {526}},
      {12, Gate::kMacro, kMacroEventDown, Setter::kTooltip, {527}},
      {12, Gate::kMacro, kMacroEventDelete, Setter::kTooltip, {512}},
      {12, Gate::kMacro, kMacroApply, Setter::kTitle, {524}},
      {12, Gate::kMacro, kMacroList, Setter::kRelabelC, {kNewMacroText}},
      // settings, second part
      {13, Gate::kAlways, kLanguageCaption, Setter::kTitle, {400}},
      {13, Gate::kAlways, kAutoStart, Setter::kTitle, {401}},
      {13, Gate::kAlways, kResetKeysAndLighting, Setter::kTitle, {410}},
      {13, Gate::kAlways, kFactoryReset, Setter::kTitle, {411}},
      {13, Gate::kAlways, kUpdateButton, Setter::kTitle, {600}},
      // music
      {14, Gate::kMusic, kMusicAdd, Setter::kTooltip, {57}},
      {14, Gate::kMusic, kMusicDelete, Setter::kTooltip, {51}},
      {14, Gate::kMusic, kMusicRename, Setter::kTooltip, {58}},
      {14, Gate::kMusic, kMusicDeviceCaption, Setter::kTitle, {660}},
      {14, Gate::kMusic, kMusicForeCaption, Setter::kTitle, {661}},
      {14,
       Gate::kMusicRgb,
       kMusicFore,
       Setter::kComboItems,
       {679, 685, 686, 687, 688, 671, 672, 673, 674, 677, 675}},
      {14, Gate::kMusicSingleColor, kMusicFore, Setter::kComboItems, {671}},
      {14, Gate::kMusic, kMusicAmplitudeCaption, Setter::kTitle, {667}},
      {14, Gate::kMusic, kMusicBackCaption, Setter::kTitle, {662}},
      {14,
       Gate::kMusic,
       kMusicBack,
       Setter::kComboItems,
       {670, 671, 672, 673, 674, 677, 675, 679, 685, 686, 687, 688}},
      {14, Gate::kMusic, kMusicBrightnessCaption, Setter::kTitle, {663}},
      {14, Gate::kMusic, kMusicNoSound, Setter::kTitle, {689}},
      {14, Gate::kMusic, kMusicModeList, Setter::kRelabelD, {kDefaultProfileText}},
      // screen
      {15, Gate::kAlways, kScreenSlotList, Setter::kTitle, {866}},
      {15, Gate::kAlways, kScreenSlotCaption, Setter::kTitle, {801}},
      {15, Gate::kAlways, kScreenSlotHelp, Setter::kTitle, {802}},
      {15, Gate::kAlways, kScreenNewSlot, Setter::kTitle, {803}},
      {15, Gate::kAlways, kScreenImportGif, Setter::kTitle, {804}},
      {15, Gate::kAlways, kScreenDeleteSlot, Setter::kTitle, {805}},
      {15, Gate::kAlways, kScreenEditorCaption, Setter::kTitle, {806}},
      {15, Gate::kAlways, kScreenGridCheck, Setter::kTitle, {862}},
      {15, Gate::kAlways, kScreenEditorHelp, Setter::kJoinedTitle, {850, 851, 852}},
      {15, Gate::kAlways, kScreenPreviewTab, Setter::kTitle, {808}},
      {15, Gate::kAlways, kScreenEditTab, Setter::kTitle, {809}},
      {15, Gate::kAlways, kScreenFrameCaption, Setter::kTitle, {810}},
      {15, Gate::kAlways, kScreenTextEdit, Setter::kEditTip, {811}},
      {15, Gate::kAlways, kScreenAddText, Setter::kTooltip, {813}},
      {15, Gate::kAlways, kScreenAddPicture, Setter::kTooltip, {814}},
      {15, Gate::kAlways, kScreenCopyFrame, Setter::kTooltip, {815}},
      {15, Gate::kAlways, kScreenUndo, Setter::kTooltip, {885}},
      {15, Gate::kAlways, kScreenPen, Setter::kTooltip, {816}},
      {15, Gate::kAlways, kScreenEraser, Setter::kTooltip, {817}},
      {15, Gate::kAlways, kScreenDeleteFrame, Setter::kTooltip, {818}},
      {15, Gate::kAlways, kScreenColorCaption, Setter::kTitle, {812}},
      {15, Gate::kAlways, kScreenSaveFrames, Setter::kTitle, {819}},
      {15, Gate::kAlways, kScreenExportGif, Setter::kTitle, {820}},
      {15, Gate::kAlways, kScreenDownload, Setter::kTitle, {821}},
      {15, Gate::kAlways, kScreenFontSizeCaption, Setter::kTitle, {860}},
      {15, Gate::kAlways, kScreenApplySlot, Setter::kTitle, {827}},
      {15, Gate::kAlways, kScreenSlotSent, Setter::kTitle, {868}},
  };
  // Every call returns the same vector.
  return rows;
}

// Any nonzero flag counts as present.
bool GateOpen(const KeyboardDlg& dlg, Gate gate) {
  switch (gate) {
    case Gate::kAlways:
      return true;
    case Gate::kMacro:
      return dlg.m_hasMacro != 0;
    case Gate::kCustomLight:
      return dlg.m_hasCustomLight != 0;
    case Gate::kCustomLightMode:
      return dlg.m_hasCustomLightMode != 0;
    case Gate::kMusic:
      return dlg.m_hasMusic != 0;
    case Gate::kRgb:
      return dlg.m_isRgb != 0;
    case Gate::kSingleColor:
      return dlg.m_isRgb == 0;
    case Gate::kMusicRgb:
      return dlg.m_hasMusic != 0 && dlg.m_isRgb != 0;
    case Gate::kMusicSingleColor:
      return dlg.m_hasMusic != 0 && dlg.m_isRgb == 0;
    case Gate::kKeyLayoutOption:
      return dlg.m_keyLayoutOption != 0;
  }
  // Reached only for a value outside the enumerators; such a row never applies.
  return false;
}

using NameRule = std::wstring (*)(const std::wstring&, int, const std::wstring&);

// Relabels the rows of a list by a default-name rule. A row is written back only while it still
// holds the text that was read, and the row count is read again at each step, so a list that the
// worker empties or refills meanwhile keeps its new rows.
void Relabel(QelListBox& list, NameRule rule, int replacementText) {
  // The replacement text and the language are read once before the loop, so every row in one pass
  // uses the same language even if g_languageId changes meanwhile.
  const std::wstring replacement = KbText(replacementText);
  const int language = g_languageId.load();
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const std::wstring text = list.GetItemText(row);
    // The rule gets the row's text, the language id and the replacement, and returns the new
    // label; ModifyItemStringIf compares the row against text before writing.
    list.ModifyItemStringIf(row, text, rule(text, language, replacement));
  }
}

// The Fn switch buttons take the width their texts need in the language.
void PlaceFnSwitches(const KeyboardDlg& dlg) {
  // Both rectangles come from the client width and the language; each button is moved only if it
  // exists.
  const auto [fn, fn2] = FnSwitchRects(dlg.GetClientRect().right, g_languageId.load());
  if (MControl* c = dlg.GetControl(kb_ids::kFnSwitch)) c->SetRect(fn);
  if (MControl* c = dlg.GetControl(kb_ids::kFnSwitch2)) c->SetRect(fn2);
}

// Gives one row its texts; a control that is missing or of another kind is left alone, and so
// are items and rows the control does not have.
void ApplyRow(KeyboardDlg& dlg, const TextRow& row) {
  // A closed gate returns before any control is looked up.
  if (!GateOpen(dlg, row.gate)) return;
  // A partner, when set, must exist too. For example, if kCustomLightLayerN is absent,
  // kCustomLightLayerP keeps its old title.
  if (row.partner && !dlg.GetControl(row.partner)) return;
  // These two setters are handled before row.id is looked up, because the Fn placement and the
  // music relabel find their own controls.
  if (row.setter == Setter::kFnSwitchRects) return PlaceFnSwitches(dlg);
  if (row.setter == Setter::kRelabelD) return dlg.RelabelDefaultProfileNames();
  MControl* control = dlg.GetControl(row.id);
  // A missing control, such as one on a page that was not built, leaves the row unapplied.
  if (!control) return;
  const int count = static_cast<int>(row.texts.size());
  switch (row.setter) {
    case Setter::kTitle:
      // A title row on a control that does not cast to MControlFont does nothing.
      if (auto* text = dynamic_cast<MControlFont*>(control)) text->SetTitle(KbText(row.texts.front()));
      break;
    case Setter::kTooltip:
      control->SetTooltip(KbText(row.texts.front()));
      break;
    case Setter::kComboItems:
      // The loop is bounded by both the text count and the combo's item count. For example, an
      // 11-text row on a combo with 4 items sets items 0 to 3 only.
      if (auto* combo = dynamic_cast<MComboBox*>(control))
        for (int i = 0; i < count && row.first + i < combo->GetCount(); ++i)
          combo->SetItemText(row.first + i, KbText(row.texts[i]));
      break;
    case Setter::kListRows:
      // List rows use the same bound; a 20-text row on a list of 18 rows stops at row 17.
      if (auto* list = dynamic_cast<QelListBox*>(control))
        for (int i = 0; i < count && row.first + i < list->GetItemCount(); ++i)
          list->ModifyItemString(row.first + i, KbText(row.texts[i]));
      break;
    case Setter::kTabItems:
      if (auto* tabs = dynamic_cast<MTabCtrl*>(control))
        for (int i = 0; i < count; ++i) tabs->SetItemText(row.first + i, KbText(row.texts[i]));
      break;
    case Setter::kKeyFuncDescs:
      if (auto* chooser = dynamic_cast<KeyFuncControl*>(control)) {
        // With first = 500, the key chooser's values 500 to 517 get texts 570 to 587. The group
        // headings then come from kKeyChooserHeadings, and one UpdateControl redraws after all the
        // changes.
        for (int i = 0; i < count; ++i) chooser->SetItemDesc(row.first + i, KbText(row.texts[i]));
        for (std::size_t group = 0; group < std::size(kKeyChooserHeadings); ++group)
          chooser->SetGroupHeading(group, KbText(kKeyChooserHeadings[group]));
        chooser->UpdateControl();
      }
      break;
    case Setter::kKeyViewTip:
      if (auto* view = dynamic_cast<KeyboardCtrl*>(control)) view->SetTipInfo(KbText(row.texts.front()));
      break;
    case Setter::kEditTip:
      if (auto* edit = dynamic_cast<MEdit*>(control)) edit->SetTipInfo(KbText(row.texts.front()));
      break;
    case Setter::kJoinedTitle:
      if (auto* text = dynamic_cast<MControlFont*>(control)) {
        std::wstring joined;
        // The texts are separated by line breaks, with none before the first or after the last:
        // three texts give "a\nb\nc".
        for (int i = 0; i < count; ++i) joined += (i ? L"\n" : L"") + KbText(row.texts[i]);
        text->SetTitle(joined);
      }
      break;
    case Setter::kRelabelA:
      if (auto* list = dynamic_cast<QelListBox*>(control))
        Relabel(*list, DefaultNameRuleA, row.texts.front());
      break;
    case Setter::kRelabelB:
      if (auto* list = dynamic_cast<QelListBox*>(control))
        Relabel(*list, DefaultNameRuleB, row.texts.front());
      break;
    case Setter::kRelabelC:
      if (auto* list = dynamic_cast<QelListBox*>(control))
        Relabel(*list, DefaultNameRuleC, row.texts.front());
      break;
    // Both setters return earlier in the function; listing them keeps the switch over every
    // enumerator.
    case Setter::kFnSwitchRects:
    case Setter::kRelabelD:
      break;
  }
}

}  // namespace

// Concatenates every row's text ids in table order, with repeats kept and gates ignored; rows with
// no texts add nothing.
std::vector<int> kb_frame::LanguageTextIds() {
  std::vector<int> ids;
  for (const TextRow& row : LanguageTable()) ids.insert(ids.end(), row.texts.begin(), row.texts.end());
  return ids;
}

// Applies each row in table order; gates, partners and missing controls decide which rows take
// effect.
void KeyboardDlg::ApplyLanguage() {
  for (const TextRow& row : LanguageTable()) ApplyRow(*this, row);
}

// Works on kMusicModeList only, and does nothing if that list box is absent.
void KeyboardDlg::RelabelDefaultProfileNames() {
  if (auto* list = GetControlAs<QelListBox>(kb_ids::kMusicModeList))
    Relabel(*list, DefaultNameRuleD, kDefaultProfileText);
}
