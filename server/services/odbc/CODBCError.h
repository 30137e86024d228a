// CODBCError: the diagnostic record of the ODBC layer. Every connection and
// record set embeds one; a failing driver call leaves there the driver's
// first diagnostic of the handle involved (SQLSTATE, native error and the
// message as the driver wrote it, UTF-8), or kind 2 for a memory failure.
#pragma once

#include "framework/core/VObject.h"
#include "server/services/odbc/OdbcTypes.h"

enum : SInt16 {
  kOdbcErrorNone = 0,
  kOdbcErrorDriver = 1,  // a diagnostic record was read, or the handle was missing
  kOdbcErrorMemory = 2,
};

class CODBCError : public VObject {
 public:
  CODBCError() = default;
  // The copy holds the kind, SQLSTATE and native error of the other record
  // and its message already converted to the program's Mac Roman.
  CODBCError(const CODBCError& other);
  CODBCError& operator=(const CODBCError&) = delete;
  ~CODBCError() override;

  // Reads the driver's first diagnostic record of the handle (type 1
  // environment, 2 connection, 3 statement) into this record, the message
  // whole however long it is. 0 when a record was read, 1 otherwise (the
  // earlier message then stays).
  SInt16 ReadDiagnostics(OdbcHandle handle, SInt16 handleType);
  // Kind 1, then the diagnostics of the handle when it is not nil: what every
  // failing driver call of the layer does.
  void Raise(OdbcHandle handle, SInt16 handleType);
  // Kind 2; nothing is read.
  void RaiseMemory() { fKind = kOdbcErrorMemory; }
  // Kind 0, SQLSTATE empty, no message.
  void Clear();

  // Copies the SQLSTATE and its terminating zero (at most 6 bytes, fewer
  // when size is smaller, always zero-terminated when size > 0).
  void GetSQLState(char* out, SInt32 size) const;
  // The message converted to Mac Roman into *out (resized to the converted
  // length). 1 when out is nil, there is no message or memory runs out.
  SInt16 GetMessageText(Handle out) const;

  SInt16 GetKind() const { return fKind; }
  void SetKind(SInt16 kind) { fKind = kind; }
  SInt32 GetNativeError() const { return fNativeError; }
  // The raw message (UTF-8, no terminating zero; its size is its length), nil
  // until the first diagnostic is read. Owned by the record.
  Handle GetMessageHandle() const { return fMessage; }

 private:
  SInt16 fKind = kOdbcErrorNone;
  char fSQLState[6] = {0};
  Handle fMessage = nullptr;
  SInt32 fNativeError = 0;
  // The copy constructor's message is Mac Roman already.
  bool fMessageIsMacRoman = false;
};
