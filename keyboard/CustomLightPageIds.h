// Control ids of the custom light effect editor (tab 4): schemes of per-key effects with a common speed. The
// numbers are fixed: the language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kCustomLightPanel = 130;
inline constexpr int kCustomLightNew = 131;  // new, delete, rename, import and export side by side
inline constexpr int kCustomLightDelete = 132;
inline constexpr int kCustomLightRename = 133;
inline constexpr int kCustomLightImport = 134;
inline constexpr int kCustomLightExport = 135;
inline constexpr int kCustomLightListFrame = 136;
inline constexpr int kCustomLightList = 138;
inline constexpr int kCustomLightEffectCaption = 139;
inline constexpr int kCustomLightEffectPanel = 140;
inline constexpr int kCustomLightEffectFrame = 141;
inline constexpr int kCustomLightEffectList = 142;
inline constexpr int kCustomLightColorPanel = 143;
inline constexpr int kCustomLightView = 144;
inline constexpr int kCustomLightPalette = 145;
inline constexpr int kCustomLightRedLabel = 146;  // the labels of red, green and blue
inline constexpr int kCustomLightRedEdit = 149;
inline constexpr int kCustomLightGreenEdit = 150;
inline constexpr int kCustomLightBlueEdit = 151;
inline constexpr int kCustomLightSwitchLabel = 152;
inline constexpr int kCustomLightSwitch = 153;
inline constexpr int kCustomLightPresetLabel = 154;
inline constexpr int kCustomLightFirstPreset = 155;  // the 16 preset colour buttons
inline constexpr int kCustomLightLastPreset = 170;
inline constexpr int kCustomLightBrightnessLabel = 171;
inline constexpr int kCustomLightBrightness = 172;
inline constexpr int kCustomLightSpeedLabel = 173;
inline constexpr int kCustomLightSpeed = 174;
inline constexpr int kCustomLightDirectionLabel = 175;
inline constexpr int kCustomLightRight = 176;  // the direction radios: right, left, up, down
inline constexpr int kCustomLightLeft = 177;
inline constexpr int kCustomLightUp = 178;
inline constexpr int kCustomLightDown = 179;
inline constexpr int kCustomLightAllKeys = 180;
inline constexpr int kCustomLightDigitKeys = 181;
inline constexpr int kCustomLightWasdKeys = 182;
inline constexpr int kCustomLightApplyEffect = 183;
inline constexpr int kCustomLightApplyColor = 184;
inline constexpr int kCustomLightLayerP = 185;
inline constexpr int kCustomLightLayerN = 186;
}  // namespace kb_ids
