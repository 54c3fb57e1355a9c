// LCDViewList: the list of the screen's animation slots, one row a slot, drawn as the slot's first
// picture with its frame count (a missing picture draws a placeholder).
//
// It stays a QelListBox: a row's data is the slot's led_id and the list box's selection is the
// selected slot, so code reading the list as a QelListBox sees the same slot. The slot of a row is
// found through its led_id, so rows added, inserted or deleted through the list box keep their slot
// (a row without a slot reads folder "", picture "" and 0 frames). A click selects the row, then
// reports as a list box does (1 when the selection changed, then 2).
//
// Every member may be called from any thread.
#pragma once

#include <map>
#include <string>

#include "zuvi/list_box.h"

class LCDViewList : public QelListBox {
 public:
  LCDViewList();

  // Appends a slot: its folder, the picture shown for it (its first frame), its frame count and its
  // led_id (the row's data). Returns the row.
  int AddItem(const std::wstring& folder, const std::wstring& picture, int frames, int ledId);
  // Selects the row of `ledId`; false, the selection unchanged, when no row has it.
  bool SetItemLEDIdSelect(int ledId);
  // The slot of row `index`; 0, "" and 0 out of range or for a row without a slot.
  int GetItemLEDId(int index) const;
  std::wstring GetItemFolder(int index) const;
  std::wstring GetItemPicture(int index) const;
  int GetItemFrameSize(int index) const;
  // Replaces the picture and the frame count of row `index`; false out of range or without a slot.
  bool SetFrameData(int index, const std::wstring& picture, int frames);

  void Paint(QPainter& painter, const QRect& area) override;

 private:
  struct Slot {
    std::wstring folder;
    std::wstring picture;
    int frames = 0;
  };
  // Row `index`'s slot, under lock_; null when it has none.
  const Slot* SlotOf(int index) const;

  std::map<int, Slot> slots_;  // by led_id
};
