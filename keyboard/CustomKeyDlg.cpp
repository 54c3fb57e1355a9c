/*
 * Dialog that assigns a function to one key of a keyboard profile. The type combo selects which
 * value controls are visible through SelectFunctionType, which also clears every captured key.
 * Keys are captured in three ways: raw input records (ShowKeyDescription), Windows-key messages
 * (OnWinKey), and captured key messages (OnCaptureKey). The m_captureMode and m_captureActive
 * flags, set when an edit field gains focus, decide which field a key lands in. On Apply, OnOK
 * copies the dialog state into a CustomKeyState, BuildCustomKeyRow turns it into rows, and the
 * store writes them in one transaction.
 */
#include "keyboard/CustomKeyDlg.h"

#include <filesystem>

#include "common/folders.h"
#include "common/lang_text.h"
#include "common/process_control.h"
#include "common/strings.h"
#include "device/KeyMap.h"
#include "keyboard/DefaultNames.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/RawInput.h"
#include "platform/qt/dialogs.h"
#include "shell/window_messages.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"
#include "zuvi/static_controls.h"

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr int kWindowsLeft = 0x5B;
constexpr int kWindowsRight = 0x5C;
// Text id shown as the key field's tip, only for the plain key type.
constexpr int kPressKeyText = 165;  // the key field's hint while it is empty

// A combo entry: `textId` is looked up with KbText for the shown text, and `data` becomes the item
// data read back with GetCurData.
struct ListItem {
  int textId;
  int data;
};

// The type combo lists these in this order, so index 0, which OnInitDialog selects, is KeyFuncKey.
constexpr ListItem kTypes[] = {{121, KeyFuncKey},     {131, KeyFuncKeySequence}, {122, KeyFuncMacro},
                               {124, KeyFuncMouse},   {125, KeyFuncMedia},       {126, KeyFuncShortcut},
                               {127, KeyFuncProgram}, {128, KeyFuncWebAddress},  {129, KeyFuncText}};
constexpr ListItem kMouse[] = {{170, 1}, {172, 2}, {173, 3}, {174, 4},
                               {175, 5}, {176, 6}, {177, 7}, {178, 8}};
constexpr ListItem kMedia[] = {{179, 1}, {180, 2}, {181, 3}, {182, 4}, {183, 5}, {184, 6}, {185, 7}};
constexpr ListItem kShortcuts[] = {{186, 1}, {187, 2}, {188, 3}, {189, 4},
                                   {190, 5}, {54, 6},  {55, 7},  {56, 8}};
// Play option data 1 is the one that shows the repeat count field (see OnOptionCombo).
constexpr ListItem kPlayOptions[] = {{196, 0}, {197, 1}, {198, 2}};

// Every control that one function type or another shows.
constexpr int kValueControls[] = {
    CustomKeyDlg::IdValueList,     CustomKeyDlg::IdKeyEdit,    CustomKeyDlg::IdShift,
    CustomKeyDlg::IdCtrl,          CustomKeyDlg::IdWin,        CustomKeyDlg::IdAlt,
    CustomKeyDlg::IdPlayCaption,   CustomKeyDlg::IdPlayOption, CustomKeyDlg::IdRepeat,
    CustomKeyDlg::IdRepeatCaption, CustomKeyDlg::IdPlus1,      CustomKeyDlg::IdPlus2,
    CustomKeyDlg::IdSequence1,     CustomKeyDlg::IdSequence2,  CustomKeyDlg::IdSequence3,
    CustomKeyDlg::IdBrowse};

// Returns nullopt and logs when the program cannot start; the dialog still opens without it.
std::optional<platform::StartedProcess> StartBlockerProgram(const std::string& path) {
  std::string error;
  std::optional<platform::StartedProcess> child = platform::StartProgram({path}, &error);
  if (!child) KeyboardLog("custom key: the blocker %s could not be started: %s", path.c_str(), error.c_str());
  return child;
}

}  // namespace

