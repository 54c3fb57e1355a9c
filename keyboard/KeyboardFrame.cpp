// The keyboard window's frame: background, logo, page caption, the window buttons, the tab column
// and the page containers; the page builders and layouts run inside it.
#include "keyboard/KeyboardFrame.h"

#include <algorithm>

#include "keyboard/KeyboardText.h"
#include "keyboard/PageControls.h"
#include "zuvi/static_controls.h"
#include "zuvi/tab.h"

using namespace kb_ids;

namespace kb_frame {

namespace {

using namespace kb_ids;

// Describes the window's own controls in creation order. InitUI reads the fields as id, class,
// area flag, image, image-state count, tooltip text id, caption text id, visible flag and glyph; a
// zero text id or a null pointer skips that step. The MTabLayout page containers come before
// kTabs, so they already exist when InitUI inserts tab items with GetControl(item.container). Only
// the key-assignment container starts visible.
constexpr FrameControl kFrame[] = {
    {kBackground, L"MPicture", true, L"keyboard_bkg.png", 1, 0, 0, true},
    {kLogo, L"MPicture", true, L"logo//logo_kb.png", 1, 0, 0, true},
    {kPageIcon, L"MPicture", true, L"icon//icon_keyboard.png", 1, 0, 0, true},
    {kClose, L"CImageButton", false, L"sysbtn_close.png", 4, 2, 0, true, L"\u00D7"},
    {kMaximize, L"CImageButton", false, L"sysbtn_maximize.png", 4, 4, 0, true, L"\u25A1"},
    {kMinimize, L"CImageButton", false, L"sysbtn_min.png", 4, 3, 0, true, L"\u2212"},
    {kCaptionKeyAssign, L"MText", true, nullptr, 1, 0, 20, false},
    {kCaptionMacro, L"MText", true, nullptr, 1, 0, 21, false},
    {kCaptionLighting, L"MText", true, nullptr, 1, 0, 22, false},
    {kCaptionMusic, L"MText", true, nullptr, 1, 0, 665, false},
    {kLightPageButton1, L"CImageButton", false, L"sysbtn_min.png", 4, 23, 0, false},
    {kLightPageButton2, L"CImageButton", false, L"sysbtn_min.png", 4, 24, 0, false},
    {kCaptionCustomLight, L"MText", true, nullptr, 1, 0, 25, false},
    {kCaptionSettings, L"MText", true, nullptr, 1, 0, 26, false},
    {kCaptionCustomLightMode, L"MText", true, nullptr, 1, 0, 33, false},
    {kCaptionScreen, L"MText", true, nullptr, 1, 0, 35, false},
    {kHome, L"CImageButton", false, L"icon//tab_home.png", 4, 27, 0, true, L"\u2302"},
    {kPageKeyAssign, L"MTabLayout", false, nullptr, 1, 0, 0, true},
    {kPageLighting, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageCustomLightMode, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageCustomLight, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageMacro, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageMusic, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageSettings, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kPageScreen, L"MTabLayout", false, nullptr, 1, 0, 0, false},
    {kTabs, L"MTabCtrl", false, nullptr, 1, 0, 0, true},
};

// Tab items in insertion order. A null gate means the item is inserted on every keyboard;
// otherwise the named KeyboardDlg flag must be nonzero. Settings comes last with a null gate, so
// it is always the last item, the one UISize pins to the foot of the column.
constexpr TabItem kTabItems[] = {
    {TabKeyAssign, 28, L"icon\\tab_customkey.png", kPageKeyAssign, nullptr},
    {TabMacro, 29, L"icon\\tab_macro.png", kPageMacro, &KeyboardDlg::m_hasMacro},
    {TabLighting, 30, L"icon\\tab_light.png", kPageLighting, &KeyboardDlg::m_hasLighting},
    {TabScreen, 35, L"icon\\tab_lcd.png", kPageScreen, nullptr},
    {TabCustomLightMode, 33, L"icon\\tab_customlightmode.png", kPageCustomLightMode,
     &KeyboardDlg::m_hasCustomLightMode},
    {TabCustomLight, 31, L"icon\\tab_customlight.png", kPageCustomLight, &KeyboardDlg::m_hasCustomLight},
    {TabMusic, 665, L"icon\\tab_music.png", kPageMusic, &KeyboardDlg::m_hasMusic},
    {TabSettings, 32, L"icon\\tab_config.png", kPageSettings, nullptr},
};

// The eight MTabLayout containers from kFrame, which UISize gives one shared content rectangle.
constexpr int kContainers[] = {kPageKeyAssign, kPageLighting, kPageCustomLightMode, kPageCustomLight,
                               kPageMacro,     kPageSettings, kPageMusic,           kPageScreen};

}  // namespace

// The tables have static storage, so the returned spans stay valid for the whole run.
std::span<const FrameControl> FrameControls() { return kFrame; }
std::span<const TabItem> TabItems() { return kTabItems; }
std::span<const int> PageContainers() { return kContainers; }

}  // namespace kb_frame

