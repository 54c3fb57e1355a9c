// Recording and editing the events of the macro on show: raw input of the desktop recorded with
// its delays or captured into the key field, events inserted by hand, moved, deleted and delays
// edited in place. Edits change the list and m_macroRecords; a save stores what the list shows.
#include "keyboard/KeyboardLog.h"
#include "keyboard/MacroEvents.h"
#include "keyboard/MacroPageControls.h"
#include "keyboard/RawInput.h"

using namespace kb_ids;

using namespace macro_page;
namespace me = macro_events;

namespace {

CRecordList* Events(const KeyboardDlg& dlg) { return dlg.GetControlAs<CRecordList>(kMacroEvents); }

MacroRecordRow Event(int type, int value, const std::wstring& desc) {
  MacroRecordRow row;
  row.type = type;
  row.value = value;
  row.desc = desc;
  return row;
}

}  // namespace

// Dispatches one posted WM_INPUT by m_recordState: in state 1 the event is recorded into the
// macro, and in state 2 a keyboard key is captured into the key field. It returns 1 when the event
// was used and 0 otherwise. It also returns 0 when raw input is inactive, or when ParseRawInput
// left the name empty, such as for an lParam that is no record or a mouse record with no known
// button flag.
int KeyboardDlg::OnRawInput(LPARAM rawInput) {
  if (!m_rawInputActive) return 0;
  RawInputEvent event;
  ParseRawInput(rawInput, &event);
  if (event.name.empty()) return 0;
  if (m_recordState == 1) {
    AddRecordedMacroEvent(event);
    return 1;
  }
  // Capture takes keyboard events (kind 2) only, so a click leaves the field as it was. State 2
  // lasts until the field's edit ends, so a later key replaces an earlier one.
  if (m_recordState == 2 && event.kind == 2) {
    m_capturedKey = event.code;
    m_capturedKeyName = event.name;
    SetEditText(*this, kMacroKeyEdit, event.name);
    return 1;
  }
  return 0;
}

// Mouse events return before any lock is taken. Each recorded key may be preceded by a delay row,
// chosen by m_delayMode, and is then appended as a key-down or key-up row carrying the virtual key
// and its name.
void KeyboardDlg::AddRecordedMacroEvent(const RawInputEvent& event) {
  if (event.kind != 2) return;  // the mouse is not recorded
  CRecordList* events = Events(*this);
  if (!events) return;
  // Milliseconds of the pacing clock, truncated to 32 bits; RecordedDelay turns two such ticks
  // into the delay row's value.
  const auto tick = static_cast<std::uint32_t>(PacingClock().now() / std::chrono::milliseconds(1));
  bool full = false;
  {
    std::lock_guard guard(m_macroLock);
    // The record's index in m_macroRecords is stored both as record_index and as the list item's
    // data before the push. List rows can later be moved or deleted while the vector keeps its
    // order, so item data is the only link from a row to its record.
    auto append = [&](MacroRecordRow row) {
      row.record_index = static_cast<int>(m_macroRecords.size());
      const int added = events->AddString(row.desc, static_cast<std::intptr_t>(m_macroRecords.size()));
      events->SetItemEditable(added, row.type == me::kDelay);
      events->SetItemImage(added, me::ImageIndexOfType(row.type));
      m_macroRecords.push_back(std::move(row));
    };
    // Mode 1 inserts the measured gap before every key but the first, since the first has no
    // previous tick. Mode 3 inserts m_fixedDelay before every key once any record exists. Any
    // other mode records no delays.
    if (m_delayMode == 1) {
      if (m_hasLastEventTick) {
        const int delay = me::RecordedDelay(tick, m_lastEventTick);
        append(Event(me::kDelay, delay, std::to_wstring(delay)));
      }
      m_lastEventTick = tick;
      m_hasLastEventTick = true;
    } else if (m_delayMode == 3 && !m_macroRecords.empty()) {
      append(Event(me::kDelay, m_fixedDelay, std::to_wstring(m_fixedDelay)));
    }
    append(Event(event.up ? me::kKeyUp : me::kKeyDown, event.code, event.name));
    // Capacity counts list rows: with m_macroCapacityLeft 30, recording stops when a 31st row
    // appears. In mode 1 every key after the first adds two rows.
    full = events->GetItemCount() > m_macroCapacityLeft;
  }
  // StopMacroRecording takes m_macroLock itself, so it is called only after the guard's scope has
  // ended.
  if (full) {
    StopMacroRecording();
    ShowMessageBox(m_hwndMain, KbText(562), KbText(523), 0);
  }
}

