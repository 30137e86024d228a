// Reading and writing the elements of an array's storage handle. Elements
// are copied in and out with memcpy: a string array's elements lie at odd
// offsets, and the handle's block may move whenever the storage is resized,
// so no caller keeps a typed pointer into it.
#pragma once

#include <cstring>

#include "language/core/LangArrays.h"
#include "platform/Memory.h"

template <typename T>
T LoadArrayElement(Handle storage, SInt32 offset) {
  T element;
  std::memcpy(&element, *storage + offset, sizeof(T));
  return element;
}

template <typename T>
void StoreArrayElement(Handle storage, SInt32 offset, const T& element) {
  std::memcpy(*storage + offset, &element, sizeof(T));
}

// A string array's element size S, from the word in front of its storage.
inline SInt16 StringElementSize(Handle storage) {
  return storage == nullptr ? 0 : LoadArrayElement<SInt16>(storage, 0);
}
// The offset of element i: 2 + i x S for strings, i x size for the others.
inline SInt32 ArrayElementOffset(UInt8 type, SInt32 elementSize, SInt32 index) {
  return type == kStringArrayType ? 2 + index * elementSize : index * elementSize;
}
// The highest element the storage actually holds, never above the count: a
// guard against a head whose count and storage disagree.
SInt32 StoredElementLimit(const LangValue* array);
