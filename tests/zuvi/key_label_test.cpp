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
    EXPECT_TRUE(c.box.toAlignedRect().adjusted(-1, -1, 1, 1).contains(ink))
        << c.text << " " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GE(fit.font.pixelSize(), 7) << c.text;
    // Not one letter is left out.
    if (c.oneLine) {
      EXPECT_GE(ink.width() + 2, QFontMetricsF(fit.font).horizontalAdvance(c.text)) << c.text;
    }
  }
}

}  // namespace

namespace {

// A label drawn again from its kept lines looks exactly as Qt's own drawText draws it, on one
// line, wrapped, broken inside a word, spilling over a box too small for it and at positions
// between pixels.
TEST(KeyLabel, KeptLinesDrawExactlyAsDrawText) {
  Manager::Startup();
  struct Case {
    QRectF box;
    const char* text;
  };
  const Case cases[] = {
      {{20.5, 10.25, 34, 76}, "Enter"},
      {{20, 10.5, 60.5, 34}, "Caps Lock"},
      {{20, 10, 12, 76}, "Backspace"},
      {{3.5, 4, 40, 9}, "Scroll Lock\nPrt Sc"},
      {{10, 10, 90, 40}, "Ä Ü Ж 中文 é"},
      {{10, 10.25, 30, 29}, "Esc"},  // a line height that is no whole number of pixels
      {{10, 10.7, 30, 29.4}, "Esc"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    key_label::Fit fit;
    // The later passes draw from the kept lines, the last inside a widget's place in its window.
    for (int pass = 0; pass < 3; ++pass) {
      const QColor face = pass ? QColor(0x20, 0x80, 0xE0) : QColor(0x16, 0x18, 0x1C);
      const QPoint place = pass == 2 ? QPoint(310, 110) : QPoint();
      QImage kept(430, 210, QImage::Format_ARGB32_Premultiplied), expected = kept;
      kept.fill(face);
      expected.fill(face);
      {
        QPainter painter(&kept);
        painter.translate(place);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pass ? Qt::black : Qt::white);
        key_label::Paint(painter, c.box, text, 14, fit);
      }
      {
        QPainter painter(&expected);
        painter.translate(place);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pass ? Qt::black : Qt::white);
        painter.setFont(fit.font);
        painter.drawText(c.box, fit.flags, text);
      }
      EXPECT_EQ(kept, expected) << c.text << ", pass " << pass;
    }
  }
}

}  // namespace
