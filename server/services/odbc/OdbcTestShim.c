/* The test driver shim: an ODBC driver of the tests' own that the driver
 * manager loads like any other (registered in the test's odbcinst.ini). It
 * forwards every call to the SQLite ODBC driver and shows what that driver
 * never does:
 * - it refuses a parameter-set size other than 1 (the statement keeps 1 and
 *   the call answers SQL_SUCCESS_WITH_INFO);
 * - a statement text holding "/\*still executing*\/" is answered
 *   SQL_STILL_EXECUTING twice before it runs (by SQLExecDirect and
 *   SQLPrepare);
 * - its identifier quote is a grave accent.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <sql.h>
#include <sqlext.h>

/* The marker is an SQL comment, so a text that holds it can go to the real driver unchanged once
   its waiting is over. The array takes 20 bytes: 19 characters and the closing NUL. */
static const char kStillExecuting[] = "/*still executing*/";

/* Looks up one function of the SQLite driver by its exported name. The driver is loaded on the
   first call of any entry point and the handle is kept in a static for the life of the process. A
   failed load isn't remembered: the static stays NULL, so the next call tries again and prints
   again. The callers turn a NULL result into SQL_ERROR. */
static void* Real(const char* name) {
  static void* driver = NULL;
  if (!driver) {
    /* The loaded driver exports the same SQL* names as this shim. RTLD_LOCAL keeps those names out
       of the global symbol scope, and RTLD_NOW makes unresolved symbols fail here instead of at
       some later call. The path macro has to be supplied at compile time as a string. */
    driver = dlopen(Q7_ODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (!driver) {
      fprintf(stderr, "odbc test shim: %s\n", dlerror());
      return NULL;
    }
  }
  /* Searching by handle looks in the loaded driver and its dependencies, so asking for "SQLFetch"
     gives the driver's function and not the one defined below, which would call itself without
     end. A name the driver lacks gives NULL with nothing printed. */
  return dlsym(driver, name);
}

/* Statements that were answered SQL_STILL_EXECUTING, with how often. */
enum { kStillSlots = 64 };
/* A slot is free while its statement is NULL, which static storage gives every slot at the start.
   A used slot has a count of 1 or 2, and a statement has at most one slot, because StillExecuting
   searches the whole table before it takes a new one. */
static struct {
  SQLHSTMT statement;
  int count;
} gStill[kStillSlots];

/* Answers 1 if the marker stands anywhere in the text. The length is SQL_NTS or a byte count; with
   a byte count the text needs no closing NUL, which is why the search compares memory and doesn't
   use strstr. */
static int HoldsStillMarker(const SQLCHAR* text, SQLINTEGER length) {
  size_t n = length == SQL_NTS ? strlen((const char*)text) : (size_t)length;
  /* Leaves out the literal's NUL, so m is 19. With the NUL counted, the marker would match only at
     the very end of a terminated text. */
  size_t m = sizeof kStillExecuting - 1;
  for (size_t i = 0; i + m <= n; ++i)
    if (memcmp(text + i, kStillExecuting, m) == 0) return 1;
  return 0;
}

/* 1 while the statement must still be answered SQL_STILL_EXECUTING. */
static int StillExecuting(SQLHSTMT statement, const SQLCHAR* text, SQLINTEGER length) {
  /* A null or unmarked text leaves the table alone and goes on to the real driver. If the
     statement was in the middle of a wait for a marked text, its count stays where it was. */
  if (!text || !HoldsStillMarker(text, length)) return 0;
  /* -1 stands for no free slot seen yet, since 0 is a valid index. */
  int free_slot = -1;
  /* The scan doesn't stop at the first free slot, as the statement's own entry may lie behind it.
     If A held slot 0 and B slot 1 and A has finished, B's next call passes the empty slot 0 and
     must still find its count in slot 1; stopping early would enter B twice and start its wait
     again. */
  for (int i = 0; i < kStillSlots; ++i) {
    if (gStill[i].statement == statement) {
      /* Traced over three equal calls: the first finds no entry and stores 1, the second raises 1
         to 2, and both answer SQL_STILL_EXECUTING. The third finds 2, gives up the slot and lets
         the text run. The entry is keyed by the statement handle alone, so neither a different
         marked text nor a change between SQLPrepare and SQLExecDirect starts a new count. */
      if (gStill[i].count < 2) {
        ++gStill[i].count;
        return 1;
      }
      gStill[i].statement = NULL; /* the next call runs; a later one waits again */
      return 0;
    }
    /* Keeps the lowest free slot and goes on looking for the statement. */
    if (free_slot < 0 && gStill[i].statement == NULL) free_slot = i;
  }
  /* With all 64 slots taken by waiting statements, one more isn't made to wait: its text runs at
     the first call. */
  if (free_slot < 0) return 0;
  gStill[free_slot].statement = statement;
  /* This call is itself the first SQL_STILL_EXECUTING answer, so the count starts at 1. It also
     overwrites the 2 left by the slot's last user, as giving up a slot clears only the handle. */
  gStill[free_slot].count = 1;
  return 1;
}

/* The forwarding functions share this shape: look up the real function by name, call it with the
   same arguments and return its result, or SQL_ERROR if there is none. Handles aren't wrapped:
   what the real driver writes to OutputHandle is what the caller gets, so later calls can pass
   their handles straight on. */
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE * OutputHandle) {
  /* dlsym gives an untyped pointer, so the signature is written out by hand and cast. The compiler
     checks the definition above against the ODBC headers, but it can't check this cast against the
     loaded driver; a changed parameter type has to be changed in all three places. */
  SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *) = (SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *))Real("SQLAllocHandle");
  return real ? real(HandleType, InputHandle, OutputHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE) = (SQLRETURN (*)(SQLSMALLINT, SQLHANDLE))Real("SQLFreeHandle");
  return real ? real(HandleType, Handle) : SQL_ERROR;
}