// m_startBlocker defaults to StartBlockerProgram; OnInitDialog calls it only when it is set.
CustomKeyDlg::CustomKeyDlg(CustomKeyDialogArgs args)
    : m_args(std::move(args)), m_startBlocker(StartBlockerProgram) {}

// The window is destroyed only if it still exists. The store is closed only when it was opened,
// and the flag is cleared so a later close is not repeated.
CustomKeyDlg::~CustomKeyDlg() {
  UnregisterRawInput(GetSafeHwnd());
  if (GetSafeHwnd()) MWindow::DestroyWindow();
  if (m_configDB.opened) m_configDB.db.Close();
  m_configDB.opened = false;
}

// Also clears m_captureActive, so a raw input record that arrives after this is ignored by
// ShowKeyDescription.
bool CustomKeyDlg::DestroyWindow() {
  UnregisterRawInput(GetSafeHwnd());
  const bool destroyed = MDialog::DestroyWindow();
  if (m_configDB.opened) m_configDB.db.Close();
  m_configDB.opened = false;
  m_captureActive = false;
  return destroyed;
}

int CustomKeyDlg::OnInitDialog() {
  MDialog::OnInitDialog();
  const std::wstring folder = GetUserDataFolder();
  // A store that cannot be opened is only logged; the dialog stays usable, but FillValueList then
  // lists no macros or profiles.
  if (folder.empty() || !m_configDB.Open(folder, L"", m_args.identify))
    KeyboardLog("custom key: the store of \"%s\" could not be opened; nothing can be saved",
                WideToUtf8(m_args.identify).c_str());
  const std::string blocker = WideToUtf8(GetAppDir() + kBlockerProcessName);
  if (m_startBlocker) m_blocker = m_startBlocker(blocker);
  // Selecting the first type goes through SelectFunctionType, the same path a user's change takes,
  // so the visible controls match the selection from the start.
  if (auto* types = GetControlAs<MComboBox>(IdType)) {
    types->SetCurSel(0);
    SelectFunctionType(static_cast<int>(types->GetCurData()));
  }
  return 1;
}

// With `create` true, each control is made once; otherwise the existing controls are moved to the
// rectangles computed for the new size. The value list, key field and sequence fields share the
// 410..610 strip, and the checkboxes and play captions share a row, so SelectFunctionType shows
// only one set at a time.
void CustomKeyDlg::Layout(const RECT& c, bool create) {
  const int r = c.right;
  const int b = c.bottom;
  struct Place {
    int id;
    const wchar_t* cls;
    RECT rect;
  };
  const Place places[] = {
      {IdBackground, L"CArea", {1, 1, r - 1, 51}},
      {IdTitle, L"MText", {(r - 200) / 2, 1, (r + 200) / 2, 51}},
      {IdClose, L"CImageButton", {r - 40, 15, r - 20, 35}},
      {IdFrame, L"CArea", {1, 52, r - 1, b - 1}},
      {IdEmptyCaption, L"MText", {}},
      {IdTypeCaption, L"MText", {200, 120, 320, 150}},
      {IdType, L"MComboBox", {200, 150, 400, 180}},
      {IdValueList, L"MComboBox", {410, 150, 610, 180}},
      {IdKeyEdit, L"MEdit", {410, 150, 610, 180}},
      {IdShift, L"CCheckButton", {410, 190, 510, 220}},
      {IdCtrl, L"CCheckButton", {510, 190, 610, 220}},
      {IdWin, L"CCheckButton", {410, 220, 510, 250}},
      {IdAlt, L"CCheckButton", {510, 220, 610, 250}},
      {IdSequence1, L"MEdit", {410, 150, 480, 180}},
      {IdPlus1, L"MText", {480, 150, 510, 180}},
      {IdSequence2, L"MEdit", {510, 150, 580, 180}},
      {IdPlus2, L"MText", {580, 150, 610, 180}},
      {IdSequence3, L"MEdit", {610, 150, 680, 180}},
      {IdBrowse, L"CImageButton", {615, 155, 635, 175}},
      {IdPlayCaption, L"MText", {410, 185, 610, 216}},
      {IdPlayOption, L"MComboBox", {410, 216, 610, 247}},
      {IdRepeatCaption, L"MText", {410, 247, 610, 278}},
      {IdRepeat, L"MEdit", {410, 278, 610, 309}},
      {IdOk, L"MButton", {r - 150, b - 40, r - 30, b - 10}},
  };
  for (const Place& p : places) {
    if (!create) {
      if (MControl* control = GetControl(p.id)) control->SetRect(p.rect);
      continue;
    }
    // Backgrounds, the frame and every MText label are made as areas; everything else is made as a
    // control.
    const bool area = p.id == IdBackground || p.id == IdFrame || std::wstring(p.cls) == L"MText";
    if (area)
      CreateArea(p.cls, p.id, p.rect, nullptr, 1, 1);
    else
      CreateControl(p.cls, p.id, p.rect, nullptr, 1, 1);
  }
}

