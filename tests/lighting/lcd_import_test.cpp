// A GIF file made into a slot's frame pictures: the pictures, one delay each, and a damaged file
// keeping what came before the damage.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "common/strings.h"
#include "lighting/LcdImport.h"
#include "tests/platform/image/gif_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using lcd_import::DecodeGif;
using testing_support::TempDir;

TEST(LcdImportTest, AGifBecomesFramePicturesWithItsDelays) {
  TempDir dir;
  gif_maker::Gif animation;
  animation.width = 8, animation.height = 6;
  animation.globalMap = {0xFF0000, 0x0000FF};
  animation.images = {gif_maker::Filled(0, 0, 8, 6, 0), gif_maker::Filled(0, 0, 8, 6, 1)};
  animation.images[0].delay = 5;  // 50 ms
  animation.images[1].delay = 0;  // none given: 100 ms
  std::string gif = dir.Write("two.gif", gif_maker::Encode(animation));
  std::filesystem::create_directories(dir.path() + "slot");

  lcd_import::GifFrames frames = DecodeGif(Utf8ToWide(gif), dir.wpath() + L"slot/");
  EXPECT_EQ(frames.count, 2);
  EXPECT_EQ(frames.delaysMs, (std::vector<int>{50, 100}));
  EXPECT_FALSE(frames.damaged);
  QImage second(QString::fromStdString(dir.path() + "slot/1.png"));
  ASSERT_EQ(second.size(), QSize(240, 135));
  EXPECT_EQ(second.pixelColor(120, 67), QColor(0, 0, 255));

  std::string text = dir.Write("notes.gif", "just some text");
  frames = DecodeGif(Utf8ToWide(text), dir.wpath() + L"slot/");
  EXPECT_EQ(frames.count, 0);
  EXPECT_TRUE(frames.delaysMs.empty());

  // A file cut inside its second picture keeps the first and says it was damaged.
  std::string bytes = gif_maker::Encode(animation);
  std::string cut = dir.Write("cut.gif", bytes.substr(0, bytes.size() - 8));
  std::filesystem::create_directories(dir.path() + "cut");
  frames = DecodeGif(Utf8ToWide(cut), dir.wpath() + L"cut/");
  EXPECT_EQ(frames.count, 1);
  EXPECT_EQ(frames.delaysMs, (std::vector<int>{50}));
  EXPECT_TRUE(frames.damaged);
}

}  // namespace
