// The custom light effect editor (tab 4): named schemes of per-key effects with a common speed.
// The key view animates the scheme; while the tab is shown the worker previews it live on the
// keyboard. Edits live in the view until the checked keys are stored; nothing is queued here.
#include <chrono>

#include "keyboard/CustomLightPageIds.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "lighting/CustomEditorSteps.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"
#include "zuvi/views.h"

using namespace kb_ids;

using custom_editor::CurrentData;
using page_controls::Box;
using page_controls::Enable;
using page_controls::Place;
using page_controls::ShowCtl;

namespace {

// The descriptor that every custom_editor helper on this page receives. It bundles the control
// ids, the ConfigDB accessors for scheme names, keys and speed, and the file-import settings. Here
// the per-scheme value is the speed: kCustomLightSpeed is read and stored through
// Get/SetCustomLightSpeed and shown through CustomLightMode::SetSpeed. firstMenuCommand 606
// matches the first case handled in OnLightEditorMenuCommand.
constexpr custom_editor::Editor kEditor{
    .list = kb_ids::kCustomLightList,
    .view = kb_ids::kCustomLightView,
    .palette = kCustomLightPalette,
    .red = kCustomLightRedEdit,
    .green = kCustomLightGreenEdit,
    .blue = kCustomLightBlueEdit,
    .firstPreset = kCustomLightFirstPreset,
    .lastPreset = kCustomLightLastPreset,
    .allKeys = kCustomLightAllKeys,
    .digitKeys = kCustomLightDigitKeys,
    .wasdKeys = kCustomLightWasdKeys,
    .valueSlider = kCustomLightSpeed,
    .firstListButton = kCustomLightNew,
    .firstMenuCommand = 606,
    .names = &custom_editor::StoredNames<CustomLightRow, &ConfigDB::GetCustomLights>,
    .create = &ConfigDB::NewCustomLight,
    .rename = &ConfigDB::RenameCustomLight,
    .remove = &ConfigDB::DeleteCustomLight,
    .getValue = &ConfigDB::GetCustomLightSpeed,
    .setValue = &ConfigDB::SetCustomLightSpeed,
    .getKeys = &ConfigDB::GetCustomRgbList,
    .setKeys = &ConfigDB::SetCustomRgbList,
    .showValue = &CustomLightMode::SetSpeed,
    .kind = scheme_file::Kind::kEffects,
    .fileFilter = L"light (*.xml)",
    .logName = "custom light",
    .fileTag = "customlight",
};

// clang-format off
constexpr auto kControls = custom_editor::JoinControls(
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightPanel, .className = L"CArea", .area = true},
    }),
    custom_editor::ListButtons(kEditor),
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightListFrame, .className = L"CArea", .area = true},
        {.id = kCustomLightList, .className = L"QelListBox", .image = L"img_edit.png"},
        {.id = kCustomLightEffectCaption, .className = L"MText", .text = 30},
        {.id = kCustomLightEffectPanel, .className = L"CArea", .area = true},
        {.id = kCustomLightEffectFrame, .className = L"CArea", .area = true},
        {.id = kCustomLightEffectList, .className = L"QelListBox"},
        {.id = kCustomLightColorPanel, .className = L"CArea", .area = true},
    }),
    custom_editor::ColorEdits(kEditor, kCustomLightRedLabel),
    std::to_array<page_controls::ControlSpec>({
        {.id = kCustomLightSwitchLabel, .className = L"MText", .text = 260},
        {.id = kCustomLightSwitch, .className = L"CSwitchButton", .image = L"img_switch_off.png"},
        {.id = kCustomLightPresetLabel, .className = L"MText", .text = 261},
        {.id = kCustomLightBrightnessLabel, .className = L"MText", .text = 262},
        {.id = kCustomLightBrightness, .className = L"MSlider", .image = L"img_slider_back.png"},
        {.id = kCustomLightSpeedLabel, .className = L"MText", .text = 263},
        {.id = kCustomLightSpeed, .className = L"MSlider", .image = L"img_slider_back.png"},
        {.id = kCustomLightDirectionLabel, .className = L"MText", .text = 284},
        {.id = kCustomLightRight, .className = L"CRadioButton", .image = L"img_direction_right.png", .label = L"\u2192", .group = L"GROUP_LIGHT_DIRECTION"},
        {.id = kCustomLightLeft, .className = L"CRadioButton", .image = L"img_direction_left.png", .label = L"\u2190", .group = L"GROUP_LIGHT_DIRECTION"},
        {.id = kCustomLightUp, .className = L"CRadioButton", .image = L"img_direction_top.png", .label = L"\u2191", .group = L"GROUP_LIGHT_DIRECTION"},
        {.id = kCustomLightDown, .className = L"CRadioButton", .image = L"img_direction_bottom.png", .label = L"\u2193", .group = L"GROUP_LIGHT_DIRECTION"},
    }),
    custom_editor::KeyGroupBoxes(kEditor),
    custom_editor::StoreButtons(kCustomLightApplyEffect));
