// DateRecord: a calendar date as values, arrays and date text exchange it:
// three signed 16-bit fields, day, month and year, in that order. 0/0/0 is
// the empty date.
#pragma once

#include "platform/MacTypes.h"

struct DateRecord {
  SInt16 day = 0;
  SInt16 month = 0;
  SInt16 year = 0;

  bool IsEmpty() const { return day == 0 && month == 0 && year == 0; }
  friend bool operator==(const DateRecord&, const DateRecord&) = default;
};
