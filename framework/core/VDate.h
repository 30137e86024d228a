// VDate and VDateInMem: the date value (kind 7) and the framework's date
// arithmetic. VDateInMem works on a DateRecord held elsewhere (a date array's
// element, a record field); VDate holds its own.
//
// The calendar is the Gregorian one extended backwards, with a year 0 that
// is a leap year; GetSeconds counts from 1 January of year 0. Fields out of
// range are brought back into the calendar (normalised) only by FromDate,
// FromValue and FromString (when the result is not null) and AddToDate: days
// past a month's end run on into the next months, day 0 is the last day of
// the month before, months past 12 or below 1 carry into the years. Loads,
// streams, ISO text, the clock, Clear and the constructors store the fields
// as they are.
//
// Two choices where the plain arithmetic would mislead: the empty date 0/0/0
// ("no date") is never normalised, so copying no date never makes a date;
// and a date past the 16-bit year range is held at 31/12/32767 (or
// 1/1/-32768) instead of wrapping into negative years.
//
// Streams carry three 16-bit words in the order year, month, day; raw memory
// holds day, month, year in host order.
#pragma once

#include "framework/core/VValue.h"

class VDateInMem : public VValueSingle {
 public:
  // Points at the record (not owned); with clear, applies Clear at once.
  // Only the stream operations accept a null address.
  VDateInMem(DateRecord* address, bool clear);
  ~VDateInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindDate; }
  void GetDate(DateRecord& date, SInt32 index = -1) const override;
  // The date's text in the format numbered by format's GetLong (0 without).
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromDate(const DateRecord& date, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override { return 6; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // Today's date from the system clock; clears the null flag.
  void SetToCurrentDate();
  // Seconds from 1 January of year 0 at midnight to this date at midnight;
  // fields out of range count as normalisation would carry them.
  SInt64 GetSeconds() const;
  // The date lying seconds / 86400 whole days (truncated toward zero) after
  // 1 January of year 0; the null flag does not change.
  void SetFromSeconds(SInt64 seconds);
  // Brings the fields into the calendar; the empty date stays empty.
  void Normalize();
  // Adds to the fields, then normalises; the empty date stays empty and the
  // null flag does not change.
  void AddToDate(SInt32 years, SInt32 months, SInt32 days);
  // 0 Sunday .. 6 Saturday.
  SInt16 GetDayOfWeek() const;
  // Year 1 or more, month 1 to 12, day 1 to the month's length.
  bool IsValid() const;
  // Years, then months, then days: 1 when this date is later, -1 earlier.
  SInt32 CompareToDate(const DateRecord& other) const;
  // "YYYY-MM-DDT00:00:00", Mac Roman, not null.
  void GetIsoText(VString& out) const;
  // Copies text's null flag; when not null, reads year, month and day from
  // characters 1-4, 6-7 and 9-10; a result that is not valid gives 0/0/0.
  void FromIsoText(const VString& text);

 protected:
  DateRecord* fDate;
};

class VDate : public VDateInMem {
 public:
  // The empty date, not null.
  VDate() : VDateInMem(&fStorage, false) {}
  explicit VDate(const DateRecord& date) : VDateInMem(&fStorage, false), fStorage(date) {}
  VDate(const VDate&) = delete;
  VDate& operator=(const VDate&) = delete;
  ~VDate() override;

 private:
  DateRecord fStorage;
};
