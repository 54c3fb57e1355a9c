// The settings page (tab 6): game mode with its blocked keys, the key response time and the Fn
// switch (stored and sent to the keyboard), the UI language, start at login, and the three
// actions: reset keys and light parameters, restore defaults, start the firmware updater.
#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/folders.h"
#include "common/strings.h"
#include "device/HidDeviceManager.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MacroPageControls.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard/PageRoutes.h"
#include "platform/autostart.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "shell/window_messages.h"
#include "zuvi/manager.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"
#include "zuvi/tab.h"

using namespace kb_ids;

using macro_page::Check;
using macro_page::Checked;
using macro_page::Enable;
using macro_page::KbText;

namespace {

// Parallel arrays: index i pairs a blocking switch with its store key, and every loop over them
// runs three times.
constexpr int kBlockedKeys[] = {kBlockAltTab, kBlockAltF4, kBlockWin};
constexpr const wchar_t* kBlockedKeyNames[] = {L"disable_alttab", L"disable_altf4", L"disable_win"};
constexpr int kEnglish = 0x409;
// Passed as the box style; a result of 1 is taken as yes by both reset actions.
constexpr int kPromptYesNo = 4;

// clang-format off
constexpr page_controls::ControlSpec kControls[] = {
    {.id = kSettingsPanel, .className = L"CArea", .area = true},
    {.id = kLanguageCaption, .className = L"MText", .area = true, .text = 400},
    {.id = kLanguageCombo, .className = L"MComboBox", .image = L"img_combobox.png"},
    {.id = kFnSwitchCaption, .className = L"MText", .area = true, .text = 97},
    {.id = kFnSwitchCombo, .className = L"MComboBox", .image = L"img_combobox.png"},
    {.id = kResponseCaption, .className = L"MText", .area = true, .text = 402},
    {.id = kResponseCombo, .className = L"MComboBox", .image = L"img_combobox.png"},
    {.id = kAutoStart, .className = L"CCheckButton", .image = L"btn_checkbox.png", .text = 401},
    {.id = kResetKeysAndLighting, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 410},
    {.id = kFactoryReset, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 411},
    {.id = kUpdateButton, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 600},
    {.id = kGameModePanel, .className = L"CArea", .area = true},
    {.id = kGameModeCaption, .className = L"MText", .area = true, .text = 420},
    {.id = kAltTabCaption, .className = L"MText", .area = true, .label = L"Alt + Tab"},
    {.id = kAltF4Caption, .className = L"MText", .area = true, .label = L"Alt + F4"},
    {.id = kWinKeyCaption, .className = L"MText", .area = true, .text = 421},
    {.id = kGameMode, .className = L"CCheckButton", .image = L"btn_checkbox.png", .text = 120},
    {.id = kBlockAltTab, .className = L"CCheckButton", .image = L"btn_checkbox.png", .text = 120},
    {.id = kBlockAltF4, .className = L"CCheckButton", .image = L"btn_checkbox.png", .text = 120},
    {.id = kBlockWin, .className = L"CCheckButton", .image = L"btn_checkbox.png", .text = 120},
};
// clang-format on

using page_controls::Box;

// value starts empty, so a key the store does not fill reads as an empty string.
std::wstring Stored(ConfigDB& store, int profile, const wchar_t* key) {
  std::wstring value;
  store.GetConfigValue(profile, key, &value);
  return value;
}

bool AutostartOn() { return platform::CurrentAutostart().IsEnabled(); }

// Language 0 is never sent.
void SendLanguage(HWND main, int language) {
  if (language != 0 && main) SendMessage(main, WM_LANGUAGE_CHANGED, 100, language);
}

}  // namespace

// Combo item data is what gets stored: Fn gives 1 to text 98 and 0 to text 99, with 1 selected.
// Response times are 1 to 5, with 2 selected. The language combo lists English only and selects
// g_languageId.
void KeyboardDlg::CreateSettingsPage() {
  MControl* page = GetControl(kb_ids::kPageSettings);
  page_controls::CreatePageControls(*this, page, kControls);
  if (auto* language = GetControlAs<MComboBox>(kLanguageCombo)) {
    language->AddString(L"English", kEnglish);
    language->SetCurData(g_languageId.load());
  }
  if (auto* fn = GetControlAs<MComboBox>(kFnSwitchCombo)) {
    fn->AddString(KbText(98), 1);
    fn->AddString(KbText(99), 0);
    fn->SetCurData(1);
  }
  if (auto* response = GetControlAs<MComboBox>(kResponseCombo)) {
    for (int i = 1; i <= 5; ++i) response->AddString(std::to_wstring(i), i);
    response->SetCurData(2);
  }
  ShowAutostart();
  AddCustomLightView(kb_ids::kSettingsView, page);
}

