// The screen page (tab 8): the animation slots of the keyboard's screen. Each slot is a row of the
// store with a folder of PNG frames under "<working folder>led/". The list (323) and m_lcdLedId
// always name the same slot, whose frames the frame list (336) and the editor (332) show. The
// slot list is also filled and extended on the worker (task 1, the import): the controls take
// calls from any thread.
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "common/folders.h"
#include "common/strings.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/PageControls.h"
#include "keyboard/PageRoutes.h"
#include "lighting/LcdDialogs.h"
#include "lighting/LcdImport.h"
#include "lighting/LcdLogic.h"
#include "lighting/LightColor.h"
#include "platform/qt/dialogs.h"
#include "shell/ui_message_box.h"
#include "zuvi/buttons.h"
#include "zuvi/image_view.h"
#include "zuvi/image_view_list.h"
#include "zuvi/lcd_palettes.h"
#include "zuvi/lcd_view_list.h"
#include "zuvi/manager.h"

using namespace kb_ids;

using page_controls::Box;
using page_controls::Place;

namespace {

// The selected one of the preview and edit tabs takes kSelectedTabColor as its text colour, and
// the other takes kTabColor.
constexpr ARGB kSelectedTabColor = 0xFFCA5100;
constexpr ARGB kTabColor = 0xFFFFFFFF;

// The slot and frame controls that the edit mode locks.
constexpr int kLcdControls[] = {kScreenSlotList,  kScreenNewSlot,   kScreenImportGif,  kScreenDeleteSlot,
                                kScreenEditor,    kScreenFrameList, kScreenAddPicture, kScreenCopyFrame,
                                kScreenPen,       kScreenEraser,    kScreenUndo,       kScreenSaveFrames,
                                kScreenExportGif, kScreenDownload};

// clang-format off
constexpr page_controls::ControlSpec kControls[] = {
    {.id = kScreenSlotPanel, .className = L"CArea", .area = true},
    {.id = kScreenEditorPanel, .className = L"CArea", .area = true},
    {.id = kScreenFramePanel, .className = L"CArea", .area = true},
    {.id = kScreenToolPanel, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea1, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea2, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea3, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea4, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea5, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea6, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea7, .className = L"CArea", .area = true},
    {.id = kScreenSpareArea8, .className = L"CArea", .area = true},
    {.id = kScreenSlotCaption, .className = L"MText", .area = true, .text = 801},
    {.id = kScreenSlotHelp, .className = L"CHelpButton", .image = L"btn_help.png", .imageStates = 4, .text = 802},
    {.id = kScreenSlotList, .className = L"LCDViewList", .image = L"lcdlist_item_normal.png", .text = 866},
    {.id = kScreenNewSlot, .className = L"CTextButton", .text = 803},
    {.id = kScreenImportGif, .className = L"CTextButton", .text = 804},
    {.id = kScreenDeleteSlot, .className = L"CTextButton", .text = 805},
    {.id = kScreenEditorCaption, .className = L"MText", .area = true, .text = 806},
    {.id = kScreenEditorHelp, .className = L"CHelpButton", .image = L"btn_help.png", .imageStates = 4},
    {.id = kScreenGridCheck, .className = L"CCheckButton", .image = L"btn_checkbox.png", .imageStates = 8, .text = 862},
    {.id = kScreenEditor, .className = L"ImageView"},
    {.id = kScreenPreviewTab, .className = L"CTextButton", .image = L"img_button_check.png", .imageStates = 4, .text = 808,
     .centred = true},
    {.id = kScreenEditTab, .className = L"CTextButton", .image = L"img_button_nocheck.png", .imageStates = 4, .text = 809,
     .centred = true},
    {.id = kScreenFrameList, .className = L"ImageViewList", .image = L"imageview_item_normal.png"},
    {.id = kScreenFrameCaption, .className = L"MText", .area = true, .text = 810},
    {.id = kScreenTextBack, .className = L"MPicture", .area = true, .image = L"img_lcdedit_bkg.png"},
    {.id = kScreenTextEdit, .className = L"MEdit"},
    {.id = kScreenFontSizeCaption, .className = L"MText", .area = true, .text = 860},
    {.id = kScreenFontSizeEdit, .className = L"MEdit", .image = L"img_edit2.png", .label = L"20"},
    {.id = kScreenAddText, .className = L"CImageButton", .image = L"imgbtn_lcd_addtext.png", .imageStates = 4, .tooltip = 813,
     .label = L"T", .centred = true},
    {.id = kScreenAddPicture, .className = L"CImageButton", .image = L"imgbtn_lcd_add.png", .imageStates = 4, .tooltip = 814,
     .label = L"+", .centred = true},
    {.id = kScreenCopyFrame, .className = L"CImageButton", .image = L"imgbtn_lcd_copy.png", .imageStates = 4, .tooltip = 815,
     .label = L"\u2750", .centred = true},
    {.id = kScreenPen, .className = L"CImageButton", .image = L"imgbtn_lcd_edit.png", .imageStates = 4, .tooltip = 816,
     .label = L"\u270E", .centred = true},
    {.id = kScreenEraser, .className = L"CImageButton", .image = L"imgbtn_lcd_erase.png", .imageStates = 4, .tooltip = 817,
     .label = L"\u232B", .centred = true},
    {.id = kScreenDeleteFrame, .className = L"CImageButton", .image = L"imgbtn_lcd_del.png", .imageStates = 4, .tooltip = 818,
     .label = L"\u2715", .centred = true},
    {.id = kScreenUndo, .className = L"CImageButton", .image = L"imgbtn_lcd_revoke.png", .imageStates = 4, .tooltip = 885,
     .label = L"\u21B6", .centred = true},
    {.id = kScreenColorCaption, .className = L"MText", .area = true, .text = 812},
    {.id = kScreenPalette3, .className = L"LCDPalette3", .image = L"icon/icon_palette_bar2.png"},
    {.id = kScreenPalette2, .className = L"LCDPalette2", .image = L"icon/icon_palette_bar1.png"},
    {.id = kScreenRedLabel, .className = L"MText", .area = true, .label = L"R:"},
    {.id = kScreenGreenLabel, .className = L"MText", .area = true, .label = L"G:"},
    {.id = kScreenBlueLabel, .className = L"MText", .area = true, .label = L"B:"},
    {.id = kScreenRedEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kScreenGreenEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kScreenBlueEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kScreenColorButton1, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenColorButton2, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenColorButton3, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenColorButton4, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenColorButton5, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenColorButton6, .className = L"CColorButton", .group = L"IDC_LCD_DEFAULTCOLOR"},
    {.id = kScreenApplySlot, .className = L"MButton", .image = L"btn_lcdbutton1.png", .imageStates = 4, .text = 827,
     .centred = true},
    {.id = kScreenSaveFrames, .className = L"MButton", .image = L"btn_lcdbutton1.png", .imageStates = 4, .text = 819,
     .centred = true},
    {.id = kScreenExportGif, .className = L"MButton", .image = L"btn_lcdbutton1.png", .imageStates = 4, .text = 820,
     .centred = true},
    {.id = kScreenDownload, .className = L"MButton", .image = L"btn_lcdbutton2.png", .imageStates = 4, .text = 821,
     .centred = true},
    {.id = kScreenSlotSent, .className = L"MText", .area = true, .text = 868, .visible = false},
};
// clang-format on

LCDViewList* SlotList(const KeyboardDlg& dlg) { return dlg.GetControlAs<LCDViewList>(kScreenSlotList); }
// These are the same lookups as LcdEdit.cpp's, each file keeping its own copy in an anonymous
// namespace.
ImageViewList* FrameList(const KeyboardDlg& dlg) { return dlg.GetControlAs<ImageViewList>(kScreenFrameList); }
ImageView* Editor(const KeyboardDlg& dlg) { return dlg.GetControlAs<ImageView>(kScreenEditor); }

// The error_code overload reports an unreadable path as not existing instead of throwing.
bool PathExists(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(WideToUtf8(path)), error);
}

