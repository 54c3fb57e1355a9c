// The key profiles of the key assignment page: list 66 of the user's profiles with its menu, list
// 69 of the built-in layouts, and the profile exchange files.
#include <filesystem>

#include "common/strings.h"
#include "keyboard/DefaultNames.h"
#include "keyboard/KeyboardLog.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/PageControls.h"
#include "keyboard/ProfileFile.h"
#include "platform/qt/dialogs.h"
#include "zuvi/list_box.h"
#include "zuvi/menu.h"

using namespace kb_ids;

using page_controls::Enable;

namespace {

constexpr int kDefaultProfileText = 150;
constexpr std::size_t kPresetsShown = 2;  // the third built-in layout is not offered

QelListBox* Profiles(const KeyboardDlg& dlg) { return dlg.GetControlAs<QelListBox>(kb_ids::kProfileList); }
QelListBox* Presets(const KeyboardDlg& dlg) { return dlg.GetControlAs<QelListBox>(kPresetList); }

// Every row of the profile list gets its text from this, whether the row is filled, added,
// imported or put back after a rename. Preset names are shown as stored.
std::wstring ShownName(const std::wstring& stored) {
  return DefaultNameRuleA(stored, g_languageId.load(), KbText(kDefaultProfileText));
}

// Returns the item data of the selected row, or 0 when nothing is selected. For example, with row
// 2 selected and holding id 17, the result is 17.
int SelectedId(const QelListBox& list) {
  const int row = list.GetCurSel();
  return row < 0 ? 0 : static_cast<int>(list.GetItemData(row));
}

}  // namespace

// Both lists are rebuilt from the store. The rows come back as pointers that FreeRows releases
// once their names and ids are copied into the list. The first profile is selected and its id is
// stored, but ShowProfile is not called, so the view is not refreshed here.
void KeyboardDlg::FillProfileLists() {
  if (QelListBox* list = Profiles(*this)) {
    list->ResetContent();
    std::vector<KeyProfileRow*> rows;
    m_configDB.GetKeyProfiles(2, rows);
    for (const KeyProfileRow* row : rows) list->AddString(ShownName(row->name), row->profile_id);
    FreeRows(rows);
    // Selected by code, so no notification: the pass that filled the lists refreshes the view.
    if (list->GetItemCount() > 0) {
      list->SetCurSel(0);
      m_keyProfileId.store(static_cast<int>(list->GetItemData(0)));
    }
  }
  if (QelListBox* presets = Presets(*this)) {
    presets->ResetContent();
    std::vector<KeyProfileRow*> rows;
    m_configDB.GetKeyProfiles(1, rows);
    // Only the first kPresetsShown rows are listed. The loop also stops early when the store
    // returns fewer rows.
    for (std::size_t i = 0; i < rows.size() && i < kPresetsShown; ++i)
      presets->AddString(rows[i]->name, rows[i]->profile_id);
    FreeRows(rows);
  }
}

// Clears the preset selection so only one list shows a selection. It also re-enables the editors
// that a preset or an empty selection turned off. The id is stored before the refresh and the
// key-map task run, so both work on this profile.
void KeyboardDlg::ShowProfile(int profileId) {
  Enable(*this, kb_ids::kKeyAssignView, true);
  Enable(*this, kb_ids::kKeyFuncControl, true);
  if (QelListBox* presets = Presets(*this)) presets->SetCurSel(-1);
  m_keyProfileId.store(profileId);
  RefreshKeyAssign(profileId);
  PostTask(TaskSendKeyMap);
}

// The new row starts with the default profile text as its name. If the store gives no positive id,
// nothing is added to the list.
int KeyboardDlg::NewProfile() {
  QelListBox* list = Profiles(*this);
  if (!list) return 1;
  const std::wstring name = KbText(kDefaultProfileText);
  KeyProfileRow row;
  row.name = name;
  const int profileId = m_configDB.NewKeyProfile(&row);
  if (!SavedOrTold(profileId > 0, "key profiles: new")) return 1;
  // AddString returns the new row's index, so the added row is the one that gets selected.
  list->SetCurSel(list->AddString(ShownName(name), profileId));
  ShowProfile(profileId);
  return 1;
}

int KeyboardDlg::DeleteProfile() {
  QelListBox* list = Profiles(*this);
  // With one row left, delete does nothing and returns 0.
  if (!list || list->GetItemCount() < 2) return 0;  // the last profile stays
  const int row = list->GetCurSel();
  if (row < 0) return 0;
  const int profileId = static_cast<int>(list->GetItemData(row));
  if (!SavedOrTold(m_configDB.DeleteKeyProfile(profileId), "key profiles: delete")) return 1;
  list->DeleteString(row);
  // The row above takes the selection, or row 0 if the deleted row was first. For example,
  // deleting row 2 of three selects row 1, and deleting row 0 selects the former row 1, now row 0.
  const int above = row > 0 ? row - 1 : 0;
  list->SetCurSel(above);
  // The view must not go on editing a profile that is gone: the row now selected takes its place.
  if (profileId == m_keyProfileId.load()) ShowProfile(static_cast<int>(list->GetItemData(above)));
  return 1;
}