void CustomKeyDlg::InitUI(const RECT& client) {
  // Return is a key the dialog captures; only Escape closes it.
  SetDefaultButtons(0, IdClose);
  Layout(client, true);
  if (auto* back = GetControlAs<CArea>(IdBackground)) back->SetTransparent(255, 0, 0x3F4447);
  if (auto* frame = GetControlAs<CArea>(IdFrame)) frame->SetTransparent(0, 255, 0x3F4447);
  auto text = [this](int id, const std::wstring& title) {
    if (auto* control = GetControlAs<MControlFont>(id)) {
      control->SetTitle(title);
      control->SetTextColor(kWhite);
    }
  };
  text(IdTitle, KbText(162));
  if (auto* title = GetControlAs<MText>(IdTitle)) title->SetAlignment(1);
  text(IdTypeCaption, KbText(163));
  text(IdPlayCaption, KbText(195));
  text(IdRepeatCaption, KbText(199));
  text(IdPlus1, L"+");
  text(IdPlus2, L"+");
  text(IdShift, L"Shift");
  text(IdCtrl, L"Ctrl");
  text(IdWin, L"Win");
  text(IdAlt, L"Alt");
  text(IdOk, KbText(kb_text::kApply));
  auto image = [this](int id, const wchar_t* file, int states) {
    if (MControl* control = GetControl(id)) control->SetImage(file, states);
  };
  image(IdClose, L"sysbtn_close.png", 4);
  if (auto* close = GetControlAs<MControlFont>(IdClose)) {
    close->SetTooltip(KbText(kb_text::kClose));
    // The × sign stands in as the title when the close button has no picture.
    close->SetTitle(L"\u00D7");  // shown while no skin picture is there
    close->SetAlignment(1);
  }
  for (int id : {IdType, IdValueList, IdPlayOption}) image(id, L"img_combobox.png", 1);
  image(IdKeyEdit, L"img_edit.png", 1);
  for (int id : {IdShift, IdCtrl, IdWin, IdAlt}) image(id, L"btn_checkbox.png", 4);
  for (int id : {IdSequence1, IdSequence2, IdSequence3, IdRepeat}) image(id, L"img_key_edit.png", 1);
  image(IdBrowse, L"btn_openfile.png", 4);
  if (auto* browse = GetControlAs<MControlFont>(IdBrowse)) {
    browse->SetTitle(L"\u2026");  // the browse mark, shown while no skin picture is there
    browse->SetAlignment(1);
    browse->SetTextColor(kWhite);
    browse->SetTooltip(KbText(127));
  }
  image(IdOk, L"btn_apply.png", 4);
  // The three sequence fields always capture keys; the key field's capture mode is set per type in
  // SelectFunctionType.
  for (int id : {IdSequence1, IdSequence2, IdSequence3})
    if (auto* edit = GetControlAs<MEdit>(id)) edit->SetCaptureMode(true);
  if (auto* repeat = GetControlAs<MEdit>(IdRepeat)) repeat->SetTitle(L"1");
  if (auto* types = GetControlAs<MComboBox>(IdType))
    for (const ListItem& item : kTypes) types->AddString(KbText(item.textId), item.data);
  if (auto* options = GetControlAs<MComboBox>(IdPlayOption)) {
    for (const ListItem& item : kPlayOptions) options->AddString(KbText(item.textId), item.data);
    options->SetCurSel(0);
  }
}