void KeyboardDlg::LayoutSettingsPage(const RECT& client) {
  const int w = client.right;
  const int h = client.bottom;
  auto at = [this](int id, RECT rect) {
    if (MControl* c = GetControl(id)) c->SetRect(rect);
  };
  at(kSettingsPanel, Box(71, 60, 290, h - 1));
  at(kLanguageCaption, Box(80, 100, 180, 130));
  at(kLanguageCombo, Box(80, 130, 280, 160));
  at(kResponseCaption, Box(80, 180, 280, 210));
  at(kResponseCombo, Box(80, 210, 280, 240));
  at(kAutoStart, Box(80, 350, 260, 380));
  at(kResetKeysAndLighting, Box(80, 390, 280, 420));
  at(kFactoryReset, Box(80, 430, 280, 460));
  // An empty rectangle keeps the update button out of view when no firmware update is offered.
  at(kUpdateButton, m_canUpdateFirmware ? Box(80, 470, 280, 500) : RECT{});
  at(kb_ids::kSettingsView, Box(310, 110, w - 20, h - 300));
  at(kGameModePanel, Box(300, h - 290, w - 10, h - 1));
  // Relies on consecutive ids: caption and switch i share a 35-pixel row, so i=2 spans h-160 to
  // h-130.
  for (int i = 0; i < 4; ++i) {
    at(kGameModeCaption + i, Box(360, h - 230 + 35 * i, 480, h - 200 + 35 * i));
    at(kGameMode + i, Box(510, h - 230 + 35 * i, 640, h - 200 + 35 * i));
  }
}

// The switches are refreshed only while the game-mode control exists, but the settings are sent to
// the keyboard in every case.
void KeyboardDlg::LoadSystemSettings(int profile) {
  if (GetControl(kGameMode)) {
    const bool fnSecond = Stored(m_configDB, profile, L"fn_switchfunction") == L"1";
    Check(*this, kb_ids::kFnSwitch2, fnSecond);
    Check(*this, kb_ids::kFnSwitch, !fnSecond);
    if (auto* response = GetControlAs<MComboBox>(kResponseCombo))
      if (!response->SetCurData(WToI(Stored(m_configDB, profile, L"button_respondtime"))))
        response->SetCurSel(-1);  // a stored value outside 1..5 selects nothing
    const int sleep = WToI(Stored(m_configDB, profile, L"sleep_light"));
    // A stored 2 checks kLightSleepNever+2; values outside 1..3 check kLightSleepNever.
    const int sleepRadio = sleep >= 1 && sleep <= 3 ? kLightSleepNever + sleep : kLightSleepNever;
    Check(*this, sleepRadio);
    ShowSleepTimeSelection(sleep);
    const bool game = Stored(m_configDB, profile, L"gamemode") == L"1";
    Check(*this, kGameMode, game);
    for (int i = 0; i < 3; ++i) {
      // With game mode off, every blocking switch shows unchecked and disabled, while its stored
      // value stays as it was.
      Check(*this, kBlockedKeys[i], game && Stored(m_configDB, profile, kBlockedKeyNames[i]) == L"1");
      Enable(*this, kBlockedKeys[i], game);
    }
  }
  SendSystemSettings(profile);
}

// When the store refuses the write, the checkbox reverts to the stored state and nothing is sent.
// Only a saved change posts TaskSendSystemSettings.
int KeyboardDlg::OnGameModeCheck() {
  bool on = Checked(*this, kGameMode);
  const bool saved =
      SavedOrTold(m_configDB.SetConfigValue(m_profile, L"gamemode", on ? L"1" : L"0"), "settings: game mode");
  if (!saved) {
    on = Stored(m_configDB, m_profile, L"gamemode") == L"1";
    Check(*this, kGameMode, on);
  }
  for (int i = 0; i < 3; ++i) {
    // Checked again, the switches show what the store keeps, so screen, store and keyboard agree.
    Check(*this, kBlockedKeys[i], on && Stored(m_configDB, m_profile, kBlockedKeyNames[i]) == L"1");
    Enable(*this, kBlockedKeys[i], on);
  }
  if (saved) PostTask(TaskSendSystemSettings);
  return 1;
}

