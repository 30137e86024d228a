/*
 * Holds one web request: ParseRequest splits the head into method, path, query, session suffix and
 * fields, and ApplyFields draws keep-alive and the body length from them. A request that must not
 * be served leaves its HTTP status in refusal_, which can be set even when the parse answers true.
 * Credentials, security and the joined request text are worked out on first use and then
 * remembered. The context owns its handles and the reply head, and Reset must come between two
 * requests, because parsing does not clear what an earlier one left.
 */
#include "server/web/protocol/VWebContext.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "platform/Memory.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHeadGrammar.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/HttpReplyHead.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

// With the length byte in front, 31 characters fill the 32-byte buffers of CopyUserName and
// CopyPassword exactly.
constexpr SInt32 kMaxCredential = 31;
constexpr SInt32 kMaxDecodedCredentials = 255;
constexpr SInt32 kMaxSuffixDigits = 80;
constexpr SInt32 kMaxBoundary = 256;

bool IsRequestBlank(UInt8 b) { return b == ' ' || b == '\t'; }
bool IsRequestLineEnd(UInt8 b) { return b == '\r' || b == '\n'; }

bool RequestStartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameHttpFieldName(text.substr(0, prefix.size()), prefix);
}

// The caller owns the handle. Null means that the allocation failed.
Handle RequestHandleFromText(std::string_view text) {
  Handle h = AllocHandleQuiet(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

std::string RequestTextOfHandle(Handle h) {
  return h == nullptr ? std::string() : std::string(*h, size_t(GetHandleSize(h)));
}

// %-decoded and moved to the program's character set; allocation failures
// leave it empty and the parse goes on.
std::string DecodeRequestUrlPart(std::string_view raw) {
  // The decoder's result is a handle of its own, so input and output are each disposed here.
  Handle in = RequestHandleFromText(raw);
  if (in == nullptr) return {};
  Handle out = URLDecodeHandle(in);
  DisposeHandle(in);
  std::string text = RequestTextOfHandle(out);
  if (out != nullptr) DisposeHandle(out);
  return text;
}

// A number of the suffix: an optional "-" and at most 80 digits from *at.
SInt32 ReadSuffixNumber(std::string_view text, size_t* at) {
  Str255 digits;
  digits[0] = 0;
  size_t i = *at;
  if (i < text.size() && text[i] == '-') digits[++digits[0]] = '-', ++i;
  // The limit counts the "-" too. Digits beyond it stay unread, and *at is left on the first of
  // them.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits[0] < kMaxSuffixDigits)
    digits[++digits[0]] = UInt8(text[i++]);
  *at = i;
  return PStringToLong(digits);
}

// The caller must make sure that first + count lies within the text; ParseHttpDate does so with
// its check for 25 characters.
SInt32 ReadDateNumber(std::string_view text, size_t first, size_t count) {
  Str255 p;
  p[0] = UInt8(count);
  std::memcpy(p + 1, text.data() + first, count);
  return PStringToLong(p);
}

// Counts from 1, so that 0 can mean an unknown name: "Jan" gives 1 and "Dec" 12.
SInt16 HttpDateNameIndex(std::string_view name, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (SameHttpFieldName(name, names[i])) return SInt16(i + 1);
  return 0;
}

// A body length as a client may send it: digits only (blanks around them);
// -1 for anything else, a negative number or one past 2^31 - 1.
SInt64 StrictContentLength(std::string_view text) {
  while (!text.empty() && IsRequestBlank(UInt8(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsRequestBlank(UInt8(text.back()))) text.remove_suffix(1);
  // Ten digits are enough for 2,147,483,647 and cannot overflow the 64-bit sum. Leading zeros
  // count towards the ten.
  if (text.empty() || text.size() > 10) return -1;
  SInt64 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value > 0x7FFFFFFF ? -1 : value;
}

// A CR that no LF follows: a line end to some readers, a blank to others.
bool HeadHoldsLoneCr(const UInt8* bytes, SInt32 length) {
  // A CR in the very last position also counts as alone, so the length passed must take in its LF.
  for (SInt32 i = 0; i < length; ++i)
    if (bytes[i] == '\r' && (i + 1 >= length || bytes[i + 1] != '\n')) return true;
  return false;
}

// The last of the comma-separated codings of a Transfer-Encoding field.
bool LastCodingIsChunked(std::string_view list) {
  // Only the last coding matters: "gzip, chunked" answers true and "chunked, gzip" false.
  const size_t comma = list.rfind(',');
  std::string_view last = comma == list.npos ? list : list.substr(comma + 1);
  while (!last.empty() && IsRequestBlank(UInt8(last.front()))) last.remove_prefix(1);
  while (!last.empty() && IsRequestBlank(UInt8(last.back()))) last.remove_suffix(1);
  return SameHttpFieldName(last, "chunked");
}

}  // namespace

// Compares whole items between commas, with blanks trimmed, so "close" is found in "TE, close" but
// not in "closed".
bool ConnectionListHolds(std::string_view list, std::string_view token) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == list.npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    while (!item.empty() && IsRequestBlank(UInt8(item.front()))) item.remove_prefix(1);
    while (!item.empty() && IsRequestBlank(UInt8(item.back()))) item.remove_suffix(1);
    if (SameHttpFieldName(item, token)) return true;
    // When the last item ended at the end of the list, this goes one past it and ends the loop.
    start = end + 1;
  }
  return false;
}

// One set of hooks serves all contexts. It is returned by reference so that callers can install
// theirs.
WebRequestHooks& CurrentWebRequestHooks() {
  static WebRequestHooks hooks;
  return hooks;
}

// The blank is part of each comparison, so "GETX /" is kWebMethodOther. Case does not matter.
SInt16 ParseHttpMethod(const void* data, SInt32 length) {
  const std::string_view text(static_cast<const char*>(data), size_t(length < 0 ? 0 : length));
  if (length > 3 && RequestStartsNoCase(text, "GET ")) return kWebMethodGet;
  if (length > 4 && RequestStartsNoCase(text, "POST ")) return kWebMethodPost;
  if (length > 4 && RequestStartsNoCase(text, "HEAD ")) return kWebMethodHead;
  return kWebMethodOther;
}

VWebContext::VWebContext() : reply_(new VHTTPHeader) {}

VWebContext::~VWebContext() {
  for (Handle& h : handles_)
    if (h != nullptr) DisposeHandle(h);
  delete reply_;
}

// Makes the context ready for the next request on it; only the request count carries over. A
// pointer to the old reply head is no longer valid afterwards.
void VWebContext::Reset() {
  const SInt32 count = requestCount_;
  for (Handle& h : handles_) {
    if (h != nullptr) DisposeHandle(h);
    // Nulled at once, or the destructor or a later ReplaceHandle would dispose the same handle
    // again.
    h = nullptr;
  }
  method_ = kWebMethodInvalid;
  methodToken_.clear();
  version_ = 0x100;
  soapRequest_ = keepAliveAsked_ = false;
  requestText_.clear();
  requestTextMade_ = false;
  clickX_ = clickY_ = -1;
  sessionKey_ = -2;
  pageCounter_ = sessionIndex_ = 0;
  path_.clear();
  query_.clear();
  decodedQuery_.clear();
  hasQuery_ = false;
  log_ = WebLogRecord{};
  priorityCounter_ = 0;
  fieldNames_.clear();
  fieldValues_.clear();
  requestLineValid_ = false;
  refusal_ = 0;
  contentLength_ = -1;
  bodyRead_ = false;
  delete reply_;
  reply_ = new VHTTPHeader;
  userName_.clear();
  password_.clear();
  credentialsDecoded_ = secureKnown_ = secure_ = false;
  chunkedSending = bufferedSending = partsStarted = chunkSent = pageChosen = false;
  rawReplyWritten = false;
  bodyBuffer.clear();
  requestCount_ = count;
}

bool VWebContext::ParseRequest(const void* data, SInt32 length) {
  ++requestCount_;
  return ParseHead(static_cast<const UInt8*>(data), length, true);
}

// Shared by ParseRequest and ReparseRequest. The order matters: the request line gives the
// position where the fields start, and ApplyFields needs both the version and the fields. On
// failure the method becomes kWebMethodInvalid, although ParseRequestLine may already have set a
// method and a path.
bool VWebContext::ParseHead(const UInt8* bytes, SInt32 length, bool fromClient) {
  if (length < 0) length = 0;
  SInt32 p = 0;
  // A filter's head is the program's own text, whose lines may end in CR.
  if (fromClient && HeadHoldsLoneCr(bytes, length)) {
    refusal_ = 400;
    requestLineValid_ = false;
  } else {
    requestLineValid_ = ParseRequestLine(bytes, length, &p);
  }
  if (requestLineValid_) {
    switch (ParseHttpFields(bytes, length, &p, &fieldNames_, &fieldValues_, kMaxRequestFields)) {
      case HttpFieldsResult::kValid: break;
      // Too many fields get a status of their own and then fail like any invalid head.
      case HttpFieldsResult::kTooMany: refusal_ = 431; [[fallthrough]];
      case HttpFieldsResult::kInvalid: requestLineValid_ = false; break;
    }
  }
  if (!requestLineValid_) {
    method_ = kWebMethodInvalid;
    return false;
  }
  ApplyFields();
  reply_->SetVersion(version_);
  return true;
}

// Parses a replacement head for the same request. Handles, log record, reply head and request
// count stay. The bytes must not lie in the string that GetRequestText returned, since it is
// cleared before they are read.
bool VWebContext::ReparseRequest(const void* bytes, SInt32 length) {
  const auto key = sessionKey_;
  const auto counter = pageCounter_;
  const auto index = sessionIndex_;
  const auto x = clickX_;
  const auto y = clickY_;
  path_.clear();
  query_.clear();
  decodedQuery_.clear();
  hasQuery_ = false;
  requestText_.clear();
  requestTextMade_ = false;
  fieldNames_.clear();
  fieldValues_.clear();
  userName_.clear();
  password_.clear();
  credentialsDecoded_ = false;
  requestLineValid_ = false;
  refusal_ = 0;
  sessionKey_ = -2;
  pageCounter_ = sessionIndex_ = 0;
  clickX_ = clickY_ = -1;
  const bool parsed = ParseHead(static_cast<const UInt8*>(bytes), length, false);
  // -2 means that no session is named. When the new head has no suffix, the request keeps the
  // session, counter and clicks it had; a new suffix replaces them all.
  if (sessionKey_ == -2) {
    sessionKey_ = key;
    pageCounter_ = counter;
    sessionIndex_ = index;
    clickX_ = x;
    clickY_ = y;
  }
  return parsed;
}

// Takes "method URL version" and one line end. In "GET /x HTTP/1.1" with CR LF, the URL starts at
// 4 and the version at 7, the line end is at 15, and the position becomes 17. It is written only
// on success.
bool VWebContext::ParseRequestLine(const UInt8* bytes, SInt32 length, SInt32* position) {
  SInt32 p = 0;
  while (p < length && IsHttpTokenChar(bytes[p])) ++p;
  if (p > 0) methodToken_.assign(reinterpret_cast<const char*>(bytes), size_t(p));
  method_ = ParseHttpMethod(bytes, length);
  while (p < length && IsRequestBlank(bytes[p])) ++p;
  if (p >= length || HttpUrlClass(bytes[p]) < kHttpPunctuation) return false;
  const SInt32 urlStart = p;
  while (p < length && !IsRequestBlank(bytes[p]) && !IsRequestLineEnd(bytes[p])) ++p;
  SplitUrl(std::string_view(reinterpret_cast<const char*>(bytes + urlStart), size_t(p - urlStart)));
  while (p < length && IsRequestBlank(bytes[p])) ++p;
  if (p >= length || !IsHttpTokenChar(bytes[p])) return false;
  const std::string_view rest(reinterpret_cast<const char*>(bytes + p), size_t(length - p));
  if (rest.substr(0, 8) == "HTTP/1.1") {
    version_ = 0x110;
  } else if (rest.substr(0, 8) == "HTTP/1.0") {
    version_ = 0x100;
  } else if (rest.substr(0, 8) == "HTTP/0.9") {
    version_ = 0x090;
  } else {
    // A line without a version, or with an unknown one, is not accepted.
    return false;
  }
  p += 8;
  // The line must end right behind the version, so "HTTP/1.10" fails here.
  if (p >= length || !IsRequestLineEnd(bytes[p])) return false;
  if (bytes[p] == '\r') ++p;
  if (p < length && bytes[p] == '\n') ++p;
  *position = p;
  return true;
}

void VWebContext::SplitUrl(std::string_view url) {
  enum { kPath, kHost, kPort } state = kPath;
  size_t pathStart = 0;
  bool pathSeen = false;
  size_t pathEnd = url.size();
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (state == kPath) {
      if (c == '?') {
        pathEnd = i;
        // query_ keeps the raw text, which GetFormData hands out; decodedQuery_ is the decoded
        // copy.
        query_.assign(url.substr(i + 1));
        hasQuery_ = true;
        break;
      }
      if (c == '/') pathSeen = true;
      // A scheme holds no "/": "://" later in a path is part of the path.
      if (!pathSeen && url.substr(i, 3) == "://") {
        state = kHost;
        // With the loop's own step this passes all three characters of "://"; otherwise its first
        // slash would be taken for the start of the path.
        i += 2;
      }
    } else if (c == '/') {
      state = kPath;
      pathStart = i;
      pathSeen = true;
    } else if (state == kHost && c == ':') {
      state = kPort;
    } else if (c == '@') {
      // What looked like host and port was a user and password, so the host starts over.
      state = kHost;
    }
  }
  // A URL that ends inside the host or port has no path.
  const std::string_view rawPath =
      state == kPath ? url.substr(pathStart, pathEnd - pathStart) : std::string_view();
  path_ = DecodeRequestUrlPart(rawPath);
  if (hasQuery_) decodedQuery_ = DecodeRequestUrlPart(query_);
  // Runs on the decoded path, so a suffix whose "#" signs came %-encoded is found too.
  TakeSessionSuffix();
}

