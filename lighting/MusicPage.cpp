// The music page (tab 5): the profile's music modes, each telling the audio analyser which colour
// schemes to paint and how strongly to amplify, and the live copy of the analyser's picture onto
// the keys, on screen and on the keyboard, while the page is on show.
//
// The handlers run on the UI thread; InitMusicPage and UpdateMusicKeyLevels on the worker; the
// analyser renders on its own thread. A setting reaches the analyser through a hand-over: the
// analyser pauses for a frame's time, the setting is written, and it renders again.
#include <cstdio>
#include <map>
#include <string>

#include "common/strings.h"
#include "device/LightingPackets.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "lighting/MusicKeys.h"
#include "lighting/Visualizer.h"
#include "zuvi/combo.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"

using namespace kb_ids;

using page_controls::Box;
using page_controls::Place;

namespace {

constexpr int kNewModeText = 150;
constexpr int kHandOverMs = 150;  // the analyser finishes the frame in hand meanwhile
constexpr int kDisplayOnlyMode = 102;
constexpr int kAmplitudeMax = 600;
constexpr int kAmplitudeStart = 60;
constexpr int kBrightnessMax = 100;
constexpr int kSchemeWhite = 1;
constexpr int kListEditEnded = 29;
constexpr int kListSelectionChanged = 1;
// A pale amber that stands out from the white captions on the settings panel.
constexpr ARGB kNoticeColor = 0xFFFFE699;

// clang-format off
constexpr page_controls::ControlSpec kControls[] = {
    {.id = kMusicListFrame, .className = L"CArea", .area = true},
    {.id = kMusicAdd, .className = L"CImageButton", .image = L"imgbtn_add.png", .imageStates = 4, .tooltip = kb_text::kNew, .label = L"+", .centred = true},
    {.id = kMusicDelete, .className = L"CImageButton", .image = L"imgbtn_del.png", .imageStates = 4, .tooltip = kb_text::kDelete, .label = L"\u2212", .centred = true},
    {.id = kMusicRename, .className = L"CImageButton", .image = L"imgbtn_edit.png", .imageStates = 4, .tooltip = kb_text::kRename, .label = L"\u270E", .centred = true},
    {.id = kMusicModeFrame, .className = L"CArea", .area = true},
    {.id = kb_ids::kMusicModeList, .className = L"QelListBox", .image = L"img_edit.png"},
    {.id = kMusicLayerP, .className = L"MButton", .image = L"img_btn_layer_p.png", .imageStates = 4, .text = kb_text::kBaseLayer},
    {.id = kMusicLayerN, .className = L"MButton", .image = L"img_btn_layer_n.png", .imageStates = 4, .text = kb_text::kFnLayer},
};
// After the keyboard view 296, which the page makes in between.
constexpr page_controls::ControlSpec kControlsAfterView[] = {
    {.id = kMusicSettingsFrame, .className = L"CArea", .area = true},
    {.id = kMusicDeviceCaption, .className = L"MText", .area = true, .text = 660},
    {.id = kMusicDevice, .className = L"MComboBox", .image = L"img_combobox.png"},
    {.id = kMusicForeCaption, .className = L"MText", .area = true, .text = 661},
    {.id = kMusicFore, .className = L"MComboBox"},
    {.id = kMusicAmplitudeCaption, .className = L"MText", .area = true, .text = 667},
    {.id = kMusicAmplitude, .className = L"MSlider", .image = L"img_slider_back.png"},
    {.id = kMusicBackCaption, .className = L"MText", .area = true, .text = 662},
    {.id = kMusicBack, .className = L"MComboBox"},
    {.id = kMusicBrightnessCaption, .className = L"MText", .area = true, .text = 663},
    {.id = kMusicBrightness, .className = L"MSlider"},
    {.id = kMusicNoSound, .className = L"MText", .area = true, .text = 689, .visible = false},
};
// clang-format on

// The schemes each combo offers, in their order.
constexpr int kRgbForeSchemes[] = {9, 13, 14, 17, 19, 1, 2, 3, 4, 7, 5};
constexpr int kSingleColorForeSchemes[] = {kSchemeWhite};
constexpr int kBackSchemes[] = {0, 1, 2, 3, 4, 7, 5, 9, 13, 14, 17, 19};

// The language text naming a scheme.
int SchemeText(int scheme) {
  switch (scheme) {
    case 13:
      return 685;
    case 14:
      return 686;
    case 17:
      return 687;
    case 19:
      return 688;
    default:
      return 670 + scheme;
  }
}

QelListBox* Modes(const KeyboardDlg& dlg) { return dlg.GetControlAs<QelListBox>(kb_ids::kMusicModeList); }
MComboBox* Combo(const KeyboardDlg& dlg, int id) { return dlg.GetControlAs<MComboBox>(id); }
MSlider* Slider(const KeyboardDlg& dlg, int id) { return dlg.GetControlAs<MSlider>(id); }

template <size_t N>
void FillSchemes(MComboBox* combo, const int (&schemes)[N]) {
  if (!combo) return;
  combo->ResetContent();
  for (int scheme : schemes) combo->AddString(KbText(SchemeText(scheme)), scheme);
  combo->SetCurSel(0);
}

void SetSlider(const KeyboardDlg& dlg, int id, int pos) {
  if (MSlider* slider = Slider(dlg, id)) slider->SetPos(pos);
}

int SelectedModeId(const KeyboardDlg& dlg) {
  QelListBox* list = Modes(dlg);
  if (!list || list->GetCurSel() < 0) return 0;
  return static_cast<int>(list->GetItemData(list->GetCurSel()));
}

}  // namespace

