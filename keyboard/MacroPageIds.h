// Control ids of the macro page (tab 2): the macro list, the event editor, the play options and recording.
// The numbers are fixed: the language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kMacroPanel = 231;
inline constexpr int kMacroListFrame = 232;
inline constexpr int kMacroListCaption = 233;
inline constexpr int kMacroList = 234;
inline constexpr int kMacroInsertCaption = 235;
inline constexpr int kMacroInsertWhere = 236;
inline constexpr int kMacroKindKey = 237;
inline constexpr int kMacroKindMouse = 238;
inline constexpr int kMacroKindDelay = 239;
inline constexpr int kMacroKeyEdit = 240;
inline constexpr int kMacroDelayEdit = 241;
inline constexpr int kMacroButtonCombo = 242;
inline constexpr int kMacroInsertEvent = 243;
inline constexpr int kMacroNew = 244;
inline constexpr int kMacroDelete = 245;
inline constexpr int kMacroSelect = 246;
inline constexpr int kMacroImport = 247;
inline constexpr int kMacroExport = 248;
inline constexpr int kMacroDelayRecorded = 249;
inline constexpr int kMacroDelayNone = 250;
inline constexpr int kMacroDelayFixed = 251;
inline constexpr int kMacroFixedDelayEdit = 252;
inline constexpr int kMacroFixedDelayUnit = 253;
inline constexpr int kMacroStartRecording = 254;
inline constexpr int kMacroStopRecording = 255;
inline constexpr int kMacroEventsFrame = 256;
inline constexpr int kMacroEventsCaption = 257;
inline constexpr int kMacroSetDelay = 258;
inline constexpr int kMacroEventUp = 259;
inline constexpr int kMacroEventDown = 260;
inline constexpr int kMacroEventDelete = 261;
inline constexpr int kMacroEvents = 262;
inline constexpr int kMacroApply = 263;
}  // namespace kb_ids
