// The editing half of the screen page: the frames of the current slot with their delays, the
// editor's tools and palette, added, copied and deleted frames, saving them back into the slot's
// folder and rows, and the GIF import (task 10) and export (task 8) run by the worker. A saved edit
// goes to a new frame file (copied under a temporary name, then renamed); the rows that name it are
// committed in one transaction, and only then are the pictures no row names removed.
#include <filesystem>
#include <system_error>

#include "common/folders.h"
#include "common/strings.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/PageControls.h"
#include "lighting/LcdDialogs.h"
#include "lighting/LcdImport.h"
#include "lighting/LcdLogic.h"
#include "lighting/LightColor.h"
#include "platform/image/frame_image.h"
#include "platform/qt/dialogs.h"
#include "shell/ui_message_box.h"
#include "zuvi/buttons.h"
#include "zuvi/edit.h"
#include "zuvi/image_view.h"
#include "zuvi/image_view_list.h"
#include "zuvi/lcd_palettes.h"
#include "zuvi/lcd_view_list.h"
#include "zuvi/menu.h"

using namespace kb_ids;

using page_controls::EditText;
using page_controls::SetEditText;

namespace {

// Each lookup fetches the page's control by id on every call, and every caller here checks the
// result for null before using it.
ImageViewList* FrameList(const KeyboardDlg& dlg) { return dlg.GetControlAs<ImageViewList>(kScreenFrameList); }
ImageView* Editor(const KeyboardDlg& dlg) { return dlg.GetControlAs<ImageView>(kScreenEditor); }
LCDViewList* SlotList(const KeyboardDlg& dlg) {
  return dlg.GetControlAs<LCDViewList>(kb_ids::kScreenSlotList);
}

// Wide paths become UTF-8 before they reach std::filesystem, as every filesystem call in this file
// expects.
std::filesystem::path FsPath(const std::wstring& path) { return std::filesystem::path(WideToUtf8(path)); }

// Copies `from` over `to` through a temporary file beside `to`, so `to` is never left half written.
bool ReplaceFileWith(const std::wstring& from, const std::wstring& to) {
  std::error_code error;
  const std::filesystem::path target = FsPath(to);
  std::filesystem::path temporary = target;
  // The temporary is the target name with ".part" appended, so "x.png" is copied to "x.png.part"
  // first. A leftover of a copy that was cut short is removed later by RemoveUnnamedLcdPictures,
  // which clears unnamed ".part" files of a slot folder.
  temporary += ".part";
  // overwrite_existing lets a stale ".part" from an earlier attempt be replaced. On failure the
  // partial temporary is removed and `to` is left untouched; the error_code overloads report
  // through `error` instead of throwing.
  if (!std::filesystem::copy_file(FsPath(from), temporary, std::filesystem::copy_options::overwrite_existing,
                                  error)) {
    KeyboardLog("screen: %s cannot be copied: %s", WideToUtf8(from).c_str(), error.message().c_str());
    std::filesystem::remove(temporary, error);
    return false;
  }
  // The finished copy is renamed over the target, which std::filesystem::rename replaces if it
  // exists, so `to` only changes once the whole copy is on disk.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    KeyboardLog("screen: %s cannot be replaced: %s", WideToUtf8(to).c_str(), error.message().c_str());
    // The same error_code is reused for the cleanup; the cleanup's own result is not checked,
    // since the failure is already logged.
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

// Green and blue are the edit ids right after kScreenRedEdit. CreateLcdPage and LayoutLcdPage walk
// the same consecutive ids.
void ShowColorInEdits(const KeyboardDlg& dlg, std::uint32_t color) {
  SetEditText(dlg, kScreenRedEdit, FormatW(L"%d", lcd_logic::RedOf(color)));
  SetEditText(dlg, kScreenRedEdit + 1, FormatW(L"%d", lcd_logic::GreenOf(color)));
  SetEditText(dlg, kScreenRedEdit + 2, FormatW(L"%d", lcd_logic::BlueOf(color)));
}

// An edit's number kept to 0..255, its text rewritten when it lay outside.
void ClampColorEdit(const KeyboardDlg& dlg, int id) {
  // Text already within 0..255 is left exactly as typed; only an out-of-range value is replaced by
  // its clamped number.
  const std::wstring text = EditText(dlg, id);
  if (light_color::EditOutOfRange(text)) SetEditText(dlg, id, FormatW(L"%d", lcd_logic::ClampChannel(text)));
}

}  // namespace

// ---- the frame list and the editor ----

int KeyboardDlg::OnLcdFrameListNotify(int code) {
  // A click moves the editor to another frame; a double click edits delays. Other codes fall
  // through to the final return.
  ImageViewList* frames = FrameList(*this);
  ImageView* editor = Editor(*this);
  if (!frames || !editor) return 1;
  const int pos = frames->GetCurSel();
  // With no selection there is nothing to show or edit for either kind of click.
  if (pos < 0) return 1;
  if (code == NOTIFY_CLICK) {
    // Before the editor leaves the frame it showed, that frame's item takes the editor's edit
    // file, so the edit survives the switch. m_lcdFrameIndex is -1 after LoadLcdFrames, and the
    // range check then skips this write-back.
    const int old = m_lcdFrameIndex.load();
    if (pos != old && old >= 0 && old < frames->GetCount()) {
      const std::wstring edited = editor->GetEditImageFile();
      // An empty edit-file name means the editor holds no edit, and the old item keeps what it
      // had.
      if (!edited.empty()) frames->UpdateItemImageFile(old, edited);
    }
    // m_lcdFrameIndex follows the selection so that OnLcdPreviewTab can show the same frame again
    // later.
    m_lcdFrameIndex = pos;
    ShowLcdFrame(pos);
    return 1;
  }
  if (code != NOTIFY_DBLCLICK) return 1;
  LCDDelayEditDlg dialog;
  dialog.m_title = KbText(837);
  // The dialog opens with the selected frame's delay as decimal text.
  dialog.m_frameDelay = FormatW(L"%d", frames->GetItem(pos).delayMs);
  // If the dialog window cannot be made, no delay changes and the page stays as it was.
  if (!dialog.Create(GetSafeHwnd(), L"LCDDelayEditDlg", LCDDelayEditDlg::kStyle, 0, LCDDelayEditDlg::kRect))
    return 1;
  dialog.CenterWindow();
  const int result = dialog.ShowModal(SW_SHOW);
  // The dialog's fields live in the object, not the window, so they are still read after
  // DestroyWindow.
  dialog.DestroyWindow();
  if (result != IDOK) return 1;
  // Any accepted dialog marks the page dirty. m_allFrames chooses between one frame and every
  // frame; both texts go through ClampDelay, so typed text always ends up as a bounded number.
  m_lcdDirty = 1;
  if (!dialog.m_allFrames)
    frames->SetItemDelayTime(pos, lcd_logic::ClampDelay(dialog.m_frameDelay));
  else
    frames->SetDelayTime(lcd_logic::ClampDelay(dialog.m_allDelay));
  return 1;
}

int KeyboardDlg::OnLcdImageViewNotify(int code) {
  ImageViewList* frames = FrameList(*this);
  ImageView* editor = Editor(*this);
  if (!frames || !editor) return 1;
  // An image change copies the editor's edit files into the frame list, which is what a later
  // switch, copy or save reads.
  if (code == NOTIFY_IMAGE_CHANGED) {
    // In edit mode the editor was given the items of every frame in list order (OnLcdEditTab,
    // LoadLcdFrames), so editor item i belongs to frame i.
    if (m_lcdEditMode.load()) {
      // The editor holds every frame: each took its own edit file.
      const std::vector<ImageViewItem> items = editor->GetItems();
      for (size_t i = 0; i < items.size(); ++i)
        frames->UpdateItemImageFile(static_cast<int>(i), items[i].editFile);
      m_lcdDirty = 1;
    } else if (const int pos = frames->GetCurSel(); pos >= 0) {
      frames->UpdateItemImageFile(pos, editor->GetEditImageFile());
      m_lcdDirty = 1;
    }
    return 1;
  }
  if (code == NOTIFY_RCLICK) {
    // Every command number added here is one of OnLcdDrawTool's cases. The numbers 880 and up are
    // the text ids of their labels.
    MenuWnd menu(GetSafeHwnd(), WM_LCD_MENU_COMMAND);
    for (const auto& [command, text] :
         {std::pair{105, 880}, {106, 881}, {107, 882}, {110, 884}, {112, 885}, {113, 886}, {114, 887}})
      menu.AddMenu(command, KbText(text));
    menu.TrackPopup();
  }
  return 1;
}

int KeyboardDlg::OnLcdDrawTool(int command) {
  ImageView* editor = Editor(*this);
  if (!editor) return 1;
  // Command 100 falls to the default and does nothing. Commands 105, 106 and 107 choose pen sizes
  // 16, 30 and 50.
  switch (command) {
    case 102:
      editor->SetDrawMode(ImageView::kPenMode);
      break;
    case 105:
      editor->SetPenSize(16);
      break;
    case 106:
      editor->SetPenSize(30);
      break;
    case 107:
      editor->SetPenSize(50);
      break;
    case 108:
      editor->SetScale100();
      break;
    case 110:
      editor->ClearCurEdit();
      break;
    case 112:
      editor->RecoverCurEdit();
      break;
    case 113:
      // This drops the selected frame's edit. The editor's current edit is cleared, the item's
      // edit file is set back to its picture, and the editor reloads the picture as both picture
      // and edit.
      if (ImageViewList* frames = FrameList(*this)) {
        const int pos = frames->GetCurSel();
        if (pos >= 0) {
          editor->ClearCurEdit();
          const ImageViewItem item = frames->GetItem(pos);
          // With the edit file equal to the picture, SaveLcdFrames treats the frame as unedited
          // and keeps its stored name instead of writing a new file.
          frames->UpdateItemImageFile(pos, item.pictureFile);
          editor->SetImageFile(item.pictureFile, item.pictureFile);
        }
      }
      break;
    case 114:
      SaveLcdFrames();  // clears the unsaved-edit mark only when the frames were stored
      break;
    default:  // 100 and unknown commands
      break;
  }
  return 1;
}

int KeyboardDlg::OnLcdAddText() {
  const std::wstring text = EditText(*this, kScreenTextEdit);
  // Empty text only shows a message: no draw mode changes, and the page is not marked dirty.
  if (text.empty()) {
    ShowMessageBox(GetSafeHwnd(), KbText(838), KbText(839), CUIMessageBox::ButtonsOk);
    return 1;
  }
  if (ImageView* editor = Editor(*this)) {
    // The editor is put into text mode before the text is added. The page is marked dirty whenever
    // the text was non-empty.
    editor->SetDrawMode(ImageView::kTextMode);
    editor->AddText(text);
  }
  m_lcdDirty = 1;
  return 1;
}

int KeyboardDlg::OnLcdFontSizeEdit(int code) {
  if (code != NOTIFY_EDIT_CHANGED) return 1;
  const std::wstring text = EditText(*this, kScreenFontSizeEdit);
  // The number is kept at 1 or more. The edit takes digits only and at most three characters
  // (CreateLcdPage), so the size stays under 1000. The text is rewritten whenever it differs from
  // the size's decimal form; for example "0" gives 1 and is shown as "1".
  const int size = std::max(1, WToI(text));
  if (text != FormatW(L"%d", size)) SetEditText(*this, kScreenFontSizeEdit, FormatW(L"%d", size));
  if (ImageView* editor = Editor(*this)) editor->SetFontSize(size);
  return 1;
}

// ---- colours ----

int KeyboardDlg::OnLcdRedEdit(int code) {
  // Each channel edit clamps its own text, then ApplyLcdColorEdit rebuilds the colour from all
  // three edits.
  if (code != NOTIFY_EDIT_CHANGED) return 1;
  ClampColorEdit(*this, kScreenRedEdit);
  ApplyLcdColorEdit();
  return 1;
}

int KeyboardDlg::OnLcdGreenEdit(int code) {
  if (code != NOTIFY_EDIT_CHANGED) return 1;
  ClampColorEdit(*this, kScreenRedEdit + 1);
  ApplyLcdColorEdit();
  return 1;
}

int KeyboardDlg::OnLcdBlueEdit(int code) {
  if (code != NOTIFY_EDIT_CHANGED) return 1;
  ClampColorEdit(*this, kScreenRedEdit + 2);
  ApplyLcdColorEdit();
  return 1;
}

void KeyboardDlg::ApplyLcdColorEdit() {
  // The colour is packed from the three edit numbers. The third palette, the chosen colour button,
  // its stored value and the editor's colour all follow through SaveLcdDefaultColors.
  const std::uint32_t color =
      lcd_logic::PackColor(WToI(EditText(*this, kScreenRedEdit)), WToI(EditText(*this, kScreenRedEdit + 1)),
                           WToI(EditText(*this, kScreenRedEdit + 2)));
  if (auto* field = GetControlAs<LCDPalette3>(kScreenPalette3)) field->SetSelectColor(color);
  SaveLcdDefaultColors(color);
}

int KeyboardDlg::OnLcdPalette3Notify(int code) {
  auto* field = GetControlAs<LCDPalette3>(kScreenPalette3);
  if (code != NOTIFY_PALETTE_COLOR || !field) return 1;
  // The third palette is the source here, so it is not set again; only the edits, the button, the
  // store and the editor take its colour.
  const std::uint32_t color = field->GetSelectColor();
  ShowColorInEdits(*this, color);
  SaveLcdDefaultColors(color);
  return 1;
}

int KeyboardDlg::OnLcdPalette2Notify(int code) {
  auto* bar = GetControlAs<LCDPalette2>(kScreenPalette2);
  if (code != NOTIFY_PALETTE_COLOR || !bar) return 1;
  // A pick on the second palette is pushed into the third palette as well, so both palettes and
  // the edits agree.
  const std::uint32_t color = bar->GetSelectColor();
  if (auto* field = GetControlAs<LCDPalette3>(kScreenPalette3)) field->SetSelectColor(color);
  ShowColorInEdits(*this, color);
  SaveLcdDefaultColors(color);
  return 1;
}

int KeyboardDlg::OnLcdColorButton(int id) {
  auto* button = GetControlAs<CColorButton>(id);
  if (!button) return 1;
  // The clicked button becomes the target of later colour changes. Its ARGB colour is converted to
  // the packed form before being shown, and SaveLcdDefaultColors then writes it back to that
  // button and the store.
  m_lcdColorButton = id;
  const std::uint32_t color = light_color::FromArgb(button->GetColor());
  ShowColorInEdits(*this, color);
  if (auto* field = GetControlAs<LCDPalette3>(kScreenPalette3)) field->SetSelectColor(color);
  SaveLcdDefaultColors(color);
  return 1;
}

void KeyboardDlg::SaveLcdDefaultColors(std::uint32_t color) {
  // The current button takes the colour in palette ARGB form. Only buttons 1 to 6 are stored,
  // under "default_colorN" with N = id - kScreenColorButton1 + 1; the third button, for example,
  // stores "default_color3", which is the key LoadLcdPalette reads.
  if (auto* button = GetControlAs<CColorButton>(m_lcdColorButton))
    button->SetColor(light_color::ToPaletteArgb(color));
  if (m_lcdColorButton >= kScreenColorButton1 && m_lcdColorButton <= kScreenColorButton6 &&
      !m_configDB.SetConfigValue(m_profile,
                                 FormatW(L"default_color%d", m_lcdColorButton - kScreenColorButton1 + 1),
                                 lcd_logic::ColorText(color)))
    KeyboardLog("screen: palette colour %d cannot be stored", m_lcdColorButton - kScreenColorButton1 + 1);
  // A failed store is only logged; the editor still takes the colour.
  if (ImageView* editor = Editor(*this)) editor->SetColorValue(color);
}

// ---- frames ----

int KeyboardDlg::OnLcdAddPicture() {
  ImageViewList* frames = FrameList(*this);
  const int ledId = m_lcdLedId.load();
  // A picture needs the frame list, a selected slot and a positive slot id; without them no file
  // dialog opens.
  if (!frames || SelectedScreenSlot() < 0 || ledId <= 0) return 1;
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(814), L"Picture Files (*.*)", true);
  if (files.empty()) return 1;
  // The slot folder is resolved once, before any picture is converted, and an empty folder stops
  // the add.
  const std::wstring folder = LcdSlotFolder(ledId);
  if (folder.empty()) {
    KeyboardLog("screen: slot %d has no usable folder; no picture added", ledId);
    return 1;
  }
  const int selected = frames->GetCurSel();
  // The pictures follow one another in the order chosen, behind the selected frame.
  int pos = lcd_logic::InsertPosition(selected, frames->GetCount());
  for (const std::wstring& file : files) {
    // Each picture gets a fresh time-stamp name that is free in the folder. An empty name ends the
    // loop, keeping the pictures already added.
    const std::wstring name = NewLcdName(folder, L".png");
    if (name.empty()) break;
    const std::wstring fileName = name + L".png";
    // Each chosen file is converted to a LCD_WIDTH by LCD_HEIGHT frame in the slot folder. An
    // unreadable file is skipped without advancing pos, so the next picture fills its place.
    if (!platform::image::ConvertPictureToFrame(WideToUtf8(file), WideToUtf8(folder + fileName), LCD_WIDTH,
                                                LCD_HEIGHT)) {
      KeyboardLog("screen: %s is no picture that can be read; skipped", WideToUtf8(file).c_str());
      continue;
    }
    // The item gets the default added delay, frame id 0 and its bare file name. No row names this
    // picture until a save commits; a reload before that removes it through
    // RemoveUnnamedLcdPictures.
    frames->InsertItem(pos, folder + fileName, lcd_logic::kAddedPictureDelayMs, 0, fileName);
    ++pos;
  }
  // Only when nothing was selected before does the first frame become selected and shown. This
  // method never marks the page dirty; its callers do.
  if (selected < 0 && frames->GetCount() > 0) {
    frames->SetCurSel(0);
    m_lcdFrameIndex = 0;
    ShowLcdFrame(0);
  }
  return 1;
}