using page_controls::Box;

void KeyboardDlg::InitUI(const RECT& client) {
  using namespace kb_frame;
  for (const FrameControl& f : FrameControls()) {
    const int visible = f.visible ? 1 : 0;
    // Every control is created with an empty rectangle and no parent; the UISize call at the end
    // gives the positions.
    MControl* control = f.area ? CreateArea(f.className, f.id, RECT{}, nullptr, visible, 1)
                               : CreateControl(f.className, f.id, RECT{}, nullptr, visible, 1);
    // A control that could not be created is skipped, and the loop goes on with the next entry.
    if (!control) continue;
    if (f.image) control->SetImage(f.image, f.imageStates);
    if (f.tooltip) control->SetTooltip(KbText(f.tooltip));
    // Glyphs and captions are applied only to controls that cast to MControlFont; others keep just
    // their image and tooltip.
    if (f.glyph)
      if (auto* button = dynamic_cast<MControlFont*>(control)) {
        button->SetTitle(f.glyph);
        button->SetAlignment(1);
      }
    if (f.text)
      if (auto* text = dynamic_cast<MControlFont*>(control)) {
        text->SetTitle(KbText(f.text));
        text->SetTextColor(kCaptionColor);
      }
  }

  if (auto* tabs = GetControlAs<MTabCtrl>(kb_ids::kTabs)) {
    tabs->SetTextColor(kTabTextColor);
    tabs->SetPadding(0, 60, 0, 240);
    // Each inserted item is tied to its page container. Example: with m_hasMacro zero the macro
    // item is not inserted, while kPageMacro still exists and stays hidden.
    for (const TabItem& item : TabItems())
      if (!item.gate || this->*item.gate)
        tabs->InsertItem(item.id, KbText(item.text), item.icon, GetControl(item.container), 4, 0);
    tabs->SetItemWidth(60, 60, 1);
    tabs->SetItemHeight(60, 60, 1);
  }

  // The page builders run after the tab column and the containers exist. The key-assignment,
  // lighting, LCD and settings pages are built on every keyboard.
  CreateKeyAssignPage();
  if (m_hasMacro) CreateMacroPage();
  CreateLightPage();  // built whether or not the lighting tab exists
  if (m_hasCustomLightMode) CreateCustomLightModePage();
  if (m_hasCustomLight) CreateCustomLightPage();
  if (m_hasMusic) CreateMusicPage();
  CreateLcdPage();
  CreateSettingsPage();

  // Lays out at once, since every control still has an empty rectangle.
  UISize(client);
}

