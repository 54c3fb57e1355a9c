// Key profiles (t_keyprofile), key assignments (t_key_data) and the texts of software key actions
// (t_key_otherdata).
#include <algorithm>

#include "storage/config_internal.h"

namespace {

// The key map sends one byte of a software action's id to the keyboard.
constexpr int kMaxActionId = 255;
// Key assignments of these types name a t_key_otherdata id in their macrovalue.
constexpr int kFirstActionType = 8;
// Inclusive bound: ReuseKeyOtherDataId treats macrotype 8, 9, 10 and 11 alike when it looks for
// ids that key assignments still name.
constexpr int kLastActionType = 11;

// macro_value is left out, so SQLite assigns it; InsertKeyOtherData uses this only while the last
// assigned id is below 255.
constexpr const char* kInsertKeyOtherData =
    "INSERT INTO t_key_otherdata(macro_desc, param, type) VALUES (?, ?, ?);";

// Reads by position from a SELECT * over t_key_data, so indexes 0..10 must follow the table's
// column order; a column added in between would shift every later field.
void ReadKeyData(SQLiteStatement& row, KeyDataRow& key) {
  key.key_id = row.GetInt(0);
  key.profile = row.GetInt(1);
  key.keyvalue = row.GetInt(2);
  key.fnlayer = row.GetInt(3);
  key.layoutkeyvalue = row.GetInt(4);
  key.layoutkeydesc = Utf8ToWide(row.GetText(5));
  key.macrotype = row.GetInt(6);
  key.macrovalue = row.GetInt(7);
  key.macro2value = row.GetInt(8);
  key.macro3value = row.GetInt(9);
  key.macrodesc = Utf8ToWide(row.GetText(10));
}

}  // namespace

// The stored type is always 2, whatever row->type holds; row must not be null.
int ConfigDB::NewKeyProfile(const KeyProfileRow* row) {
  constexpr int kUserProfile = 2;
  return InsertKeyProfile(row->name, row->app, kUserProfile);
}

bool ConfigDB::DeleteKeyProfile(int profile_id) {
  return Write("DELETE FROM t_keyprofile WHERE profile_id = ?", {profile_id});
}

bool ConfigDB::RenameKeyProfile(int profile_id, const std::wstring& name) {
  return Write("UPDATE t_keyprofile SET name = ? WHERE profile_id = ?", {name, profile_id});
}

// Without a row *out keeps what the caller put in, so the result cannot tell a missing profile
// from a found one.
bool ConfigDB::GetKeyProfileName(int profile_id, std::wstring* out) {
  ReadFirst("SELECT name FROM t_keyprofile WHERE profile_id = ?", {profile_id},
            [&](SQLiteStatement& row) { *out = Utf8ToWide(row.GetText(0)); });
  return true;
}

// Reads by position: profile_id, name, app, type.
int ConfigDB::GetKeyProfiles(int type, std::vector<KeyProfileRow*>& out) {
  return ReadList("SELECT * FROM t_keyprofile WHERE type = ?", {type}, out,
                  [](SQLiteStatement& row, KeyProfileRow& profile) {
                    profile.profile_id = row.GetInt(0);
                    profile.name = Utf8ToWide(row.GetText(1));
                    profile.app = Utf8ToWide(row.GetText(2));
                    profile.type = row.GetInt(3);
                  });
}

bool ConfigDB::StoreKeyRow(const KeyDataRow& row, int* id) {
  *id = 0;
  // Succeeds with *id 0, so a SetKeyDataList batch goes on past such a row instead of rolling
  // back.
  if (row.keyvalue == 0) return true;
  // A key has a row only while it does something other than its own function.
  const bool assigned = row.macrovalue != 0 || row.macro2value != 0;
  // The delete always runs and the insert only when `assigned`, so a row with both macro values 0
  // just removes the key's old assignment.
  return DeleteThenInsert("DELETE FROM t_key_data WHERE profile = ? and keyvalue = ? and fnlayer = ?",
                          {row.profile, row.keyvalue, row.fnlayer}, assigned,
                          "INSERT INTO t_key_data(profile, keyvalue, fnlayer, layoutkeyvalue,layoutkeydesc, "
                          "macrotype, macrovalue, macro2value, macro3value, macrodesc) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                          {row.profile, row.keyvalue, row.fnlayer, row.layoutkeyvalue, row.layoutkeydesc,
                           row.macrotype, row.macrovalue, row.macro2value, row.macro3value, row.macrodesc},
                          id);
}

int ConfigDB::SetKeyData(KeyDataRow row) {
  int id = 0;
  // Atomically joins an open transaction, so layout keys stored by InsertDefaultProfiles commit or
  // roll back with the profiles; id counts only when the transaction call returned true.
  return Atomically([&] { return StoreKeyRow(row, &id); }) ? id : 0;
}

