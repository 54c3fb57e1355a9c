/*
 * A 500 × 230 modal dialog that announces a newer version with a message, a progress bar, and
 * download and cancel buttons. Run creates, centres and runs the dialog modally, then destroys it.
 * InitUI builds the controls from KB.DIALOG texts, and UISize lays them out from the client width.
 * WM_DOWNLOAD_PROGRESS messages move the bar. Close and Cancel both end the modal loop through
 * DoCancel.
 */
#include "shell/software_update_dlg.h"

#include <algorithm>

#include "common/lang_text.h"
#include "common/strings.h"
#include "shell/device_config.h"
#include "shell/window_messages.h"
#include "zuvi/buttons.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"

namespace {

constexpr int kNewVersionText = 626;

// Looks the id up in the KB.DIALOG section of the language texts and returns what GetLangText
// leaves in the string.
std::wstring KbText(int id) {
  std::wstring text;
  GetLangText(&text, id, L"KB.DIALOG");
  return text;
}

}  // namespace

int SoftwareUpdateDlg::Run(HWND parent) {
  if (!Create(parent, L"CustomKeyDlg", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
              RECT{0, 0, 500, 230}))
    return 0;
  CenterWindow(parent);
  const int result = ShowModal(SW_SHOW);
  DestroyWindow();
  return result;
}

int SoftwareUpdateDlg::OnInitDialog() {
  MDialog::OnInitDialog();
  m_upgradeUrl = GetUpgradeUrl();
  return 1;
}

void SoftwareUpdateDlg::InitUI(const RECT&) {
  SetDefaultButtons(IdDownload, IdClose);
  auto* background = static_cast<CArea*>(CreateArea(L"CArea", IdBackground, RECT{}));
  background->SetTransparent(255, 0, 0x3F4447);
  auto* title = static_cast<MText*>(CreateArea(L"MText", IdTitle, RECT{}, KbText(620).c_str()));
  title->SetTextColor(0xFEE6E6E6);
  title->SetAlignment(1);
  auto* close = static_cast<MControlFont*>(CreateControl(L"CImageButton", IdClose, RECT{}, L"\u00D7"));
  close->SetAlignment(1);
  close->SetImage(L"sysbtn_close.png", 4);
  close->SetTooltip(KbText(2));
  // One sentence per language, the version in its place ("%s"); the text is not a format string.
  std::wstring message = KbText(kNewVersionText);
  // Only the first "%s" is replaced; a text without one is shown as it stands, without the
  // version.
  if (const size_t at = message.find(L"%s"); at != std::wstring::npos) message.replace(at, 2, m_newVersion);
  auto* text = static_cast<MText*>(CreateArea(L"MText", IdMessage, RECT{}, message.c_str()));
  text->SetTextColor(0xFEE6E6E6);
  text->SetAlignment(1);
  m_progress = static_cast<MProgress*>(CreateArea(L"MProgress", IdMessage, RECT{}));
  // Both buttons share one image, colour and alignment; only their ids and texts (623 and 625)
  // differ.
  for (auto [id, textId] : {std::pair{IdDownload, 623}, std::pair{IdCancel, 625}}) {
    auto* button = static_cast<MButton*>(CreateControl(L"MButton", id, RECT{}, KbText(textId).c_str()));
    button->SetImage(L"btn_apply.png", 4);
    button->SetTextColor(0xFEFFFFFF);
    button->SetAlignment(1);
  }
}

void SoftwareUpdateDlg::UISize(const RECT& client) {
  // With a 500-pixel width the centre is 250, so the buttons span 100–230 and 270–400, 40 pixels
  // apart.
  const int right = client.right, center = right / 2;
  GetControl(IdBackground)->SetRect(client);
  GetControl(IdTitle)->SetRect(RECT{center - 150, 12, center + 150, 42});
  GetControl(IdClose)->SetRect(RECT{right - 40, 12, right - 12, 40});
  GetControl(IdMessage)->SetRect(RECT{20, 65, right - 20, 100});
  if (m_progress) m_progress->SetRect(RECT{40, 115, right - 40, 127});
  GetControl(IdDownload)->SetRect(RECT{center - 150, 160, center - 20, 196});
  GetControl(IdCancel)->SetRect(RECT{center + 20, 160, center + 150, 196});
}

LRESULT SoftwareUpdateDlg::OnMessage(int id, int code, LPARAM, LPARAM) {
  if (code != NOTIFY_CLICK) return 0;
  // Cancel ends the dialog just like Close, but only a Close click is reported as handled.
  if (id == IdClose || id == IdCancel) DoCancel();
  return id == IdClose ? 1 : 0;
}

LRESULT SoftwareUpdateDlg::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DOWNLOAD_PROGRESS) {
    // The value is clamped to 100 and values below 1 are ignored; for example, 150 fills the bar
    // and 0 leaves it unchanged.
    if (lParam >= 1 && m_progress) m_progress->SetProgress(static_cast<int>(std::min<LPARAM>(lParam, 100)));
    return 1;
  }
  return MDialog::OnWindowMessage(message, wParam, lParam);
}
