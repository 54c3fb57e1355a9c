// The key assignment page (tab 1): the keyboard view of the current key profile in the chosen Fn
// layer, the function chooser, the key menu, the layer buttons and the Fn switch. Every change is
// stored at once and both layers are queued for the keyboard (task 4).
#include "keyboard/KeyAssignPage.h"

#include <set>

#include "common/process_control.h"
#include "device/KeyCodes.h"
#include "device/KeyMap.h"
#include "keyboard/CustomKeyDlg.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "zuvi/key_func_control.h"
#include "zuvi/keyboard_ctrl.h"
#include "zuvi/list_box.h"
#include "zuvi/menu.h"

using namespace kb_ids;

using page_controls::Box;
using page_controls::Check;
using page_controls::Enable;
using page_controls::Place;

namespace {

// Text ids passed to KbText for the message shown when a key is barred in the Fn layer, and for
// its title.
constexpr int kFnBarredMessage = 155;
constexpr int kCustomKeyText = 162;
constexpr int kFnKeyUsage = 175;  // the Fn key: its function holds in both layers

// clang-format off
constexpr page_controls::ControlSpec kControls[] = {
    {.id = kProfilePanel, .className = L"CArea", .area = true},
    {.id = kProfileNew, .className = L"CImageButton", .image = L"imgbtn_add.png", .imageStates = 4, .tooltip = 100, .label = L"+", .centred = true},
    {.id = kProfileDelete, .className = L"CImageButton", .image = L"imgbtn_del.png", .imageStates = 4, .tooltip = 101, .label = L"\u2212", .centred = true},
    {.id = kProfileRename, .className = L"CImageButton", .image = L"imgbtn_edit.png", .imageStates = 4, .tooltip = 102, .label = L"\u270E", .centred = true},
    {.id = kProfileImport, .className = L"CImageButton", .image = L"imgbtn_import.png", .imageStates = 4, .tooltip = 103, .label = L"\u2193", .centred = true},
    {.id = kProfileExport, .className = L"CImageButton", .image = L"imgbtn_export.png", .imageStates = 4, .tooltip = 104, .label = L"\u2191", .centred = true},
    {.id = kProfileListFrame, .className = L"CArea", .area = true},
    {.id = kProfileList, .className = L"QelListBox", .image = L"img_edit.png"},
    {.id = kPresetCaption, .className = L"MText", .area = true, .text = 105},
    {.id = kPresetListFrame, .className = L"CArea", .area = true},
    {.id = kPresetList, .className = L"QelListBox"},
};
// clang-format on

// After the keyboard view 70, which the page makes in between.
// clang-format off
constexpr page_controls::ControlSpec kControlsAfterView[] = {
    {.id = kKeyFuncControl, .className = L"KeyFuncControl", .image = L"icon//icon_menu.png"},
    {.id = kKeyAssignLayerP, .className = L"MButton", .image = L"img_btn_layer_p.png", .imageStates = 4, .text = kb_text::kBaseLayer},
    {.id = kKeyAssignLayerN, .className = L"MButton", .image = L"img_btn_layer_n.png", .imageStates = 4, .text = kb_text::kFnLayer},
    {.id = kFnSwitch, .className = L"KeyLayerButton", .text = 98, .group = L"FN_SWITCH"},
    {.id = kFnSwitch2, .className = L"KeyLayerButton", .text = 99, .group = L"FN_SWITCH"},
};
// clang-format on

// The layer button pairs of every page that has one; the pressed one of each pair shows it.
constexpr std::pair<int, int> kLayerButtonPairs[] = {{kKeyAssignLayerP, kKeyAssignLayerN},
                                                     {kLightLayerP, kLightLayerN},
                                                     {kCustomLightLayerP, kCustomLightLayerN},
                                                     {kCustomLightModeLayerP, kCustomLightModeLayerN},
                                                     {kMusicLayerP, kMusicLayerN}};

// Callers check for null before use, so a page without its view or chooser is skipped quietly.
KeyboardCtrl* View(const KeyboardDlg& dlg) { return dlg.GetKeyView(kb_ids::kKeyAssignView); }
KeyFuncControl* Chooser(const KeyboardDlg& dlg) {
  return dlg.GetControlAs<KeyFuncControl>(kb_ids::kKeyFuncControl);
}

// The data 0, 0, 0 is what the page ticks to show no function ticked in the chooser.
void ClearChooserCheck(const KeyboardDlg& dlg) {
  if (KeyFuncControl* chooser = Chooser(dlg)) chooser->SetItemCheckByItemData(0, 0, 0);
}

}  // namespace

