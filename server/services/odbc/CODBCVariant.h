// CODBCVariant: a value buffer with its ODBC C type, and the typed reading
// and writing that convert between the driver's C layouts and the program's
// values. Text crosses as UTF-8.
//
// Every getter answers its zero value (false, 0, 0.0, empty, a zero date or
// time) for a position outside 1 to the element count and for a null
// element. Getters serve the C types they name; any other type reads zero.
#pragma once

#include <string>

#include "framework/core/CUniString.h"
#include "server/services/odbc/CODBCBuffer.h"

class CODBCVariant : public CODBCBuffer {
 public:
  CODBCVariant(SInt32 elementSize, SInt32 elementCount, SInt16 cType)
      : CODBCBuffer(elementSize, elementCount), fCType(cType) {}

  // The element size of a C type for a value of `length` bytes: SQL_C_CHAR
  // length + 1 (its terminating zero), SQL_C_BINARY length, the fixed sizes
  // of the numbers, dates and times, 0 for any other code.
  static SInt32 SizeForCType(SInt32 length, SInt16 cType);

  SInt16 GetCType() const { return fCType; }

  // SQL_C_BINARY only. Without resize at most the element size is copied;
  // with resize (single-element buffers) the data takes the whole block. The
  // indicator is the count copied. 1 for another C type, a position past the
  // count, or no memory.
  [[nodiscard]] SInt16 SetBlock(const void* data, SInt32 length, SInt32 position, bool resize);
  // SQL_C_CHAR only, as SetBlock; a length of 0 writes a zero byte. 1 also
  // for a nil pointer.
  [[nodiscard]] SInt16 SetText(const char* text, SInt32 length, SInt32 position, bool resize);

  // The element's bytes (SQL_C_CHAR: without its terminating zero; SQL_C_BINARY)
  // when the buffer has one element and position is 1; none otherwise.
  OdbcBlock GetBlock(SInt32 position) const;
  // SQL_C_CHAR: the element's UTF-8 bytes as the indicator gives them, never
  // more than the element holds; SQL_C_BIT "1" or "0".
  CUniString GetText(SInt32 position) const;
  // The same as UTF-8 bytes.
  std::string GetUtf8Text(SInt32 position) const;
  // SQL_C_CHAR: the text begins with 'T' or '1'; SQL_C_BIT: the byte is not 0.
  bool GetBoolean(SInt32 position) const;
  SInt16 GetShort(SInt32 position) const;
  SInt32 GetLong(SInt32 position) const;
  double GetReal(SInt32 position) const;
  // SQL_C_TYPE_TIME, and the time of SQL_C_TIMESTAMP.
  OdbcTime GetTime(SInt32 position) const;
  // SQL_C_DATE, SQL_C_TYPE_DATE, and the date of both timestamp types.
  OdbcDate GetDate(SInt32 position) const;

 private:
  // The number of text bytes element n holds (indicator, capped).
  SInt32 TextLength(SInt32 position) const;

  SInt16 fCType;
};
