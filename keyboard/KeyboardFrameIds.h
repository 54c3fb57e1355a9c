// Control ids of the keyboard window's own controls: background, captions, window buttons, the tab column
// and the page containers. The numbers are fixed: the language table, the dispatcher and the layouts all
// meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kBackground = 32;
inline constexpr int kLogo = 33;
inline constexpr int kCaptionCustomLightMode = 34;
inline constexpr int kPageIcon = 35;
inline constexpr int kCaptionKeyAssign = 36;
inline constexpr int kCaptionMacro = 37;
inline constexpr int kCaptionLighting = 38;
inline constexpr int kCaptionMusic = 39;
inline constexpr int kLightPageButton1 = 40;
inline constexpr int kLightPageButton2 = 41;
inline constexpr int kCaptionCustomLight = 42;
inline constexpr int kCaptionSettings = 43;
inline constexpr int kClose = 44;
inline constexpr int kMinimize = 45;
inline constexpr int kMaximize = 46;
inline constexpr int kCaptionScreen = 47;
inline constexpr int kHome = 48;
inline constexpr int kTabs = 50;
inline constexpr int kPageKeyAssign = 51;
inline constexpr int kPageLighting = 52;
inline constexpr int kPageCustomLight = 53;
inline constexpr int kPageMacro = 54;
inline constexpr int kPageSettings = 55;
inline constexpr int kPageMusic = 56;
inline constexpr int kPageCustomLightMode = 57;
inline constexpr int kPageScreen = 58;
}  // namespace kb_ids