// Returns the text id of a key tip heading, or 0 for types with no heading; callers treat 0 as "no
// tip". Mouse, Media and Shortcut map to 124, 125 and 126, and Program to ProfileSwitch map to 127
// upward, by their distance from the first type of each run.
int KeyTipHeadingText(int type) {
  switch (type) {
    case KeyFuncDisabled:
      return 120;
    case KeyFuncKey:
    case KeyFuncSpecial:
    case KeyFuncKeySequence:
      return 121;
    case KeyFuncMacro:
      return 122;
    case KeyFuncMouse:
    case KeyFuncMedia:
    case KeyFuncShortcut:
      return 124 + (type - KeyFuncMouse);
    case KeyFuncProgram:
    case KeyFuncWebAddress:
    case KeyFuncText:
    case KeyFuncProfileSwitch:
      return 127 + (type - KeyFuncProgram);
    default:
      return 0;
  }
}

// Splits the Fn switch strip at a point that depends on the language. For right = 1000 in English
// the split is 870, giving {760,80,870,110} and {870,80,940,110}. For Simplified or Traditional
// Chinese it is 850, so the first button is wider.
std::pair<RECT, RECT> FnSwitchRects(int right, int languageId) {
  constexpr int kChineseSimplified = 0x804;
  constexpr int kChineseTraditional = 0x404;
  const int split =
      languageId == kChineseSimplified || languageId == kChineseTraditional ? right - 150 : right - 130;
  return {RECT{right - 240, 80, split, 110}, RECT{split, 80, right - 60, 110}};
}

std::vector<KeyFuncGroup> KeyChooserGroups() {
  KeyFuncGroup keys{KbText(kKeyChooserHeadings[0]), {}};
  // HID usages 4 to 230 cover the keyboard page; only usages with a name become items of kind 1.
  for (int usage = 4; usage <= 230; ++usage) {
    std::wstring name;
    HidUsageToKeyName(name, usage);
    if (!name.empty()) keys.items.push_back(KeyFuncItem{1, usage, 0, 0, name});
  }
  KeyFuncGroup functions{KbText(kKeyChooserHeadings[1]), {}};
  // Special functions 500 to 517 are items of kind 2, labelled by text ids 570 to 587.
  // OnKeyFuncControlNotify tells them from keys by the value 500.
  for (int code = 500; code <= 517; ++code)
    functions.items.push_back(KeyFuncItem{2, code, 0, 0, KbText(code + 70)});
  return {std::move(keys), std::move(functions)};
}

// The order matters: the controls before the view, then the view, then the controls after it. This
// keeps each id with its place among the page's children.
void KeyboardDlg::CreateKeyAssignPage() {
  MControl* page = GetControl(kb_ids::kPageKeyAssign);
  page_controls::CreatePageControls(*this, page, kControls);
  AddKeyView(kb_ids::kKeyAssignView, page);
  page_controls::CreatePageControls(*this, page, kControlsAfterView);
  if (auto* profiles = GetControlAs<QelListBox>(kb_ids::kProfileList)) profiles->SetCurSel(0);
  for (int id : {kb_ids::kFnSwitch, kb_ids::kFnSwitch2}) {
    if (auto* fn = GetControlAs<KeyLayerButton>(id)) {
      fn->SetFont(L"", 10, true);  // fits the narrower of the two in either language
      fn->SetAlignment(1);
    }
  }
  // The first Fn switch starts ticked; StoreFnSwitch moves the tick later.
  Check(*this, kb_ids::kFnSwitch);
  if (KeyboardCtrl* view = View(*this)) {
    view->SetKeyboardType(2);
    view->SetKeyboardCtrlMode(101);
    view->SetTipInfo(KbText(111));
    view->SetKeyBackgroundColor(0);
  }
  if (KeyFuncControl* chooser = Chooser(*this)) chooser->InitItemInfo(KeyChooserGroups());
}