// Reads what follows the first "##" as a session key, then optionally a "." and a page counter:
// "/map##12.3" gives key 12, counter 3 and the path "/map". Without "##" nothing changes.
void VWebContext::TakeSessionSuffix() {
  const size_t at = path_.find("##");
  if (at == path_.npos) return;
  std::string tail = path_.substr(at + 2);
  // The clicks of an image map come after the URL's "?".
  if (tail.find('?') == tail.npos && hasQuery_) tail += "?" + query_;
  size_t i = 0;
  const SInt32 key = ReadSuffixNumber(tail, &i);
  sessionKey_ = key;
  // The key -2 stands for no session, so no process is looked up for it.
  if (key != -2) {
    sessionIndex_ = CurrentWebRequestHooks().findSessionProcess(key);
  }
  if (i < tail.size() && tail[i] == '.') {
    ++i;
    pageCounter_ = ReadSuffixNumber(tail, &i);
  }
  const size_t question = tail.find('?', i);
  if (question != tail.npos) {
    i = question + 1;
    clickY_ = SInt16(ReadSuffixNumber(tail, &i));
    if (i < tail.size() && tail[i] == ',') {
      ++i;
      clickX_ = SInt16(ReadSuffixNumber(tail, &i));
    }
  }
  // Cut last, so that the rest of the program sees the path without the suffix.
  path_.resize(at);
}

