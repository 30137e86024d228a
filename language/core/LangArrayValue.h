// LangArrayValue: a language array seen through the framework's array
// interface (VArrayValue), so that the engine's field-and-array list
// (ACVCritArray) fills a language array from the fields of a selection, or
// writes one into them, with no copy in between.
//
// The view does not own the language value: the value must outlive it, and
// disposing the view leaves the value as it is. It serves what the list
// uses: the count, SetCount, and the typed getters and setters of one
// element (1-based; -1 the array's current element). Each setter converts
// into the array's element kind the way assigning an element in the
// language does (reals rounded into integer kinds, integers into 16 bits by
// their low bits, texts cut to a string array's capacity); a value the
// element kind cannot hold (a date into a real array, a number into a date
// array) leaves the element as it was. Getters read an element as the kind
// asked for and give that kind's empty value when it does not convert.
// Finding, sorting, streaming and comparing are not served: Find answers
// -1, CompareTo kCompareNotComparable, and the stream forms write nothing.
#pragma once

#include "framework/core/VArrayValue.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class LangArrayValue : public VArrayValue {
 public:
  // `array` is an array value (types 14 to 22, 26, 31, 32) or anything else,
  // which reads as an array of no element and takes no element.
  explicit LangArrayValue(LangValue* array);
  ~LangArrayValue() override;

  LangValue* Array() const { return array_; }

  // Another view of the same language value.
  VValue* Clone() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  SInt32 GetCount() const override;
  // The language array gets count elements (new ones empty); force is
  // meaningless here. Nothing changes when the storage cannot grow.
  void SetCount(SInt32 count, bool force) override;

  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetDate(DateRecord& date, SInt32 index = -1) const override;

  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromLong8(SInt64 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromDate(const DateRecord& date, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;

  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  SInt32 CompareElements(const void* a, const void* b) const override;

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;

 private:
  // The element an index stands for (1..count), or 0 for none.
  SInt32 ElementIndex(SInt32 index) const;
  // A copy of element i (undefined for none); the caller disposes it.
  LangValue Element(SInt32 index) const;
  // Stores a scalar value into element i, converted for the element kind;
  // disposes the value.
  void Store(SInt32 index, LangValue* value);

  LangValue* array_;
};
