/*
 * Tests the language text look-up against files written into a temporary program folder.
 * GetLangText reads only the current language's .lan file and parses it by INI profile rules, in
 * several encodings and line endings. It parses a file once, reads it again after its modification
 * time moves on, refuses oversized files and survives broken ones. Further tests check the shipped
 * language files against each other and how ReadLanguageLcid and WriteLanguageLcid handle each
 * state of a settings store. The fixture tests share the global g_languageId, and each one leaves
 * it at 1033.
 */
#include "common/lang_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "common/folders.h"
#include "common/strings.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

using testing_support::TempDir;

namespace {

// Points the program folder at a temporary one and restores the language afterwards.
class LanguageFolder : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetAppDirOverride(dir_.path()); }
  // Clears the override and puts g_languageId back, since the tests change this global and later
  // tests expect 1033.
  void TearDown() override {
    platform::SetAppDirOverride("");
    g_languageId = 1033;
  }
  TempDir dir_;
};

// Starts from a non-empty text, so the expectations of an empty result prove that a miss
// overwrites the output. GetLangText must also return the pointer it was given.
std::wstring Text(int id, const std::wstring& section) {
  std::wstring out = L"unchanged";
  EXPECT_EQ(GetLangText(&out, id, section), &out);
  return out;
}

}  // namespace

TEST_F(LanguageFolder, LooksUpTheCurrentLanguageOnly) {
  dir_.Write("language/2052.lan", "[KB.DIALOG]\n150=\xE9\xBB\x98\xE8\xAE\xA4\xE9\x85\x8D\xE7\xBD\xAE\n");
  dir_.Write("language/1033.lan", "[KB.DIALOG]\n150=New Configuration\n151=Only in English\n");
  g_languageId = 2052;
  EXPECT_EQ(Text(150, L"KB.DIALOG"), L"\u9ed8\u8ba4\u914d\u7f6e");
  EXPECT_EQ(Text(151, L"KB.DIALOG"), L"");  // no fallback to another language
  g_languageId = 1033;
  EXPECT_EQ(Text(150, L"KB.DIALOG"), L"New Configuration");
  g_languageId = 1031;  // no such file
  EXPECT_EQ(Text(150, L"KB.DIALOG"), L"");
}

TEST_F(LanguageFolder, FollowsProfileFileRules) {
  const std::string longValue(300, 'v');
  dir_.Write("language/1033.lan",
             "; a comment=not a key\n"
             "[Main.Dialog]\r\n"
             "  7  =  padded text  \r\n"
             "8=\"quoted \"\n"
             "9='single'\n"
             "10=\"unbalanced\n"
             "no equals sign here\n"
             "11=first\n"
             "11=second\n"
             "12=" +
                 longValue +
                 "\n"
                 "[other]\n"
                 "7=other section\n"
                 "[MAIN.DIALOG]\n"
                 "13=second section of the same name\n");
  // Key and value are trimmed of surrounding spaces and the trailing CR, and the section is
  // matched regardless of case.
  EXPECT_EQ(Text(7, L"main.dialog"), L"padded text");
  // A matching pair of outer quotes, double or single, is stripped while the space inside is kept;
  // the lone opening quote of 10 stays.
  EXPECT_EQ(Text(8, L"MAIN.DIALOG"), L"quoted ");
  EXPECT_EQ(Text(9, L"MAIN.DIALOG"), L"single");
  EXPECT_EQ(Text(10, L"MAIN.DIALOG"), L"\"unbalanced");
  // For a duplicate key the first line wins.
  EXPECT_EQ(Text(11, L"MAIN.DIALOG"), L"first");
  // The 300-character value is cut to 259 characters.
  EXPECT_EQ(Text(12, L"MAIN.DIALOG").size(), 259u);
  EXPECT_EQ(Text(7, L"other"), L"other section");
  // A second section whose name differs only in case is searched as well, so 13 is found even
  // though the first [Main.Dialog] lacks it.
  EXPECT_EQ(Text(13, L"main.dialog"), L"second section of the same name");
  EXPECT_EQ(Text(7, L"missing"), L"");
}

TEST_F(LanguageFolder, ReadsEveryEncodingTheFilesComeIn) {
  // A UTF-8 byte order mark before the first section is skipped.
  dir_.Write("language/1033.lan", "\xEF\xBB\xBF[S]\n1=mark\n");
  EXPECT_EQ(Text(1, L"S"), L"mark");
  std::string utf16 = "\xFF\xFE";
  // Builds UTF-16 LE by putting a zero byte after each byte, so the single byte A9 becomes the
  // character U+00A9.
  for (char c : std::string("[S]\r\n2=wide \xA9\r\n")) utf16 += {c, '\0'};
  utf16 += std::string("\x3D\xD8\x00\xDE", 4);  // U+1F600 after the value line ends
  dir_.Write("language/1033.lan", utf16);
  EXPECT_EQ(Text(2, L"S"), L"wide \u00a9");
}

