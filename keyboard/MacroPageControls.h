// Helpers the macro page's files share: small accessors over its controls (ids in MacroPageIds.h).
#pragma once

#include <string>

#include "keyboard/KeyboardDlg.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/MacroEvents.h"
#include "keyboard/MacroPageIds.h"
#include "keyboard/PageControls.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"
#include "zuvi/list_box.h"

namespace macro_page {

using ::KbText;

using page_controls::Check;
using page_controls::Checked;
using page_controls::EditText;
using page_controls::Enable;
using page_controls::SetEditText;
using page_controls::ShowCtl;

// The delay choice of the radios 249-251 (and the fixed delay of edit 252) into the window's
// m_delayMode and m_fixedDelay; measured delays when no radio is checked.
inline void ReadDelayChoice(KeyboardDlg& dlg) {
  dlg.m_delayMode = 1;
  dlg.m_fixedDelay = 10;
  if (Checked(dlg, kb_ids::kMacroDelayRecorded)) {
    dlg.m_delayMode = 1;
  } else if (Checked(dlg, kb_ids::kMacroDelayNone)) {
    dlg.m_delayMode = 2;
  } else if (Checked(dlg, kb_ids::kMacroDelayFixed)) {
    dlg.m_delayMode = 3;
    dlg.m_fixedDelay = macro_events::ParseDelay(EditText(dlg, kb_ids::kMacroFixedDelayEdit));
  }
}

}  // namespace macro_page
