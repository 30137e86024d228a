// VHTTPHeader: the head of the reply to the request being served. Anything
// may set or replace fields until the head is written; writing turns the
// pseudo-fields that methods and CGI scripts may set ("Status", "X-STATUS",
// "X-VERSION") into the status line, fills the defaults and writes the
// status line and the fields into a buffer.
//
// A field whose name has been emptied counts as removed. Field names are
// matched without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

class VHTTPHeader : public VObject {
 public:
  VHTTPHeader() = default;
  ~VHTTPHeader() override = default;

  // 0 becomes 500.
  void SetStatus(SInt32 code) { status_ = code == 0 ? 500 : code; }
  SInt32 GetStatus() const { return status_; }
  SInt16 GetVersion() const { return version_; }
  void SetVersion(SInt16 version) { version_ = version; }
  bool StatusLineParsed() const { return statusLineParsed_; }

  // An existing field's value is replaced only when `replace`; a field that
  // does not exist is appended.
  void SetField(std::string_view name, std::string_view value, bool replace);
  // False (value untouched) when there is no such field.
  bool GetField(std::string_view name, std::string* value) const;
  bool HasField(std::string_view name) const;
  void RemoveField(std::string_view name);

  // "Content-Length" as a number, 0 when absent.
  SInt32 GetContentLength() const;
  void SetContentLength(SInt32 length);
  void SetLastModifiedNow(bool replace);
  // "Expires" from MakeHttpDate(mode); nothing when that text is empty.
  void SetExpires(SInt16 mode, bool replace);
  // "text/html;Charset=" and the name of the browser's character set;
  // nothing when the set has no name.
  void SetHtmlContentType(bool replace);

  void SetChunked();
  bool IsChunked() const;
  // A chunked reply to a client below HTTP/1.1: removes "Transfer-Encoding"
  // and answers true (the body must then be buffered).
  bool DowngradeChunked();

  // Reads a head written in front of a method's or a script's output: an
  // optional status line ("HTTP/" in any case, then the version, blanks and
  // three digits) and fields. Answers the bytes used, up to and including
  // the empty line (or those parsed when the fields end without one).
  SInt32 ParseReplyHead(const void* bytes, SInt32 length);

  // The pseudo-fields applied, the defaults filled, the status line and the
  // fields written (see the file's comment).
  [[nodiscard]] OSErr WriteReplyHead(HandleBuffer* buffer);

  const std::vector<std::string>& FieldNames() const { return names_; }
  const std::vector<std::string>& FieldValues() const { return values_; }

 private:
  SInt32 FindField(std::string_view name) const;

  SInt32 status_ = 200;
  SInt16 version_ = 0x100;
  bool statusLineParsed_ = false;
  bool chunked_ = false;
  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

// The name of a character set in 'STR#' 874 (item code + 1) cut before its
// " (", empty for set 4 and for a set without an item.
std::string WebCharSetName(SInt16 code);

// A status value as methods write it: the leading number of the text
// (PStringToLong's rules over its first 80 bytes).
SInt32 HttpStatusFromText(std::string_view text);

}  // namespace server
