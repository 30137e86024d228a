/*
 * Translates marker codes to slots and steps through a form's slots in vertical order. Nothing is
 * stored: each call derives the last header and break slots from the level counts, so a walk must
 * pass the same counts at every step. Callers keep both counts within 0 to 10, since an eleventh
 * break would land on slot 13, the first header level's.
 */
#include "language/commands/FormMarkers.h"

namespace language::commands {

namespace {

enum : SInt16 {
  kFooterSlot = 0,
  kHeaderSlot = 1,
  kDetailSlot = 2,
  kFirstBreakSlot = 3,
  kFirstHeaderLevelSlot = 13,
};

}  // namespace

SInt16 FormMarkerIndexFromCode(SInt32 code, SInt16 breakLevels, SInt16 headerLevels) {
  if (code == 0) return kDetailSlot;
  if (code == 100) return kFooterSlot;
  if (code == 200) return kHeaderSlot;
  if (code > 200 && code <= 200 + headerLevels) return SInt16(code - 188);
  // Break codes rise going up the page while slots rise going down, hence the subtraction: with 3
  // breaks, 300 gives 5 and 302 gives 3.
  if (code >= 300 && code <= 299 + breakLevels) return SInt16(breakLevels + 302 - code);
  return -1;
}

SInt16 PreviousFormMarker(SInt16 index, SInt16 breakLevels, SInt16 headerLevels) {
  const SInt16 lastHeader = SInt16(kFirstHeaderLevelSlot - 1 + headerLevels);
  const SInt16 lastBreak = SInt16(kFirstBreakSlot - 1 + breakLevels);
  if (index == kHeaderSlot) return -1;
  if (index == kFirstHeaderLevelSlot && headerLevels > 0) return kHeaderSlot;
  if (index > kFirstHeaderLevelSlot && index <= lastHeader) return SInt16(index - 1);
  if (index == kDetailSlot) return headerLevels > 0 ? lastHeader : SInt16(kHeaderSlot);
  if (index == kFirstBreakSlot && breakLevels > 0) return kDetailSlot;
  if (index > kFirstBreakSlot && index <= lastBreak) return SInt16(index - 1);
  if (index == kFooterSlot) return breakLevels > 0 ? lastBreak : SInt16(kDetailSlot);
  return -1;
}

SInt16 NextFormMarker(SInt16 index, SInt16 breakLevels, SInt16 headerLevels) {
  const SInt16 lastHeader = SInt16(kFirstHeaderLevelSlot - 1 + headerLevels);
  const SInt16 lastBreak = SInt16(kFirstBreakSlot - 1 + breakLevels);
  if (index == kHeaderSlot) return headerLevels > 0 ? kFirstHeaderLevelSlot : kDetailSlot;
  if (index >= kFirstHeaderLevelSlot && index < lastHeader) return SInt16(index + 1);
  // With no header levels lastHeader is 12, which is also the tenth break's slot; without the
  // count test that break would lead to detail instead of the footer.
  if (index == lastHeader && headerLevels > 0) return kDetailSlot;
  if (index == kDetailSlot) return breakLevels > 0 ? kFirstBreakSlot : kFooterSlot;
  if (index >= kFirstBreakSlot && index < lastBreak) return SInt16(index + 1);
  if (index == lastBreak && breakLevels > 0) return kFooterSlot;
  return -1;
}

}  // namespace language::commands
