/*
 * Checks the XDG autostart support. These tests cover how a program path is turned into a desktop
 * Exec value, how XdgAutostart writes, detects and removes its one .desktop file under
 * XDG_CONFIG_HOME, how the swappable current implementation forwards to a fake, and when
 * ProgramToStart prefers the installation's link over the program itself. The fixture tests point
 * XDG_CONFIG_HOME at a fresh temporary folder, so no real configuration is touched.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

using testing_support::ReadFile;

// The error_code overload turns a missing or unreadable folder into an empty list instead of
// throwing. Sorting makes comparisons independent of directory order.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class AutostartTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so dir must come before the members built from
  // dir.path().
  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", dir.path() + "config"};
  std::string entry = dir.path() + "config/autostart/varnel-keyboard.desktop";
  platform::XdgAutostart autostart{"Varnel Keyboard"};
};

}  // namespace

TEST(AutostartExec, QuotesAndEscapesThePath) {
  struct Case {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/opt/kelvane/kelvane", "\"/opt/kelvane/kelvane\""}, {"/home/a b/kelvane", "\"/home/a b/kelvane\""},
      {"/x\"y/kelvane", "\"/x\\\\\"y/kelvane\""},           {"/x`y$z/kelvane", "\"/x\\\\`y\\\\$z/kelvane\""},
      {"/x\\y/kelvane", "\"/x\\\\\\\\y/kelvane\""},         {"/100%/kelvane", "\"/100%%/kelvane\""},
      {"/caf\xc3\xa9/kelvane", "\"/caf\xc3\xa9/kelvane\""},
  };
  for (const Case& c : cases) {
    auto exec = platform::DesktopExecValue(c.path);
    ASSERT_TRUE(exec) << c.path;
    EXPECT_EQ(*exec, c.exec) << c.path;
  }
  // Control characters, including one written as valid UTF-8, and byte sequences that are not
  // valid UTF-8 are refused outright rather than escaped.
  for (const std::string& bad : {std::string("/a\nb"), std::string("/a\tb"), std::string("/a\x7f"),
                                 std::string("/a\xc3"), std::string("/a\xff"), std::string("/a\xc2\x85"),
                                 std::string("/a\xed\xa0\x80"), std::string("/a\xc0\xaf")}) {
    EXPECT_FALSE(platform::DesktopExecValue(bad)) << bad;
  }
}

TEST_F(AutostartTest, EnableWritesExactlyOurEntryAndDisableRemovesOnlyIt) {
  EXPECT_FALSE(autostart.IsEnabled());
  EXPECT_TRUE(autostart.Disable()) << "nothing to remove is success";

  ASSERT_TRUE(autostart.Enable("/home/a b/100% \"$x\"/kelvane"));
  EXPECT_TRUE(autostart.IsEnabled());
  // The file name comes from "Varnel Keyboard", lowercased and joined with a hyphen, and the Name
  // line keeps it as given.
  EXPECT_EQ(ReadFile(entry),
            "[Desktop Entry]\nType=Application\nName=Varnel Keyboard\n"
            "Exec=\"/home/a b/100%% \\\\\"\\\\$x\\\\\"/kelvane\"\n");
  EXPECT_EQ(Listing(dir.path() + "config/autostart"), std::vector<std::string>{"varnel-keyboard.desktop"});

  ASSERT_TRUE(autostart.Enable("/opt/kelvane"));  // replaces the entry
  EXPECT_NE(ReadFile(entry).find("Exec=\"/opt/kelvane\"\n"), std::string::npos);

  dir.Write("config/autostart/other.desktop", "[Desktop Entry]\n");
  ASSERT_TRUE(autostart.Disable());
  EXPECT_FALSE(autostart.IsEnabled());
  EXPECT_EQ(Listing(dir.path() + "config/autostart"), std::vector<std::string>{"other.desktop"});
}

TEST_F(AutostartTest, RefusedPathWritesNothing) {
  EXPECT_FALSE(autostart.Enable("/a\nExec=/bin/evil"));
  EXPECT_FALSE(autostart.Enable("/a\xff"));
  EXPECT_FALSE(autostart.IsEnabled());
  // Validation happens before any folder is created, so even the config folder does not exist
  // afterwards.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "config"));
}

TEST_F(AutostartTest, FailedWriteLeavesItOffAndTouchesNothingElse) {
  dir.Write("config/autostart", "not a folder");
  EXPECT_FALSE(autostart.Enable("/opt/kelvane"));
  EXPECT_FALSE(autostart.IsEnabled());
  EXPECT_EQ(ReadFile(dir.path() + "config/autostart"), "not a folder");
  EXPECT_EQ(Listing(dir.path() + "config"), std::vector<std::string>{"autostart"});
  // With a file in the folder's place, Disable reports failure instead of the success it gives
  // when the entry is simply absent.
  EXPECT_FALSE(autostart.Disable());
}

TEST_F(AutostartTest, OnlyAReadableRegularFileCountsAsEnabled) {
  // A folder with the entry's name does not count as enabled.
  std::filesystem::create_directories(entry);  // a folder under our name
  EXPECT_FALSE(autostart.IsEnabled());
  std::filesystem::remove(entry);
  dir.Write("config/autostart/varnel-keyboard.desktop", "[Desktop Entry]\n");
  EXPECT_TRUE(autostart.IsEnabled());
  if (geteuid() != 0) {  // root reads everything
    chmod(entry.c_str(), 0);
    EXPECT_FALSE(autostart.IsEnabled());
  }
}

TEST(FakeAutostart, FollowsCallsAndFailsOnRequest) {
  platform::FakeAutostart fake;
  // The installed fake serves every CurrentAutostart call until the pointer is cleared; it is
  // reset before the checks.
  platform::SetAutostart(&fake);
  EXPECT_TRUE(platform::CurrentAutostart().Enable("/opt/kelvane"));
  EXPECT_TRUE(fake.enabled);
  fake.failDisable = true;
  EXPECT_FALSE(platform::CurrentAutostart().Disable());
  // A refused Disable leaves the fake enabled.
  EXPECT_TRUE(fake.IsEnabled());
  platform::SetAutostart(nullptr);
  EXPECT_EQ(fake.exePath, "/opt/kelvane");
  EXPECT_EQ(fake.enableCalls, 1);
  EXPECT_EQ(fake.disableCalls, 1);
}

TEST(ProgramToStart, TheInstallationsLinkOnlyWhereItLeadsToTheProgram) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string folder = dir.path() + "usr/lib/kelvane/";
  dir.Write("usr/lib/kelvane/kelvane", "program");
  dir.Write("usr/lib/other/kelvane", "another");
  // The link is relative to the folder and leads to usr/bin/kelvane; it is used only when it
  // exists and resolves to the folder's own program.
  const std::string link = "../../bin/kelvane";
  EXPECT_EQ(platform::ProgramToStart(folder, link), folder + "kelvane") << "no link: the program itself";
  fs::create_directories(dir.path() + "usr/bin");
  fs::create_symlink("../lib/other/kelvane", dir.path() + "usr/bin/kelvane");
  EXPECT_EQ(platform::ProgramToStart(folder, link), folder + "kelvane") << "a link to another program";
  fs::remove(dir.path() + "usr/bin/kelvane");
  fs::create_symlink("../lib/kelvane/kelvane", dir.path() + "usr/bin/kelvane");
  EXPECT_EQ(platform::ProgramToStart(folder, link), dir.path() + "usr/bin/kelvane");
}
