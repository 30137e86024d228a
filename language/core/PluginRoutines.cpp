/*
 * Turns a routine's name or stored reference into its 1-based position in the routine table, with
 * 0 for no match. Names go through a sorted index that is built on the first lookup and kept in
 * the shared state until it is disposed; without memory for it, a linear scan answers instead.
 * References go first to a plug-in and then, by that plug-in's offset, to one of its routines. A
 * change to the routines must be followed by DisposePluginRoutineIndex, or lookups use old
 * positions.
 */
#include "language/core/PluginRoutines.h"

#include <algorithm>
#include <cstring>

#include "framework/system/SortOrder.h"
#include "language/core/NameIndexSearch.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace language {

namespace {

constexpr UInt8 kRoutineHiddenPrefix = '@';

// The routine's name as compared: upper-cased when asked.
void RoutineCompareName(const PluginRoutine& routine, bool upper, Str255 out) {
  // Limits the length to the 63 characters the field can hold, so a length byte of 200 does not
  // lead to reading past it.
  UInt8 length = std::min<UInt8>(routine.name[0], sizeof(routine.name) - 1);
  out[0] = length;
  std::memcpy(out + 1, routine.name + 1, length);
  if (upper) UpperString(out, true);
}

bool RoutineIsNamed(const PluginRoutine& routine) {
  // The length is tested first because an empty name has no first character to look at.
  return routine.name[0] > 0 && routine.name[1] != kRoutineHiddenPrefix;
}

// Counts, then fills, using the same test both times, so the handle has exactly the room needed.
// Routines "b", "@x", "a" give positions 0 and 2, sorted to 2, 0. On failure the state is left as
// it was.
bool BuildPluginRoutineIndex() {
  auto& state = PluginRoutineTables();
  const auto& routines = state.routines;
  SInt32 named = 0;
  for (const auto& routine : routines) named += RoutineIsNamed(routine) ? 1 : 0;
  Handle index = NewHandle(named * Size(sizeof(SInt16)));
  if (!index) return false;
  auto* positions = reinterpret_cast<SInt16*>(*index);
  SInt32 next = 0;
  for (size_t i = 0; i < routines.size(); ++i)
    if (RoutineIsNamed(routines[i])) positions[next++] = SInt16(i);
  std::sort(positions, positions + named, [&routines](SInt16 a, SInt16 b) {
    return CompareVariableNames(routines[size_t(a)].name, routines[size_t(b)].name) ==
           kCompareBefore;
  });
  state.routineIndex = index;
  return true;
}

// With offset 3, number 2 is position 5, stored at index 4. The owner check rejects a number
// beyond the plug-in's own routines, which would otherwise land on a neighbour's.
SInt16 RoutineOfPlugin(SInt16 plugin, SInt16 number) {
  if (plugin <= 0) return 0;
  const auto& state = PluginRoutineTables();
  SInt32 position = SInt32(state.plugins[size_t(plugin - 1)].routineOffset) + number;
  if (position <= 0 || position > SInt32(state.routines.size())) return 0;
  if (state.routines[size_t(position - 1)].plugin != plugin) return 0;
  return SInt16(position);
}

}  // namespace

PluginRoutineState& PluginRoutineTables() {
  static PluginRoutineState state;
  return state;
}

void DisposePluginRoutineIndex() {
  auto& state = PluginRoutineTables();
  if (state.routineIndex) DisposeHandle(state.routineIndex);
  // Cleared so that the next lookup by name rebuilds the index and a second disposal does nothing.
  state.routineIndex = nullptr;
}

SInt16 FindPluginByIdAndVariant(SInt16 id, SInt16 variant) {
  const auto& plugins = PluginRoutineTables().plugins;
  // Searches backwards, so of two entries with the same id, at 1 and 3, the answer is 3.
  for (size_t i = plugins.size(); i > 0; --i)
    if (plugins[i - 1].id == id && (variant == -2 || plugins[i - 1].variant == variant))
      return SInt16(i);
  return 0;
}

SInt16 FindPluginById(SInt16 id) { return FindPluginByIdAndVariant(id, -2); }

SInt16 GetPluginListVariant(SInt16 position) {
  const auto& variants = PluginRoutineTables().structureVariants;
  if (position < 0 || size_t(position) >= variants.size()) return -1;
  return variants[size_t(position)];
}

SInt16 FindPluginRoutineByName(ConstStr255Param name, bool upper) {
  auto& state = PluginRoutineTables();
  const auto& routines = state.routines;
  if (!state.routineIndex && !BuildPluginRoutineIndex()) {
    // Without memory for the index the scan leaves out the same routines the
    // index would, so a routine never becomes reachable by name for want of
    // memory.
    for (size_t i = 0; i < routines.size(); ++i) {
      if (!RoutineIsNamed(routines[i])) continue;
      Str255 routineName;
      RoutineCompareName(routines[i], upper, routineName);
      if (CompareVariableNames(routineName, name) == kCompareEqual) return SInt16(i + 1);
    }
    return 0;
  }
  return SearchNameIndex(state.routineIndex, name, [&](SInt16 position, Str255 out) {
    RoutineCompareName(routines[size_t(position)], upper, out);
  });
}

SInt16 FindPluginRoutineOfToken(const UInt8* token) {
  if (token == nullptr) return 0;
  // A name carried here would start with its length, so 5 followed by 2 would mean a
  // five-character name beginning with a control character.
  const bool reference = token[2] == 5 && token[3] == 2;
  if (reference) {
    // Rebuilt as a by-id record from the token's id and number; the last two bytes stay 0 because
    // that kind never reads them.
    UInt8 ref[kPluginRefSize] = {kPluginRefById, 2, token[4], token[5], token[6], token[7], 0, 0};
    return FindPluginRoutine(ref, true, false);
  }
  return FindPluginRoutine(token + 2, false, false);
}

SInt16 FindPluginRoutine(const UInt8* ref, bool reference, bool upper) {
  const auto& state = PluginRoutineTables();
  if (!ref || state.routines.empty()) return 0;
  SInt32 result = 0;
  if (reference) {
    SInt16 id = SInt16(platform::ReadBE16(ref + 2));
    SInt16 number = SInt16(platform::ReadBE16(ref + 4));
    SInt16 plugin = 0;
    // A list position without an entry gives variant -1, which is matched literally and not as the
    // wildcard -2. A reference of neither kind leaves plugin at 0 and so finds nothing.
    if (ref[0] == kPluginRefByListVariant)
      plugin =
          FindPluginByIdAndVariant(id, GetPluginListVariant(SInt16(platform::ReadBE16(ref + 6))));
    else if (ref[0] == kPluginRefById)
      plugin = FindPluginById(id);
    result = RoutineOfPlugin(plugin, number);
  } else {
    result = FindPluginRoutineByName(ref, upper);
  }
  return (result < 0 || result > SInt32(state.routines.size())) ? 0 : SInt16(result);
}

void ResetPluginRoutinesForTests() {
  // Must come before the assignment, which overwrites the stored index handle.
  DisposePluginRoutineIndex();
  PluginRoutineTables() = PluginRoutineState{};
}

}  // namespace language
