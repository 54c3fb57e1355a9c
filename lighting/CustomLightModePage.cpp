// The custom light mode editor (tab 7): named schemes of static per-key colours with a brightness.
// The scheme in use ("cur_customlightmode") is what the keyboard shows: selecting or creating one,
// and storing or clearing it, queue its send. Colour edits live in the view until stored.
#include "common/strings.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "lighting/CustomEditorSteps.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/views.h"

using namespace kb_ids;

using custom_editor::CurrentData;
using page_controls::Box;
using page_controls::Enable;
using page_controls::Place;

namespace {

// Binds this editor to the shared custom_editor steps. Brightness is its value, SetBrightNess
// shows that value on the view, and its scheme files are of the colours kind.
constexpr custom_editor::Editor kEditor{
    .list = kb_ids::kCustomLightModeList,
    .view = kb_ids::kCustomLightModeView,
    .palette = kCustomLightModePalette,
    .red = kCustomLightModeRedEdit,
    .green = kCustomLightModeGreenEdit,
    .blue = kCustomLightModeBlueEdit,
    .firstPreset = kCustomLightModeFirstPreset,
    .lastPreset = kCustomLightModeLastPreset,
    .allKeys = kCustomLightModeAllKeys,
    .digitKeys = kCustomLightModeDigitKeys,
    .wasdKeys = kCustomLightModeWasdKeys,
    .valueSlider = kCustomLightModeBrightness,
    .firstListButton = kCustomLightModeNew,
    .firstMenuCommand = 616,
    .names = &custom_editor::StoredNames<CustomLightModeRow, &ConfigDB::GetCustomLightModes>,
    .create = &ConfigDB::NewCustomLightMode,
    .rename = &ConfigDB::RenameCustomLightMode,
    .remove = &ConfigDB::DeleteCustomLightMode,
    .getValue = &ConfigDB::GetCustomLightModeBrightness,
    .setValue = &ConfigDB::SetCustomLightModeBrightness,
    .getKeys = &ConfigDB::GetCustomModeRgbList,
    .setKeys = &ConfigDB::SetCustomModeRgbList,
    .showValue = &CustomLightMode::SetBrightNess,
    .kind = scheme_file::Kind::kColors,
    .fileFilter = L"lightmode (*.xml)",
    .logName = "custom light mode",
    .fileTag = "customlightmode",
};

// clang-format off
constexpr auto kControls = custom_editor::JoinControls(
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightModePanel, .className = L"CArea", .area = true},
    }),
    custom_editor::ListButtons(kEditor),
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightModeListFrame, .className = L"CArea", .area = true},
        {.id = kCustomLightModeList, .className = L"QelListBox", .image = L"img_edit.png"},
        {.id = kCustomLightModeColorPanel, .className = L"CArea", .area = true},
    }),
    custom_editor::ColorEdits(kEditor, kCustomLightModeRedLabel),
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightModePresetLabel, .className = L"MText", .text = 261},
        {.id = kCustomLightModeBrightnessLabel, .className = L"MText", .text = 262},
        {.id = kCustomLightModeBrightness, .className = L"MSlider", .image = L"img_slider_back.png"},
    }),
    custom_editor::KeyGroupBoxes(kEditor),
    custom_editor::StoreButtons(kCustomLightModeApplyColor));
// clang-format on

// The lighting page's preset colours, 0x00BBGGRR, ids 206-221.
constexpr std::uint32_t kPresets[16] = {0x0000FF, 0xFC00FF, 0xFF007E, 0xFF0000, 0xFD8900, 0xFFFC00,
                                        0x339933, 0x00FF00, 0x00FFB4, 0x00F6FF, 0x00A8FF, 0x1354EA,
                                        0xFFFFFF, 0x000000, 0x0098FF, 0xC3B700};

// These pass kEditor to the shared lookups; either one may return null.
QelListBox* Schemes(const KeyboardDlg& dlg) { return custom_editor::Schemes(dlg, kEditor); }
CustomLightMode* View(const KeyboardDlg& dlg) { return custom_editor::View(dlg, kEditor); }

}  // namespace

void KeyboardDlg::CreateCustomLightModePage() {
  // The controls are created in kControls order, then the 16 preset buttons and then the key view,
  // all on this tab's page.
  MControl* page = GetControl(kb_ids::kPageCustomLightMode);
  page_controls::CreatePageControls(*this, page, kControls);
  custom_editor::CreatePresetButtons(*this, page, kCustomLightModeFirstPreset, kPresets);
  AddCustomLightView(kb_ids::kCustomLightModeView, page);
  if (auto* slider = GetControlAs<MSlider>(kCustomLightModeBrightness)) {
    // Brightness runs 0..15, and a fresh page starts at 15, the same kStartValue the shared steps
    // show for a scheme with id 0.
    slider->SetRange(0, 15);
    slider->SetPos(15);
  }
  // Until a profile with schemes is loaded, only New, Import and the list itself stay usable.
  EnableCustomLightModeListButtons(false);
}

