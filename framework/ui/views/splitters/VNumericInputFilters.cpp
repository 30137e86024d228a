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

// The shared rule: digits anywhere; the minus sign (when allowed) only at
// the first position; the separators given only after it.
bool NumericFilterAccepts(UniChar ch, SInt32 position, bool minus, UniChar thousands, bool decimal,
                          UniChar decimalSeparator) {
  if (NumericFilterIsDigit(ch)) return true;
  if (position <= 0) return minus && ch == u'-';
  return ch == thousands || (decimal && ch == decimalSeparator);
}

}  // namespace

VIntegerInputFilter::VIntegerInputFilter() : fThousandsSeparator(NumericFilterThousands()) {}
VIntegerInputFilter::~VIntegerInputFilter() = default;
bool VIntegerInputFilter::IsCharAccepted(UniChar* ch, SInt32 position) {
  return NumericFilterAccepts(*ch, position, true, fThousandsSeparator, false, 0);
}

VPositiveIntegerInputFilter::VPositiveIntegerInputFilter()
    : fThousandsSeparator(NumericFilterThousands()) {}
VPositiveIntegerInputFilter::~VPositiveIntegerInputFilter() = default;
bool VPositiveIntegerInputFilter::IsCharAccepted(UniChar* ch, SInt32 position) {
  return NumericFilterAccepts(*ch, position, false, fThousandsSeparator, false, 0);
}

VRealInputFilter::VRealInputFilter()
    : fThousandsSeparator(NumericFilterThousands()), fDecimalSeparator(NumericFilterDecimal()) {}
VRealInputFilter::~VRealInputFilter() = default;
bool VRealInputFilter::IsCharAccepted(UniChar* ch, SInt32 position) {
  return NumericFilterAccepts(*ch, position, true, fThousandsSeparator, true, fDecimalSeparator);
}

VPositiveRealInputFilter::VPositiveRealInputFilter()
    : fThousandsSeparator(NumericFilterThousands()), fDecimalSeparator(NumericFilterDecimal()) {}
VPositiveRealInputFilter::~VPositiveRealInputFilter() = default;
bool VPositiveRealInputFilter::IsCharAccepted(UniChar* ch, SInt32 position) {
  return NumericFilterAccepts(*ch, position, false, fThousandsSeparator, true, fDecimalSeparator);
}
