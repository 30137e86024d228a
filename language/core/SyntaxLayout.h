// The binary layout of the command syntax ('SYNT' 0, big-endian), kept in one
// place for the language, which reads and checks it, and the pack compiler,
// which writes it into the application's resources. Header only, so that the
// resource compiler does not link the language for it.
//
// The resource starts with an offset table: the description of command n is
// at the 32-bit offset found at byte 4n. A description is an int16 entry
// count N (0 or less: no arguments), an int16 busy word (written 0), then N
// 12-byte entries numbered from 1: kind, a pad byte, int16 mismatch entry
// (-1: by the mode), alternative flag, transition mode (1 to 3), separator
// required, a pad byte, int16 next entry A, int16 next entry B (-1: the end).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace language {

inline constexpr size_t kSyntaxDescriptionHead = 4;
inline constexpr size_t kSyntaxEntrySize = 12;

// One entry of a description.
struct SyntaxEntry {
  UInt8 kind = 0;
  SInt16 mismatch = -1;
  UInt8 alternative = 0;
  UInt8 mode = 0;
  UInt8 separator = 0;
  SInt16 nextA = -1;
  SInt16 nextB = -1;
  bool operator==(const SyntaxEntry&) const = default;
};

// The entry whose 12 bytes start at e.
inline SyntaxEntry ReadSyntaxEntry(const UInt8* e) {
  return SyntaxEntry{e[0],
                     SInt16(platform::ReadBE16(e + 2)),
                     e[4],
                     e[5],
                     e[6],
                     SInt16(platform::ReadBE16(e + 8)),
                     SInt16(platform::ReadBE16(e + 10))};
}

// A description as stored: count, busy word 0, the entries.
inline std::string EncodeSyntaxDescription(const std::vector<SyntaxEntry>& entries) {
  std::string out(kSyntaxDescriptionHead + entries.size() * kSyntaxEntrySize, '\0');
  UInt8* d = reinterpret_cast<UInt8*>(out.data());
  platform::WriteBE16(d, UInt16(entries.size()));
  UInt8* e = d + kSyntaxDescriptionHead;
  for (const SyntaxEntry& s : entries) {
    e[0] = s.kind;
    platform::WriteBE16(e + 2, UInt16(s.mismatch));
    e[4] = s.alternative;
    e[5] = s.mode;
    e[6] = s.separator;
    platform::WriteBE16(e + 8, UInt16(s.nextA));
    platform::WriteBE16(e + 10, UInt16(s.nextB));
    e += kSyntaxEntrySize;
  }
  return out;
}

// A whole syntax with an offset table of `count` commands. The descriptions
// follow the table in the order given (a negative or out-of-table number is
// left out); when some number of the table has none, one empty description,
// shared by all of them, comes first.
inline std::string EncodeCommandSyntax(
    size_t count, const std::vector<std::pair<SInt16, std::vector<SyntaxEntry>>>& descriptions) {
  std::vector<bool> described(count, false);
  for (const auto& [number, entries] : descriptions)
    if (number >= 0 && size_t(number) < count) described[size_t(number)] = true;
  std::string out(count * 4, '\0');
  auto place = [&out](size_t number, size_t offset) {
    platform::WriteBE32(out.data() + 4 * number, UInt32(offset));
  };
  if (std::find(described.begin(), described.end(), false) != described.end()) {
    const size_t empty = out.size();
    out += EncodeSyntaxDescription({});
    for (size_t n = 0; n < count; ++n) place(n, empty);
  }
  for (const auto& [number, entries] : descriptions) {
    if (number < 0 || size_t(number) >= count) continue;
    place(size_t(number), out.size());
    out += EncodeSyntaxDescription(entries);
  }
  return out;
}

// The number of commands of a sound syntax (every offset of the table and
// every description, with its entries, inside the bytes); -1 when damaged.
// The table has no count: it ends where the nearest description begins.
inline SInt32 CountSyntaxCommands(const UInt8* bytes, size_t size) {
  if (bytes == nullptr || size < 4) return -1;
  size_t tableEnd = platform::ReadBE32(bytes);
  SInt32 count = 0;
  for (size_t at = 0; at + 4 <= tableEnd; at += 4, ++count) {
    if (at + 4 > size) return -1;
    const size_t offset = platform::ReadBE32(bytes + at);
    if (offset < 4 || offset + kSyntaxDescriptionHead > size) return -1;
    const SInt16 entries = SInt16(platform::ReadBE16(bytes + offset));
    if (entries > 0 && offset + kSyntaxDescriptionHead + size_t(entries) * kSyntaxEntrySize > size)
      return -1;
    tableEnd = std::min(tableEnd, offset);
    if (count >= 32767) return -1;
  }
  return count > 0 ? count : -1;
}

}  // namespace language
