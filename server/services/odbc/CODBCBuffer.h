// CODBCBuffer: the memory of one bound column or parameter: a handle of
// equal-sized elements, whose address the driver is given, and one
// length/indicator per element (SQLLEN wide) (-1 marks a null element). Element positions
// are 1-based. The data must stay put while a binding is active: the record
// set locks the handle around every call that lets the driver write into it.
#pragma once

#include "framework/core/VObject.h"
#include "server/services/odbc/OdbcTypes.h"

class CODBCBuffer : public VObject {
 public:
  CODBCBuffer(SInt32 elementSize, SInt32 elementCount)
      : fElementSize(elementSize), fElementCount(elementCount) {}
  CODBCBuffer(const CODBCBuffer&) = delete;
  CODBCBuffer& operator=(const CODBCBuffer&) = delete;
  ~CODBCBuffer() override;

  // Makes the data (element size x count bytes) and the indicators, both
  // zero-filled. 1 when either cannot be had.
  [[nodiscard]] virtual SInt16 Allocate();
  // Single-element buffers read in pieces: the data becomes element size +
  // extra bytes, keeping the old bytes, and the element size grows by extra.
  // Answers the first new byte, nil when memory runs out (nothing changes).
  virtual void* Grow(SInt32 extra);

  SInt32 GetElementSize() const { return fElementSize; }
  SInt32 GetElementCount() const { return fElementCount; }
  Handle GetDataHandle() const { return fData; }
  // The start of the data and of element n; nil without data.
  void* GetData() const;
  void* GetElement(SInt32 position) const;
  // The indicator block, and the indicator of element n (nil out of range).
  OdbcLength* GetIndicators() const { return fIndicators; }
  OdbcLength* GetIndicator(SInt32 position) const;
  bool IsNull(SInt32 position) const;
  bool IsValidPosition(SInt32 position) const { return position >= 1 && position <= fElementCount; }
  void LockData() const;
  void UnlockData() const;

 protected:
  // Resizes the data to `bytes` (made as bytes x count when missing) for a
  // single-element buffer taking a value of any length; false without memory.
  bool ResizeForValue(SInt32 bytes);

  Handle fData = nullptr;
  OdbcLength* fIndicators = nullptr;
  SInt32 fElementSize;
  SInt32 fElementCount;
};
