// VHour and VHourInMem: the time-of-day value (kind 6), a signed 32-bit count
// of seconds since midnight. Counts outside 0..86399, negative ones included,
// are accepted and used like any other.
//
// GetString gives the number of seconds ("3600"); GetFormattedString gives
// the clock text. FromString differs between the two classes: VHour parses
// clock text through the host (the language's TextToTime) and ignores the
// string's null flag; VHourInMem reads the text as a number of seconds and
// honours it.
#pragma once

#include "framework/core/VValue.h"

class VHourInMem : public VValueSingle {
 public:
  // Points at the count (not owned); with clear, applies Clear at once.
  // Only the stream operations accept a null address.
  VHourInMem(SInt32* address, bool clear);
  ~VHourInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindHour; }
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  // The clock text in the format numbered by format's GetLong (0 without).
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromLong8(SInt64 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  // The text as a number of seconds, when the string is not null.
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override { return 4; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // The system clock's time of day; clears the null flag.
  void SetToCurrentTime();
  // Parts of the count, each division truncated toward zero (so -61 gives
  // minutes -1 and seconds -1). None of these clamps or touches the flag.
  SInt16 GetHours() const;
  SInt16 GetMinutes() const;
  SInt16 GetSeconds() const;
  void SetHours(SInt32 hours);
  void SetMinutes(SInt32 minutes);
  void SetSeconds(SInt32 seconds);
  // "00-00-0000T" followed by the time in format 1 ("12:30:05").
  void GetIsoText(VString& out) const;
  // Copies text's null flag; when not null, reads hours, minutes and seconds
  // from characters 12-13, 15-16 and 18-19, without any range test.
  void FromIsoText(const VString& text);

 protected:
  void Store(SInt32 seconds);
  SInt32* fSeconds;
};

class VHour : public VHourInMem {
 public:
  explicit VHour(SInt32 seconds = 0) : VHourInMem(&fStorage, false), fStorage(seconds) {}
  VHour(const VHour&) = delete;
  VHour& operator=(const VHour&) = delete;
  ~VHour() override;

  // Parses clock text through the host; the string's null flag is ignored
  // and the result clears this value's.
  void FromString(const VString& text, SInt32 index = -1) override;

 private:
  SInt32 fStorage;
};