int KeyboardDlg::OnLcdCopyFrame() {
  ImageViewList* frames = FrameList(*this);
  if (!frames) return 1;
  const int pos = frames->GetCurSel();
  // With no frames or no selection only a message is shown.
  if (frames->GetCount() == 0 || pos < 0) {
    ShowMessageBox(GetSafeHwnd(), KbText(840), KbText(842), CUIMessageBox::ButtonsOk);
    return 1;
  }
  const std::wstring folder = LcdSlotFolder(m_lcdLedId);
  if (folder.empty()) {
    KeyboardLog("screen: slot %d has no usable folder; nothing copied", m_lcdLedId.load());
    return 1;
  }
  // The editor first writes its pending drawing to the edit file, so the copy includes it. The
  // copy's source is the edit file when there is one, otherwise the picture.
  if (ImageView* editor = Editor(*this)) editor->SaveImageData();
  const ImageViewItem item = frames->GetItem(pos);
  const std::wstring source = item.editFile.empty() ? item.pictureFile : item.editFile;
  const std::wstring name = NewLcdName(folder, L".png");
  // The copy is written under a new name through ReplaceFileWith; if either step fails, nothing is
  // inserted.
  if (name.empty()) return 1;
  const std::wstring fileName = name + L".png";
  if (!ReplaceFileWith(source, folder + fileName)) return 1;
  // The copy goes right after its source, with the same delay, and is then selected and shown.
  // Copying frame 2, for example, makes the copy frame 3 and moves the old frame 3 to 4.
  frames->InsertItem(pos + 1, folder + fileName, item.delayMs, 0, fileName);
  frames->SetCurSel(pos + 1);
  m_lcdFrameIndex = pos + 1;
  ShowLcdFrame(pos + 1);
  m_lcdDirty = 1;
  return 1;
}