std::wstring FrameCountMessage(int count) {
  // The message is text 832, then the count, then text 833.
  return FormatW(L"%ls%d%ls", KbText(832).c_str(), count, KbText(833).c_str());
}

void SetTabColor(const KeyboardDlg& dlg, int id, ARGB color) {
  // The preview and edit tabs are MButtons; only their text colour marks which one is chosen.
  if (auto* button = dlg.GetControlAs<MButton>(id)) button->SetTextColor(color);
}

}  // namespace

// ---- building ----

void KeyboardDlg::CreateLcdPage() {
  // The controls of kControls are created under the screen tab's page control.
  page_controls::CreatePageControls(*this, GetControl(kb_ids::kPageScreen), kControls);
  if (auto* edits = GetControlAs<MEdit>(kScreenFontSizeEdit)) {
    // Digits only and at most three characters: this is the range OnLcdFontSizeEdit clamps from.
    edits->SetInputMode(MEdit::DigitsOnly);
    edits->SetLimitText(3);
  }
  // The loop relies on the red, green and blue edit ids being consecutive. Each edit starts at "0"
  // and takes at most three digits.
  for (int id = kScreenRedEdit; id <= kScreenBlueEdit; ++id) {
    if (auto* edit = GetControlAs<MEdit>(id)) {
      edit->SetInputMode(MEdit::DigitsOnly);
      edit->SetLimitText(3);
      edit->SetTitle(L"0");
    }
  }
  if (ImageView* editor = Editor(*this)) {
    const std::wstring work = GetUserDataFolder();
    // The editor writes its edit files under "<data>/edit/"; with no data folder, no edit folder
    // is set.
    if (!work.empty()) editor->SetEditFolder(work + L"edit/");
  }
  // The editor's help: its three texts on lines of their own.
  if (auto* help = GetControlAs<MControlFont>(kScreenEditorHelp))
    help->SetTitle(KbText(850) + L"\n" + KbText(851) + L"\n" + KbText(852));
  SetTabColor(*this, kScreenPreviewTab, kSelectedTabColor);
  SetTabColor(*this, kScreenEditTab, kTabColor);
  if (auto* sent = GetControlAs<MControlFont>(kScreenSlotSent)) sent->SetVAlignment(4);  // wraps
  EnableLcdEditControls(false);  // until a slot other than the first is chosen
}