// clang-format on

// The preset colours, 0x00BBGGRR, ids 155-170; the last is black.
constexpr std::uint32_t kPresets[16] = {0x0000FF, 0xFC00FF, 0xFF007E, 0xFF0000, 0xFD8900, 0xFFFC00,
                                        0x339933, 0x00FF00, 0x00FFB4, 0x00F6FF, 0x00A8FF, 0x1354EA,
                                        0xFFFFFF, 0x000000, 0x0098FF, 0x000000};

// The effect list: text id and effect id.
constexpr int kEffects[][2] = {{200, 1}, {203, 4}, {204, 5},  {205, 6},  {206, 7},
                               {207, 8}, {208, 9}, {209, 10}, {210, 11}, {211, 12}};

// These lookups return whatever GetControlAs finds, so they can be null when the control was never
// created.
QelListBox* Schemes(const KeyboardDlg& dlg) { return custom_editor::Schemes(dlg, kEditor); }
QelListBox* EffectList(const KeyboardDlg& dlg) {
  return dlg.GetControlAs<QelListBox>(kCustomLightEffectList);
}
CustomLightMode* View(const KeyboardDlg& dlg) { return custom_editor::View(dlg, kEditor); }

// Yields false both when the switch control is missing and when it is unchecked. The result
// becomes the "colorful" flag: 1 or 0 in the view, and colorType in the stored rows.
bool SwitchOn(const KeyboardDlg& dlg) {
  auto* on = dlg.GetControlAs<CSwitchButton>(kb_ids::kCustomLightSwitch);
  return on && on->GetCheck();
}

// Walks every id from the direction label to kCustomLightDown, so it covers the label and the four
// radios only while those ids stay consecutive.
void ShowDirection(const KeyboardDlg& dlg, bool on) {
  for (int id = kCustomLightDirectionLabel; id <= kCustomLightDown; ++id) ShowCtl(dlg, id, on);
}

// This is the effect id of the first kEffects row, and it is also the only effect for which the
// effect list enables the colour controls.
constexpr int kSteadyEffect = 1;  // the effect the colour controls belong to

// The view is the editing state: every checked key shows a picked colour at once. A key with an
// effect shows it in that effect; one without an effect yet lights steadily in it until Apply gives
// it the chosen effect (or Clear takes its effect away again).
void ColourCheckedKeys(CustomLightMode& view, std::uint32_t color, bool colorful) {
  // Marking the effect-less checked keys as steady must come before SetCheckKeyColor, so that each
  // of them has an effect to show the new colour in. Their own colour, type and colour type are
  // passed through unchanged.
  for (const CustomLightItem& item : view.GetKeyItems())
    if (item.checked && item.effect == 0)
      view.SetKeyInfo(item.code, kSteadyEffect, item.color, item.type, item.colorType);
  view.SetCheckKeyColor(color, colorful ? 1 : 0);
}

}  // namespace

// Build order: the controls from kControls, then the 16 preset buttons, then the animated key
// view, then the ten effects. Each effect row stores its effect id as item data, so CurrentData
// returns that id. For example, the row with text 204 gives 5. The page starts with every
// scheme-dependent control disabled until LoadCustomLightList finds a scheme.
void KeyboardDlg::CreateCustomLightPage() {
  MControl* page = GetControl(kb_ids::kPageCustomLight);
  page_controls::CreatePageControls(*this, page, kControls);
  custom_editor::CreatePresetButtons(*this, page, kCustomLightFirstPreset, kPresets);
  AddCustomLightView(kb_ids::kCustomLightView, page);
  if (QelListBox* effects = EffectList(*this)) {
    for (const auto& effect : kEffects) effects->AddString(KbText(effect[0]), effect[1]);
    effects->SetCurSel(0);
  }
  // The switch belongs to the breathing effect; the direction radios have no use on this page.
  ShowCtl(*this, kCustomLightSwitchLabel, false);
  ShowCtl(*this, kb_ids::kCustomLightSwitch, false);
  ShowDirection(*this, false);
  // Both sliders run from 0 to 100 and start at 15.
  for (int id : {kCustomLightBrightness, kCustomLightSpeed})
    if (auto* slider = GetControlAs<MSlider>(id)) {
      slider->SetRange(0, 100);
      slider->SetPos(15);
    }
  // This also disables the colour controls, because EnableCustomLightListButtons calls
  // EnableCustomLightControls first.
  EnableCustomLightListButtons(false);
}

