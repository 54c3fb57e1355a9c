// The keyboard window's control dispatcher and window messages: two routing tables for control
// notifications, the tab switch, the frame buttons, the Enter key of the screen page and the
// dragging of the main window.
#include <span>

#include "common/strings.h"
#include "keyboard/KeyboardDlg.h"
#include "lighting/CustomLightModePageIds.h"
#include "lighting/CustomLightPageIds.h"
#include "lighting/LcdPageIds.h"
#include "lighting/LightPageIds.h"
#include "lighting/MusicPageIds.h"
#include "shell/window_messages.h"
#include "zuvi/buttons.h"
#include "zuvi/image_view.h"
#include "zuvi/list_box.h"
#include "zuvi/manager.h"
#include "zuvi/tab.h"

using namespace kb_ids;

namespace {

using D = KeyboardDlg;

// What a one-argument handler is given.
enum class Arg { kCode, kId, kParam, kTwo };

// One entry of a routing table: the ids first..last, optionally only one notification code, and
// either a handler without argument, a handler with one, or an action done in place.
struct Route {
  int first;
  int last;
  int onlyCode;  // 0: every code
  int (D::*noArg)();
  int (D::*oneArg)(int);
  Arg arg;
  int (*inPlace)(D&, int id);
};

constexpr Route Call(int first, int last, int (D::*handler)(int), Arg arg = Arg::kCode, int onlyCode = 0) {
  return Route{first, last, onlyCode, nullptr, handler, arg, nullptr};
}
constexpr Route Call(int id, int (D::*handler)(int), Arg arg = Arg::kCode) {
  return Call(id, id, handler, arg);
}
constexpr Route Call0(int first, int last, int (D::*handler)(), int onlyCode = 0) {
  return Route{first, last, onlyCode, handler, nullptr, Arg::kCode, nullptr};
}
constexpr Route Call0(int id, int (D::*handler)()) { return Call0(id, id, handler); }
constexpr Route Act(int first, int last, int (*action)(D&, int)) {
  return Route{first, last, 0, nullptr, nullptr, Arg::kCode, action};
}
constexpr Route Act(int id, int (*action)(D&, int)) { return Act(id, id, action); }

int PostToMain(D& dlg, UINT message) {
  PostMessage(dlg.m_hwndMain, message, 0, 0);
  return 1;
}

// The in-place rename of a list.
int RenameRow(D& dlg, int listId) {
  if (auto* list = dlg.GetControlAs<QelListBox>(listId)) list->ShowEdit();
  return 1;
}

int Nothing(D&, int) { return 1; }
int Close(D& dlg, int) { return PostToMain(dlg, WM_MAIN_HIDE); }
int Minimize(D& dlg, int) { return PostToMain(dlg, WM_MAIN_MINIMIZE); }
int Home(D& dlg, int) {
  dlg.ShowWindow(SW_HIDE);  // the main window with its device slots is on show again
  return 0;
}
int RenameProfile(D& dlg, int) { return RenameRow(dlg, kb_ids::kProfileList); }
int RenameCustomLight(D& dlg, int) { return RenameRow(dlg, kb_ids::kCustomLightList); }
int RenameCustomLightMode(D& dlg, int) { return RenameRow(dlg, kb_ids::kCustomLightModeList); }
int RenameMusicMode(D& dlg, int) { return RenameRow(dlg, kb_ids::kMusicModeList); }
int CustomLightSwitch(D& dlg, int) {
  if (auto* on = dlg.GetControlAs<CSwitchButton>(kb_ids::kCustomLightSwitch))
    dlg.EnableCustomLightControls(!on->GetCheck());
  return 1;
}
int SetFixedDelayEdit(D& dlg, bool enable) {
  if (MControl* edit = dlg.GetControl(kb_ids::kMacroFixedDelayEdit)) edit->SetEnabled(enable);
  return 1;
}
int NoFixedDelay(D& dlg, int) { return SetFixedDelayEdit(dlg, false); }
int FixedDelay(D& dlg, int) { return SetFixedDelayEdit(dlg, true); }
ImageView* ScreenEditor(D& dlg) { return dlg.GetControlAs<ImageView>(kb_ids::kScreenEditor); }
int GridLines(D& dlg, int) {
  auto* check = dlg.GetControlAs<CCheckButton>(kb_ids::kScreenGridCheck);
  if (ImageView* editor = ScreenEditor(dlg); editor && check) editor->SetShowGridLine(check->GetCheck());
  return 1;
}
int AddPicture(D& dlg, int) {
  dlg.OnLcdAddPicture();
  dlg.m_lcdDirty = 1;
  return 0;
}
int DrawModePen(D& dlg, int) {
  if (ImageView* editor = ScreenEditor(dlg)) editor->SetDrawMode(102);
  return 1;
}
int DrawModeText(D& dlg, int) {
  if (ImageView* editor = ScreenEditor(dlg)) editor->SetDrawMode(111);
  return 1;
}
int UndoEdit(D& dlg, int) {
  if (ImageView* editor = ScreenEditor(dlg)) editor->RecoverCurEdit();
  return 1;
}

// Every code reaches these.
constexpr Route kFirstTier[] = {
    Call(kTabs, &D::OnTabChanged, Arg::kParam),
    Call(kProfileList, &D::OnProfileListNotify),
    Call(kPresetList, &D::OnPresetListNotify),
    Call(kKeyAssignView, &D::OnKeyboardCtrlNotify),
    Call(kMacroList, &D::OnMacroListNotify),
    Call0(kKeyFuncControl, &D::OnKeyFuncControlNotify),
    Call(kLightModeList, &D::OnLightModeListNotify),
    Call0(kLightPalette, kLightPalette, &D::OnLightPaletteNotify, NOTIFY_PALETTE_COLOR),
    Call(kLightFirstPreset, kLightLastPreset, &D::OnLightColorButton, Arg::kId),
    Call(kLightRedEdit, &D::OnLightRedEdit),
    Call(kLightGreenEdit, &D::OnLightGreenEdit),
    Call(kLightBlueEdit, &D::OnLightBlueEdit),
    Call(kCustomLightList, &D::OnCustomLightListNotify),
    Call(kCustomLightEffectList, &D::OnCustomLightEffectListNotify),
    Call0(kCustomLightPalette, kCustomLightPalette, &D::OnCustomLightPaletteNotify, NOTIFY_PALETTE_COLOR),
    Call(kCustomLightFirstPreset, kCustomLightLastPreset, &D::OnCustomLightColorButton, Arg::kId),
    Call(kCustomLightRedEdit, &D::OnCustomLightRedEdit),
    Call(kCustomLightGreenEdit, kCustomLightBlueEdit, &D::OnCustomLightGreenBlueEdit),
    Call(kCustomLightModeList, &D::OnCustomLightModeListNotify),
    Call0(kCustomLightModePalette, kCustomLightModePalette, &D::OnCustomLightModePaletteNotify, NOTIFY_PALETTE_COLOR),
    Call(kCustomLightModeFirstPreset, kCustomLightModeLastPreset, &D::OnCustomLightModeColorButton, Arg::kId),
    Call(kCustomLightModeRedEdit, &D::OnCustomLightModeRedEdit),
    Call(kCustomLightModeGreenEdit, kCustomLightModeBlueEdit, &D::OnCustomLightModeGreenBlueEdit),
    Call(kMusicModeList, &D::OnMusicListNotify),
    Call(kMacroKeyEdit, &D::OnMacroKeyEditNotify),
    Call(kMacroEvents, &D::OnRecordListNotify),
    Call(kScreenSlotList, &D::OnLcdSlotListNotify),
    Call(kScreenEditor, &D::OnLcdImageViewNotify),
    Call(kScreenFrameList, &D::OnLcdFrameListNotify),
    Call(kScreenFontSizeEdit, &D::OnLcdFontSizeEdit),
    Call(kScreenPalette3, &D::OnLcdPalette3Notify),
    Call(kScreenPalette2, &D::OnLcdPalette2Notify),
    Call(kScreenRedEdit, &D::OnLcdRedEdit),
    Call(kScreenGreenEdit, &D::OnLcdGreenEdit),
    Call(kScreenBlueEdit, &D::OnLcdBlueEdit),
};

// Clicks (code 2) only.
constexpr Route kSecondTier[] = {
    Act(kClose, Close),
    Act(kMinimize, Minimize),
    Call0(kMaximize, &D::ToggleMaximize),
    Act(kCaptionScreen, Nothing),
    Act(kHome, Home),
    Call0(kProfileNew, &D::NewProfile),
    Call0(kProfileDelete, &D::DeleteProfile),
    Act(kProfileRename, RenameProfile),
    Call0(kProfileImport, &D::ImportProfile),
    Call0(kProfileExport, &D::ExportProfile),
    Call0(kKeyAssignLayerP, &D::OnLayerButtonP),
    Call0(kLightLayerP, &D::OnLayerButtonP),
    Call0(kCustomLightLayerP, &D::OnLayerButtonP),
    Call0(kCustomLightModeLayerP, &D::OnLayerButtonP),
    Call0(kMusicLayerP, &D::OnLayerButtonP),
    Call0(kKeyAssignLayerN, &D::OnLayerButtonN),
    Call0(kLightLayerN, &D::OnLayerButtonN),
    Call0(kCustomLightLayerN, &D::OnLayerButtonN),
    Call0(kCustomLightModeLayerN, &D::OnLayerButtonN),
    Call0(kMusicLayerN, &D::OnLayerButtonN),
    Call0(kFnSwitch, &D::OnFnSwitch),
    Call0(kFnSwitch2, &D::OnFnSwitch2),
    Call0(kLightColorfulSwitch, &D::OnLightColorfulSwitch),
    Call(kLightBrightness, &D::OnLightBrightnessSlider, Arg::kTwo),
    Call(kLightSpeed, &D::OnLightSpeedSlider, Arg::kTwo),
    Call0(kLightRight, kLightDown, &D::OnLightDirectionRadio),
    Call0(kLightClearKeys, &D::OnLightApplyKeyColors),
    Call(kLightSleepNever, kLightSleep30Min, &D::OnLightSleepTimeRadio, Arg::kId),
    Call0(kCustomLightNew, &D::OnNewCustomLight),
    Call0(kCustomLightDelete, &D::OnDeleteCustomLight),
    Act(kCustomLightRename, RenameCustomLight),
    Call0(kCustomLightImport, &D::OnImportCustomLight),
    Call0(kCustomLightExport, &D::OnExportCustomLight),
    Act(kCustomLightSwitch, CustomLightSwitch),
    Act(kCustomLightBrightness, Nothing),
    Act(kCustomLightRight, kCustomLightDown, Nothing),
    Call0(kCustomLightSpeed, &D::OnCustomLightSpeedSlider),
    Call0(kCustomLightAllKeys, &D::OnCustomLightSelectAll),
    Call0(kCustomLightDigitKeys, &D::OnCustomLightCheckDigits),
    Call0(kCustomLightWasdKeys, &D::OnCustomLightCheckWasd),
    Call0(kCustomLightApplyEffect, &D::OnCustomLightApplyEffect),
    Call0(kCustomLightApplyColor, &D::OnCustomLightApplyColor),
    Call0(kCustomLightModeNew, &D::OnNewCustomLightMode),
    Call0(kCustomLightModeDelete, &D::OnDeleteCustomLightMode),
    Act(kCustomLightModeRename, RenameCustomLightMode),
    Call0(kCustomLightModeImport, &D::OnImportCustomLightMode),
    Call0(kCustomLightModeExport, &D::OnExportCustomLightMode),
    Call0(kCustomLightModeBrightness, &D::OnCustomLightModeBrightnessSlider),
    Call0(kCustomLightModeAllKeys, &D::OnCustomLightModeSelectAll),
    Call0(kCustomLightModeDigitKeys, &D::OnCustomLightModeCheckDigits),
    Call0(kCustomLightModeWasdKeys, &D::OnCustomLightModeCheckWasd),
    Call0(kCustomLightModeApplyColor, &D::OnCustomLightModeApplyColor),
    Call0(kCustomLightModeApplyColorType, &D::OnCustomLightModeApplyColorType),
    Call0(kMacroKindKey, &D::OnMacroEventKeyRadio),
    Call0(kMacroKindMouse, &D::OnMacroEventMouseRadio),
    Call0(kMacroKindDelay, &D::OnMacroEventDelayRadio),
    Call0(kMacroInsertEvent, &D::InsertMacroEvent),
    Call0(kMacroNew, &D::NewMacro),
    Call0(kMacroDelete, &D::DeleteMacro),
    Call0(kMacroSelect, &D::SelectMacro),
    Call0(kMacroImport, &D::ImportMacro),
    Call0(kMacroExport, &D::ExportMacro),
    Act(kMacroDelayRecorded, kMacroDelayNone, NoFixedDelay),
    Act(kMacroDelayFixed, FixedDelay),
    Call0(kMacroStartRecording, &D::StartMacroRecording),
    Call0(kMacroStopRecording, &D::StopMacroRecording),
    Act(kMacroSetDelay, Nothing),
    Call0(kMacroEventUp, &D::MoveMacroEventUp),
    Call0(kMacroEventDown, &D::MoveMacroEventDown),
    Call0(kMacroEventDelete, &D::DeleteMacroEvent),
    Call0(kMacroApply, &D::ApplyMacro),
    Call0(kLanguageCombo, &D::OnLanguageCombo),
    Call0(kFnSwitchCombo, &D::OnFnSwitchCombo),
    Call0(kResponseCombo, &D::OnResponseTimeCombo),
    Call0(kAutoStart, &D::OnAutoStartCheck),
    Call0(kResetKeysAndLighting, &D::ResetKeysAndLighting),
    Call0(kFactoryReset, &D::FactoryReset),
    Call0(kUpdateButton, &D::RunFirmwareUpdater),
    Call0(kGameMode, &D::OnGameModeCheck),
    Call0(kBlockAltTab, &D::OnDisableAltTabCheck),
    Call0(kBlockAltF4, &D::OnDisableAltF4Check),
    Call0(kBlockWin, &D::OnDisableWinCheck),
    Call0(kMusicAdd, &D::OnAddMusicMode),
    Call0(kMusicDelete, &D::OnDeleteMusicMode),
    Act(kMusicRename, RenameMusicMode),
    Call0(kMusicDevice, &D::OnMusicDeviceCombo),
    Call0(kMusicFore, &D::OnMusicForeModeCombo),
    Call0(kMusicAmplitude, &D::OnMusicAmplitudeSlider),
    Call0(kMusicBack, &D::OnMusicBackModeCombo),
    Call0(kMusicBrightness, &D::OnMusicBackBrightnessSlider),
    Call0(kScreenNewSlot, &D::OnAddLcdSlot),
    Call0(kScreenImportGif, &D::OnAddLcdGif),
    Call0(kScreenDeleteSlot, &D::OnDeleteLcdSlot),
    Act(kScreenGridCheck, GridLines),
    Call0(kScreenPreviewTab, &D::OnLcdPreviewTab),
    Call0(kScreenEditTab, &D::OnLcdEditTab),
    Call0(kScreenAddText, &D::OnLcdAddText),
    Act(kScreenAddPicture, AddPicture),
    Call0(kScreenCopyFrame, &D::OnLcdCopyFrame),
    Call0(kScreenDeleteFrame, &D::OnLcdDeleteFrame),
    Act(kScreenPen, DrawModePen),
    Act(kScreenEraser, DrawModeText),
    Act(kScreenUndo, UndoEdit),
    Call(kScreenColorButton1, kScreenColorButton6, &D::OnLcdColorButton, Arg::kId),
    Call0(kScreenApplySlot, &D::OnLcdApplySlot),
    Call0(kScreenSaveFrames, &D::SaveLcdFrames),
    Call0(kScreenExportGif, &D::OnExportLcdGif),
    Call0(kScreenDownload, &D::OnDownloadLcdAnimation),
};

const Route* FindRoute(std::span<const Route> table, int id, int code) {
  for (const Route& route : table)
    if (id >= route.first && id <= route.last && (route.onlyCode == 0 || route.onlyCode == code))
      return &route;
  return nullptr;
}

int Invoke(D& dlg, const Route& route, int id, int code, LPARAM param) {
  if (route.inPlace) return route.inPlace(dlg, id);
  if (route.noArg) return (dlg.*route.noArg)();
  int argument = code;
  switch (route.arg) {
    case Arg::kCode:
      break;
    case Arg::kId:
      argument = id;
      break;
    case Arg::kParam:
      argument = static_cast<int>(param);
      break;
    case Arg::kTwo:
      argument = 2;
      break;
  }
  return (dlg.*route.oneArg)(argument);
}

// A first-tier id never reaches the second tier, whatever its code.
bool InFirstTier(int id) {
  for (const Route& route : kFirstTier)
    if (id >= route.first && id <= route.last) return true;
  return false;
}

constexpr int kEnterKey = 13;

}  // namespace

