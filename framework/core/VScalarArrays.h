// The typed value arrays of scalars: VArrayBoolean (bits), VArrayWord (16-bit
// integers), VArrayLong (32-bit integers), VArrayReal (doubles), VArrayHour
// (times of day in seconds) and VArrayDate (DateRecords).
//
// Elements are stored in place in the element block, host order. Each class
// reads and writes its elements through the getter and setter of its own
// kind; every other setter converts and stores through the own setter, every
// other getter reads through the own getter and converts (reals truncate
// toward zero and saturate to the 32-bit range; a NaN gives the lowest).
// Stores into a sorted word, long, real or hour array re-sort it; a date
// array re-sorts only on SetSorted, InsertElements and Sort; a boolean array
// is never reordered. Reals order NaN after every number, so sorting and
// bisecting stay consistent.
#pragma once

#include "framework/core/VArrayValue.h"

class VArrayBoolean : public VArrayValue {
 public:
  explicit VArrayBoolean(SInt32 count = 0);
  VArrayBoolean(const VArrayBoolean& source);
  ~VArrayBoolean() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  // Capacity in multiples of 8; the block holds capacity / 8 bytes.
  void SetCount(SInt32 count, bool force) override;
  // Tests equality whatever the mode.
  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  // Never reordered.
  void Sort(bool descending) override;
  void Reverse() override;
  SInt32 GetElementKind() const override;
  void Permute(const SInt32* order) override;
  void MoveElements(SInt32 from, SInt32 to, SInt32 n) override;
  SInt32 CompareElements(const void* a, const void* b) const override;

  SInt32 FindBoolean(bool value, SInt32 start, bool forward) const;

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
  SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const override;

 private:
  bool Bit(SInt32 i) const;  // 1-based, unchecked
  void SetBit(SInt32 i, bool on);
};

class VArrayWord : public VArrayValue {
 public:
  explicit VArrayWord(SInt32 count = 0);
  VArrayWord(const VArrayWord& source);
  ~VArrayWord() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  bool IsNumeric() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  SInt32 CompareElements(const void* a, const void* b) const override;

  // The linear scan always moves towards the end; forward false only rules
  // out the binary search.
  SInt32 FindWord(SInt16 value, SInt32 start, bool forward, SInt32 mode) const;
  // Takes exactly n host-order elements from data; re-sorts a sorted array.
  void SetFromBuffer(const void* data, SInt32 n);

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
  SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const override;
};

class VArrayLong : public VArrayValue {
 public:
  explicit VArrayLong(SInt32 count = 0);
  VArrayLong(const VArrayLong& source);
  ~VArrayLong() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  bool IsNumeric() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  SInt32 CompareElements(const void* a, const void* b) const override;

  SInt32 FindLong(SInt32 value, SInt32 start, bool forward, SInt32 mode) const;
  void SetFromBuffer(const void* data, SInt32 n);

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
  SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const override;
};

class VArrayHour : public VArrayLong {
 public:
  explicit VArrayHour(SInt32 count = 0);
  VArrayHour(const VArrayHour& source);
  ~VArrayHour() override;

  VValue* Clone() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;
  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;

  SInt32 FindHour(SInt32 value, SInt32 start, bool forward, SInt32 mode) const;
};

class VArrayReal : public VArrayValue {
 public:
  explicit VArrayReal(SInt32 count = 0);
  VArrayReal(const VArrayReal& source);
  ~VArrayReal() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  bool IsNumeric() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  // A total order: NaN after every number, equal to another NaN.
  SInt32 CompareElements(const void* a, const void* b) const override;

  SInt32 FindReal(double value, SInt32 start, bool forward, SInt32 mode) const;
  void SetFromBuffer(const void* data, SInt32 n);

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
  SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const override;
};

class VArrayDate : public VArrayValue {
 public:
  explicit VArrayDate(SInt32 count = 0);
  VArrayDate(const VArrayDate& source);
  ~VArrayDate() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  void GetDate(DateRecord& date, SInt32 index = -1) const override;
  // The element's date text (the string takes the date).
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  // Stores without re-sorting a sorted array.
  void FromDate(const DateRecord& date, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  // Year, then month, then day.
  SInt32 CompareElements(const void* a, const void* b) const override;

  SInt32 FindDate(const DateRecord& value, SInt32 start, bool forward, SInt32 mode) const;

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
  SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const override;
};
