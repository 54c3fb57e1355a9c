// Control ids of the lighting page (tab 3): the light modes and their colour, brightness, speed, direction
// and sleep controls. The numbers are fixed: the language table, the dispatcher and the layouts all meet on
// them.
#pragma once

namespace kb_ids {
inline constexpr int kLightModePanel = 76;
inline constexpr int kLightModeList = 77;
inline constexpr int kLightColorPanel = 78;
inline constexpr int kLightingView = 79;
inline constexpr int kLightPalette = 80;
inline constexpr int kLightRedLabel = 81;  // the labels of red, green and blue
inline constexpr int kLightGreenLabel = 82;
inline constexpr int kLightBlueLabel = 83;
inline constexpr int kLightRedEdit = 84;
inline constexpr int kLightGreenEdit = 85;
inline constexpr int kLightBlueEdit = 86;
inline constexpr int kLightSwitchLabel = 87;
inline constexpr int kLightColorfulSwitch = 88;
inline constexpr int kLightPresetLabel = 89;
inline constexpr int kLightFirstPreset =
    90;  // the 16 preset colour buttons run from here to kLightLastPreset
inline constexpr int kLightLastPreset = 105;
inline constexpr int kLightBrightnessLabel = 106;
inline constexpr int kLightBrightness = 107;
inline constexpr int kLightSpeedLabel = 108;
inline constexpr int kLightSpeed = 109;
inline constexpr int kLightDirectionLabel = 110;
inline constexpr int kLightRight = 111;
inline constexpr int kLightLeft = 112;
inline constexpr int kLightUp = 113;
inline constexpr int kLightDown = 114;
inline constexpr int kLightAllKeys = 115;
inline constexpr int kLightDigitKeys = 116;
inline constexpr int kLightWasdKeys = 117;
inline constexpr int kLightClearKeys = 118;
inline constexpr int kLightLayerP = 119;
inline constexpr int kLightLayerN = 120;
inline constexpr int kLightSleepTitle = 121;
inline constexpr int kLightSleepNever = 122;  // the four sleep time radios, in this order
inline constexpr int kLightSleep5Min = 123;
inline constexpr int kLightSleep10Min = 124;
inline constexpr int kLightSleep30Min = 125;
inline constexpr int kLightSleepNeverCaption = 126;  // with their captions beneath, in the same order
inline constexpr int kLightSleep5MinCaption = 127;
inline constexpr int kLightSleep10MinCaption = 128;
inline constexpr int kLightSleep30MinCaption = 129;
}  // namespace kb_ids