// Refuses to start below a capacity of 10 and warns but starts below 20. The capacity comes from
// RecordingCapacity, fed with the macro list's count and the stored record count. The result is
// also kept as m_macroCapacityLeft for AddRecordedMacroEvent.
int KeyboardDlg::StartMacroRecording() {
  CRecordList* events = Events(*this);
  QelListBox* list = GetControlAs<QelListBox>(kMacroList);
  if (!events || !list) return 0;
  const int capacity = me::RecordingCapacity(list->GetItemCount(), m_configDB.CountMacroRecords());
  m_macroCapacityLeft = capacity;
  if (capacity < 10) {
    ShowMessageBox(m_hwndMain, KbText(560), KbText(523), 0);
    return 0;
  }
  if (capacity < 20) ShowMessageBox(m_hwndMain, KbText(561), KbText(523), 0);

  ReadDelayChoice(*this);
  ShowCtl(*this, kMacroStartRecording, false);
  ShowCtl(*this, kMacroStopRecording, true);
  EnableMacroEditControls(false);
  {
    std::lock_guard guard(m_macroLock);
    // The tick is reset with the list, so the first recorded key gets no measured delay.
    events->ResetContent();
    m_macroRecords.clear();  // the recording replaces the events on show
    m_hasLastEventTick = false;
    m_lastEventTick = 0;
    m_recordState = 1;
    m_rawInputActive = true;
  }
  // Registration comes after m_recordState is 1, so the first posted record is already recorded. A
  // window that is already subscribed keeps its subscription.
  RegisterRawInput(GetSafeHwnd());
  return 1;
}

int KeyboardDlg::StopMacroRecording() {
  ShowCtl(*this, kMacroStopRecording, false);
  ShowCtl(*this, kMacroStartRecording, true);
  // Clearing this first makes OnRawInput ignore WM_INPUT messages still queued. The raw-input
  // subscription itself is not ended here.
  m_rawInputActive = false;
  ApplyMacro();  // the stop button is hidden, so this saves instead of stopping again
  EnableMacroEditControls(true);
  std::lock_guard guard(m_macroLock);
  m_recordState = 0;
  m_lastEventTick = 0;
  m_hasLastEventTick = false;
  return 1;
}

int KeyboardDlg::OnMacroKeyEditNotify(int code) {
  // Emptying the field and the captured name makes InsertMacroEvent refuse a key insert until a
  // new key arrives.
  if (code == NOTIFY_FOCUS) {  // the field took the focus: capture one key
    SetEditText(*this, kMacroKeyEdit, L"");
    m_capturedKey = 0;
    m_capturedKeyName.clear();
    m_rawInputActive = true;
    RegisterRawInput(GetSafeHwnd());
    m_recordState = 2;
    return 1;
  }
  // Only a capture (state 2) is ended here, so an edit ending during a recording (state 1) leaves
  // that recording running.
  if (code == NOTIFY_EDIT_END && m_recordState == 2) {
    m_rawInputActive = false;
    m_recordState = 0;
    return 1;
  }
  return 0;
}

// The radio handlers each show only the input of their kind. The key radio also clears the
// captured name, so an old key cannot be inserted after switching back.
int KeyboardDlg::OnMacroEventKeyRadio() {
  SetEditText(*this, kMacroKeyEdit, L"");
  m_capturedKeyName.clear();
  ShowCtl(*this, kMacroKeyEdit, true);
  ShowCtl(*this, kMacroDelayEdit, false);
  ShowCtl(*this, kMacroButtonCombo, false);
  return 1;
}

int KeyboardDlg::OnMacroEventMouseRadio() {
  if (auto* combo = GetControlAs<MComboBox>(kMacroButtonCombo)) combo->SetCurSel(0);
  ShowCtl(*this, kMacroButtonCombo, true);
  ShowCtl(*this, kMacroKeyEdit, false);
  ShowCtl(*this, kMacroDelayEdit, false);
  return 1;
}

int KeyboardDlg::OnMacroEventDelayRadio() {
  SetEditText(*this, kMacroDelayEdit, L"");
  ShowCtl(*this, kMacroDelayEdit, true);
  ShowCtl(*this, kMacroKeyEdit, false);
  ShowCtl(*this, kMacroButtonCombo, false);
  return 1;
}