void CustomKeyDlg::UISize(const RECT& client) { Layout(client, false); }

// The key field and the sequence fields receive every notify code, so focus and edit-end reach
// their handlers. Other controls act only on clicks; unhandled ids return 0.
LRESULT CustomKeyDlg::OnMessage(int id, int code, LPARAM, LPARAM) {
  if (id == IdKeyEdit) {
    OnKeyEditFocus(code);
    return 1;
  }
  if (id >= IdSequence1 && id <= IdSequence3) {
    OnKeyCaptureEditFocus(id, code);
    return 1;
  }
  if (code != NOTIFY_CLICK) return 0;
  switch (id) {
    case IdClose:
      DoCancel();
      break;
    case IdType:
      OnFunctionTypeChanged();
      break;
    case IdPlayOption:
      OnOptionCombo();
      break;
    case IdBrowse:
      OnBrowseApplication();
      break;
    case IdOk:
      OnOK();
      break;
    default:
      return 0;
  }
  return 1;
}

// The base handler runs for every message. Only for kMsgCaptureKey does the dialog's own result
// replace the base one.
LRESULT CustomKeyDlg::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == WM_INPUT) ShowKeyDescription(lParam);
  if (message == WM_WIN_KEY) OnWinKey(wParam);
  if (message == kMsgCaptureKey) result = OnCaptureKey(wParam, lParam);
  const LRESULT base = MDialog::OnWindowMessage(message, wParam, lParam);
  return message == kMsgCaptureKey ? result : base;
}

// Clears every captured key, name and mode, and the program path, so nothing from a previous type
// reaches OnOK.
void CustomKeyDlg::ClearCapture() {
  m_mainKey = 0;
  m_mainKeyName.clear();
  m_modifierKey = 0;
  m_modifierKeyName.clear();
  for (int i = 0; i < 3; ++i) {
    m_sequenceKeys[i] = 0;
    m_sequenceNames[i].clear();
  }
  m_heldKeys.clear();
  m_freshCapture = false;
  m_captureMode = 0;
  m_programPath.clear();
}

// Each combo item's data is the value stored for the choice: a list item's own number, a macro id
// or a profile id. The store returns heap rows; each one is deleted once its name and id are
// added.
void CustomKeyDlg::FillValueList(int type) {
  auto* list = GetControlAs<MComboBox>(IdValueList);
  if (!list) return;
  list->ResetContent();
  auto add = [list](const auto& items) {
    for (const ListItem& item : items) list->AddString(KbText(item.textId), item.data);
  };
  if (type == KeyFuncMouse) add(kMouse);
  if (type == KeyFuncMedia) add(kMedia);
  if (type == KeyFuncShortcut) add(kShortcuts);
  if (type == KeyFuncMacro && m_configDB.opened) {
    std::vector<MacroDataRow*> macros;
    m_configDB.GetAllMacros(macros);
    for (MacroDataRow* macro : macros) {
      list->AddString(DefaultNameRuleC(macro->name, g_languageId.load(), KbText(531)), macro->macro_id);
      delete macro;
    }
  }
  if (type == KeyFuncProfileSwitch && m_configDB.opened) {
    std::vector<KeyProfileRow*> profiles;
    m_configDB.GetKeyProfiles(2, profiles);
    for (KeyProfileRow* profile : profiles) {
      list->AddString(profile->name, profile->profile_id);
      delete profile;
    }
  }
  // An empty list stays unselected, so OnOK leaves hasListItem false.
  if (list->GetCount() > 0) list->SetCurSel(0);
}

