// The macro page (tab 2): the list of macros with its menu, the play options of the selected
// macro, saving a macro with its download to the keyboard, and the exchange files.
#include <algorithm>
#include <filesystem>

#include "common/strings.h"
#include "common/xml_document.h"
#include "keyboard/DefaultNames.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/MacroEvents.h"
#include "keyboard/MacroExchange.h"
#include "keyboard/MacroPageControls.h"
#include "keyboard/PageRoutes.h"
#include "platform/qt/dialogs.h"
#include "zuvi/manager.h"
#include "zuvi/menu.h"
#include "zuvi/static_controls.h"

using namespace kb_ids;

using namespace macro_page;

namespace {

// Language text id of a new macro's name: NewMacro stores it, and ShownName passes it to
// DefaultNameRuleC.
constexpr int kNewMacroText = 531;

// clang-format off
constexpr page_controls::ControlSpec kControls[] = {
    {.id = kMacroPanel, .className = L"CArea", .area = true},
    {.id = kMacroListFrame, .className = L"CArea", .area = true},
    {.id = kMacroListCaption, .className = L"MText", .area = true, .text = 500},
    {.id = kMacroList, .className = L"QelListBox", .image = L"img_edit.png"},
    {.id = kMacroInsertCaption, .className = L"MText", .area = true, .text = 501},
    {.id = kMacroInsertWhere, .className = L"MComboBox", .image = L"img_combobox.png"},
    {.id = kMacroKindKey, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 504, .group = L"MACRO_EVENT"},
    {.id = kMacroKindMouse, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 505, .group = L"MACRO_EVENT"},
    {.id = kMacroKindDelay, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 506, .group = L"MACRO_EVENT"},
    {.id = kMacroKeyEdit, .className = L"MEdit", .image = L"img_edit.png"},
    {.id = kMacroDelayEdit, .className = L"MEdit", .image = L"img_edit.png", .visible = false},
    {.id = kMacroButtonCombo, .className = L"MComboBox", .image = L"img_combobox.png", .visible = false},
    {.id = kMacroInsertEvent, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 510},
    {.id = kMacroNew, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 511},
    {.id = kMacroDelete, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 512},
    {.id = kMacroSelect, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 54},
    {.id = kMacroImport, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 50},
    {.id = kMacroExport, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 53},
    {.id = kMacroDelayRecorded, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 517, .group = L"DELAY_TIME"},
    {.id = kMacroDelayNone, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 518, .group = L"DELAY_TIME"},
    {.id = kMacroDelayFixed, .className = L"CRadioButton", .image = L"btn_radiobox.png", .text = 519, .group = L"DELAY_TIME"},
    {.id = kMacroFixedDelayEdit, .className = L"MEdit", .image = L"img_edit.png", .imageStates = 4},
    {.id = kMacroFixedDelayUnit, .className = L"MText", .area = true, .text = 520},
    {.id = kMacroStartRecording, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 521},
    {.id = kMacroStopRecording, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 522, .visible = false},
    {.id = kMacroEventsFrame, .className = L"CArea", .area = true},
    {.id = kMacroEventsCaption, .className = L"MText", .area = true, .text = 523},
    {.id = kMacroSetDelay, .className = L"CImageButton", .image = L"btn_record_time.png", .tooltip = 525},
    {.id = kMacroEventUp, .className = L"CImageButton", .image = L"btn_record_up.png", .tooltip = 526, .label = L"\u2191", .centred = true},
    {.id = kMacroEventDown, .className = L"CImageButton", .image = L"btn_record_down.png", .tooltip = 527, .label = L"\u2193", .centred = true},
    {.id = kMacroEventDelete, .className = L"CImageButton", .image = L"btn_record_del.png", .tooltip = 512, .label = L"\u2212", .centred = true},
    {.id = kMacroEvents, .className = L"CRecordList", .image = L"img_edit.png"},
    {.id = kMacroApply, .className = L"MButton", .image = L"btn_apply.png", .imageStates = 4, .text = 524},
};
// clang-format on

constexpr int kPageControlIds[] = {
    kMacroInsertWhere,   kMacroKindKey,       kMacroKindMouse,   kMacroKindDelay,  kMacroKeyEdit,
    kMacroDelayEdit,     kMacroButtonCombo,   kMacroInsertEvent, kMacroDelete,     kMacroSelect,
    kMacroExport,        kMacroDelayRecorded, kMacroDelayNone,   kMacroDelayFixed, kMacroStartRecording,
    kMacroStopRecording, kMacroSetDelay,      kMacroEventUp,     kMacroEventDown,  kMacroEventDelete,
    kMacroEvents,        kMacroApply};

using page_controls::Box;

using page_controls::Place;

// These return null when the control is missing, and every caller checks for that.
QelListBox* List(const KeyboardDlg& dlg) { return dlg.GetControlAs<QelListBox>(kMacroList); }
CRecordList* Events(const KeyboardDlg& dlg) { return dlg.GetControlAs<CRecordList>(kMacroEvents); }

// Each list row's item data is its macro id; the result is 0 when nothing is selected, and callers
// treat a value of 0 or less as no macro.
int SelectedMacroId(const KeyboardDlg& dlg) {
  QelListBox* list = List(dlg);
  if (!list || list->GetCurSel() < 0) return 0;
  return static_cast<int>(list->GetItemData(list->GetCurSel()));
}

// Used both when the list is filled and when a refused rename restores the row, so the row shows
// the same form in both cases.
std::wstring ShownName(const std::wstring& stored) {
  return DefaultNameRuleC(stored, g_languageId.load(), KbText(kNewMacroText));
}

void ShowBox(const std::wstring& text, const std::wstring& title) {
  platform::UserDialogs().MessageBox(text, title);
}

}  // namespace

