// Timings of the store's hot paths on a store filled like a heavy user's, each against a raw sqlite3
// anchor doing the same work on the same file in the same run: the batch writes that run on the UI
// thread on a click against a raw loop of the same deletes and inserts in one transaction, the page
// loads against the same indexed query stepped by hand, and the reads of one page synchronisation.
// The store lives on disk beside the program (not a tmpfs), where a commit costs a flush as in the
// program's own working folder. Batch writes report items_per_second (saves per second);
// bench/check_storage_bench.py states the bounds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench/scratch_folder.h"
#include "common/strings.h"
#include "storage/config_db.h"

namespace {

// The fill below holds 20 effects and 20 modes of 108 keys each, 50 macros of 60 events and 8
// slots of 141 frames, all under profile 1.
constexpr int kKeys = 108;  // keys of an effect
constexpr int kEffects = 20;
constexpr int kMacros = 50;
constexpr int kMacroEvents = 60;
constexpr int kSlots = 8;
constexpr int kFrames = 141;
constexpr int kProfile = 1;

// Rows for every key of `parent`, with keycodes 4 to 111 for the 108 keys; the other values are
// the same in each row.
std::vector<CustomRgbRow> KeyRows(int parent) {
  std::vector<CustomRgbRow> rows;
  for (int key = 0; key < kKeys; ++key) rows.push_back({0, parent, key + 4, 0x00FF8000, 1, 1, 0});
  return rows;
}

// Sixty events for `macro`. The third value alternates 1 and 2, the fourth counts 0 to 59, the
// fifth cycles through 4 to 29, and each event gets its own text.
std::vector<MacroRecordRow> MacroEvents(int macro) {
  std::vector<MacroRecordRow> rows;
  for (int i = 0; i < kMacroEvents; ++i)
    rows.push_back({0, macro, 1 + i % 2, i, 4 + i % 26, L"Key down " + std::to_wstring(i)});
  return rows;
}

// 141 frames for `slot`, each with its own name, position and file name, and the same 40 in the
// fourth place.
std::vector<LedFrameRow> Frames(int slot) {
  std::vector<LedFrameRow> rows;
  for (int i = 0; i < kFrames; ++i)
    rows.push_back(
        {0, slot, L"frame" + std::to_wstring(i), 40, i, L"20261208120000" + std::to_wstring(i) + L".bin"});
  return rows;
}

// One filled store for the whole run; its folder is removed at exit.
struct HeavyStore {
  // Fills the store through its own calls, and only then opens the two raw connections on the same
  // file, so the anchors see the finished fill.
  HeavyStore() {
    std::filesystem::create_directories(folder + "db");
    // An unopened store leaves nothing to time, so the run stops here.
    if (!store.Open(Utf8ToWide(folder), L"", L"bench")) std::abort();
    // The profile's light rows must exist before GetLightData below can read mode 20.
    store.InitProfileLightData(kProfile);
    for (int i = 0; i < kEffects; ++i) {
      // Each pass overwrites `effect` and `mode`, so they end as the last of twenty, and the timed
      // saves rewrite one item among many rows of the same table.
      effect = store.NewCustomLight(kProfile, L"effect " + std::to_wstring(i));
      (void)store.SetCustomRgbList(KeyRows(effect));
      mode = store.NewCustomLightMode(kProfile, L"mode " + std::to_wstring(i));
      (void)store.SetCustomModeRgbList(KeyRows(mode));
    }
    LightDataRow light;
    // Mode 20 is also one of the twenty rows the page sync reads; its id carries the 108 key
    // colours written next.
    store.GetLightData(kProfile, 20, &light);
    lightId = light.light_id;
    for (int key = 0; key < kKeys; ++key) (void)store.SetKeyRgb({0, lightId, key + 4, 0x0000FF});
    for (int i = 0; i < kMacros; ++i) {
      macro = store.NewMacro(L"macro " + std::to_wstring(i));
      (void)store.SaveMacroRecords(MacroEvents(macro));
    }
    for (int i = 0; i < kSlots; ++i) {
      slot = store.NewLedLayer(kProfile, L"slot" + std::to_wstring(i));
      (void)store.SaveLedFrames(Frames(slot));
    }
    sqlite3_open_v2(store.dbPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(store.dbPath.c_str(), &rawWrite, SQLITE_OPEN_READWRITE, nullptr);
    // The store keeps its own connection to this file. With the timeout, a lock the store still
    // holds makes the anchor wait up to 5 seconds instead of failing with SQLITE_BUSY, which Must
    // would turn into an abort.
    sqlite3_busy_timeout(rawWrite, 5000);
  }
  // The raw connections are closed before the store's database.
  ~HeavyStore() {
    sqlite3_close_v2(rawWrite);
    sqlite3_close_v2(raw);
    store.db.Close();
  }

  const std::string& folder = bench_support::DiskScratchFolder();
  ConfigDB store;
  sqlite3* raw = nullptr;                                      // the load anchors'
  sqlite3* rawWrite = nullptr;                                 // the write anchors'
  int effect = 0, mode = 0, lightId = 0, macro = 0, slot = 0;  // the last of each
};

// Built on the first call, which each benchmark makes before its timed loop, so the fill is never
// timed; the static is destroyed at exit.
HeavyStore& Heavy() {
  static HeavyStore heavy;
  return heavy;
}

// Runs `write` on the filled store over and over; `write` gets the store and the rows made once.
template <class Make, class Write>
void RepeatWrite(benchmark::State& state, Make make, Write write) {
  HeavyStore& h = Heavy();
  // The rows are built once, outside the loop, so only the write is timed.
  const auto rows = make(h);
  for (auto _ : state) write(h, rows);
  // One save per iteration, so items_per_second reads as saves per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_ClearModeAndSaveAllKeys(benchmark::State& state) {
  // Each iteration clears every key row of the last mode and saves all 108 again; the && skips the
  // save when the delete fails.
  RepeatWrite(
      state, [](HeavyStore& h) { return KeyRows(h.mode); },
      [](HeavyStore& h, const auto& rows) {
        // As the custom light mode page stores an edit: both steps in one transaction.
        (void)h.store.Atomically(
            [&] { return h.store.DeleteCustomModeRgb(h.mode) && h.store.SetCustomModeRgbList(rows); });
      });
}
BENCHMARK(BM_ClearModeAndSaveAllKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetCustomRgbListAllKeys(benchmark::State& state) {
  // The list setter alone on the last effect, with no delete before it and no transaction around
  // it at this call.
  RepeatWrite(
      state, [](HeavyStore& h) { return KeyRows(h.effect); },
      [](HeavyStore& h, const auto& rows) { (void)h.store.SetCustomRgbList(rows); });
}
BENCHMARK(BM_SetCustomRgbListAllKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceMacroEvents(benchmark::State& state) {
  RepeatWrite(
      state, [](HeavyStore& h) { return MacroEvents(h.macro); },
      [](HeavyStore& h, const auto& rows) {
        // As the macro page saves: the events and the play options in one transaction.
        MacroDataRow macro;
        // Only the id is set; the macro's other fields keep their defaults.
        macro.macro_id = h.macro;
        (void)h.store.ReplaceMacroRecords(macro, rows);
      });
}
BENCHMARK(BM_ReplaceMacroEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceLedFrames(benchmark::State& state) {
  RepeatWrite(
      state, [](HeavyStore& h) { return Frames(h.slot); },
      [](HeavyStore& h, const auto& rows) { (void)h.store.ReplaceLedFrames(h.slot, rows); });
}
BENCHMARK(BM_ReplaceLedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The write anchors: a raw sqlite3 loop of `deleteSql` bound to each key of `deleteKeys`, then
// `insertSql` bound to each row, in one transaction on the store's file.
void Must(bool ok) {
  // Any SQLite call that does not return the expected code ends the run, so no anchor times a
  // half-done write.
  if (!ok) std::abort();
}
void BindValue(sqlite3_stmt* stmt, int column, int value) {
  Must(sqlite3_bind_int(stmt, column, value) == SQLITE_OK);
}
// The text is bound as UTF-8. SQLITE_TRANSIENT makes SQLite take its own copy, because `text` is
// gone when this returns.
void BindValue(sqlite3_stmt* stmt, int column, const std::wstring& value) {
  const std::string text = WideToUtf8(value);
  Must(sqlite3_bind_text(stmt, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
       SQLITE_OK);
}
// Binds the values in order to parameters 1, 2 and so on: Run(stmt, 7, 9) binds 7 to the first ?
// and 9 to the second. The step must finish without a result row, and the reset lets the next call
// reuse the statement with new bindings.
template <class... Values>
void Run(sqlite3_stmt* stmt, const Values&... values) {
  int column = 0;
  (BindValue(stmt, ++column, values), ...);
  Must(sqlite3_step(stmt) == SQLITE_DONE);
  sqlite3_reset(stmt);
}

template <class Rows, class DeleteEach, class InsertEach>
void RawWrite(benchmark::State& state, const Rows& rows, const char* deleteSql, DeleteEach deleteEach,
              const char* insertSql, InsertEach insertEach) {
  // Each iteration is one BEGIN to COMMIT, so there is one commit and its flush per save. Both
  // statements are prepared inside the loop, so their preparation is timed too, and they are
  // finalized before COMMIT.
  sqlite3* db = Heavy().rawWrite;
  for (auto _ : state) {
    Must(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* insert = nullptr;
    Must(sqlite3_prepare_v2(db, deleteSql, -1, &erase, nullptr) == SQLITE_OK);
    deleteEach(erase);
    Must(sqlite3_prepare_v2(db, insertSql, -1, &insert, nullptr) == SQLITE_OK);
    for (const auto& row : rows) insertEach(insert, row);
    sqlite3_finalize(erase);
    sqlite3_finalize(insert);
    Must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
  }
  state.SetItemsProcessed(state.iterations());
}

// `%s` takes the table name; the six columns are in InsertKey's binding order.
constexpr const char* kInsertKeySql =
    "INSERT INTO %s(customlight_id, keycode, rgbvalue, light_mode, colortype, light_type) "
    "VALUES (?, ?, ?, ?, ?, ?);";
void InsertKey(sqlite3_stmt* stmt, const CustomRgbRow& r) {
  Run(stmt, r.customlight_id, r.keycode, r.rgbvalue, r.light_mode, r.colortype, r.light_type);
}
// snprintf cuts a statement longer than 255 bytes; the two table names used here fit.
std::string KeySql(const char* table) {
  char sql[256];
  std::snprintf(sql, sizeof sql, kInsertKeySql, table);
  return sql;
}

void BM_ClearModeAndSaveAllKeysRaw(benchmark::State& state) {
  const HeavyStore& h = Heavy();
  // One DELETE of all the mode's keys, then 108 inserts. The string from KeySql lives to the end
  // of this full expression, so its c_str stays valid for the whole of RawWrite.
  RawWrite(
      state, KeyRows(h.mode), "DELETE FROM t_custommodergb_data WHERE customlight_id = ?",
      [&](sqlite3_stmt* stmt) { Run(stmt, h.mode); }, KeySql("t_custommodergb_data").c_str(), InsertKey);
}
BENCHMARK(BM_ClearModeAndSaveAllKeysRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetCustomRgbListAllKeysRaw(benchmark::State& state) {
  const HeavyStore& h = Heavy();
  // Kept as a named vector because the delete lambda walks it too: 108 deletes, one per key, then
  // 108 inserts.
  const std::vector<CustomRgbRow> rows = KeyRows(h.effect);
  RawWrite(
      state, rows, "DELETE FROM t_customrgb_data WHERE customlight_id = ? AND keycode = ?",
      [&](sqlite3_stmt* stmt) {
        for (const CustomRgbRow& row : rows) Run(stmt, row.customlight_id, row.keycode);
      },
      KeySql("t_customrgb_data").c_str(), InsertKey);
}
BENCHMARK(BM_SetCustomRgbListAllKeysRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceMacroEventsRaw(benchmark::State& state) {
  // One delete of the macro's events, then 60 inserts.
  const HeavyStore& h = Heavy();
  RawWrite(
      state, MacroEvents(h.macro), "DELETE FROM t_macrorecord WHERE macro_id = ?",
      [&](sqlite3_stmt* stmt) { Run(stmt, h.macro); },
      "INSERT INTO t_macrorecord(macro_id, type, record_index, desc, value) VALUES (?, ?, ?, ?, ?);",
      [](sqlite3_stmt* stmt, const MacroRecordRow& r) {
        Run(stmt, r.macro_id, r.type, r.record_index, r.desc, r.value);
      });
}
BENCHMARK(BM_ReplaceMacroEventsRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceLedFramesRaw(benchmark::State& state) {
  // One delete of the slot's frames, then 141 inserts.
  const HeavyStore& h = Heavy();
  RawWrite(
      state, Frames(h.slot), "DELETE FROM t_ledframe_data WHERE led_id = ?",
      [&](sqlite3_stmt* stmt) { Run(stmt, h.slot); },
      "INSERT INTO t_ledframe_data(led_id, name, delay_time, frame_index, file_name) VALUES (?, ?, ?, ?, ?);",
      [](sqlite3_stmt* stmt, const LedFrameRow& r) {
        Run(stmt, r.led_id, r.name, r.delay_time, r.frame_index, r.file_name);
      });
}
BENCHMARK(BM_ReplaceLedFramesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store's list getter against the least a caller could do without the indexes: prepare,
// bind, step through a scan of the table, read every column.
template <class Row>
void LoadThroughStore(benchmark::State& state, int (ConfigDB::*getter)(int, std::vector<Row*>&),
                      int (*parent)(HeavyStore&)) {
  // The same vector goes to every call, and its rows are freed once, after the loop; the getter's
  // return goes to DoNotOptimize so the call is kept.
  HeavyStore& h = Heavy();
  std::vector<Row*> rows;
  for (auto _ : state) benchmark::DoNotOptimize((h.store.*getter)(parent(h), rows));
  FreeRows(rows);
}

void LoadRaw(benchmark::State& state, const char* sql, int (*parent)(HeavyStore&)) {
  HeavyStore& h = Heavy();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    // Prepared in each iteration, so the anchor pays for parsing as well as for the scan.
    sqlite3_prepare_v2(h.raw, sql, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, parent(h));
    long sum = 0;
    // Every column is read and summed, text as its byte count plus its first byte, and the sum
    // goes to DoNotOptimize so the reads stay in the loop.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
          sum += sqlite3_column_bytes(stmt, i) + *sqlite3_column_text(stmt, i);
        else
          sum += sqlite3_column_int(stmt, i);
      }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
  }
}

// Plain functions to fit the int(*)(HeavyStore&) parameter; each returns the last item made in the
// fill.
int ModeOf(HeavyStore& h) { return h.mode; }
int MacroOf(HeavyStore& h) { return h.macro; }
int SlotOf(HeavyStore& h) { return h.slot; }

void BM_LoadModeKeys(benchmark::State& s) { LoadThroughStore(s, &ConfigDB::GetCustomModeRgbList, ModeOf); }
void BM_LoadModeKeysRaw(benchmark::State& s) {
  LoadRaw(s, "SELECT * FROM t_custommodergb_data WHERE customlight_id = ?", ModeOf);
}
void BM_LoadMacroEvents(benchmark::State& s) { LoadThroughStore(s, &ConfigDB::GetMacroRecords, MacroOf); }
void BM_LoadMacroEventsRaw(benchmark::State& s) {
  LoadRaw(s, "SELECT * FROM t_macrorecord WHERE macro_id = ? ORDER BY record_index ASC", MacroOf);
}
void BM_LoadLedFrames(benchmark::State& s) { LoadThroughStore(s, &ConfigDB::GetLedFrames, SlotOf); }
void BM_LoadLedFramesRaw(benchmark::State& s) {
  LoadRaw(s, "SELECT * FROM t_ledframe_data WHERE led_id = ? ORDER BY frame_index ASC", SlotOf);
}
// No UseRealTime on these, so they report CPU time.
BENCHMARK(BM_LoadModeKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadModeKeysRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMacroEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMacroEventsRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLedFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLedFramesRaw)->Unit(benchmark::kMicrosecond);

// Everything one page synchronisation reads.
void BM_PageSyncReads(benchmark::State& state) {
  HeavyStore& h = Heavy();
  // Fifteen setting names, each read once per iteration below.
  static const wchar_t* const kSettings[] = {
      L"gamemode",          L"disable_alttab",     L"disable_altf4",   L"disable_win",
      L"sleep_light",       L"keyboard_layout",    L"customlight_run", L"cur_customlightmode",
      L"fn_switchfunction", L"button_respondtime", L"default_color1",  L"default_color2",
      L"default_color3",    L"default_color4",     L"tab_item"};
  // Each vector is reused across iterations and freed once after the loop; `rgb` takes both the
  // effect's keys and the mode's keys.
  std::vector<KeyProfileRow*> profiles;
  std::vector<KeyDataRow*> keys;
  std::vector<MacroDataRow*> macros;
  std::vector<CustomLightRow*> effects;
  std::vector<CustomLightModeRow*> modes;
  std::vector<CustomRgbRow*> rgb;
  std::vector<MusicLayerRow*> layers;
  std::vector<LedLayerRow*> slots;
  std::vector<LedFrameRow*> frames;
  std::vector<KeyRgbRow*> keyColours;
  for (auto _ : state) {
    h.store.GetKeyProfiles(1, profiles);
    h.store.GetKeyProfiles(2, profiles);
    h.store.GetLayerKeyData(4, 0, keys);
    h.store.GetLayerKeyData(4, 1, keys);
    h.store.GetAllMacros(macros);
    h.store.GetCustomLights(kProfile, effects);
    h.store.GetCustomRgbList(h.effect, rgb);
    h.store.GetCustomLightModes(kProfile, modes);
    h.store.GetCustomModeRgbList(h.mode, rgb);
    h.store.GetMusicLayers(kProfile, layers);
    h.store.GetLedLayers(kProfile, slots);
    h.store.GetLedFrames(h.slot, frames);
    LightDataRow light;
    // All twenty light modes of the profile, one row each.
    for (int mode = 1; mode <= 20; ++mode) h.store.GetLightData(kProfile, mode, &light);
    h.store.GetKeyRgbList(h.lightId, keyColours);
    std::wstring value;
    for (const wchar_t* key : kSettings) h.store.GetConfigValue(kProfile, key, &value);
  }
  FreeRows(profiles);
  FreeRows(keys);
  FreeRows(macros);
  FreeRows(effects);
  FreeRows(modes);
  FreeRows(rgb);
  FreeRows(layers);
  FreeRows(slots);
  FreeRows(frames);
  FreeRows(keyColours);
}
BENCHMARK(BM_PageSyncReads)->Unit(benchmark::kMillisecond);

}  // namespace
