// VSystem: the framework's system object (FrameworkSystem), holding the
// international settings that the strings read to write and parse numbers,
// dates and times, and answering today's date and time.
//
// The separators and the date order are those of the international record
// 'itl0' of the platform (read and written through, so the date texts of
// subsystem 2 and the parsers here always agree); the AM and PM markers start
// as its morning and evening strings. The boolean texts are 'STR#' 9003
// items 1 (false) and 2 (true) of the application's resources, read on first
// use.
#pragma once

#include "framework/core/VObject.h"

// Today as VSystem::GetToday answers it: eight signed 16-bit fields.
struct SystemDateTime {
  SInt16 year;
  SInt16 month;      // 1..12
  SInt16 day;        // 1..31
  SInt16 dayOfWeek;  // 0 Sunday .. 6 Saturday
  SInt16 hour;
  SInt16 minute;
  SInt16 second;
  SInt16 reserved;  // 0
};

class VSystem : public VObject {
 public:
  // Date orders: which field comes first, second and third in date text.
  enum DateOrder : SInt32 {
    kMonthDayYear = 0,
    kDayMonthYear = 1,
    kYearMonthDay = 2,
    kMonthYearDay = 3,
    kDayYearMonth = 4,
    kYearDayMonth = 5,
  };

  VSystem();
  ~VSystem() override;

  // Fills today's local date and time from the platform clock.
  void GetToday(SystemDateTime* out) const;
  // Copies the true text (which true) or the false text, Mac Roman.
  void GetBooleanText(Str255 out, bool which);

  UniChar GetDecimalSeparator() const;
  UniChar GetDateSeparator() const;
  UniChar GetTimeSeparator() const;
  SInt32 GetDateOrder() const;
  // The markers as length-prefixed Mac Roman text of at most 8 characters.
  ConstStringPtr GetAMMarker() const { return fAMMarker; }
  ConstStringPtr GetPMMarker() const { return fPMMarker; }

  // The separators are single Mac Roman characters.
  void SetDecimalSeparator(UniChar c);
  void SetDateSeparator(UniChar c);
  void SetTimeSeparator(UniChar c);
  void SetDateOrder(SInt32 order);
  // Markers longer than 8 characters are cut.
  void SetMarkers(const char* am, const char* pm);

 private:
  unsigned char fAMMarker[9] = {0};
  unsigned char fPMMarker[9] = {0};
  bool fBooleanTextsLoaded = false;
  Str255 fFalseText = {0};
  Str255 fTrueText = {0};
};
