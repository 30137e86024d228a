// Damaged copies of a sound file image, for the tests that feed every reader
// of stored bytes with broken input: each copy is made from (seed, number)
// alone, so a failure names the copy that shows it and runs again the same.
//
// The damage is of the kinds a disk, a cut write or a hostile file leaves:
// flipped bits, a cut end, a run of garbage, and a length or count word set
// to 0, -1 or something huge. Bit flips and words go mostly where the image
// holds something (16-byte stretches not all zero), since damage to unused
// space says little about a reader; the length words the caller names (a
// format's counts and sizes) are tried first and most.
#pragma once

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::damage {

// A count or length word of a format: where it sits and how wide it is.
struct LengthWord {
  std::size_t offset = 0;
  int width = 4;  // 1, 2, 4 or 8 bytes
};

class InputDamager {
 public:
  InputDamager(std::vector<UInt8> sound, std::vector<LengthWord> words, UInt32 seed,
               bool littleEndian = false)
      : sound_(std::move(sound)), words_(std::move(words)), seed_(seed), little_(littleEndian) {
    for (std::size_t at = 0; at < sound_.size(); at += 16) {
      const std::size_t end = std::min(sound_.size(), at + 16);
      for (std::size_t i = at; i < end; ++i)
        if (sound_[i]) {
          live_.push_back(at);
          break;
        }
    }
    if (live_.empty()) live_.push_back(0);
  }

  const std::vector<UInt8>& Sound() const { return sound_; }

  // Copy n; *what says what was done to it.
  std::vector<UInt8> Make(UInt32 n, std::string* what) const {
    std::mt19937 rng(seed_ * 2654435761u + n);
    std::vector<UInt8> b = sound_;
    what->clear();
    if (b.empty()) return b;
    // Most copies get one damage; some get two or three, so that a check
    // that only one of several fields fails does not hide the others.
    const int damages = (n % 7 == 6) ? 2 + int(rng() % 2) : 1;
    for (int d = 0; d < damages; ++d) {
      if (!what->empty()) *what += ", then ";
      switch ((n + UInt32(d)) % 6) {
        case 0:
        case 1: FlipBits(b, rng, what); break;
        case 2: SetWord(b, rng, 0, what); break;
        case 3: SetWord(b, rng, -1, what); break;
        case 4: SetWord(b, rng, 1, what); break;
        default:
          if (rng() % 2)
            Truncate(b, rng, what);
          else
            Smash(b, rng, what);
          break;
      }
      if (b.empty()) break;
    }
    return b;
  }

 private:
  std::size_t LivePlace(std::mt19937& rng, std::size_t size) const {
    const std::size_t at = live_[rng() % live_.size()] + rng() % 16;
    return at < size ? at : rng() % size;
  }

  void FlipBits(std::vector<UInt8>& b, std::mt19937& rng, std::string* what) const {
    const int flips = 1 + int(rng() % 4);
    *what += "bits flipped at";
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = rng() % 4 ? LivePlace(rng, b.size()) : rng() % b.size();
      const int bit = int(rng() % 8);
      b[at] ^= UInt8(1u << bit);
      what->append(" ").append(std::to_string(at)).append(".").append(std::to_string(bit));
    }
  }

  // kind 0: zero, -1: all ones, 1: huge (the largest positive, or a large
  // round figure that still fits).
  void SetWord(std::vector<UInt8>& b, std::mt19937& rng, int kind, std::string* what) const {
    LengthWord w;
    if (!words_.empty() && rng() % 4 != 0) {
      w = words_[rng() % words_.size()];
    } else {
      static constexpr int kWidths[] = {2, 4, 4, 8, 1};
      w.width = kWidths[rng() % 5];
      w.offset = LivePlace(rng, b.size()) & ~std::size_t(w.width > 1 ? 1 : 0);
    }
    if (w.offset + std::size_t(w.width) > b.size()) {
      Truncate(b, rng, what);
      return;
    }
    UInt64 value = 0;
    if (kind == -1) value = ~UInt64(0);
    if (kind == 1) {
      const UInt64 top = w.width >= 8 ? ~UInt64(0) >> 1 : (UInt64(1) << (8 * w.width - 1)) - 1;
      value = rng() % 2 ? top : top - top / 16;
    }
    for (int i = 0; i < w.width; ++i) {
      const int shift = little_ ? 8 * i : 8 * (w.width - 1 - i);
      b[w.offset + std::size_t(i)] = UInt8(value >> shift);
    }
    *what += std::string(kind == 0  ? "zero"
                         : kind < 0 ? "-1"
                                    : "huge") +
             " in the " + std::to_string(w.width) + "-byte word at " + std::to_string(w.offset);
  }

  void Truncate(std::vector<UInt8>& b, std::mt19937& rng, std::string* what) const {
    // Half the cuts fall in the first 4 KB, where the heads are.
    const std::size_t limit = rng() % 2 ? std::min<std::size_t>(b.size(), 4096) : b.size();
    const std::size_t keep = rng() % limit;
    b.resize(keep);
    *what += "cut to " + std::to_string(keep) + " bytes";
  }

  void Smash(std::vector<UInt8>& b, std::mt19937& rng, std::string* what) const {
    const std::size_t at = LivePlace(rng, b.size());
    const std::size_t n = std::min<std::size_t>(b.size() - at, 1 + rng() % 16);
    for (std::size_t i = 0; i < n; ++i) b[at + i] = UInt8(rng());
    *what += std::to_string(n) + " random bytes at " + std::to_string(at);
  }

  std::vector<UInt8> sound_;
  std::vector<LengthWord> words_;
  std::vector<std::size_t> live_;
  UInt32 seed_;
  bool little_;
};

}  // namespace platform::damage