namespace {

// A refused write reverts the switch to its stored value and still returns 1, without posting a
// send.
int StoreCheck(KeyboardDlg& dlg, int id, const wchar_t* key) {
  if (!dlg.SavedOrTold(dlg.m_configDB.SetConfigValue(dlg.m_profile, key, Checked(dlg, id) ? L"1" : L"0"),
                       "settings: switch")) {
    page_controls::Check(dlg, id, Stored(dlg.m_configDB, dlg.m_profile, key) == L"1");
    return 1;
  }
  dlg.PostTask(TaskSendSystemSettings);
  return 1;
}

// Stores the selected item's data as a decimal string. A refused write reselects the stored value,
// or clears the selection when no item carries it. No selection returns 0.
int StoreCombo(KeyboardDlg& dlg, int id, const wchar_t* key) {
  auto* combo = dlg.GetControlAs<MComboBox>(id);
  if (!combo || combo->GetCurSel() < 0) return 0;
  if (!dlg.SavedOrTold(
          dlg.m_configDB.SetConfigValue(dlg.m_profile, key, std::to_wstring(combo->GetCurData())),
          "settings: choice")) {
    if (!combo->SetCurData(WToI(Stored(dlg.m_configDB, dlg.m_profile, key)))) combo->SetCurSel(-1);
    return 1;
  }
  dlg.PostTask(TaskSendSystemSettings);
  return 1;
}

}  // namespace

int KeyboardDlg::OnDisableAltTabCheck() { return StoreCheck(*this, kBlockAltTab, L"disable_alttab"); }
int KeyboardDlg::OnDisableAltF4Check() { return StoreCheck(*this, kBlockAltF4, L"disable_altf4"); }
int KeyboardDlg::OnDisableWinCheck() { return StoreCheck(*this, kBlockWin, L"disable_win"); }
int KeyboardDlg::OnResponseTimeCombo() { return StoreCombo(*this, kResponseCombo, L"button_respondtime"); }
int KeyboardDlg::OnFnSwitchCombo() { return StoreCombo(*this, kFnSwitchCombo, L"fn_switchfunction"); }

// The language is not stored here; it is only sent to the main window, with wParam 100.
int KeyboardDlg::OnLanguageCombo() {
  auto* combo = GetControlAs<MComboBox>(kLanguageCombo);
  if (!combo || combo->GetCurSel() < 0) return 0;
  SendLanguage(m_hwndMain, static_cast<int>(combo->GetCurData()));
  return 1;
}

void KeyboardDlg::ShowAutostart() { Check(*this, kAutoStart, AutostartOn()); }

int KeyboardDlg::OnAutoStartCheck() {
  platform::Autostart& autostart = platform::CurrentAutostart();
  bool written = true;
  if (Checked(*this, kAutoStart))
    written = autostart.Enable(platform::ProgramToStart());
  else
    written = autostart.Disable();
  if (!written) KeyboardLog("settings: start at login could not be changed");
  Check(*this, kAutoStart, autostart.IsEnabled());  // what is on disk, not what was asked
  return 1;
}

