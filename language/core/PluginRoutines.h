// Finding plug-in routines by name or by a stored reference of plug-in and
// routine number. The plug-in host fills PluginRoutineTables() as plug-ins
// load: the routines of one plug-in follow each other, and each plug-in
// records the routine position just before its first routine.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace language {

struct PluginRoutine {
  Str63 name = {0};
  SInt16 key = 0;     // the plug-in host's call by key
  SInt16 plugin = 0;  // 1-based position in the plug-in table

  // What the routine declares (PluginCalls.h): a kind per parameter, in
  // order, and the result's kind (0: no result).
  std::vector<SInt8> parameterKinds;
  SInt8 resultKind = 0;
  // A routine named "%..." is a plug-in area; "_..." a hidden area. A
  // declared parameter makes it a command again, still hidden.
  UInt8 areaFlag = 0;
  UInt8 hiddenFlag = 0;
};

struct PluginRecord {
  SInt16 id = 0;
  SInt16 routineOffset = 0;  // routine position before the plug-in's first routine
  SInt16 variant = 0;
};

struct PluginRoutineState {
  std::vector<PluginRoutine> routines;
  std::vector<PluginRecord> plugins;
  // The variants of the structure's plug-in list ('CPEL' 0), in its order.
  std::vector<SInt16> structureVariants;
  // Routine positions (0-based SInt16) sorted by name, made on the first
  // lookup by name; routines named "" or "@..." are left out. Whoever changes
  // the routines disposes it (DisposePluginRoutineIndex).
  Handle routineIndex = nullptr;
};
PluginRoutineState& PluginRoutineTables();
void DisposePluginRoutineIndex();

// The kinds of a stored routine reference: kind, 2, then three big-endian
// SInt16: plug-in id, routine number within the plug-in, and (kind 7) the
// position in the structure's plug-in list, -1 for none.
enum : UInt8 {
  kPluginRefById = 5,
  kPluginRefByListVariant = 7,
};
constexpr SInt32 kPluginRefSize = 8;

// 1-based routine position, 0 when not found. ref is either a reference
// record (kPluginRefSize bytes, second byte 2) or, with reference clear, a
// length-prefixed name. With upper set each routine name is compared upper-cased.
SInt16 FindPluginRoutine(const UInt8* ref, bool reference, bool upper);
SInt16 FindPluginRoutineByName(ConstStr255Param name, bool upper);
// The routine a plug-in call token names: by its reference (bytes 2-3 are
// 5, 2 and the id follows) or by the name it carries; 0 when none.
SInt16 FindPluginRoutineOfToken(const UInt8* token);
// Variant -2 matches any. Both answer the last match (1-based), 0 none.
SInt16 FindPluginByIdAndVariant(SInt16 id, SInt16 variant);
SInt16 FindPluginById(SInt16 id);
// The variant of a 0-based position in the structure's plug-in list; -1 for
// -1 or a position past the list.
SInt16 GetPluginListVariant(SInt16 position);

void ResetPluginRoutinesForTests();

}  // namespace language