int KeyboardDlg::OnLcdDeleteFrame() {
  ImageViewList* frames = FrameList(*this);
  if (!frames) return 1;
  const int count = frames->GetCount();
  // An empty list and a missing selection get different messages under the same title.
  if (count == 0) {
    ShowMessageBox(GetSafeHwnd(), KbText(843), KbText(844), CUIMessageBox::ButtonsOk);
    return 1;
  }
  const int pos = frames->GetCurSel();
  if (pos < 0) {
    ShowMessageBox(GetSafeHwnd(), KbText(845), KbText(844), CUIMessageBox::ButtonsOk);
    return 1;
  }
  // Only a result of 1 from the yes/no box goes on to delete.
  if (ShowMessageBox(GetSafeHwnd(), KbText(846), KbText(844), CUIMessageBox::ButtonsYesNo) != 1) return 1;
  m_lcdDirty = 1;
  // Only the list item goes. Its picture stays on disk until a save commits rows without it and
  // the following reload removes the unnamed file.
  frames->DeleteItem(pos);
  // SelectionAfterDelete picks the next selection from the deleted position and the old count.
  // ShowLcdFrame clears the editor when that position is out of range.
  const int next = lcd_logic::SelectionAfterDelete(pos, count);
  frames->SetCurSel(next);
  m_lcdFrameIndex = next;
  ShowLcdFrame(next);
  return 1;
}