void CustomKeyDlg::SelectFunctionType(int type) {
  m_functionType = type;
  ClearCapture();
  for (int id : kValueControls)
    if (MControl* control = GetControl(id)) control->SetVisible(false);
  // Play option goes back to index 0 and repeat back to 1. OnOptionCombo is not run, so the repeat
  // controls stay hidden as well.
  if (auto* options = GetControlAs<MComboBox>(IdPlayOption)) options->SetCurSel(0);
  if (auto* repeat = GetControlAs<MEdit>(IdRepeat)) repeat->SetTitle(L"1");
  auto show = [this](std::initializer_list<int> ids) {
    for (int id : ids)
      if (MControl* control = GetControl(id)) control->SetVisible(true);
  };
  auto* keyEdit = GetControlAs<MEdit>(IdKeyEdit);
  switch (type) {
    case KeyFuncKey:
    case KeyFuncProgram:
    case KeyFuncWebAddress:
    case KeyFuncText:
      if (keyEdit) {
        keyEdit->SetTitle(L"");
        // Keys are captured for a key and a program (named by the browse); addresses and texts are typed.
        keyEdit->SetCaptureMode(type == KeyFuncKey || type == KeyFuncProgram);
        keyEdit->SetTipInfo(type == KeyFuncKey ? KbText(kPressKeyText) : std::wstring());
      }
      show({IdKeyEdit});
      if (type == KeyFuncKey) show({IdShift, IdCtrl, IdWin, IdAlt});
      if (type == KeyFuncProgram) show({IdBrowse});
      break;
    case KeyFuncMacro:
      FillValueList(type);
      show({IdValueList, IdPlayCaption, IdPlayOption});
      break;
    case KeyFuncMouse:
    case KeyFuncMedia:
    case KeyFuncShortcut:
    case KeyFuncProfileSwitch:
      FillValueList(type);
      show({IdValueList});
      break;
    case KeyFuncKeySequence:
      for (int id : {IdSequence1, IdSequence2, IdSequence3})
        if (auto* edit = GetControlAs<MEdit>(id)) edit->SetTitle(L"");
      show({IdSequence1, IdPlus1, IdSequence2, IdPlus2, IdSequence3});
      break;
    default:
      break;
  }
}

void CustomKeyDlg::OnFunctionTypeChanged() {
  if (auto* types = GetControlAs<MComboBox>(IdType))
    SelectFunctionType(static_cast<int>(types->GetCurData()));
}

// Focus starts a plain key capture, mode 1, only for the key type. It clears the main and modifier
// keys but not the sequences. m_freshCapture lets the first Windows key clear any leftover key.
// Edit-end only drops m_captureActive; raw input stays registered until the window is destroyed.
void CustomKeyDlg::OnKeyEditFocus(int code) {
  if (code == NOTIFY_FOCUS && m_functionType == KeyFuncKey) {
    m_mainKey = 0;
    m_mainKeyName.clear();
    m_modifierKey = 0;
    m_modifierKeyName.clear();
    m_captureMode = 1;
    if (auto* edit = GetControlAs<MEdit>(IdKeyEdit)) edit->SetTitle(L"");
    m_captureActive = true;
    RegisterRawInput(GetSafeHwnd());
    m_freshCapture = true;
  } else if (code == NOTIFY_EDIT_END) {
    m_captureActive = false;
  }
}

// Field index picks mode 6, 7 or 8. For example, IdSequence2 gives index 1 and mode 7. Index 0
// captures into m_mainKey and the others into m_sequenceKeys, while names always go to
// m_sequenceNames.
void CustomKeyDlg::OnKeyCaptureEditFocus(int id, int code) {
  if (code == NOTIFY_EDIT_END) {
    m_captureActive = false;
    return;
  }
  if (code != NOTIFY_FOCUS) return;
  for (int edit : {IdSequence1, IdSequence2, IdSequence3})
    if (MControl* control = GetControl(edit)) control->SetImage(L"img_key_edit_check.png", 1);
  m_modifierKey = 0;
  m_modifierKeyName.clear();
  const int index = id - IdSequence1;
  m_captureMode = 6 + index;
  if (index == 0) {
    m_mainKey = 0;
    m_mainKeyName.clear();
  } else {
    m_sequenceKeys[index] = 0;
  }
  m_sequenceNames[index].clear();
  if (auto* edit = GetControlAs<MEdit>(id)) edit->SetTitle(L"");
  m_captureActive = true;
  RegisterRawInput(GetSafeHwnd());
}