std::unique_ptr<Visualizer, KeyboardDlg::MusicAnalyserDeleter> KeyboardDlg::NewMusicAnalyser() {
  return std::unique_ptr<Visualizer, MusicAnalyserDeleter>(new Visualizer);
}

void KeyboardDlg::MusicAnalyserDeleter::operator()(Visualizer* analyser) const { delete analyser; }

void KeyboardDlg::SetMusicAnalyserActive(bool active) { m_visualizer->m_active.store(active ? 1 : 0); }

void KeyboardDlg::StopMusicAnalyser() { m_visualizer->Stop(); }

void KeyboardDlg::CreateMusicPage() {
  MControl* page = GetControl(kb_ids::kPageMusic);
  page_controls::CreatePageControls(*this, page, kControls);
  if (KeyboardCtrl* view = AddKeyView(kb_ids::kMusicView, page)) {
    view->SetKeyboardCtrlMode(kDisplayOnlyMode);
    view->SetKeyboardType(2);
  }
  page_controls::CreatePageControls(*this, page, kControlsAfterView);
  if (m_isRgb)
    FillSchemes(Combo(*this, kMusicFore), kRgbForeSchemes);
  else
    FillSchemes(Combo(*this, kMusicFore), kSingleColorForeSchemes);
  FillSchemes(Combo(*this, kMusicBack), kBackSchemes);
  if (MSlider* amplitude = Slider(*this, kMusicAmplitude)) {
    amplitude->SetRange(0, kAmplitudeMax);
    amplitude->SetPos(kAmplitudeStart);
  }
  if (MSlider* brightness = Slider(*this, kMusicBrightness)) {
    brightness->SetRange(0, kBrightnessMax);
    brightness->SetPos(kBrightnessMax);
  }
  if (auto* notice = GetControlAs<MControlFont>(kMusicNoSound)) {
    notice->SetTextColor(kNoticeColor);
    notice->SetVAlignment(4);  // wraps
  }
}

void KeyboardDlg::LayoutMusicPage(const RECT& client) {
  const int r = client.right, b = client.bottom;
  for (int i = 0; i < 3; ++i) Place(*this, kMusicAdd + i, Box(91 + 35 * i, 65, 121 + 35 * i, 85));
  Place(*this, kMusicListFrame, Box(65, 55, 295, b - 1));
  Place(*this, kMusicModeFrame, Box(71, 60, 290, b - 1));
  Place(*this, kb_ids::kMusicModeList, Box(71, 100, 290, b - 20));
  Place(*this, kMusicLayerP, Box(r - 250, 65, r - 142, 95));
  Place(*this, kMusicLayerN, Box(r - 142, 65, r - 34, 95));
  Place(*this, kb_ids::kMusicView, Box(310, 110, r - 20, b - 300));
  Place(*this, kMusicSettingsFrame, Box(300, b - 290, r - 10, b - 1));
  // Right under the keyboard picture, where the music should show.
  Place(*this, kMusicNoSound, Box(350, b - 280, r - 30, b - 240));
  Place(*this, kMusicForeCaption, Box(350, b - 230, 650, b - 205));
  Place(*this, kMusicFore, Box(350, b - 205, 650, b - 180));
  Place(*this, kMusicAmplitudeCaption, Box(350, b - 150, 650, b - 125));
  Place(*this, kMusicAmplitude, Box(350, b - 115, 650, b - 90));
  if (!m_isRgb) return;  // the background settings keep the empty rectangle they were made with
  Place(*this, kMusicBackCaption, Box(750, b - 230, 1050, b - 205));
  Place(*this, kMusicBack, Box(750, b - 205, 1050, b - 180));
  Place(*this, kMusicBrightnessCaption, Box(750, b - 150, 1050, b - 125));
  Place(*this, kMusicBrightness, Box(750, b - 115, 1050, b - 90));
}

