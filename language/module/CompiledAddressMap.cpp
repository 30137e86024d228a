/*
 * Hands out 32-bit model addresses for handles and turns such addresses back into bytes. Map
 * places each block at next_, and the lookups search blocks_, which is ordered by base. Unmap
 * forgets a block without freeing its range for reuse; only Clear starts again at kFirstBase.
 */
#include "language/module/CompiledAddressMap.h"

#include "platform/Memory.h"

namespace language::module {

namespace {
// Bases are page-aligned and each block is followed by at least one unmapped
// page.
constexpr UInt64 kAddressMapPage = 0x1000;
}  // namespace

UInt32 CompiledAddressMap::Map(Handle h) {
  if (h == nullptr || *h == nullptr) return 0;
  const UInt64 size = UInt64(GetHandleSize(h));
  const UInt64 base = next_;
  // Rounds up to whole pages and adds the gap page: 0x1001 bytes take three pages, an empty block
  // one.
  const UInt64 end = base + ((size + kAddressMapPage - 1) / kAddressMapPage + 1) * kAddressMapPage;
  if (size > 0xFFFFFFFFull || end > kLimit) return 0;
  blocks_[UInt32(base)] = Block{h, UInt32(size)};
  next_ = UInt32(end);
  return UInt32(base);
}

void CompiledAddressMap::Unmap(UInt32 base) { blocks_.erase(base); }

Handle CompiledAddressMap::BlockAt(UInt32 address, UInt32* base) const {
  // Finds the first base above the address, so the entry before it is the only block that can hold
  // it.
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return nullptr;
  --it;
  if (UInt64(address) >= UInt64(it->first) + it->second.size) return nullptr;
  if (base) *base = it->first;
  return it->second.handle;
}

UInt8* CompiledAddressMap::Resolve(UInt32 address, UInt32 length) const {
  UInt32 base = 0;
  Handle h = BlockAt(address, &base);
  if (h == nullptr || *h == nullptr) return nullptr;
  const UInt64 size = blocks_.at(base).size;
  if (UInt64(address - base) + length > size) return nullptr;
  return reinterpret_cast<UInt8*>(*h) + (address - base);
}

Handle CompiledAddressMap::BlockStartingAt(UInt32 base) const {
  auto it = blocks_.find(base);
  return it == blocks_.end() ? nullptr : it->second.handle;
}

UInt32 CompiledAddressMap::BlockSize(UInt32 base) const {
  auto it = blocks_.find(base);
  return it == blocks_.end() ? 0 : it->second.size;
}

UInt32 CompiledAddressMap::BaseOf(Handle h) const {
  for (const auto& [base, block] : blocks_)
    if (block.handle == h) return base;
  return 0;
}

void CompiledAddressMap::Clear() {
  blocks_.clear();
  next_ = kFirstBase;
}

}  // namespace language::module