void KeyboardDlg::CreateMacroPage() {
  // Every control starts disabled (see EnableMacroPageControls below) until LoadMacroList finds a
  // macro.
  page_controls::CreatePageControls(*this, GetControl(kb_ids::kPageMacro), kControls);
  if (auto* where = GetControlAs<MComboBox>(kMacroInsertWhere)) {
    where->AddString(KbText(502), 0);
    where->AddString(KbText(503), 1);
    where->SetCurSel(0);
  }
  if (auto* buttons = GetControlAs<MComboBox>(kMacroButtonCombo)) {
    // Item data for the three button choices is 1 to 3, while the insert-where choices above are 0
    // and 1.
    buttons->AddString(KbText(507), 1);
    buttons->AddString(KbText(508), 2);
    buttons->AddString(KbText(509), 3);
    buttons->SetCurSel(0);
  }
  Check(*this, kMacroKindKey);
  Check(*this, kMacroDelayRecorded);
  if (auto* key = GetControlAs<MEdit>(kMacroKeyEdit)) key->SetCaptureMode(true);
  if (auto* delay = GetControlAs<MEdit>(kMacroDelayEdit)) delay->SetInputMode(MEdit::DigitsOnly);
  // The fixed delay starts at 10 and stays disabled until the fixed radio is checked;
  // ShowMacroRecords restores the same defaults.
  SetEditText(*this, kMacroFixedDelayEdit, L"10");
  if (auto* fixed = GetControlAs<MEdit>(kMacroFixedDelayEdit)) fixed->SetInputMode(MEdit::DigitsOnly);
  Enable(*this, kMacroFixedDelayEdit, false);
  m_imageList.RemoveAll();
  const std::wstring skin = Manager::GetSkinDir();
  // The icon order must match macro_events::ImageIndexOfType: 0 for a press, 1 for a release, 2
  // for anything else.
  for (const wchar_t* icon :
       {L"icon//icon_input_down.png", L"icon//icon_input_up.png", L"icon//icon_input_delay.png"})
    m_imageList.Add(skin + icon);
  EnableMacroPageControls(false);
}