void KeyboardDlg::LayoutKeyAssignPage(const RECT& client) {
  // Window client coordinates; R and B are the right and bottom of the client area.
  const int top = 50;
  const int r = client.right;
  const int b = client.bottom;
  auto at = [&](int id, int left, int t, int right, int bottom) {
    Place(*this, id, Box(left, t, right, bottom));
  };
  at(kProfilePanel, 71, 60, 290, b - 1);
  // The five buttons are New to Export, with consecutive ids, 35 pixels apart: New at 101-131,
  // Export at 241-271.
  for (int i = 0; i < 5; ++i) at(kProfileNew + i, 101 + 35 * i, 70, 131 + 35 * i, 90);
  if (m_keyAssignOption == 0) {
    at(kProfileListFrame, 71, 100, 290, b - 1);
    at(kProfileList, 71, 100, 290, b - 1);
  } else {
    // With presets shown, the left column is split at m. For b = 650, m = 300: profiles from 100
    // to 300, then the preset caption and the preset list below.
    const int m = (b - top) / 2;
    at(kProfileListFrame, 81, 100, 280, m);
    at(kProfileList, 81, 105, 280, m - 5);
    at(kPresetCaption, 71, m, 290, m + 30);
    at(kPresetListFrame, 81, m + 30, 280, b - 1);
    at(kPresetList, 81, m + 35, 280, b - 5);
  }
  if (m_keyLayoutOption) {
    // c centres the layer pair in the client width. For r = 1225, c = 300, so P lies at 600-700
    // and N at 730-830.
    const int c = (r - 65 - 560) / 2;
    at(kKeyAssignLayerP, c + 300, 80, c + 400, 110);
    at(kKeyAssignLayerN, c + 430, 80, c + 530, 110);
    const auto [fn, fn2] = FnSwitchRects(r, g_languageId.load());
    Place(*this, kb_ids::kFnSwitch, fn);
    Place(*this, kb_ids::kFnSwitch2, fn2);
  }
  at(kb_ids::kKeyAssignView, 310, 110, r - 20, b - 300);
  at(kb_ids::kKeyFuncControl, 348, b - 290, r - 1, b - 1);
}

// Rebuilds every tick and tip of the view from the stored rows of the current profile and layer.
// It holds m_keyAssignLock against a preset being loaded at the same time.
void KeyboardDlg::RefreshKeyAssign(int keyProfileId) {
  KeyboardCtrl* view = View(*this);
  if (!view) return;
  std::lock_guard guard(m_keyAssignLock);
  // A preset shown before has replaced the key labels, so the layout keys are loaded back first.
  if (m_presetShown) {
    LoadKeyboardLayoutKeys();
    m_presetShown = false;
  }
  ClearChooserCheck(*this);
  const int layer = m_fnLayer.load();
  std::map<int, KeyboardCtrl::KeyMark> marks;
  std::vector<KeyDataRow*> rows;
  m_configDB.GetLayerKeyData(keyProfileId, layer, rows);
  for (const KeyDataRow* row : rows) {
    if (row->macrotype == KeyFuncNone) continue;  // the key keeps its default function
    KeyboardCtrl::KeyMark& mark = marks[row->keyvalue];
    mark.checked = true;
    if (const int heading = KeyTipHeadingText(row->macrotype)) {
      mark.tipHeading = KbText(heading);
      // A disabled key gets only the heading; its description "disable" is not shown.
      if (row->macrotype != KeyFuncDisabled) mark.tipText = row->macrodesc;
    }
  }
  // The marks hold copies of the texts, so the rows can be freed before the marks are applied.
  FreeRows(rows);
  // In the Fn layer, the keys the layout bars there are greyed even if they have a row.
  if (layer == 1) {
    const std::shared_ptr<const KeyLayoutMaps> maps = GetLayoutMaps();
    for (const KeyItem& item : view->GetKeyItems())
      if (maps->fnLayerDisabled.count(item.code)) marks[item.code].disabled = true;
  }
  view->SetKeyMarks(marks);
  view->UpdateControl();
}

