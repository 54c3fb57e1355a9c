/*
 * Implements the steps both custom light editors share. Each step takes an Editor, which names
 * that editor's control ids and the ConfigDB member pointers of its tables. The scheme list shows
 * display names and keeps each scheme's store id as item data; CurrentData reads that id back, and
 * every store call goes through the member pointers. A refused write is reported through
 * SavedOrTold or TellNotSaved, and the list or slider then keeps or gets back the stored state.
 * Creating a scheme together with its other rows runs inside ConfigDB::Atomically. Import and
 * export move schemes through scheme_file text read and written by XmlDocument.
 */
#include "lighting/CustomEditorSteps.h"

#include <chrono>

#include "common/strings.h"
#include "common/xml_document.h"
#include "keyboard/DefaultNames.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/PageControls.h"
#include "lighting/LightColor.h"
#include "platform/qt/dialogs.h"
#include "zuvi/list_box.h"
#include "zuvi/menu.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"
#include "zuvi/views.h"

using page_controls::Box;
using page_controls::Check;
using page_controls::Checked;
using page_controls::EditText;
using page_controls::Enable;
using page_controls::Place;
using page_controls::SetEditText;

namespace custom_editor {

namespace {

constexpr int kNewSchemeText = 150;
constexpr int kStartValue = 15;
constexpr int kExportValue = 10;  // what a scheme without a stored value exports
// The key codes the digit and WASD group boxes check or uncheck in the key view.
constexpr int kDigitCodes[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
constexpr int kWasdCodes[] = {26, 4, 22, 7};
constexpr int kMenuTexts[] = {kb_text::kNew, kb_text::kDelete, kb_text::kImport,
                              kb_text::kExport};  // new, delete, import, export

// Sets the view's check of each code in `codes` to the group box's current state. It returns 1
// even when the view is missing.
int CheckGroup(const KeyboardDlg& dlg, const Editor& editor, int box, std::span<const int> codes) {
  const bool on = Checked(dlg, box);
  if (CustomLightMode* view = View(dlg, editor))
    for (int code : codes) view->SetKeyCheck(code, on);
  return 1;
}

}  // namespace

QelListBox* Schemes(const KeyboardDlg& dlg, const Editor& editor) {
  return dlg.GetControlAs<QelListBox>(editor.list);
}

CustomLightMode* View(const KeyboardDlg& dlg, const Editor& editor) {
  return dlg.GetCustomLightView(editor.view);
}

// A negative GetCurSel means nothing is selected, and 0 is returned. 0 stands for no scheme: the
// other steps treat only ids above 0 as stored ones.
int CurrentData(QelListBox* list) {
  if (!list || list->GetCurSel() < 0) return 0;
  return static_cast<int>(list->GetItemData(list->GetCurSel()));
}

// Passes the stored name, the UI language and the new-scheme text to DefaultNameRuleB, so the list
// shows a default-named scheme in the current language.
std::wstring ShownName(const std::wstring& stored) {
  return DefaultNameRuleB(stored, g_languageId.load(), KbText(kNewSchemeText));
}

void CreatePresetButtons(KeyboardDlg& dlg, MControl* page, int firstId,
                         std::span<const std::uint32_t, 16> colors) {
  // Button i gets id firstId + i, so colors[0] sits on firstId and colors[15] on firstId + 15.
  // Rectangles stay empty until the layout places them. A failed cast skips only that button.
  for (std::size_t i = 0; i < colors.size(); ++i) {
    auto* button = dynamic_cast<CColorButton*>(
        dlg.CreateControl(L"CColorButton", firstId + static_cast<int>(i), RECT{}, nullptr, 1, 1, page));
    if (!button) continue;
    button->SetGroupName(L"IDC_LIGHT_STC_DEFAULTCOLOR");
    // The stored 0x00BBGGRR value becomes the button's ARGB through light_color::ToPaletteArgb.
    button->SetColor(light_color::ToPaletteArgb(colors[i]));
  }
}

void PlaceListButtons(const KeyboardDlg& dlg, const Editor& editor) {
  // Five buttons, each 30 wide and 35 pixels apart: button 0 spans x 91..121 and button 4 spans x
  // 231..261, all on y 65..85.
  for (int i = 0; i < 5; ++i) Place(dlg, editor.firstListButton + i, Box(91 + 35 * i, 65, 121 + 35 * i, 85));
}

void PlaceKeyGroups(const KeyboardDlg& dlg, const Editor& editor) {
  Place(dlg, editor.allKeys, Box(400, 95, 530, 115));
  Place(dlg, editor.digitKeys, Box(530, 95, 670, 115));
  Place(dlg, editor.wasdKeys, Box(670, 95, 770, 115));
}

void PlaceColorEdits(const KeyboardDlg& dlg, const Editor& editor, int firstLabel, int y) {
  Place(dlg, editor.palette, Box(320, y + 20, 480, y + 180));
  for (int i = 0; i < 3; ++i) {
    // Each channel row sits 35 pixels below the one before: with y = 100, red spans y 125..150,
    // green 160..185 and blue 195..220. Labels are 20 wide at x 500 and edits 48 wide at x 522.
    // The code relies on green and blue having the ids red + 1 and red + 2.
    Place(dlg, firstLabel + i, Box(500, y + 25 + 35 * i, 520, y + 50 + 35 * i));
    Place(dlg, editor.red + i, Box(522, y + 25 + 35 * i, 570, y + 50 + 35 * i));
  }
}

void PlacePresets(const KeyboardDlg& dlg, const Editor& editor, int left, int firstTop, int secondTop) {
  for (int i = 0; i < 7; ++i) {
    // Presets are 31-pixel squares 43 pixels apart, so preset i of the first row spans x left +
    // 43i to left + 43i + 31. The second row takes ids firstPreset + 7 to firstPreset + 13 at
    // secondTop.
    Place(dlg, editor.firstPreset + i, Box(left + 43 * i, firstTop, left + 31 + 43 * i, firstTop + 31));
    Place(dlg, editor.firstPreset + 7 + i, Box(left + 43 * i, secondTop, left + 31 + 43 * i, secondTop + 31));
  }
}

void EnableColorControls(const KeyboardDlg& dlg, const Editor& editor, bool enable) {
  Enable(dlg, editor.palette, enable);
  // Both loops walk id ranges, so red through blue and firstPreset through lastPreset must be
  // contiguous.
  for (int id = editor.red; id <= editor.blue; ++id) Enable(dlg, id, enable);
  for (int id = editor.firstPreset; id <= editor.lastPreset; ++id) Enable(dlg, id, enable);
}

void FillSchemes(KeyboardDlg& dlg, const Editor& editor, int profile) {
  QelListBox* list = Schemes(dlg, editor);
  if (!list) return;
  // The list is emptied first, so refilling it for another profile leaves no old rows. Each new
  // row keeps the scheme id as its item data.
  list->ResetContent();
  for (const SchemeName& scheme : editor.names(dlg.m_configDB, profile))
    list->AddString(ShownName(scheme.name), scheme.id);
}

void ShowListMenu(KeyboardDlg& dlg, const Editor& editor) {
  // The menu is given the dialog's window and WM_LIGHT_EDITOR_MENU_COMMAND. Its four items take
  // ids firstMenuCommand to firstMenuCommand + 3 in kMenuTexts order.
  MenuWnd menu(dlg.GetSafeHwnd(), WM_LIGHT_EDITOR_MENU_COMMAND);
  for (int i = 0; i < 4; ++i) menu.AddMenu(editor.firstMenuCommand + i, KbText(kMenuTexts[i]));
  menu.TrackPopup();
}

int EndRename(KeyboardDlg& dlg, const Editor& editor) {
  QelListBox* list = Schemes(dlg, editor);
  const int row = list ? list->GetCurSel() : -1;
  // With no list or no selection, nothing is stored and 0 is returned.
  if (row < 0) return 0;
  const int id = static_cast<int>(list->GetItemData(row));
  const std::wstring name = list->GetItemText(row);
  // An empty name is never sent to the store, and a refused rename has already been reported to
  // the user by SavedOrTold.
  if (!name.empty() && dlg.SavedOrTold((dlg.m_configDB.*editor.rename)(id, name), editor.logName)) return 1;
  // No name, or one the store refused: the row shows the stored name again.
  for (const SchemeName& stored : editor.names(dlg.m_configDB, dlg.m_profile))
    if (stored.id == id) list->ModifyItemString(row, ShownName(stored.name));
  return 0;
}

int AddNewScheme(KeyboardDlg& dlg, const Editor& editor, const std::function<bool(int id)>& alsoStore) {
  QelListBox* list = Schemes(dlg, editor);
  if (!list) return 0;
  const std::wstring name = KbText(kNewSchemeText);
  int id = 0;
  // The create call and alsoStore run in one transaction. An id of 0 or below, or alsoStore
  // returning false, makes the block false. With no alsoStore given, only the create has to
  // produce an id above 0.
  const bool stored = dlg.m_configDB.Atomically([&] {
    id = (dlg.m_configDB.*editor.create)(dlg.m_profile, name);
    return id > 0 && (!alsoStore || alsoStore(id));
  });
  if (!dlg.SavedOrTold(stored, editor.logName)) return 0;
  // The row shows the default text through ShownName, as FillSchemes would show it after a reload.
  // If AddString returns a negative row, the last row is selected instead.
  const int row = list->AddString(ShownName(name), id);
  list->SetCurSel(row >= 0 ? row : list->GetCount() - 1);
  return id;
}

bool DeleteSelected(KeyboardDlg& dlg, const Editor& editor) {
  QelListBox* list = Schemes(dlg, editor);
  if (!list || list->GetCurSel() < 0) return false;
  const int row = list->GetCurSel();
  // The store is asked before the row is removed, so a refusal leaves the list as it was.
  if (!dlg.SavedOrTold((dlg.m_configDB.*editor.remove)(static_cast<int>(list->GetItemData(row))),
                       editor.logName))
    return false;
  list->DeleteString(row);
  // The row above becomes current. Deleting row 0 leaves no selection, even when other rows
  // remain.
  list->SetCurSel(row > 0 ? row - 1 : -1);
  return true;
}

void ClearKeys(const KeyboardDlg& dlg, const Editor& editor, CustomLightMode& view) {
  // Clears every key's info and check, then unchecks the three group boxes so that they agree with
  // the view.
  view.ResetAllKeyInfo();
  view.ResetAllItemCheck(false);
  for (int id : {editor.allKeys, editor.digitKeys, editor.wasdKeys}) Check(dlg, id, false);
}

void ShowStoredScheme(KeyboardDlg& dlg, const Editor& editor, CustomLightMode& view, int id) {
  // The stored value is the slider's own position: one scale both ways.
  int value = kStartValue;
  // With id 0 nothing is read, so the slider and view show kStartValue.
  if (id > 0) (dlg.m_configDB.*editor.getValue)(id, &value);
  if (auto* slider = dlg.GetControlAs<MSlider>(editor.valueSlider)) slider->SetPos(value);
  (view.*editor.showValue)(value);
  std::vector<CustomRgbRow*> rows;
  if (id > 0) (dlg.m_configDB.*editor.getKeys)(id, rows);
  for (const CustomRgbRow* row : rows)
    view.SetKeyInfo(row->keycode, row->light_mode, static_cast<std::uint32_t>(row->rgbvalue) & 0xFFFFFF,
                    row->light_type, row->colortype);
  // FreeRows releases the rows getKeys handed out, after their last use.
  FreeRows(rows);
  view.UpdateControl();
}

int OnValueSlider(KeyboardDlg& dlg, const Editor& editor) {
  auto* slider = dlg.GetControlAs<MSlider>(editor.valueSlider);
  if (!slider) return 0;
  int value = slider->GetPos();
  const int id = CurrentData(Schemes(dlg, editor));
  // Only a selected scheme (id 1 or more) is written; with no selection, the view still follows
  // the slider. A refused write reads the stored value back, so the slider and view end up showing
  // what is stored.
  if (id >= 1 && !dlg.SavedOrTold((dlg.m_configDB.*editor.setValue)(id, value), editor.logName)) {
    (dlg.m_configDB.*editor.getValue)(id, &value);  // the slider goes back to the stored value
    slider->SetPos(value);
  }
  if (CustomLightMode* view = View(dlg, editor)) (view->*editor.showValue)(value);
  return 1;
}

int CheckAllKeys(const KeyboardDlg& dlg, const Editor& editor) {
  // The all-keys box sets both group boxes to its own state and sets every key's check in the view
  // to match.
  const bool on = Checked(dlg, editor.allKeys);
  Check(dlg, editor.digitKeys, on);
  Check(dlg, editor.wasdKeys, on);
  if (CustomLightMode* view = View(dlg, editor)) view->ResetAllItemCheck(on);
  return 1;
}

int CheckDigitKeys(const KeyboardDlg& dlg, const Editor& editor) {
  return CheckGroup(dlg, editor, editor.digitKeys, kDigitCodes);
}

int CheckWasdKeys(const KeyboardDlg& dlg, const Editor& editor) {
  return CheckGroup(dlg, editor, editor.wasdKeys, kWasdCodes);
}

void ShowColorInEdits(const KeyboardDlg& dlg, const Editor& editor, std::uint32_t color) {
  const light_color::Rgb rgb = light_color::Unpack(color);
  SetEditText(dlg, editor.red, std::to_wstring(rgb.red));
  SetEditText(dlg, editor.green, std::to_wstring(rgb.green));
  SetEditText(dlg, editor.blue, std::to_wstring(rgb.blue));
}

std::uint32_t EditedColor(const KeyboardDlg& dlg, const Editor& editor) {
  // WToI parses each edit's text, and Pack joins the three channels in the layout that Unpack
  // splits in ShowColorInEdits.
  return light_color::Pack(
      {WToI(EditText(dlg, editor.red)), WToI(EditText(dlg, editor.green)), WToI(EditText(dlg, editor.blue))});
}

bool ClampEdits(const KeyboardDlg& dlg, int code, std::initializer_list<int> edits) {
  // Any other notification returns false, so the callers neither repaint nor report it as handled.
  if (code != NOTIFY_EDIT_CHANGED) return false;
  // Only a text outside 0..255 is rewritten.
  for (int id : edits) {
    const std::wstring text = EditText(dlg, id);
    // EditChannel gives the clamped value that replaces the out-of-range text.
    if (light_color::EditOutOfRange(text))
      SetEditText(dlg, id, std::to_wstring(light_color::EditChannel(text)));
  }
  return true;
}

std::optional<std::uint32_t> PaletteColor(const KeyboardDlg& dlg, const Editor& editor) {
  auto* palette = dlg.GetControlAs<CirclePalette>(editor.palette);
  if (!palette) return std::nullopt;
  // FromArgb turns the palette's ARGB into the stored colour layout. A missing palette yields no
  // colour.
  return light_color::FromArgb(palette->GetSelectColor());
}

std::optional<std::uint32_t> ButtonColor(const KeyboardDlg& dlg, int id) {
  auto* button = dlg.GetControlAs<CColorButton>(id);
  if (!button) return std::nullopt;
  return light_color::FromArgb(button->GetColor());
}

int ImportScheme(KeyboardDlg& dlg, const Editor& editor) {
  QelListBox* list = Schemes(dlg, editor);
  if (!list) return 0;
  // Only the first picked file is used. A cancelled dialog or an empty path imports nothing and
  // shows no message.
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(303), editor.fileFilter, false);
  if (files.empty() || files.front().empty()) return 0;
  const std::wstring& path = files.front();
  // Each refusal logs the path and the reason, shows one message, and makes ImportScheme return 0.
  auto refuse = [&](const std::string& why) {
    KeyboardLog("%s: import of %s: %s", editor.logName, WideToUtf8(path).c_str(), why.c_str());
    platform::UserDialogs().MessageBox(KbText(323), KbText(303));
    return 0;
  };
  std::u16string text;
  std::wstring log;
  if (!XmlDocument::ReadTextFile(text, log, path)) return refuse("not readable");
  scheme_file::Scheme scheme;
  // editor.kind selects the file format; the scheme's name, value and rows all come from the file.
  if (!scheme_file::ParseSchemeFile(editor.kind, text, &scheme))
    return refuse(std::string("not a ") + editor.fileTag + " file");
  // The scheme, its value and its keys are one transaction: a failure leaves no scheme behind.
  ConfigDB& store = dlg.m_configDB;
  int id = 0;
  if (!store.Atomically([&] {
        id = (store.*editor.create)(dlg.m_profile, scheme.name);
        return id > 0 && (store.*editor.setValue)(id, scheme.value) &&
               (store.*editor.setKeys)(scheme_file::ImportedRows(std::move(scheme.rows), id));
      })) {
    dlg.TellNotSaved(editor.logName);
    return 0;
  }
  // The new row is added at the end but not selected, so the view keeps showing the current
  // scheme.
  list->AddString(ShownName(scheme.name), id);
  return 1;
}

int ExportScheme(KeyboardDlg& dlg, const Editor& editor, platform::Clock& clock) {
  QelListBox* list = Schemes(dlg, editor);
  // With no selection, the user is told and nothing is written.
  if (!list || list->GetCurSel() < 0) {
    platform::UserDialogs().MessageBox(KbText(320), KbText(321));
    return 0;
  }
  const std::wstring folder = platform::UserDialogs().ChooseFolder(KbText(321));
  if (folder.empty()) return 0;
  const std::wstring name = list->GetItemText(list->GetCurSel());
  const int id = CurrentData(list);
  int value = kExportValue;
  (dlg.m_configDB.*editor.getValue)(id, &value);
  std::vector<CustomRgbRow*> stored;
  (dlg.m_configDB.*editor.getKeys)(id, stored);
  std::vector<CustomRgbRow> rows;
  for (const CustomRgbRow* row : stored) rows.push_back(*row);
  FreeRows(stored);
  // A trailing slash is added only when missing, so "out" and "out/" both become "out/".
  const std::wstring dir = folder.back() == L'/' ? folder : folder + L"/";
  // The clock's milliseconds, cut to 32 bits, go into the file name. Repeated exports of one
  // scheme therefore get different names unless they fall in the same millisecond.
  const auto tick = static_cast<std::uint32_t>(clock.now() / std::chrono::milliseconds(1));
  const std::wstring path = scheme_file::ExportFileName(dir, name, tick);
  std::wstring log;
  // A failed write is logged with the path and shown to the user. A return of 1 means the file was
  // written.
  if (!XmlDocument::WriteTextFile(scheme_file::BuildSchemeFile(editor.kind, name, value, rows), log, path)) {
    KeyboardLog("%s: export to %s failed", editor.logName, WideToUtf8(path).c_str());
    platform::UserDialogs().MessageBox(KbText(322), KbText(321));
    return 0;
  }
  return 1;
}

}  // namespace custom_editor
