// The lighting page (tab 3): the keyboard's built-in light modes with their colour, colourful
// switch, brightness, speed and direction, the per-key colours of mode 20 and the sleep time of
// the lighting. Every change is stored at once and queued for the keyboard: the light mode as
// task 5, the sleep time with the system settings (task 7). LoadLightMode also runs on the worker
// (SyncPages): it works through the controls' thread-safe state and queues with PostTask.
#include <cstdio>
#include <string>

#include "common/strings.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "lighting/CustomEditorSteps.h"
#include "lighting/LightColor.h"
#include "lighting/LightModeTable.h"
#include "zuvi/buttons.h"
#include "zuvi/edit.h"
#include "zuvi/keyboard_ctrl.h"
#include "zuvi/list_box.h"
#include "zuvi/menu.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"
#include "zuvi/views.h"

using namespace kb_ids;

using page_controls::Box;
using page_controls::Check;
using page_controls::Checked;
using page_controls::EditText;
using page_controls::Enable;
using page_controls::Place;
using page_controls::SetEditText;
using page_controls::ShowCtl;

namespace {

// The mode list's popup menu is created with this message id, in OnLightModeListNotify.
constexpr UINT kModeListMenuMessage = 0x724;
// A pale amber: readable on the grey panel (contrast above 4.5:1) and apart from the white captions.
constexpr ARGB kSleepSelectedColor = 0xFFFFE699;
// Value of the row's colortype byte. ApplyLightModeGroups checks the switch only for 1 and enables
// the colour controls only for 0.
constexpr std::uint8_t kColorful = 1;

// Texts of the direction codes stored in byte 5.
constexpr std::uint8_t kDirectionRight = 1;
// Left and down are the fallback codes. ApplyLightModeGroups checks them first and moves to right
// or up only when the stored code matches exactly.
constexpr std::uint8_t kDirectionLeft = 0;
constexpr std::uint8_t kDirectionUp = 2;
constexpr std::uint8_t kDirectionDown = 3;

// The page's controls in three runs: the key view (79) comes between the panels and the palette, the
// preset colour buttons (90-105) between their label and the sliders.
// clang-format off
constexpr page_controls::ControlSpec kPanels[] = {
    {.id = kLightModePanel, .className = L"CArea", .area = true},
    {.id = kLightModeList, .className = L"QelListBox"},
    {.id = kLightColorPanel, .className = L"CArea", .area = true},
};
constexpr page_controls::ControlSpec kColorControls[] = {
    {.id = kLightPalette, .className = L"CirclePalette", .image = L"img_circlepalette.png"},
    {.id = kLightRedLabel, .className = L"MText", .area = true, .label = L"R:"},
    {.id = kLightGreenLabel, .className = L"MText", .area = true, .label = L"G:"},
    {.id = kLightBlueLabel, .className = L"MText", .area = true, .label = L"B:"},
    {.id = kLightRedEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kLightGreenEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kLightBlueEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kLightSwitchLabel, .className = L"MText", .area = true, .text = 260},
    {.id = kLightColorfulSwitch, .className = L"CSwitchButton", .image = L"img_switch_off.png", .imageStates = 8, .label = L"\u25D0", .centred = true},
    {.id = kLightPresetLabel, .className = L"MText", .area = true, .text = 261},
};
// ShowRange walks kLightBrightnessLabel..kLightDown and kLightAllKeys..kLightClearKeys, so the
// show and hide helpers depend on these ids being consecutive in this order.
constexpr page_controls::ControlSpec kSliderControls[] = {
    {.id = kLightBrightnessLabel, .className = L"MText", .area = true, .text = 262},
    {.id = kLightBrightness, .className = L"MSlider", .image = L"img_slider_back.png"},
    {.id = kLightSpeedLabel, .className = L"MText", .area = true, .text = 263},
    {.id = kLightSpeed, .className = L"MSlider", .image = L"img_slider_back.png"},
    {.id = kLightDirectionLabel, .className = L"MText", .area = true, .text = 284},
    {.id = kLightRight, .className = L"CRadioButton", .image = L"img_direction_right.png", .imageStates = 8, .label = L"\u2192", .centred = true},
    {.id = kLightLeft, .className = L"CRadioButton", .image = L"img_direction_left.png", .imageStates = 8, .label = L"\u2190", .centred = true},
    {.id = kLightUp, .className = L"CRadioButton", .image = L"img_direction_top.png", .imageStates = 8, .label = L"\u2191", .centred = true},
    {.id = kLightDown, .className = L"CRadioButton", .image = L"img_direction_bottom.png", .imageStates = 8, .label = L"\u2193", .centred = true},
    {.id = kLightAllKeys, .className = L"CCheckButton", .image = L"btn_checkbox.png", .imageStates = 8, .text = 285},
    {.id = kLightDigitKeys, .className = L"CCheckButton", .image = L"btn_checkbox.png", .imageStates = 8, .text = 286},
    {.id = kLightWasdKeys, .className = L"CCheckButton", .image = L"btn_checkbox.png", .imageStates = 8, .label = L"WASD"},
    {.id = kLightClearKeys, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 287, .centred = true},
    {.id = kLightLayerP, .className = L"MButton", .image = L"img_btn_layer_p.png", .imageStates = 4, .text = kb_text::kBaseLayer, .centred = true},
    {.id = kLightLayerN, .className = L"MButton", .image = L"img_btn_layer_n.png", .imageStates = 4, .text = kb_text::kFnLayer, .centred = true},
    {.id = kLightSleepTitle, .className = L"MText", .area = true, .text = 269},
    {.id = kLightSleepNever, .className = L"CRadioButton", .image = L"btn_radiobox.png", .imageStates = 8, .label = L"\u25CB", .centred = true},
    {.id = kLightSleep5Min, .className = L"CRadioButton", .image = L"btn_radiobox.png", .imageStates = 8, .label = L"\u25CB", .centred = true},
    {.id = kLightSleep10Min, .className = L"CRadioButton", .image = L"btn_radiobox.png", .imageStates = 8, .label = L"\u25CB", .centred = true},
    {.id = kLightSleep30Min, .className = L"CRadioButton", .image = L"btn_radiobox.png", .imageStates = 8, .label = L"\u25CB", .centred = true},
    {.id = kLightSleepNeverCaption, .className = L"MText", .area = true, .text = 270, .centred = true},
    {.id = kLightSleep5MinCaption, .className = L"MText", .area = true, .text = 271, .centred = true},
    {.id = kLightSleep10MinCaption, .className = L"MText", .area = true, .text = 272, .centred = true},
    {.id = kLightSleep30MinCaption, .className = L"MText", .area = true, .text = 273, .centred = true},
};
// clang-format on

// The preset colours of buttons 90 to 105, 0x00BBGGRR.
constexpr std::uint32_t kPresetColors[] = {0x0000FF, 0xFC00FF, 0xFF007E, 0xFF0000, 0xFD8900, 0xFFFC00,
                                           0x339933, 0x00FF00, 0x00FFB4, 0x00F6FF, 0x00A8FF, 0x1354EA,
                                           0xFFFFFF, 0x000000, 0x0098FF, 0xC3B700};

// Slider positions used before any mode row is loaded. Both lie inside the 0-5 range set in
// CreateLightPage.
constexpr int kStartBrightness = 5;
constexpr int kStartSpeed = 3;
// The keyboard's brightness and speed steps; a real keyboard must confirm them.
constexpr int kSliderMax = 5;

// Every caller checks the returned view for null before using it.
KeyboardCtrl* View(const KeyboardDlg& dlg) { return dlg.GetKeyView(kb_ids::kLightingView); }

std::wstring Number(int value) { return std::to_wstring(value); }

// Both ends are inclusive, so every id between first and last must be a control of the group
// meant.
void ShowRange(const KeyboardDlg& dlg, int first, int last, bool on) {
  for (int id = first; id <= last; ++id) ShowCtl(dlg, id, on);
}

// A missing slider is skipped here, and SliderPos below reads it as position 0.
void SetSlider(const KeyboardDlg& dlg, int id, int value) {
  if (auto* slider = dlg.GetControlAs<MSlider>(id)) slider->SetPos(value);
}

int SliderPos(const KeyboardDlg& dlg, int id) {
  auto* slider = dlg.GetControlAs<MSlider>(id);
  return slider ? slider->GetPos() : 0;
}

// Bytes 2, 3 and 4 hold red, green and blue, the same order SetLightKeyColor writes them in.
std::uint32_t RowColor(const LightDataRow& row) {
  return light_color::Pack({row.byte2, row.byte3, row.byte4});
}

// The row's 8-byte block as the store writes it back.
[[nodiscard]] bool StoreBlock(ConfigDB& store, int profile, const LightDataRow& row) {
  // Field order follows the store's block: mode, colortype, then bytes 2 to 7.
  const std::uint8_t block[8] = {row.mode,  row.colortype, row.byte2, row.byte3,
                                 row.byte4, row.byte5,     row.byte6, row.byte7};
  // The block is keyed by profile and mode. Every caller passes the result to SavedOrTold.
  return store.UpdateLightData(profile, row.mode, block);
}

// The outline of the preset buttons follows the colour in use, wherever it was chosen: the preset
// of that colour is marked, none when no preset has it. Only this page's presets are touched.
void MarkPreset(const KeyboardDlg& dlg, std::uint32_t bbggrr) {
  // Only the low 24 bits of the argument are compared, so a high byte does not stop a match. Every
  // preset whose colour equals it is marked.
  for (int id = kLightFirstPreset; id <= kLightLastPreset; ++id)
    if (auto* button = dlg.GetControlAs<CColorButton>(id))
      button->CCheckButton::SetCheck(light_color::FromArgb(button->GetColor()) == (bbggrr & 0xFFFFFF));
}

// The keys of the view that are ticked.
std::vector<int> CheckedKeys(const KeyboardCtrl& view) {
  // Codes are collected in the view's item order, and only ticked keys are kept.
  std::vector<int> keys;
  for (const KeyItem& key : view.GetKeyItems())
    if (key.checked) keys.push_back(key.code);
  return keys;
}

// The per-key colours of mode 20 as the store holds them; the ticks stay.
void ShowStoredKeyColors(ConfigDB& store, KeyboardCtrl& view, int lightId) {
  // All colours go to 0 first, so a key missing from the stored list does not keep a colour drawn
  // earlier.
  view.ResetAllItemsColor(0);
  std::vector<KeyRgbRow*> keys;
  // The rows returned here are released by FreeRows below, so no pointer to them may outlive this
  // function.
  store.GetKeyRgbList(lightId, keys);
  for (const KeyRgbRow* key : keys)
    view.SetCustomModeColor(key->keycode, static_cast<std::uint32_t>(key->rgbvalue));
  FreeRows(keys);
}

// The edits show a colour as three decimal channels, and the presets mark it.
void ShowColorInEdits(const KeyboardDlg& dlg, std::uint32_t bbggrr) {
  // The colour is split into channels and shown as decimal text, then the matching preset is
  // marked.
  const light_color::Rgb rgb = light_color::Unpack(bbggrr);
  SetEditText(dlg, kLightRedEdit, Number(rgb.red));
  SetEditText(dlg, kLightGreenEdit, Number(rgb.green));
  SetEditText(dlg, kLightBlueEdit, Number(rgb.blue));
  MarkPreset(dlg, bbggrr);
}

// The colour the three edits stand for (each channel as the stored value takes it).
std::uint32_t EditedColor(const KeyboardDlg& dlg) {
  // Each edit's text goes through EditChannel, so text that is not a plain number still yields the
  // channel OnLightColorEdit would write back on leaving.
  return light_color::Pack({light_color::EditChannel(EditText(dlg, kLightRedEdit)),
                            light_color::EditChannel(EditText(dlg, kLightGreenEdit)),
                            light_color::EditChannel(EditText(dlg, kLightBlueEdit))});
}

}  // namespace