/* Value may be an integer carried in the pointer or the address of a string, depending on the
   attribute. It is passed on without being read. */
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  SQLRETURN (*real)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = (SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER))Real("SQLSetEnvAttr");
  return real ? real(EnvironmentHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER * StringLength) {
  SQLRETURN (*real)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *) = (SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *))Real("SQLGetEnvAttr");
  return real ? real(EnvironmentHandle, Attribute, Value, BufferLength, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR * ServerName, SQLSMALLINT NameLength1, SQLCHAR * UserName, SQLSMALLINT NameLength2, SQLCHAR * Authentication, SQLSMALLINT NameLength3) {
  SQLRETURN (*real)(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLConnect");
  return real ? real(ConnectionHandle, ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3) : SQL_ERROR;
}

/* The connection string reaches the SQLite driver as the driver manager gave it; no keyword is
   taken out or added here. */
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR * szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR * szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT * pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
  SQLRETURN (*real)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT) = (SQLRETURN (*)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT))Real("SQLDriverConnect");
  return real ? real(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion) : SQL_ERROR;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
  SQLRETURN (*real)(SQLHDBC) = (SQLRETURN (*)(SQLHDBC))Real("SQLDisconnect");
  return real ? real(ConnectionHandle) : SQL_ERROR;
}

/* Records come from the real driver alone. The shim adds none for the answers it makes up itself,
   so after its own SQL_STILL_EXECUTING or SQL_SUCCESS_WITH_INFO a caller sees whatever the SQLite
   driver holds for that handle. */
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLCHAR * Sqlstate, SQLINTEGER * NativeError, SQLCHAR * MessageText, SQLSMALLINT BufferLength, SQLSMALLINT * TextLength) {
  SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) = (SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *))Real("SQLGetDiagRec");
  return real ? real(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength, TextLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength, SQLSMALLINT * StringLength) {
  SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *) = (SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *))Real("SQLGetDiagField");
  return real ? real(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  SQLRETURN (*real)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) = (SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER))Real("SQLSetConnectAttr");
  return real ? real(ConnectionHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER * StringLength) {
  SQLRETURN (*real)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *) = (SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *))Real("SQLGetConnectAttr");
  return real ? real(ConnectionHandle, Attribute, Value, BufferLength, StringLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
  SQLRETURN (*real)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) = (SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT))Real("SQLEndTran");
  return real ? real(HandleType, Handle, CompletionType) : SQL_ERROR;
}

