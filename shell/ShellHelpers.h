// Small helpers the whole program uses: text conversions between
// length-prefixed and zero-terminated strings, the start state of a style
// run, the release of a record's subrecord values, and the base class of
// the debugger view kit's message handlers.
#pragma once

#include <cstdint>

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

// A further word of a command or message. Senders pass views, engines and
// rows in these as well as numbers, so they are pointer-wide.
using MsgWord = intptr_t;

// The base of the debugger view kit's message handlers (views, event
// handlers, window descriptions): they take commands and messages, and say
// whether they handled them.
//
// Every handler is listed among the live handlers from its construction to
// its destruction, so that a word that should name one (a deferred command
// queued before its handler was deleted) is checked with IsLive before any
// call goes through it.
class VMsgHandler : public VObject {
 public:
  VMsgHandler();
  VMsgHandler(const VMsgHandler& other);
  VMsgHandler& operator=(const VMsgHandler& other) = default;
  ~VMsgHandler() override;

  // Answers 0 in every class of the kit.
  virtual SInt32 Query() const { return 0; }
  // Passes a command on to DoCommand with all its words.
  virtual bool ForwardCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0) {
    return DoCommand(sender, command, word1, word2);
  }
  // A command from sender with two further words; false: not handled.
  // Overrides repeat these defaults.
  virtual bool DoCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0);
  // A message with two further words (edit messages -2 to -6 carry none; a
  // control's click carries its value and the view); false: not handled.
  virtual bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0);

  // Its use belongs to the subclasses.
  void* GetLink() const { return fLink; }
  void SetLink(void* link) { fLink = link; }

  // Whether p is a handler constructed and not yet destroyed. Main thread.
  static bool IsLive(const void* p);
  // How many handlers are alive (tests watch for leaks with it).
  static SInt32 LiveCount();

 private:
  void* fLink = nullptr;
};

}  // namespace shell