// Setup order matters. Group names are set only after all radios exist, each slider gets its 0-5
// range before its start position, and the list is filled before item 0 is selected. Item 0 is
// text 200 and mode 1 on either variant.
void KeyboardDlg::CreateLightPage() {
  MControl* page = GetControl(kb_ids::kPageLighting);
  page_controls::CreatePageControls(*this, page, kPanels);
  if (KeyboardCtrl* view = AddKeyView(kb_ids::kLightingView, page)) {
    view->SetKeyboardCtrlMode(1);
    view->SetKeyboardType(2);
    view->AddMTimer();
  }
  page_controls::CreatePageControls(*this, page, kColorControls);
  custom_editor::CreatePresetButtons(*this, page, kLightFirstPreset, kPresetColors);
  page_controls::CreatePageControls(*this, page, kSliderControls);
  // The four direction radios form one group by name, and the four sleep radios form a second one.
  for (int id = kLightRight; id <= kLightDown; ++id)
    if (auto* radio = GetControlAs<CRadioButton>(id)) radio->SetGroupName(L"GROUP_LIGHT_DIRECTION");
  for (int i = 0; i < 4; ++i)
    if (auto* radio = GetControlAs<CRadioButton>(kLightSleepNever + i))
      radio->SetGroupName(L"GROUP_LIGHT_SLEEPTIME");
  for (int id : {kLightBrightness, kLightSpeed}) {
    if (auto* slider = GetControlAs<MSlider>(id)) {
      slider->SetRange(0, kSliderMax);
      slider->SetPos(id == kLightBrightness ? kStartBrightness : kStartSpeed);
    }
  }
  if (auto* modes = GetControlAs<QelListBox>(kb_ids::kLightModeList)) {
    // m_isRgb chooses the 20-item RGB list or the 18-item single-colour list. Each item's data is
    // its mode id.
    for (const light_mode_table::ModeItem& item : light_mode_table::ModeItems(m_isRgb != 0))
      modes->AddString(KbText(item.text), item.mode);
    modes->SetCurSel(0);
  }
  // The key checks and clear button belong only to the per-key mode, so they start hidden.
  ShowLightKeySelectGroup(false);
  // The edits and preset marks start from the palette's current colour, converted from ARGB.
  if (auto* palette = GetControlAs<CirclePalette>(kLightPalette))
    ShowColorInEdits(*this, light_color::FromArgb(palette->GetSelectColor()));
}