/* The Forward_ functions are the plain pass-through for calls whose public entry point stands at
   the end and may change the outcome. They are static and have their own names, yet look up the
   ODBC name in the real driver. */
static SQLRETURN Forward_SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength, SQLSMALLINT * StringLength) {
  SQLRETURN (*real)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *) = (SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *))Real("SQLGetInfo");
  return real ? real(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength) : SQL_ERROR;
}

/* The answer describes the SQLite driver's functions and isn't adjusted to what is defined here. A
   function that is forwarded here but that the real driver doesn't export answers SQL_ERROR when
   called. */
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT * Supported) {
  SQLRETURN (*real)(SQLHDBC, SQLUSMALLINT, SQLUSMALLINT *) = (SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLUSMALLINT *))Real("SQLGetFunctions");
  return real ? real(ConnectionHandle, FunctionId, Supported) : SQL_ERROR;
}

/* Called by SQLExecDirect once no more waiting is due. The text still holds the marker, and the
   database skips it as a comment. */
static SQLRETURN Forward_SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR * StatementText, SQLINTEGER TextLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLINTEGER) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLINTEGER))Real("SQLExecDirect");
  return real ? real(StatementHandle, StatementText, TextLength) : SQL_ERROR;
}

static SQLRETURN Forward_SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR * StatementText, SQLINTEGER TextLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLINTEGER) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLINTEGER))Real("SQLPrepare");
  return real ? real(StatementHandle, StatementText, TextLength) : SQL_ERROR;
}

/* There is no text to look at, so this call never answers SQL_STILL_EXECUTING by the shim's doing.
   For a prepared statement the waiting has already taken place in SQLPrepare. */
SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
  SQLRETURN (*real)(SQLHSTMT) = (SQLRETURN (*)(SQLHSTMT))Real("SQLExecute");
  return real ? real(StatementHandle) : SQL_ERROR;
}

/* When an execute call answers SQL_NEED_DATA, that code comes through unchanged, and the exchange
   of SQLParamData and SQLPutData then runs between the caller and the real driver. Value receives
   the pointer the caller gave when binding the parameter. */
SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER * Value) {
  SQLRETURN (*real)(SQLHSTMT, SQLPOINTER *) = (SQLRETURN (*)(SQLHSTMT, SQLPOINTER *))Real("SQLParamData");
  return real ? real(StatementHandle, Value) : SQL_ERROR;
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind) {
  SQLRETURN (*real)(SQLHSTMT, SQLPOINTER, SQLLEN) = (SQLRETURN (*)(SQLHSTMT, SQLPOINTER, SQLLEN))Real("SQLPutData");
  return real ? real(StatementHandle, Data, StrLen_or_Ind) : SQL_ERROR;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT * ColumnCount) {
  SQLRETURN (*real)(SQLHSTMT, SQLSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLSMALLINT *))Real("SQLNumResultCols");
  return real ? real(StatementHandle, ColumnCount) : SQL_ERROR;
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT * pcpar) {
  SQLRETURN (*real)(SQLHSTMT, SQLSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLSMALLINT *))Real("SQLNumParams");
  return real ? real(hstmt, pcpar) : SQL_ERROR;
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT * pfSqlType, SQLULEN * pcbParamDef, SQLSMALLINT * pibScale, SQLSMALLINT * pfNullable) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT *, SQLULEN *, SQLSMALLINT *, SQLSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT *, SQLULEN *, SQLSMALLINT *, SQLSMALLINT *))Real("SQLDescribeParam");
  return real ? real(hstmt, ipar, pfSqlType, pcbParamDef, pibScale, pfNullable) : SQL_ERROR;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR * ColumnName, SQLSMALLINT BufferLength, SQLSMALLINT * NameLength, SQLSMALLINT * DataType, SQLULEN * ColumnSize, SQLSMALLINT * DecimalDigits, SQLSMALLINT * Nullable) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLULEN *, SQLSMALLINT *, SQLSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLULEN *, SQLSMALLINT *, SQLSMALLINT *))Real("SQLDescribeCol");
  return real ? real(StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType, ColumnSize, DecimalDigits, Nullable) : SQL_ERROR;
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength, SQLSMALLINT * StringLength, SQLLEN * NumericAttribute) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *, SQLLEN *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *, SQLLEN *))Real("SQLColAttribute");
  return real ? real(StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength, StringLength, NumericAttribute) : SQL_ERROR;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN * RowCount) {
  SQLRETURN (*real)(SQLHSTMT, SQLLEN *) = (SQLRETURN (*)(SQLHSTMT, SQLLEN *))Real("SQLRowCount");
  return real ? real(StatementHandle, RowCount) : SQL_ERROR;
}