void KeyboardDlg::RefreshKeyAssignPreset(int keyProfileId) {
  KeyboardCtrl* view = View(*this);
  if (!view) return;
  std::lock_guard guard(m_keyAssignLock);
  // The chooser is disabled while a preset is shown. m_presetShown makes the next RefreshKeyAssign
  // reload the layout labels.
  Enable(*this, kb_ids::kKeyFuncControl, false);
  m_presetShown = true;
  ClearChooserCheck(*this);
  LoadKeyboardLayoutKeys();
  std::vector<KeyDataRow*> rows;
  m_configDB.GetLayerKeyData(keyProfileId, m_fnLayer.load(), rows);
  for (const KeyDataRow* row : rows) {
    view->SetKeyDesc(row->keyvalue, row->macrodesc);
    view->SetTipKey(row->keyvalue, L"Keyboard", row->macrodesc);
  }
  FreeRows(rows);
  view->UpdateControl();
}

// Returns true, clears the selection and tells the user when the selected key is barred in the Fn
// layer. In the base layer, or with no key selected, it lets the action go on.
bool KeyboardDlg::RefuseFnLayerKey() {
  const int key = m_selectedKey;
  if (m_fnLayer.load() != 1 || key <= 0 || GetLayoutMaps()->fnLayerDisabled.count(key) == 0) return false;
  m_selectedKey = 0;
  ShowMessageBox(m_hwndMain, KbText(kFnBarredMessage), KbText(kCustomKeyText), 0);
  return true;
}

int KeyboardDlg::OnKeyboardCtrlNotify(int code) {
  ClearChooserCheck(*this);
  KeyboardCtrl* view = View(*this);
  // Only codes NOTIFY_CLICK and 5 select a key; any other notification just clears the chooser
  // tick.
  if (!view || (code != NOTIFY_CLICK && code != 5)) return 0;
  m_selectedKey = view->GetCurrentKey();
  if (RefuseFnLayerKey()) return 0;
  const int key = m_selectedKey;
  KeyDataRow row;
  // Only key and special rows have a chooser entry to tick; other types leave the chooser
  // unticked.
  if (key > 0 && m_configDB.GetKeyData(m_keyProfileId.load(), m_fnLayer.load(), key, &row) &&
      (row.macrotype == KeyFuncKey || row.macrotype == KeyFuncSpecial)) {
    if (KeyFuncControl* chooser = Chooser(*this))
      chooser->SetItemCheckByItemData(row.macrovalue, row.macro2value, row.macro3value);
  }
  // The menu's entries act on the key picked; without one the custom key dialog would store a
  // row for no key.
  if (code == 5 && key > 0) {
    // The entries 606, 607 and 608 are the ones OnKeyFunctionCommand handles.
    MenuWnd menu(GetSafeHwnd(), WM_KEYFUNC_MENU_COMMAND);
    menu.AddMenu(606, KbText(160));
    menu.AddMenu(607, KbText(161));
    menu.AddMenu(608, KbText(kCustomKeyText));
    menu.TrackPopup();
  }
  return 1;
}

int KeyboardDlg::OnKeyFuncControlNotify() {
  if (RefuseFnLayerKey()) return 0;
  KeyFuncControl* chooser = Chooser(*this);
  int kind = 0;
  KeyDataRow row;
  if (!chooser ||
      !chooser->GetCurItemData(&kind, &row.macrovalue, &row.macro2value, &row.macro3value, &row.macrodesc))
    return 0;
  // Values below 500 are HID key usages; 500 and above are the special codes from
  // KeyChooserGroups.
  row.macrotype = row.macrovalue < 500 ? KeyFuncKey : KeyFuncSpecial;
  SetKeyValue(row);
  return 1;
}

int KeyboardDlg::OnKeyFunctionCommand(WPARAM, int menuId) {
  switch (menuId) {
    case 606: {
      KeyDataRow row;
      // A row of type KeyFuncNone gives the key back its default function.
      row.macrotype = KeyFuncNone;
      SetKeyValue(row);
      break;
    }
    case 607: {
      KeyDataRow row;
      row.macrotype = KeyFuncDisabled;
      row.macrovalue = 1;
      row.macrodesc = L"disable";
      SetKeyValue(row);
      break;
    }
    case 608:
      RunCustomKeyDialog();
      break;
    default:
      break;
  }
  return 1;
}