// Places controls at fixed pixel offsets from the client's right and bottom edges. On an RGB
// keyboard the palette, switch, edits, presets and key checks get places and the sliders move to
// column 900. Otherwise those controls get no place here and the sliders stay at 400.
void KeyboardDlg::LayoutLightPage(const RECT& client) {
  const int w = client.right;
  const int h = client.bottom;
  auto at = [&](int id, int left, int top, int right, int bottom) {
    Place(*this, id, Box(left, top, right, bottom));
  };
  // The panel and the list take the same box, so the list fills its panel.
  at(kLightModePanel, 71, 60, 290, h - 1);
  at(kb_ids::kLightModeList, 71, 60, 290, h - 1);
  // The key view ends 300 pixels above the bottom edge, which leaves room for the colour panel
  // below it.
  at(kb_ids::kLightingView, 310, 110, w - 20, h - 300);
  at(kLightColorPanel, 300, h - 290, w - 10, h - 1);
  int column = 400;  // the sliders' column
  if (m_isRgb) {
    column = 900;
    at(kLightPalette, 310, h - 260, 550, h - 20);
    at(kLightSwitchLabel, 580, h - 260, 720, h - 234);
    at(kLightColorfulSwitch, 730, h - 260, 790, h - 234);
    // Each channel's label and edit share a row, 85 pixels apart: red at 580, green at 665, blue
    // at 750.
    for (int i = 0; i < 3; ++i) {
      const int x = 580 + 85 * i;
      at(kLightRedLabel + i, x, h - 225, x + 20, h - 199);
      at(kLightRedEdit + i, x + 22, h - 225, x + 72, h - 199);
    }
    // Two rows of seven presets, 43 pixels apart: first to first+6 on the upper row, first+7 to
    // first+13 on the lower.
    for (int i = 0; i < 7; ++i) {
      const int x = 580 + 43 * i;
      at(kLightFirstPreset + i, x, h - 180, x + 31, h - 149);
      at(kLightFirstPreset + 7 + i, x, h - 140, x + 31, h - 109);
    }
    at(kLightAllKeys, 580, h - 95, 680, h - 69);
    at(kLightDigitKeys, 690, h - 95, 790, h - 69);
    at(kLightWasdKeys, 800, h - 95, 880, h - 69);
  }
  // Every label and slider spans 218 pixels from the column.
  const int end = column + 218;
  at(kLightBrightnessLabel, column, h - 260, end, h - 236);
  at(kLightBrightness, column, h - 232, end, h - 212);
  at(kLightSpeedLabel, column, h - 200, end, h - 176);
  at(kLightSpeed, column, h - 172, end, h - 152);
  at(kLightDirectionLabel, column, h - 140, end, h - 116);
  // Right/left and up/down are never shown together: each pair takes the same two places.
  for (int i = 0; i < 4; ++i) {
    // i % 2 puts right and up at the column and left and down 50 pixels further. For column 900,
    // right and up sit at 900, and left and down at 950.
    const int x = column + 50 * (i % 2);
    at(kLightRight + i, x, h - 140, x + 40, h - 110);
  }
  // The sleep-time row is placed only when m_lightOption is set.
  if (m_lightOption) {
    at(kLightSleepTitle, column, h - 100, end, h - 76);
    for (int i = 0; i < 4; ++i) {
      // Radios are 55 pixels apart. Each 60-pixel caption is centred on its radio: radio
      // x+10..x+34 and caption x-8..x+52 share the centre x+22.
      const int x = column + 55 * i;
      at(kLightSleepNever + i, x + 10, h - 72, x + 34, h - 48);
      at(kLightSleepNeverCaption + i, x - 8, h - 44, x + 52, h - 20);
    }
  }
}

