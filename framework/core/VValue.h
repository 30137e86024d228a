// VValue: the framework's typed value, and VValueSingle, the root of values
// that hold one element.
//
// One object holds a boolean, a number, a date, a time, a text, bytes, a
// picture or a list of values, with a null flag, and converts itself to and
// from every other kind through one fixed set of virtual operations. Controls,
// preference files, the host bridge and the ODBC layer exchange data through
// this interface without knowing the concrete class.
//
// Conventions every value class keeps (each concrete class states its
// exceptions):
// 1. Getters read the stored value and never look at the null flag.
// 2. Typed setters store the converted value, then clear the null flag.
// 3. FromValue reads the source first, then copies its null flag.
// 4. FromString and FromValueSameKind copy the source's null flag first and
//    take the value only when the source is not null.
// 5. Clear stores the kind's empty value and clears the null flag.
// 6. Clone makes an object of the same class with the same value and a clear
//    null flag.
// 7. GetValue passes the value through the destination's typed setter, so the
//    destination ends not null.
// 8. CompareTo reads the other value with a getter of this value's kind.
//
// Every getter and setter takes an index last: a multi-element value reads or
// writes the element at that 1-based position (-1: its current element);
// single values ignore it.
//
// Streams: a value writes its kind as a 32-bit number before its raw value
// only when the tag is 'VVAL'; reading never reads a kind back. Raw memory
// forms (LoadFromPtr / WriteToPtr) are host order, without padding or flag.
#pragma once

#include "framework/core/DateRecord.h"
#include "framework/core/VObject.h"

class VString;

using VValueKind = SInt32;
enum : VValueKind {
  kValueKindEmpty = 0,  // also every list and the multi-element values
  kValueKindBoolean = 1,
  kValueKindWord = 2,
  kValueKindLong = 3,
  kValueKindReal = 5,
  kValueKindHour = 6,
  kValueKindDate = 7,
  kValueKindString = 8,
  kValueKindBlob = 9,
  kValueKindPicture = 10,
  kValueKindPointer = 13,
  // Typed arrays: 99 plus the kind of one element.
  kValueKindArrayBoolean = 100,
  kValueKindArrayWord = 101,
  kValueKindArrayLong = 102,
  kValueKindArrayReal = 104,
  kValueKindArrayHour = 105,
  kValueKindArrayDate = 106,
  kValueKindArrayString = 107,
  kValueKindArrayPicture = 109,
};

// CompareTo's answer when the kind cannot be compared.
constexpr SInt32 kCompareNotComparable = -1000;

class VValue : public VObject {
 public:
  VValue() = default;
  ~VValue() override;

  // A new value of the same class with the same value (null flag clear),
  // owned by the caller.
  virtual VValue* Clone() const = 0;
  virtual bool IsSortable() const = 0;
  virtual bool IsArray() const;
  virtual bool IsNumeric() const;
  // Change hook that SetNull calls with true; nothing overrides it.
  virtual void SetDirty(bool dirty, SInt32 index = -1);
  virtual bool IsDirty() const;
  // Stores the flag, then SetDirty(true, index).
  virtual void SetNull(bool null, SInt32 index = -1);
  virtual bool IsNull(SInt32 index = -1) const;
  // Stores the kind's empty value and clears the null flag; nothing here.
  virtual void Clear(SInt32 index = -1);
  virtual VValueKind GetValueKind() const = 0;

  // The value read as each kind; false, 0, 0.0 and the zero date here.
  virtual bool GetBoolean(SInt32 index = -1) const;
  virtual SInt16 GetWord(SInt32 index = -1) const;
  virtual SInt32 GetLong(SInt32 index = -1) const;
  virtual SInt64 GetLong8(SInt32 index = -1) const;
  virtual SInt32 GetHour(SInt32 index = -1) const;
  virtual double GetReal(SInt32 index = -1) const;
  // Puts the value's text into out; here out takes the value (out.FromValue).
  virtual void GetString(VString& out, SInt32 index = -1) const;
  virtual void GetDate(DateRecord& date, SInt32 index = -1) const;
  // The value's text shaped by a format; here out is cleared.
  virtual void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const;
  // Hands this value to dest through dest's setter of this value's kind;
  // here dest is cleared.
  virtual void GetValue(VValue& dest, SInt32 index = -1) const;

  // Typed setters; nothing here.
  virtual void FromBoolean(bool value, SInt32 index = -1);
  virtual void FromWord(SInt16 value, SInt32 index = -1);
  virtual void FromLong(SInt32 value, SInt32 index = -1);
  virtual void FromLong8(SInt64 value, SInt32 index = -1);
  virtual void FromHour(SInt32 seconds, SInt32 index = -1);
  virtual void FromReal(double value, SInt32 index = -1);
  virtual void FromValueSameKind(const VValue& source, SInt32 index = -1);
  virtual void FromDate(const DateRecord& date, SInt32 index = -1);
  virtual void FromString(const VString& text, SInt32 index = -1);
  virtual void FromValue(const VValue& source, SInt32 index = -1);

  // 1 when this value is greater, 0 equal, -1 smaller; -1000 when the kind
  // cannot be compared.
  virtual SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const = 0;

  // Reads the raw value from memory, clears the null flag, answers the
  // address just after it. Reads nothing here.
  virtual const void* LoadFromPtr(const void* address);
  // Writes the raw value to memory and answers the address just after it.
  virtual void* WriteToPtr(void* address) const;
  // Raw bytes of one value; 0 here.
  virtual SInt32 GetSpace() const;

  using VObject::LoadFromPtr;

 protected:
  bool fNull = false;
};

class VValueSingle : public VValue {
 public:
  VValueSingle() = default;
  ~VValueSingle() override;
};
