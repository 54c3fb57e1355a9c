// What a test sees of a widget's painting: the paint events it gets and what the screen shows of
// its window.
#pragma once

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testing_support {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  QWidget* widget_;
};

// What the screen shows of a widget's top-level window.
inline QImage OnScreen(QWidget* widget) {
  return QGuiApplication::primaryScreen()->grabWindow(widget->window()->winId()).toImage();
}

}  // namespace testing_support
