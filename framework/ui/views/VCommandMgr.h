// VCommandMgr: the command table of one component (a component view or a
// dialog). It holds the component's commands indexed by number, builds them
// from the component's 'XCOM' resource (radio groups included, their members
// listed in a second 'XCOM' resource named after the group command), and owns
// them: every command goes with the table, with a reload, or when removed.
// Controls, menus and shortcuts find their command through it by number.
//
// Numbers 1 to 7 are the standard edit commands; the table updates them as one
// bit set, bit n - 1 for command n.
//
// 'XCOM' resource (big-endian): a signed 16-bit count of records, then records
// of 36 bytes: a signed 32-bit number (0: ignored; -N makes N a group
// command) and a 32-byte length-prefixed Mac Roman name of at most 31
// characters, either the name itself or a string reference (":id,index" for
// an item of 'STR#' id, ":id" for 'STR ' id). Records the resource is too
// short to hold are not read, and a name's length byte never reaches past its
// own 32 bytes.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VCommand;
class VResourceFile;
class VString;

// The standard edit commands and their bits in an edit-command bit set.
enum : SInt32 {
  kCommandUndo = 1,
  kCommandRedo = 2,
  kCommandCut = 3,
  kCommandCopy = 4,
  kCommandPaste = 5,
  kCommandClear = 6,
  kCommandSelectAll = 7,
};
enum : SInt32 {
  kEditBitUndo = 0x01,
  kEditBitRedo = 0x02,
  kEditBitCut = 0x04,
  kEditBitCopy = 0x08,
  kEditBitPaste = 0x10,
  kEditBitClear = 0x20,
  kEditBitSelectAll = 0x40,
  kEditBitsAll = 0x7F,
};

class VCommandMgr : public VObject {
 public:
  // An empty table; with a file, loaded from its 'XCOM' resource id.
  VCommandMgr(VResourceFile* file, SInt16 id);
  // Deletes every command and disposes the storage.
  ~VCommandMgr() override;
  VCommandMgr(const VCommandMgr&) = delete;
  VCommandMgr& operator=(const VCommandMgr&) = delete;

  // Replaces the whole table with the commands of 'XCOM' id of the file. A
  // missing resource leaves the table empty; when the table cannot grow the
  // load stops and what was made so far stays. The table ends exactly as
  // long as the highest number read.
  void LoadFromResource(VResourceFile* file, SInt16 id);

  // The command numbered n, or null (n out of 1..count, or no command there).
  VCommand* GetCommand(SInt32 n) const;
  // A new plain command n named name, the table growing to n slots when
  // shorter. Null when n < 1, when command n exists already (it is kept and
  // not returned), or when the table cannot grow (its size is kept).
  VCommand* AddCommand(SInt32 n, const VString& name);
  // Deletes command n and empties its slot; nothing for n out of 1..count.
  void RemoveCommand(SInt32 n);

  // The enabled edit commands as a bit set (a missing command counts as
  // disabled).
  SInt32 GetEditCommandBits() const;
  // Renames commands 1 and 2 (when present) to undoName and redoName, then,
  // unless mode is 0 and the bits are those already in force, gives each
  // present command 1 to 7 the enabled flag of its bit (VCommand::SetEnabled
  // with mode). True when the flags were applied, false when nothing but the
  // names could change.
  bool UpdateEditCommands(SInt32 enabledBits, const VString& undoName, const VString& redoName,
                          SInt32 mode);

  // Number of slots; numbers 1 to GetCount() are valid.
  SInt32 GetCount() const { return count; }

 private:
  // Deletes every command, disposes the storage; count 0.
  void DeleteAll();
  // Resizes the storage to slots (new ones cleared), relocking it and
  // pointing table at it again. False, with count and storage unchanged,
  // when it cannot.
  bool Resize(SInt32 slots);
  // Stores command in slot n - 1, deleting one already there.
  void Store(SInt32 n, VCommand* command);

  SInt32 count = 0;
  VCommand** table = nullptr;
  Handle tableHandle = nullptr;
};
