// VReal and VRealInMem: the real value (kind 5), an IEEE 754 double. Read as
// an integer it is truncated toward zero and clamped to the integer's range
// (a NaN gives the smallest value); integers convert exactly, 64-bit ones
// rounded to the nearest double, ties to even.
//
// Comparison is a total order so that sorts and searches work: a NaN sorts
// after every number and equals another NaN.
#pragma once

#include "framework/core/VValue.h"

class VRealInMem : public VValueSingle {
 public:
  // Points at the integer (not owned); only the stream operations accept null.
  explicit VRealInMem(double* address) : fValue(address) {}
  ~VRealInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  bool IsNumeric() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindReal; }
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt64 GetLong8(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  // RealToText with the system's decimal separator, then the numeric
  // display format.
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
  // Compares with the other's GetReal; NaN after every number, equal to NaN.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  const void* LoadFromPtr(const void* address) override;
  void* WriteToPtr(void* address) const override;
  SInt32 GetSpace() const override { return 8; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

 protected:
  void Store(double value);
  double* fValue;
};

class VReal : public VRealInMem {
 public:
  explicit VReal(double value = 0.0) : VRealInMem(&fStorage), fStorage(value) {}
  VReal(const VReal&) = delete;
  VReal& operator=(const VReal&) = delete;
  ~VReal() override;

 private:
  double fStorage;
};