void KeyboardDlg::LayoutMacroPage(const RECT& client) {
  // Rectangles are window client coordinates, as for every page.
  const int w = client.right;
  const int h = client.bottom;
  auto at = [&](int id, int l, int t, int r, int b) { Place(*this, id, Box(l, t, r, b)); };
  at(kMacroPanel, 71, 60, 290, h - 1);
  at(kMacroListCaption, 81, 60, 191, 90);
  at(kMacroList, 71, 90, 290, h - 1);
  at(kMacroListFrame, 71, 90, 290, h - 1);
  at(kMacroInsertCaption, 350, 120, 510, 150);
  at(kMacroInsertWhere, 350, 150, 710, 180);
  // These loops rely on consecutive ids: 237 to 239 are the kind radios, 244 to 246 are new,
  // delete and select, 247 and 248 are import and export, and 249 to 251 are the delay radios.
  for (int i = 0; i < 3; ++i) at(kMacroKindKey + i, 350 + 120 * i, 185, 450 + 120 * i, 215);
  for (int id : {kMacroKeyEdit, kMacroDelayEdit, kMacroButtonCombo}) at(id, 350, 215, 650, 245);
  at(kMacroInsertEvent, 350, 250, 450, 280);
  for (int i = 0; i < 3; ++i) at(kMacroNew + i, 350 + 100 * i, h - 300, 440 + 100 * i, h - 270);
  for (int i = 0; i < 2; ++i) at(kMacroImport + i, 350 + 100 * i, h - 265, 440 + 100 * i, h - 235);
  for (int i = 0; i < 3; ++i) at(kMacroDelayRecorded + i, 350, h - 180 + 35 * i, 550, h - 150 + 35 * i);
  at(kMacroFixedDelayEdit, 455, h - 110, 555, h - 80);
  at(kMacroFixedDelayUnit, 560, h - 110, 610, h - 80);
  at(kMacroStartRecording, 350, h - 60, 510, h - 30);
  at(kMacroStopRecording, 350, h - 60, 510, h - 30);
  at(kMacroEventsCaption, 780, 120, 900, 150);
  at(kMacroEventsFrame, 780, 150, w - 50, h - 80);
  at(kMacroEvents, 790, 160, w - 60, h - 90);
  at(kMacroApply, w - 150, h - 70, w - 50, h - 40);
  const int buttons[] = {kMacroEventDown, kMacroEventUp, kMacroEventDelete};
  // The buttons run right to left: down at w-92..w-72, up at w-122..w-102, delete at w-152..w-132.
  for (int i = 0; i < 3; ++i) at(buttons[i], w - 92 - 30 * i, 120, w - 72 - 30 * i, 140);
}

void KeyboardDlg::EnableMacroPageControls(bool enable) {
  // The list, new, import, the fixed delay edit and the captions are not in kPageControlIds, so a
  // user with no macro can still create or import one.
  for (int id : kPageControlIds) Enable(*this, id, enable);
}

void KeyboardDlg::EnableMacroEditControls(bool enable) {
  // Walks ids 234 to 263 but toggles only the list, 236 to 251 and 258 to 263; the fixed delay
  // edit, the recording buttons and the captions are left as they are.
  for (int id = kMacroList; id <= kMacroApply; ++id)
    if (id == kMacroList || (id >= kMacroInsertWhere && id <= kMacroDelayFixed) || id >= kMacroSetDelay)
      Enable(*this, id, enable);
}

int KeyboardDlg::ShownMacroId() {
  // Every read and write of the macro state in this file is made under m_macroLock.
  std::lock_guard guard(m_macroLock);
  return m_shownMacroId;
}

bool KeyboardDlg::MacroEditsSaved() {
  std::lock_guard guard(m_macroLock);
  return m_macroSaved != 0;
}

void KeyboardDlg::LoadMacroList() {
  QelListBox* list = List(*this);
  CRecordList* events = Events(*this);
  if (!list || !events) return;
  std::vector<MacroDataRow*> macros;
  // Rows are copied into the list and then released with FreeRows; the state below is reset so
  // nothing from an earlier list counts as unsaved.
  m_configDB.GetAllMacros(macros);
  {
    std::lock_guard guard(m_macroLock);
    m_curMacroId = 0;
    m_shownMacroId = 0;
    m_macroRecords.clear();
    m_macroSaved = 1;
  }
  list->ResetContent();
  events->ResetContent();
  EnableMacroPageControls(false);
  for (const MacroDataRow* macro : macros) list->AddString(ShownName(macro->name), macro->macro_id);
  FreeRows(macros);
  // With an empty list the page stays disabled and no macro is on show.
  if (list->GetItemCount() == 0) return;
  list->SetCurSel(0);
  ShowMacroRecords(static_cast<int>(list->GetItemData(0)));
  EnableMacroPageControls(true);
}

