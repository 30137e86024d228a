#include "forms/entry/ChoiceListItems.h"

#include <algorithm>

#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr ResType kChoiceListType = 'List';
constexpr Size kHeaderSize = 44;
constexpr Size kItemBlockSize = 50;
constexpr Size kShortTextOffset = 10;
constexpr Size kHasChildrenOffset = 46;
constexpr Size kLongTextOffset = 47;
// A text of this many characters or more follows its block.
constexpr UInt8 kShortTextRoom = 31;
// Levels nest no deeper than this: a damaged resource cannot recurse the
// stack away.
constexpr int kMaxDepth = 64;

struct Reader {
  const UInt8* bytes;
  Size size;
  Size at = 0;
  bool Take(Size n, const UInt8** out) {
    if (n > size - at) return false;
    *out = bytes + at;
    at += n;
    return true;
  }
};

std::string ShortText(const UInt8* block) {
  const UInt8 n = std::min(block[kShortTextOffset], kShortTextRoom);
  return std::string(reinterpret_cast<const char*>(block + kShortTextOffset + 1), n);
}

bool ReadLevel(Reader& reader, std::vector<ChoiceListItem>* items, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    const UInt8* marker = nullptr;
    if (!reader.Take(2, &marker)) return false;
    if (platform::ReadBE16(marker) == 0) return true;
    const UInt8* block = nullptr;
    if (!reader.Take(kItemBlockSize, &block)) return false;
    ChoiceListItem item;
    if (block[kLongTextOffset] == 1) {
      const UInt8* length = nullptr;
      const UInt8* chars = nullptr;
      if (!reader.Take(1, &length) || !reader.Take(*length, &chars)) return false;
      item.text.assign(reinterpret_cast<const char*>(chars), *length);
    } else {
      item.text = ShortText(block);
    }
    const bool children = block[kHasChildrenOffset] == 1;
    items->push_back(std::move(item));
    if (children && !ReadLevel(reader, &items->back().children, depth + 1)) return false;
  }
}

}  // namespace

OSErr ReadChoiceListItems(const UInt8* bytes, Size size, std::vector<ChoiceListItem>* items) {
  items->clear();
  Reader reader{bytes, size};
  const UInt8* header = nullptr;
  if (bytes == nullptr || !reader.Take(kHeaderSize, &header)) return -1;
  return ReadLevel(reader, items, 0) ? OSErr(noErr) : OSErr(-1);
}

OSErr LoadChoiceListItems(SInt16 listId, std::vector<ChoiceListItem>* items) {
  items->clear();
  Handle list = Get1PseudoResource(kChoiceListType, listId);
  if (list == nullptr || *list == nullptr) {
    const OSErr error = PseudoResError();
    return error != noErr ? error : OSErr(resNotFound);
  }
  return ReadChoiceListItems(reinterpret_cast<const UInt8*>(*list), GetHandleSize(list), items);
}

bool WalkChoiceListItems(const std::function<bool(ConstStr255Param)>& test,
                         const std::vector<ChoiceListItem>& items) {
  for (const ChoiceListItem& item : items) {
    Str255 text;
    text[0] = UInt8(std::min<size_t>(item.text.size(), 255));
    std::copy_n(item.text.data(), text[0], text + 1);
    if (test(text) || WalkChoiceListItems(test, item.children)) return true;
  }
  return false;
}

}  // namespace forms
