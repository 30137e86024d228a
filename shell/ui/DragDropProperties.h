// The drag-and-drop properties of a plug-in area or window: which flavours
// it accepts, kept as the block a plug-in hands over (an int16 version, 1,
// then 70-byte flavour entries). The forms complete it with what a drag
// asks of it; until then it holds the block and gives it back.
#pragma once

#include "platform/MacTypes.h"

inline constexpr SInt16 kDragDropBlockVersion = 1;
inline constexpr SInt32 kDragDropFlavourSize = 70;

class VDragDropProperties {
 public:
  // Copies the block; the caller keeps its own.
  explicit VDragDropProperties(Handle block);
  ~VDragDropProperties();
  VDragDropProperties(const VDragDropProperties&) = delete;
  VDragDropProperties& operator=(const VDragDropProperties&) = delete;

  // The held block (owned here; null when memory ran out).
  Handle GetBlock() const { return block_; }
  // Replaces the held block by a copy of this one.
  void SetBlock(Handle block);

  // Whether a block's first int16 is the version this program reads.
  static bool IsReadableBlock(Handle block);

 private:
  Handle block_ = nullptr;
};