/* Only the number of parameter sets is restricted by the shim. How many rows one fetch returns is
   left to the real driver and the attributes set on it. */
SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  SQLRETURN (*real)(SQLHSTMT) = (SQLRETURN (*)(SQLHSTMT))Real("SQLFetch");
  return real ? real(StatementHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset) {
  SQLRETURN (*real)(SQLHSTMT, SQLSMALLINT, SQLLEN) = (SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLLEN))Real("SQLFetchScroll");
  return real ? real(StatementHandle, FetchOrientation, FetchOffset) : SQL_ERROR;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  SQLRETURN (*real)(SQLHSTMT) = (SQLRETURN (*)(SQLHSTMT))Real("SQLMoreResults");
  return real ? real(hstmt) : SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT))Real("SQLFreeStmt");
  return real ? real(StatementHandle, Option) : SQL_ERROR;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
  SQLRETURN (*real)(SQLHSTMT) = (SQLRETURN (*)(SQLHSTMT))Real("SQLCloseCursor");
  return real ? real(StatementHandle) : SQL_ERROR;
}

static SQLRETURN Forward_SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) = (SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER))Real("SQLSetStmtAttr");
  return real ? real(StatementHandle, Attribute, Value, StringLength) : SQL_ERROR;
}

/* No attribute is stored in the shim. A query for the parameter-set size is answered by the
   driver, which SQLSetStmtAttr has given 1 whatever the caller asked for. */
SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER * StringLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *) = (SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *))Real("SQLGetStmtAttr");
  return real ? real(StatementHandle, Attribute, Value, BufferLength, StringLength) : SQL_ERROR;
}

/* The real driver gets the caller's own buffer addresses and writes to them at fetch time, so they
   must stay valid until the column is unbound or bound again. */
SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN * StrLen_or_Ind) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *))Real("SQLBindCol");
  return real ? real(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind) : SQL_ERROR;
}

/* The value and length buffers are read when the statement executes, not now. If the caller has
   bound arrays, the forced set size of 1 means that one execution takes only the first set; the
   caller has to send the others itself. */
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN * pcbValue) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *))Real("SQLBindParameter");
  return real ? real(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue) : SQL_ERROR;
}

/* A long value may be read in pieces by repeated calls. The position within it is kept by the real
   driver, so each call must be passed on exactly once. */
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN * StrLen_or_Ind) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *))Real("SQLGetData");
  return real ? real(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind) : SQL_ERROR;
}

/* The catalog functions carry names and patterns but no statement text, so the marker has no
   effect on them. Their result set is opened on the statement and read with the same fetch calls
   as a query's. */
SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR * CatalogName, SQLSMALLINT NameLength1, SQLCHAR * SchemaName, SQLSMALLINT NameLength2, SQLCHAR * TableName, SQLSMALLINT NameLength3, SQLCHAR * TableType, SQLSMALLINT NameLength4) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLTables");
  return real ? real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, TableType, NameLength4) : SQL_ERROR;
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR * CatalogName, SQLSMALLINT NameLength1, SQLCHAR * SchemaName, SQLSMALLINT NameLength2, SQLCHAR * TableName, SQLSMALLINT NameLength3, SQLCHAR * ColumnName, SQLSMALLINT NameLength4) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLColumns");
  return real ? real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, ColumnName, NameLength4) : SQL_ERROR;
}

/* Cancelling doesn't touch the wait count. If a marked statement is cancelled after one
   SQL_STILL_EXECUTING, the next marked text on that handle gets one more such answer and then
   runs. */
SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
  SQLRETURN (*real)(SQLHSTMT) = (SQLRETURN (*)(SQLHSTMT))Real("SQLCancel");
  return real ? real(StatementHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  SQLRETURN (*real)(SQLHSTMT, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLSMALLINT))Real("SQLGetTypeInfo");
  return real ? real(StatementHandle, DataType) : SQL_ERROR;
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR * szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR * szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR * szTableName, SQLSMALLINT cbTableName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLPrimaryKeys");
  return real ? real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName) : SQL_ERROR;
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR * CatalogName, SQLSMALLINT NameLength1, SQLCHAR * SchemaName, SQLSMALLINT NameLength2, SQLCHAR * TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT))Real("SQLStatistics");
  return real ? real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Unique, Reserved) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType, SQLCHAR * CatalogName, SQLSMALLINT NameLength1, SQLCHAR * SchemaName, SQLSMALLINT NameLength2, SQLCHAR * TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Scope, SQLUSMALLINT Nullable) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT))Real("SQLSpecialColumns");
  return real ? real(StatementHandle, IdentifierType, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Scope, Nullable) : SQL_ERROR;
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR * szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLCHAR * szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLCHAR * szPkTableName, SQLSMALLINT cbPkTableName, SQLCHAR * szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLCHAR * szFkSchemaName, SQLSMALLINT cbFkSchemaName, SQLCHAR * szFkTableName, SQLSMALLINT cbFkTableName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLForeignKeys");
  return real ? real(hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName) : SQL_ERROR;
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR * szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR * szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR * szProcName, SQLSMALLINT cbProcName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLProcedures");
  return real ? real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName) : SQL_ERROR;
}

/* The text is translated at once even if it holds the marker, since only SQLExecDirect and
   SQLPrepare check for it. */
SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR * szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR * szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER * pcbSqlStr) {
  SQLRETURN (*real)(SQLHDBC, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER, SQLINTEGER *) = (SQLRETURN (*)(SQLHDBC, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER, SQLINTEGER *))Real("SQLNativeSql");
  return real ? real(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR * CursorName, SQLSMALLINT BufferLength, SQLSMALLINT * NameLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *))Real("SQLGetCursorName");
  return real ? real(StatementHandle, CursorName, BufferLength, NameLength) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR * CursorName, SQLSMALLINT NameLength) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT))Real("SQLSetCursorName");
  return real ? real(StatementHandle, CursorName, NameLength) : SQL_ERROR;
}

/* This and the older calls below are forwarded under their own names and aren't mapped to their
   newer counterparts such as SQLAllocHandle. They work as far as the real driver exports them and
   answer SQL_ERROR otherwise. */