TEST_F(LanguageFolder, ReadsOldMacLineEndsAndBigEndianUtf16) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string bigEndian = "\xFE\xFF";
  // For big-endian the zero byte comes first.
  for (char c : std::string("[S]\r1=big \xA9\r2=two\n")) bigEndian += {'\0', c};
  std::string littleEndianCr = "\xFF\xFE";
  for (char c : std::string("[S]\r1=big \xA9\r2=two\r")) littleEndianCr += {c, '\0'};
  const Case cases[] = {
      {"CR only", "[S]\r1=big \xC2\xA9\r2=two\r"},
      {"mixed", "[S]\r\n1=big \xC2\xA9\r2=two\n"},
      {"UTF-16 BE", bigEndian},
      {"UTF-16 LE with CR", littleEndianCr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("language/1033.lan", c.bytes);
    // Each case moves the modification time a further hour ahead, case i by i + 1 hours (the third
    // by 3). Every rewrite then looks changed, even when the writes land in the same clock tick.
    std::filesystem::last_write_time(
        dir_.path() + "language/1033.lan",
        std::filesystem::file_time_type::clock::now() + std::chrono::hours(&c - cases + 1));
    EXPECT_EQ(Text(1, L"S"), L"big \u00a9");
    EXPECT_EQ(Text(2, L"S"), L"two");
  }
}

TEST_F(LanguageFolder, AFileIsParsedOnceAndReadAgainWhenItChanges) {
  // 300,000 lines: every look-up reading the file again would take minutes.
  std::string big = "[KB.DIALOG]\n";
  for (int i = 0; i < 300000; ++i) big += std::to_string(i) + "=t\n";
  const std::string path = dir_.Write("language/1033.lan", big);
  // 2000 look-ups must add exactly one to the parse counter.
  const IniReadCounts before = GetIniReadCounts();
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(Text(i, L"KB.DIALOG"), L"t");
  EXPECT_EQ(GetIniReadCounts().parses - before.parses, 1u);

  dir_.Write("language/1033.lan", "[KB.DIALOG]\n1=changed\n");
  // The rewrite gets a later modification time, so the earlier parse is no longer used.
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(Text(1, L"KB.DIALOG"), L"changed");
  dir_.Write("language/2052.lan", "[KB.DIALOG]\n1=other language\n");
  // Switching the language reads that language's file instead of the one already parsed.
  g_languageId = 2052;
  EXPECT_EQ(Text(1, L"KB.DIALOG"), L"other language");
}

TEST_F(LanguageFolder, AFileOverFourMebibytesIsRefused) {
  const std::string path = dir_.Write("language/1033.lan", "[S]\n1=kept out\n");
  std::filesystem::resize_file(path, kMaxIniFileBytes + 1);  // the rest reads as zero bytes
  EXPECT_EQ(Text(1, L"S"), L"");
  EXPECT_FALSE(ReadIniFile(Utf8ToWide(path)).has_value());
  // A file of exactly kMaxIniFileBytes is still read, so the limit is inclusive.
  std::filesystem::resize_file(path, kMaxIniFileBytes);
  EXPECT_TRUE(ReadIniFile(Utf8ToWide(path)).has_value()) << "the limit itself is allowed";
  std::filesystem::resize_file(path, 100u << 20);
  const IniReadCounts before = GetIniReadCounts();
  EXPECT_EQ(Text(1, L"S"), L"");
  // bytesRead staying the same shows that the size is checked before any byte of the 100 MiB file
  // is read.
  EXPECT_EQ(GetIniReadCounts().bytesRead, before.bytesRead) << "not read at all";
}

TEST_F(LanguageFolder, BrokenFilesGiveEmptyTextsAndNeverCrash) {
  // Each input must give back at most 259 characters without crashing: empty files, a lone byte
  // order mark, unclosed sections, keys without values, an embedded NUL, bad UTF-8 and 70,000 open
  // brackets.
  const std::string broken[] = {
      "",
      "\xFF\xFE",
      "\xFF\xFE[",
      "[S",
      "[S]\n1",
      "=\n[]\n=1\n",
      std::string("[S]\n1=a\0b\n", 10),
      "[S]\n1=\xC3(\xFF\n",
      std::string(70000, '['),
  };
  for (const std::string& bytes : broken) {
    dir_.Write("language/1033.lan", bytes);
    std::wstring text = Text(1, L"S");
    EXPECT_LE(text.size(), 259u);
  }
  dir_.Write("language/1033.lan", "[S]\n1=\xC3(ok\n");
  // The lead byte C3 followed by '(' is invalid UTF-8 and becomes U+FFFD, and the rest of the
  // value is kept.
  EXPECT_EQ(Text(1, L"S"), L"\uFFFD(ok");
}