// Returns 1 when the frames were committed and 0 otherwise; m_lcdDirty is cleared only on the
// success path.
int KeyboardDlg::SaveLcdFrames() {
  ImageViewList* frames = FrameList(*this);
  const int ledId = m_lcdLedId.load();
  if (!frames || ledId <= 0) return 0;
  // A failed flush of the editor is logged, and the save goes on with whatever edit files exist.
  if (ImageView* editor = Editor(*this); editor && !editor->SaveImageData())
    KeyboardLog("screen: the editor could not write every edit");
  const std::wstring folder = LcdSlotFolder(ledId);
  if (folder.empty()) {
    KeyboardLog("screen: slot %d has no usable folder; nothing saved", ledId);
    return 0;
  }
  // An edited frame is written under a new name: the pictures the stored rows name stay as they
  // are until the rows naming the new ones are committed, so a slot is always old or new, whole.
  const std::vector<ImageViewItem> items = frames->GetImageViewItems();
  std::vector<LedFrameRow> rows;
  std::vector<std::wstring> written;
  // giveUp removes only the files this save wrote, so the stored rows and the pictures they name
  // stay untouched. It also tells the user and returns 0.
  const auto giveUp = [&](const char* why) {
    std::error_code error;
    for (const std::wstring& file : written) std::filesystem::remove(FsPath(file), error);
    KeyboardLog("screen: %s; the stored frames of slot %d are kept", why, ledId);
    TellNotSaved("screen: save");
    return 0;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const ImageViewItem& item = items[i];
    std::wstring fileName = item.fileName;
    // A frame whose edit file differs from its picture is copied to a new name. Unedited frames,
    // and reset frames whose edit equals the picture, keep their stored name. For example, frames
    // A (unedited) and B (edited) give rows for "A.png" at index 0 and a new name at index 1.
    if (!item.editFile.empty() && item.editFile != item.pictureFile) {
      const std::wstring name = NewLcdName(folder, L".png");
      if (name.empty() || !ReplaceFileWith(item.editFile, folder + name + L".png"))
        return giveUp("an edited frame cannot be written");
      fileName = name + L".png";
      written.push_back(folder + fileName);
    }
    // Rows are built in list order with index i, so the stored order matches the list.
    rows.push_back(LedFrameRow{0, ledId, fileName, item.delayMs, static_cast<int>(i), fileName});
  }
  LCDViewList* slots = SlotList(*this);
  // The slot row's first file and frame count are written only while the slot list has a
  // selection. All writes run in one Atomically call, so either every row commits or none does.
  const bool listed = slots && slots->GetCurSel() >= 0;
  // An empty frame list stores an empty first file and a count of 0.
  const std::wstring first = rows.empty() ? std::wstring() : rows.front().file_name;
  const int count = static_cast<int>(rows.size());
  if (!m_configDB.Atomically([&] {
        return m_configDB.ReplaceLedFrames(ledId, rows) &&
               (!listed || (m_configDB.SetLedLayerFirstFile(ledId, first) &&
                            m_configDB.SetLedLayerFrameSize(ledId, count)));
      }))
    return giveUp("the frames cannot be stored");
  LoadLcdFrames(ledId);  // also removes the pictures that no row names any more
  // The page is clean only after the commit and the reload succeeded.
  m_lcdDirty = 0;
  // Every list item carrying this slot id takes the new first picture path and frame count.
  if (listed) {
    for (int index = 0; index < slots->GetCount(); ++index)
      if (slots->GetItemLEDId(index) == ledId)
        slots->SetFrameData(index, first.empty() ? L"" : folder + first, count);
    slots->UpdateControl();
  }
  return 1;
}

