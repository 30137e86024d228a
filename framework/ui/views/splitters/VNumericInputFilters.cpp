/*
 * Decides character by character what a numeric field accepts: the constructor reads the
 * separators once, and the acceptance test compares each character with those stored values and
 * with its position.
 */
#include "framework/ui/views/splitters/VNumericInputFilters.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VSystem.h"

namespace {

UniChar NumericFilterThousands() {
  const VSystem* system = Framework().system;
  return system ? system->GetThousandsSeparator() : u',';
}

UniChar NumericFilterDecimal() {
  const VSystem* system = Framework().system;
  return system ? system->GetDecimalSeparator() : u'.';
}

bool NumericFilterIsDigit(UniChar ch) { return ch >= u'0' && ch <= u'9'; }

}  // namespace

VNumericInputFilter::VNumericInputFilter(bool minusAllowed, bool decimal)
    : fMinusAllowed(minusAllowed),
      fDecimalAllowed(decimal),
      fThousandsSeparator(NumericFilterThousands()),
      fDecimalSeparator(decimal ? NumericFilterDecimal() : 0) {}

VNumericInputFilter::~VNumericInputFilter() = default;

// Digits anywhere; the minus sign (when allowed) only at the first
// position; the separators only after it.
bool VNumericInputFilter::IsCharAccepted(UniChar* ch, SInt32 position) {
  if (NumericFilterIsDigit(*ch)) return true;
  if (position <= 0) return fMinusAllowed && *ch == u'-';
  // The flag is tested first because integer filters store 0 as decimal separator, and a character
  // of value 0 would otherwise match it.
  return *ch == fThousandsSeparator || (fDecimalAllowed && *ch == fDecimalSeparator);
}
