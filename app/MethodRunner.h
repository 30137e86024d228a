// Running a database or project method from native code (the backup module
// is its user): a parameter array of language values, slot 0 the result
// ($0) and slots 1 to n-1 the parameters ($1 ...), and a runner that picks
// the method and runs it.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace app {

class _q7ChampVarArray : public VObject {
 public:
  // n slots, each undefined (type 5, flag 0). No handle for 0 slots; when
  // memory is short the array has none either.
  explicit _q7ChampVarArray(SInt16 n);
  // Disposes every slot's value, the slots and the two kept handles.
  ~_q7ChampVarArray() override;
  _q7ChampVarArray(const _q7ChampVarArray&) = delete;
  _q7ChampVarArray& operator=(const _q7ChampVarArray&) = delete;

  // Slot i counts from 0; a slot outside the array is left alone (and
  // reads as 0).
  void SetSlotType(SInt16 i, UInt8 type);
  // Slot i becomes a longint holding value.
  void SetSlotLong(SInt16 i, SInt32 value);
  // A longint's value, a real's rounded to the nearest (ties to even), any
  // other type 0.
  SInt32 GetSlotLong(SInt16 i) const;

  // What CallMethodChecked takes: the slots (nil without any) and their
  // count.
  Handle Slots() const { return slots_; }
  SInt16 Count() const { return count_; }

  // Kept for the caller, who chooses which to use; disposed here.
  Handle keptHandles[2] = {nullptr, nullptr};

 private:
  Handle slots_ = nullptr;
  SInt16 count_ = 0;
};

class _q7MethodRunner : public VObject {
 public:
  // kind 1 to 10 names that database method: methodId becomes its id in
  // the database method table (0 when the database has none); any other
  // kind is a project method's number and methodId 0. True when methodId
  // is set.
  bool SetMethod(SInt16 kind);
  // Runs the method with params' slots (slot 0 the result) inside its own
  // entry of the call chain. Nothing runs for a kind of 0 or less. True when
  // the language error code is 0 afterwards.
  bool Run(_q7ChampVarArray* params);

  SInt16 kind = -1;
  SInt16 methodId = 0;
  SInt16 reserved = 0;
};

// The n-th (from 1) length-prefixed string of the resource (type, id), a
// 16-bit count and then the strings, into out; empty and false when the
// resource is missing or n is out of range. Items of the constants list
// ('Q7K#') are cut before their first single-byte ':'.
bool GetIndStringOfResource(ResType type, SInt16 id, SInt16 n, StringPtr out);

}  // namespace app