// Builds the rows for the checked kind and inserts them together at InsertPosition, advancing the
// position so they keep their order. A key becomes a down row, a delay of 10 and an up row. A
// mouse button becomes a down row and an up row using the combo item's data. Each new record is
// appended to m_macroRecords whatever its list position: with 7 records, a key insert gets indices
// 7, 8 and 9.
int KeyboardDlg::InsertMacroEvent() {
  CRecordList* events = Events(*this);
  if (!events) return 0;
  std::vector<MacroRecordRow> added;
  if (Checked(*this, kMacroKindKey)) {
    // Only a key the field shows as captured; an emptied field inserts nothing.
    const std::wstring text = EditText(*this, kMacroKeyEdit);
    if (m_capturedKeyName.empty() || text != m_capturedKeyName) return 0;
    added = {Event(me::kKeyDown, m_capturedKey, text), Event(me::kDelay, 10, L"10"),
             Event(me::kKeyUp, m_capturedKey, text)};
  } else if (Checked(*this, kMacroKindMouse)) {
    auto* combo = GetControlAs<MComboBox>(kMacroButtonCombo);
    if (!combo || combo->GetCurSel() < 0) return 0;
    const int button = static_cast<int>(combo->GetCurData());
    const std::wstring text = combo->GetItemText(combo->GetCurSel());
    added = {Event(me::kMouseDown, button, text), Event(me::kMouseUp, button, text)};
  } else if (Checked(*this, kMacroKindDelay)) {
    const std::wstring text = EditText(*this, kMacroDelayEdit);
    if (text.empty()) return 0;
    const int delay = me::ParseDelay(text);
    added = {Event(me::kDelay, delay, std::to_wstring(delay))};
  } else {
    return 0;
  }
  auto* where = GetControlAs<MComboBox>(kMacroInsertWhere);
  // Without the where-combo, or with any selection other than 1, rows go before the position.
  const bool after = where && where->GetCurSel() == 1;
  std::lock_guard guard(m_macroLock);
  int position = me::InsertPosition(events->GetItemCount(), events->GetCurSel(), after);
  for (MacroRecordRow& row : added) {
    const auto index = static_cast<std::intptr_t>(m_macroRecords.size());
    row.record_index = static_cast<int>(index);
    events->InsertString(position, row.desc, index);
    events->SetItemImage(position, me::ImageIndexOfType(row.type));
    events->SetItemEditable(position++, row.type == me::kDelay);  // delays are edited in place
    m_macroRecords.push_back(std::move(row));
  }
  // Marks the macro as unsaved.
  m_macroSaved = 0;
  return 1;
}

namespace {

// The list's rows as the event rules see them; the caller holds the page's lock.
std::vector<me::EventKey> ListedEvents(const CRecordList& events,
                                       const std::vector<MacroRecordRow>& records) {
  std::vector<me::EventKey> keys;
  for (int i = 0; i < events.GetItemCount(); ++i) {
    // Item data that points past m_macroRecords yields a default EventKey instead of reading out
    // of range.
    const auto index = static_cast<size_t>(events.GetItemData(i));
    keys.push_back(index < records.size() ? me::EventKey{records[index].type, records[index].value}
                                          : me::EventKey{});
  }
  return keys;
}

}  // namespace

// Moves swap only list rows; records keep their indices through item data. The macro is marked
// unsaved even when CanMoveUp refuses, and that case still returns 1.
int KeyboardDlg::MoveMacroEventUp() {
  CRecordList* events = Events(*this);
  if (!events) return 0;
  const int row = events->GetCurSel();
  if (row <= 0) return 0;
  std::lock_guard guard(m_macroLock);
  m_macroSaved = 0;
  if (!me::CanMoveUp(ListedEvents(*events, m_macroRecords), row)) return 1;
  events->SwapItem(row, row - 1);
  return 1;
}

int KeyboardDlg::MoveMacroEventDown() {
  CRecordList* events = Events(*this);
  if (!events) return 0;
  const int row = events->GetCurSel();
  // No selection, or the last row, cannot move down.
  if (row < 0 || row + 1 >= events->GetItemCount()) return 0;
  std::lock_guard guard(m_macroLock);
  m_macroSaved = 0;
  if (!me::CanMoveDown(ListedEvents(*events, m_macroRecords), row)) return 1;
  events->SwapItem(row, row + 1);
  return 1;
}

// The removed row's key is read before deletion so FindPartner can search the shortened list for
// its partner. That partner is given as an index into the shortened list and is deleted too.
// Records stay in m_macroRecords; only the list decides what a save stores. Deleting row 0 sets
// the selection to -1.
int KeyboardDlg::DeleteMacroEvent() {
  CRecordList* events = Events(*this);
  if (!events) return 0;
  const int row = events->GetCurSel();
  if (row < 0) return 0;
  std::lock_guard guard(m_macroLock);
  m_macroSaved = 0;
  const me::EventKey removed = ListedEvents(*events, m_macroRecords)[static_cast<size_t>(row)];
  events->DeleteString(row);
  events->SetCurSel(row - 1);
  const int partner = me::FindPartner(ListedEvents(*events, m_macroRecords), removed, row);
  if (partner >= 0) events->DeleteString(partner);
  return 1;
}

// Handles the end of an in-place edit on the selected row. Rows that are not delays, and emptied
// text, get their stored desc back and return 0.
int KeyboardDlg::OnRecordListNotify(int code) {
  CRecordList* events = Events(*this);
  if (code != NOTIFY_EDIT_END || !events) return 0;
  const int row = events->GetCurSel();
  if (row < 0) return 0;
  std::lock_guard guard(m_macroLock);
  const auto index = static_cast<size_t>(events->GetItemData(row));
  if (index >= m_macroRecords.size()) return 0;
  MacroRecordRow& event = m_macroRecords[index];
  // Only delays are edited; a key keeps its code, and a delay emptied keeps its value.
  if (event.type != me::kDelay || events->GetItemText(row).empty()) {
    events->ModifyItemString(row, event.desc);
    return 0;
  }
  event.value = me::ParseDelay(events->GetItemText(row));
  // The text is rebuilt from the parsed value, so the row shows the normalised number that is
  // stored.
  event.desc = std::to_wstring(event.value);
  events->ModifyItemString(row, event.desc);
  m_macroSaved = 0;
  return 1;
}
