// Control ids of the custom light mode editor (tab 7): schemes of static per-key colours with a brightness.
// The numbers are fixed: the language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kCustomLightModePanel = 187;
inline constexpr int kCustomLightModeNew = 188;  // new, delete, rename, import and export side by side
inline constexpr int kCustomLightModeDelete = 189;
inline constexpr int kCustomLightModeRename = 190;
inline constexpr int kCustomLightModeImport = 191;
inline constexpr int kCustomLightModeExport = 192;
inline constexpr int kCustomLightModeListFrame = 193;
inline constexpr int kCustomLightModeList = 195;
inline constexpr int kCustomLightModeColorPanel = 196;
inline constexpr int kCustomLightModeView = 197;
inline constexpr int kCustomLightModePalette = 198;
inline constexpr int kCustomLightModeRedLabel = 199;  // the labels of red, green and blue
inline constexpr int kCustomLightModeRedEdit = 202;
inline constexpr int kCustomLightModeGreenEdit = 203;
inline constexpr int kCustomLightModeBlueEdit = 204;
inline constexpr int kCustomLightModePresetLabel = 205;
inline constexpr int kCustomLightModeFirstPreset = 206;  // the 16 preset colour buttons
inline constexpr int kCustomLightModeLastPreset = 221;
inline constexpr int kCustomLightModeBrightnessLabel = 222;
inline constexpr int kCustomLightModeBrightness = 223;
inline constexpr int kCustomLightModeAllKeys = 224;
inline constexpr int kCustomLightModeDigitKeys = 225;
inline constexpr int kCustomLightModeWasdKeys = 226;
inline constexpr int kCustomLightModeApplyColor = 227;
inline constexpr int kCustomLightModeApplyColorType = 228;
inline constexpr int kCustomLightModeLayerP = 229;
inline constexpr int kCustomLightModeLayerN = 230;
}  // namespace kb_ids