// Runs once the line and fields are valid. contentLength_ stays -1 when there is no length or the
// request is refused.
void VWebContext::ApplyFields() {
  std::string value;
  if (HasHeaderField("Connection", &value)) {
    // An HTTP/1.0 client has to ask for "Keep-Alive"; an HTTP/1.1 client gets it unless it sends
    // "close".
    keepAliveAsked_ = ConnectionListHolds(value, "Keep-Alive");
    if (version_ >= 0x110 && !ConnectionListHolds(value, "close")) keepAliveAsked_ = true;
  } else {
    // HTTP/1.1 connections persist unless the client says otherwise.
    keepAliveAsked_ = version_ >= 0x110;
  }
  contentLength_ = -1;
  // Every length field counts: a proxy that takes the last of two that
  // differ would forward a body this server splits into another request.
  SInt64 length = -1;
  for (size_t i = 0; i < fieldNames_.size(); ++i) {
    if (!SameHttpFieldName(fieldNames_[i], "Content-Length")) continue;
    const SInt64 one = StrictContentLength(fieldValues_[i]);
    // Two fields of 5 are accepted as 5, while 5 and 6 together are refused.
    if (one < 0 || (length >= 0 && one != length)) {
      refusal_ = 400;
      return;
    }
    length = one;
  }
  if (HasHeaderField("Transfer-Encoding", &value)) {
    // The coding rules over any length; a chunked body is not decoded here,
    // so its request is refused whole rather than served without it.
    refusal_ = LastCodingIsChunked(value) ? 411 : 400;
    return;
  }
  if (length < 0) return;
  const WebRequestSettings& settings = CurrentWebRequestSettings();
  // The smaller of the two settings decides, and a body of exactly that size is still accepted.
  const SInt32 limit =
      settings.maxBody < settings.maxRequest ? settings.maxBody : settings.maxRequest;
  if (length > limit)
    refusal_ = 413;
  else
    contentLength_ = SInt32(length);
}