// Covers the palette, the R/G/B labels and edits by id range, plus every preset. The switch and
// sliders are left as they are.
void KeyboardDlg::EnableLightColorControls(bool enable) {
  for (int id = kLightPalette; id <= kLightBlueEdit; ++id) Enable(*this, id, enable);
  for (int id = kLightFirstPreset; id <= kLightLastPreset; ++id) Enable(*this, id, enable);
}

// One range from the palette to the down radio, so the sliders and direction radios are shown or
// hidden together with the colour controls.
void KeyboardDlg::ShowLightColorGroup(bool show) { ShowRange(*this, kLightPalette, kLightDown, show); }

void KeyboardDlg::ShowLightKeySelectGroup(bool show) {
  ShowRange(*this, kLightAllKeys, kLightClearKeys, show);
}

// Hiding speed label..kLightDown removes speed, the direction label and all four radios.
void KeyboardDlg::ShowLightBrightnessOnly() {
  ShowRange(*this, kLightBrightnessLabel, kLightBrightness, true);
  ShowRange(*this, kLightSpeedLabel, kLightDown, false);
}

void KeyboardDlg::ShowLightBrightnessSpeed() {
  ShowRange(*this, kLightBrightnessLabel, kLightSpeed, true);
  ShowRange(*this, kLightDirectionLabel, kLightDown, false);
}

void KeyboardDlg::ShowLightSlidersNoColor() {
  ShowLightBrightnessSpeed();
  EnableLightColorControls(false);
}

// The direction label stays hidden here too, and only up and down appear.
void KeyboardDlg::ShowLightVerticalDirections() {
  ShowRange(*this, kLightBrightnessLabel, kLightSpeed, true);
  ShowRange(*this, kLightDirectionLabel, kLightLeft, false);
  ShowRange(*this, kLightUp, kLightDown, true);
}

// The same as the vertical case with the pairs swapped.
void KeyboardDlg::ShowLightHorizontalDirections() {
  ShowRange(*this, kLightBrightnessLabel, kLightSpeed, true);
  ShowCtl(*this, kLightDirectionLabel, false);
  ShowRange(*this, kLightRight, kLightLeft, true);
  ShowRange(*this, kLightUp, kLightDown, false);
}