void KeyboardDlg::ShowMacroRecords(int macroId) {
  CRecordList* events = Events(*this);
  if (!events) return;
  // The editor goes back to its defaults before the stored play options are applied, so nothing
  // from the previous macro shows through.
  events->ResetContent();
  if (auto* where = GetControlAs<MComboBox>(kMacroInsertWhere)) where->SetCurSel(0);
  Check(*this, kMacroKindKey);
  SetEditText(*this, kMacroKeyEdit, L"");
  ShowCtl(*this, kMacroKeyEdit, true);
  ShowCtl(*this, kMacroDelayEdit, false);
  ShowCtl(*this, kMacroButtonCombo, false);
  Check(*this, kMacroDelayRecorded);
  SetEditText(*this, kMacroFixedDelayEdit, L"10");
  Enable(*this, kMacroFixedDelayEdit, false);

  MacroDataRow macro;
  const bool found = macroId > 0 && m_configDB.GetMacro(macroId, &macro);
  if (found) {
    // delay_type 2 checks none and 3 checks fixed with its stored time; any other value leaves the
    // recorded radio checked.
    if (macro.delay_type == 2) Check(*this, kMacroDelayNone);
    if (macro.delay_type == 3) {
      Check(*this, kMacroDelayFixed);
      Enable(*this, kMacroFixedDelayEdit, true);
      SetEditText(*this, kMacroFixedDelayEdit, std::to_wstring(macro.delay_time));
    }
  }
  std::vector<MacroRecordRow*> rows;
  // An id of 0 or less, or a macro the store does not have, leaves the event list empty and
  // m_shownMacroId at 0.
  if (found) m_configDB.GetMacroRecords(macroId, rows);
  std::lock_guard guard(m_macroLock);
  m_macroRecords.clear();
  // Showing any macro also clears m_curMacroId, the copy source that SelectMacro sets and
  // CopyMacro reads.
  m_curMacroId = 0;
  m_shownMacroId = found ? macroId : 0;
  m_macroSaved = 1;
  m_macroRecords.reserve(rows.size());
  for (const MacroRecordRow* row : rows) {
    // The item data is the row's index in m_macroRecords, not a record id; ApplyMacro maps screen
    // rows back through it.
    const int added = events->AddString(row->desc, static_cast<std::intptr_t>(m_macroRecords.size()));
    events->SetItemEditable(added, row->type == macro_events::kDelay);  // delays are edited in place
    events->SetItemImage(added, macro_events::ImageIndexOfType(row->type));
    m_macroRecords.push_back(*row);
  }
  FreeRows(rows);
}

MacroDataRow KeyboardDlg::ShownPlayOptions(int macroId) {
  // The radios are read into m_delayMode and m_fixedDelay; for example, fixed checked with "  250"
  // gives mode 3 and delay 250, capped by ParseDelay.
  ReadDelayChoice(*this);
  MacroDataRow row;
  row.macro_id = macroId;
  row.play_times = 1;
  row.delay_type = m_delayMode;
  row.delay_time = m_fixedDelay;
  return row;
}