// Opens the custom key dialog modally for the selected key. Afterwards the view is refreshed and
// the key map queued whether the user chose OK or Close, because the dialog stores through its own
// connection. m_services.makeCustomKeyDialog can replace the dialog.
void KeyboardDlg::RunCustomKeyDialog() {
  // The blocker holds the Windows keys while it runs; the dialog captures them itself.
  KillBlocker();
  const CustomKeyDialogArgs args{m_selectedKey, m_keyProfileId.load(), m_fnLayer.load(), m_deviceIndex.load(),
                                 m_identify};
  std::unique_ptr<MDialog> dialog = m_services.makeCustomKeyDialog ? m_services.makeCustomKeyDialog(args)
                                                                   : std::make_unique<CustomKeyDlg>(args);
  constexpr std::uint32_t kStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (dialog && dialog->Create(GetSafeHwnd(), L"CustomKeyDlg", kStyle, 0, RECT{0, 0, 720, 360})) {
    dialog->CenterWindow();
    dialog->ShowModal(SW_SHOW);
  } else {
    KeyboardLog("key assignment: the custom key dialog could not be opened");
  }
  RefreshKeyAssign(m_keyProfileId.load());
  PostTask(TaskSendKeyMap);
  // The dialog may have started its own blocker, so it is stopped again before the dialog is
  // destroyed.
  KillBlocker();
  if (dialog) dialog->DestroyWindow();
}

// A killProcess service, when set, takes the place of the real process kill.
void KeyboardDlg::KillBlocker() {
  if (m_services.killProcess)
    m_services.killProcess(kBlockerProcessName);
  else
    KillProcessByName(kBlockerProcessName);
}

// Fills profile, key and layer into the row, stores it, and updates the view and chooser from the
// result. A negative selected key, the "none" state, stores nothing.
void KeyboardDlg::SetKeyValue(KeyDataRow row) {
  const int key = m_selectedKey;
  if (key < 0) return;
  row.profile = m_keyProfileId.load();
  row.keyvalue = key;
  row.fnlayer = m_fnLayer.load();
  std::vector<KeyDataRow> rows{row};
  // For the Fn key in layer 0, a second row with layer 1 is added, and the reverse.
  if (row.macrotype == KeyFuncKey && row.macrovalue == kFnKeyUsage) {
    // The Fn key works on both layers: its row for the other layer goes in the same transaction.
    KeyDataRow other = row;
    other.fnlayer = row.fnlayer == 0 ? 1 : 0;
    rows.push_back(other);
  }
  std::vector<int> results;
  // A negative result is a failed store; the page then shows what the store holds instead of the
  // change.
  if (!SavedOrTold(m_configDB.SetKeyDataList(rows, &results) >= 0, "key assignment: store")) {
    ShowStoredKeyFunction(key);
    return;
  }
  // Only the first result, for the row of the current layer, decides what the view shows.
  const int stored = results.front();
  KeyboardCtrl* view = View(*this);
  KeyFuncControl* chooser = Chooser(*this);
  if (stored > 0) {
    if (view) {
      view->SetKeyCheck(key, true);
      // A heading of 0 gives an empty tip title, and a disabled key gets no description.
      const int heading = KeyTipHeadingText(row.macrotype);
      view->SetTipKey(key, heading ? KbText(heading) : std::wstring(),
                      heading && row.macrotype != KeyFuncDisabled ? row.macrodesc : std::wstring());
      view->UpdateControl();
    }
    if (chooser && (row.macrotype == KeyFuncKey || row.macrotype == KeyFuncSpecial))
      chooser->SetItemCheckByItemData(row.macrovalue, row.macro2value, row.macro3value);
  } else {
    // Nothing is stored for the key (also a cleared key): it shows its default function again.
    m_selectedKey = -1;
    if (view) {
      view->SetCurrentKey(-1);
      view->SetTipKey(key, L"", L"");
      view->SetKeyCheck(key, false);
      view->UpdateControl();
    }
    if (chooser) chooser->SetItemCheckByItemData(0, 0, 0);
  }
  // The key map is queued after a cleared key too, so the keyboard drops the old function.
  PostTask(TaskSendKeyMap);
}

