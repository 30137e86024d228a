// The byte string classes: one byte per character in Mac Roman (VMacString
// family, set 0) or Windows Latin (VAnsiString family, set 1).
//
// Each set has two storage forms: a fixed-capacity string of at most 255
// characters in a length-prefixed buffer (VMacStrInMem over a caller's buffer,
// VMacStr<N> with the buffer inside the object: length byte, N characters, a
// zero byte), and a text of any length in a memory-manager block (VMacText:
// the characters and a zero byte). The Windows Latin classes mirror them.
//
// Conversions: characters entering as UTF-16 go through the default manager's
// tables (U+2028 and U+2029 become CR in Mac Roman, CR LF in Windows Latin;
// characters the set lacks become '?'); text from the other 8-bit set is
// converted byte to byte (ConvertAnsiToMac / ConvertMacToAnsi). Conversions are
// all or nothing.
#pragma once

#include "framework/core/VString.h"

class VByteString : public VString {
 public:
  bool IsUniCode() const override { return false; }
  SInt16 GetBytesPerChar() const override { return 1; }

  void NullTerminate() override;
  void FromUniText(const UniChar* chars, SInt32 start, SInt32 count, VIntlMgr* mgr) override;
  void FromBlock(const void* bytes, SInt32 start, SInt32 byteCount, SInt32 charSet,
                 VIntlMgr* mgr) override;
  CFStringRef MakeCFString() const override;
  void AppendUniCString(const UniChar* text) override;
  void AppendUniStr255(const UniChar* text) override;
  void AppendPString(const unsigned char* text, SInt32 charSet) override;
  void AppendCString(const char* text, SInt32 charSet) override;
  void AppendChar(char c, SInt32 charSet) override;
  void AppendUniChar(UniChar c) override;
  void KeepSubString(SInt32 pos, SInt32 count) override;
  void InsertUniChar(UniChar c, SInt32 pos) override;
  void Insert(const VString& other, SInt32 pos) override;
  void Replace(const VString& other, SInt32 pos, SInt32 count) override;
  void Remove(SInt32 pos, SInt32 count) override;
  SInt32 FindUniChar(UniChar c, SInt32 start, bool backwards) const override;
  UniChar GetUniChar(SInt32 pos) const override;
  void SetUniChar(SInt32 pos, UniChar c) override;

  // Appends n bytes of the string's own set, cut at the capacity.
  void AppendBytes(const UInt8* bytes, SInt32 n);

 protected:
  // Appends 8-bit bytes given in charSet (-1 = own), converting from the
  // other 8-bit set when needed.
  void AppendInSet(const UInt8* bytes, SInt32 n, SInt32 charSet);
  // Converts count UTF-16 units to the string's set and appends them.
  void AppendFromUnits(const UniChar* units, SInt32 count, VIntlMgr* mgr, bool replace);
};

class VMacString : public VByteString {
 public:
  bool IsAnsi() const override { return false; }
  bool IsMacRoman() const override { return true; }
  SInt32 GetCharSet() const override { return kCharSetMacRoman; }
};

class VAnsiString : public VByteString {
 public:
  bool IsAnsi() const override { return true; }
  bool IsMacRoman() const override { return false; }
  SInt32 GetCharSet() const override { return kCharSetWindowsLatin; }
};

// Storage over a length-prefixed buffer: byte 0 the length, then the
// characters and a zero byte. Shared by VMacStrInMem and VAnsiStrInMem.
template <class Base>
class VByteStrInMemT : public Base {
 public:
  bool IsText() const override { return false; }
  void SetEmpty(bool) override {
    fBuffer[0] = 0;
    fBuffer[1] = 0;
  }
  SInt32 GetLength() const override { return fBuffer[0]; }
  void* LockBuffer() const override { return fBuffer + 1; }
  bool SetLength(SInt32 length) override {
    if (length < 0 || length > this->fCapacity) return false;
    fBuffer[0] = UInt8(length);
    fBuffer[length + 1] = 0;
    return true;
  }
  unsigned char* GetBuffer() const { return fBuffer; }

 protected:
  VByteStrInMemT(unsigned char* buffer, SInt32 capacity) : fBuffer(buffer) {
    this->fCapacity = capacity < 0 ? 0 : capacity > 255 ? 255 : capacity;
  }
  unsigned char* fBuffer;
};