void KeyboardDlg::ShowLightBrightnessOnlyColor() {
  ShowLightBrightnessOnly();
  EnableLightColorControls(true);
}

// Applies what GroupsOf returns for the mode. For mode 0 and the per-key mode it returns early, so
// speed, direction and the switch check are not touched.
void KeyboardDlg::ApplyLightModeGroups(int mode, const LightDataRow& row) {
  using light_mode_table::ColorGroup;
  using light_mode_table::Directions;
  using light_mode_table::Sliders;
  const light_mode_table::ModeGroups groups = light_mode_table::GroupsOf(mode, m_isRgb != 0);
  if (groups.allHidden) {
    ShowLightColorGroup(false);
    return;
  }
  if (groups.color == ColorGroup::kPerKey) {
    ShowLightBrightnessOnlyColor();
    return;
  }
  // Speed is loaded for every mode that shows a speed slider. Brightness is set earlier, in
  // StartLightModeLoad.
  if (groups.sliders != Sliders::kBrightness) SetSlider(*this, kLightSpeed, row.speed());
  if (groups.directions == Directions::kVertical) {
    ShowLightVerticalDirections();
    // Down is checked first as the fallback and is replaced by up only when the direction byte
    // holds code 2. A stored 3, or any other code, shows down.
    Check(*this, kLightDown);
    if (row.direction() == kDirectionUp) Check(*this, kLightUp);
  } else if (groups.directions == Directions::kHorizontal) {
    ShowLightHorizontalDirections();
    Check(*this, kLightLeft);
    if (row.direction() == kDirectionRight) Check(*this, kLightRight);
  } else if (groups.sliders == Sliders::kBrightness) {
    ShowLightBrightnessOnly();
  } else if (groups.color == ColorGroup::kNoColor) {
    ShowLightSlidersNoColor();
  } else {
    ShowLightBrightnessSpeed();
  }
  // Colour controls are enabled only when colortype is 0. The single-colour variant's kUntouched
  // passes both branches and changes nothing.
  if (groups.color == ColorGroup::kFollowSwitch) {
    Check(*this, kLightColorfulSwitch, row.colortype == kColorful);
    EnableLightColorControls(row.colortype == 0);
  } else if (groups.color == ColorGroup::kNoColor) {
    ShowCtl(*this, kLightSwitchLabel, false);
    ShowCtl(*this, kLightColorfulSwitch, false);
  }
}

// A single-colour keyboard goes to SelectLightModeFromList instead. On RGB this reads the selected
// mode's row and returns at once if that mode is already current. It then resets the view and
// sliders, shows the row's colour, undoes what the previous mode changed, applies the new mode's
// groups, records the mode and queues the send.
void KeyboardDlg::LoadLightMode(int profile) {
  if (!m_isRgb) {
    SelectLightModeFromList(profile);
    return;
  }
  auto* modes = GetControlAs<QelListBox>(kb_ids::kLightModeList);
  if (!modes || modes->GetCurSel() < 0) return;
  const int mode = static_cast<int>(modes->GetCurData());
  LightDataRow row;
  m_configDB.GetLightData(profile, mode, &row);
  // m_curLightMode is atomic because the worker runs this method too. A repeated selection of the
  // current mode does nothing.
  const int previous = m_curLightMode.load();
  if (mode == previous) return;
  KeyboardCtrl* view = View(*this);
  StartLightModeLoad(profile, mode, row);
  if (mode != light_mode_table::kPerKeyMode) {
    if (view)
      view->SetStaticModeColor(light_color::ToStaticModeArgb(RowColor(row)), row.colortype == kColorful);
    // Mode 0 leaves the colour controls as they are, since its groups hide them all.
    if (mode != 0) {
      // The colour controls start from the mode's colour, so an edit of one channel keeps the
      // other two of this mode.
      if (auto* palette = GetControlAs<CirclePalette>(kLightPalette))
        palette->SetSelectColor(light_color::ToPaletteArgb(RowColor(row)));
      ShowColorInEdits(*this, RowColor(row));
    }
  }
  // Mode 0 hid the whole colour group and the per-key mode showed the key group. Each is undone
  // before the new groups are applied.
  if (previous == 0) ShowLightColorGroup(true);
  if (previous == light_mode_table::kPerKeyMode) ShowLightKeySelectGroup(false);
  // The switch is disabled for the two RGB effects that bring their own colours. It is shown here,
  // and ApplyLightModeGroups hides it again for no-colour modes.
  Enable(*this, kLightColorfulSwitch,
         mode != light_mode_table::kSpectrumCycleMode && mode != light_mode_table::kRainbowWheelMode);
  ShowCtl(*this, kLightSwitchLabel, true);
  ShowCtl(*this, kLightColorfulSwitch, true);
  ApplyLightModeGroups(mode, row);
  if (mode == light_mode_table::kPerKeyMode) {
    ShowLightKeySelectGroup(true);
    if (view) {
      // Ticks are cleared on entering the per-key mode. Stored colours are then drawn, and
      // ShowStoredKeyColors itself leaves ticks alone.
      view->ResetAllItemCheck();
      view->SetPerKeyMode(true);
      ShowStoredKeyColors(m_configDB, *view, row.light_id);
    }
  }
  // The mode is recorded only after every control is updated.
  m_curLightMode.store(mode);
  PostTask(TaskSendLightMode);
}