void KeyboardDlg::InitMusicPage() {
  if (!m_hasMusic) return;
  m_visualizer->SetBackend(m_services.makeAudio ? m_services.makeAudio()
                                                : platform::audio::MakePulseAudioBackend());
  m_visualizer->Init();
  m_visualizer->StartThread();
  m_visualizer->m_active = 0;
  InitMusicBandTables();
  LoadMusicModeList();
  if (MComboBox* devices = Combo(*this, kMusicDevice)) {
    for (const std::wstring& name : m_visualizer->DeviceNames()) devices->AddString(name);
    devices->SetCurSel(0);
  }
}

void KeyboardDlg::InitMusicBandTables() {
  const music_keys::BandTables tables = music_keys::MakeBandTables();
  m_musicKeyRows = tables.rows;
  m_musicKeyCols = tables.columns;
}

void KeyboardDlg::LoadMusicModeList() {
  m_visualizer->m_active = 0;
  QelListBox* list = Modes(*this);
  if (!list) return;
  list->ResetContent();
  std::vector<MusicLayerRow*> rows;
  m_configDB.GetMusicLayers(m_profile, rows);
  for (const MusicLayerRow* row : rows) list->AddString(row->name, row->layer_id);
  FreeRows(rows);
  const int selected = m_configDB.GetSelectedMusicLayer(m_profile);
  list->SetCurData(selected);
  ShowMusicMode(selected);
  RelabelDefaultProfileNames();
  EnableMusicModeDelete();
}

// The last mode cannot be deleted: its delete button is off while the list holds only one.
void KeyboardDlg::EnableMusicModeDelete() {
  QelListBox* list = Modes(*this);
  page_controls::Enable(*this, kMusicDelete, list && list->GetCount() >= 2);
}

void KeyboardDlg::ShowMusicMode(int layerId) {
  for (int id : {kMusicDevice, kMusicFore, kMusicBack})
    if (MComboBox* combo = Combo(*this, id)) combo->SetCurSel(0);
  SetSlider(*this, kMusicAmplitude, kAmplitudeStart);
  SetSlider(*this, kMusicBrightness, kBrightnessMax);
  m_visualizer->m_active = 0;
  PacingClock().sleep(kHandOverMs);
  MusicLayerRow row;
  if (m_configDB.GetMusicLayer(layerId, &row)) {
    if (!m_isRgb) row.foremode = kSchemeWhite;
    if (MComboBox* devices = Combo(*this, kMusicDevice)) devices->SetCurSel(row.deviceindex);
    if (MComboBox* fore = Combo(*this, kMusicFore)) fore->SetCurData(row.foremode);
    SetSlider(*this, kMusicAmplitude, row.fore_amplitude / 10);
    if (MComboBox* back = Combo(*this, kMusicBack)) back->SetCurData(row.backmode);
    SetSlider(*this, kMusicBrightness, row.backb_right);
    m_visualizer->m_deviceIndex = row.deviceindex;
    m_visualizer->OpenCapture();
    m_visualizer->m_foreScheme = row.foremode;
    m_visualizer->m_gain = row.fore_amplitude;
    m_visualizer->m_backScheme = row.backmode;
    m_visualizer->m_backBrightness = row.backb_right;
  }
  if (m_curTab.load() == TabMusic) m_visualizer->m_active = 1;
}