void KeyboardDlg::LayoutCustomLightModePage(const RECT& client) {
  // On the left, the panel runs from y 55 and the list from y 100 down to 10 and 20 pixels above
  // the bottom. On the right, the key view runs from y 110 to 300 pixels above the bottom.
  const int w = client.right, h = client.bottom;
  custom_editor::PlaceListButtons(*this, kEditor);
  Place(*this, kCustomLightModePanel, Box(65, 55, 295, h - 10));
  Place(*this, kb_ids::kCustomLightModeList, Box(71, 100, 290, h - 20));
  Place(*this, kb_ids::kCustomLightModeView, Box(310, 110, w - 20, h - 300));
  custom_editor::PlaceKeyGroups(*this, kEditor);
  // y is the colour panel's top, 290 pixels above the bottom. With h = 700, y is 410, the palette
  // spans 430..590, and the preset rows start at 435 and 530.
  const int y = h - 290;
  Place(*this, kCustomLightModeColorPanel, Box(300, y, w - 10, h - 10));
  custom_editor::PlaceColorEdits(*this, kEditor, kCustomLightModeRedLabel, y);
  custom_editor::PlacePresets(*this, kEditor, 580, y + 25, y + 120);
  // The brightness row under the colour wheel, where the effect editor keeps its speed row.
  Place(*this, kCustomLightModeBrightnessLabel, Box(320, y + 200, 420, y + 220));
  Place(*this, kCustomLightModeBrightness, Box(420, y + 200, 700, y + 220));
  // Clear and Apply start 108 pixels apart; each is 100 wide, so a gap shows between them.
  Place(*this, kCustomLightModeApplyColor, Box(w - 250, h - 50, w - 150, h - 20));
  Place(*this, kCustomLightModeApplyColorType, Box(w - 142, h - 50, w - 42, h - 20));
}

void KeyboardDlg::EnableCustomLightModeListButtons(bool enable) {
  custom_editor::EnableColorControls(*this, kEditor, enable);
  // New, Import and the list are left out, so a scheme can still be added or imported while these
  // controls are off.
  for (int id : {kb_ids::kCustomLightModeView, kCustomLightModeBrightness, kCustomLightModeAllKeys,
                 kCustomLightModeDigitKeys, kCustomLightModeWasdKeys, kCustomLightModeApplyColor,
                 kCustomLightModeApplyColorType, kCustomLightModeDelete, kCustomLightModeRename,
                 kCustomLightModeExport})
    Enable(*this, id, enable);
}

void KeyboardDlg::LoadCustomLightModeList(int profile) {
  std::wstring current;
  // The in-use scheme is stored per profile as text under cur_customlightmode. It is parsed into
  // m_curCustomLightMode before the list is filled, so the selection can follow it.
  m_configDB.GetConfigValue(profile, L"cur_customlightmode", &current);
  m_curCustomLightMode = WToI(current);
  // Controls start disabled and are enabled again only when the profile has at least one scheme.
  EnableCustomLightModeListButtons(false);
  QelListBox* list = Schemes(*this);
  if (!list) return;
  custom_editor::FillSchemes(*this, kEditor, profile);
  if (list->GetCount() == 0) return;
  // The keys loaded are those of m_curCustomLightMode, whichever row SetCurData selects.
  list->SetCurData(m_curCustomLightMode.load());
  LoadCustomLightModeKeys(m_curCustomLightMode.load());
  EnableCustomLightModeListButtons(true);
}

void KeyboardDlg::LoadCustomLightModeKeys(int customlightId) {
  CustomLightMode* view = View(*this);
  if (!view) return;
  // The view is cleared and every colour reset to 0 before the stored scheme is drawn. For id 0
  // the view stays empty and shows brightness 15.
  custom_editor::ClearKeys(*this, kEditor, *view);
  view->ResetAllItemsColor(0);
  custom_editor::ShowStoredScheme(*this, kEditor, *view, customlightId);
}