// Single-colour path: the same read, early return and group steps as LoadLightMode, without the
// key view, colour display or switch, because GroupsOf leaves colour untouched for this variant.
void KeyboardDlg::SelectLightModeFromList(int profile) {
  auto* modes = GetControlAs<QelListBox>(kb_ids::kLightModeList);
  if (!modes || modes->GetCurSel() < 0) return;
  const int mode = static_cast<int>(modes->GetCurData());
  LightDataRow row;
  m_configDB.GetLightData(profile, mode, &row);
  const int previous = m_curLightMode.load();
  if (mode == previous) return;
  StartLightModeLoad(profile, mode, row);
  if (previous == 0) ShowLightColorGroup(true);
  ApplyLightModeGroups(mode, row);
  m_curLightMode.store(mode);
  PostTask(TaskSendLightMode);
}

// Shared start of both load paths. It takes the view out of per-key mode and into the new mode,
// sets brightness from the row, and hides all four direction radios so that only the pair the mode
// needs comes back.
void KeyboardDlg::StartLightModeLoad(int profile, int mode, const LightDataRow& row) {
  // The list's handler has stored a mode the user picked (and told of a refusal); from SyncPages
  // or a reset the mode is the one the store selects already, so this write only repeats it.
  (void)m_configDB.SelectLightMode(profile, mode);
  if (KeyboardCtrl* view = View(*this)) {
    view->SetPerKeyMode(false);
    view->SetKeyboardCtrlMode(mode);
  }
  SetSlider(*this, kLightBrightness, row.brightness());
  ShowRange(*this, kLightRight, kLightDown, false);
}

// Outside the per-key mode, the colour goes into bytes 2-4 of the mode's row. In the per-key mode
// it goes to every ticked key. Without a stored row nothing is written, but the view and the send
// still follow. After a refused write the page reloads from the store and nothing is sent.
void KeyboardDlg::SetLightKeyColor(std::uint32_t color) {
  const int mode = m_curLightMode.load();
  LightDataRow row;
  const bool found = m_configDB.GetLightData(m_profile, mode, &row);
  KeyboardCtrl* view = View(*this);
  if (mode != light_mode_table::kPerKeyMode) {
    const light_color::Rgb rgb = light_color::Unpack(color);
    row.byte2 = static_cast<std::uint8_t>(rgb.red);
    row.byte3 = static_cast<std::uint8_t>(rgb.green);
    row.byte4 = static_cast<std::uint8_t>(rgb.blue);
    if (found && !SavedOrTold(StoreBlock(m_configDB, m_profile, row), "lighting: colour")) {
      ShowStoredLight();
      return;
    }
    // The view draws the colour as a single colour (colourful false) whatever the row's colortype
    // holds.
    if (view) view->SetStaticModeColor(light_color::ToStaticModeArgb(color), false);
  } else if (view) {
    // Every ticked key in one transaction: the keys never end up part in the new colour.
    if (found &&
        !SavedOrTold(m_configDB.SetKeyRgbList(row.light_id, CheckedKeys(*view), static_cast<int>(color)),
                     "lighting: key colours")) {
      ShowStoredLight();
      return;
    }
    // The view paints the colour on its ticked keys, the same set CheckedKeys stored.
    view->SetCustomModeColor(color);
  }
  PostTask(TaskSendLightMode);
}

// After a refused write, this rebuilds the page from the stored row of the current mode, so the
// controls match what the store kept. Without a row it changes nothing.
void KeyboardDlg::ShowStoredLight() {
  const int mode = m_curLightMode.load();
  LightDataRow row;
  if (!m_configDB.GetLightData(m_profile, mode, &row)) return;
  SetSlider(*this, kLightBrightness, row.brightness());
  Check(*this, kLightColorfulSwitch, row.colortype == kColorful);
  // A preset the user clicked stays pressed otherwise, naming a colour that was not kept.
  for (int id = kLightFirstPreset; id <= kLightLastPreset; ++id) Check(*this, id, false);
  ApplyLightModeGroups(mode, row);
  KeyboardCtrl* view = View(*this);
  // The per-key mode has no single colour to show, so only the key colours are redrawn.
  if (mode == light_mode_table::kPerKeyMode) {
    if (view) ShowStoredKeyColors(m_configDB, *view, row.light_id);
    return;
  }
  if (view)
    view->SetStaticModeColor(light_color::ToStaticModeArgb(RowColor(row)), row.colortype == kColorful);
  if (auto* palette = GetControlAs<CirclePalette>(kLightPalette))
    palette->SetSelectColor(light_color::ToPaletteArgb(RowColor(row)));
  ShowColorInEdits(*this, RowColor(row));
}

void KeyboardDlg::ApplyLightColorEdit() {
  const std::uint32_t color = EditedColor(*this);
  // The preset is marked before storing. If the store refuses, ShowStoredLight clears the marks
  // and marks the stored colour again.
  MarkPreset(*this, color);
  SetLightKeyColor(color);
}

