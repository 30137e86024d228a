#include "shell/ShellHelpers.h"

#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace shell {
namespace {

constexpr SInt32 kFieldDescriptorBytes = 66;
constexpr SInt32 kFieldTypeOffset = 32;
constexpr UInt8 kSubtableFieldType = 7;
constexpr Size kValueSlotBytes = 24;

}  // namespace

void PascalToCString(ConstStr255Param text, char* buffer) {
  if (!buffer) return;
  const UInt8 length = text ? text[0] : 0;
  if (length) std::memcpy(buffer, text + 1, length);
  buffer[length] = 0;
}

void CopyToPascalString(const void* bytes, SInt16 count, StringPtr out) {
  if (count > 0) std::memcpy(out + 1, bytes, size_t(count));
  out[0] = UInt8(count);
}

void InitStyleRun(StyleRunState* state, SInt32, bool* flag) {
  *state = StyleRunState{};
  if (flag) *flag = false;
}

void DisposeSubrecordTree(SubrecordFields fields, Handle tree, SubtableFieldsProc subtableFields) {
  if (!tree) return;
  // Only the slots the tree really holds are read.
  const Size slots = *tree ? GetHandleSize(tree) / kValueSlotBytes : 0;
  for (SInt32 i = 0; i < fields.count && i < slots; ++i) {
    const UInt8* descriptor = fields.descriptors + i * kFieldDescriptorBytes;
    if (descriptor[kFieldTypeOffset] != kSubtableFieldType) continue;
    Handle subrecords = nullptr;
    std::memcpy(&subrecords, *tree + i * kValueSlotBytes, sizeof subrecords);
    if (!subrecords) continue;
    const SubrecordFields sub = subtableFields ? subtableFields(descriptor) : SubrecordFields{};
    DisposeSubrecordTree(sub, subrecords, subtableFields);
  }
  DisposeHandle(tree);
}

VMsgHandler::~VMsgHandler() = default;

bool VMsgHandler::DoCommand(void*, SInt32) { return false; }

bool VMsgHandler::DoMessage(SInt32, void*) { return false; }

}  // namespace shell
