/*
 * Keeps the registrations in memory, in two lists searched from the front by the address of the
 * table structure. Name lookups go through FindTableRegistration and fall back to the structure's
 * own names. A rebuild marks what it wants to keep and then compacts the list. The lookups do not
 * take the lock themselves: callers bracket their reading with LockDisplayNames and
 * UnlockDisplayNames.
 */
#include "engine/data/records/DisplayNames.h"

#include <algorithm>
#include <memory>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

// Held by pointer so that a registration keeps its address while the vector grows or is compacted
// around it.
std::vector<std::unique_ptr<DisplayNameRegistration>> gLists[2];
std::vector<SInt16> gRegisteredTables[2];
SInt16 gLockOwner = 0;
SInt32 gLockDepth = 0;

std::vector<std::unique_ptr<DisplayNameRegistration>>* ListOf(SInt16 list) {
  return list == 0 || list == 1 ? &gLists[list] : nullptr;
}

}  // namespace

DisplayNameRegistration* FindTableRegistration(const TableStructure& structure, SInt16 list) {
  auto* l = ListOf(list);
  if (!l) return nullptr;
  for (auto& r : *l)
    if (r->structure == &structure) return r.get();
  return nullptr;
}

DisplayNameRegistration* FindOrAddDisplayNameRegistration(const TableStructure& structure,
                                                          SInt16 list) {
  if (DisplayNameRegistration* r = FindTableRegistration(structure, list)) return r;
  auto* l = ListOf(list);
  if (!l) return nullptr;
  auto r = std::make_unique<DisplayNameRegistration>();
  r->structure = &structure;
  l->push_back(std::move(r));
  return l->back().get();
}

void CompactDisplayNameRegistrations(SInt16 list) {
  auto* l = ListOf(list);
  if (!l) return;
  // remove_if keeps the order of the survivors, on which DisplayNameRegistrationAt's positions
  // rest.
  l->erase(std::remove_if(l->begin(), l->end(), [](const auto& r) { return !r->marked; }),
           l->end());
  // The marks serve one round; left set, they would carry a registration through the next
  // compaction too.
  for (auto& r : *l) r->marked = false;
}

void ClearDisplayNameRegistrations() {
  gLists[0].clear();
  gLists[1].clear();
  gRegisteredTables[0].clear();
  gRegisteredTables[1].clear();
}

std::string GetTableDisplayName(const TableStructure& structure, SInt16 list) {
  if (DisplayNameRegistration* r = FindTableRegistration(structure, list); r && !r->name.empty())
    return r->name;
  return OpenTableStructures().Name(structure.TableNumber());
}

std::string GetFieldDisplayName(const TableStructure& structure, SInt16 field, SInt16 list) {
  if (field < 1 || field > structure.FieldCount()) return std::string();
  if (DisplayNameRegistration* r = FindTableRegistration(structure, list)) {
    for (const FieldDisplayName& f : r->fields)
      if (f.field == field && !f.name.empty()) return f.name;
  }
  return structure.Field(field).Name();
}

// A list number other than 1 means list 0 here, since a reference must be returned; ListOf answers
// null instead.
std::vector<SInt16>& RegisteredTables(SInt16 list) { return gRegisteredTables[list == 1 ? 1 : 0]; }

SInt32 DisplayNameRegistrationCount(SInt16 list) {
  auto* l = ListOf(list);
  return l == nullptr ? 0 : SInt32(l->size());
}

DisplayNameRegistration* DisplayNameRegistrationAt(SInt16 list, SInt32 position) {
  auto* l = ListOf(list);
  if (l == nullptr || position < 1 || size_t(position) > l->size()) return nullptr;
  return (*l)[size_t(position - 1)].get();
}

void LockDisplayNames() {
  SInt16 me = EngineProcessNumber();
  while (gLockOwner != 0 && gLockOwner != me) EngineDelayTicks(1);
  gLockOwner = me;
  ++gLockDepth;
}

OSErr UnlockDisplayNames(OSErr result) {
  // A call by a process that does not hold the lock changes nothing. After two nested locks the
  // first unlock leaves depth 1 and the owner in place, the second frees it.
  if (gLockOwner == EngineProcessNumber() && --gLockDepth <= 0) {
    gLockDepth = 0;
    gLockOwner = 0;
  }
  return result;
}

SInt16 DisplayNamesLockOwner() { return gLockOwner; }
