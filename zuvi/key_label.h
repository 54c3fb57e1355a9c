// The label of a key in the key pictures, private to zuvi/: drawn whole inside its box and centred,
// broken into lines at spaces and made smaller as far as it needs (down to 7 pixels); a word wider
// than the box even then is broken between letters. Fitting measures the text at several sizes, so a
// picture keeps each key's fit and measures again only when the text or the box's size changes (a
// language change, a layout change, a resize). The fit keeps the label's lines laid out as well,
// so a key drawn again for a new colour writes its label's glyphs without laying the text out again;
// it comes out exactly as QPainter::drawText would draw it.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTextLayout;
class QPainter;
class QRectF;

namespace key_label {

struct Fit {
  QString text;
  QSizeF box;
  int largest = 0;
  QFont font;
  int flags = 0;
  // The lines at the fit's font in the box's width, and the height and width they take.
  std::shared_ptr<QTextLayout> lines;
  // The lines' glyphs, each run placed centred in a box at (0, 0), as drawing the lines places them.
  std::vector<QGlyphRun> runs;
  qreal height = 0;
  qreal width = 0;
  int dpiX = 0;  // the resolution of the device the lines were laid out for
  int dpiY = 0;
};

// Draws `text` in `box` with the painter's pen and font family, at `largest` pixels or smaller;
// `fit` is this key's kept fit, measured again when made for another text, box size or size.
void Paint(QPainter& painter, const QRectF& box, const QString& text, int largest, Fit& fit);

// What a key picture keeps between paints (UI thread): each key's label fit and text, and its
// keyboard picture, looked up once per file name rather than on every paint.
struct Kept {
  std::vector<Fit> labels;
  const QImage& Picture(const std::wstring& file);
  // Key `index`'s label text as Qt takes it, converted again only when it changed.
  QString Text(size_t index, const std::wstring& text);

 private:
  std::vector<std::pair<std::wstring, QString>> texts_;
  std::wstring pictureFile_;
  QImage picture_;
  bool looked_ = false;
};

}  // namespace key_label
