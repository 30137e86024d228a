// giflib's own reader over GIF bytes in memory, for the tests that check a
// GIF by decoding it. Header only: linked into tests alone.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/MacTypes.h"

namespace platform::test {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using SlurpedGif = std::unique_ptr<GifFileType, GifCloser>;

// The whole file read with DGifSlurp; null when giflib refuses it.
inline SlurpedGif SlurpGif(const UInt8* bytes, size_t size) {
  struct Source {
    const UInt8* bytes;
    size_t size;
    size_t at;
  } source{bytes, size, 0};
  const auto read = [](GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    const size_t count = std::min(size_t(std::max(n, 0)), src->size - src->at);
    std::memcpy(out, src->bytes + src->at, count);
    src->at += count;
    return int(count);
  };
  int error = 0;
  SlurpedGif gif(DGifOpen(&source, read, &error));
  if (gif == nullptr || DGifSlurp(gif.get()) != GIF_OK) return nullptr;
  return gif;
}

}  // namespace platform::test
