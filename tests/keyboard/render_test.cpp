// Each page of the keyboard window rendered as the user sees it, headless. The pictures go to a
// temporary folder, or to $KELVANE_RENDER_DIR when it is set (to look at them).
#include <QImage>

#include "common/lang_text.h"
#include "frame_support.h"
#include "keyboard/LightPageIds.h"
#include "tests/support/paint_probe.h"
#include "zuvi/custom_light_mode.h"
#include "zuvi/keyboard_ctrl.h"
#include "zuvi/tab.h"

namespace kb_test {
namespace {

using testing_support::OnScreen;
using testing_support::PaintCounter;

// Selects every tab by position and lets it settle. It then renders the window to a PNG named
// after the tab's item ID and reads the file back to check that it is 1200 by 720.
TEST_F(FrameTest, EveryPageRendersToAPicture) {
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  // An unset or empty variable falls back to the fixture's folder; only the variable's value gets
  // "/" appended.
  const std::string folder = wanted && *wanted ? std::string(wanted) + "/" : app_.path();
  KeyboardDlg& dlg = OpenIdleWindow();
  main_.ShowWindow(SW_SHOW);
  auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
  for (int position = 0; position < tabs->GetItemCount(); ++position) {
    ASSERT_TRUE(zuvi_testing::Driver::Select(dlg, kb_ids::kTabs, position));
    zuvi_testing::Driver::RunFor(5);
    // Named by item ID rather than position, so a tab at position 0 with ID 3 writes
    // keyboard-tab3.png.
    const std::string file = folder + "keyboard-tab" + std::to_string(tabs->GetItemID(position)) + ".png";
    ASSERT_TRUE(dlg.RenderToPng(file)) << file;
    QImage picture(QString::fromStdString(file));
    EXPECT_EQ(picture.width(), 1200);
    EXPECT_EQ(picture.height(), 720);
  }
}

// The key assignment page in the Fn layer with assigned keys, a barred key and a picked key.
TEST_F(FrameTest, TheKeyAssignmentPageRendersItsAssignments) {
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  const std::string file =
      (wanted && *wanted ? std::string(wanted) + "/" : app_.path()) + "keyboard-keys-fn.png";
  KeyboardDlg& dlg = OpenIdleWindow();
  main_.ShowWindow(SW_SHOW);
  // Stores an assignment for each of the three keys in the Fn layer of the current key profile;
  // SetKeyData's result is ignored, so a failed write shows up only in the colour checks.
  for (int key : {0x29, 0x04, 0x16}) {
    KeyDataRow row;
    row.profile = dlg.m_keyProfileId.load();
    row.keyvalue = key;
    row.fnlayer = 1;
    row.macrotype = 6;
    row.macrovalue = 1;
    row.macrodesc = L"Play";
    (void)dlg.m_configDB.SetKeyData(row);
  }
  // Control 73 is the Fn layer button, so the view shows the rows just written.
  ASSERT_TRUE(zuvi_testing::Driver::Click(dlg, 73));
  // Key 0x2C, which has no stored row, becomes the picked key.
  dlg.GetKeyView(kb_ids::kKeyAssignView)->SetCurrentKey(0x2C);
  zuvi_testing::Driver::RunFor(5);
  ASSERT_TRUE(dlg.RenderToPng(file)) << file;
  const QImage picture(QString::fromStdString(file));
  KeyboardCtrl* view = dlg.GetKeyView(kb_ids::kKeyAssignView);
  // Samples 6 pixels up and left of a key's point; KeyPoint's result is dereferenced unchecked, so
  // every code passed must be on the view.
  auto colour = [&](int code) {
    const POINT at = *view->KeyPoint(code);
    return picture.pixel(at.x - 6, at.y - 6);
  };
  EXPECT_EQ(colour(0x29), colour(0x04)) << "assigned keys look alike";
  // 0x05 got no row, so its colour must differ from that of an assigned key.
  EXPECT_NE(colour(0x29), colour(0x05)) << "an assigned key stands out";
}

namespace {

// Same folder rule as the tests above, shared by the tests below.
std::string PictureFolder(const std::string& fallback) {
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  return wanted && *wanted ? std::string(wanted) + "/" : fallback;
}

// The colour inside a button's face, beside its caption.
QRgb Face(const QImage& picture, const MControl& button) {
  const RECT r = button.GetRect();
  // Five pixels in from the left edge at half height: a rectangle from top 100 to bottom 130 gives
  // y 115.
  return picture.pixel(r.left + 5, r.top + (r.bottom - r.top) / 2);
}

}  // namespace

TEST_F(FrameTest, TheButtonOfTheLayerOnShowIsDrawnPressed) {
  const std::string folder = PictureFolder(app_.path());
  KeyboardDlg& dlg = OpenIdleWindow();
  main_.ShowWindow(SW_SHOW);
  // The base layer is on show when the window opens, so this picture has button 72 drawn pressed.
  ASSERT_TRUE(dlg.RenderToPng(folder + "layer-base.png"));
  ASSERT_TRUE(zuvi_testing::Driver::Click(dlg, 73));
  zuvi_testing::Driver::RunFor(5);
  ASSERT_TRUE(dlg.RenderToPng(folder + "layer-fn.png"));
  const QImage base(QString::fromStdString(folder + "layer-base.png"));
  const QImage fn(QString::fromStdString(folder + "layer-fn.png"));
  const MControl& baseButton = *dlg.GetControl(72);
  const MControl& fnButton = *dlg.GetControl(73);
  EXPECT_NE(Face(base, baseButton), Face(base, fnButton)) << "the pressed one stands out";
  EXPECT_EQ(Face(base, baseButton), Face(fn, fnButton)) << "and the pressed look moves with the layer";
  EXPECT_EQ(Face(base, fnButton), Face(fn, baseButton));
}

TEST_F(FrameTest, NoChineseTabCaptionLeavesACharacterAloneOnALine) {
  const int saved = g_languageId.load();
  // Set before the window opens so the tab captions are made in that language, and restored once
  // the picture is on disk.
  g_languageId.store(2052);
  const std::string folder = PictureFolder(app_.path());
  KeyboardDlg& dlg = OpenIdleWindow();
  main_.ShowWindow(SW_SHOW);
  const std::string file = folder + "keyboard-tabs-2052.png";
  ASSERT_TRUE(dlg.RenderToPng(file));
  g_languageId.store(saved);
  const QImage picture(QString::fromStdString(file));
  auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
  for (int index = 1; index < tabs->GetItemCount(); ++index) {  // the first is selected
    if (tabs->GetItemText(index).size() < 2) continue;          // "宏" is one character by itself
    POINT middle{};
    ASSERT_TRUE(tabs->ItemPoint(index, &middle));
    // A 58-pixel square centred on the tab's point; a point at (200, 40) gives columns 171 to 228
    // and rows 11 to 68.
    const QRect cell(middle.x - 29, middle.y - 29, 58, 58);
    // The cell's top-left pixel stands for the background; ink is any pixel whose lightness
    // differs from it by more than 60.
    const int back = QColor(picture.pixel(cell.left(), cell.top())).lightness();
    auto ink = [&](int x, int y) { return std::abs(QColor(picture.pixel(x, y)).lightness() - back) > 60; };
    // The caption's lines: bands of rows with ink; a lone character is about as wide as tall.
    int bandTop = -1, left = cell.right(), right = cell.left();
    // Runs one row past the bottom without reading pixels, so a band still open at the last row is
    // closed and measured.
    for (int y = cell.top(); y <= cell.bottom() + 1; ++y) {
      bool any = false;
      for (int x = cell.left(); y <= cell.bottom() && x <= cell.right(); ++x)
        if (ink(x, y)) {
          any = true;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      if (any && bandTop < 0) bandTop = y;
      if (!any && bandTop >= 0) {
        const int height = y - bandTop;
        // Bands of 4 rows or fewer are skipped as too thin to be a line of text.
        if (height > 4) {
          // A band 14 rows high must be wider than 21 columns, since 14 * 3 / 2 is 21 in integer
          // arithmetic.
          EXPECT_GT(right - left + 1, height * 3 / 2) << "tab " << index << ": a line of one character";
        }
        bandTop = -1;
        // Extents reset to inverted values so the next band keeps its own min and max.
        left = cell.right();
        right = cell.left();
      }
    }
  }
}

// Switches tab and runs the loop for 20 so the page is built and laid out before use.
void ShowTabAndSettle(KeyboardDlg& dlg, int tab) {
  ShowTab(dlg, tab);
  zuvi_testing::Driver::RunFor(20);
}

// Keys drawn again one by one as their lights change leave the screen exactly as a drawing of the
// whole view would; setting the same lights again, or a still picture's next frame, draws nothing.
TEST_F(FrameTest, OnlyKeysWhoseLightChangedAreDrawnAgainAndNothingIsLeftBehind) {
  KeyboardDlg& dlg = OpenIdleWindow();
  main_.ShowWindow(SW_SHOW);
  ShowTabAndSettle(dlg, TabLighting);
  KeyboardCtrl* view = dlg.GetKeyView(kb_ids::kLightingView);
  std::vector<int> codes;
  for (const KeyItem& item : view->Items()) codes.push_back(item.code);
  std::vector<std::optional<std::uint32_t>> colours(codes.size());
  // Each round colours every third key, starting at round % 3, so after round 2 every key has a
  // colour and round 3 recolours the first third; key 0 gets 0x204060 in round 0 and 0x204060 * 4
  // = 0x810180 in round 3.
  for (std::uint32_t round = 0; round < 4; ++round) {
    for (size_t i = round % 3; i < codes.size(); i += 3)
      colours[i] = (0x204060u * (round + 1) + static_cast<std::uint32_t>(i) * 0x0A0703u) & 0xFFFFFF;
    view->SetItemColors(codes, colours);
    zuvi_testing::Driver::RunFor(20);
  }
  // The view as left by per-key redraws; a full redraw below must give the same pixels.
  const QImage drawnByParts = OnScreen(view->GetWidget());
  view->UpdateControl();
  zuvi_testing::Driver::RunFor(20);
  EXPECT_EQ(OnScreen(view->GetWidget()), drawnByParts);

  // Counts paints only from here on, so only the repeated colours below are measured.
  PaintCounter lighting(view->GetWidget());
  view->SetItemColors(codes, colours);
  zuvi_testing::Driver::RunFor(20);
  EXPECT_EQ(lighting.paints, 0) << "the same lights drew the view again";

  ShowTabAndSettle(dlg, TabSettings);
  CustomLightMode* settings = dlg.GetCustomLightView(kb_ids::kSettingsView);
  PaintCounter still(settings->GetWidget());
  // Nine frame times, 1000 to 57000 ms, 7000 apart; none of them may repaint the still settings
  // picture.
  for (std::int64_t ms = 1000; ms <= 60000; ms += 7000) settings->UpdateLightEffect(ms);
  zuvi_testing::Driver::RunFor(20);
  EXPECT_EQ(still.paints, 0) << "the settings picture's rainbow moved";
}

}  // namespace
}  // namespace kb_test
