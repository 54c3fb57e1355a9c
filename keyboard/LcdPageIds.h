// Control ids of the screen page (tab 8): the animation slots, the frame editor and its tools. The numbers
// are fixed: the language table, the dispatcher and the layouts all meet on them.
#pragma once

namespace kb_ids {
inline constexpr int kScreenSlotPanel = 312;
inline constexpr int kScreenEditorPanel = 313;
inline constexpr int kScreenFramePanel = 314;
inline constexpr int kScreenToolPanel = 315;
inline constexpr int kScreenSpareArea1 = 316;  // built and never placed: empty areas the page keeps
inline constexpr int kScreenSpareArea2 = 317;
inline constexpr int kScreenSpareArea3 = 318;
inline constexpr int kScreenSpareArea4 = 319;
inline constexpr int kScreenSpareArea5 = 320;
inline constexpr int kScreenSlotCaption = 321;
inline constexpr int kScreenSlotHelp = 322;
inline constexpr int kScreenSlotList = 323;
inline constexpr int kScreenNewSlot = 324;
inline constexpr int kScreenImportGif = 325;
inline constexpr int kScreenDeleteSlot = 326;
inline constexpr int kScreenSpareArea6 = 327;
inline constexpr int kScreenSpareArea7 = 328;
inline constexpr int kScreenEditorCaption = 329;
inline constexpr int kScreenEditorHelp = 330;
inline constexpr int kScreenGridCheck = 331;
inline constexpr int kScreenEditor = 332;
inline constexpr int kScreenPreviewTab = 333;
inline constexpr int kScreenSpareArea8 = 334;
inline constexpr int kScreenEditTab = 335;
inline constexpr int kScreenFrameList = 336;
inline constexpr int kScreenFrameCaption = 337;
inline constexpr int kScreenTextEdit = 339;
inline constexpr int kScreenTextBack = 340;
inline constexpr int kScreenFontSizeCaption = 341;
inline constexpr int kScreenFontSizeEdit = 342;
inline constexpr int kScreenAddText = 343;  // the seven tool buttons run in this order to kScreenUndo
inline constexpr int kScreenAddPicture = 344;
inline constexpr int kScreenCopyFrame = 345;
inline constexpr int kScreenPen = 346;
inline constexpr int kScreenEraser = 347;
inline constexpr int kScreenDeleteFrame = 348;
inline constexpr int kScreenUndo = 349;
inline constexpr int kScreenColorCaption = 350;
inline constexpr int kScreenPalette3 = 351;
inline constexpr int kScreenPalette2 = 352;
inline constexpr int kScreenRedLabel = 353;  // the labels of red, green and blue
inline constexpr int kScreenGreenLabel = 354;
inline constexpr int kScreenBlueLabel = 355;
inline constexpr int kScreenRedEdit = 356;
inline constexpr int kScreenGreenEdit = 357;
inline constexpr int kScreenBlueEdit = 358;
inline constexpr int kScreenColorButton1 = 359;  // the six default colour buttons, in this order
inline constexpr int kScreenColorButton2 = 360;
inline constexpr int kScreenColorButton3 = 361;
inline constexpr int kScreenColorButton4 = 362;
inline constexpr int kScreenColorButton5 = 363;
inline constexpr int kScreenColorButton6 = 364;
inline constexpr int kScreenApplySlot = 365;
inline constexpr int kScreenSaveFrames = 366;
inline constexpr int kScreenExportGif = 367;
inline constexpr int kScreenDownload = 368;
inline constexpr int kScreenSlotSent = 370;
}  // namespace kb_ids
