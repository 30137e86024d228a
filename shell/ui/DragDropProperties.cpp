/*
 * Holds its own copy of a drag-and-drop block, freed with the object or when another replaces it.
 */
#include "shell/ui/DragDropProperties.h"

#include <cstring>

#include "platform/Memory.h"

namespace {

Handle CopyOf(Handle block) {
  if (block == nullptr || *block == nullptr) return nullptr;
  const Size size = GetHandleSize(block);
  Handle copy = NewHandle(size);
  if (copy != nullptr && size > 0) std::memcpy(*copy, *block, size_t(size));
  return copy;
}

}  // namespace

VDragDropProperties::VDragDropProperties(Handle block) : block_(CopyOf(block)) {}

VDragDropProperties::~VDragDropProperties() {
  if (block_ != nullptr) DisposeHandle(block_);
}

void VDragDropProperties::SetBlock(Handle block) {
  // Copied before the old block is freed, so passing the object's own block works.
  Handle copy = CopyOf(block);
  if (block_ != nullptr) DisposeHandle(block_);
  block_ = copy;
}

bool VDragDropProperties::IsReadableBlock(Handle block) {
  if (block == nullptr || *block == nullptr || GetHandleSize(block) < 2) return false;
  SInt16 version = 0;
  // The version is read in the machine's own byte order, after the size check ensures two bytes.
  std::memcpy(&version, *block, sizeof version);
  return version == kDragDropBlockVersion;
}