void KeyboardDlg::LayoutLcdPage(const RECT& client) {
  // Left and top offsets are fixed, while right and bottom edges follow w and h, so the panels
  // stretch with the page.
  const int w = client.right;
  const int h = client.bottom;
  auto at = [&](int id, int left, int top, int right, int bottom) {
    Place(*this, id, Box(left, top, right, bottom));
  };
  // The slots, left.
  at(kScreenSlotPanel, 71, 60, 290, h - 1);
  at(kScreenSlotCaption, 81, 64, 250, 90);
  at(kScreenSlotHelp, 258, 67, 278, 87);
  at(kScreenSlotList, 76, 95, 285, h - 60);
  at(kScreenNewSlot, 76, h - 50, 139, h - 20);
  at(kScreenImportGif, 142, h - 50, 220, h - 20);
  at(kScreenDeleteSlot, 223, h - 50, 285, h - 20);
  // The editor and the slot's buttons.
  at(kScreenEditorPanel, 300, 60, w - 10, 380);
  at(kScreenEditorCaption, 310, 64, 560, 90);
  at(kScreenPreviewTab, 570, 64, 660, 90);
  at(kScreenEditTab, 665, 64, 755, 90);
  at(kScreenGridCheck, 770, 64, 900, 90);
  at(kScreenEditorHelp, w - 40, 67, w - 20, 87);
  at(kScreenEditor, 310, 100, 790, 370);
  at(kScreenApplySlot, 810, 100, w - 20, 140);
  at(kScreenSaveFrames, 810, 150, w - 20, 190);
  at(kScreenExportGif, 810, 200, w - 20, 240);
  at(kScreenDownload, 810, 330, w - 20, 370);
  at(kScreenSlotSent, 810, 250, w - 20, 320);
  // The frames.
  at(kScreenFramePanel, 300, 390, w - 10, 510);
  at(kScreenFrameCaption, 310, 394, 560, 414);
  at(kScreenFrameList, 310, 416, w - 20, 505);
  // The tools.
  at(kScreenToolPanel, 300, 520, w - 10, h - 1);
  at(kScreenTextBack, 310, 528, 700, 564);
  at(kScreenTextEdit, 316, 532, 540, 560);
  at(kScreenFontSizeCaption, 548, 532, 620, 560);
  at(kScreenFontSizeEdit, 624, 532, 690, 560);
  // Seven tool buttons from kScreenAddText on, so those ids must be consecutive. They are 40 px
  // apart and 32 px wide; i = 3, for example, spans x 830 to 862.
  for (int i = 0; i < 7; ++i) {
    const int x = 710 + 40 * i;
    at(kScreenAddText + i, x, 530, x + 32, 562);
  }
  at(kScreenPalette2, 310, 574, 560, 594);
  at(kScreenPalette3, 310, 600, 560, h - 10);
  at(kScreenColorCaption, 580, 574, 700, 594);
  // Each channel has a label and an edit, 85 px apart: red at 580, green at 665, blue at 750. Each
  // edit starts 22 px right of its label.
  for (int i = 0; i < 3; ++i) {
    const int x = 580 + 85 * i;
    at(kScreenRedLabel + i, x, 602, x + 20, 628);
    at(kScreenRedEdit + i, x + 22, 602, x + 72, 628);
  }
  // Six colour buttons, 43 px apart and 31 px wide: the first spans x 580 to 611, the last 795 to
  // 826.
  for (int i = 0; i < 6; ++i) {
    const int x = 580 + 43 * i;
    at(kScreenColorButton1 + i, x, 640, x + 31, 671);
  }
}

// ---- helpers ----

void KeyboardDlg::SetLcdGifPath(const std::wstring& path) {
  // The UI thread sets the path and the worker reads it, so both sides take m_lcdLock.
  std::lock_guard guard(m_lcdLock);
  m_lcdGifPath = path;
}

std::wstring KeyboardDlg::LcdGifPath() const {
  std::lock_guard guard(m_lcdLock);
  return m_lcdGifPath;
}

std::wstring KeyboardDlg::NewLcdName(const std::wstring& folder, const std::wstring& suffix) {
  // The time comes from m_services.localTime when one is set, otherwise from CurrentLocalTime, and
  // a missing time falls back to a default LocalTime.
  PacingClock().sleep(2);
  const LocalTimeSource& source = m_services.localTime;
  std::optional<LocalTime> now = source ? source() : CurrentLocalTime();
  if (!now) now = LocalTime{};
  // FreeTimeName is told whether folder + name + suffix already exists. The suffix is "" for slot
  // folders and ".png" for frames. When it finds no free name the result is empty, and every
  // caller checks for that.
  std::optional<std::wstring> name = lcd_logic::FreeTimeName(
      *now, [&](const std::wstring& name) { return PathExists(folder + name + suffix); });
  if (!name) {
    KeyboardLog("screen: no free time-stamp name in %s", WideToUtf8(folder).c_str());
    return {};
  }
  return *name;
}

