// Key labels drawn whole inside their keys: a long word on a narrow key (the numpad Enter) shrinks,
// two words wrap, a word too wide even at the smallest size breaks between letters; nothing is cut.
#include "zuvi/key_label.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "zuvi/manager.h"

namespace {

// The rectangle of the pixels drawn on a transparent picture.
QRect Ink(const QImage& image) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST(KeyLabel, TheWholeLabelLiesInsideItsKey) {
  Manager::Startup();  // fonts need the application
  struct Case {
    QRectF box;
    const char* text;
    bool oneLine;
  };
  const Case cases[] = {
      {{20, 10, 34, 76}, "Enter", true},       // the numpad Enter, tall and narrow
      {{20, 10, 60, 34}, "Caps Lock", false},  // two words
      {{20, 10, 12, 76}, "Backspace", false},  // too wide at any size
  };
  for (const Case& c : cases) {
    QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    key_label::Fit fit;
    {
      QPainter painter(&image);
      painter.setPen(Qt::white);
      key_label::Paint(painter, c.box, QString::fromUtf8(c.text), 14, fit);
    }
    const QRect ink = Ink(image);
    EXPECT_FALSE(ink.isEmpty()) << c.text;
    EXPECT_TRUE(c.box.toAlignedRect().adjusted(-1, -1, 1, 1).contains(ink)) << c.text << " " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GE(fit.font.pixelSize(), 7) << c.text;
    // Not one letter is left out.
    if (c.oneLine) {
      EXPECT_GE(ink.width() + 2, QFontMetricsF(fit.font).horizontalAdvance(c.text)) << c.text;
    }
  }
}

}  // namespace
