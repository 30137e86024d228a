// Small helpers the whole program uses: text conversions between
// length-prefixed and zero-terminated strings, the start state of a style
// run, the release of a record's subrecord values, and the base class of
// the debugger view kit's message handlers.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace shell {

// Copies the characters and a terminating zero; nothing when buffer is null.
// The buffer holds at least text[0] + 1 bytes.
void PascalToCString(ConstStr255Param text, char* buffer);
// Copies count bytes after the length byte and sets the length to count;
// count is at most 255 (the caller's duty).
void CopyToPascalString(const void* bytes, SInt16 count, StringPtr out);

// The state a style run starts from.
struct StyleRunState {
  UInt32 words[2] = {0x00FF0000, 0};
};
void InitStyleRun(StyleRunState* state, SInt32 ignored, bool* flag);

// A table's fields as a record's value tree reads them: count descriptors
// of 66 bytes, stored big-endian (type at +32; a subtable field keeps its
// subtable's id at +48).
struct SubrecordFields {
  const UInt8* descriptors = nullptr;
  SInt16 count = 0;
};
// The fields of the subtable a subtable field's descriptor names.
using SubtableFieldsProc = SubrecordFields (*)(const UInt8* descriptor);
// Releases a record's value tree: one 24-byte slot per field, a subtable
// field's slot holding the handle of its subrecords' tree, walked the same
// way with the subtable's fields; then the tree itself. Nothing when the
// tree is null.
void DisposeSubrecordTree(SubrecordFields fields, Handle tree, SubtableFieldsProc subtableFields);

// The base of the debugger view kit's message handlers (views, event
// handlers, window descriptions): they take commands and messages, and say
// whether they handled them.
class VMsgHandler : public VObject {
 public:
  VMsgHandler() = default;
  ~VMsgHandler() override;

  // Answers 0 in every class of the kit.
  virtual SInt32 Query() const { return 0; }
  // Passes a command on to DoCommand.
  virtual bool ForwardCommand(void* arguments, SInt32 command) {
    return DoCommand(arguments, command);
  }
  virtual bool DoCommand(void* arguments, SInt32 command);
  virtual bool DoMessage(SInt32 message, void* arguments);

  // Its use belongs to the subclasses.
  void* GetLink() const { return fLink; }
  void SetLink(void* link) { fLink = link; }

 private:
  void* fLink = nullptr;
};

}  // namespace shell