// A save writes its pictures under new names and commits the rows that name them; the pictures
// they replaced, and those of a save that ended before its commit, are removed here. Only plain
// files of the slot's own folder go: a name no row of the slot (nor its first file) holds, ending
// in ".png" or in the ".part" of a copy that was cut short.
void KeyboardDlg::RemoveUnnamedLcdPictures(int led_id, const std::wstring& folder,
                                           const std::vector<LedFrameRow*>& rows) {
  std::set<std::string> named;
  for (const LedFrameRow* row : rows) named.insert(WideToUtf8(row->file_name));
  LedLayerRow layer;
  // Without the slot row the first file is unknown, so nothing is removed rather than risk
  // deleting it.
  if (!m_configDB.GetLedLayer(led_id, &layer)) return;  // the first file is not known
  named.insert(WideToUtf8(layer.first_file));
  // The name must be longer than the tail, so a file called just ".png" is never matched.
  const auto endsWith = [](const std::string& name, std::string_view tail) {
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  std::error_code error;
  std::vector<std::filesystem::path> unnamed;
  // A folder that cannot be opened gives no entries, and nothing is removed.
  for (const auto& entry : std::filesystem::directory_iterator(WideToUtf8(folder), error)) {
    const std::string name = entry.path().filename().string();
    // Symlinks, non-regular entries and any name held by a row or the first file are skipped,
    // compared by exact UTF-8 file name.
    if (!entry.is_regular_file(error) || entry.is_symlink(error) || named.count(name)) continue;
    if (endsWith(name, ".png") || endsWith(name, ".part")) unnamed.push_back(entry.path());
  }
  // Paths are collected first and removed afterwards, so the folder does not change while it is
  // being iterated. A failed removal is logged, and the rest still go.
  for (const std::filesystem::path& path : unnamed)
    if (!std::filesystem::remove(path, error))
      KeyboardLog("screen: %s of slot %d cannot be removed", path.filename().string().c_str(), led_id);
}

std::wstring KeyboardDlg::LcdSlotFolder(int led_id) {
  LedLayerRow row;
  // The result is empty for an id of 0 or less, an unreadable row, or a file_dir that SlotFolder
  // rejects; callers treat empty as "no usable folder".
  if (led_id <= 0 || !m_configDB.GetLedLayer(led_id, &row)) return {};
  return lcd_logic::SlotFolder(GetUserDataFolder(), row.file_dir).value_or(std::wstring());
}

void KeyboardDlg::SelectLcdSlot(int index) {
  LCDViewList* slots = SlotList(*this);
  if (!slots) return;
  // An out-of-range index becomes -1: no selection and m_lcdLedId 0, so LoadLcdFrames only empties
  // the views.
  if (index < 0 || index >= slots->GetCount()) index = -1;
  slots->SetCurSel(index);
  m_lcdLedId = index < 0 ? 0 : slots->GetItemLEDId(index);
  ShowLcdSlotSent(false);  // said of the slot that was sent, not of this one
  LoadLcdFrames(m_lcdLedId);
}

void KeyboardDlg::ShowLcdFrame(int pos) {
  ImageView* editor = Editor(*this);
  ImageViewList* frames = FrameList(*this);
  if (!editor || !frames) return;
  // An out-of-range position clears the editor. Otherwise the editor takes both the picture and
  // the edit file, so an edited frame shows its edit.
  if (pos < 0 || pos >= frames->GetCount()) {
    editor->Clear();
    return;
  }
  const ImageViewItem item = frames->GetItem(pos);
  editor->SetImageFile(item.pictureFile, item.editFile);
}

// ---- loading ----

void KeyboardDlg::LoadLcdSlots() {
  LCDViewList* slots = SlotList(*this);
  if (!slots) return;
  // The list is rebuilt from the store for the current profile.
  slots->ResetContent();
  const std::wstring work = GetUserDataFolder();
  std::vector<LedLayerRow*> rows;
  m_configDB.GetLedLayers(m_profile, rows);
  // A profile with no slots gets one made from the application's "led/0.gif". The row is made
  // first, then the folder and the decode, and then the frames are committed together.
  if (rows.empty() && !work.empty()) {
    const std::wstring name = NewLcdName(work + L"led/", L"");
    const int id = name.empty() ? 0 : m_configDB.NewLedLayer(m_profile, name);
    if (id > 0) {
      const std::wstring folder = lcd_logic::SlotFolder(work, name).value_or(std::wstring());
      lcd_import::GifFrames frames;
      if (CreateDirectoryRecursive(folder.c_str()))
        frames = lcd_import::DecodeGif(GetAppDir() + L"led/0.gif", folder);
      else
        KeyboardLog("screen: the default slot's folder cannot be made");
      // A count of 0 still commits: no frame rows, an empty first file and size 0, and the slot is
      // listed.
      const int count = frames.count;
      if (count == 0) KeyboardLog("screen: the default animation gave no frames");
      // The frames, the first picture and the count in one transaction: the row never names
      // pictures that no frame row lists.
      if (!m_configDB.Atomically([&] {
            return m_configDB.ReplaceLedFrames(id,
                                               lcd_logic::NumberedFrameRows(id, count, frames.delaysMs)) &&
                   m_configDB.SetLedLayerFirstFile(id, count > 0 ? L"0.png" : L"") &&
                   m_configDB.SetLedLayerFrameSize(id, count);
          }))
        KeyboardLog("screen: the default slot's frames cannot be stored");
    }
    // The rows are read again so the new slot appears in the list.
    m_configDB.GetLedLayers(m_profile, rows);
  }
  for (const LedLayerRow* row : rows) {
    // A row whose folder name leaves the led folder is listed, but no folder is made for it.
    const std::optional<std::wstring> folder = lcd_logic::SlotFolder(work, row->file_dir);
    std::wstring picture;
    if (folder) {
      if (!PathExists(*folder) && !CreateDirectoryRecursive(folder->c_str()))
        KeyboardLog("screen: the folder of slot %d cannot be made", row->led_id);
      // The first file is used as the item's picture only when IsPlainName accepts it.
      if (lcd_logic::IsPlainName(row->first_file)) picture = *folder + row->first_file;
    } else {
      KeyboardLog("screen: slot %d names no usable folder", row->led_id);
    }
    // A slot with no usable folder is still listed, with an empty folder and picture.
    slots->AddItem(folder.value_or(std::wstring()), picture, row->frame_size, row->led_id);
  }
  // FreeRows releases the rows that GetLedLayers filled.
  FreeRows(rows);
  // The page starts clean. Selecting the first slot loads its frames, and then the palette buttons
  // are filled.
  m_lcdDirty = 0;
  SelectLcdSlot(slots->GetCount() > 0 ? 0 : -1);
  LoadLcdPalette();
}

void KeyboardDlg::LoadLcdPalette() {
  for (int n = 1; n <= 6; ++n) {
    auto* button = GetControlAs<CColorButton>(kScreenColorButton1 - 1 + n);
    if (!button) continue;
    std::wstring value;
    // A missing value gives empty text to ColorFromText. The keys and button order match
    // SaveLcdDefaultColors.
    if (!m_configDB.GetConfigValue(m_profile, FormatW(L"default_color%d", n), &value)) value.clear();
    button->SetColor(light_color::ToPaletteArgb(lcd_logic::ColorFromText(value)));
  }
}

void KeyboardDlg::LoadLcdFrames(int led_id) {
  // Edit controls are enabled only for a selected slot at index 1 or above, so the first listed
  // slot keeps them disabled.
  EnableLcdEditControls(SelectedScreenSlot() >= 1);
  ImageViewList* frames = FrameList(*this);
  ImageView* editor = Editor(*this);
  // Both views are emptied and the index reset before the early return, so a missing slot leaves
  // empty views.
  if (frames) frames->Clear();
  if (editor) editor->Clear();
  m_lcdFrameIndex = -1;
  if (!frames || led_id <= 0) return;
  std::vector<LedFrameRow*> rows;
  // A negative result means the frames could not be read. The cleanup runs only after a successful
  // read, so a failed read never leaves every picture unnamed and removed.
  const bool read = m_configDB.GetLedFrames(led_id, rows) >= 0;
  const std::wstring folder = LcdSlotFolder(led_id);
  if (!rows.empty() && folder.empty())
    KeyboardLog("screen: slot %d has no usable folder; no frames shown", led_id);
  if (read && !folder.empty()) RemoveUnnamedLcdPictures(led_id, folder, rows);
  if (!folder.empty()) {
    for (const LedFrameRow* row : rows) {
      // A row whose name is not plain is skipped instead of being joined to the folder path.
      if (!lcd_logic::IsPlainName(row->file_name)) {
        KeyboardLog("screen: frame %d of slot %d names no usable file", row->frame_id, led_id);
        continue;
      }
      frames->AddItem(folder + row->file_name, row->delay_time, row->frame_id, row->file_name);
    }
  }
  FreeRows(rows);
  if (frames->GetCount() > 0) {
    frames->SetCurSel(0);
    m_lcdFrameIndex = 0;
    ShowLcdFrame(0);
  }
  // In edit mode the editor takes every frame's item again, keeping item i matched to frame i.
  if (editor && m_lcdEditMode.load()) editor->SetItems(frames->GetImageViewItems());
}

// ---- unsaved edits and enabling ----

void KeyboardDlg::ConfirmSaveLcdEdits() {
  // Nothing happens when the page is clean. A result of 1 saves; any other answer reloads the slot
  // from the store. m_lcdDirty is cleared in both branches.
  if (!m_lcdDirty.load()) return;
  if (ShowMessageBox(GetSafeHwnd(), KbText(830), KbText(831), CUIMessageBox::ButtonsYesNo) == 1) {
    SaveLcdFrames();
  } else {
    // Every edit of the slot is dropped, not only the frame's on show.
    LoadLcdFrames(m_lcdLedId);
  }
  m_lcdDirty = 0;
}

void KeyboardDlg::EnableLcdControls(bool enable) {
  // Locks or unlocks the slot and frame controls. When unlocking, the edit controls are judged
  // again by slot index, so the first slot's stay disabled.
  for (int id : kLcdControls)
    if (MControl* control = GetControl(id)) control->SetEnabled(enable);
  if (enable) EnableLcdEditControls(SelectedScreenSlot() >= 1);
}

// ---- slot handlers ----

int KeyboardDlg::OnLcdSlotListNotify(int code) {
  LCDViewList* slots = SlotList(*this);
  if (code != NOTIFY_CLICK || !slots) return 1;
  const int index = slots->GetCurSel();
  if (index < 0) return 1;
  const int clicked = slots->GetItemLEDId(index);
  const int shown = m_lcdLedId.load();
  // Clicking the slot on show again does nothing when it has frames; an empty one goes on to
  // adding pictures below.
  if (clicked == shown && slots->GetItemFrameSize(index) >= 1) return 1;  // the slot on show stays as it is
  // When leaving a slot with unsaved edits and the answer is 1, the list selection is put back on
  // the shown slot for the save, since SaveLcdFrames reads the list's selection, and then moved to
  // the clicked slot.
  if (clicked != shown && m_lcdDirty.load()) {
    if (ShowMessageBox(GetSafeHwnd(), KbText(830), KbText(831), CUIMessageBox::ButtonsYesNo) == 1) {
      slots->SetItemLEDIdSelect(shown);
      SaveLcdFrames();
      slots->SetItemLEDIdSelect(clicked);
    }
    // Any other answer drops the edits, since the new slot's frames are loaded below.
    m_lcdDirty = 0;
  }
  // m_lcdLedId moves to the clicked slot before any load, and the sent mark is hidden because it
  // spoke of the earlier slot.
  m_lcdLedId = clicked;
  ShowLcdSlotSent(false);
  if (slots->GetItemFrameSize(index) >= 1) {
    LoadLcdFrames(clicked);
    return 1;
  }
  // For a slot without frames, edits still pending on it are settled first, and the frame count is
  // checked again.
  ConfirmSaveLcdEdits();
  if (slots->GetItemFrameSize(index) >= 1) {
    LoadLcdFrames(clicked);
    return 1;
  }
  // An empty slot opens the picture chooser at once. Any picture added makes the page dirty, so it
  // is stored on the next save or confirm.
  LoadLcdFrames(clicked);  // empties the frame list and the editor
  OnLcdAddPicture();
  ImageViewList* frames = FrameList(*this);
  if (frames && frames->GetCount() > 0) {
    frames->SetCurSel(0);
    m_lcdFrameIndex = 0;
    ShowLcdFrame(0);
    m_lcdDirty = 1;
  }
  return 1;
}

int KeyboardDlg::OnAddLcdSlot() {
  ConfirmSaveLcdEdits();
  LCDViewList* slots = SlotList(*this);
  const std::wstring work = GetUserDataFolder();
  if (!slots || work.empty()) return 1;
  const std::wstring name = NewLcdName(work + L"led/", L"");
  if (name.empty()) return 1;
  // The row comes first; a failure is reported through SavedOrTold, and nothing else happens.
  const int id = m_configDB.NewLedLayer(m_profile, name);
  if (!SavedOrTold(id > 0, "screen: new slot")) return 1;
  const std::wstring folder = lcd_logic::SlotFolder(work, name).value_or(std::wstring());
  // If the folder cannot be made, the row is deleted again so no slot is listed without a folder;
  // a failed delete is only logged.
  if (!CreateDirectoryRecursive(folder.c_str())) {
    KeyboardLog("screen: the new slot's folder cannot be made; the slot is not added");
    if (!m_configDB.DeleteLedLayer(id)) KeyboardLog("screen: the new slot's row stays without a folder");
    return 1;
  }
  // The new slot is listed with no picture and 0 frames and selected, which loads an empty frame
  // list.
  SelectLcdSlot(slots->AddItem(folder, L"", 0, id));
  return 1;
}

int KeyboardDlg::OnAddLcdGif() {
  ConfirmSaveLcdEdits();
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(804), L"LED File (*.gif)", false);
  if (files.empty()) return 1;
  // A missing file or a queued task returns silently.
  SetLcdGifPath(files.front());
  if (!PathExists(files.front()) || !m_taskList.Snapshot().empty()) return 1;
  {
    std::lock_guard guard(m_lcdLock);
    m_lcdOutcome = {};
  }
  // The import runs on the worker behind the modal wait dialog, and its outcome is read after the
  // wait returns.
  RunLcdWaitTask(TaskImportLcdGif);
  LcdTaskOutcome outcome;
  {
    std::lock_guard guard(m_lcdLock);
    outcome = m_lcdOutcome;
  }
  // Each flag shows its own message. The frame-count warning does not undo the import; the slot
  // keeps every frame.
  if (outcome.unreadable) ShowMessageBox(GetSafeHwnd(), KbText(849), KbText(834), CUIMessageBox::ButtonsOk);
  if (outcome.unwritable) ShowMessageBox(GetSafeHwnd(), KbText(854), KbText(834), CUIMessageBox::ButtonsOk);
  if (outcome.notStored) TellNotSaved("screen: import");
  if (outcome.damaged) ShowMessageBox(GetSafeHwnd(), KbText(853), KbText(834), CUIMessageBox::ButtonsOk);
  if (outcome.frames > LCD_MAX_FRAMES)
    ShowMessageBox(GetSafeHwnd(), FrameCountMessage(outcome.frames), KbText(834), CUIMessageBox::ButtonsOk);
  // The import made the new slot current; a failed one left the selection alone.
  if (LCDViewList* slots = SlotList(*this);
      slots && outcome.ledId > 0 && m_lcdLedId.load() != outcome.ledId) {
    // The import's own selection normally set m_lcdLedId already; this only runs when it still
    // differs.
    slots->SetItemLEDIdSelect(outcome.ledId);
    m_lcdLedId = outcome.ledId;
    LoadLcdFrames(outcome.ledId);
  }
  EnableLcdEditControls(SelectedScreenSlot() >= 1);
  return 1;
}

