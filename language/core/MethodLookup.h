// Finding project methods by name and by the id of their tokenized code, and
// the application's own small method table.
//
// The structure's method list is a handle of 44-byte entries in the
// structure's order; database opening puts it in ProjectMethodList() and
// calls BuildMethodIndex. Two name indexes of 16-bit entry positions (all
// methods, and the methods the module manager leaves visible) make a lookup
// by name a binary search; when either cannot be allocated, lookups scan.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace language {

// Offsets in a 44-byte method entry (big-endian, as stored in 'TPQ7' 0).
constexpr SInt32 kMethodEntrySize = 44;
constexpr SInt32 kMethodEntryNameSize = 32;  // length-prefixed name, first
constexpr SInt32 kMethodEntryCodeId = 32;    // the 'CCQ7' id of the method's code
// The attribute byte: 0x02 offered as a web service, 0x04 published in
// WSDL, 0x08 reserved from the web (and hidden from page templates).
constexpr SInt32 kMethodEntryAttributes = 35;
constexpr UInt8 kMethodOfferedAsWebService = 0x02;
constexpr UInt8 kMethodPublishedInWsdl = 0x04;
constexpr UInt8 kMethodReservedFromWeb = 0x08;

struct ProjectMethodListState {
  Handle table = nullptr;  // 44-byte entries; owned by whoever opened the structure
  SInt16 count = 0;
  Handle allIndex = nullptr;        // SInt16 positions of every method, by name
  Handle availableIndex = nullptr;  // the positions of the visible methods, by name
};
ProjectMethodListState& ProjectMethodList();

// The module manager's say on which methods are visible. plugins/host/ComponentModules.cpp installs
// it. Empty: every method is.
struct MethodLookupHooks {
  // The module manager: whether the method with this code id is visible.
  // Unset, every method is.
  bool (*isMethodAvailable)(SInt16 codeId) = nullptr;
};
MethodLookupHooks& MethodLookup();

// Disposes both name indexes, then rebuilds them over ProjectMethodList()
// when build is set. A failed allocation leaves both missing.
void BuildMethodIndex(bool build);

// 1-based position of the method with that name, 0 when absent. With all
// clear only methods the module manager leaves visible are found.
SInt16 FindMethodByName(Handle table, SInt16 count, ConstStr255Param name, bool all);

// 1-based position of the first method of the structure's list whose code id
// is codeId, 0 when none. The count argument is not read: the list's own is.
SInt16 FindMethodIndexByResourceId(Handle table, SInt16 count, SInt16 codeId);

// Entry `index` (1-based) of the structure's method list: its code id and
// its name (at most 31 characters); false outside the list.
bool ProjectMethodAt(SInt16 index, SInt16* codeId, StringPtr name);

// The application's own methods, sorted by name; code is loaded on first use
// and owned by the table.
struct ApplicationMethod {
  Str31 name = {0};
  SInt16 codeId = 0;
  SInt16 lineCount = 0;
  Handle code = nullptr;  // handle of line handles, nil until loaded
};
struct ApplicationMethodTable {
  std::vector<ApplicationMethod> entries;
};

// Reads the application's 'TPQ7' 0 (the application resource file); nil when
// it has none or memory runs out.
ApplicationMethodTable* BuildApplicationMethods();
void DisposeApplicationMethods(ApplicationMethodTable* table);
// The method's code (owned by the table) with its line count and code id;
// nil (and 0, 0) when the table has no method of that name.
Handle FindApplicationMethod(ApplicationMethodTable* table, ConstStr255Param name,
                             SInt16* lineCount, SInt16* codeId);

// The table start-up builds for the running program.
struct ApplicationMethodsState {
  ApplicationMethodTable* table = nullptr;
};
ApplicationMethodsState& ApplicationMethods();

// Disposes the program's application methods and both indexes, and empties
// the hooks and the method list (the list's handle is not disposed).
void ResetMethodLookupForTests();

}  // namespace language
