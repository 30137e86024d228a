// The typed value arrays of objects: VArrayString (strings) and VArrayImage
// (pictures).
//
// Each element slot holds one object that the array alone owns, or none (an
// empty slot). The array deletes an element's object when the slot is
// overwritten, released, read over from a stream, or when the array goes;
// a copy of the array holds copies of the objects. Objects handed out by
// GetStringAt / GetImageAt stay the array's; objects handed in by
// SetStringAt, AppendStringObject and SetImageAt become the array's. Moves,
// permutations and sorts move the pointers, never the objects.
//
// String elements are reused when they can hold a new text; a store whose
// text does not fit a fixed-capacity element replaces the element by one
// that holds it, so nothing is cut silently. Strings compare through the
// international manager's collation; an empty slot sorts before any string.
#pragma once

#include "framework/core/VArrayValue.h"

class VResourceFile;

class VArrayString : public VArrayValue {
 public:
  explicit VArrayString(SInt32 count = 0);
  VArrayString(const VArrayString& source);
  ~VArrayString() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  bool GetBoolean(SInt32 index = -1) const override;
  SInt16 GetWord(SInt32 index = -1) const override;
  SInt32 GetLong(SInt32 index = -1) const override;
  SInt32 GetHour(SInt32 index = -1) const override;
  double GetReal(SInt32 index = -1) const override;
  void GetDate(DateRecord& date, SInt32 index = -1) const override;
  void GetString(VString& out, SInt32 index = -1) const override;
  void GetFormattedString(VString& out, const VValue* format, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  void FromBoolean(bool value, SInt32 index = -1) override;
  void FromWord(SInt16 value, SInt32 index = -1) override;
  void FromLong(SInt32 value, SInt32 index = -1) override;
  void FromHour(SInt32 seconds, SInt32 index = -1) override;
  void FromReal(double value, SInt32 index = -1) override;
  void FromValueSameKind(const VValue& source, SInt32 index = -1) override;
  void FromDate(const DateRecord& date, SInt32 index = -1) override;
  void FromString(const VString& text, SInt32 index = -1) override;
  void FromValue(const VValue& source, SInt32 index = -1) override;

  void SetCount(SInt32 count, bool force) override;
  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  void DuplicateElements() override;
  void ReleaseElements(SInt32 pos, SInt32 n) override;
  SInt32 CompareElements(const void* a, const void* b) const override;

  // The element's string, owned by the array, or null.
  VString* GetStringAt(SInt32 index) const;
  // The string becomes the element (the former one is deleted); when the
  // index addresses no element the string is deleted instead. No re-sort.
  void SetStringAt(VString* string, SInt32 index);
  // Appends the string object itself; answers its index (-1 without room,
  // the string then deleted).
  SInt32 AppendStringObject(VString* string, bool inGroup);
  // Modes: 0 equal; -1 an empty slot or smaller; -2 empty or smaller or
  // equal; 1 greater; 2 greater or equal; others answer start. The sought
  // string is the second text of each comparison in a scan (so the wildcard
  // rule applies to it).
  SInt32 FindString(const VString& string, SInt32 start, bool forward, SInt32 mode) const;
  // Empties the array and fills it with the items of the file's 'STR#' list
  // id, each a new VStr<255> from Mac Roman text.
  void LoadFromStringList(VResourceFile* file, SInt32 listId);

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
};

class VArrayImage : public VArrayValue {
 public:
  explicit VArrayImage(SInt32 count = 0);
  VArrayImage(const VArrayImage& source);
  ~VArrayImage() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  void GetValue(VValue& dest, SInt32 index = -1) const override;
  // Stores a copy of a picture; any other value empties the slot.
  void FromValue(const VValue& source, SInt32 index = -1) override;
  // Pictures have no stream form here: -2.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  void SetCount(SInt32 count, bool force) override;
  SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) override;
  SInt32 GetElementKind() const override;
  void DuplicateElements() override;
  void ReleaseElements(SInt32 pos, SInt32 n) override;
  SInt32 CompareElements(const void* a, const void* b) const override;

  // The element's picture, owned by the array, or null.
  VValue* GetImageAt(SInt32 index) const;
  // As VArrayString::SetStringAt.
  void SetImageAt(VValue* image, SInt32 index);

 protected:
  SInt32 WriteElements(VStream* stream) const override;
  SInt32 ReadElements(VStream* stream) override;
};
