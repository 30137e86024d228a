/*
 * Gathers the fields of a reply in two parallel vectors, names and values, and writes them out
 * behind a status line. Lookups, changes and removals by name go through FindField. A head that a
 * method or script wrote in front of its output is read by ParseReplyHead, which adds to the same
 * vectors. WriteReplyHead comes last: it takes the status and version from the pseudo-fields,
 * fills in defaults and hands the result to WriteHttpReplyHead.
 */
#include "server/web/protocol/VHTTPHeader.h"

#include <cctype>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHeadGrammar.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/HttpReplyHead.h"

namespace server {

namespace {

constexpr SInt16 kCharSetNamesList = 874;
constexpr SInt16 kCharSetWithoutName = 4;

std::string_view HeaderDateView(const Str255 text) {
  return std::string_view(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool HeaderNamesEqual(std::string_view a, std::string_view b) { return SameHttpFieldName(a, b); }

}  // namespace

SInt32 HttpStatusFromText(std::string_view text) {
  Str255 p;
  // The text is copied behind a length byte because PStringToLong takes a Pascal string. Text
  // without a leading number, such as "gone", gives 0, which SetStatus then turns into 500.
  const size_t n = text.size() < 80 ? text.size() : 80;
  p[0] = UInt8(n);
  std::memcpy(p + 1, text.data(), n);
  return PStringToLong(p);
}

std::string WebCharSetName(SInt16 code) {
  if (code == kCharSetWithoutName || code < 0) return {};
  Str255 item;
  // Sets count from 0 and the list's items from 1, so set 0 reads item 1.
  GetIndStringText(item, kCharSetNamesList, SInt16(code + 1));
  std::string name(reinterpret_cast<const char*>(item + 1), item[0]);
  if (const size_t cut = name.find(" ("); cut != name.npos) name.resize(cut);
  return name;
}

// Answers the first match, or -1. The empty name is refused because RemoveField leaves emptied
// names in place, and those slots must not be found again.
SInt32 VHTTPHeader::FindField(std::string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < names_.size(); ++i)
    if (HeaderNamesEqual(names_[i], name)) return SInt32(i);
  return -1;
}

void VHTTPHeader::SetField(std::string_view name, std::string_view value, bool replace) {
  if (name.empty()) return;
  const SInt32 at = FindField(name);
  if (at < 0) {
    // The slot of a removed field is not reused: a field set again after its removal goes to the
    // end.
    names_.emplace_back(name);
    values_.emplace_back(value);
  } else if (replace) {
    values_[size_t(at)] = value;
  }
}

bool VHTTPHeader::GetField(std::string_view name, std::string* value) const {
  const SInt32 at = FindField(name);
  if (at < 0) return false;
  *value = values_[size_t(at)];
  return true;
}

bool VHTTPHeader::HasField(std::string_view name) const { return FindField(name) >= 0; }

void VHTTPHeader::RemoveField(std::string_view name) {
  // Emptying the name instead of erasing it keeps names_ and values_ in step. The loop is needed
  // because ParseReplyHead may have added several fields of one name; each pass empties one of
  // them.
  for (SInt32 at = FindField(name); at >= 0; at = FindField(name)) names_[size_t(at)].clear();
}

SInt32 VHTTPHeader::GetContentLength() const {
  std::string value;
  return GetField("Content-Length", &value) ? HttpStatusFromText(value) : 0;
}

void VHTTPHeader::SetContentLength(SInt32 length) {
  SetField("Content-Length", std::to_string(length), true);
}

void VHTTPHeader::SetLastModifiedNow(bool replace) {
  Str255 date;
  MakeHttpDate(date, 0);
  SetField("Last-Modified", HeaderDateView(date), replace);
}

void VHTTPHeader::SetExpires(SInt16 mode, bool replace) {
  Str255 date;
  MakeHttpDate(date, mode);
  if (date[0] != 0) SetField("Expires", HeaderDateView(date), replace);
}

void VHTTPHeader::SetHtmlContentType(bool replace) {
  const std::string name = WebCharSetName(SInt16(WebCharacterSets().charSet));
  if (name.empty()) return;
  SetField("Content-Type", "text/html;Charset=" + name, replace);
}

void VHTTPHeader::SetChunked() {
  chunked_ = true;
  SetField("Transfer-Encoding", "chunked", true);
}

bool VHTTPHeader::IsChunked() const {
  std::string value;
  // The flag covers SetChunked, the field a coding set by name or read from a script's head.
  return chunked_ || (GetField("Transfer-Encoding", &value) && HeaderNamesEqual(value, "chunked"));
}

bool VHTTPHeader::DowngradeChunked() {
  // 0x110 stands for HTTP/1.1. Both the field and the flag have to go, since either one alone
  // makes IsChunked answer true.
  if (!IsChunked() || version_ >= 0x110) return false;
  RemoveField("Transfer-Encoding");
  chunked_ = false;
  return true;
}

SInt32 VHTTPHeader::ParseReplyHead(const void* data, SInt32 length) {
  const auto* bytes = static_cast<const UInt8*>(data);
  SInt32 p = 0;
  // Nine bytes are "HTTP/", a three-character version and at least one byte more. OR with 0x20
  // folds ASCII capitals to small letters.
  if (length >= 9 && (bytes[0] | 0x20) == 'h' && (bytes[1] | 0x20) == 't' &&
      (bytes[2] | 0x20) == 't' && (bytes[3] | 0x20) == 'p' && bytes[4] == '/') {
    statusLineParsed_ = true;
    const std::string_view version(reinterpret_cast<const char*>(bytes + 5), 3);
    const SInt16 code = version == "1.1"   ? 0x110
                        : version == "1.0" ? 0x100
                        : version == "0.9" ? 0x090
                                           : 0;
    p = 8;
    // With an unknown version such as "2.0" the version and status set earlier stay, but the line
    // is still skipped.
    if (code != 0) {
      version_ = code;
      while (p < length && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
      if (p + 3 <= length && std::isdigit(bytes[p]) && std::isdigit(bytes[p + 1]) &&
          std::isdigit(bytes[p + 2]))
        status_ = (bytes[p] - '0') * 100 + (bytes[p + 1] - '0') * 10 + (bytes[p + 2] - '0');
    }
    while (p < length && bytes[p] != '\n' && bytes[p] != '\r') ++p;
    while (p < length && (bytes[p] == '\n' || bytes[p] == '\r')) {
      // Stop at an empty line right after the status line: no fields.
      if (p + 3 < length && bytes[p] == '\r' && bytes[p + 1] == '\n' && bytes[p + 2] == '\r' &&
          bytes[p + 3] == '\n')
        return p + 4;
      ++p;
    }
  }
  std::vector<std::string> names;
  std::vector<std::string> values;
  SInt32 end = p;
  (void)ParseHttpFields(bytes, length, &end, &names, &values, -1);
  // Appended directly and not through SetField, so repeated names in the head are all kept.
  for (size_t i = 0; i < names.size(); ++i) {
    names_.push_back(std::move(names[i]));
    values_.push_back(std::move(values[i]));
  }
  return end;
}

OSErr VHTTPHeader::WriteReplyHead(HandleBuffer* buffer) {
  // "X-STATUS" is read second and so wins when both are present.
  for (const char* pseudo : {"Status", "X-STATUS"}) {
    std::string value;
    if (GetField(pseudo, &value)) {
      SetStatus(HttpStatusFromText(value));
      RemoveField(pseudo);
    }
  }
  std::string version;
  if (GetField("X-VERSION", &version)) {
    version_ = version == "HTTP/1.0" ? 0x100 : version == "HTTP/0.9" ? 0x090 : 0x110;
    RemoveField("X-VERSION");
  }
  if (GetContentLength() != 0 && !HasField("Content-Type"))
    SetField("Content-Type", "text/html", false);
  // This comes after the pseudo-fields: with "Location", a "Status" of 301 stays, while 200
  // becomes 302.
  if (HasField("Location") && (status_ < 300 || status_ > 399)) status_ = 302;
  return WriteHttpReplyHead(buffer, version_, status_, nullptr, 0, &names_, &values_, nullptr);
}

}  // namespace server
