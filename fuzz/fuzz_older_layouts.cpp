// The converters of the older structure layouts on arbitrary bytes: the
// first byte chooses the layout ('PRQ7' 0, 'FIQ7', 'TFQ7', 'TPQ7' 0,
// 'WNQ7' 0 with the next two bytes as its table count, 'MENQ', 'PAQ7'),
// the rest is the old resource. Every result must hold exactly the records
// its count says, never more than the old bytes held, and say when it
// clamped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/structure/OlderLayouts.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"

namespace {

using olderlayouts::Bytes;

SInt64 FuzzCount(const Bytes& b) { return SInt16(platform::ReadBE16(b.data())); }

// A layout with an int16 count at 0: the result's size follows its count,
// which the old bytes hold.
void FuzzCounted(const olderlayouts::Converted& c, const Bytes& old, SInt64 head, SInt64 oldRecord,
                 SInt64 newHead, SInt64 newRecord) {
  if (SInt64(c.bytes.size()) < newHead) std::abort();
  const SInt64 n = FuzzCount(c.bytes);
  if (n < 0 || SInt64(c.bytes.size()) != newHead + newRecord * n) std::abort();
  if (n > 0 && head + oldRecord * n > SInt64(old.size())) std::abort();
  const SInt64 claimed = old.size() >= 2 ? FuzzCount(old) : 0;
  if (!c.clamped && (claimed != n || SInt64(old.size()) < head)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Bytes old(data + 1, data + size);
  switch (data[0] % 7) {
    case 0: {
      const olderlayouts::Converted c = olderlayouts::ConvertOlderPrefs(old);
      const SInt64 n = FuzzCount(c.bytes);
      if (n < 0 || n > olderlayouts::kOlderPrefsMostTables ||
          SInt64(c.bytes.size()) != 78 + 14 * n || c.bytes[4] != 15)
        std::abort();
      // A password field as the users hold it: at most 15 characters.
      Bytes key;
      if (!old.empty()) {
        key.assign(old.begin(), old.begin() + long(std::min<size_t>(old.size(), 16)));
        key[0] = UInt8(std::min<size_t>(key[0] % 16, key.size() - 1));
      }
      Bytes typed = old;
      olderlayouts::PrepareTypedOlderPrefs(&typed, key.empty() ? nullptr : key.data());
      if (typed.size() < size_t(olderlayouts::kTypedOlderPrefsSize) ||
          platform::ReadBE16(typed.data() + olderlayouts::kOlderPrefsSignatureAt) != 4444)
        std::abort();
      Bytes prefs = c.bytes;
      olderlayouts::SetConvertedPrefsOptions(&prefs);
      if (prefs.size() != c.bytes.size()) std::abort();
      break;
    }
    case 1: FuzzCounted(olderlayouts::ConvertOlderTableStructure(old), old, 24, 46, 30, 66); break;
    case 2: FuzzCounted(olderlayouts::ConvertOlderFormList(old), old, 6, 254, 6, 270); break;
    case 3: {
      const olderlayouts::Converted c = olderlayouts::ConvertOlderProjectMethods(old);
      if (c.bytes.size() != old.size() / 28 * 44) std::abort();
      if (c.clamped != (old.size() % 28 != 0)) std::abort();
      break;
    }
    case 4: {
      if (old.size() < 2) break;
      const SInt32 tables = SInt16(platform::ReadBE16(old.data()));
      const Bytes names(old.begin() + 2, old.end());
      const olderlayouts::Converted c = olderlayouts::ConvertOlderTableNames(names, tables);
      if (c.bytes.size() % 32 != 0 || c.bytes.size() / 32 > names.size() / 16) std::abort();
      if (!c.clamped && SInt64(c.bytes.size() / 32) != tables) std::abort();
      for (size_t at = 0; at < c.bytes.size(); at += 32)
        if (c.bytes[at] > 15) std::abort();
      break;
    }
    case 5: FuzzCounted(olderlayouts::ConvertOlderMenu(old), old, 24, 70, 24, 86); break;
    case 6: {
      const Bytes out = olderlayouts::RescrambleOlderUsers(old);
      Bytes back = out;
      ScrambleBytes(back.data(), SInt32(back.size()), UsersResourceScrambleKey());
      if (!old.empty())
        ScrambleBytes(back.data(), SInt32(back.size()), OlderUsersResourceScrambleKey());
      if (old.empty() ? back != Bytes(4, 0) : back != old) std::abort();
      olderlayouts::FirstOlderUserPassword(old);
      break;
    }
  }
  return 0;
}
