// The four numeric input filters: integer, positive integer, real and
// positive real.
//
// Each accepts the digits anywhere; the minus sign only first (integer and
// real), the thousands separator only after the first position, and the
// decimal separator (real filters) only after the first position. "First"
// means the selection starts at offset 0, whatever text follows it. The
// separators are those of the international settings ('itl0': decimal
// separator byte 0, thousands separator byte 1) when the filter is made,
// "." and "," without them; they do not change with the settings after.
#pragma once

#include "framework/ui/views/splitters/VInputFilter.h"

// What the four share: the rule, and the separators read when made. The
// integer filters keep no decimal separator (0).
class VNumericInputFilter : public VInputFilter {
 public:
  ~VNumericInputFilter() override;
  bool IsCharAccepted(UniChar* ch, SInt32 position) override;
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }

 protected:
  VNumericInputFilter(bool minusAllowed, bool decimal);

  bool fMinusAllowed;
  bool fDecimalAllowed;
  UniChar fThousandsSeparator;
  UniChar fDecimalSeparator;
};

class VIntegerInputFilter : public VNumericInputFilter {
 public:
  VIntegerInputFilter() : VNumericInputFilter(true, false) {}
};

class VPositiveIntegerInputFilter : public VNumericInputFilter {
 public:
  VPositiveIntegerInputFilter() : VNumericInputFilter(false, false) {}
};

class VRealInputFilter : public VNumericInputFilter {
 public:
  VRealInputFilter() : VNumericInputFilter(true, true) {}
  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }
};

class VPositiveRealInputFilter : public VNumericInputFilter {
 public:
  VPositiveRealInputFilter() : VNumericInputFilter(false, true) {}
  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }
};