int ConfigDB::SetKeyDataList(const std::vector<KeyDataRow>& rows, std::vector<int>* results) {
  std::vector<int> ids(rows.size(), 0);
  const bool stored = Atomically([&] {
    for (size_t i = 0; i < rows.size(); ++i)
      if (!StoreKeyRow(rows[i], &ids[i])) return false;
    return true;
  });
  // StoreKeyRow may already have set ids of rows before the failing one: with ids {40, 41} and a
  // third row failing, results become {0, 0, 0} and the count -1.
  if (!stored) ids.assign(rows.size(), 0);
  // Example: three rows whose second has both macro values 0 give ids {40, 0, 42}, so the count is
  // 2.
  const int count =
      stored ? static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) { return id != 0; })) : -1;
  if (results) *results = std::move(ids);
  return count;
}

bool ConfigDB::GetKeyData(int profile, int fnlayer, int keyvalue, KeyDataRow* out) {
  // The SQL binds keyvalue before fnlayer, unlike the argument order.
  return ReadFirst("SELECT * FROM t_key_data WHERE profile = ? and keyvalue = ? and fnlayer = ?",
                   {profile, keyvalue, fnlayer}, [&](SQLiteStatement& row) { ReadKeyData(row, *out); });
}

bool ConfigDB::DeleteProfileKeyData(int profile) {
  return Write("DELETE FROM t_key_data WHERE profile = ?", {profile});
}

int ConfigDB::GetLayerKeyData(int profile, int fnlayer, std::vector<KeyDataRow*>& out) {
  return ReadList("SELECT * FROM t_key_data WHERE profile = ? and fnlayer = ?", {profile, fnlayer}, out,
                  ReadKeyData);
}

int ConfigDB::InsertKeyOtherData(const std::wstring& macro_desc, const std::wstring& param, int type) {
  // Held across the sequence read and the insert so no other call on this object inserts between
  // them; the mutex is recursive because Insert and ReuseKeyOtherDataId lock it again.
  std::lock_guard guard(lock);
  int last = 0;
  {
    SQLiteStatement statement;
    int code = Prepare(statement, "SELECT seq FROM sqlite_sequence WHERE name = 't_key_otherdata'", {});
    if (code == SQLITE_OK) code = statement.Step();
    // A table that never had a row has no sqlite_sequence entry: DONE leaves last at 0 and the
    // insert gets id 1.
    if (code == SQLITE_ROW)
      last = statement.GetInt(0);
    else if (code != SQLITE_DONE)
      return 0;  // the next id is unknown and might not fit in a byte
  }
  // Example: last 254 inserts normally and gets 255; last 255 goes to reuse.
  if (last < kMaxActionId) return Insert(kInsertKeyOtherData, {macro_desc, param, type});
  return ReuseKeyOtherDataId(macro_desc, param, type);
}

int ConfigDB::ReuseKeyOtherDataId(const std::wstring& macro_desc, const std::wstring& param, int type) {
  std::lock_guard guard(lock);
  std::vector<bool> used(kMaxActionId + 1, false);
  {
    SQLiteStatement statement;
    int code = Prepare(statement, "SELECT macrovalue FROM t_key_data WHERE macrotype >= ? AND macrotype <= ?",
                       {kFirstActionType, kLastActionType});
    // Steps until SQLITE_DONE or an error; a failed Prepare leaves the loop at once and is caught
    // below.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
      code = statement.Step();
      const int id = code == SQLITE_ROW ? statement.GetInt(0) : 0;
      // Index 0 and values outside 1..255 are ignored, since they can never be reused.
      if (id >= 1 && id <= kMaxActionId) used[id] = true;
    }
    if (code != SQLITE_DONE) return 0;  // which ids are free is unknown
  }
  // Lowest free id: with 1 and 2 named by keys and 3 not, 3 is chosen.
  int id = 1;
  while (id <= kMaxActionId && used[id]) ++id;
  if (id > kMaxActionId) return 0;  // every id is named by a key

  // The explicit id does not raise sqlite_sequence past 255, so later calls keep reusing ids; the
  // delete drops the old text stored under it.
  const bool stored = Atomically([&] {
    return Write("DELETE FROM t_key_otherdata WHERE macro_value = ?", {id}) &&
           Write(
               "INSERT INTO t_key_otherdata(macro_value, macro_desc, param, type) "
               "VALUES (?, ?, ?, ?);",
               {id, macro_desc, param, type});
  });
  return stored ? id : 0;
}

bool ConfigDB::GetKeyOtherData(int macro_value, std::wstring* macro_desc, std::wstring* param, int* type) {
  ReadFirst("SELECT macro_desc, param, type FROM t_key_otherdata WHERE macro_value = ?", {macro_value},
            [&](SQLiteStatement& row) {
              *macro_desc = Utf8ToWide(row.GetText(0));
              *param = Utf8ToWide(row.GetText(1));
              *type = row.GetInt(2);
            });
  return true;
}
