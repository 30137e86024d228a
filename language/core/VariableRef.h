// Variable references: how a command that changes its parameters reaches
// the variable, or the one array element, it was given.
//
// Every read and write goes through the pending access of the running
// process (PendingScope, PendingElementIndex, PendingElementIndex2), which
// the caller sets from the reference first. An element index on a variable
// that is not an array (types 13 to 22) is an error (52) unless the language
// is lenient; either way the access goes on with the variable whose name is
// the reference's name followed by the index ("count" element 3 reads
// "count3").
//
// Ownership: a fetched whole variable is a shallow copy (never dispose it
// unless you store it back or replace it); a fetched element is a copy the
// caller owns. A stored whole value belongs to the variable; a stored
// element is copied, so the caller still owns its value.
//
// Errors 52 (element of a non-array), 53 (index out of range) and 54 (a
// value that does not fit the element kind) are raised on the running
// frame's line through VariableRefHooks().raiseError.
#pragma once

#include "framework/core/DateRecord.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"

enum : SInt16 {
  kErrElementOfNonArray = 52,    // an element index on a variable that is not an array
  kErrElementOutOfRange = 53,    // an index below 0 or above the count
  kErrElementKindMismatch = 54,  // the value does not fit the element kind
  kErrArrayTypeChange = 61,      // under a code runner, an array would change its type
  kErrArrayMemory = 62,          // no memory for an array's element storage
};

struct VariableRef {
  Str31 name = {0};
  SInt32 elementIndex = -1;   // -1: the whole variable
  SInt32 elementIndex2 = -1;  // in a two-dimensional array's row; -1 none
  UInt8 scope = 0;            // 0 local, 1 process, 2 interprocess
  UInt8 reserved = 0;
  SInt32 callNumber = 0;  // the method run whose locals the name means
};

// Raises a language error on the running frame's current line
// (RaiseArgumentError); outside any method frame nothing is recorded.
void RaiseLineError(SInt16 code);

// Where the element checks raise their errors. The default here is the language's RaiseLineError;
// language/core/WatchTexts.cpp swaps it while a watch text is read, and tests replace it. Empty:
// the error is not raised.
struct VariableRefHooks {
  // Where the element checks raise their errors; tests replace it.
  void (*raiseError)(SInt16 code) = &RaiseLineError;
};
VariableRefHooks& VariableRefErrorHooks();

// The running process's pending access.
inline UInt8& PendingScope() { return platform::gProcessGlobals.pendingScope; }
inline SInt32& PendingElementIndex() { return platform::gProcessGlobals.pendingElementIndex; }
inline SInt32& PendingElementIndex2() { return platform::gProcessGlobals.pendingElementIndex2; }
// Sets the pending access from a reference.
void SetPendingAccess(const VariableRef* ref);

// Sets the pending access, then fetches or stores.
void GetVariableRefValue(VariableRef* ref, LangValue* out);
void SetVariableRefValue(VariableRef* ref, LangValue* value);
// Reads or writes the variable or the pending element (see the header).
void FetchVariableValue(VariableRef* ref, LangValue* out, SInt32 callNumber);
void StoreVariableValue(VariableRef* ref, LangValue* value, SInt32 callNumber);
// Disposes a fetched element copy (not an array), then makes it undefined.
void ResetValueForRef(const VariableRef* ref, LangValue* value);
// The name to show for a reference (at most 80 characters; an 81-byte buffer).
void GetVariableRefName(ConstStr255Param name, StringPtr out);
UInt8 GetVariableRefScope(const VariableRef* ref);
// Makes a compiled absolute reference relative; others are left unchanged.
void RelocateVariableRef(VariableRef* ref);

// Stores the value converted into the variable's (or element's) type; true
// when it converted.
bool SetVariableRefTyped(VariableRef* ref, const LangValue* value, bool allowBooleans);
// The typed setters: whatever the variable held is replaced.
// A fixed-length string variable keeps its type, cut to its declared length;
// anything else becomes a text.
void SetVariableRefText(VariableRef* ref, ConstStr255Param text);
// The same from a handle the caller keeps; a text takes all its bytes.
void SetVariableRefTextHandle(VariableRef* ref, Handle text);
// A longint when the variable holds a longint, else a real.
void SetVariableRefNumber(VariableRef* ref, SInt32 number);
void SetVariableRefReal(VariableRef* ref, double number);
void SetVariableRefTime(VariableRef* ref, SInt32 seconds);
void SetVariableRefBoolean(VariableRef* ref, UInt8 flag);
void SetVariableRefDate(VariableRef* ref, SInt16 day, SInt16 month, SInt16 year);

// The element at the pending indexes, as a copy.
void GetArrayElementCurrentVariable(const LangValue* array, LangValue* out);
// Element i (of a two-dimensional array: row i, element j unless j is -1) of
// an array, or byte i of a BLOB. With copy the output owns its handles;
// without, texts, pictures and BLOBs share the element's handle and a string
// element comes as a fixed-length string of the element's capacity. An index
// outside raises 53 and leaves the output undefined; a value that is no
// array gives undefined.
void GetArrayElementValue(const LangValue* array, SInt32 i, SInt32 j, bool copy, LangValue* out);
// Stores a copy of the value, converted for the element kind, at the pending
// indexes. A failed store leaves the array unchanged.
void StoreArrayElementValue(LangValue* array, const LangValue* value);
// Makes the value an array of the kind (5: the value's own) with n elements,
// keeping what it can; false on an unknown kind or a memory failure
// (reported as 62 unless quiet). stringLength gives a string array its
// capacity; forceNew always makes new storage.
bool PrepareArrayValue(LangValue* value, UInt8 kind, SInt32 n, bool quiet, SInt16 stringLength,
                       bool forceNew);
// The first position from start whose element equals the value, or, with a
// count, the last one and the number of matches; -1 when none matches.
SInt32 FindValueInArray(const LangValue* array, const LangValue* value, SInt32 start,
                        SInt32* count);