int KeyboardDlg::OnDeleteLcdSlot() {
  LCDViewList* slots = SlotList(*this);
  if (!slots) return 1;
  const int index = slots->GetCurSel();
  if (index < 1) return 1;  // the first slot stays
  // Pending edits are settled before the user is asked about deleting.
  ConfirmSaveLcdEdits();
  if (ShowMessageBox(GetSafeHwnd(), KbText(835), KbText(836), CUIMessageBox::ButtonsYesNo) != 1) return 1;
  const int ledId = slots->GetItemLEDId(index);
  LedLayerRow row;
  if (ledId <= 0 || !m_configDB.GetLedLayer(ledId, &row)) {
    KeyboardLog("screen: the row of slot %d cannot be read; nothing deleted", ledId);
    return 1;
  }
  // The folder is worked out from the row before the row is deleted, since it cannot be read
  // afterwards.
  const std::optional<std::wstring> folder = lcd_logic::SlotFolder(GetUserDataFolder(), row.file_dir);
  if (!folder) {
    KeyboardLog("screen: slot %d names no plain folder; nothing deleted", ledId);
    return 1;
  }
  // The rows first: a folder is only removed once nothing names it any more.
  if (!SavedOrTold(m_configDB.DeleteLedLayer(ledId), "screen: delete slot")) return 1;
  // A folder that cannot be fully removed is logged, but the list item still goes.
  if (PathExists(*folder) && !DeleteDirectoryTree(folder->c_str(), GetUserDataFolder()))
    KeyboardLog("screen: the folder of slot %d could not be removed completely", ledId);
  slots->DeleteString(index);
  m_lcdDirty = 0;
  // The index is at least 1 here, so the previous slot always exists and becomes selected.
  SelectLcdSlot(index - 1);
  return 1;
}

