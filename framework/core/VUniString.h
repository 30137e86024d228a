// The UTF-16 string classes: VUniString (what they share), VStrInMem and
// VStr<N> (fixed capacity, buffer in the object or the caller's), VText
// (unbounded, a memory-manager block) and VTextPath (a colon path as text).
//
// VStrInMem's buffer is capacity + 2 units: unit 0 the length, units 1 to
// length the characters, then a zero unit. VText's block holds the characters
// and a zero unit: exactly (length + 1) * 2 bytes after every length change,
// 4 bytes when new or emptied with shrink, the adopted size after SetBlock.
// There is no spare room: GetHandleSize of the block is observable.
#pragma once

#include "framework/core/VString.h"

class VUniString : public VString {
 public:
  bool IsUniCode() const override { return true; }
  bool IsAnsi() const override { return false; }
  bool IsMacRoman() const override { return false; }
  SInt32 GetCharSet() const override { return kCharSetUTF16; }
  SInt16 GetBytesPerChar() const override { return 2; }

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

  // Appends n units, cut at the capacity; nothing when the storage cannot grow.
  void AppendUnits(const UniChar* units, SInt32 n);

 protected:
  // Converts byteCount 8-bit bytes of set 0 or 1 (or UTF-8, set 3) into units
  // and appends them, all or nothing.
  void AppendConverted(const UInt8* bytes, SInt32 byteCount, SInt32 charSet, VIntlMgr* mgr,
                       bool replace);
};

class VStrInMem : public VUniString {
 public:
  // A string over buffer (capacity + 2 units, kept alive by the caller). With
  // clear the string starts empty; else unit 0 of the buffer is its length.
  VStrInMem(UniChar* buffer, SInt32 capacity, bool clear);
  VStrInMem(const VStrInMem&) = delete;
  VStrInMem& operator=(const VStrInMem&) = delete;

  // A second view of the same buffer, owning nothing; not null.
  VString* Clone() const override;
  bool IsText() const override { return false; }
  SInt32 GetStringClass() const override { return kStringClassStr; }
  void SetEmpty(bool shrink) override;
  SInt32 GetLength() const override { return fBuffer[0]; }
  void* LockBuffer() const override { return fBuffer + 1; }
  bool SetLength(SInt32 length) override;
  UniChar GetUniChar(SInt32 pos) const override;
  void SetUniChar(SInt32 pos, UniChar c) override;

 protected:
  UniChar* fBuffer;
};

template <int N>
class VStr : public VStrInMem {
  static_assert(N > 0 && N <= 65535, "the length unit is 16-bit");

 public:
  VStr() : VStrInMem(fStorage, N, false) { Clear(); }
  // The text of an 8-bit Mac Roman string.
  explicit VStr(const char* macRomanText) : VStrInMem(fStorage, N, false) {
    Clear();
    FromCString(macRomanText, kCharSetMacRoman);
  }
  // Null flag and text of any string, as AssignString copies them.
  explicit VStr(const VString& source) : VStrInMem(fStorage, N, false) {
    Clear();
    AssignString(source);
  }
  VStr(const VStr& other) : VStrInMem(fStorage, N, false) {
    Clear();
    AssignString(other);
  }
  VStr& operator=(const VStr& other) {
    AssignString(other);
    return *this;
  }

  // A new VStr<N> with the same text and null flag.
  VString* Clone() const override {
    VStr* copy = new VStr;
    copy->FromString(*this);
    return copy;
  }

 private:
  UniChar fStorage[N + 2];
};

class VText : public VUniString {
 public:
  VText();
  // A duplicate of the other's block; not null (the flag is not copied).
  VText(const VText& other);
  // Null flag and text of any string, converted from its set.
  explicit VText(const VString& source);
  // Adopts block (see SetBlock).
  VText(Handle block, bool borrowed);
  ~VText() override;
  // Takes a duplicate of other's block and length; null flag kept.
  VText& operator=(const VText& other);

  // Disposes the current block unless borrowed and adopts block: the length
  // becomes its size / 2 - 1 (the block holds the units and a zero unit).
  // Clears the null flag.
  void SetBlock(Handle block, bool borrowed);
  Handle GetBlock() const { return fBlock; }
  // Hands the block to the caller; the text is left empty without a block.
  Handle DetachBlock();
  bool IsBorrowed() const { return fBorrowed; }

  VString* Clone() const override;
  bool IsText() const override { return true; }
  SInt32 GetStringClass() const override { return kStringClassText; }
  void SetEmpty(bool shrink) override;
  SInt32 GetLength() const override { return fLength; }
  void* LockBuffer() const override;
  void UnlockBuffer() const override;
  bool SetLength(SInt32 length) override;
  UniChar GetUniChar(SInt32 pos) const override;
  void SetUniChar(SInt32 pos, UniChar c) override;

 private:
  void DisposeBlock();

  SInt32 fLength = 0;
  Handle fBlock = nullptr;
  bool fBorrowed = false;
};

// A file-system path held as text, ':' separating folders.
class VTextPath : public VText {
 public:
  VTextPath() = default;
  // True when the last character is ':'; otherwise appends one when add is
  // true and answers false either way.
  bool EnsureTrailingColon(bool add);
  // Removes the last '.' and everything after it; folder separators do not
  // stop the search ("Disk:a.b:file" gives "Disk:a").
  void RemoveExtension();
};
