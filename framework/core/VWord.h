// VWord and VWordInMem: a signed 16-bit integer (kind 2). Numbers from wider kinds keep their low
// 16 bits (FromLong(70000) stores 4464); reals are truncated toward zero to 32 bits first.
// VWordInMem works on an integer held elsewhere; VWord holds its own.
#pragma once

#include "framework/core/VValue.h"

class VWordInMem : public VValueSingle {
 public:
  // Points at the integer (not owned); only the stream operations accept null.
  explicit VWordInMem(SInt16* address) : fValue(address) {}
  ~VWordInMem() override;

  VValue* Clone() const override;
  bool IsSortable() const override { return true; }
  bool IsNumeric() const override { return true; }
  void Clear(SInt32 index = -1) override;
  VValueKind GetValueKind() const override { return kValueKindWord; }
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
  SInt32 GetSpace() const override { return 2; }
  using VValueSingle::LoadFromPtr;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

 protected:
  void Store(SInt16 value);
  SInt16* fValue;
};

class VWord : public VWordInMem {
 public:
  explicit VWord(SInt16 value = 0) : VWordInMem(&fStorage), fStorage(value) {}
  VWord(const VWord&) = delete;
  VWord& operator=(const VWord&) = delete;
  ~VWord() override;

 private:
  SInt16 fStorage;
};
