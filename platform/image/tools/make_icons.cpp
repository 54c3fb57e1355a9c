// Writes the program's icon for the desktop's icon theme: <folder><N>x<N>/apps/kelvane.png for each
// size N given, from the pictures of the icon file. Each size is a whole multiple of one of them,
// enlarged pixel by pixel, so the drawing stays as sharp as it is. Usage:
// make_icons <icon file> <output folder> <size>...
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons <icon file> <output folder> <size>...\n");
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  std::vector<QImage> pictures;
  do {
    QImage picture = reader.read();
    if (!picture.isNull() && picture.width() == picture.height())
      pictures.push_back(picture.convertToFormat(QImage::Format_ARGB32));
  } while (reader.jumpToNextImage());
  if (pictures.empty()) {
    std::fprintf(stderr, "make_icons: no square picture in %s: %s\n", argv[1],
                 reader.errorString().toLocal8Bit().constData());
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // The largest picture that divides the size.
    const QImage* source = nullptr;
    for (const QImage& picture : pictures)
      if (size > 0 && size % picture.width() == 0 && (!source || picture.width() > source->width()))
        source = &picture;
    if (!source) {
      std::fprintf(stderr, "make_icons: %s has no picture whose size divides %d\n", argv[1], size);
      return 1;
    }
    const QString path = QString("%1/%2x%2/apps/").arg(folder).arg(size);
    if (!QDir().mkpath(path) || !source->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                     .save(path + "kelvane.png")) {
      std::fprintf(stderr, "make_icons: cannot write %skelvane.png\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