SQLRETURN SQL_API SQLAllocEnv(SQLHENV * EnvironmentHandle) {
  SQLRETURN (*real)(SQLHENV *) = (SQLRETURN (*)(SQLHENV *))Real("SQLAllocEnv");
  return real ? real(EnvironmentHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV EnvironmentHandle, SQLHDBC * ConnectionHandle) {
  SQLRETURN (*real)(SQLHENV, SQLHDBC *) = (SQLRETURN (*)(SQLHENV, SQLHDBC *))Real("SQLAllocConnect");
  return real ? real(EnvironmentHandle, ConnectionHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT * StatementHandle) {
  SQLRETURN (*real)(SQLHDBC, SQLHSTMT *) = (SQLRETURN (*)(SQLHDBC, SQLHSTMT *))Real("SQLAllocStmt");
  return real ? real(ConnectionHandle, StatementHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV EnvironmentHandle) {
  SQLRETURN (*real)(SQLHENV) = (SQLRETURN (*)(SQLHENV))Real("SQLFreeEnv");
  return real ? real(EnvironmentHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC ConnectionHandle) {
  SQLRETURN (*real)(SQLHDBC) = (SQLRETURN (*)(SQLHDBC))Real("SQLFreeConnect");
  return real ? real(ConnectionHandle) : SQL_ERROR;
}

SQLRETURN SQL_API SQLError(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLHSTMT StatementHandle, SQLCHAR * Sqlstate, SQLINTEGER * NativeError, SQLCHAR * MessageText, SQLSMALLINT BufferLength, SQLSMALLINT * TextLength) {
  SQLRETURN (*real)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) = (SQLRETURN (*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *))Real("SQLError");
  return real ? real(EnvironmentHandle, ConnectionHandle, StatementHandle, Sqlstate, NativeError, MessageText, BufferLength, TextLength) : SQL_ERROR;
}

/* CompletionType is unsigned here but signed in SQLEndTran, so the two function pointer types
   can't be exchanged. */
SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLUSMALLINT CompletionType) {
  SQLRETURN (*real)(SQLHENV, SQLHDBC, SQLUSMALLINT) = (SQLRETURN (*)(SQLHENV, SQLHDBC, SQLUSMALLINT))Real("SQLTransact");
  return real ? real(EnvironmentHandle, ConnectionHandle, CompletionType) : SQL_ERROR;
}

/* The older option calls carry the value as an SQLULEN and not as a pointer, which is why they
   can't share a pointer type with SQLSetConnectAttr. */
SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option, SQLULEN Value) {
  SQLRETURN (*real)(SQLHDBC, SQLUSMALLINT, SQLULEN) = (SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLULEN))Real("SQLSetConnectOption");
  return real ? real(ConnectionHandle, Option, Value) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option, SQLPOINTER Value) {
  SQLRETURN (*real)(SQLHDBC, SQLUSMALLINT, SQLPOINTER) = (SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER))Real("SQLGetConnectOption");
  return real ? real(ConnectionHandle, Option, Value) : SQL_ERROR;
}

static SQLRETURN Forward_SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLULEN Value) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLULEN) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLULEN))Real("SQLSetStmtOption");
  return real ? real(StatementHandle, Option, Value) : SQL_ERROR;
}

SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLPOINTER Value) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLPOINTER) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLPOINTER))Real("SQLGetStmtOption");
  return real ? real(StatementHandle, Option, Value) : SQL_ERROR;
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN * pcrow, SQLUSMALLINT * rgfRowStatus) {
  SQLRETURN (*real)(SQLHSTMT, SQLUSMALLINT, SQLLEN, SQLULEN *, SQLUSMALLINT *) = (SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLLEN, SQLULEN *, SQLUSMALLINT *))Real("SQLExtendedFetch");
  return real ? real(hstmt, fFetchType, irow, pcrow, rgfRowStatus) : SQL_ERROR;
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR * szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR * szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR * szTableName, SQLSMALLINT cbTableName, SQLCHAR * szColumnName, SQLSMALLINT cbColumnName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLColumnPrivileges");
  return real ? real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName, cbColumnName) : SQL_ERROR;
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR * szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR * szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR * szTableName, SQLSMALLINT cbTableName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLTablePrivileges");
  return real ? real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName) : SQL_ERROR;
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR * szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR * szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR * szProcName, SQLSMALLINT cbProcName, SQLCHAR * szColumnName, SQLSMALLINT cbColumnName) {
  SQLRETURN (*real)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) = (SQLRETURN (*)(SQLHSTMT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT))Real("SQLProcedureColumns");
  return real ? real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, szColumnName, cbColumnName) : SQL_ERROR;
}

