#include "lighting/LcdImport.h"

#include <algorithm>

#include "common/strings.h"
#include "device/LcdAnimation.h"
#include "platform/image/gif_file.h"

namespace lcd_import {

GifFrames DecodeGif(const std::wstring& gif, const std::wstring& folder) {
  platform::image::GifImport result =
      platform::image::ImportGif(WideToUtf8(gif), WideToUtf8(folder), LCD_WIDTH, LCD_HEIGHT);
  GifFrames frames;
  frames.delaysMs = std::move(result.delaysMs);
  // One delay per picture whatever the decoder gave, so the frame rows made from them line up.
  frames.delaysMs.resize(static_cast<size_t>(std::max(result.frames, 0)), 100);
  frames.count = static_cast<int>(frames.delaysMs.size());
  frames.damaged = result.damaged;
  return frames;
}

}  // namespace lcd_import
