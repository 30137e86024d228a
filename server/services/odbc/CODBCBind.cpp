#include "server/services/odbc/CODBCBind.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "framework/core/VString.h"
#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/OdbcApi.h"

namespace {

// A column's buffer never asks for more than this per value; longer values
// are read in pieces.
constexpr SInt32 kMaxBindColumnSize = 32700;
// The piece asked for when the driver cannot say how much is left.
constexpr SInt32 kNoTotalPiece = 10000;
// The most the first SQLGetData of a deferred column asks for.
constexpr SInt64 kFirstPiece = 1024;

}  // namespace

CODBCBind::CODBCBind(CODBCRecordSet* owner, UInt16 number, SInt16 cType, SInt16 sqlType,
                     SInt32 columnSize, SInt16 elementCount)
    : fOwner(owner),
      fNumber(number),
      fCType(cType),
      fSQLType(sqlType),
      fColumnSize(columnSize),
      fElementCount(elementCount) {}

CODBCBind::~CODBCBind() { delete fBuffer; }

SInt16 CODBCBind::TransferData(OdbcHandle) { return 1; }

SInt16 CODBCBind::Bind(OdbcHandle, bool) { return 1; }

SInt16 CODBCBind::MakeBuffer() {
  const SInt32 size = CODBCVariant::SizeForCType(std::min(fColumnSize, kMaxBindColumnSize), fCType);
  try {
    fBuffer = new CODBCVariant(size, std::max<SInt16>(fElementCount, 1), fCType);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return fBuffer->Allocate();
}

void CODBCBind::RaiseOnOwner(OdbcHandle statement) const {
  if (fOwner) fOwner->GetOwnError().Raise(statement, kOdbcHandleStmt);
}

bool CODBCBind::GetBoolean(SInt32 position) const {
  return fBuffer && fBuffer->GetBoolean(position);
}
SInt16 CODBCBind::GetShort(SInt32 position) const {
  return fBuffer ? fBuffer->GetShort(position) : 0;
}
SInt32 CODBCBind::GetLong(SInt32 position) const {
  return fBuffer ? fBuffer->GetLong(position) : 0;
}
double CODBCBind::GetReal(SInt32 position) const {
  return fBuffer ? fBuffer->GetReal(position) : 0.0;
}
OdbcDate CODBCBind::GetDate(SInt32 position) const {
  return fBuffer ? fBuffer->GetDate(position) : OdbcDate{};
}
OdbcTime CODBCBind::GetTime(SInt32 position) const {
  return fBuffer ? fBuffer->GetTime(position) : OdbcTime{};
}
CUniString CODBCBind::GetText(SInt32 position) const {
  return fBuffer ? fBuffer->GetText(position) : CUniString();
}
OdbcBlock CODBCBind::GetBlock(SInt32 position) const {
  return fBuffer ? fBuffer->GetBlock(position) : OdbcBlock{};
}

void CODBCBind::GetTextInto(VString& out, SInt32 position) const {
  if (!fBuffer || fBuffer->GetCType() != kSqlCChar) return;
  const CUniString text = fBuffer->GetText(position);
  out.FromUniText(text.GetChars(), 0, text.GetLength(), nullptr);
}

SInt16 CODBCBind::SetBlock(const void* data, SInt32 length, SInt32 position) {
  if (!fBuffer) return 1;
  return fBuffer->SetBlock(data, length, position, !fBound);
}

// ---- Columns

SInt16 CODBCColumn::Bind(OdbcHandle statement, bool deferred) {
  fBound = false;
  if (deferred) return 0;
  if (!fBuffer) return 1;
  const SQLRETURN rc = Odbc().SQLBindCol(statement, fNumber, fCType, fBuffer->GetData(),
                                         fBuffer->GetElementSize(), fBuffer->GetIndicators());
  if (!OdbcSucceeded(rc)) {
    RaiseOnOwner(statement);
    return 1;
  }
  fBound = true;
  return 0;
}

SInt16 CODBCColumn::TransferData(OdbcHandle statement) {
  if (fBound) return 0;
  if (!fBuffer) return 1;
  // Text pieces end with a zero byte the driver adds, which is no part of
  // the value: the next piece is written over it.
  const SInt32 zero = fCType == kSqlCChar ? 1 : 0;
  SInt64 held = 0;
  OdbcLength* indicator = fBuffer->GetIndicator(1);
  for (;;) {
    const SInt64 room = fBuffer->GetElementSize() - held;
    // The first piece asks for little: drivers may clear all the room they
    // are given (the SQLite driver pads with zeros), which for a short value
    // in a large buffer costs more than the value itself.
    const SInt64 space = held == 0 ? std::min<SInt64>(room, kFirstPiece) : room;
    fBuffer->LockData();
    auto* start = static_cast<char*>(fBuffer->GetData()) + held;
    const SQLRETURN rc = OdbcCallWithWaiting([&] {
      return Odbc().SQLGetData(statement, fNumber, fCType, start, static_cast<SQLLEN>(space),
                               indicator);
    });
    fBuffer->UnlockData();
    if (!OdbcSucceeded(rc)) {
      RaiseOnOwner(statement);
      return 1;
    }
    const OdbcLength left = *indicator;
    if (left == kOdbcNullData) return 0;
    if (left != kOdbcNoTotal && left + zero <= space) {
      *indicator = OdbcLength(held + left);
      return 0;
    }
    // The piece filled the space.
    const SInt64 piece = space - zero;
    held += piece;
    const SInt64 need = left == kOdbcNoTotal ? kNoTotalPiece : left - piece;
    const SInt64 missing = held + need + zero - fBuffer->GetElementSize();
    if (need <= 0 || need + zero > 0x7FFFFFFF ||
        (missing > 0 && (missing > 0x7FFFFFFF || !fBuffer->Grow(SInt32(missing))))) {
      // What was read so far stays, as a value of that length.
      *indicator = OdbcLength(held);
      return 1;
    }
  }
}

// ---- Parameters

SInt16 CODBCParameter::Bind(OdbcHandle statement, bool atExecution) {
  fBound = false;
  SQLRETURN rc;
  if (atExecution) {
    fExecutionLength = SQL_LEN_DATA_AT_EXEC(0);
    // The number comes back from SQLParamData as the token of the parameter.
    rc = Odbc().SQLBindParameter(statement, fNumber, SQLSMALLINT(fIOType), fCType, fSQLType,
                                 static_cast<SQLULEN>(std::max(fColumnSize, 0)), fDecimalDigits,
                                 reinterpret_cast<SQLPOINTER>(uintptr_t(fNumber)), 0,
                                 &fExecutionLength);
  } else {
    if (!fBuffer) return 1;
    rc = Odbc().SQLBindParameter(statement, fNumber, SQLSMALLINT(fIOType), fCType, fSQLType,
                                 static_cast<SQLULEN>(std::max(fColumnSize, 0)), fDecimalDigits,
                                 fBuffer->GetData(), fBuffer->GetElementSize(),
                                 fBuffer->GetIndicators());
  }
  if (!OdbcSucceeded(rc)) {
    RaiseOnOwner(statement);
    return 1;
  }
  fBound = !atExecution;
  return 0;
}

void CODBCParameter::AnnounceExecutionLength() {
  if (fBound || !fBuffer) return;
  const OdbcLength length = *fBuffer->GetIndicator(1);
  fExecutionLength = SQL_LEN_DATA_AT_EXEC(length > 0 ? length : 0);
}

SInt16 CODBCParameter::TransferData(OdbcHandle statement) {
  if (fBound || !fBuffer) return 1;
  fBuffer->LockData();
  void* data = fBuffer->GetData();
  const OdbcLength length = *fBuffer->GetIndicator(1);
  const SQLRETURN rc = OdbcCallWithWaiting(
      [&] { return Odbc().SQLPutData(statement, data, static_cast<SQLLEN>(length)); });
  fBuffer->UnlockData();
  if (!OdbcSucceeded(rc)) {
    RaiseOnOwner(statement);
    return 1;
  }
  return 0;
}
