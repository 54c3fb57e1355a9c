#include "zuvi/key_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "zuvi/internal.h"

namespace key_label {

namespace {

constexpr int kSmallest = 7;

bool Fits(const QFont& font, const QRectF& box, int flags, const QString& text) {
  const QRectF needed = QFontMetricsF(font).boundingRect(box, flags, text);
  return needed.width() <= box.width() && needed.height() <= box.height();
}

}  // namespace

void Paint(QPainter& painter, const QRectF& box, const QString& text, int largest, Fit& fit) {
  if (fit.text != text || fit.box != box.size() || fit.largest != largest) {
    QFont font = painter.font();
    int flags = Qt::AlignCenter | Qt::TextWordWrap;
    int size = std::max(largest, kSmallest);
    for (;; --size) {
      font.setPixelSize(size);
      if (size == kSmallest || Fits(font, box, flags, text)) break;
    }
    // Even the smallest size leaves a word too wide: it breaks between letters rather than lose
    // its end.
    if (!Fits(font, box, flags, text)) flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    fit = Fit{text, box.size(), largest, font, flags};
  }
  painter.setFont(fit.font);
  painter.drawText(box, fit.flags, text);
}

const QImage& Kept::Picture(const std::wstring& file) {
  if (!looked_ || file != pictureFile_) {
    picture_ = zuvi_internal::LoadSkinImage(file);
    pictureFile_ = file;
    looked_ = true;
  }
  return picture_;
}

}  // namespace key_label