int KeyboardDlg::OnLcdPreviewTab() {
  // Leaving edit mode puts the editor back to one frame and shows m_lcdFrameIndex again; -1 clears
  // it. The slot and frame controls are unlocked.
  m_lcdEditMode = false;
  if (ImageView* editor = Editor(*this)) {
    editor->SetImagePreviewMode(true);
    ShowLcdFrame(m_lcdFrameIndex);
  }
  SetTabColor(*this, kScreenPreviewTab, kSelectedTabColor);
  SetTabColor(*this, kScreenEditTab, kTabColor);
  EnableLcdControls(true);
  return 1;
}

int KeyboardDlg::OnLcdEditTab() {
  // The editor is cleared and given every frame's item before it leaves preview mode, and
  // m_lcdEditMode is set afterwards. The slot and frame controls stay locked while it holds all
  // frames.
  if (ImageView* editor = Editor(*this)) {
    editor->Clear();
    if (ImageViewList* frames = FrameList(*this)) editor->SetItems(frames->GetImageViewItems());
    editor->SetImagePreviewMode(false);
  }
  SetTabColor(*this, kScreenPreviewTab, kTabColor);
  SetTabColor(*this, kScreenEditTab, kSelectedTabColor);
  m_lcdEditMode = true;
  EnableLcdControls(false);
  return 1;
}

