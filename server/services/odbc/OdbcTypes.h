// The ODBC codes the layer speaks in, under names of its own so that the
// layer's headers never pull in the driver manager's (whose TRUE, FALSE and
// BOOL would leak into every includer). The numbers are ODBC's own and are
// passed to the driver as they stand.
#pragma once

#include "platform/MacTypes.h"

// Handles of the driver manager: environment, connection, statement.
using OdbcHandle = void*;
// A length/indicator as the driver reads and writes it (SQLLEN): as wide as
// a pointer on every platform the server runs on.
using OdbcLength = long;

// Handle types of SQLAllocHandle, SQLFreeHandle and SQLGetDiagRec.
enum : SInt16 {
  kOdbcHandleEnv = 1,
  kOdbcHandleDbc = 2,
  kOdbcHandleStmt = 3,
};

// Results of driver calls.
enum : SInt16 {
  kOdbcSuccess = 0,
  kOdbcSuccessWithInfo = 1,
  kOdbcStillExecuting = 2,
  kOdbcNeedData = 99,
  kOdbcNoData = 100,
  kOdbcError = -1,
  kOdbcInvalidHandle = -2,
};
// A driver call succeeds on SQL_SUCCESS and SQL_SUCCESS_WITH_INFO only.
inline bool OdbcSucceeded(SInt16 rc) { return rc == kOdbcSuccess || rc == kOdbcSuccessWithInfo; }

// Length/indicator values.
enum : SInt32 {
  kOdbcNullData = -1,      // SQL_NULL_DATA
  kOdbcNoTotal = -4,       // SQL_NO_TOTAL
  kOdbcNts = -3,           // SQL_NTS
  kOdbcDataAtExec = -100,  // SQL_LEN_DATA_AT_EXEC(0)
};

// C data types of the value buffers.
enum : SInt16 {
  kSqlCChar = 1,
  kSqlCShort = 5,
  kSqlCFloat = 7,
  kSqlCDouble = 8,
  kSqlCDate = 9,
  kSqlCTime = 10,
  kSqlCTimestamp = 11,
  kSqlCTypeDate = 91,
  kSqlCTypeTime = 92,
  kSqlCTypeTimestamp = 93,
  kSqlCBit = -7,
  kSqlCBinary = -2,
  kSqlCSShort = -15,
  kSqlCSLong = -16,
  kSqlCLong = 4,  // never used by the layer: it reads 32-bit integers as SQL_C_SLONG
};

// SQL data types.
enum : SInt16 {
  kSqlUnknownType = 0,
  kSqlChar = 1,
  kSqlNumeric = 2,
  kSqlDecimal = 3,
  kSqlInteger = 4,
  kSqlSmallInt = 5,
  kSqlFloat = 6,
  kSqlReal = 7,
  kSqlDouble = 8,
  kSqlDate = 9,
  kSqlTime = 10,
  kSqlTimestamp = 11,
  kSqlVarChar = 12,
  kSqlTypeDate = 91,
  kSqlTypeTime = 92,
  kSqlTypeTimestamp = 93,
  kSqlLongVarChar = -1,
  kSqlBinary = -2,
  kSqlVarBinary = -3,
  kSqlLongVarBinary = -4,
  kSqlBigInt = -5,
  kSqlTinyInt = -6,
  kSqlBit = -7,
};

// Parameter directions.
enum : SInt16 {
  kSqlParamInput = 1,
  kSqlParamInputOutput = 2,
  kSqlParamOutput = 4,
};

// The element layouts of the date and time C types (ODBC's DATE_STRUCT,
// TIME_STRUCT and TIMESTAMP_STRUCT), in host order.
struct OdbcDate {
  SInt16 year = 0;
  UInt16 month = 0;
  UInt16 day = 0;
};
struct OdbcTime {
  UInt16 hour = 0;
  UInt16 minute = 0;
  UInt16 second = 0;
};
struct OdbcTimestamp {
  SInt16 year = 0;
  UInt16 month = 0;
  UInt16 day = 0;
  UInt16 hour = 0;
  UInt16 minute = 0;
  UInt16 second = 0;
  UInt32 fraction = 0;
};
static_assert(sizeof(OdbcDate) == 6 && sizeof(OdbcTime) == 6 && sizeof(OdbcTimestamp) == 16,
              "the driver's structure layouts");

// A block of bytes inside a buffer: the address and the length; both 0 for none.
struct OdbcBlock {
  const void* data = nullptr;
  SInt32 length = 0;
};
