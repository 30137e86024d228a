// VBoolean and VBoolInMem: the boolean value (kind 1). VBoolInMem works on a
// one-byte boolean held elsewhere (a record field, an array element);
// VBoolean holds its own. The byte is 0 for false and 1 for true; a setter
// from a number stores 1 for any non-zero value (256 too).
//
// Streams carry the byte as a 16-bit word; any non-zero word reads as true.
// FromString is the one setter from text that reads the value even from a
// null string.
#pragma once

#include "framework/core/VValue.h"

class VBoolInMem : public VValueSingle {
 public:
  // Points at the byte (not owned); only the stream operations accept null.
  explicit VBoolInMem(UInt8* address) : fValue(address) {}
  ~VBoolInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindBoolean; }
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  // The localized word for true or false, then the alphanumeric format.
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromLong8(SInt64 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;
  // True sorts after false.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override { return 1; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

 protected:
  void Store(UInt8 b);
  UInt8* fValue;
};

class VBoolean : public VBoolInMem {
 public:
  explicit VBoolean(bool value = false) : VBoolInMem(&fStorage), fStorage(value ? 1 : 0) {}
  VBoolean(const VBoolean&) = delete;
  VBoolean& operator=(const VBoolean&) = delete;
  ~VBoolean() override;

 private:
  UInt8 fStorage;
};