// ---- export and import ----

int KeyboardDlg::OnExportLcdGif() {
  // Unsaved edits are settled first, saved or dropped as the user answers, so the export writes
  // the list as it stands afterwards.
  ConfirmSaveLcdEdits();
  if (m_lcdLedId.load() <= 0) return 1;
  // An animation without frames has nothing to write: say so before a file is chosen.
  if (ImageViewList* frames = FrameList(*this); !frames || frames->GetCount() == 0) {
    ShowMessageBox(GetSafeHwnd(), KbText(847), KbText(820), CUIMessageBox::ButtonsOk);
    return 1;
  }
  std::wstring path = platform::UserDialogs().SaveFile(KbText(820), L"LED (*.gif)", L"");
  if (path.empty()) return 1;
  // ".gif" is appended unless the last four characters already read ".gif" in any case. "a.GIF" is
  // kept as is, while "a" becomes "a.gif".
  if (path.size() < 4 || AsciiLower(path.substr(path.size() - 4)) != L".gif") path += L".gif";
  // The path reaches the worker through m_lcdGifPath, which is guarded by m_lcdLock.
  SetLcdGifPath(path);
  // While another task is queued the export does nothing and shows no message.
  if (!m_taskList.Snapshot().empty()) return 1;
  {
    std::lock_guard guard(m_lcdLock);
    // The outcome is reset before the task so that a stale failure cannot be shown.
    m_lcdOutcome = {};
  }
  // RunLcdWaitTask posts the task and blocks in a modal wait dialog; the outcome is read only
  // after that returns.
  RunLcdWaitTask(TaskSaveLcdGif);
  bool failed = false;
  {
    std::lock_guard guard(m_lcdLock);
    failed = m_lcdOutcome.exportFailed;
  }
  if (failed) ShowMessageBox(GetSafeHwnd(), KbText(854), KbText(820), CUIMessageBox::ButtonsOk);
  return 1;
}

