// The shipped icon loads, and the main window and its dialogs draw. Set KELVANE_PICTURE_DIR to
// keep the pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <filesystem>

#include "platform/autostart.h"
#include "shell/main_sys_set_dlg.h"
#include "shell/software_update_dlg.h"
#include "tests/shell/main_dlg_support.h"

using main_dlg_testing::MainDlgTest;

namespace {

// With KELVANE_PICTURE_DIR set, the pictures go there, with a slash appended. Otherwise they go to
// the temporary folder, whose path is used as it stands, because the file names below are appended
// to it directly.
std::string PictureDir(const testing_support::TempDir& fallback) {
  const char* keep = std::getenv("KELVANE_PICTURE_DIR");
  return keep ? std::string(keep) + "/" : fallback.path();
}

}  // namespace

// Every image in the shipped icon must decode and be square. The sorted widths must be exactly
// {16, 32}, so a third size or a repeated size also fails.
TEST(ShippedIcon, HoldsA16And32PixelPicture) {
  QImageReader reader(
      QString::fromStdString(std::string(KELVANE_SOURCE_DIR) + "data/skins/default/Kelvane.ico"));
  std::vector<int> sizes;
  for (int i = 0; i < reader.imageCount(); ++i) {
    reader.jumpToImage(i);
    QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), image.height());
    sizes.push_back(image.width());
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
}

// Three windows are drawn to PNG files. The settings dialog is drawn with autostart enabled, so
// its box is in the checked state. The lightness at (250, 70) in the dialog must differ by more
// than 15 from (600, 100) in the main window. Each file must exceed 1000 bytes, which a blank or
// failed picture would not reach.
TEST_F(MainDlgTest, TheMainWindowAndItsDialogsRender) {
  testing_support::TempDir out;
  const std::string dir = PictureDir(out);
  WriteConfig(main_dlg_testing::kTwoKeyboards);
  Open();  // no keyboard: a keyboard window would cover the whole client area
  EXPECT_TRUE(main->RenderToPng(dir + "main_dlg.png"));

  platform::FakeAutostart autostart;
  autostart.enabled = true;
  platform::SetAutostart(&autostart);
  MainSysSetDlg settings;
  ASSERT_TRUE(settings.Create(nullptr, L"MainSysSetDlg", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 500, 300}));
  EXPECT_TRUE(settings.RenderToPng(dir + "main_sys_set_dlg.png"));
  settings.DestroyWindow();
  // The dialog's face stands apart from the main window it opens over.
  const QColor face = QImage(QString::fromStdString(dir + "main_sys_set_dlg.png")).pixelColor(250, 70);
  const QColor under = QImage(QString::fromStdString(dir + "main_dlg.png")).pixelColor(600, 100);
  EXPECT_GT(std::abs(face.lightness() - under.lightness()), 15);
  platform::SetAutostart(nullptr);

  SoftwareUpdateDlg update(L"1.2.0.0");
  // The update dialog is created under the title "CustomKeyDlg", the same title the settings tests
  // expect from it.
  ASSERT_TRUE(update.Create(nullptr, L"CustomKeyDlg", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 500, 230}));
  EXPECT_TRUE(update.RenderToPng(dir + "software_update_dlg.png"));
  update.DestroyWindow();
  for (const char* name : {"main_dlg.png", "main_sys_set_dlg.png", "software_update_dlg.png"})
    EXPECT_GT(std::filesystem::file_size(dir + name), 1000u) << name;
}

// The first picture is taken before any device is plugged, while the notice shows. After the plug
// and arrival, slot 1 is connected and the notice must be hidden. The slot's inner area is then
// compared between the two pictures. It is inset 10 pixels on the left, right and top and 40 from
// the bottom, and the slot's own background is sampled 2 pixels inside its corner.
TEST_F(MainDlgTest, TheSlotDrawsTheKeyboardConnectedOrNotAndTheNoticeShowsOnlyWithoutOne) {
  testing_support::TempDir out;
  const std::string dir = PictureDir(out);
  WriteConfig(main_dlg_testing::kTwoKeyboards);
  Open();
  ASSERT_TRUE(main->RenderToPng(dir + "main_dlg_absent.png"));
  EXPECT_TRUE(main->Notice()->IsVisible());
  Plug(0xB108);
  Inject(true, "hid#vid_7c3a&pid_b108&mi_02#hidraw3");
  ASSERT_EQ(main->Devices()[0].connected, 1);
  GoHome();
  ASSERT_TRUE(main->RenderToPng(dir + "main_dlg_connected.png"));
  EXPECT_FALSE(main->Notice()->IsVisible()) << "no request to connect a keyboard that is connected";

  // Slot 44 shows Alpha in both pictures: first away, then connected.
  const QImage absent(QString::fromStdString(dir + "main_dlg_absent.png"));
  const QImage connected(QString::fromStdString(dir + "main_dlg_connected.png"));
  const RECT slot = main->GetControl(MainDlg::IdSlot1)->GetRect();
  int differing = 0, drawn = 0;
  const QRgb back = absent.pixel(slot.left + 2, slot.top + 2);
  for (int y = slot.top + 10; y < slot.bottom - 40; ++y)
    for (int x = slot.left + 10; x < slot.right - 10; ++x) {
      differing += absent.pixel(x, y) != connected.pixel(x, y);
      drawn += absent.pixel(x, y) != back;
    }
  // For example, a 300 by 400 slot gives 280 × 350 = 98000 pixels. That needs more than 1960 drawn
  // while absent and more than 4900 differing.
  const int area = (slot.right - slot.left - 20) * (slot.bottom - slot.top - 50);
  EXPECT_GT(drawn, area / 50) << "a keyboard is drawn while it is away";
  EXPECT_GT(differing, area / 20) << "a connected keyboard looks different";
}
