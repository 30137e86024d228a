// The cache remembers the list handle it fetched. Before trusting it, it asks
// the Resource Manager whether that handle is still the same 'STR#'
// resource: someone may have released the list (its handle is then freed, or
// even reused for another block), and a stale handle must never be read.
#include "framework/system/StringLists.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr ResType kStringListType = MakeOSType("STR#");

StringListState gStringLists;

bool CacheStillValid(SInt16 id) {
  if (!gStringLists.cache.list || gStringLists.cache.id != id) return false;
  SInt16 resId = 0;
  ResType type = 0;
  GetResInfo(gStringLists.cache.list, &resId, &type, nullptr);
  const bool same = ResError() == noErr && type == kStringListType && resId == id;
  return same && *gStringLists.cache.list && CurResFile() == gStringLists.cache.resFile;
}

}  // namespace

StringListState& StringLists() { return gStringLists; }

void GetIndStringText(StringPtr dest, SInt16 listID, SInt16 index) {
  dest[0] = 0;
  if (!CacheStillValid(listID)) {
    gStringLists.cache = StringListCache{};
    gStringLists.cache.id = listID;
    gStringLists.cache.resFile = CurResFile();
    gStringLists.cache.list = GetResource(kStringListType, listID);
  }
  if (!gStringLists.cache.list) {
    GetIndString(dest, listID, index);
    return;
  }
  const UInt8* p = reinterpret_cast<const UInt8*>(*gStringLists.cache.list);
  const SInt32 size = GetHandleSize(gStringLists.cache.list);
  if (size < 2) return;
  const SInt32 count = platform::ReadBE16(p);
  if (index < 1 || index > count) return;
  SInt32 at = 2, skip = index - 1;
  if (index > gStringLists.cache.item) {
    at = gStringLists.cache.offset;
    skip = index - gStringLists.cache.item - 1;
  }
  for (; skip > 0; --skip) {
    if (at >= size) return;
    at += 1 + p[at];
    ++gStringLists.skipped;
  }
  if (at >= size || at + 1 + p[at] > size) return;
  std::memcpy(dest, p + at, size_t(p[at]) + 1);
  gStringLists.cache.item = SInt16(index - 1);
  gStringLists.cache.offset = at;
}

void ResetStringListCache() { gStringLists = StringListState{}; }

SInt32 StringListStringsSkipped() { return gStringLists.skipped; }

SInt16 FindSpecialCharItem(UInt32 charCode) {
  const SInt32 count = TextSettings().commandNameCharCount;
  if (count <= 0 || !TextSettings().commandNameCharTable || !*TextSettings().commandNameCharTable)
    return 0;
  auto itemAt = [](SInt32 pos) {
    return reinterpret_cast<const SInt16*>(*TextSettings().commandNameCharTable)[pos - 1];
  };
  auto codeAt = [&](SInt32 pos) {
    Str255 text;
    GetIndStringText(text, kSymbolListID, itemAt(pos));
    return PStringFirstCharCode(text);
  };
  SInt32 pos = (count + 1) / 2, step = pos;
  for (;;) {
    const UInt32 code = codeAt(pos);
    if (code == charCode) return itemAt(pos);
    if (step == 1) {
      // One more look upwards: the halving can stop one short of the top.
      if (charCode > code && pos < count && codeAt(pos + 1) == charCode) return itemAt(pos + 1);
      return 0;
    }
    step = (step + 1) / 2;
    pos = std::clamp<SInt32>(charCode > code ? pos + step : pos - step, 1, count);
  }
}
