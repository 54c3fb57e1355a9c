// Control ids of the music page (tab 5): the music modes and what the audio analyser paints. The numbers are
// fixed: the language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kMusicListFrame = 287;
inline constexpr int kMusicAdd = 288;
inline constexpr int kMusicDelete = 289;
inline constexpr int kMusicRename = 290;
inline constexpr int kMusicModeFrame = 293;
inline constexpr int kMusicModeList = 294;
inline constexpr int kMusicView = 296;
inline constexpr int kMusicSettingsFrame = 297;
inline constexpr int kMusicDeviceCaption = 298;
inline constexpr int kMusicDevice = 299;
inline constexpr int kMusicForeCaption = 300;
inline constexpr int kMusicFore = 301;
inline constexpr int kMusicAmplitudeCaption = 304;
inline constexpr int kMusicAmplitude = 305;
inline constexpr int kMusicBackCaption = 306;
inline constexpr int kMusicBack = 307;
inline constexpr int kMusicBrightnessCaption = 308;
inline constexpr int kMusicBrightness = 309;
inline constexpr int kMusicLayerP = 310;
inline constexpr int kMusicLayerN = 311;
inline constexpr int kMusicNoSound = 369;  // shown while no sound can be captured
}  // namespace kb_ids
