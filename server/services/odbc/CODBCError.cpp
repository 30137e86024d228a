#include "server/services/odbc/CODBCError.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcText.h"

namespace {

// A first try of 255 bytes serves nearly every message; a longer one is read
// again with the length the driver reported.
constexpr SQLSMALLINT kFirstMessageRoom = 255;

bool ReplaceHandleBytes(Handle* h, const void* bytes, Size length) {
  if (!*h) {
    *h = NewHandle(length);
    if (!*h) return false;
  } else {
    SetHandleSize(*h, length);
    if (MemError() != noErr) return false;
  }
  if (length > 0) BlockMoveData(bytes, **h, length);
  return true;
}

}  // namespace

CODBCError::CODBCError(const CODBCError& other)
    : VObject(), fKind(other.fKind), fNativeError(other.fNativeError) {
  std::memcpy(fSQLState, other.fSQLState, sizeof fSQLState);
  Handle converted = NewHandle(0);
  if (converted && other.GetMessageText(converted) == 0) {
    fMessage = converted;
    fMessageIsMacRoman = true;
  } else if (converted) {
    DisposeHandle(converted);
  }
}

CODBCError::~CODBCError() {
  if (fMessage) DisposeHandle(fMessage);
}

SInt16 CODBCError::ReadDiagnostics(OdbcHandle handle, SInt16 handleType) {
  auto* getDiagRec = Odbc().SQLGetDiagRec;
  if (!getDiagRec) return 1;
  std::vector<SQLCHAR> buffer(kFirstMessageRoom);
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc = getDiagRec(handleType, handle, 1, state, &native, buffer.data(),
                            SQLSMALLINT(buffer.size()), &length);
  if (OdbcSucceeded(rc) && length >= SQLSMALLINT(buffer.size())) {
    std::vector<SQLCHAR> whole(size_t(length) + 1);
    SQLCHAR wholeState[6] = {0};
    SQLINTEGER wholeNative = 0;
    SQLSMALLINT wholeLength = 0;
    // Some drivers hand a record out once only; their first, cut text is
    // then all there is, and it stays.
    if (OdbcSucceeded(getDiagRec(handleType, handle, 1, wholeState, &wholeNative, whole.data(),
                                 SQLSMALLINT(whole.size()), &wholeLength))) {
      buffer.swap(whole);
      std::memcpy(state, wholeState, sizeof state);
      native = wholeNative;
      length = wholeLength;
    }
  }
  if (!OdbcSucceeded(rc)) return 1;
  std::memcpy(fSQLState, state, sizeof fSQLState);
  fSQLState[5] = 0;
  fNativeError = native;
  const Size kept = std::min<Size>(length < 0 ? 0 : length, Size(buffer.size()) - 1);
  if (!ReplaceHandleBytes(&fMessage, buffer.data(), kept)) return 1;
  fMessageIsMacRoman = false;
  return 0;
}

void CODBCError::Raise(OdbcHandle handle, SInt16 handleType) {
  fKind = kOdbcErrorDriver;
  if (handle) (void)ReadDiagnostics(handle, handleType);
}

void CODBCError::Clear() {
  fKind = kOdbcErrorNone;
  std::memset(fSQLState, 0, sizeof fSQLState);
  fNativeError = 0;
  if (fMessage) DisposeHandle(fMessage);
  fMessage = nullptr;
  fMessageIsMacRoman = false;
}

void CODBCError::GetSQLState(char* out, SInt32 size) const {
  if (!out || size <= 0) return;
  // The stored state always ends with its zero: a smaller buffer gets the
  // characters that fit and a zero of its own.
  const SInt32 n = std::min<SInt32>(size, sizeof fSQLState);
  std::memcpy(out, fSQLState, size_t(n - 1));
  out[n - 1] = 0;
}

SInt16 CODBCError::GetMessageText(Handle out) const {
  if (!out || !fMessage) return 1;
  const std::string_view raw(*fMessage, size_t(GetHandleSize(fMessage)));
  const std::string text = fMessageIsMacRoman ? std::string(raw) : OdbcUtf8ToMacRoman(raw);
  return ReplaceHandleBytes(&out, text.data(), Size(text.size())) ? 0 : 1;
}
