// VObjectPtrArray: a handle array of object pointers that may own its
// objects and can save them on a typed stream.
//
// An owning array deletes an element's object when it removes the element,
// and deletes what it still holds when it is destroyed (last first, nulls
// skipped). Its typed-stream record, 32-bit integers in the stream's order:
//   version word  the stream version negated (always below 0)
//   count
//   per element   its kind (only when the array is typed), then its own record
// An untyped array writes its elements but reads them back only in a
// subclass whose NewElement makes them.
#pragma once

#include "framework/core/VArray.h"

class VObjectPtrArray : public VArray {
 public:
  explicit VObjectPtrArray(bool ownsElements, bool typedStream = false, SInt16 growthStep = 1,
                           SInt16 flags = 0);
  ~VObjectPtrArray() override;

  void RemoveAt(SInt32 index) override;
  void RemoveRange(SInt32 index, SInt32 n) override;
  void RemoveAll() override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

  // A new element object of the kind read from a stream, or null (here).
  virtual VObject* NewElement(SInt32 kind);
  // The kind code streamed before an element; 0 here.
  virtual SInt32 GetElementKind(VObject* element);
  // Deletes the element's object (null ignored).
  virtual void DeleteElement(SInt32 index, VObject* element);
  // Sets the stream version to use and answers whether it is accepted; sets
  // 1 and answers true here.
  virtual bool CheckStreamVersion(SInt32* version);

  // Element index (unchecked).
  VObject* GetObjectAt(SInt32 index) const;
  SInt32 AddObject(VObject* object) { return Add(&object); }
  bool OwnsElements() const { return fOwnsElements; }

 protected:
  void SetObjectAt(SInt32 index, VObject* object);

  bool fOwnsElements;
  bool fTypedStream;
};