int KeyboardDlg::OnLcdApplySlot() {
  ShowLcdSlotSent(false);  // until the keyboard took this press's slot and time
  // PostTask queues the send and returns at once, so the sent mark is shown by the task, not here.
  PostTask(TaskSetClockAndLcdSlot);
  return 1;
}

void KeyboardDlg::ShowLcdSlotSent(bool sent) { page_controls::ShowCtl(*this, kScreenSlotSent, sent); }

// ---- downloads ----

void KeyboardDlg::RunLcdWaitTask(int task) {
  // The wait dialog is registered before the task is posted. ShowWait then blocks the UI thread
  // until the dialog closes, and it is destroyed afterwards.
  auto wait = std::make_shared<LEDWaitDlg>();
  SetWaitDlg(wait);
  PostTask(task);
  wait->ShowWait(GetSafeHwnd());
  wait->DestroyWindow();
}

int KeyboardDlg::OnDownloadLcdAnimation() {
  ConfirmSaveLcdEdits();
  const int ledId = m_lcdLedId.load();
  if (ledId <= 0) return 1;
  // The stored rows are counted, not the list items; the edits were settled above.
  const int count = m_configDB.CountLedFrames(ledId);
  if (count < 1) {
    ShowMessageBox(GetSafeHwnd(), KbText(847), KbText(848), CUIMessageBox::ButtonsOk);
    return 1;
  }
  // More than LCD_MAX_FRAMES only shows a warning, and the send still goes ahead.
  if (count > LCD_MAX_FRAMES)
    ShowMessageBox(GetSafeHwnd(), FrameCountMessage(count), KbText(848), CUIMessageBox::ButtonsOk);
  auto progress = std::make_shared<LEDWaitDlg2>();
  SetWaitDlg2(progress);
  // The callback holds only a weak_ptr, so a report that arrives after the dialog is gone does
  // nothing. The callback is cleared once the dialog returns.
  std::weak_ptr<LEDWaitDlg2> target = progress;
  LcdProgress().Set([target](int percent, const std::string& title) {
    if (std::shared_ptr<LEDWaitDlg2> dialog = target.lock()) dialog->SetProgress(percent, Utf8ToWide(title));
  });
  PostTask(TaskSendLcdAnimation);
  progress->ShowProgress(GetSafeHwnd());
  LcdProgress().Clear();
  progress->DestroyWindow();
  return 1;
}

