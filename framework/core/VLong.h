// VLong and VLongInMem: a signed 32-bit integer (kind 3). 64-bit numbers keep their low 32 bits;
// reals are truncated toward zero and clamped to the 32-bit range (a NaN gives INT32_MIN).
// VLongInMem works on an integer held elsewhere; VLong holds its own.
#pragma once

#include "framework/core/VValue.h"

class VLongInMem : public VValueSingle {
 public:
  // Points at the integer (not owned); only the stream operations accept null.
  explicit VLongInMem(SInt32* address) : fValue(address) {}
  ~VLongInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  bool IsNumeric() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindLong; }
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  // Decimal text followed by the numeric display format.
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
  // Compares with the other's GetLong read in full, as signed 32-bit numbers.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override { return 4; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

 protected:
  void Store(SInt32 value);
  SInt32* fValue;
};

class VLong : public VLongInMem {
 public:
  explicit VLong(SInt32 value = 0) : VLongInMem(&fStorage), fStorage(value) {}
  VLong(const VLong&) = delete;
  VLong& operator=(const VLong&) = delete;
  ~VLong() override;

 private:
  SInt32 fStorage;
};
