// Control ids of the settings page (tab 6): language, Fn switch, response time, start at login, resets, the
// firmware update and the game mode. The numbers are fixed: the language table, the dispatcher and the
// layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kSettingsPanel = 264;
inline constexpr int kLanguageCaption = 265;
inline constexpr int kLanguageCombo = 266;
inline constexpr int kFnSwitchCaption = 267;
inline constexpr int kFnSwitchCombo = 268;
inline constexpr int kResponseCaption = 269;
inline constexpr int kResponseCombo = 270;
inline constexpr int kAutoStart = 272;
inline constexpr int kResetKeysAndLighting = 274;
inline constexpr int kFactoryReset = 275;
inline constexpr int kUpdateButton = 276;
inline constexpr int kSettingsView = 277;
inline constexpr int kGameModePanel = 278;
inline constexpr int kGameModeCaption = 279;
inline constexpr int kAltTabCaption = 280;
inline constexpr int kAltF4Caption = 281;
inline constexpr int kWinKeyCaption = 282;
inline constexpr int kGameMode = 283;
inline constexpr int kBlockAltTab = 284;
inline constexpr int kBlockAltF4 = 285;
inline constexpr int kBlockWin = 286;
}  // namespace kb_ids