int KeyboardDlg::OnMacroListNotify(int code) {
  QelListBox* list = List(*this);
  if (!list) return 0;
  switch (code) {
    case NOTIFY_SELCHANGE: {
      // Edits of the macro on show are kept before another one is shown.
      bool unsaved = false;
      int shown = 0;
      {
        std::lock_guard guard(m_macroLock);
        unsaved = m_macroSaved == 0;
        shown = m_shownMacroId;
      }
      const int selected = list->GetCurSel();
      const int macroId = selected >= 0 ? static_cast<int>(list->GetItemData(selected)) : 0;
      // ApplyMacro saves only the selected row's macro, so the list is pointed back at the shown
      // macro for the save and the new selection is restored afterwards.
      if (unsaved && shown > 0 && shown != macroId) {
        list->SetCurData(shown);
        ApplyMacro();
        list->SetCurSel(selected);
      }
      // With no selection the events and the shown macro are cleared, so no later save can write
      // them under another macro.
      if (selected < 0) {
        EnableMacroPageControls(false);
        Events(*this)->ResetContent();
        std::lock_guard guard(m_macroLock);
        m_macroRecords.clear();
        m_shownMacroId = 0;
        m_macroSaved = 1;
        return 1;
      }
      EnableMacroPageControls(true);
      ShowMacroRecords(macroId);
      return 1;
    }
    case NOTIFY_RCLICK: {
      MenuWnd menu(GetSafeHwnd(), WM_MACRO_MENU_COMMAND);
      // A selected row offers delete, rename, copy and import; an empty spot offers new and
      // import, plus paste once a copy source exists.
      if (list->GetCurSel() >= 0) {
        menu.AddMenu(605, KbText(kb_text::kDelete));
        menu.AddMenu(609, KbText(kb_text::kRename));
        menu.AddMenu(606, KbText(kb_text::kCopy));
        menu.AddMenu(607, KbText(kb_text::kImport));
      } else {
        int copied = 0;
        {
          std::lock_guard guard(m_macroLock);
          copied = m_curMacroId;
        }
        menu.AddMenu(600, KbText(kb_text::kNewMacro));
        menu.AddMenu(607, KbText(kb_text::kImport));
        if (copied > 0) menu.AddMenu(610, KbText(kb_text::kPaste));
      }
      menu.TrackPopup();
      return 1;
    }
    case NOTIFY_EDIT_END: {
      const int row = list->GetCurSel();
      if (row < 0) return 0;
      const int macroId = static_cast<int>(list->GetItemData(row));
      const std::wstring name = list->GetItemText(row);
      // An empty name is refused and the stored name is put back on the row; a failed store write
      // restores it the same way.
      if (name.empty()) {
        ShowBox(KbText(kb_text::kNameEmpty), KbText(kb_text::kRenameMacro));
        MacroDataRow stored;
        if (m_configDB.GetMacro(macroId, &stored)) list->ModifyItemString(row, ShownName(stored.name));
        return 0;
      }
      if (!SavedOrTold(m_configDB.RenameMacro(macroId, name), "macros: rename")) {
        MacroDataRow stored;
        if (m_configDB.GetMacro(macroId, &stored)) list->ModifyItemString(row, ShownName(stored.name));
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

int KeyboardDlg::OnMacroMenuCommand(int menuId) {
  // Menu ids are those added in the right-click branch; 609 only opens the list's editor, and the
  // new name is stored only by the NOTIFY_EDIT_END branch.
  switch (menuId) {
    case 600:
      return NewMacro();
    case 605:
      return DeleteMacro();
    case 606:
      return SelectMacro();
    case 607:
      return ImportMacro();
    case 608:
      return ExportMacro();
    case 609:
      if (QelListBox* list = List(*this)) return list->ShowEdit() ? 1 : 0;
      return 0;
    case 610:
      return CopyMacro();
    default:
      return 0;
  }
}

int KeyboardDlg::NewMacro() {
  QelListBox* list = List(*this);
  if (!list) return 0;
  // ShowMacroRecords below resets the editor, so pending edits would be lost unless saved first.
  if (!MacroEditsSaved() && ShownMacroId() > 0) ApplyMacro();  // the edits of the macro on show stay
  const std::wstring name = KbText(kNewMacroText);
  const int macroId = m_configDB.NewMacro(name);
  if (!SavedOrTold(macroId > 0, "macros: new")) return 0;
  // The new row shows the raw language text rather than ShownName, and is selected and shown at
  // once.
  const int row = list->AddString(name, macroId);
  list->SetCurSel(row);
  ShowMacroRecords(macroId);
  EnableMacroPageControls(true);
  return 1;
}

int KeyboardDlg::DeleteMacro() {
  QelListBox* list = List(*this);
  if (!list) return 0;
  const int row = list->GetCurSel();
  const int macroId = SelectedMacroId(*this);
  if (row < 0 || macroId <= 0) return 0;
  if (!SavedOrTold(m_configDB.DeleteMacro(macroId), "macros: delete")) return 0;
  list->DeleteString(row);
  {
    std::lock_guard guard(m_macroLock);
    // The flag makes the next successful download also resend the key map; a deleted copy source
    // is dropped so paste cannot use it.
    m_macroDeletedSinceSend = true;
    if (m_curMacroId == macroId) m_curMacroId = 0;
  }
  // Deleting row 3 selects row 2, while deleting row 0 gives -1, which selects nothing and takes
  // the else branch below.
  list->SetCurSel(row - 1);
  // The row now selected shows its own events, so a save cannot wipe them.
  const int above = SelectedMacroId(*this);
  if (above > 0) {
    ShowMacroRecords(above);
  } else {
    Events(*this)->ResetContent();
    std::lock_guard guard(m_macroLock);
    m_macroRecords.clear();
    m_shownMacroId = 0;
    m_macroSaved = 1;
  }
  if (list->GetItemCount() == 0) EnableMacroPageControls(false);
  return 1;
}

int KeyboardDlg::SelectMacro() {
  // Only the id is kept; CopyMacro reads the macro and its events from the store at paste time.
  const int macroId = SelectedMacroId(*this);
  if (macroId <= 0) return 0;
  std::lock_guard guard(m_macroLock);
  m_curMacroId = macroId;
  return 1;
}

int KeyboardDlg::CopyMacro() {
  int source = 0;
  {
    std::lock_guard guard(m_macroLock);
    source = m_curMacroId;
  }
  QelListBox* list = List(*this);
  MacroDataRow macro;
  if (!list || source < 1 || !m_configDB.GetMacro(source, &macro)) return 0;
  // Zero ids make the inserts create new rows instead of overwriting the source's rows.
  macro.macro_id = 0;
  std::vector<MacroRecordRow*> rows;
  // A negative count marks a read failure; a macro with no events still copies.
  if (m_configDB.GetMacroRecords(source, rows) < 0) {
    TellNotSaved("macros: copy");
    return 0;
  }
  std::vector<MacroRecordRow> copies;
  for (const MacroRecordRow* row : rows) copies.push_back(*row);
  FreeRows(rows);
  // The copy and its events are one transaction: no empty copy is ever left in the list.
  int copyId = 0;
  if (!m_configDB.Atomically([&] {
        copyId = m_configDB.InsertMacro(macro);
        if (copyId <= 0) return false;
        for (MacroRecordRow& copy : copies) {
          copy.record_id = 0;
          copy.macro_id = copyId;
        }
        return m_configDB.SaveMacroRecords(copies);
      })) {
    TellNotSaved("macros: copy");
    return 0;
  }
  // The copy keeps the source's name and is appended without being selected.
  list->AddString(ShownName(macro.name), copyId);
  return 1;
}

int KeyboardDlg::ApplyMacro() {
  // While recording is on, stopping it performs the save, so the rest of this method is skipped.
  if (MControl* stop = GetControl(kMacroStopRecording); stop && stop->IsVisible()) {
    StopMacroRecording();  // it saves and downloads
    return 1;
  }
  CRecordList* events = Events(*this);
  const int macroId = SelectedMacroId(*this);
  if (!events || macroId < 1) return 0;
  std::vector<MacroRecordRow> rows;
  {
    std::lock_guard guard(m_macroLock);
    // The events belong to the macro on show; another selected row gets them only when it is that
    // macro.
    if (m_shownMacroId != macroId) return 0;
    // The macro is marked saved before the store write; a failure sets the mark back to 0 below.
    m_macroSaved = 1;
    const int count = events->GetItemCount();
    for (int i = 0; i < count; ++i) {
      // Rows are gathered in on-screen order: if the item data reads [2, 0], m_macroRecords[2] is
      // saved as index 0 and m_macroRecords[0] as index 1; out-of-range indexes are skipped.
      const auto index = static_cast<size_t>(events->GetItemData(i));
      if (index >= m_macroRecords.size()) continue;
      MacroRecordRow row = m_macroRecords[index];
      row.record_id = 0;
      row.record_index = i;
      row.macro_id = macroId;
      rows.push_back(std::move(row));
    }
  }
  if (!m_configDB.ReplaceMacroRecords(ShownPlayOptions(macroId), rows)) {
    // The stored macro is as it was; the edits stay on screen to be saved again.
    {
      std::lock_guard guard(m_macroLock);
      m_macroSaved = 0;
    }
    TellNotSaved("macros: save");
    return 0;
  }
  {
    std::lock_guard guard(m_macroLock);
    // The list's rows point into m_macroRecords, which keeps every event inserted since the macro
    // was shown, deleted ones too: after a save it holds exactly the saved events, in order.
    if (m_shownMacroId == macroId && events->GetItemCount() == static_cast<int>(rows.size())) {
      m_macroRecords = rows;
      for (int i = 0; i < events->GetItemCount(); ++i) events->SetItemData(i, i);
    }
  }

  // The download runs only after the store write succeeds, and it sends what the store holds.
  const MacroDownloadResult result = DownloadMacros();
  switch (result.status) {
    case MacroDownloadStatus::kSent: {
      bool deleted = false;
      {
        std::lock_guard guard(m_macroLock);
        deleted = std::exchange(m_macroDeletedSinceSend, false);
      }
      // Keys that play a macro name it by its position, which a delete has moved.
      if (deleted) PostTask(TaskSendKeyMap);
      break;
    }
    case MacroDownloadStatus::kDoesNotFit:
      // The status messages use language texts 564 and 563 under the events caption (523) as the
      // title.
      ShowMessageBox(m_hwndMain, KbText(564), KbText(523), 0);
      break;
    case MacroDownloadStatus::kBusy: {
      {
        std::lock_guard guard(m_macroLock);
        // Resetting the saved mark makes the next switch of macro, or a new macro, save and
        // download again.
        m_macroSaved = 0;  // leaving the tab tries again
      }
      ShowMessageBox(m_hwndMain, KbText(563), KbText(523), 0);
      break;
    }
    case MacroDownloadStatus::kNoKeyboard:
      break;  // logged by the download
    case MacroDownloadStatus::kFailed:
      break;  // the download tells the user; the store keeps the macro, so saving again resends it
  }
  return 1;
}

int KeyboardDlg::ExportMacro() {
  const int macroId = SelectedMacroId(*this);
  QelListBox* list = List(*this);
  // Export needs a selected macro; a cancelled folder dialog returns an empty string and ends the
  // export quietly.
  if (!list || macroId <= 0) {
    ShowBox(KbText(540), KbText(541));
    return 0;
  }
  const std::wstring folder = platform::UserDialogs().ChooseFolder(KbText(541));
  if (folder.empty()) return 0;
  MacroDataRow macro;
  if (!m_configDB.GetMacro(macroId, &macro)) {
    ShowBox(KbText(566), KbText(kb_text::kExport));
    return 0;
  }
  std::vector<MacroRecordRow*> stored;
  // The result of this read is not checked, so a failed read exports the macro with no events.
  m_configDB.GetMacroRecords(macroId, stored);
  std::vector<MacroRecordRow> events;
  for (const MacroRecordRow* row : stored) events.push_back(*row);
  FreeRows(stored);
  // The folder is known to be non-empty here; "C:/m" becomes "C:/m/" and "C:/m/" stays as it is.
  const std::wstring dir = folder.back() == L'/' ? folder : folder + L"/";
  // The millisecond tick goes into the file name along with the row's shown name.
  const auto tick = static_cast<std::uint32_t>(PacingClock().now() / std::chrono::milliseconds(1));
  const std::wstring path = macro_exchange::ExportFileName(dir, list->GetItemText(list->GetCurSel()), tick);
  std::wstring log;
  if (!XmlDocument::WriteTextFile(macro_exchange::BuildMacroFile(macro, events), log, path)) {
    KeyboardLog("macros: export to %s failed", WideToUtf8(path).c_str());
    ShowBox(KbText(566), KbText(kb_text::kExport));
    return 0;
  }
  return 1;
}

int KeyboardDlg::ImportMacro() {
  QelListBox* list = List(*this);
  if (!list) return 0;
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(kb_text::kImport), L"Macros (*.xml)", false);
  // Only the first chosen file is imported.
  if (files.empty() || files.front().empty()) return 0;
  const std::wstring& path = files.front();
  auto refuse = [&](const char* why) {
    KeyboardLog("macros: import of %s: %s", WideToUtf8(path).c_str(), why);
    ShowBox(KbText(565), KbText(kb_text::kImport));
    return 0;
  };
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(WideToUtf8(path), error);
  // The size limit applies only when the size could be read; otherwise ReadTextFile and
  // ParseMacroFile decide.
  if (!error && size > macro_exchange::kMaxMacroFileBytes) return refuse("larger than a macro file can be");
  std::u16string text;
  std::wstring log;
  if (!XmlDocument::ReadTextFile(text, log, path)) return refuse("not readable");
  macro_exchange::ParsedMacro parsed;
  if (!macro_exchange::ParseMacroFile(text, &parsed)) return refuse("not a macro file");
  // A file without an items section imports as a macro with no events, even if the parser left
  // some.
  if (!parsed.hasItems) parsed.events.clear();
  // The capacity check runs before anything is written, so a refusal leaves the store untouched.
  if (!macro_exchange::FitsMacroMemory(parsed.events))
    return refuse("more events than the macro memory holds");
  // The macro and its events are one transaction: a failure leaves no macro behind.
  int macroId = 0;
  if (!m_configDB.Atomically([&] {
        macroId = m_configDB.InsertMacro(parsed.macro);
        if (macroId <= 0) return false;
        for (MacroRecordRow& event : parsed.events) event.macro_id = macroId;
        return m_configDB.SaveMacroRecords(parsed.events);
      })) {
    TellNotSaved("macros: import");
    return 0;
  }
  // The imported macro is listed under the name from the file, unselected, without passing through
  // ShownName.
  list->AddString(parsed.macro.name, macroId);
  return 1;
}

namespace {

// The fixed delay is edited only while its radio is checked.
int SetFixedDelayEdit(KeyboardDlg& dlg, bool enable) {
  if (MControl* edit = dlg.GetControl(kMacroFixedDelayEdit)) edit->SetEnabled(enable);
  // The result is returned to the route as the handled value.
  return 1;
}

}  // namespace

std::span<const page_routes::Route> page_routes::MacroRoutes() {
  // Each control id is routed to its handler; the recorded and none radios share one route that
  // disables the fixed delay edit, and the fixed radio enables it.
  static constexpr Route kRoutes[] = {
      Notify(kMacroList, &D::OnMacroListNotify),
      Notify(kMacroKeyEdit, &D::OnMacroKeyEditNotify),
      Notify(kMacroEvents, &D::OnRecordListNotify),
      Click(kMacroKindKey, &D::OnMacroEventKeyRadio),
      Click(kMacroKindMouse, &D::OnMacroEventMouseRadio),
      Click(kMacroKindDelay, &D::OnMacroEventDelayRadio),
      Click(kMacroInsertEvent, &D::InsertMacroEvent),
      Click(kMacroNew, &D::NewMacro),
      Click(kMacroDelete, &D::DeleteMacro),
      Click(kMacroSelect, &D::SelectMacro),
      Click(kMacroImport, &D::ImportMacro),
      Click(kMacroExport, &D::ExportMacro),
      Click(kMacroDelayRecorded, kMacroDelayNone, [](D& dlg, int) { return SetFixedDelayEdit(dlg, false); }),
      Click(kMacroDelayFixed, [](D& dlg, int) { return SetFixedDelayEdit(dlg, true); }),
      Click(kMacroStartRecording, &D::StartMacroRecording),
      Click(kMacroStopRecording, &D::StopMacroRecording),
      Click(kMacroSetDelay, Absorb),
      Click(kMacroEventUp, &D::MoveMacroEventUp),
      Click(kMacroEventDown, &D::MoveMacroEventDown),
      Click(kMacroEventDelete, &D::DeleteMacroEvent),
      Click(kMacroApply, &D::ApplyMacro),
  };
  return kRoutes;
}
