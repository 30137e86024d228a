// VQ7Variables: a table of named language variables. Every variable of the
// language lives in one: the local table of each method run, the process
// table of each process, the one interprocess table, and the private tables
// of form dialogs.
//
// The entries are kept sorted by name in the database's sort order, so names
// that the order treats as equal (letter case, under the default order) are
// one variable. A one-entry cache remembers the last name found, compared byte
// for byte: a name that differs only by case misses the cache and is found by
// the binary search.
//
// Storage, kept as the design had it so that memory failures happen where
// they did: the entries list is one handle of entry handles with room for 8
// at the first entry, grown to the next multiple of 64 above the count when
// full; each entry is a handle of its own sized for its value's type (an
// alpha value takes its length plus one, a fixed-length string its declared
// length plus three), resized whenever a value of another type is stored and
// at every store of an alpha or fixed-length string.
//
// Ownership: GetValue answers a shallow copy with flag byte 0 (handles shared
// with the variable); never dispose it unless you store it back or replace
// it. SetValue and StoreEntry take over the handles of the value given.
// SetValueConverted stores a deep copy on a miss.
//
// Memory failures report STR# 91 item 53 (a new entry or a larger list) or 54
// (an entry resize) through shell::ReportVariableError with the memory error,
// which is left in LanguageErrorCode; the store answers false.
#pragma once

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

// Variable names are cut to this many characters when an entry is made.
constexpr SInt16 kMaxVariableNameLength = 31;

// Bits of an entry's flag byte.
enum : UInt8 {
  kVariableMarkBit = 0x80,      // set and read by the form-dialog layer
  kVariableMarkChanged = 0x40,  // set by that layer when it changes the mark
  kVariableTypeLocked = 0x20,   // a declared variable: its type never changes
};

// Items of STR# 91 that the table reports.
enum : SInt16 {
  kVariableCreateErrorText = 53,
  kVariableResizeErrorText = 54,
};

// The fixed part of an entry handle; the value's bytes follow.
struct VariableEntryHeader {
  Str31 name;
  UInt8 flags;
  UInt8 reserved;
  UInt32 changeCounter;
};

// The bytes an entry for this value needs, header included.
Size VariableEntrySize(const LangValue* value);
// The value held by an entry handle (a shallow copy, flag 0).
void ReadEntryValue(Handle entry, LangValue* value);

// True when storing b over a counts as a change: different types always;
// alpha, real, date, boolean, longint, time, fixed-length string and 8-byte
// integer by their contents; every other type (text, picture, BLOB, arrays,
// pointer, undefined) always, even when equal.
bool ValuesDiffer(const LangValue* a, const LangValue* b);

class VQ7Variables : public VObject, public IRefCountable {
 public:
  VQ7Variables();
  // Disposes every entry's value and handle, then the entries list.
  ~VQ7Variables() override;
  VQ7Variables(const VQ7Variables&) = delete;
  VQ7Variables& operator=(const VQ7Variables&) = delete;

  // True when found, *position the entry's (1-based); else the insertion
  // position.
  bool Find(ConstStr255Param name, SInt32* position);
  // The entry handle of the name, or nil.
  Handle GetEntry(ConstStr255Param name);
  // Every out argument may be nil. *value is made undefined first; a hit
  // gives the shallow copy of the stored value with flag 0. A miss or an
  // empty name answers false with 0 in the others.
  bool GetValue(ConstStr255Param name, LangValue* value, UInt8* typeLocked, UInt8* mark,
                UInt32* counter);
  // Stores the value (nil: undefined) under the name, making the entry when
  // missing; force counts a change. False on a memory failure (reported).
  bool SetValue(ConstStr255Param name, const LangValue* value, const UInt8* mark,
                const UInt32* counter);
  // The typed assignment: an existing variable keeps its type when the value
  // converts; a type-locked one refuses a value that does not (false, no
  // change); any other is replaced by a deep copy of the value. A missing
  // variable takes a deep copy and its type.
  bool SetValueConverted(ConstStr255Param name, const LangValue* value, bool allowBooleans,
                         bool force, const UInt8* mark, const UInt32* counter);
  // Stores into an entry of this table (see SetValue); without a value only
  // the mark and the counter change.
  bool StoreEntry(Handle entry, const LangValue* value, bool force, const UInt8* mark,
                  const UInt32* counter);
  // Removes the variable, disposing its value.
  void Remove(ConstStr255Param name);

  // Sets or clears the type-locked bit of an existing variable (declarations).
  void SetTypeLocked(ConstStr255Param name, bool locked);

  SInt32 Count() const { return count_; }
  // Entry handles the entries list has room for.
  SInt32 Capacity() const;
  // The entry at a 1-based position, or nil.
  Handle EntryAt(SInt32 position) const;

 private:
  bool AddEntry(ConstStr255Param name, SInt32 position, const LangValue* value, Handle* entry);

  Handle entries_ = nullptr;
  SInt32 count_ = 0;
  SInt32 cachedPosition_ = 0;
  Str255 cachedName_ = {0};
};