void KeyboardDlg::HandOverToVisualizer(const std::function<void()>& change) {
  m_visualizer->m_active = 0;
  PacingClock().sleep(kHandOverMs);
  change();
  m_visualizer->m_active = 1;
}

namespace {

// Writes one column of the selected mode's row, then runs `change` (the visualizer's hand-over);
// 0 when no mode is selected (the visualizer changes all the same). A refused write changes nothing: the
// controls show the stored mode again.
template <typename Set>
int StoreInSelectedMode(KeyboardDlg& dlg, Set set, const std::function<void()>& change) {
  const int layerId = SelectedModeId(dlg);
  MusicLayerRow row;
  if (layerId > 0 && dlg.m_configDB.GetMusicLayer(layerId, &row)) {
    set(row);
    if (!dlg.SavedOrTold(dlg.m_configDB.UpdateMusicLayer(layerId, &row), "music: mode")) {
      dlg.ShowMusicMode(layerId);
      return 1;
    }
  }
  change();
  return layerId > 0 ? 1 : 0;
}

int ComboData(const KeyboardDlg& dlg, int id) {
  MComboBox* combo = Combo(dlg, id);
  return combo ? static_cast<int>(combo->GetCurData()) : 0;
}

int SliderPos(const KeyboardDlg& dlg, int id) {
  MSlider* slider = Slider(dlg, id);
  return slider ? slider->GetPos() : 0;
}

}  // namespace

int KeyboardDlg::OnMusicDeviceCombo() {
  MComboBox* combo = Combo(*this, kMusicDevice);
  const int index = combo ? combo->GetCurSel() : 0;
  return StoreInSelectedMode(
      *this, [&](MusicLayerRow& row) { row.deviceindex = index; },
      [&] {
        HandOverToVisualizer([&] {
          m_visualizer->m_deviceIndex = index;
          m_visualizer->OpenCapture();
        });
      });
}

int KeyboardDlg::OnMusicForeModeCombo() {
  const int scheme = ComboData(*this, kMusicFore);
  return StoreInSelectedMode(
      *this, [&](MusicLayerRow& row) { row.foremode = scheme; },
      [&] { HandOverToVisualizer([&] { m_visualizer->m_foreScheme = scheme; }); });
}

int KeyboardDlg::OnMusicAmplitudeSlider() {
  const int gain = SliderPos(*this, kMusicAmplitude) * 10;
  return StoreInSelectedMode(
      *this, [&](MusicLayerRow& row) { row.fore_amplitude = gain; },
      [&] { HandOverToVisualizer([&] { m_visualizer->m_gain = gain; }); });
}

int KeyboardDlg::OnMusicBackModeCombo() {
  const int scheme = ComboData(*this, kMusicBack);
  return StoreInSelectedMode(
      *this, [&](MusicLayerRow& row) { row.backmode = scheme; },
      [&] { HandOverToVisualizer([&] { m_visualizer->m_backScheme = scheme; }); });
}

int KeyboardDlg::OnMusicBackBrightnessSlider() {
  const int brightness = SliderPos(*this, kMusicBrightness);
  return StoreInSelectedMode(
      *this, [&](MusicLayerRow& row) { row.backb_right = brightness; },
      [&] { HandOverToVisualizer([&] { m_visualizer->m_backBrightness = brightness; }); });
}

int KeyboardDlg::OnAddMusicMode() {
  QelListBox* list = Modes(*this);
  if (!list) return 0;
  wchar_t name[256];
  std::swprintf(name, 256, L"%ls %d", KbText(kNewModeText).c_str(), list->GetCount() + 1);
  // The new mode is the selected one: both in one transaction.
  int id = 0;
  const bool stored = m_configDB.Atomically([&] {
    id = m_configDB.NewMusicLayer(m_profile, name);
    return id > 0 && m_configDB.SelectMusicLayer(m_profile, id);
  });
  if (!SavedOrTold(stored, "music: new mode")) return 1;
  list->SetCurSel(list->AddString(name, id));
  ShowMusicMode(id);
  EnableMusicModeDelete();
  return 1;
}