// Asks first; any answer but yes returns 0. The profile rows are searched and freed before the
// transaction opens.
int KeyboardDlg::ResetKeysAndLighting() {
  if (ShowMessageBox(m_hwndMain, KbText(80), KbText(81), kPromptYesNo) != 1) return 0;
  // Only a profile of the user's own has rows to delete; a built-in layout keeps its keys.
  std::vector<KeyProfileRow*> profiles;
  m_configDB.GetKeyProfiles(2, profiles);
  const bool userProfile = std::any_of(profiles.begin(), profiles.end(), [this](const KeyProfileRow* p) {
    return p->profile_id == m_keyProfileId;
  });
  FreeRows(profiles);
  // The keys and the nineteen modes in one transaction: a refused reset changes nothing.
  const bool reset = m_configDB.Atomically([&] {
    if (userProfile && !m_configDB.DeleteProfileKeyData(m_keyProfileId)) return false;
    // Modes missing from the store are skipped. Each present mode keeps its first six bytes, and
    // its last two are written as 5 and 3. A failed update rolls back the key deletion too.
    for (int mode = 1; mode <= 19; ++mode) {
      LightDataRow row;
      if (!m_configDB.GetLightData(m_profile, mode, &row)) continue;
      const std::uint8_t block[8] = {row.mode,  row.colortype, row.byte2, row.byte3,
                                     row.byte4, row.byte5,     5,         3};
      if (!m_configDB.UpdateLightData(m_profile, mode, block)) return false;
    }
    return true;
  });
  // A refused reset returns 0 before any page is refreshed.
  if (!SavedOrTold(reset, "settings: reset keys and lighting")) return 0;
  RefreshKeyAssign(m_keyProfileId);
  PostTask(TaskSendKeyMap);
  PacingClock().sleep(500);
  // The light mode list selects item data 11 and the current mode is cleared before LoadLightMode
  // rereads the profile.
  if (auto* modes = GetControlAs<QelListBox>(kb_ids::kLightModeList)) modes->SetCurData(11);
  m_curLightMode.store(0);
  LoadLightMode(m_profile);
  return 1;
}

// Asks first. When no store is open, only a log line marks it, and the screen is still reset to
// its defaults.
int KeyboardDlg::FactoryReset() {
  if (ShowMessageBox(m_hwndMain, KbText(82), KbText(83), kPromptYesNo) != 1) return 0;
  // The window's own store is reset in place (no other file is opened or created), in one
  // transaction with the screen slots' rows: a store that refuses it leaves everything as it was.
  if (m_configDB.opened) {
    const bool reset = m_configDB.Atomically([&] {
      if (!m_configDB.ResetAll()) return false;
      m_configDB.InitProfileLightData(m_profile);
      // The reset took the open tab's row with it, and a tab change only updates that row: made
      // again (a read makes it), it keeps the tab open now and every later change.
      std::wstring tab;
      m_configDB.GetConfigValue(1, L"tab_item", &tab);
      const auto* tabs = GetControlAs<MTabCtrl>(kb_ids::kTabs);
      // Any failing step, including the tab row when a tab control exists, rolls back the whole
      // reset.
      return m_configDB.SetConfigValue(m_profile, L"fn_switchfunction", L"1") &&
             m_configDB.DeleteAllLedData() &&
             (!tabs || m_configDB.SetConfigValue(1, L"tab_item", FormatW(L"%d", tabs->GetSelectItem())));
    });
    if (!SavedOrTold(reset, "restore defaults")) return 0;
  } else {
    KeyboardLog("restore defaults: no store is open; the store is not reset");
  }
  // The language goes back to English and is sent, just as a pick in the combo would send it.
  if (auto* language = GetControlAs<MComboBox>(kLanguageCombo)) {
    language->SetCurData(kEnglish);
    SendLanguage(m_hwndMain, static_cast<int>(language->GetCurData()));
  }
  if (m_hasMusic) SetMusicAnalyserActive(false);
  if (m_hasCustomLightMode) {
    if (CustomLightMode* view = GetCustomLightView(kb_ids::kCustomLightModeView)) {
      view->ResetAllItemCheck(false);
      view->ResetAllItemsColor(0);
    }
    for (int id : {kCustomLightModeAllKeys, kCustomLightModeDigitKeys, kCustomLightModeWasdKeys})
      Check(*this, id, false);
  }
  Check(*this, kb_ids::kFnSwitch2, true);
  Check(*this, kb_ids::kFnSwitch, false);
  m_fnLayer = 0;
  const std::pair<int, int> layerPairs[] = {{kKeyAssignLayerP, kKeyAssignLayerN},
                                            {kLightLayerP, kLightLayerN},
                                            {kCustomLightLayerP, kCustomLightLayerN},
                                            {kCustomLightModeLayerP, kCustomLightModeLayerN},
                                            {kMusicLayerP, kMusicLayerN}};
  // Every layer pair goes back to its two images; a pair with a missing control is skipped.
  for (const auto& [first, second] : layerPairs) {
    MControl* a = GetControl(first);
    MControl* b = GetControl(second);
    if (!a || !b) continue;
    a->SetImage(L"img_btn_layer_p.png", 4);
    b->SetImage(L"img_btn_layer_n.png", 4);
  }
  if (m_hasCustomLight)
    for (int id : {kCustomLightAllKeys, kCustomLightDigitKeys, kCustomLightWasdKeys}) Check(*this, id, false);
  LoadKeyboardLayout();
  FillProfileLists();
  std::wstring current;
  m_configDB.GetConfigValue(m_profile, L"cur_customlightmode", &current);
  m_curCustomLightMode = WToI(current);
  if (m_hasMacro) LoadMacroList();
  // The effect editor's speed goes back to a new scheme's, on the slider's own scale.
  if (auto* speed = GetControlAs<MSlider>(kCustomLightSpeed)) speed->SetPos(15);
  if (CustomLightMode* view = GetCustomLightView(kb_ids::kCustomLightView)) view->SetSpeed(15);
  const std::wstring folder = GetUserDataFolder();
  // Only an absolute folder path has its led/ subfolder removed. An error is logged, and the reset
  // goes on.
  if (!folder.empty() && folder.front() == L'/') {
    std::error_code error;
    std::filesystem::remove_all(WideToUtf8(folder + L"led/"), error);
    if (error)
      KeyboardLog("restore defaults: the screen animation folder stays: %s", error.message().c_str());
  }
  // The screen slots are reloaded before the tasks are posted that sync the pages and send the key
  // map and custom mode colours.
  LoadLcdSlots();
  PostTask(TaskSyncPages);
  PostTask(TaskSendKeyMap);
  PostTask(TaskSendCustomModeColors);
  return 1;
}