std::string VWebContext::GetFullUrl() const {
  return hasQuery_ ? path_ + "?" + decodedQuery_ : path_;
}

bool VWebContext::HasHeaderField(std::string_view name, std::string* value) const {
  for (size_t i = 0; i < fieldNames_.size(); ++i)
    if (SameHttpFieldName(fieldNames_[i], name)) {
      if (value != nullptr) *value = fieldValues_[i];
      return true;
    }
  return false;
}

// The caller disposes the handle. Null means either no such field or a failed allocation.
Handle VWebContext::GetHeaderField(std::string_view name) const {
  std::string value;
  return HasHeaderField(name, &value) ? RequestHandleFromText(value) : nullptr;
}

bool VWebContext::GetHeaderFieldAt(SInt32 index, std::string* name, std::string* value) const {
  if (index < 0 || index >= SInt32(fieldNames_.size())) return false;
  *name = fieldNames_[size_t(index)];
  *value = fieldValues_[size_t(index)];
  return true;
}

void VWebContext::DecodeCredentials() {
  // Set before the work starts, so that a missing or unreadable field is not decoded again on each
  // call.
  credentialsDecoded_ = true;
  userName_.clear();
  password_.clear();
  std::string value;
  if (!HasHeaderField("Authorization", &value)) return;
  std::string_view text(value);
  while (!text.empty() && IsRequestBlank(UInt8(text.front()))) text.remove_prefix(1);
  if (!RequestStartsNoCase(text, "Basic")) return;
  text.remove_prefix(5);
  while (!text.empty() && IsRequestBlank(UInt8(text.front()))) text.remove_prefix(1);
  size_t end = 0;
  while (end < text.size() && !IsRequestBlank(UInt8(text[end])) &&
         !IsRequestLineEnd(UInt8(text[end])))
    ++end;
  Handle encoded = RequestHandleFromText(text.substr(0, end));
  if (encoded == nullptr) return;
  Handle decoded = DecodeBase64Handle(encoded);
  DisposeHandle(encoded);
  if (decoded == nullptr) return;
  std::string plain = RequestTextOfHandle(decoded);
  DisposeHandle(decoded);
  if (plain.size() > size_t(kMaxDecodedCredentials)) plain.resize(kMaxDecodedCredentials);
  // The first colon divides the text: "ann:x:y" gives the name "ann" and the password "x:y".
  // Without a colon both stay empty.
  const size_t colon = plain.find(':');
  if (colon == plain.npos) return;
  // A longer name is cut to 31 characters, but the password still starts behind the colon and not
  // behind the cut.
  userName_ = plain.substr(0, colon <= size_t(kMaxCredential) ? colon : size_t(kMaxCredential));
  password_ = plain.substr(colon + 1, size_t(kMaxCredential));
}

