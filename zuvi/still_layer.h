// The still parts of a key picture (its background, skin picture and key faces) drawn once over
// the pixels beneath the control and kept, so that a picture whose lights change on every pass
// copies them instead of stroking every key's outline again. The kept pixels are used only where
// they come out exactly as drawing would: the painter draws into an image at whole pixels, the
// still parts are the ones the layer was made for, and the pixels beneath the control are still
// the ones it was drawn over. Private to zuvi/; UI thread.
#pragma once

#include <QImage>
#include <QRect>
#include <functional>
#include <vector>

class QPainter;

namespace still_layer {

class Layer {
 public:
  // Places the still parts of `area` inside `drawn` (the part painted now): copies the kept layer
  // when it holds for `key` (whatever the still parts depend on) and for the pixels beneath, else,
  // when the whole area is painted now, draws them with `draw` onto a new layer and copies that.
  // False when neither can be done: then the caller draws everything itself.
  bool Place(QPainter& painter, const QRect& area, const QRect& drawn, const std::vector<double>& key,
             const std::function<void(QPainter&)>& draw);

 private:
  std::vector<double> key_;
  QImage beneath_;  // what lay under the control when the layer was drawn
  QImage layer_;    // the same with the still parts drawn over it
};

}  // namespace still_layer
