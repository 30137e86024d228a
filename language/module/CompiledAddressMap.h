// The 32-bit world of a native code module, as a model.
//
// A module's code and data speak of memory by 32-bit addresses: its image
// block, each process's area, its code segments. This program never runs
// that code and never treats such a number as a pointer of its own. Instead
// every block the module may name is mapped here to a 32-bit base address of
// the model, and an address is only ever turned into bytes by Resolve, which
// answers null for anything that does not lie wholly inside one mapped block.
// An address that a module or a method supplies can therefore never reach
// memory the model does not hold.
//
// Blocks are the program's own handles, mapped while they stay alive and
// (as the module expects of them) locked. Bases are handed out upwards from
// kFirstBase with an unmapped gap after every block, so that the end of one
// block is never the start of the next; they stay below 0x80000000.
#pragma once

#include <map>

#include "platform/MacTypes.h"

namespace language::module {

class CompiledAddressMap {
 public:
  static constexpr UInt32 kFirstBase = 0x00100000;
  static constexpr UInt32 kLimit = 0x80000000;

  // Gives h's bytes (at their current size) a base address; 0 when h is null
  // or the model's space is used up. h must stay alive until Unmap.
  [[nodiscard]] UInt32 Map(Handle h);
  // Forgets the block mapped at base; an unknown base is ignored.
  void Unmap(UInt32 base);
  // The bytes [address, address + length) when they lie inside one mapped
  // block, else null. The pointer is valid until the block moves or goes.
  UInt8* Resolve(UInt32 address, UInt32 length) const;
  // The block that holds address (its base in *base), or null.
  Handle BlockAt(UInt32 address, UInt32* base = nullptr) const;
  // The block mapped exactly at base, or null.
  Handle BlockStartingAt(UInt32 base) const;
  // Size in bytes of the block mapped at base (0 when none).
  UInt32 BlockSize(UInt32 base) const;
  // The base h is mapped at, or 0.
  UInt32 BaseOf(Handle h) const;
  size_t BlockCount() const { return blocks_.size(); }
  void Clear();

 private:
  struct Block {
    Handle handle;
    UInt32 size;  // fixed when mapped; a later resize is not seen
  };
  std::map<UInt32, Block> blocks_;
  UInt32 next_ = kFirstBase;
};

}  // namespace language::module