int KeyboardDlg::OnDeleteMusicMode() {
  QelListBox* list = Modes(*this);
  if (!list || list->GetCount() < 2 || list->GetCurSel() < 0) return 0;
  const int index = list->GetCurSel();
  // The mode shown next (the one above, or the new first one) is selected in the same
  // transaction that deletes.
  const int next = static_cast<int>(list->GetItemData(index > 0 ? index - 1 : 1));
  const bool stored = m_configDB.Atomically([&] {
    return m_configDB.DeleteMusicLayer(static_cast<int>(list->GetItemData(index))) &&
           m_configDB.SelectMusicLayer(m_profile, next);
  });
  if (!SavedOrTold(stored, "music: delete mode")) return 1;
  list->DeleteString(index);
  list->SetCurSel(index > 0 ? index - 1 : 0);
  ShowMusicMode(next);
  EnableMusicModeDelete();
  return 1;
}

int KeyboardDlg::OnMusicListNotify(int code) {
  QelListBox* list = Modes(*this);
  if (!list) return 0;
  if (code == kListSelectionChanged) {
    ShowMusicMode(SelectedModeId(*this));
    return 1;
  }
  if (code != kListEditEnded) return 0;
  const int index = list->GetCurSel();
  const int id = SelectedModeId(*this);
  if (id <= 0) return 0;
  const std::wstring text = list->GetItemText(index);
  if (!text.empty() && SavedOrTold(m_configDB.RenameMusicLayer(id, text), "music: rename")) return 1;
  // An empty name, or one the store refused: the list shows the stored name again.
  MusicLayerRow row;
  if (m_configDB.GetMusicLayer(id, &row)) list->ModifyItemString(index, row.name);
  return 1;
}

void KeyboardDlg::UpdateMusicKeyLevels() {
  KeyboardCtrl* view = GetKeyView(kb_ids::kMusicView);
  if (!view) return;
  // One line on the page while no sound can be captured (the analyser keeps asking for it): the
  // keys stay dark for a reason the user can read.
  page_controls::ShowCtl(*this, kMusicNoSound, !m_visualizer->Capturing());
  Visualizer::Frame picture;
  m_visualizer->CopyFrontFrame(picture);
  const music_keys::Sample sample =
      music_keys::SamplePicture(picture, music_keys::BandTables{m_musicKeyRows, m_musicKeyCols});
  // Each key whose colour changed is drawn again; a silent picture draws nothing.
  std::map<int, std::uint32_t> colors;
  for (const MusicKeyColor& key : sample.keys) colors[key.keyCode] = key.color;
  view->SetCustomModeColors(colors);
  // The keyboard holds the last block it got. When the picture turns black (silence, capture lost
  // or stopped) or the output is switched off after a lit block, one block with every key dark
  // follows, so that the keys do not go on showing music that has stopped; then nothing until a
  // key lights again.
  const bool lit = sample.lit && m_musicOutputEnabled;
  if (!lit && !m_musicKeyboardLit) return;
  const std::optional<DeviceLink> link = Link();
  if (!link) return;
  std::vector<MusicKeyColor> keys;
  for (const KeyItem& item : view->GetKeyItems())
    keys.push_back(MusicKeyColor{item.code, lit ? item.color : 0u});
  const std::shared_ptr<const KeyLayoutMaps> maps = GetLayoutMaps();
  // A lit block counts as shown even when it failed: part of it may have arrived. A failed block
  // is sent again by the next pass.
  if (lit) m_musicKeyboardLit = true;
  if (SendMusicColorFrame(*link, keys, maps->ledIndex, m_isRgb != 0) && !lit) m_musicKeyboardLit = false;
}

std::span<const page_routes::Route> page_routes::MusicRoutes() {
  static constexpr Route kRoutes[] = {
      Notify(kMusicModeList, &D::OnMusicListNotify),
      Click(kMusicAdd, &D::OnAddMusicMode),
      Click(kMusicDelete, &D::OnDeleteMusicMode),
      Click(kMusicRename, [](D& dlg, int) { return RenameRow(dlg, kMusicModeList); }),
      Click(kMusicDevice, &D::OnMusicDeviceCombo),
      Click(kMusicFore, &D::OnMusicForeModeCombo),
      Click(kMusicAmplitude, &D::OnMusicAmplitudeSlider),
      Click(kMusicBack, &D::OnMusicBackModeCombo),
      Click(kMusicBrightness, &D::OnMusicBackBrightnessSlider),
      Click(kMusicLayerP, &D::OnLayerButtonP),
      Click(kMusicLayerN, &D::OnLayerButtonN),
  };
  return kRoutes;
}