LRESULT KeyboardDlg::OnMessage(int id, int code, LPARAM param, LPARAM /*extra*/) {
  if (const Route* route = FindRoute(kFirstTier, id, code)) return Invoke(*this, *route, id, code, param);
  if (InFirstTier(id) || code != NOTIFY_CLICK) return 0;
  if (const Route* route = FindRoute(kSecondTier, id, code)) return Invoke(*this, *route, id, code, param);
  return 0;
}

LRESULT KeyboardDlg::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int value = static_cast<int>(lParam);
  switch (message) {
    case WM_INPUT:
      OnRawInput(lParam);
      break;
    case WM_PROFILE_MENU_COMMAND:
      return OnProfileCommand(value);
    case WM_KEYFUNC_MENU_COMMAND:
      return OnKeyFunctionCommand(wParam, value);
    case WM_MACRO_MENU_COMMAND:
      return OnMacroMenuCommand(value);
    case WM_LIGHT_EDITOR_MENU_COMMAND:
      return OnLightEditorMenuCommand(value);
    case WM_DEVICE_REPORT:
      RunSoftwareKeyAction(value);
      return 0;
    case WM_LCD_MENU_COMMAND:
      return OnLcdDrawTool(value);
    case WM_LANGUAGE_CHANGED:
      ApplyLanguage();
      break;
    case WM_AUTOSTART_CHANGED:
      ShowAutostart();
      return 0;
    case WM_DEVICE_SLOT_KEY:
      // The main window hands slot keys to the screen page of every connected keyboard window.
      PostMessage(m_hwndMain, message, wParam, lParam);
      return 0;
    case kMsgTransferFailed:
      ShowTransferFailedPrompt();
      return 1;
    case kMsgShowMainWindow:
      if (MWindow* main = Manager::FromHandle(m_hwndMain)) main->ShowWindow(SW_SHOW);
      return 1;
    default:
      break;
  }
  return MDialog::OnWindowMessage(message, wParam, lParam);
}

