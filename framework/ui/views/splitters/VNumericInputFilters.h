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

class VIntegerInputFilter : public VInputFilter {
 public:
  VIntegerInputFilter();
  ~VIntegerInputFilter() override;
  bool IsCharAccepted(UniChar* ch, SInt32 position) override;
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }

 protected:
  UniChar fThousandsSeparator;
};

class VPositiveIntegerInputFilter : public VInputFilter {
 public:
  VPositiveIntegerInputFilter();
  ~VPositiveIntegerInputFilter() override;
  bool IsCharAccepted(UniChar* ch, SInt32 position) override;
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }

 protected:
  UniChar fThousandsSeparator;
};

class VRealInputFilter : public VInputFilter {
 public:
  VRealInputFilter();
  ~VRealInputFilter() override;
  bool IsCharAccepted(UniChar* ch, SInt32 position) override;
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }
  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }

 protected:
  UniChar fThousandsSeparator;
  UniChar fDecimalSeparator;
};

class VPositiveRealInputFilter : public VInputFilter {
 public:
  VPositiveRealInputFilter();
  ~VPositiveRealInputFilter() override;
  bool IsCharAccepted(UniChar* ch, SInt32 position) override;
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }
  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }

 protected:
  UniChar fThousandsSeparator;
  UniChar fDecimalSeparator;
};
