// A GIF file made into the frame pictures of a screen slot. The screen page imports a user's file
// and the shipped default animation through here, then lists the slot and stores its frame rows.
#pragma once

#include <string>
#include <vector>

namespace lcd_import {

// What an import left in the slot's folder.
struct GifFrames {
  int count = 0;              // pictures "0.png" .. "<count - 1>.png", 240 x 135
  std::vector<int> delaysMs;  // one per picture
  bool damaged = false;       // the file broke off midway; the pictures before the damage were kept
};

// Decodes `gif` into `folder` (which must exist). A file that is no usable GIF gives no pictures.
// Safe on any thread: nothing is kept between imports.
GifFrames DecodeGif(const std::wstring& gif, const std::wstring& folder);

}  // namespace lcd_import
