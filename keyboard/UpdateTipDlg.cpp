/*
 * Shows a topmost update prompt. OnInitDialog lifts the dialog above other windows after the base
 * setup. InitUI builds the background, a close button, four text lines and OK and Cancel buttons,
 * placing them by rectangles measured from the client's right and bottom edges. Every title comes
 * from KbText by id, and when the UI language is kEnglish the texts get fixed font sizes.
 * OnMessage acts only on clicks and turns them into DoOK or DoCancel.
 */
#include "keyboard/UpdateTipDlg.h"

#include "keyboard/KeyboardText.h"
#include "zuvi/buttons.h"
#include "zuvi/static_controls.h"

namespace {

constexpr int kEnglish = 0x409;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kOrange = 0xFFFF5000;

}  // namespace

UpdateTipDlg::~UpdateTipDlg() = default;

int UpdateTipDlg::OnInitDialog() {
  MDialog::OnInitDialog();
  // HWND_TOPMOST keeps the prompt above ordinary windows. SWP_NOSIZE and SWP_NOMOVE keep the size
  // and position the base setup gave it, and SWP_SHOWWINDOW makes it visible.
  SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  return 1;
}

void UpdateTipDlg::InitUI(const RECT& client) {
  SetDefaultButtons(IdOk, IdClose);
  const int r = client.right;
  const int b = client.bottom;
  // Both helpers create the control and set its title and colour only when the cast to the
  // expected class succeeds. They return the control or null, which is why every later use checks
  // for null first.
  auto text = [this](int id, int textId, ARGB color, const RECT& rect) {
    auto* control = dynamic_cast<MText*>(CreateArea(L"MText", id, rect, nullptr, 1, 1));
    if (control) {
      control->SetTitle(KbText(textId));
      control->SetTextColor(color);
    }
    return control;
  };
  auto button = [this](int id, int textId, const wchar_t* image, const RECT& rect) {
    auto* control = dynamic_cast<MButton*>(CreateControl(L"MButton", id, rect, nullptr, 1, 1));
    if (control) {
      control->SetTitle(KbText(textId));
      control->SetImage(image, 4);
      control->SetTextColor(kWhite);
    }
    return control;
  };

  // The background is created with an empty rectangle, and this method gives it no other place.
  m_background = dynamic_cast<MPicture*>(CreateArea(L"MPicture", IdBackground, RECT{}, nullptr, 1, 1));
  if (m_background) m_background->SetImage(L"updatetips_bkg.png", 1);
  // The close button is a 20-pixel square 20 pixels in from the right edge: for r = 400 it spans x
  // 360..380 and y 12..32.
  m_close = dynamic_cast<CImageButton*>(
      CreateControl(L"CImageButton", IdClose, RECT{r - 40, 12, r - 20, 32}, nullptr, 1, 1));
  if (m_close) {
    m_close->SetImage(L"sysbtn_close.png", 4);
    m_close->SetTitle(L"\u00D7");  // shown while no skin picture ships
    m_close->SetAlignment(1);
    m_close->SetTextColor(kWhite);
    m_close->SetTooltip(KbText(kb_text::kClose));
  }
  m_text = text(IdText, 713, kOrange, RECT{50, 210, 125, 240});
  if (m_text) m_text->SetAlignment(1);
  m_headline = text(IdHeadline, 710, kWhite, RECT{20, 81, r - 5, 117});
  m_currentText = text(IdCurrentText, 711, kOrange, RECT{175, 151, r - 10, 201});
  m_newText = text(IdNewText, 712, kOrange, RECT{175, 200, r - 10, 250});
  // Each line breaks within its 50 pixels rather than running past the window's edge.
  for (MText* line : {m_currentText, m_newText})
    if (line) line->SetVAlignment(4);
  // OK is 100 wide and lies between 60 and 32 pixels above the bottom. Cancel is the same
  // rectangle shifted 105 to the right, so with r = 400 OK spans 180..280 and Cancel 285..385,
  // leaving 5 pixels between them.
  const RECT ok{r - 220, b - 60, r - 120, b - 32};
  m_ok = button(IdOk, 715, L"updatetips_btn_ok.png", ok);
  m_cancel = button(IdCancel, 716, L"updatetips_btn_cancel.png",
                    RECT{ok.left + 105, ok.top, ok.right + 105, ok.bottom});

  // Only the English UI sets these sizes; in other languages the controls keep the fonts they were
  // created with.
  if (g_languageId.load() == kEnglish) {
    if (m_text) m_text->SetFont(L"", 12);
    for (MText* line : {m_headline, m_currentText, m_newText})
      if (line) line->SetFont(L"", 15, true);
  }
}

LRESULT UpdateTipDlg::OnMessage(int id, int code, LPARAM, LPARAM) {
  // Every notification other than a click returns 0. Any click returns 1, even from a control that
  // is neither OK, Close nor Cancel.
  if (code != NOTIFY_CLICK) return 0;
  if (id == IdOk) DoOK();
  // The close button and Cancel both end the dialog through DoCancel.
  if (id == IdClose || id == IdCancel) DoCancel();
  return 1;
}