// The left column is split at half the height, with schemes above and effects below. The key view
// fills the right side down to h - 300, and the colour panel starts at y = h - 290. Example with h
// = 700: the scheme list spans 100..350, the effect caption 360..380 and the effect list 385..680;
// the colour panel's y is 410.
void KeyboardDlg::LayoutCustomLightPage(const RECT& client) {
  const int w = client.right, h = client.bottom;
  custom_editor::PlaceListButtons(*this, kEditor);
  Place(*this, kCustomLightPanel, Box(65, 55, 295, h - 10));
  Place(*this, kb_ids::kCustomLightList, Box(71, 100, 290, h / 2));
  Place(*this, kCustomLightEffectCaption, Box(71, h / 2 + 10, 290, h / 2 + 30));
  Place(*this, kCustomLightEffectList, Box(71, h / 2 + 35, 290, h - 20));
  Place(*this, kb_ids::kCustomLightView, Box(310, 110, w - 20, h - 300));
  custom_editor::PlaceKeyGroups(*this, kEditor);
  // The colour panel below the key view.
  const int y = h - 290;
  Place(*this, kCustomLightColorPanel, Box(300, y, w - 10, h - 10));
  custom_editor::PlaceColorEdits(*this, kEditor, kCustomLightRedLabel, y);
  custom_editor::PlacePresets(*this, kEditor, 600, y + 25, y + 70);
  Place(*this, kCustomLightSwitchLabel, Box(600, y + 120, 700, y + 140));
  Place(*this, kb_ids::kCustomLightSwitch, Box(705, y + 118, 755, y + 142));
  Place(*this, kCustomLightSpeedLabel, Box(320, y + 200, 420, y + 220));
  Place(*this, kCustomLightSpeed, Box(420, y + 200, 700, y + 220));
  Place(*this, kCustomLightDirectionLabel, Box(320, y + 235, 420, y + 255));
  // The radios step by 40 px in id order Right, Left, Up, Down: 420-452, 460-492, 500-532,
  // 540-572. This relies on those four ids being consecutive.
  for (int i = 0; i < 4; ++i)
    Place(*this, kCustomLightRight + i, Box(420 + 40 * i, y + 232, 452 + 40 * i, y + 258));
  // Two 108-px store buttons sit 12 px apart, anchored to the bottom-right corner.
  Place(*this, kCustomLightApplyEffect, Box(w - 250, h - 50, w - 142, h - 20));
  Place(*this, kCustomLightApplyColor, Box(w - 130, h - 50, w - 22, h - 20));
}

void KeyboardDlg::EnableCustomLightControls(bool enable) {
  custom_editor::EnableColorControls(*this, kEditor, enable);
}

// New and Import are not in this list, so they stay usable when no scheme exists. The colour
// controls are switched first, through EnableCustomLightControls.
void KeyboardDlg::EnableCustomLightListButtons(bool enable) {
  EnableCustomLightControls(enable);
  for (int id : {kCustomLightEffectList, kb_ids::kCustomLightView, kCustomLightBrightness, kCustomLightSpeed,
                 kCustomLightRight, kCustomLightLeft, kCustomLightUp, kCustomLightDown, kCustomLightAllKeys,
                 kCustomLightDigitKeys, kCustomLightWasdKeys, kCustomLightApplyEffect, kCustomLightApplyColor,
                 kCustomLightDelete, kCustomLightRename, kCustomLightExport})
    Enable(*this, id, enable);
}

