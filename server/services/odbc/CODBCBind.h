// Bindings: one result column (CODBCColumn) or one statement parameter
// (CODBCParameter) of a record set, tied to its value buffer.
//
// A column is bound with SQLBindCol, or deferred: left unbound and read
// after each fetch with SQLGetData, in pieces when the value is longer than
// the buffer (the buffer grows to hold it whole). A parameter is bound with
// SQLBindParameter, directly or for data at execution: then the driver asks
// for it during the execution (SQLParamData answers the parameter's number)
// and it is sent with SQLPutData.
//
// The conversions between bindings and the program's language and framework
// values (SetFromLangValue, SetFromValue, CopyToLangValue) follow the tables
// of OdbcTypeMapping.h.
#pragma once

#include <string>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "server/services/odbc/CODBCVariant.h"

class CODBCRecordSet;
class VString;
class VValue;
struct LangValue;

class CODBCBind : public VObject {
 public:
  // The binding owns its buffer (deleted with it); the owner's error record
  // receives the binding's diagnostics.
  CODBCBind(CODBCRecordSet* owner, UInt16 number, SInt16 cType, SInt16 sqlType, SInt32 columnSize,
            SInt16 elementCount);
  CODBCBind(const CODBCBind&) = delete;
  CODBCBind& operator=(const CODBCBind&) = delete;
  ~CODBCBind() override;

  // Columns: reads the value after a fetch; parameters: sends it when the
  // driver asks. 1 here.
  [[nodiscard]] virtual SInt16 TransferData(OdbcHandle statement);
  // Binds to the statement (deferred / at execution when flag is set). 1 here.
  [[nodiscard]] virtual SInt16 Bind(OdbcHandle statement, bool flag);

  // Makes the buffer (SizeForCType of the column size capped at 32,700) and
  // allocates it: 0, 2 when it cannot be made, 1 when it cannot be allocated.
  [[nodiscard]] SInt16 MakeBuffer();

  UInt16 GetNumber() const { return fNumber; }
  SInt16 GetCType() const { return fCType; }
  SInt16 GetSQLType() const { return fSQLType; }
  SInt32 GetColumnSize() const { return fColumnSize; }
  SInt16 GetElementCount() const { return fElementCount; }
  bool IsBound() const { return fBound; }
  CODBCVariant* GetBuffer() const { return fBuffer; }

  // The buffer's getters.
  bool GetBoolean(SInt32 position) const;
  SInt16 GetShort(SInt32 position) const;
  SInt32 GetLong(SInt32 position) const;
  double GetReal(SInt32 position) const;
  OdbcDate GetDate(SInt32 position) const;
  OdbcTime GetTime(SInt32 position) const;
  CUniString GetText(SInt32 position) const;
  OdbcBlock GetBlock(SInt32 position) const;
  // SQL_C_CHAR: replaces out's content by the element's text; other C types
  // leave it as it is.
  void GetTextInto(VString& out, SInt32 position) const;
  // Resizing when the binding is not bound (deferred or at execution).
  [[nodiscard]] SInt16 SetBlock(const void* data, SInt32 length, SInt32 position);

  // A language value into element `position`: 0 stored (a nil value stores
  // nothing), 1 refused (a C type or position the value cannot go to; the
  // buffer stays as it was).
  [[nodiscard]] SInt16 SetFromLangValue(const LangValue* value, SInt32 position);
  // A framework value into element `position`; 1 without a buffer.
  [[nodiscard]] SInt16 SetFromValue(const VValue& value, SInt32 position);
  // Element 1 into the value, by the type the caller has set; 1 when a
  // text's handle cannot be had.
  [[nodiscard]] SInt16 CopyToLangValue(LangValue* value) const;
  // Element 1's text converted to Mac Roman (empty for a null element).
  std::string GetMacRomanText() const;

 protected:
  // Raises the error on the owner's record with the statement handle.
  void RaiseOnOwner(OdbcHandle statement) const;

  CODBCRecordSet* fOwner;
  UInt16 fNumber;
  CODBCVariant* fBuffer = nullptr;
  SInt16 fCType;
  SInt16 fSQLType;
  SInt32 fColumnSize;
  SInt16 fElementCount;
  bool fBound = false;
};

class CODBCColumn : public CODBCBind {
 public:
  CODBCColumn(CODBCRecordSet* owner, UInt16 number, SInt16 cType, SInt32 columnSize)
      : CODBCBind(owner, number, cType, 0, columnSize, 1) {}

  // Deferred: nothing is bound, the value is read after each fetch.
  // Otherwise SQLBindCol; failure raises on the owner.
  [[nodiscard]] SInt16 Bind(OdbcHandle statement, bool deferred) override;
  // Nothing for a bound column; the piecewise SQLGetData read otherwise.
  [[nodiscard]] SInt16 TransferData(OdbcHandle statement) override;
};

class CODBCParameter : public CODBCBind {
 public:
  CODBCParameter(CODBCRecordSet* owner, UInt16 number, SInt16 cType, SInt16 sqlType,
                 SInt32 columnSize, SInt16 elementCount, SInt32 ioType)
      : CODBCBind(owner, number, cType, sqlType, columnSize, elementCount), fIOType(ioType) {}

  // Directly: SQLBindParameter on the buffer. At execution: the parameter's
  // number is the value the driver hands back through SQLParamData.
  [[nodiscard]] SInt16 Bind(OdbcHandle statement, bool atExecution) override;
  // A directly bound parameter has nothing to send (1); otherwise SQLPutData
  // of element 1, with waiting.
  [[nodiscard]] SInt16 TransferData(OdbcHandle statement) override;

  // Before an execution: a parameter sent at execution announces the length
  // of its value (SQL_LEN_DATA_AT_EXEC of it), which drivers that need long
  // data lengths ahead (the SQLite driver among them) read at execution.
  void AnnounceExecutionLength();

  SInt32 GetIOType() const { return fIOType; }
  OdbcLength GetExecutionLength() const { return fExecutionLength; }

 private:
  SInt16 fDecimalDigits = 0;
  SInt32 fIOType;
  OdbcLength fExecutionLength = 0;
};