// On a selection change the store is written first, and only for a real change. If the write is
// refused, the list is set back and nothing loads; otherwise LoadLightMode reads the new
// selection. A right click opens the import and export menu. Every code returns 1.
int KeyboardDlg::OnLightModeListNotify(int code) {
  if (code == NOTIFY_SELCHANGE) {
    auto* modes = GetControlAs<QelListBox>(kb_ids::kLightModeList);
    // With no selection or an unchanged mode, the store is skipped here and LoadLightMode returns
    // early on its own.
    if (modes && modes->GetCurSel() >= 0 && static_cast<int>(modes->GetCurData()) != m_curLightMode.load() &&
        !SavedOrTold(m_configDB.SelectLightMode(m_profile, static_cast<int>(modes->GetCurData())),
                     "lighting: mode")) {
      // The list goes back to the mode the store (and the keyboard) keeps.
      modes->SetCurData(m_curLightMode.load());
      return 1;
    }
    LoadLightMode(m_profile);
    return 1;
  }
  if (code == NOTIFY_RCLICK) {
    // The keyboard window does not act on this menu's message.
    MenuWnd menu(GetSafeHwnd(), kModeListMenuMessage, 30, 150);
    menu.AddMenu(606, KbText(kb_text::kImport));
    menu.AddMenu(607, KbText(kb_text::kExport));
    menu.TrackPopup();
    return 1;
  }
  return 1;
}

// The palette's ARGB colour is converted before being shown in the edits and stored.
int KeyboardDlg::OnLightPaletteNotify() {
  auto* palette = GetControlAs<CirclePalette>(kLightPalette);
  if (!palette) return 1;
  const std::uint32_t color = light_color::FromArgb(palette->GetSelectColor());
  ShowColorInEdits(*this, color);
  SetLightKeyColor(color);
  return 1;
}

// Same path as the palette: edits and preset marks first, then the store and the view.
int KeyboardDlg::OnLightColorButton(int id) {
  auto* button = GetControlAs<CColorButton>(id);
  if (!button) return 1;
  const std::uint32_t color = light_color::FromArgb(button->GetColor());
  ShowColorInEdits(*this, color);
  SetLightKeyColor(color);
  return 1;
}

// While the text changes, a value out of range is replaced at once and every change is stored. On
// leaving the edit, only the text is corrected and nothing is stored.
int KeyboardDlg::OnLightColorEdit(int id, int code) {
  const std::wstring text = EditText(*this, id);
  if (code == NOTIFY_EDIT_END) {
    // Left with a text that is not the number stored ("-", "", "007"): it shows the stored one.
    const std::wstring stored = Number(light_color::EditChannel(text));
    if (text != stored) SetEditText(*this, id, stored);
    return 1;
  }
  if (code != NOTIFY_EDIT_CHANGED) return 1;
  // The corrected text is written back before ApplyLightColorEdit reads all three edits.
  if (light_color::EditOutOfRange(text)) SetEditText(*this, id, Number(light_color::EditChannel(text)));
  ApplyLightColorEdit();
  return 1;
}

int KeyboardDlg::OnLightRedEdit(int code) { return OnLightColorEdit(kLightRedEdit, code); }
int KeyboardDlg::OnLightGreenEdit(int code) { return OnLightColorEdit(kLightGreenEdit, code); }
int KeyboardDlg::OnLightBlueEdit(int code) { return OnLightColorEdit(kLightBlueEdit, code); }

// The switch's new state is stored as colortype 1 or 0, and the colour controls are enabled only
// while it is off. A refused write reloads the page, and nothing is sent.
int KeyboardDlg::OnLightColorfulSwitch() {
  const bool checked = Checked(*this, kLightColorfulSwitch);
  LightDataRow row;
  if (m_configDB.GetLightData(m_profile, m_curLightMode.load(), &row)) {
    row.colortype = checked ? kColorful : 0;
    if (!SavedOrTold(StoreBlock(m_configDB, m_profile, row), "lighting: colourful switch")) {
      ShowStoredLight();
      return 1;
    }
  }
  EnableLightColorControls(!checked);
  PostTask(TaskSendLightMode);
  if (KeyboardCtrl* view = View(*this))
    view->SetStaticModeColor(light_color::ToStaticModeArgb(RowColor(row)), checked);
  return 1;
}

// field returns a reference to one byte of the row, so one body serves both sliders. For example,
// &LightDataRow::speed writes the speed slider's position into the speed byte.
int KeyboardDlg::StoreLightSlider(int id, std::uint8_t& (LightDataRow::*field)()) {
  LightDataRow row;
  if (m_configDB.GetLightData(m_profile, m_curLightMode.load(), &row)) {
    (row.*field)() = static_cast<std::uint8_t>(SliderPos(*this, id));
    if (!SavedOrTold(StoreBlock(m_configDB, m_profile, row), "lighting: slider")) {
      ShowStoredLight();
      return 1;
    }
  }
  PostTask(TaskSendLightMode);
  return 1;
}