// The controls are disabled before refilling. With no scheme, loading id 0 clears the view and the
// page stays disabled. Otherwise the first scheme and the steady effect are selected, the switch
// and direction controls are hidden, and the scheme's keys are loaded before everything is
// re-enabled.
void KeyboardDlg::LoadCustomLightList(int profile) {
  EnableCustomLightListButtons(false);
  QelListBox* list = Schemes(*this);
  if (!list) return;
  custom_editor::FillSchemes(*this, kEditor, profile);
  if (list->GetCount() == 0) {
    LoadCustomLightKeys(0);
    return;
  }
  list->SetCurSel(0);
  if (QelListBox* effects = EffectList(*this)) effects->SetCurSel(0);
  ShowCtl(*this, kCustomLightSwitchLabel, false);
  ShowCtl(*this, kb_ids::kCustomLightSwitch, false);
  ShowDirection(*this, false);
  LoadCustomLightKeys(CurrentData(list));
  EnableCustomLightListButtons(true);
}

// The view is cleared before the stored scheme is drawn, so keys of the previously shown scheme
// cannot survive into the next one.
void KeyboardDlg::LoadCustomLightKeys(int customlightId) {
  CustomLightMode* view = View(*this);
  if (!view) return;
  custom_editor::ClearKeys(*this, kEditor, *view);
  custom_editor::ShowStoredScheme(*this, kEditor, *view, customlightId);
}

// Returns 1 for the notifications it handles and 0 otherwise. A new selection reloads the keys and
// resets the effect list to its first row, the steady effect. The colour controls are re-enabled
// to match that row.
int KeyboardDlg::OnCustomLightListNotify(int code) {
  QelListBox* list = Schemes(*this);
  if (!list) return 0;
  switch (code) {
    case NOTIFY_SELCHANGE:
      LoadCustomLightKeys(CurrentData(list));
      if (QelListBox* effects = EffectList(*this)) effects->SetCurSel(0);
      EnableCustomLightControls(true);
      ShowDirection(*this, false);
      return 1;
    case NOTIFY_RCLICK:
      custom_editor::ShowListMenu(*this, kEditor);
      return 1;
    case NOTIFY_EDIT_END:
      return OnCustomLightEditEnd();
    default:
      return 0;
  }
}

int KeyboardDlg::OnCustomLightEditEnd() { return custom_editor::EndRename(*this, kEditor); }

// Every effect change checks the switch again. The switch and its label show only for effect 7,
// and the colour controls enable only for effect 1. For example, choosing the row with text 206
// (effect 7) shows the switch and disables the colour controls.
int KeyboardDlg::OnCustomLightEffectListNotify(int code) {
  if (code != NOTIFY_SELCHANGE) return 0;
  QelListBox* effects = EffectList(*this);
  if (!effects || effects->GetCurSel() < 0) return 0;
  const int effect = CurrentData(effects);
  if (auto* on = GetControlAs<CSwitchButton>(kb_ids::kCustomLightSwitch)) on->SetCheck(true);
  ShowCtl(*this, kCustomLightSwitchLabel, effect == 7);
  ShowCtl(*this, kb_ids::kCustomLightSwitch, effect == 7);
  EnableCustomLightControls(effect == 1);
  return 1;
}

// This is the common path for palette and preset picks. The edits show the colour, then the
// checked keys take it, as colourful when the switch is on.
void KeyboardDlg::ChooseCustomLightColor(std::uint32_t color) {
  custom_editor::ShowColorInEdits(*this, kEditor, color);
  if (CustomLightMode* view = View(*this)) ColourCheckedKeys(*view, color, SwitchOn(*this));
}

// An empty optional from the palette leaves the notification unhandled (0).
int KeyboardDlg::OnCustomLightPaletteNotify() {
  const std::optional<std::uint32_t> color = custom_editor::PaletteColor(*this, kEditor);
  if (!color) return 0;
  ChooseCustomLightColor(*color);
  return 1;
}

// The button id is turned into its preset colour. A value of 0, the black preset, is also stored
// straight away through OnCustomLightApplyColor, with the currently selected effect.
int KeyboardDlg::OnCustomLightColorButton(int id) {
  const std::optional<std::uint32_t> color = custom_editor::ButtonColor(*this, id);
  if (!color) return 0;
  ChooseCustomLightColor(*color);
  if (*color == 0) OnCustomLightApplyColor();  // black is stored at once
  return 1;
}

// The colour is rebuilt from the three edits and shown on the checked keys in the same way as a
// palette pick.
void KeyboardDlg::ApplyCustomLightColorEdit() {
  const std::uint32_t color = custom_editor::EditedColor(*this, kEditor);
  if (CustomLightMode* view = View(*this)) ColourCheckedKeys(*view, color, SwitchOn(*this));
}

