// Qt's own texts (the buttons and labels of the file and folder dialogs, the message box) in the
// UI language, from the translations Qt ships (Debian's qt6-translations-l10n).
#pragma once

#include <string>

namespace platform {

// Puts Qt's texts into the language with Windows language id `lcid` (2052 Simplified Chinese,
// 1028 Traditional Chinese; anything else: Qt's own English), replacing the ones loaded before.
// False when that language's file could not be loaded (Qt then speaks English). UI thread, with
// the Qt application running.
bool ApplyQtTranslations(int lcid);

// The Qt locale name of `lcid` ("zh_CN"), empty for English and unknown ids.
std::string QtLocaleOfLanguage(int lcid);

}  // namespace platform