void KeyboardDlg::UISize(const RECT& client) {
  using namespace kb_ids;
  MControl* background = GetControl(kBackground);
  if (!background) return;  // nothing is built yet
  const int r = client.right;
  const int b = client.bottom;
  background->SetRect(client);
  if (MControl* c = GetControl(kLogo)) c->SetRect(RECT{10, 13, 77, 39});
  // The window buttons hang from the right edge. With r = 1000 the close button spans x 960 to 980
  // and the minimise button 925 to 945.
  if (MControl* c = GetControl(kClose)) c->SetRect(Box(r - 40, 15, r - 20, 35));
  if (MControl* c = GetControl(kMinimize)) c->SetRect(Box(r - 75, 15, r - 55, 35));
  // All captions share one rectangle, so whichever one is shown sits in the same place.
  for (int id : {kCaptionKeyAssign, kCaptionMacro, kCaptionLighting, kCaptionCustomLight, kCaptionMusic,
                 kCaptionSettings, kCaptionCustomLightMode, kCaptionScreen})
    if (MControl* c = GetControl(id)) c->SetRect(RECT{80, 15, 240, 45});
  // The page icon sits right of the captions; the lighting page buttons and the maximise button
  // keep their empty rectangles.
  if (MControl* c = GetControl(kPageIcon)) c->SetRect(RECT{310, 20, 330, 40});

  // The layouts follow the same flags as the builders, except lighting, which is laid out only
  // when m_hasLighting is set even though its page is always built.
  LayoutKeyAssignPage(client);
  if (m_hasMacro) LayoutMacroPage(client);
  if (m_hasLighting) LayoutLightPage(client);
  if (m_hasCustomLightMode) LayoutCustomLightModePage(client);
  if (m_hasCustomLight) LayoutCustomLightPage(client);
  if (m_hasMusic) LayoutMusicPage(client);
  LayoutLcdPage(client);
  LayoutSettingsPage(client);

  if (MControl* c = GetControl(kHome)) c->SetRect(RECT{13, 62, 49, 98});
  if (auto* tabs = GetControlAs<MTabCtrl>(kTabs)) {
    // The tab column runs from y 110 down to 10 pixels above the client bottom, left of the page
    // area.
    tabs->SetRect(Box(1, 110, 61, b - 10));
    // The settings item, the last one, is pinned to the foot of the column.
    const int count = tabs->GetItemCount();
    // The last item's rectangle is edited in place, and UpdateControl applies the change. Example:
    // b = 700 gives foot 690, top 610 and bottom 670. With no items, nothing is pinned.
    if (TabItemInfo* last = count > 0 ? tabs->GetItemInfo(count - 1) : nullptr) {
      const int foot = b - 10;
      last->rect.top = foot - 80;
      last->rect.bottom = std::max(last->rect.top, foot - 20);
      tabs->UpdateControl();
    }
  }
  // Each page container gets the area right of the tab column. With r = 1000 and b = 700 that is x
  // 65 to 999 and y 50 to 699.
  for (int id : kb_frame::PageContainers())
    if (MControl* c = GetControl(id)) c->SetRect(Box(65, 50, r - 1, b - 1));
}

// Returns null when creation fails or the created control is not a KeyboardCtrl; page is passed as
// the new control's parent.
KeyboardCtrl* KeyboardDlg::AddKeyView(int id, MControl* page) {
  return dynamic_cast<KeyboardCtrl*>(CreateControl(L"KeyboardCtrl", id, RECT{}, nullptr, 1, 1, page));
}

CustomLightMode* KeyboardDlg::AddCustomLightView(int id, MControl* page) {
  auto* view =
      dynamic_cast<CustomLightMode*>(CreateControl(L"CustomLightMode", id, RECT{}, nullptr, 1, 1, page));
  if (!view) return nullptr;
  view->SetKeyboardType(2);
  // The clock reports the dialog's PacingClock as a whole number of milliseconds. The lambda holds
  // this, so it reads the dialog's clock each time the view calls it.
  view->SetClock(
      [this] { return static_cast<std::int64_t>(PacingClock().now() / std::chrono::milliseconds(1)); });
  return view;
}