// Enter released in the text edit of the screen page adds the text to the frame; the release is
// consumed there whether or not there is a text.
int KeyboardDlg::PreTranslateMessage(MSG* message) {
  if (message && (message->message == WM_KEYUP || message->message == WM_SYSKEYUP) &&
      message->wParam == kEnterKey && m_curTab.load() == TabScreen) {
    auto* edit = GetControlAs<MControlFont>(kb_ids::kScreenTextEdit);
    if (edit && !edit->GetTitle().empty()) OnLcdAddText();
    return 1;
  }
  return MDialog::PreTranslateMessage(message) != 0 ? 1 : 0;
}

// A press on a free part of the keyboard window drags the main window it sits in.
int KeyboardDlg::OnLButtonDown(UINT /*flags*/, POINT point) {
  ReleaseCapture();
  PostMessage(m_hwndMain, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  return 0;
}

int KeyboardDlg::ToggleMaximize() {
  MWindow* main = Manager::FromHandle(m_hwndMain);
  const bool zoomedAfter = !(main && main->IsZoomed());
  PostMessage(m_hwndMain, WM_MAIN_MAXIMIZE, 0, 0);
  if (MControl* button = GetControl(kb_ids::kMaximize))
    button->SetImage(zoomedAfter ? L"btn_caption_restore.png" : L"sysbtn_maximize.png", 4);
  return 1;
}

int KeyboardDlg::OnTabChanged(int index) {
  auto* tabs = GetControlAs<MTabCtrl>(kb_ids::kTabs);
  if (!tabs) return 1;
  const int tab = tabs->GetItemID(index);
  if (tab < 0) return 1;
  if (tab != m_curTab.load()) LeavePage(m_curTab.load());
  EnterPage(tab);
  m_curTab.store(tab);
  // Only the tab the next start opens on: a position that could not be stored costs the user
  // nothing now, and the tab the user chose is shown either way.
  (void)m_configDB.SetConfigValue(1, L"tab_item", FormatW(L"%d", tabs->GetSelectItem()));
  return 1;
}

namespace {

void ShowControl(const KeyboardDlg& dlg, int id, bool show) {
  if (MControl* control = dlg.GetControl(id)) control->SetVisible(show);
}

}  // namespace

void KeyboardDlg::LeavePage(int tab) {
  switch (tab) {
    case TabKeyAssign:
      ShowControl(*this, kCaptionKeyAssign, false);
      break;
    case TabMacro: {
      ShowControl(*this, kCaptionMacro, false);
      MControl* stop = GetControl(kMacroStopRecording);
      if (!MacroEditsSaved())
        ApplyMacro();
      else if (stop && stop->IsVisible())  // a recording is under way
        StopMacroRecording();
      break;
    }
    case TabLighting:
      ShowControl(*this, kCaptionLighting, false);
      ShowControl(*this, kLightPageButton1, false);
      ShowControl(*this, kLightPageButton2, false);
      break;
    case TabCustomLight:
      ShowControl(*this, kCaptionCustomLight, false);
      break;
    case TabMusic:
      ShowControl(*this, kCaptionMusic, false);
      m_visualizer->m_active.store(0);
      break;
    case TabSettings:
      ShowControl(*this, kCaptionSettings, false);
      break;
    case TabCustomLightMode:
      ShowControl(*this, kCaptionCustomLightMode, false);
      break;
    case TabScreen:
      ShowControl(*this, kCaptionScreen, false);
      break;
    default:
      break;
  }
}

void KeyboardDlg::EnterPage(int tab) {
  auto icon = [this](const wchar_t* file) {
    if (MControl* picture = GetControl(kPageIcon)) picture->SetImage(file, 1);
  };
  switch (tab) {
    case TabKeyAssign:
      icon(L"icon//icon_keyboard.png");
      ShowControl(*this, kCaptionKeyAssign, true);
      break;
    case TabMacro:
      icon(L"icon//icon_macro.png");
      ShowControl(*this, kCaptionMacro, true);
      break;
    case TabLighting:
      icon(L"icon//icon_lightmode.png");
      ShowControl(*this, kCaptionLighting, true);
      ShowControl(*this, kLightPageButton1, true);
      ShowControl(*this, kLightPageButton2, true);
      PostTask(TaskSendLightMode);
      break;
    case TabCustomLight:
      icon(L"icon//icon_customlight.png");
      ShowControl(*this, kCaptionCustomLight, true);
      break;
    case TabMusic:
      icon(L"icon//icon_music.png");
      ShowControl(*this, kCaptionMusic, true);
      m_visualizer->m_active.store(1);
      break;
    case TabSettings:
      icon(L"icon//icon_config.png");
      ShowControl(*this, kCaptionSettings, true);
      ShowAutostart();  // another window may have changed it
      break;
    case TabCustomLightMode:
      icon(L"icon//icon_customlight.png");
      ShowControl(*this, kCaptionCustomLightMode, true);
      PostTask(TaskSendCustomModeColors);
      break;
    case TabScreen:
      ShowControl(*this, kCaptionScreen, true);
      EnableLcdEditControls(SelectedScreenSlot() >= 1);
      break;
    default:
      break;
  }
}