// The colour is applied only when ClampEdits returns true for this notification; otherwise the
// notification goes unhandled.
int KeyboardDlg::OnCustomLightRedEdit(int code) {
  if (!custom_editor::ClampEdits(*this, code, {kCustomLightRedEdit})) return 0;
  ApplyCustomLightColorEdit();
  return 1;
}

// Green and blue share this handler, because their route covers the id range
// kCustomLightGreenEdit..kCustomLightBlueEdit.
int KeyboardDlg::OnCustomLightGreenBlueEdit(int code) {
  if (!custom_editor::ClampEdits(*this, code, {kCustomLightGreenEdit, kCustomLightBlueEdit})) return 0;
  ApplyCustomLightColorEdit();
  return 1;
}

// AddNewScheme signals failure with an id of 0 or below. Only the first scheme in an empty list
// turns the buttons on; when there are more schemes they are already on.
int KeyboardDlg::OnNewCustomLight() {
  const int id = custom_editor::AddNewScheme(*this, kEditor);
  if (id <= 0) return 0;
  LoadCustomLightKeys(id);  // the new scheme's keys are empty: nothing of the previous one stays
  if (Schemes(*this)->GetCount() == 1) EnableCustomLightListButtons(true);
  return 1;
}

// When the deletion empties the list, the effect list returns to its first row and every
// scheme-dependent control is disabled, as at page creation.
int KeyboardDlg::OnDeleteCustomLight() {
  if (!custom_editor::DeleteSelected(*this, kEditor)) return 0;
  QelListBox* list = Schemes(*this);
  // The view follows the selection, so a later store cannot reach another scheme.
  LoadCustomLightKeys(CurrentData(list));
  if (list->GetCount() == 0) {
    if (QelListBox* effects = EffectList(*this)) effects->SetCurSel(0);
    EnableCustomLightListButtons(false);
  }
  return 1;
}

// The speed slider and the key-group buttons go through the shared helpers, which take their ids
// and accessors from kEditor.
int KeyboardDlg::OnCustomLightSpeedSlider() { return custom_editor::OnValueSlider(*this, kEditor); }

int KeyboardDlg::OnCustomLightSelectAll() { return custom_editor::CheckAllKeys(*this, kEditor); }

int KeyboardDlg::OnCustomLightCheckDigits() { return custom_editor::CheckDigitKeys(*this, kEditor); }

int KeyboardDlg::OnCustomLightCheckWasd() { return custom_editor::CheckWasdKeys(*this, kEditor); }

namespace {

// The rows of the checked keys in layout order.
std::vector<CustomRgbRow> CheckedRows(const CustomLightMode& view, int id, int lightMode, int colorType) {
  // Produces one row per checked key, in the order GetKeyItems returns them. Each row holds a
  // leading 0, the scheme id, the key code, the colour as int, the light mode, the colour type and
  // the key type.
  std::vector<CustomRgbRow> rows;
  for (const CustomLightItem& item : view.GetKeyItems()) {
    if (!item.checked) continue;
    rows.push_back(
        CustomRgbRow{0, id, item.code, static_cast<int>(item.color), lightMode, colorType, item.type});
  }
  return rows;
}

}  // namespace

// The view is set to light mode 0 before the scheme is checked. The checked keys are then stored
// with mode 0 and colour type 1. With no selected scheme (id < 1) nothing is stored, and 0 is
// returned.
int KeyboardDlg::OnCustomLightApplyEffect() {
  CustomLightMode* view = View(*this);
  if (!view) return 0;
  view->SetKeyLightMode(0);
  const int id = CurrentData(Schemes(*this));
  if (id < 1) return 0;
  // On a failed store the user is told, and 0 is returned. The view keeps the mode it was just
  // given.
  if (!m_configDB.SetCustomRgbList(CheckedRows(*view, id, 0, 1))) {
    TellNotSaved("custom light: store");
    return 0;
  }
  return 1;
}

// Requires the view, a selected effect and a selected scheme. The view takes the effect and the
// switch's colour type, then the checked keys are stored with both. Example: effect 7 with the
// switch on stores rows with light mode 7 and colour type 1.
int KeyboardDlg::OnCustomLightApplyColor() {
  CustomLightMode* view = View(*this);
  const int effect = CurrentData(EffectList(*this));
  const int id = CurrentData(Schemes(*this));
  if (!view || effect < 1 || id < 1) return 0;
  view->SetKeyLightMode(effect);
  const int colorful = SwitchOn(*this) ? 1 : 0;
  view->SetCheckColorType(colorful);
  if (!m_configDB.SetCustomRgbList(CheckedRows(*view, id, effect, colorful))) {
    TellNotSaved("custom light: store");
    return 0;
  }
  return 1;
}