void CustomKeyDlg::ShowKeyDescription(LPARAM rawInput) {
  if (!m_captureActive) return;
  RawInputEvent event;
  ParseRawInput(rawInput, &event);
  // Only records of kind 2 with a name are used; others are ignored.
  if (event.kind != 2 || event.name.empty()) return;
  // While the blocker runs it reports the Windows keys itself; their raw records would capture them twice.
  if ((event.code == kWindowsLeft || event.code == kWindowsRight) && BlockerRunning()) return;
  if (m_captureMode >= 6 && m_captureMode <= 8) {
    const int index = m_captureMode - 6;
    if (index == 0)
      m_mainKey = event.code;
    else
      m_sequenceKeys[index] = event.code;
    m_sequenceNames[index] = event.name;
    if (auto* edit = GetControlAs<MEdit>(IdSequence1 + index)) edit->SetTitle(event.name);
  } else if (m_captureMode == 1) {
    // In plain key capture, codes 160..165 (the ones ModifierKeyName names) never become the main
    // key.
    if (event.code >= 160 && event.code <= 165) return;
    m_mainKey = event.code;
    m_mainKeyName = event.name;
    if (auto* edit = GetControlAs<MEdit>(IdKeyEdit)) edit->SetTitle(event.name);
    // A Windows key captured before this key is its modifier: shown, and stored, as the Win box.
    if (m_modifierKey == kWindowsLeft || m_modifierKey == kWindowsRight) TickWinBox();
  }
}

void CustomKeyDlg::TickWinBox() {
  if (auto* win = GetControlAs<CCheckButton>(IdWin)) win->SetCheck(true);
}

void CustomKeyDlg::OnWinKey(WPARAM virtualKey) {
  if (!m_captureActive || m_captureMode != 1) return;
  if (virtualKey != kWindowsLeft && virtualKey != kWindowsRight) return;
  // The first Windows key after the field gains focus clears whatever was captured, then clears
  // m_freshCapture, so later keys of the same capture keep the earlier ones.
  if (m_freshCapture) {
    m_mainKey = 0;
    m_mainKeyName.clear();
    m_modifierKey = 0;
    m_modifierKeyName.clear();
    m_freshCapture = false;
  }
  m_modifierKey = static_cast<int>(virtualKey);
  m_modifierKeyName = virtualKey == kWindowsLeft ? L"Windows" : L"RWindows";
  // With a key captured the Windows key is its modifier, which the Win box shows and the stored
  // mask holds; the field keeps the key's name, so box, mask and description agree. Alone it is
  // the key itself.
  if (!m_mainKeyName.empty()) {
    TickWinBox();
    return;
  }
  if (auto* edit = GetControlAs<MEdit>(IdKeyEdit)) edit->SetTitle(m_modifierKeyName);
}

// keyData points at a CaptureKeyRecord; a null pointer handles nothing and returns 0.
LRESULT CustomKeyDlg::OnCaptureKey(WPARAM keyMessage, LPARAM keyData) {
  if (!keyData) return 0;
  const int vk = static_cast<int>(reinterpret_cast<const CaptureKeyRecord*>(keyData)->virtualKey);
  if (keyMessage == 256 || keyMessage == 260) {
    m_mainKey = vk;
    // The name is built before this key joins the held set. For example, pressing Ctrl alone shows
    // "Ctrl"; then pressing A while Ctrl is held shows "Ctrl + A", and m_modifierKey becomes
    // Ctrl's code.
    const std::wstring name = GetKeyName(vk, m_heldKeys, &m_modifierKey);
    if (auto* edit = GetControlAs<MEdit>(IdKeyEdit)) edit->SetTitle(name);
    if (!ModifierKeyName(vk).empty()) m_heldKeys[vk] = ModifierKeyName(vk);
  } else if (keyMessage == 257 || keyMessage == 261) {
    // Messages 257 and 261 drop the key from the held set, so a released modifier no longer
    // prefixes later keys.
    m_heldKeys.erase(vk);
  }
  return 1;
}