// Checks the real program folder. No value may be empty and no file may define a (lower-cased
// section, key) pair twice. Every file must define exactly the pairs of 1033.lan.
TEST(ShippedLanguageFiles, DefineTheSameTextsInEveryLanguage) {
  const std::string folder = platform::AppDir() + "language/";
  std::map<std::string, std::set<std::pair<std::wstring, std::wstring>>> idsByFile;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".lan") continue;
    auto ini = ReadIniFile(Utf8ToWide(entry.path().string()));
    ASSERT_TRUE(ini) << entry.path();
    auto& ids = idsByFile[entry.path().filename().string()];
    for (const auto& section : ini->sections) {
      for (const auto& [key, value] : section.entries) {
        EXPECT_FALSE(value.empty()) << entry.path() << " [" << WideToUtf8(section.name) << "] "
                                    << WideToUtf8(key);
        // Sections are compared in lower case because look-ups ignore case, so [A] and [a]
        // defining the same key count as a duplicate.
        EXPECT_TRUE(ids.insert({AsciiLower(section.name), key}).second)
            << entry.path() << " defines " << WideToUtf8(key) << " twice in " << WideToUtf8(section.name);
      }
    }
  }
  ASSERT_TRUE(idsByFile.count("1033.lan"));
  ASSERT_TRUE(idsByFile.count("2052.lan"));
  for (const auto& [file, ids] : idsByFile) {
    for (const auto& id : ids)
      EXPECT_TRUE(idsByFile["1033.lan"].count(id)) << file << " has [" << WideToUtf8(id.first) << "] "
                                                   << WideToUtf8(id.second) << " that English lacks";
    for (const auto& id : idsByFile["1033.lan"])
      EXPECT_TRUE(ids.count(id)) << file << " lacks [" << WideToUtf8(id.first) << "] "
                                 << WideToUtf8(id.second);
  }
}

TEST(ShippedLanguageFiles, KeepTheDefaultProfileNameThatStoredRowsAreComparedWith) {
  const std::wstring folder = GetAppDir() + L"language/";
  EXPECT_EQ(ReadIniString(L"KB.DIALOG", L"150", folder + L"1033.lan"), L"New Configuration");
  EXPECT_EQ(ReadIniString(L"KB.DIALOG", L"150", folder + L"2052.lan"), L"\u9ed8\u8ba4\u914d\u7f6e");
}

// A missing, empty, non-numeric or unreadable value gives 0, while a key that can be neither
// opened nor created gives 2052.
TEST(LanguageLcid, CoversEveryStateOfTheStoredKey) {
  const std::wstring product = L"Varnel Keyboard";
  const std::string key = "SOFTWARE\\Varnel Keyboard";
  platform::MemorySettingsStore store;

  EXPECT_EQ(ReadLanguageLcid(product, store), 0);  // missing key is created
  EXPECT_EQ(store.createCalls, 1);
  EXPECT_TRUE(store.keys.count(key));
  EXPECT_EQ(ReadLanguageLcid(product, store), 0);  // key without a value

  WriteLanguageLcid(2052, product, store);
  EXPECT_EQ(store.keys[key]["LCID"], "2052");
  EXPECT_EQ(ReadLanguageLcid(product, store), 2052);

  store.keys[key]["LCID"] = "chinese";
  EXPECT_EQ(ReadLanguageLcid(product, store), 0);
  store.readFails = true;
  EXPECT_EQ(ReadLanguageLcid(product, store), 0);
  store.readFails = false;

  store.openFails = true;  // neither missing nor usable
  // The stored value is still the non-numeric text at this point, so this 2052 does not come from
  // it.
  EXPECT_EQ(ReadLanguageLcid(product, store), 2052);
  store.openFails = false;

  platform::MemorySettingsStore fresh;
  fresh.createFails = true;
  EXPECT_EQ(ReadLanguageLcid(product, fresh), 2052);
  WriteLanguageLcid(1033, product, fresh);  // never creates the key
  EXPECT_TRUE(fresh.keys.empty());
  EXPECT_EQ(fresh.writeCalls, 0);
}

// IniSettingsStore keeps the values in settings.ini, inside a folder named after the product under
// the given path.
TEST(LanguageLcid, PersistsInTheUsersConfigurationFolder) {
  TempDir config;
  platform::IniSettingsStore store(config.path());
  const std::wstring product = L"Varnel Keyboard";
  WriteLanguageLcid(2052, product, store);
  // Writing before the key exists creates nothing, so the following read finds no value and gives
  // 0; that read creates the file.
  EXPECT_FALSE(std::filesystem::exists(config.path() + "Varnel Keyboard"));
  EXPECT_EQ(ReadLanguageLcid(product, store), 0);
  ASSERT_TRUE(std::filesystem::exists(config.path() + "Varnel Keyboard/settings.ini"));
  WriteLanguageLcid(2052, product, store);
  EXPECT_EQ(ReadLanguageLcid(product, store), 2052);
  WriteLanguageLcid(1033, product, store);
  platform::IniSettingsStore reopened(config.path());
  EXPECT_EQ(ReadLanguageLcid(product, reopened), 1033);

  // With an empty path the key cannot be created, so the result is 2052, as with createFails
  // above.
  platform::IniSettingsStore homeless("");
  EXPECT_EQ(ReadLanguageLcid(product, homeless), 2052);
}