/* Both branches of SQLParamOptions end here, so crow is 1 on every call. */
static SQLRETURN Forward_SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN * pirow) {
  SQLRETURN (*real)(SQLHSTMT, SQLULEN, SQLULEN *) = (SQLRETURN (*)(SQLHSTMT, SQLULEN, SQLULEN *))Real("SQLParamOptions");
  return real ? real(hstmt, crow, pirow) : SQL_ERROR;
}

/* The check comes before the forward, so the real driver hears nothing of the first two calls and
   the statement takes effect once: a marked INSERT sent three times, as a caller repeating the
   call does, adds its rows only on the third. */
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                SQLINTEGER TextLength) {
  if (StillExecuting(StatementHandle, StatementText, TextLength)) return SQL_STILL_EXECUTING;
  return Forward_SQLExecDirect(StatementHandle, StatementText, TextLength);
}

/* Shares the wait count with SQLExecDirect through the statement handle. Once the count is used up
   here, a marked text given to SQLExecDirect on the same statement waits twice again. */
SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                             SQLINTEGER TextLength) {
  if (StillExecuting(StatementHandle, StatementText, TextLength)) return SQL_STILL_EXECUTING;
  return Forward_SQLPrepare(StatementHandle, StatementText, TextLength);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER StringLength) {
  /* The size is an integer carried in the pointer argument, hence the cast. A request for 1 isn't
     a refusal and takes the plain path below, keeping its SQL_SUCCESS; every other value, 0
     included, is replaced. */
  if (Attribute == SQL_ATTR_PARAMSET_SIZE && (SQLULEN)Value != 1) {
    /* The 1 is really sent to the driver and not just reported, so the statement holds 1 even if
       it held another size before. */
    SQLRETURN rc = Forward_SQLSetStmtAttr(StatementHandle, Attribute, (SQLPOINTER)1, StringLength);
    /* A request for 10 sets 1 and answers SQL_SUCCESS_WITH_INFO, which tells the caller to read
       the size back. Only a plain success is changed; an error from the driver must stay visible. */
    return rc == SQL_SUCCESS ? SQL_SUCCESS_WITH_INFO : rc;
  }
  return Forward_SQLSetStmtAttr(StatementHandle, Attribute, Value, StringLength);
}

/* No value is changed on this path. Older callers set the number of parameter sets through
   SQLParamOptions, where the limit is applied. */
SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLULEN Value) {
  return Forward_SQLSetStmtOption(StatementHandle, Option, Value);
}

SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
  /* The same rule as in SQLSetStmtAttr for the older call: crow is the number of sets, anything
     but 1 is sent on as 1, and success becomes SQL_SUCCESS_WITH_INFO. The caller's pirow is passed
     on in both cases, so the driver can still report the current set there. */
  if (crow != 1) {
    SQLRETURN rc = Forward_SQLParamOptions(hstmt, 1, pirow);
    return rc == SQL_SUCCESS ? SQL_SUCCESS_WITH_INFO : rc;
  }
  return Forward_SQLParamOptions(hstmt, crow, pirow);
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  /* Answered without asking the real driver. SQLite accepts the grave accent as an identifier
     quote, so statements that a caller builds with this answer still run. */
  if (InfoType == SQL_IDENTIFIER_QUOTE_CHAR) {
    /* Two bytes are copied, the accent and its NUL, and only if both fit. With a null buffer or a
       BufferLength of 1 nothing is written, but the length is still reported. */
    if (InfoValue && BufferLength >= 2) memcpy(InfoValue, "`", 2);
    /* The length leaves out the NUL, as ODBC reports string lengths, so it is 1 and not 2. */
    if (StringLength) *StringLength = 1;
    return SQL_SUCCESS;
  }
  return Forward_SQLGetInfo(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength);
}