const std::string& VWebContext::GetUserName() {
  if (!credentialsDecoded_) DecodeCredentials();
  return userName_;
}

const std::string& VWebContext::GetPassword() {
  if (!credentialsDecoded_) DecodeCredentials();
  return password_;
}

// Writes a Pascal string, a length byte and then the characters, without a closing zero.
void VWebContext::CopyUserName(unsigned char buffer[32]) {
  const std::string& name = GetUserName();
  buffer[0] = UInt8(name.size());
  std::memcpy(buffer + 1, name.data(), name.size());
}

void VWebContext::CopyPassword(unsigned char buffer[32]) {
  const std::string& password = GetPassword();
  buffer[0] = UInt8(password.size());
  std::memcpy(buffer + 1, password.data(), password.size());
}

bool VWebContext::HasCredentials() const { return HasHeaderField("Authorization", nullptr); }

// The stream is asked once per request and the answer kept until Reset. A task without a component
// counts as not secure.
bool VWebContext::IsSecure(const WebTaskFields& web) {
  if (!secureKnown_) {
    secureKnown_ = true;
    secure_ = web.component != 0 && GetStreamSecurity(web.connection, web.component) == 1;
  }
  return secure_;
}

// Matches the whole path with exact case, so "/Q7WSDL/other" answers 0.
SInt16 VWebContext::GetSoapKind() const {
  for (const char* soap :
       {"/Q7SOAP", "/Q7SOAP/", "/Q7WSDL", "/Q7WSDL/", "/Q7WSDL/DOC", "/Q7WSDL/DOC/"})
    if (path_ == soap) return 1;
  return 0;
}

