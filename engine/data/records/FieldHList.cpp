/*
 * Walks a table's fields in one of two orders and hands each wanted one to the list as an item.
 * With a registered field list the order and reference come from the registration; otherwise both
 * come from the structure, with registered names where there are any. Both walks share one helper,
 * which filters, cuts the name and counts, and both end at a single exit that releases the lock.
 */
#include "engine/data/records/FieldHList.h"

#include <algorithm>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/TableStructure.h"

namespace {

bool TypeWanted(const FieldHListOptions& options, UInt8 type) {
  return options.types.empty() ||
         std::find(options.types.begin(), options.types.end(), type) != options.types.end();
}

}  // namespace

OSErr FillFieldHList(const TableStructure& table, FieldHListTarget& list,
                     const FieldHListOptions& options, SInt32* appended) {
  SInt32 count = 0;
  if (appended) *appended = 0;
  const SInt16 fields = table.FieldCount();
  // Answers false just when the list refuses the item; a field filtered out by its type counts as
  // success, so the walk goes on.
  auto add = [&](SInt16 field, SInt32 reference, const std::string& name) {
    const UInt8 type = table.Field(field).Type();
    if (!TypeWanted(options, type)) return true;
    FieldHListItem item;
    item.text = name.substr(0, kMaxFieldNameLength);
    item.reference = reference;
    item.key = SInt16(reference & 0xFFFF);
    item.data = type;
    if (!list.AppendItem(item)) return false;
    ++count;
    return true;
  };
  OSErr result = noErr;
  const DisplayNameRegistration* registration = nullptr;
  const bool registered = options.registrationList >= 0;
  // Another process may be rebuilding the registrations: read them under the lock.
  if (registered) {
    LockDisplayNames();
    registration = FindTableRegistration(table, options.registrationList);
  }
  if (registration && registration->fieldCount >= 0) {
    SInt32 position = 0;
    for (const FieldDisplayName& f : registration->fields) {
      // Counted before the checks, so skipped entries still use up a position: fields 4, 9 and 1
      // in a table of five give references 1 and 3.
      ++position;
      if (f.field < 1 || f.field > fields) continue;  // a registration outliving its field
      const std::string name = f.name.empty() ? table.Field(f.field).Name() : f.name;
      if (!add(f.field, position, name)) {
        result = memFullErr;
        break;
      }
    }
  } else {
    for (SInt16 f = 1; f <= fields; ++f) {
      const std::string name = registered ? GetFieldDisplayName(table, f, options.registrationList)
                                          : table.Field(f).Name();
      if (!add(f, f, name)) {
        result = memFullErr;
        break;
      }
    }
  }
  // Reached after a refused item as well, because the loops break instead of returning; an early
  // return would leave the names locked.
  if (registered)
    IgnoreError(UnlockDisplayNames(result), "the names are read; unlocking cannot undo that");
  if (appended) *appended = count;
  return result;
}