int KeyboardDlg::OnProfileListNotify(int code) {
  QelListBox* list = Profiles(*this);
  if (!list) return 0;
  switch (code) {
    case 1:
      // An empty selection leaves no profile to edit, so both editors are disabled instead.
      if (list->GetCurSel() < 0) {
        Enable(*this, kb_ids::kKeyAssignView, false);
        Enable(*this, kb_ids::kKeyFuncControl, false);
        return 1;
      }
      ShowProfile(SelectedId(*list));
      return 1;
    case 5: {
      // The ids 605 to 608 come back through WM_PROFILE_MENU_COMMAND to OnProfileCommand. With no
      // row selected, only import is offered.
      MenuWnd menu(GetSafeHwnd(), WM_PROFILE_MENU_COMMAND);
      if (list->GetCurSel() < 0) {
        menu.AddMenu(607, KbText(kb_text::kImport));
      } else {
        menu.AddMenu(605, KbText(kb_text::kDelete));
        menu.AddMenu(606, KbText(kb_text::kRenameMacro));
        menu.AddMenu(608, KbText(kb_text::kExport));
      }
      menu.TrackPopup();
      return 1;
    }
    case 29: {
      const int row = list->GetCurSel();
      if (row < 0) return 0;
      const int profileId = static_cast<int>(list->GetItemData(row));
      // The row already shows the edited text. If the name is empty or the store refuses it, the
      // stored name is read back into the row so the list matches the store.
      const std::wstring name = list->GetItemText(row);
      if (name.empty()) {
        platform::UserDialogs().MessageBox(KbText(kb_text::kNameEmpty), KbText(kb_text::kRenameMacro));
        std::wstring stored;
        m_configDB.GetKeyProfileName(profileId, &stored);
        list->ModifyItemString(row, ShownName(stored));
        return 0;
      }
      if (!SavedOrTold(m_configDB.RenameKeyProfile(profileId, name), "key profiles: rename")) {
        std::wstring stored;
        m_configDB.GetKeyProfileName(profileId, &stored);
        list->ModifyItemString(row, ShownName(stored));
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// m_keyProfileId now holds a preset id rather than a profile id. The editors stay disabled until a
// profile is shown again through ShowProfile.
int KeyboardDlg::OnPresetListNotify(int code) {
  if (code != 1) return 0;
  Enable(*this, kb_ids::kKeyAssignView, false);
  Enable(*this, kb_ids::kKeyFuncControl, false);
  QelListBox* presets = Presets(*this);
  if (!presets || presets->GetCurSel() < 0) return 1;
  if (QelListBox* list = Profiles(*this)) list->SetCurSel(-1);
  m_keyProfileId.store(SelectedId(*presets));
  RefreshKeyAssignPreset(m_keyProfileId.load());
  return 1;
}

int KeyboardDlg::OnProfileCommand(int menuId) {
  switch (menuId) {
    case 605:
      return DeleteProfile();
    case 606:
      // Opens the row's in-place edit. The menu's delete, import and export map to their own
      // methods, and unknown ids return 1.
      if (QelListBox* list = Profiles(*this)) return list->ShowEdit() ? 1 : 0;
      return 0;
    case 607:
      return ImportProfile();
    case 608:
      return ExportProfile();
    default:
      return 1;
  }
}

// Only the first chosen file is used. A missing file returns 0, while an unreadable one returns 1
// with only a log line. A stored profile is appended to the list but not selected.
int KeyboardDlg::ImportProfile() {
  QelListBox* list = Profiles(*this);
  const std::vector<std::wstring> files =
      platform::UserDialogs().OpenFiles(KbText(kb_text::kImport), L"Custom Key (*.xml)", false);
  if (!list || files.empty() || files.front().empty()) return 0;
  const std::wstring& path = files.front();
  std::error_code error;
  if (!std::filesystem::exists(WideToUtf8(path), error)) return 0;
  ProfileFileContents contents;
  const ProfileReadStatus status = ReadProfileFile(path, &contents);
  if (status != ProfileReadStatus::kOk) {
    // As the keyboard's users know it: a file that is not a profile is passed over silently.
    KeyboardLog("key profiles: import of %s: %s", WideToUtf8(path).c_str(), ProfileReadStatusName(status));
    return 1;
  }
  const int profileId = StoreImportedProfile(m_configDB, contents);
  if (profileId <= 0) {
    KeyboardLog("key profiles: import of %s: the store refused it", WideToUtf8(path).c_str());
    TellNotSaved("key profiles: import");
    return 1;
  }
  list->AddString(ShownName(contents.name), profileId);
  return 1;
}

int KeyboardDlg::ExportProfile() {
  QelListBox* list = Profiles(*this);
  if (!list || list->GetCurSel() < 0) {
    platform::UserDialogs().MessageBox(KbText(151), KbText(152));
    return 0;
  }
  const std::wstring folder = platform::UserDialogs().ChooseFolder(KbText(152));
  if (folder.empty()) return 0;
  const int profileId = SelectedId(*list);
  std::wstring name;
  m_configDB.GetKeyProfileName(profileId, &name);
  // Layers 0 and 1 are copied out of the rows before FreeRows releases them. The stored name goes
  // into the file; the list text and the millisecond tick, cut to 32 bits, go into the file name.
  std::vector<KeyDataRow> layers[2];
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<KeyDataRow*> rows;
    m_configDB.GetLayerKeyData(profileId, layer, rows);
    for (const KeyDataRow* row : rows) layers[layer].push_back(*row);
    FreeRows(rows);
  }
  const auto tick = static_cast<std::uint32_t>(PacingClock().now() / std::chrono::milliseconds(1));
  const std::wstring path = ProfileExportFileName(folder, list->GetItemText(list->GetCurSel()), tick);
  if (!WriteProfileFile(path, name, layers[0], layers[1])) {
    // Silence would read as success.
    KeyboardLog("key profiles: export to %s failed", WideToUtf8(path).c_str());
    platform::UserDialogs().MessageBox(KbText(157), KbText(152));
    return 0;
  }
  return 1;
}