// The context takes ownership of the handle and disposes the one it held, unless both are the
// same.
void VWebContext::ReplaceHandle(Slot slot, Handle handle) {
  Handle& held = handles_[static_cast<int>(slot)];
  if (held != nullptr && held != handle) DisposeHandle(held);
  held = handle;
  // The joined text contains the body, so it has to be built again.
  if (slot == Slot::kBody) requestTextMade_ = false;
}

Handle VWebContext::GetHandle(Slot slot) const { return handles_[static_cast<int>(slot)]; }

std::string VWebContext::GetFormData() const {
  // The raw query, still %-encoded. A GET without a query falls through to the body.
  if (method_ == kWebMethodGet && hasQuery_) return query_;
  return RequestTextOfHandle(GetHandle(Slot::kBody));
}

// The head passed in is used only when the text is built; later calls return the stored text until
// the body is replaced or the request is parsed anew.
const std::string& VWebContext::GetRequestText(const void* head, SInt32 headLength) {
  if (!requestTextMade_) {
    requestText_.assign(static_cast<const char*>(head), size_t(headLength < 0 ? 0 : headLength));
    requestText_ += RequestTextOfHandle(GetHandle(Slot::kBody));
    requestTextMade_ = true;
  }
  return requestText_;
}

// Reads fixed positions: in "Thu, 01 Jan 2004 09:05:03 GMT" the day is at 5, the month at 8, the
// year at 12 and the time at 17, 20 and 23. "Thu" gives day 5 of the week. The seconds end at 25,
// hence the shortest length accepted. The result is written only on success.
bool ParseHttpDate(std::string_view text, DateTimeRec* date) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (text.size() < 25) return false;
  const SInt16 day = HttpDateNameIndex(text.substr(0, 3), kDays, 7);
  const SInt16 month = HttpDateNameIndex(text.substr(8, 3), kMonths, 12);
  if (day == 0 || month == 0) return false;
  DateTimeRec d{};
  d.dayOfWeek = day;
  d.month = month;
  d.day = SInt16(ReadDateNumber(text, 5, 2));
  const SInt32 year = ReadDateNumber(text, 12, 4);
  d.hour = SInt16(ReadDateNumber(text, 17, 2));
  d.minute = SInt16(ReadDateNumber(text, 20, 2));
  d.second = SInt16(ReadDateNumber(text, 23, 2));
  if (year <= 0 || d.hour < 0 || d.minute < 0 || d.second < 0) return false;
  d.year = SInt16(year);
  *date = d;
  return true;
}

Handle GetMultipartBoundary(const void* head, SInt32 length) {
  // The leading line feed ties the match to the start of a line, so the same words inside another
  // field's value do not count.
  static const char kType[] = "\nContent-Type: multipart/form-data";
  const auto* bytes = static_cast<const char*>(head);
  const SInt32 found = FindTextInBlock(kType, head, SInt32(sizeof kType - 1), length);
  if (found == 0) return nullptr;
  // The position found counts from 1, with 0 for no match, so 1 is taken off to get an offset.
  const std::string_view rest(bytes + (found - 1) + (sizeof kType - 1),
                              size_t(length - (found - 1) - SInt32(sizeof kType - 1)));
  const size_t equals = rest.find('=');
  if (equals == rest.npos) return nullptr;
  const size_t cr = rest.find_first_of("\r\n", equals + 1);
  // The value needs a line end behind it and may hold at most 255 bytes; otherwise there is no
  // boundary.
  if (cr == rest.npos || cr - equals - 1 >= size_t(kMaxBoundary)) return nullptr;
  return RequestHandleFromText(rest.substr(equals + 1, cr - equals - 1));
}

}  // namespace server