void CustomKeyDlg::OnOptionCombo() {
  const auto* options = GetControlAs<MComboBox>(IdPlayOption);
  // Repeat count field and its caption show only when the selected play option's data is 1.
  const bool counted = options && options->GetCurData() == 1;
  for (int id : {IdRepeat, IdRepeatCaption})
    if (MControl* control = GetControl(id)) control->SetVisible(counted);
}

void CustomKeyDlg::OnBrowseApplication() {
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(127), L"Application (*)", false);
  if (files.empty()) return;
  // The path is kept before the regular-file check; the check decides only whether the field shows
  // it.
  m_programPath = files.front();
  std::error_code error;
  if (!std::filesystem::is_regular_file(WideToUtf8(m_programPath), error)) return;
  const size_t slash = m_programPath.find_last_of(L'/');
  if (auto* edit = GetControlAs<MEdit>(IdKeyEdit))
    edit->SetTitle(slash == std::wstring::npos ? m_programPath : m_programPath.substr(slash + 1));
}

// Logs the failed step with the key number and tells the user with a message box. The dialog stays
// open.
void CustomKeyDlg::ReportStoreFailure(const char* what) {
  KeyboardLog("custom key: %s failed for key %d; nothing was saved", what, m_args.key);
  platform::UserDialogs().MessageBox(KbText(164), KbText(162));
}

void CustomKeyDlg::OnOK() {
  CustomKeyState s;
  s.profile = m_args.keyProfileId;
  s.key = m_args.key;
  s.fnLayer = m_args.fnLayer;
  s.type = m_functionType;
  s.mainKey = m_mainKey;
  s.modifierKey = m_modifierKey;
  s.sequenceKey2 = m_sequenceKeys[1];
  s.sequenceKey3 = m_sequenceKeys[2];
  s.captureMode = m_captureMode;
  auto checked = [this](int id) {
    const auto* box = GetControlAs<CCheckButton>(id);
    return box && box->GetCheck();
  };
  s.shift = checked(IdShift);
  s.ctrl = checked(IdCtrl);
  s.win = checked(IdWin);
  s.alt = checked(IdAlt);
  auto title = [this](int id) {
    const MControl* control = GetControl(id);
    const auto* text = dynamic_cast<const MControlFont*>(control);
    return text ? text->GetTitle() : std::wstring();
  };
  s.keyText = title(IdKeyEdit);
  for (int i = 0; i < 3; ++i) s.sequenceTexts[i] = title(IdSequence1 + i);
  if (const auto* list = GetControlAs<MComboBox>(IdValueList); list && list->GetCurSel() >= 0) {
    s.hasListItem = true;
    s.listData = list->GetCurData();
    s.listText = list->GetItemText(list->GetCurSel());
  }
  if (const auto* options = GetControlAs<MComboBox>(IdPlayOption))
    s.playOption = static_cast<int>(options->GetCurData());
  s.repeatText = title(IdRepeat);
  s.programPath = m_programPath;

  CustomKeyResult result = BuildCustomKeyRow(s);
  // When BuildCustomKeyRow asks to stay open, nothing is stored and the dialog stays open for the
  // user to correct.
  if (result.stayOpen) return;
  // The action and the key that names it in one transaction: a refused key leaves no action row.
  const char* refused = "storing the key's assignment";
  const bool stored = m_configDB.Atomically([&] {
    if (result.action) {
      const int id =
          m_configDB.InsertKeyOtherData(result.action->desc, result.action->param, result.action->type);
      // An id below 1 counts as refused; returning false ends the transaction with no row stored.
      if (id < 1) {
        refused = "storing the key's action";
        return false;
      }
      // The key's row refers to the action by the id just inserted, so the action must be inserted
      // first.
      result.row.macrovalue = id;
    }
    return m_configDB.SetKeyData(result.row) != 0;
  });
  if (!stored) {
    ReportStoreFailure(refused);
    return;
  }
  // The dialog closes only after both rows are stored.
  DoOK();
}
