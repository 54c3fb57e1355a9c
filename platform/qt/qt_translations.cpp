/*
 * Installs Qt's translations for the chosen language, keeping one translator in a function-local
 * static so each call removes the previous one before loading the next; ids with no Qt locale
 * leave Qt in English.
 */
#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

// The one translator that is installed; replaced on every change of language.
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

std::string QtLocaleOfLanguage(int lcid) {
  switch (lcid) {
    case 2052:
      return "zh_CN";
    case 1028:
      return "zh_TW";
    default:
      return {};
  }
}

bool ApplyQtTranslations(int lcid) {
  // With no application object nothing is removed or installed, and the earlier translator stays.
  if (!QCoreApplication::instance()) return false;
  std::unique_ptr<QTranslator>& installed = Installed();
  // Removing first means a failed load or an English choice leaves no texts of the old language
  // behind.
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const std::string locale = QtLocaleOfLanguage(lcid);
  if (locale.empty()) return true;
  auto translator = std::make_unique<QTranslator>();
  // "qt_<locale>" gathers the modules' files ("qtbase_<locale>" holds the dialogs' texts).
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The "qt_" file is tried first, and "qtbase_" only when it fails.
  if (!translator->load(QStringLiteral("qt_") + QString::fromStdString(locale), folder) &&
      !translator->load(QStringLiteral("qtbase_") + QString::fromStdString(locale), folder)) {
    std::fprintf(stderr, "Qt's texts for %s were not found in %s; its dialogs stay English\n", locale.c_str(),
                 folder.toLocal8Bit().constData());
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  // Ownership passes to the static only after installing; on failure the local translator is
  // destroyed here.
  installed = std::move(translator);
  return true;
}

}  // namespace platform