int KeyboardDlg::OnImportCustomLight() { return custom_editor::ImportScheme(*this, kEditor); }

int KeyboardDlg::OnExportCustomLight() { return custom_editor::ExportScheme(*this, kEditor, PacingClock()); }

// Commands 606-609 serve this page's scheme list, starting at kEditor.firstMenuCommand. Commands
// 616-619 go to the custom light mode handlers, and any other command returns 0.
int KeyboardDlg::OnLightEditorMenuCommand(int command) {
  switch (command) {
    case 606:
      return OnNewCustomLight();
    case 607:
      return OnDeleteCustomLight();
    case 608:
      return OnImportCustomLight();
    case 609:
      return OnExportCustomLight();
    case 616:
      return OnNewCustomLightMode();
    case 617:
      return OnDeleteCustomLightMode();
    case 618:
      return OnImportCustomLightMode();
    case 619:
      return OnExportCustomLightMode();
    default:
      return 0;
  }
}

// The idle job before each preview frame: the view's frames at the window clock's time, so the
// keyboard shows what the view shows at that moment.
void KeyboardDlg::UpdateCustomLightEffect() {
  // The clock's time since its epoch is cut to whole milliseconds as int64, so the view and the
  // keyboard frame are computed for the same moment.
  CustomLightMode* view = View(*this);
  if (!view) return;
  view->UpdateLightEffect(static_cast<std::int64_t>(PacingClock().now() / std::chrono::milliseconds(1)));
}

// The table is a function-local static constexpr array, so the returned span stays valid. Entries
// with two ids cover every id in that range. Absorb takes the clicks of the brightness slider and
// the direction radios.
std::span<const page_routes::Route> page_routes::CustomLightRoutes() {
  static constexpr Route kRoutes[] = {
      Notify(kCustomLightList, &D::OnCustomLightListNotify),
      Notify(kCustomLightEffectList, &D::OnCustomLightEffectListNotify),
      OnCode(kCustomLightPalette, NOTIFY_PALETTE_COLOR, &D::OnCustomLightPaletteNotify),
      Notify(kCustomLightFirstPreset, kCustomLightLastPreset, &D::OnCustomLightColorButton, Arg::kId),
      Notify(kCustomLightRedEdit, &D::OnCustomLightRedEdit),
      Notify(kCustomLightGreenEdit, kCustomLightBlueEdit, &D::OnCustomLightGreenBlueEdit),
      Click(kCustomLightNew, &D::OnNewCustomLight),
      Click(kCustomLightDelete, &D::OnDeleteCustomLight),
      Click(kCustomLightRename, [](D& dlg, int) { return RenameRow(dlg, kCustomLightList); }),
      Click(kCustomLightImport, &D::OnImportCustomLight),
      Click(kCustomLightExport, &D::OnExportCustomLight),
      Click(kCustomLightSwitch,
            [](D& dlg, int) {
              // The colour controls are enabled only while the switch is unchecked, that is, for
              // plain colour. The lambda returns 1 even when the switch control is missing.
              if (auto* on = dlg.GetControlAs<CSwitchButton>(kCustomLightSwitch))
                dlg.EnableCustomLightControls(!on->GetCheck());
              return 1;
            }),
      Click(kCustomLightBrightness, Absorb),
      Click(kCustomLightRight, kCustomLightDown, Absorb),
      Click(kCustomLightSpeed, &D::OnCustomLightSpeedSlider),
      Click(kCustomLightAllKeys, &D::OnCustomLightSelectAll),
      Click(kCustomLightDigitKeys, &D::OnCustomLightCheckDigits),
      Click(kCustomLightWasdKeys, &D::OnCustomLightCheckWasd),
      Click(kCustomLightApplyEffect, &D::OnCustomLightApplyEffect),
      Click(kCustomLightApplyColor, &D::OnCustomLightApplyColor),
      Click(kCustomLightLayerP, &D::OnLayerButtonP),
      Click(kCustomLightLayerN, &D::OnLayerButtonN),
  };
  return kRoutes;
}