int KeyboardDlg::OnCustomLightModeListNotify(int code) {
  QelListBox* list = Schemes(*this);
  if (!list) return 0;
  switch (code) {
    case NOTIFY_SELCHANGE: {
      // Storing the choice comes first. Only after the profile records it do m_curCustomLightMode
      // change and the keyboard get the new colours.
      const int id = CurrentData(list);
      if (!SavedOrTold(m_configDB.SetConfigValue(m_profile, L"cur_customlightmode", std::to_wstring(id)),
                       "custom light mode: choice")) {
        // The scheme in use (stored and on the keyboard) stays chosen.
        list->SetCurData(m_curCustomLightMode.load());
        // Loads the keys of the row SetCurData selected, so the view matches the list again.
        LoadCustomLightModeKeys(CurrentData(list));
        return 1;
      }
      m_curCustomLightMode = id;
      LoadCustomLightModeKeys(id);
      PostTask(TaskSendCustomModeColors);
      return 1;
    }
    case NOTIFY_RCLICK:
      // A right click opens the new, delete, import and export menu over the list.
      custom_editor::ShowListMenu(*this, kEditor);
      return 1;
    case NOTIFY_EDIT_END:
      // Returns 1 only when a new name was stored.
      return custom_editor::EndRename(*this, kEditor);
    default:
      return 0;
  }
}

void KeyboardDlg::ChooseCustomLightModeColor(std::uint32_t color) {
  custom_editor::ShowColorInEdits(*this, kEditor, color);
  if (CustomLightMode* view = View(*this)) {
    // The checked keys take the colour in the view only; nothing reaches the store until one of
    // the two store buttons is pressed.
    view->SetKeyLightMode(1);
    view->SetCheckKeyColor(color, 1);
  }
}

int KeyboardDlg::OnCustomLightModePaletteNotify() {
  const std::optional<std::uint32_t> color = custom_editor::PaletteColor(*this, kEditor);
  if (!color) return 0;
  ChooseCustomLightModeColor(*color);
  return 1;
}

int KeyboardDlg::OnCustomLightModeColorButton(int id) {
  const std::optional<std::uint32_t> color = custom_editor::ButtonColor(*this, id);
  if (!color) return 0;
  ChooseCustomLightModeColor(*color);
  if (*color == 0) OnCustomLightModeApplyColorType();  // black stores the whole scheme at once
  return 1;
}

void KeyboardDlg::ApplyCustomLightModeColorEdit() {
  // Rebuilds the colour from the three edits after clamping, then paints the checked keys with it.
  const std::uint32_t color = custom_editor::EditedColor(*this, kEditor);
  if (CustomLightMode* view = View(*this)) {
    view->SetKeyLightMode(1);
    view->SetCheckKeyColor(color, 1);
  }
}

int KeyboardDlg::OnCustomLightModeRedEdit(int code) {
  // Red has its own route and green and blue share one. Each call clamps only the edits it is
  // given, then re-reads all three channels.
  if (!custom_editor::ClampEdits(*this, code, {kCustomLightModeRedEdit})) return 0;
  ApplyCustomLightModeColorEdit();
  return 1;
}

int KeyboardDlg::OnCustomLightModeGreenBlueEdit(int code) {
  if (!custom_editor::ClampEdits(*this, code, {kCustomLightModeGreenEdit, kCustomLightModeBlueEdit}))
    return 0;
  ApplyCustomLightModeColorEdit();
  return 1;
}

int KeyboardDlg::OnNewCustomLightMode() {
  // The new scheme is the one in use: both in one transaction.
  const int id = custom_editor::AddNewScheme(*this, kEditor, [this](int newId) {
    return m_configDB.SetConfigValue(m_profile, L"cur_customlightmode", std::to_wstring(newId));
  });
  // AddNewScheme returns 0 when either store call was refused, and by then the user has already
  // been told.
  if (id <= 0) return 0;
  m_curCustomLightMode = id;
  LoadCustomLightModeKeys(id);
  PostTask(TaskSendCustomModeColors);
  // When the first scheme appears, the controls disabled for an empty list are enabled again.
  if (Schemes(*this)->GetCount() == 1) EnableCustomLightModeListButtons(true);
  return 1;
}

int KeyboardDlg::OnDeleteCustomLightMode() {
  if (!custom_editor::DeleteSelected(*this, kEditor)) return 0;
  QelListBox* list = Schemes(*this);
  // The view follows the selection, so a later store cannot reach another scheme; the scheme in
  // use and the keyboard stay as they were.
  LoadCustomLightModeKeys(CurrentData(list));
  // Deleting the last scheme returns the page to its disabled state.
  if (list->GetCount() == 0) EnableCustomLightModeListButtons(false);
  return 1;
}

int KeyboardDlg::OnCustomLightModeBrightnessSlider() { return custom_editor::OnValueSlider(*this, kEditor); }

int KeyboardDlg::OnCustomLightModeSelectAll() { return custom_editor::CheckAllKeys(*this, kEditor); }

int KeyboardDlg::OnCustomLightModeCheckDigits() { return custom_editor::CheckDigitKeys(*this, kEditor); }

int KeyboardDlg::OnCustomLightModeCheckWasd() { return custom_editor::CheckWasdKeys(*this, kEditor); }