int KeyboardDlg::OnLightBrightnessSlider(int code) {
  // Only NOTIFY_CLICK stores the position; every other code returns without a change.
  if (code != NOTIFY_CLICK) return 1;
  return StoreLightSlider(kLightBrightness, &LightDataRow::brightness);
}

int KeyboardDlg::OnLightSpeedSlider(int code) {
  if (code != NOTIFY_CLICK) return 1;
  return StoreLightSlider(kLightSpeed, &LightDataRow::speed);
}

// The first checked radio wins, in the order right, left, up, down. With none checked the
// direction byte keeps its stored value, but the row is still written and sent.
int KeyboardDlg::OnLightDirectionRadio() {
  LightDataRow row;
  if (m_configDB.GetLightData(m_profile, m_curLightMode.load(), &row)) {
    if (Checked(*this, kLightRight))
      row.direction() = kDirectionRight;
    else if (Checked(*this, kLightLeft))
      row.direction() = kDirectionLeft;
    else if (Checked(*this, kLightUp))
      row.direction() = kDirectionUp;
    else if (Checked(*this, kLightDown))
      row.direction() = kDirectionDown;
    if (!SavedOrTold(StoreBlock(m_configDB, m_profile, row), "lighting: direction")) {
      ShowStoredLight();
      return 1;
    }
  }
  PostTask(TaskSendLightMode);
  return 1;
}

// Sets the colour of every ticked key to 0 in one store call. Without a row for the mode, only the
// view is cleared and nothing is stored.
int KeyboardDlg::OnLightApplyKeyColors() {
  KeyboardCtrl* view = View(*this);
  if (!view) return 1;
  LightDataRow row;
  if (!m_configDB.GetLightData(m_profile, m_curLightMode.load(), &row)) {
    view->SetCustomModeColor(0u);
    return 1;
  }
  if (!SavedOrTold(m_configDB.SetKeyRgbList(row.light_id, CheckedKeys(*view), 0),
                   "lighting: clear key colours")) {
    ShowStoredLight();
    return 1;
  }
  view->SetCustomModeColor(0u);
  return 1;
}

// index is the radio's offset from kLightSleepNever and is stored as text under "sleep_light". The
// 10-minute radio, for example, stores "2". Ids outside the four return 0, and every other path
// returns 1.
int KeyboardDlg::OnLightSleepTimeRadio(int id) {
  const int index = id - kLightSleepNever;
  if (index < 0 || index > 3) return 0;
  if (!SavedOrTold(m_configDB.SetConfigValue(m_profile, L"sleep_light", Number(index)),
                   "lighting: sleep time")) {
    // After a refused write, the radio and captions go back to the stored value. Anything outside
    // 1-3 shows as 0.
    std::wstring stored;
    m_configDB.GetConfigValue(m_profile, L"sleep_light", &stored);
    const int shown = WToI(stored) >= 1 && WToI(stored) <= 3 ? WToI(stored) : 0;
    Check(*this, kLightSleepNever + shown);
    ShowSleepTimeSelection(shown);
    return 1;
  }
  ShowSleepTimeSelection(index);
  // The sleep time is sent with the system settings, not with the light mode.
  PostTask(TaskSendSystemSettings);
  return 1;
}

void KeyboardDlg::ShowSleepTimeSelection(int index) {
  // A stored value outside the four choices shows as the first, as its radio does.
  if (index < 0 || index > 3) index = 0;
  // The chosen caption takes the pale amber, and the other three the dialog's normal text colour.
  for (int i = 0; i < 4; ++i)
    if (auto* caption = GetControlAs<MControlFont>(kLightSleepNeverCaption + i))
      caption->SetTextColor(i == index ? kSleepSelectedColor : m_textColor);
}

// Maps each control to its handler. Ranges send every preset, direction radio and sleep radio to
// one shared handler each, and Arg::kId passes the control's id to the preset and sleep handlers.
std::span<const page_routes::Route> page_routes::LightRoutes() {
  static constexpr Route kRoutes[] = {
      Notify(kLightModeList, &D::OnLightModeListNotify),
      OnCode(kLightPalette, NOTIFY_PALETTE_COLOR, &D::OnLightPaletteNotify),
      Notify(kLightFirstPreset, kLightLastPreset, &D::OnLightColorButton, Arg::kId),
      Notify(kLightRedEdit, &D::OnLightRedEdit),
      Notify(kLightGreenEdit, &D::OnLightGreenEdit),
      Notify(kLightBlueEdit, &D::OnLightBlueEdit),
      Click(kLightColorfulSwitch, &D::OnLightColorfulSwitch),
      Click(kLightBrightness, &D::OnLightBrightnessSlider, Arg::kTwo),
      Click(kLightSpeed, &D::OnLightSpeedSlider, Arg::kTwo),
      Click(kLightRight, kLightDown, &D::OnLightDirectionRadio),
      Click(kLightClearKeys, &D::OnLightApplyKeyColors),
      Click(kLightLayerP, &D::OnLayerButtonP),
      Click(kLightLayerN, &D::OnLayerButtonN),
      Click(kLightSleepNever, kLightSleep30Min, &D::OnLightSleepTimeRadio, Arg::kId),
  };
  return kRoutes;
}
