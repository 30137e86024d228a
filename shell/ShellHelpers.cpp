/*
 * Converts between string forms, releases subrecord trees and keeps the set of live message
 * handlers. The set holds addresses that the constructors add and the destructor removes, which
 * lets IsLive judge a pointer without following it.
 */
#include "shell/ShellHelpers.h"

#include <cstring>
#include <unordered_set>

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
  // A null text is treated as an empty one, so the buffer still gets its terminating zero.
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

// Works depth first: each subtree is released by the recursive call, its own handle included,
// before the handle that refers to it.
void DisposeSubrecordTree(SubrecordFields fields, Handle tree, SubtableFieldsProc subtableFields) {
  if (!tree) return;
  // Only the slots the tree really holds are read.
  const Size slots = *tree ? GetHandleSize(tree) / kValueSlotBytes : 0;
  // Stops at the shorter of the two: a tree of 48 bytes has 2 slots, so a third field is not
  // looked up.
  for (SInt32 i = 0; i < fields.count && i < slots; ++i) {
    const UInt8* descriptor = fields.descriptors + i * kFieldDescriptorBytes;
    if (descriptor[kFieldTypeOffset] != kSubtableFieldType) continue;
    Handle subrecords = nullptr;
    std::memcpy(&subrecords, *tree + i * kValueSlotBytes, sizeof subrecords);
    if (!subrecords) continue;
    // Without a callback the subtree counts as having no fields, so just its own handle is
    // released.
    const SubrecordFields sub = subtableFields ? subtableFields(descriptor) : SubrecordFields{};
    DisposeSubrecordTree(sub, subrecords, subtableFields);
  }
  DisposeHandle(tree);
}

namespace {

// The live handlers; made on first use, so that a handler constructed during
// static initialisation finds it.
std::unordered_set<const void*>& LiveHandlers() {
  static std::unordered_set<const void*> handlers;
  return handlers;
}

}  // namespace

VMsgHandler::VMsgHandler() { LiveHandlers().insert(this); }

// A copy is a handler at its own address, so it must be listed too; otherwise IsLive would deny
// it.
VMsgHandler::VMsgHandler(const VMsgHandler& other) : VObject(other), fLink(other.fLink) {
  LiveHandlers().insert(this);
}

VMsgHandler::~VMsgHandler() { LiveHandlers().erase(this); }

bool VMsgHandler::DoCommand(void*, SInt32, MsgWord, MsgWord) { return false; }

bool VMsgHandler::DoMessage(SInt32, MsgWord, MsgWord) { return false; }

// Compares addresses only, so p may point to a handler already destroyed.
bool VMsgHandler::IsLive(const void* p) { return p && LiveHandlers().count(p) != 0; }

SInt32 VMsgHandler::LiveCount() { return static_cast<SInt32>(LiveHandlers().size()); }

}  // namespace shell