bool KeyboardDlg::ReplaceCustomModeKeys(int id, std::vector<CustomRgbRow> rows) {
  // The old keys go only together with the new ones: a refused row keeps the stored scheme.
  if (m_configDB.Atomically([&] {
        return m_configDB.DeleteCustomModeRgb(id) && m_configDB.SetCustomModeRgbList(std::move(rows));
      }))
    return true;
  TellNotSaved("custom light mode: store");
  return false;
}

int KeyboardDlg::OnCustomLightModeApplyColor() {
  CustomLightMode* view = View(*this);
  if (!view) return 0;
  // The first store button (Clear): every key's colour is reset to 0 in the view, and those rows
  // replace the stored ones, so the scheme is stored cleared.
  view->SetKeyLightMode(0);
  view->ResetAllItemsColor(0);
  const int id = CurrentData(Schemes(*this));
  // The view is cleared even when no scheme is selected; only the store step needs an id.
  if (id < 1) return 0;
  std::vector<CustomRgbRow> rows;
  for (const CustomLightItem& item : view->GetKeyItems())
    rows.push_back(CustomRgbRow{0, id, item.code, static_cast<int>(item.color), 0, 1, item.type});
  if (!ReplaceCustomModeKeys(id, std::move(rows))) return 0;
  PostTask(TaskSendCustomModeColors);
  return 1;
}

int KeyboardDlg::OnCustomLightModeApplyColorType() {
  CustomLightMode* view = View(*this);
  const int id = CurrentData(Schemes(*this));
  if (!view || id < 1) return 0;
  if (!m_isRgb) {
    // A single-colour keyboard lights the checked keys at full level.
    view->SetKeyLightMode(1);
    view->SetCheckKeyColor(0xFFFFFF, 1);
  }
  view->SetCheckColorType(0);
  std::vector<CustomRgbRow> rows;
  for (const CustomLightItem& item : view->GetKeyItems())
    rows.push_back(CustomRgbRow{0, id, item.code, static_cast<int>(item.color), 1, 0, 0});
  // Both store buttons queue the keyboard send only after the new rows have replaced the old ones.
  if (!ReplaceCustomModeKeys(id, std::move(rows))) return 0;
  PostTask(TaskSendCustomModeColors);
  return 1;
}

int KeyboardDlg::OnImportCustomLightMode() { return custom_editor::ImportScheme(*this, kEditor); }

int KeyboardDlg::OnExportCustomLightMode() {
  // PacingClock supplies the time that goes into the export file name.
  return custom_editor::ExportScheme(*this, kEditor, PacingClock());
}

std::span<const page_routes::Route> page_routes::CustomLightModeRoutes() {
  // Each route ties a control id, or an id range, to its handler. Preset buttons pass their own
  // id, so one handler serves the whole range. The rename button starts editing a list row through
  // RenameRow, and the name is stored when the list later sends NOTIFY_EDIT_END.
  static constexpr Route kRoutes[] = {
      Notify(kCustomLightModeList, &D::OnCustomLightModeListNotify),
      OnCode(kCustomLightModePalette, NOTIFY_PALETTE_COLOR, &D::OnCustomLightModePaletteNotify),
      Notify(kCustomLightModeFirstPreset, kCustomLightModeLastPreset, &D::OnCustomLightModeColorButton,
             Arg::kId),
      Notify(kCustomLightModeRedEdit, &D::OnCustomLightModeRedEdit),
      Notify(kCustomLightModeGreenEdit, kCustomLightModeBlueEdit, &D::OnCustomLightModeGreenBlueEdit),
      Click(kCustomLightModeNew, &D::OnNewCustomLightMode),
      Click(kCustomLightModeDelete, &D::OnDeleteCustomLightMode),
      Click(kCustomLightModeRename, [](D& dlg, int) { return RenameRow(dlg, kCustomLightModeList); }),
      Click(kCustomLightModeImport, &D::OnImportCustomLightMode),
      Click(kCustomLightModeExport, &D::OnExportCustomLightMode),
      Click(kCustomLightModeBrightness, &D::OnCustomLightModeBrightnessSlider),
      Click(kCustomLightModeAllKeys, &D::OnCustomLightModeSelectAll),
      Click(kCustomLightModeDigitKeys, &D::OnCustomLightModeCheckDigits),
      Click(kCustomLightModeWasdKeys, &D::OnCustomLightModeCheckWasd),
      Click(kCustomLightModeApplyColor, &D::OnCustomLightModeApplyColor),
      Click(kCustomLightModeApplyColorType, &D::OnCustomLightModeApplyColorType),
      Click(kCustomLightModeLayerP, &D::OnLayerButtonP),
      Click(kCustomLightModeLayerN, &D::OnLayerButtonN),
  };
  return kRoutes;
}