void KeyboardDlg::SaveLcdGif() {
  // Runs as the worker's export task. The path is read under the lock, the GIF is written from the
  // frame list, and the result goes back under the lock for the UI thread.
  const std::wstring path = LcdGifPath();
  ImageViewList* frames = FrameList(*this);
  const bool written = frames && !path.empty() && frames->SaveGIFImageFile(path, LCD_WIDTH, LCD_HEIGHT);
  if (!written) KeyboardLog("screen: the animation could not be written to %s", WideToUtf8(path).c_str());
  std::lock_guard guard(m_lcdLock);
  m_lcdOutcome.exportFailed = !written;
}

void KeyboardDlg::ImportLcdGif() {
  const std::wstring gif = LcdGifPath();
  LcdTaskOutcome outcome;
  // finish publishes the local outcome under the lock. Every exit goes through it, so the UI
  // thread always reads this run's result.
  auto finish = [&] {
    std::lock_guard guard(m_lcdLock);
    m_lcdOutcome = outcome;
  };
  LCDViewList* slots = SlotList(*this);
  const std::wstring work = GetUserDataFolder();
  // A missing slot list, path or data folder ends the import with an empty outcome, which shows no
  // message.
  if (!slots || gif.empty() || work.empty()) return finish();
  // The new slot is named by a free time stamp under "<data>/led/". An empty name or a folder that
  // SlotFolder rejects leaves folder empty, and no folder is made.
  const std::wstring name = NewLcdName(work + L"led/", L"");
  const std::wstring folder =
      name.empty() ? std::wstring() : lcd_logic::SlotFolder(work, name).value_or(std::wstring());
  const bool madeFolder = !folder.empty() && CreateDirectoryRecursive(folder.c_str());
  if (!madeFolder) KeyboardLog("screen: the folder of the imported slot cannot be made");
  const lcd_import::GifFrames frames =
      madeFolder ? lcd_import::DecodeGif(gif, folder) : lcd_import::GifFrames{};
  const int count = frames.count;
  // The slot row, its frames and its first file are one transaction, made once the pictures are
  // in place: a slot is listed only with all of its frames.
  int id = 0;
  // A count of 0 skips the transaction, so no slot row is ever created for an import that gave no
  // frames.
  const bool stored = count > 0 && m_configDB.Atomically([&] {
    id = m_configDB.NewLedLayer(m_profile, name);
    return id > 0 &&
           m_configDB.ReplaceLedFrames(id, lcd_logic::NumberedFrameRows(id, count, frames.delaysMs)) &&
           m_configDB.SetLedLayerFirstFile(id, L"0.png") && m_configDB.SetLedLayerFrameSize(id, count);
  });
  if (!stored) {
    // Nothing of a failed import stays: no row, no folder, no item.
    outcome.unreadable = madeFolder && count == 0;
    outcome.unwritable = !madeFolder;
    outcome.notStored = count > 0;
    if (outcome.notStored) KeyboardLog("screen: the imported frames cannot be stored");
    if (madeFolder && !DeleteDirectoryTree(folder.c_str(), work))
      KeyboardLog("screen: the folder of the failed import cannot be removed");
    return finish();
  }
  outcome.ledId = id;
  outcome.frames = count;
  outcome.damaged = frames.damaged;
  // The list item is added and selected from the worker. OnAddLcdGif warns afterwards about a
  // count above LCD_MAX_FRAMES, but every frame is kept.
  SelectLcdSlot(slots->AddItem(folder, folder + L"0.png", count, id));
  finish();
}
