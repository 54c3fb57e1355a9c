#include "zuvi/key_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "zuvi/internal.h"

namespace key_label {

namespace {

constexpr int kSmallest = 7;

bool Fits(const QFont& font, const QRectF& box, int flags, const QString& text) {
  const QRectF needed = QFontMetricsF(font).boundingRect(box, flags, text);
  return needed.width() <= box.width() && needed.height() <= box.height();
}

// Lays the text out in lines as QPainter::drawText does for a box of `box`'s size with the fit's
// flags (word wrap or wrap anywhere, centred), in the painter's font as it stands for the painter's
// device, so that drawing the lines gives the same pixels.
void LayOut(Fit& fit, const QRectF& box, const QPainter& painter) {
  QString text = fit.text;
  for (QChar& c : text) {
    if (c == u'\r') c = u' ';
    if (c == u'\n') c = QChar::LineSeparator;
  }
  const QFont font = painter.font();
  auto layout = std::make_shared<QTextLayout>(text, font);
  QTextOption option;
  option.setTextDirection(painter.layoutDirection());
  option.setAlignment(Qt::AlignLeft);  // centred line by line below
  if (fit.flags & Qt::TextWrapAnywhere) option.setWrapMode(QTextOption::WrapAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  const qreal leading = QFontMetricsF(font).leading();
  qreal height = -leading, width = 0;
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max<qreal>(0, box.width()));
    height += leading;
    height = std::ceil(height);  // lines stand on whole pixels
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();  // not line.height(), which is rounded up
    width = std::max(width, line.naturalTextWidth());
  }
  layout->endLayout();
  fit.lines = std::move(layout);
  fit.height = height;
  fit.width = width;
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
    fit = Fit{text, box.size(), largest, font, flags, nullptr, {}, 0, 0, 0, 0};
  }
  // The lines are kept for one resolution (a picture taken of the window may have another). The
  // glyphs carry their font: the painter's is set only to lay them out.
  const QPaintDevice* device = painter.device();
  const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
  if (!fit.lines || fit.dpiX != dpiX || fit.dpiY != dpiY) {
    painter.setFont(fit.font);
    LayOut(fit, box, painter);
    fit.runs.clear();
    fit.dpiX = dpiX;
    fit.dpiY = dpiY;
  }
  if (text.isEmpty() || !fit.lines) return;
  const qreal top = (box.height() - fit.height) / 2;
  if (fit.runs.empty()) {
    for (int i = 0; i < fit.lines->lineCount(); ++i) {
      const QTextLine line = fit.lines->lineAt(i);
      const QPointF at((box.width() - line.horizontalAdvance()) / 2, top);
      for (QGlyphRun run : line.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions) position += at;
        run.setPositions(positions);
        fit.runs.push_back(std::move(run));
      }
    }
  }
  // Lines that spill over the box are cut at its edges.
  const bool clip =
      !box.contains(QRectF(box.x() + (box.width() - fit.width) / 2, box.y() + top, fit.width, fit.height));
  if (clip) {
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
  }
  for (const QGlyphRun& run : fit.runs) painter.drawGlyphRun(box.topLeft(), run);
  if (clip) painter.restore();
}

const QImage& Kept::Picture(const std::wstring& file) {
  if (!looked_ || file != pictureFile_) {
    picture_ = zuvi_internal::LoadSkinImage(file);
    pictureFile_ = file;
    looked_ = true;
  }
  return picture_;
}

QString Kept::Text(size_t index, const std::wstring& text) {
  if (texts_.size() <= index) texts_.resize(index + 1);
  auto& [source, converted] = texts_[index];
  if (source != text) {
    source = text;
    converted = zuvi_internal::ToQString(text);
  }
  return converted;
}

}  // namespace key_label
