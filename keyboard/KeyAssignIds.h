// Control ids of the key assignment page (tab 1) with its key profile lists. The numbers are fixed: the
// language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kProfilePanel = 59;
inline constexpr int kProfileNew = 60;
inline constexpr int kProfileDelete = 61;
inline constexpr int kProfileRename = 62;
inline constexpr int kProfileImport = 63;
inline constexpr int kProfileExport = 64;
inline constexpr int kProfileListFrame = 65;
inline constexpr int kProfileList = 66;
inline constexpr int kPresetCaption = 67;
inline constexpr int kPresetListFrame = 68;
inline constexpr int kPresetList = 69;
inline constexpr int kKeyAssignView = 70;
inline constexpr int kKeyFuncControl = 71;
inline constexpr int kKeyAssignLayerP = 72;  // the Fn layer buttons; each page with a key view has a pair
inline constexpr int kKeyAssignLayerN = 73;
inline constexpr int kFnSwitch = 74;
inline constexpr int kFnSwitch2 = 75;
}  // namespace kb_ids