// Reloads the whole view and re-ticks the chooser for the key, so a failed change is not left on
// screen.
void KeyboardDlg::ShowStoredKeyFunction(int key) {
  RefreshKeyAssign(m_keyProfileId.load());
  KeyDataRow row;
  if (m_configDB.GetKeyData(m_keyProfileId.load(), m_fnLayer.load(), key, &row) &&
      (row.macrotype == KeyFuncKey || row.macrotype == KeyFuncSpecial))
    if (KeyFuncControl* chooser = Chooser(*this))
      chooser->SetItemCheckByItemData(row.macrovalue, row.macro2value, row.macro3value);
}

int KeyboardDlg::OnLayerButtonP() { return SelectFnLayer(0); }
int KeyboardDlg::OnLayerButtonN() { return SelectFnLayer(1); }

// The layer is stored first, because RefreshKeyAssign reads it. The pressed image goes on the
// selected button of every page's pair, so all pages agree; missing pages are skipped.
int KeyboardDlg::SelectFnLayer(int layer) {
  m_fnLayer.store(layer);
  for (const auto& [first, second] : kLayerButtonPairs) {
    MControl* base = GetControl(first);
    MControl* fn = GetControl(second);
    if (!base || !fn) continue;
    base->SetImage(layer == 0 ? L"img_btn_layer_p.png" : L"img_btn_layer_n.png", 4);
    fn->SetImage(layer == 1 ? L"img_btn_layer_p.png" : L"img_btn_layer_n.png", 4);
  }
  RefreshKeyAssign(m_keyProfileId.load());
  PostTask(TaskSendKeyMap);
  return 1;
}

int KeyboardDlg::OnFnSwitch() { return StoreFnSwitch(0); }
int KeyboardDlg::OnFnSwitch2() { return StoreFnSwitch(1); }

// Stores the Fn switch setting, with 0 for the first button and 1 for the second. If storing
// fails, the stored value is read back: "1" gives 1, anything else, or nothing, gives 0. Only a
// stored change is sent to the keyboard.
int KeyboardDlg::StoreFnSwitch(int value) {
  const bool saved =
      SavedOrTold(m_configDB.SetConfigValue(m_profile, L"fn_switchfunction", std::to_wstring(value)),
                  "key assignment: Fn switch");
  if (!saved) {
    std::wstring stored;
    m_configDB.GetConfigValue(m_profile, L"fn_switchfunction", &stored);
    value = stored == L"1" ? 1 : 0;
  }
  // The other button is unticked before the chosen one is ticked, leaving exactly one ticked.
  Check(*this, value == 0 ? kb_ids::kFnSwitch2 : kb_ids::kFnSwitch, false);
  Check(*this, value == 0 ? kb_ids::kFnSwitch : kb_ids::kFnSwitch2, true);
  if (saved) PostTask(TaskSendSystemSettings);
  return 1;
}

std::span<const page_routes::Route> page_routes::KeyAssignRoutes() {
  // Static, so the returned span stays valid after the call.
  static constexpr Route kRoutes[] = {
      Notify(kProfileList, &D::OnProfileListNotify),
      Notify(kPresetList, &D::OnPresetListNotify),
      Notify(kKeyAssignView, &D::OnKeyboardCtrlNotify),
      Notify(kKeyFuncControl, &D::OnKeyFuncControlNotify),
      Click(kProfileNew, &D::NewProfile),
      Click(kProfileDelete, &D::DeleteProfile),
      Click(kProfileRename, [](D& dlg, int) { return RenameRow(dlg, kProfileList); }),
      Click(kProfileImport, &D::ImportProfile),
      Click(kProfileExport, &D::ExportProfile),
      Click(kKeyAssignLayerP, &D::OnLayerButtonP),
      Click(kKeyAssignLayerN, &D::OnLayerButtonN),
      Click(kFnSwitch, &D::OnFnSwitch),
      Click(kFnSwitch2, &D::OnFnSwitch2),
  };
  return kRoutes;
}
