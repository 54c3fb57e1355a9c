// The build installed as a person installs it: `cmake --install` into a scratch DESTDIR with the
// prefix /usr, the menu entry checked by desktop-file-validate, the installed program started by
// the entry's Exec path under a private Xvfb with a fresh home, "Start at login" ticked there;
// then the Debian package, which must hold the same files. Set KELVANE_XTEST_SHOTS to a folder to
// keep a picture of each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"
#include "tests/xtest/program.h"
#include "tests/xtest/x_desktop.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Result {
  int status = -1;
  std::string output;
};
// Runs a shell command (bounded by `timeout`), with its output and errors.
Result Shell(const std::string& command) {
  Result result;
  FILE* pipe = popen(("timeout 180 sh -c " + Quoted(command) + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// Every file and link below `root` (not the folders), relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory() || entry.is_symlink())
      files.insert(entry.path().lexically_relative(root).string());
  return files;
}

// The value of `key` in a desktop entry's text, or "" without it.
std::string EntryValue(const std::string& entry, const std::string& key) {
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return entry.substr(start, entry.find('\n', start) - start);
}

}  // namespace

TEST(Install, InstalledProgramRunsFromItsMenuEntryAndThePackageHoldsTheSameFiles) {
  testing_support::TempDir scratch;
  const std::string stage = scratch.path() + "stage/";
  const Result installed = Shell("DESTDIR=" + Quoted(stage) + " " + Quoted(KELVANE_CMAKE) + " --install " +
                                 Quoted(KELVANE_BINARY_DIR) + " --prefix /usr");
  ASSERT_EQ(installed.status, 0) << installed.output;

  // The programs with their data as the build lays them out beside the program, a link in bin/,
  // the menu entry with its icons, the udev rule.
  std::set<std::string> expected = {"usr/bin/kelvane",
                                    "usr/lib/kelvane/kelvane",
                                    "usr/lib/kelvane/halvorn",
                                    "usr/lib/kelvane/led/0.gif",
                                    "usr/lib/kelvane/skins/default/loading.gif",
                                    "usr/share/applications/kelvane.desktop",
                                    "usr/lib/udev/rules.d/70-kelvane.rules"};
  for (int size : {16, 32, 48, 64, 128, 256})
    expected.insert("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                    "/apps/kelvane.png");
  const std::string data = std::string(KELVANE_SOURCE_DIR) + "data";
  for (const std::string& file : FilesBelow(data))
    if (file.rfind("udev/", 0) != 0 && file.rfind("desktop/", 0) != 0)
      expected.insert("usr/lib/kelvane/" + file);
  EXPECT_EQ(FilesBelow(stage), expected);
  EXPECT_EQ(fs::read_symlink(stage + "usr/bin/kelvane"), "../lib/kelvane/kelvane");

  const std::string entryFile = stage + "usr/share/applications/kelvane.desktop";
  const Result validated = Shell("desktop-file-validate " + Quoted(entryFile));
  EXPECT_EQ(validated.status, 0) << validated.output;
  EXPECT_EQ(validated.output, "") << "the menu entry is not clean";
  const std::string entry = ReadFile(entryFile);
  EXPECT_EQ(EntryValue(entry, "Categories"), "Settings;HardwareSettings;");
  ASSERT_EQ(EntryValue(entry, "Exec"), "/usr/bin/kelvane");
  EXPECT_TRUE(fs::exists(stage + "usr/share/icons/hicolor/48x48/apps/" + EntryValue(entry, "Icon") + ".png"));

  // The installed program, started by the entry's Exec path, with a home of its own.
  testing_support::XvfbServer xvfb{"1280x800x24"};
  ASSERT_TRUE(xvfb.Running()) << xvfb.Error();
  xtest::Desktop desktop(xvfb.Display());
  ASSERT_TRUE(desktop.Ready()) << "no XTest on " << xvfb.Display();
  const std::string launcher = stage + "usr/bin/kelvane";
  xtest::Program program(xtest::Program::Installed{launcher});
  ASSERT_TRUE(program.Start(xvfb.Display()));
  std::optional<xtest::TopLevel> main = desktop.WaitShown("Varnel Keyboard", 60000);
  ASSERT_TRUE(main) << "the installed program's main window did not appear";
  desktop.Shot("installed-main");

  // "Start at login" in its settings: the entry written starts the installed program as the menu does.
  desktop.ClickIn(*main, 1200 - 115, 30);
  std::optional<xtest::TopLevel> settings = desktop.WaitShown("MainSysSetDlg");
  ASSERT_TRUE(settings) << "the settings dialog did not open";
  const std::string autostart = program.ConfigHome() + "autostart/varnel-keyboard.desktop";
  ASSERT_FALSE(fs::exists(autostart));
  desktop.ClickIn(*settings, 250 - 90, 105);
  ASSERT_TRUE(desktop.WaitUntil([&] { return fs::exists(autostart); }, 20000))
      << "no autostart entry written";
  desktop.Shot("installed-start-at-login");
  EXPECT_EQ(EntryValue(ReadFile(autostart), "Exec"), "\"" + launcher + "\"");
  EXPECT_EQ(Shell("desktop-file-validate " + Quoted(autostart)).output, "");
  program.WaitForExit(0);  // done with it: ended

  // The Debian package: dependencies found by dpkg-shlibdeps, the same files as installed.
  const std::string out = scratch.path() + "package/";
  const Result packed =
      Shell(Quoted(KELVANE_CPACK) + " -G DEB --config " +
            Quoted(std::string(KELVANE_BINARY_DIR) + "/CPackConfig.cmake") + " -B " + Quoted(out));
  ASSERT_EQ(packed.status, 0) << packed.output;
  std::string deb;
  for (const auto& file : fs::directory_iterator(out))
    if (file.path().extension() == ".deb") deb = file.path().string();
  ASSERT_FALSE(deb.empty()) << packed.output;
  const Result listed = Shell("dpkg-deb -c " + Quoted(deb));
  ASSERT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("./usr/bin/kelvane -> ../lib/kelvane/kelvane"), std::string::npos)
      << listed.output;
  const Result depends = Shell("dpkg-deb -f " + Quoted(deb) + " Depends");
  EXPECT_NE(depends.output.find("libqt6widgets6"), std::string::npos) << depends.output;
  const std::string unpacked = scratch.path() + "unpacked/";
  const Result extracted = Shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(unpacked));
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(FilesBelow(unpacked), expected);
  EXPECT_EQ(ReadFile(unpacked + "usr/share/applications/kelvane.desktop"), entry);
}