int KeyboardDlg::OnDeviceLcdSlotKey(int action, int value) {
  // The key is refused with 0 unless the window is visible on the screen tab with no queued task
  // and no screen work running.
  if (!IsWindowVisible() || m_curTab.load() != TabScreen || !m_taskList.Snapshot().empty() ||
      m_lcdBusy.load())
    return 0;
  LCDViewList* slots = SlotList(*this);
  if (!slots) return 0;
  // StepSlotKey gives the new index and whether to send; no step means the key is refused.
  const std::optional<lcd_logic::SlotKeyStep> step =
      lcd_logic::StepSlotKey(action, value, m_lcdSlotIndex, slots->GetCount());
  if (!step) return 0;
  m_lcdSlotIndex = step->index;
  ConfirmSaveLcdEdits();
  SelectLcdSlot(step->index);
  const int ledId = m_lcdLedId.load();
  // Without the send flag, or with no slot, the key only changes the selection.
  if (!step->download || ledId <= 0) return 1;
  // A slot with no stored frames gets a prompt instead of a send.
  if (m_configDB.CountLedFrames(ledId) < 1) {
    ShowLcdNoDataPrompt(GetSafeHwnd());
    return 1;
  }
  RunLcdWaitTask(TaskSendLcdAnimation);
  return 1;
}

int KeyboardDlg::ShowLcdNoDataPrompt(HWND parent) {
  CUIMessageBox box;
  box.m_title = L"保存数据并上传开机动画";
  box.m_message = L"帧数量为0, 请添加后重试!";
  box.m_buttons = CUIMessageBox::ButtonsOk;
  box.LoadBKImage(L"bk_prompt.png");
  box.SetBackMode(1, 30);
  // A parent that is not a window is dropped, and the box opens without an owner. A box that
  // cannot be created returns 0; otherwise the result is the button pressed.
  if (!Manager::IsWindow(parent)) parent = nullptr;
  if (!box.Create(parent, L"MessageBox", 0x96000000u, WS_EX_TOOLWINDOW, RECT{0, 0, 380, 200})) return 0;
  box.CenterWindow(nullptr);
  const int result = box.ShowModal(SW_SHOW);
  box.DestroyWindow();
  return result;
}

namespace {

// The editor's tools that act on the editor alone.
int WithEditor(KeyboardDlg& dlg, void (*use)(ImageView&)) {
  // The tool runs only when the editor exists, and the result is always 1.
  if (ImageView* editor = Editor(dlg)) use(*editor);
  return 1;
}

}  // namespace

std::span<const page_routes::Route> page_routes::ScreenRoutes() {
  // Maps each control id to its handler. The colour-button entry covers ids 1 to 6 and passes the
  // clicked id through Arg::kId.
  static constexpr Route kRoutes[] = {
      Notify(kScreenSlotList, &D::OnLcdSlotListNotify),
      Notify(kScreenEditor, &D::OnLcdImageViewNotify),
      Notify(kScreenFrameList, &D::OnLcdFrameListNotify),
      Notify(kScreenFontSizeEdit, &D::OnLcdFontSizeEdit),
      Notify(kScreenPalette3, &D::OnLcdPalette3Notify),
      Notify(kScreenPalette2, &D::OnLcdPalette2Notify),
      Notify(kScreenRedEdit, &D::OnLcdRedEdit),
      Notify(kScreenGreenEdit, &D::OnLcdGreenEdit),
      Notify(kScreenBlueEdit, &D::OnLcdBlueEdit),
      Click(kScreenNewSlot, &D::OnAddLcdSlot),
      Click(kScreenImportGif, &D::OnAddLcdGif),
      Click(kScreenDeleteSlot, &D::OnDeleteLcdSlot),
      Click(kScreenGridCheck,
            [](D& dlg, int) {
              // The editor's grid lines follow the check state after each click.
              auto* check = dlg.GetControlAs<CCheckButton>(kScreenGridCheck);
              if (ImageView* editor = Editor(dlg); editor && check)
                editor->SetShowGridLine(check->GetCheck());
              return 1;
            }),
      Click(kScreenPreviewTab, &D::OnLcdPreviewTab),
      Click(kScreenEditTab, &D::OnLcdEditTab),
      Click(kScreenAddText, &D::OnLcdAddText),
      Click(kScreenAddPicture,
            [](D& dlg, int) {
              // The page is marked dirty after the add whatever was added, and 0 is returned where
              // the other handlers return 1.
              dlg.OnLcdAddPicture();
              dlg.m_lcdDirty = 1;
              return 0;
            }),
      Click(kScreenCopyFrame, &D::OnLcdCopyFrame),
      Click(kScreenPen,
            [](D& dlg, int) { return WithEditor(dlg, [](ImageView& editor) { editor.SetDrawMode(102); }); }),
      Click(kScreenEraser,
            [](D& dlg, int) { return WithEditor(dlg, [](ImageView& editor) { editor.SetDrawMode(111); }); }),
      Click(kScreenDeleteFrame, &D::OnLcdDeleteFrame),
      Click(kScreenUndo,
            [](D& dlg, int) { return WithEditor(dlg, [](ImageView& editor) { editor.RecoverCurEdit(); }); }),
      Click(kScreenColorButton1, kScreenColorButton6, &D::OnLcdColorButton, Arg::kId),
      Click(kScreenApplySlot, &D::OnLcdApplySlot),
      Click(kScreenSaveFrames, &D::SaveLcdFrames),
      Click(kScreenExportGif, &D::OnExportLcdGif),
      Click(kScreenDownload, &D::OnDownloadLcdAnimation),
  };
  // The table has static storage, so the returned span stays valid.
  return kRoutes;
}
