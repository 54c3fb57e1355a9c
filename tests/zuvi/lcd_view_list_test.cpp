// The slot list: list by row and by led_id through every way rows change, and the one selection the
// list box and the slot list share.
#include "zuvi/lcd_view_list.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "tests/zuvi/recording_dialog.h"
#include "zuvi/testing/driver.h"

using zuvi_testing::Driver;

namespace {

constexpr int kSlots = 323;

class LcdViewListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreatePopup());
    list = dynamic_cast<LCDViewList*>(window.CreateControl(L"LCDViewList", kSlots, RECT{0, 0, 200, 180}));
    ASSERT_NE(list, nullptr);
  }

  Driver driver;
  RecordingDialog window;
  LCDViewList* list = nullptr;
};

}  // namespace

TEST_F(LcdViewListTest, SlotsAreFoundByRowAndByIdAndShareTheListBoxSelection) {
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->AddItem(L"a", L"a/0.png", 12, 7), 0);
  EXPECT_EQ(list->AddItem(L"b", L"", 0, 9), 1);
  EXPECT_EQ(list->AddItem(L"c", L"c/0.png", 3, 11), 2);
  EXPECT_TRUE(list->SetItemLEDIdSelect(9));
  QelListBox& asList = *list;
  EXPECT_EQ(asList.GetCurSel(), 1) << "the list box sees the slot list's selection";
  EXPECT_FALSE(list->SetItemLEDIdSelect(42));
  EXPECT_EQ(list->GetCurSel(), 1) << "an unknown id leaves the selection";

  // Rows removed through the list box keep every other row's slot.
  ASSERT_TRUE(asList.DeleteString(0));
  EXPECT_EQ(list->GetItemLEDId(0), 9);
  EXPECT_EQ(list->GetItemFolder(1), L"c");
  EXPECT_EQ(list->GetItemFrameSize(1), 3);
  EXPECT_EQ(list->GetCurSel(), 0);
  ASSERT_TRUE(list->SetFrameData(0, L"b/0.png", 5));
  EXPECT_EQ(list->GetItemPicture(0), L"b/0.png");
  EXPECT_EQ(list->GetItemFrameSize(0), 5);

  // Bad rows read empty and change nothing; a row without a slot has none.
  asList.AddString(L"plain");
  for (int row : {-1, 2, 3, 99}) {
    EXPECT_EQ(list->GetItemLEDId(row), 0) << row;
    EXPECT_EQ(list->GetItemFolder(row), L"") << row;
    EXPECT_EQ(list->GetItemFrameSize(row), 0) << row;
    EXPECT_FALSE(list->SetFrameData(row, L"x", 1)) << row;
  }

  // A click selects, then reports the click; a missing picture draws the stand-in.
  window.notifications.clear();
  ASSERT_TRUE(Driver::Select(window, kSlots, 1));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(list->GetItemLEDId(list->GetCurSel()), 11);
  ASSERT_FALSE(window.notifications.empty());
  EXPECT_EQ(window.notifications.back(), (Notification{kSlots, 2, 1}));
  QImage drawn(200, 180, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  list->Paint(painter, drawn.rect());
  EXPECT_EQ(QColor(drawn.pixel(20, 20)), QColor(0x30, 0x30, 0x30)) << "placeholder of a missing picture";
}
