/*
 * Decides whether a command or method may be used in a formula. Both checks ask Overridden first,
 * which allows everything by setting or by the user's role; otherwise the answer is a search of
 * the filter's own list, and a missing list allows nothing.
 */
#include "shell/FormulaFilter.h"

#include "framework/system/SortOrder.h"
#include "platform/Memory.h"

namespace shell {

namespace {

FormulaFilterSettings gSettings;

bool Overridden() {
  if (gSettings.allowEverything) return true;
  if (!gSettings.allowEverythingToAdmins) return false;
  const FormulaUserCheck& c = CurrentFormulaUserCheck();
  // A check that is not installed counts as no.
  return (c.isAdmin && c.isAdmin()) || (c.isDesigner && c.isDesigner());
}

}  // namespace

FormulaFilterSettings& FormulaSettings() { return gSettings; }

FormulaUserCheck& CurrentFormulaUserCheck() {
  static FormulaUserCheck check;
  return check;
}

bool IsCommandAllowedInFormula(const FormulaFilter& filter, SInt16 command) {
  if (Overridden()) return true;
  if (!filter.commands) return false;
  const Size room = GetHandleSize(filter.commands) / Size(sizeof(UInt16));
  // The smaller count wins, so a commandCount of 10 with a 6-byte handle reads three entries.
  const Size count = filter.commandCount < room ? filter.commandCount : room;
  const UInt16* list = reinterpret_cast<const UInt16*>(*filter.commands);
  for (Size i = 0; i < count; ++i)
    if (list[i] == UInt16(command)) return true;
  return false;
}

bool IsMethodAllowedInFormula(const FormulaFilter& filter, ConstStr255Param name) {
  if (Overridden()) return true;
  if (!filter.methodNames) return false;
  const Size size = GetHandleSize(filter.methodNames);
  if (size < 2) return false;
  const UInt8* p = reinterpret_cast<const UInt8*>(*filter.methodNames);
  const SInt16 count = *reinterpret_cast<const SInt16*>(p);
  Size at = 2;
  for (SInt16 i = 0; i < count && at < size; ++i) {
    // Entries are Pascal strings after the 2-byte count: one at offset 2 with length 3 ends at 2 +
    // 1 + 3 = 6, where the next starts.
    const Size length = p[at];
    if (at + 1 + length > size) break;  // a damaged list ends here
    Str255 entry;
    entry[0] = UInt8(length);
    for (Size k = 0; k < length; ++k) entry[k + 1] = p[at + 1 + k];
    if (ComparePStrings(entry, name) == kCompareEqual) return true;
    at += 1 + length;
  }
  return false;
}

bool RewriteMethodText(SInt32, Handle) { return false; }

}  // namespace shell