// Storage in a memory-manager block of length + 1 bytes. Shared by VMacText
// and VAnsiText.
template <class Base>
class VByteTextT : public Base {
 public:
  ~VByteTextT() override { DisposeBlock(); }
  bool IsText() const override { return true; }
  void SetEmpty(bool shrink) override;
  SInt32 GetLength() const override { return fLength; }
  void* LockBuffer() const override;
  void UnlockBuffer() const override;
  bool SetLength(SInt32 length) override;
  Handle GetBlock() const { return fBlock; }
  bool IsBorrowed() const { return fBorrowed; }

 protected:
  VByteTextT();
  // Without a block: the copy constructors take a duplicate instead.
  enum NoBlock { kNoBlock };
  explicit VByteTextT(NoBlock);
  // A duplicate of other's block and length; never null.
  void CopyBlockFrom(const VByteTextT& other);
  void DisposeBlock();

  SInt32 fLength = 0;
  Handle fBlock = nullptr;
  bool fBorrowed = false;
};

class VMacStrInMem : public VByteStrInMemT<VMacString> {
 public:
  // A string over the caller's length-prefixed buffer (capacity at most 255);
  // not null, the buffer's content used as it is.
  VMacStrInMem(unsigned char* buffer, SInt32 capacity) : VByteStrInMemT(buffer, capacity) {}
  VMacStrInMem(const VMacStrInMem&) = delete;
  VMacStrInMem& operator=(const VMacStrInMem&) = delete;
  SInt32 GetStringClass() const override { return kStringClassMacStr; }
  // A second view of the same buffer; not null.
  VString* Clone() const override { return new VMacStrInMem(fBuffer, fCapacity); }
};

class VAnsiStrInMem : public VByteStrInMemT<VAnsiString> {
 public:
  VAnsiStrInMem(unsigned char* buffer, SInt32 capacity) : VByteStrInMemT(buffer, capacity) {}
  VAnsiStrInMem(const VAnsiStrInMem&) = delete;
  VAnsiStrInMem& operator=(const VAnsiStrInMem&) = delete;
  SInt32 GetStringClass() const override { return kStringClassAnsiStr; }
  VString* Clone() const override { return new VAnsiStrInMem(fBuffer, fCapacity); }
};

template <int N>
class VMacStr : public VMacStrInMem {
  static_assert(N > 0 && N <= 255, "the length is one byte");

 public:
  VMacStr() : VMacStrInMem(fStorage, N) { Clear(); }
  explicit VMacStr(const VString& source) : VMacStrInMem(fStorage, N) {
    Clear();
    AssignString(source);
  }
  VMacStr(const VMacStr& other) : VMacStrInMem(fStorage, N) {
    Clear();
    AssignString(other);
  }
  VMacStr& operator=(const VMacStr& other) {
    AssignString(other);
    return *this;
  }
  // Same text and null flag.
  VString* Clone() const override {
    VMacStr* copy = new VMacStr;
    copy->FromString(*this);
    return copy;
  }

 private:
  unsigned char fStorage[N + 2];
};

template <int N>
class VAnsiStr : public VAnsiStrInMem {
  static_assert(N > 0 && N <= 255, "the length is one byte");

 public:
  VAnsiStr() : VAnsiStrInMem(fStorage, N) { Clear(); }
  explicit VAnsiStr(const VString& source) : VAnsiStrInMem(fStorage, N) {
    Clear();
    AssignString(source);
  }
  VAnsiStr(const VAnsiStr& other) : VAnsiStrInMem(fStorage, N) {
    Clear();
    AssignString(other);
  }
  VAnsiStr& operator=(const VAnsiStr& other) {
    AssignString(other);
    return *this;
  }
  VString* Clone() const override {
    VAnsiStr* copy = new VAnsiStr;
    copy->FromString(*this);
    return copy;
  }

 private:
  unsigned char fStorage[N + 2];
};

class VMacText : public VByteTextT<VMacString> {
 public:
  VMacText();
  VMacText(const VMacText& other);
  // Null flag and text of any string, converted to Mac Roman.
  explicit VMacText(const VString& source);
  VMacText& operator=(const VMacText& other);
  SInt32 GetStringClass() const override { return kStringClassMacText; }
  // Same block contents and length; never null.
  VString* Clone() const override { return new VMacText(*this); }
};

class VAnsiText : public VByteTextT<VAnsiString> {
 public:
  VAnsiText();
  VAnsiText(const VAnsiText& other);
  explicit VAnsiText(const VString& source);
  VAnsiText& operator=(const VAnsiText& other);
  SInt32 GetStringClass() const override { return kStringClassAnsiText; }
  VString* Clone() const override { return new VAnsiText(*this); }
};