// Refuses unless the packaged version is newer than the installed release. Release 0x105 is
// formatted as "105" and read as 105, so a packaged 106 runs the updater and 105 does not. Without
// a device manager the release counts as 0.
int KeyboardDlg::RunFirmwareUpdater() {
  HidDeviceManager* manager = DeviceManager();
  int release = 0;
  if (manager) release = manager->DeviceRelease(m_deviceIndex.load()).value_or(0);
  // The release in hexadecimal, read as a decimal number like the packaged version.
  const int installed = WToI(FormatW(L"%x", static_cast<unsigned int>(release)));
  if (WToI(m_firmwareVersion) <= installed) {
    ShowMessageBox(m_hwndMain, KbText(290), KbText(289), 0);
    return 0;
  }
  // Devices are closed before the start and reopened if the updater cannot be started.
  if (manager) manager->CloseAll();
  const std::string path = platform::AppDir() + WideToUtf8(m_updaterFile);
  std::string error;
  const std::optional<platform::StartedProcess> updater = platform::StartProgram({path}, &error);
  if (!updater) {
    KeyboardLog("firmware updater %s could not be started: %s", path.c_str(), error.c_str());
    if (manager) manager->Reopen();
    return 0;
  }
  // After a start the page's controls are disabled, the updater's process id is kept, and both
  // windows are hidden; nothing here shows them again.
  EnableDialogControls(false);
  m_updaterProcessId.store(static_cast<unsigned int>(updater->pid()));
  ShowWindow(SW_HIDE);
  if (MWindow* main = Manager::FromHandle(m_hwndMain)) main->ShowWindow(SW_HIDE);
  return 1;
}

std::span<const page_routes::Route> page_routes::SettingsRoutes() {
  // Every control on this page is routed for clicks only.
  static constexpr Route kRoutes[] = {
      Click(kLanguageCombo, &D::OnLanguageCombo),
      Click(kFnSwitchCombo, &D::OnFnSwitchCombo),
      Click(kResponseCombo, &D::OnResponseTimeCombo),
      Click(kAutoStart, &D::OnAutoStartCheck),
      Click(kResetKeysAndLighting, &D::ResetKeysAndLighting),
      Click(kFactoryReset, &D::FactoryReset),
      Click(kUpdateButton, &D::RunFirmwareUpdater),
      Click(kGameMode, &D::OnGameModeCheck),
      Click(kBlockAltTab, &D::OnDisableAltTabCheck),
      Click(kBlockAltF4, &D::OnDisableAltF4Check),
      Click(kBlockWin, &D::OnDisableWinCheck),
  };
  return kRoutes;
}
