/*
 * Answers browsers' picture requests: a URL segment, or a table, field and record, is turned into
 * picture bytes behind an HTTP head. SendSessionPicture reads the segment and picks the source,
 * and the chosen helper fetches the bytes. SendWebPicture then builds and sends the reply, except
 * for the menu picture, which writes its own head. What depends on the session comes through one
 * process-wide set of hook functions. Picture handles that the hooks hand over are disposed here
 * after sending, while resources are left alone. For a record's field, the visitor's right to read
 * the table is checked before the record is loaded.
 */
#include "server/web/protocol/WebPictures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/data/records/CurrentRecord.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PictureLibrary.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/core/RecordDeletion.h"
#include "language/core/WatchItems.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/pages/WebPictureImages.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

// Shared by all requests of the process, so a page full of undecodable pictures writes one warning
// and not one for each request.
bool gPictLogged = false;

// The record is built on the first call, so start-up code can install hooks without depending on
// the order in which files are initialized.
SessionPictureHooks& PictureHookRecord() {
  static SessionPictureHooks hooks;
  return hooks;
}

// The next "/" segment of the path from *position; *position moves past it.
std::string NextSegment(const std::string& path, size_t* position) {
  // *position is left on the following "/" or at the path's end, and the next call steps over that
  // slash. From 0, "/Q7layout/3" gives "Q7layout" (position 9), then "3" (position 11), then empty
  // strings.
  size_t start = *position;
  if (start < path.size() && path[start] == '/') ++start;
  size_t end = path.find('/', start);
  if (end == std::string::npos) end = path.size();
  *position = end;
  // substr throws for a start beyond the end, so such a position gives an empty segment instead.
  return start <= path.size() ? path.substr(start, end - start) : std::string();
}

// Finds the word anywhere in the segment, ignoring case, so "Q7Field-2-3*17" matches "Q7field"
// with its numbers still attached.
bool HasWord(const std::string& segment, const char* word) {
  const size_t n = std::strlen(word);
  // Written as a sum because segment.size() - n would wrap around for a segment shorter than the
  // word.
  for (size_t at = 0; at + n <= segment.size(); ++at) {
    size_t i = 0;
    while (i < n && std::toupper(UInt8(segment[at + i])) == std::toupper(UInt8(word[i]))) ++i;
    if (i == n) return true;
  }
  return false;
}

// Takes the leading digits and ignores what follows: "12.gif" gives 12, and a segment without a
// leading number gives 0.
SInt16 SegmentNumber(const std::string& segment) {
  SInt32 n = 0;
  bool negative = false;
  size_t i = 0;
  if (i < segment.size() && segment[i] == '-') {
    negative = true;
    ++i;
  }
  // The bound keeps n at 999999 or less, which cannot overflow 32 bits yet is still beyond 16, so
  // the clamp below turns "40000" into 32767.
  for (; i < segment.size() && std::isdigit(UInt8(segment[i])) && n < 100000; ++i)
    n = n * 10 + (segment[i] - '0');
  return SInt16(std::clamp<SInt32>(negative ? -n : n, -32768, 32767));
}

// A resource's bytes sent as a picture of the drawing layer's kind; the
// resource stays its file's.
OSErr SendResourcePicture(WebTaskFields& web, Handle resource) {
  return SendWebPicture(web, resource, false, 'PICT');
}

// Borrows the handle. The kind is read from the bytes themselves; with no bytes to look at, 'JPEG'
// only gives the empty reply a content type.
OSErr SendPictureBytes(WebTaskFields& web, Handle bytes, bool expiresTomorrow) {
  const SInt32 length = bytes ? SInt32(GetHandleSize(bytes)) : 0;
  const OSType kind = length > 0 ? PictureBytesKind(*bytes, length) : 'JPEG';
  return SendWebPicture(web, bytes, expiresTomorrow, kind);
}

OSErr SendMenuPicture(WebTaskFields& web) {
  static const char kHead[] =
      "HTTP/1.0 200 OK\r\nServer: Q7_Ravelin_D/2004\r\nContent-Type: image/gif\r\n\r\n";
  // Set before sending, so the request counts as answered even when sending fails or there is no
  // file.
  web.replySent = 1;
  OSErr err = SendRaw(web, kHead, SInt32(sizeof kHead - 1));
  const auto folder = PictureHookRecord().menuPictureFolder;
  if (err != noErr || folder == nullptr) return err;
  std::ifstream in(folder() + "/menu.gif", std::ios::binary);
  // The head is already out, so a missing file can no longer become an error reply and the head
  // stands alone.
  if (!in) return noErr;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return noErr;
  return SendRaw(web, bytes.data(), SInt32(bytes.size()));
}

// "Q7field-" table "-" field ["*" record] (a "." may stand for the first
// "-").
OSErr SendSessionFieldPicture(WebTaskFields& web, const std::string& segment) {
  // In "Q7Field-2-3*17" the separators are at 7 and 9 and the star is at 11, giving table 2, field
  // 3 and record 17.
  const size_t first = segment.find_first_of("-.");
  const size_t second = first == std::string::npos ? first : segment.find('-', first + 1);
  if (second == std::string::npos) return SendWebPicture(web, nullptr, true, 'JPEG');
  const SInt16 table = SegmentNumber(segment.substr(first + 1, second - first - 1));
  const size_t star = segment.find('*', second + 1);
  // Without a star the count comes out huge, and substr cuts it to the rest of the segment.
  const SInt16 field = SegmentNumber(segment.substr(second + 1, star - second - 1));
  // No star means the current record, passed as -1; SessionRecordFieldPicture, the default hook,
  // gives no picture for it.
  SInt32 record = -1;
  if (star != std::string::npos) record = std::atol(segment.c_str() + star + 1);
  Handle picture = PictureHookRecord().sessionFieldPicture(table, field, record);
  const OSErr err = SendPictureBytes(web, picture, true);
  if (picture) DisposeHandle(picture);
  return err;
}

// "Q7Var-" name (interprocess) or "Q7Var." name.
bool VariableNameOfSegment(const std::string& segment, Str255 name, UInt8* scope) {
  const size_t dash = segment.find('-');
  const size_t dot = segment.find('.');
  // The separator that comes first decides, so "Q7Var.a-b" is the process variable "a-b" and not
  // an interprocess one.
  const bool interprocess = dash != std::string::npos && (dot == std::string::npos || dash < dot);
  const size_t at = interprocess ? dash : dot;
  if (at == std::string::npos || !HasWord(segment, "Q7Var")) return false;
  Str255 coded;
  // The name becomes a Pascal string, its length in the first byte and cut to 31 characters,
  // before the hexadecimal decoding.
  coded[0] = UInt8(std::min<size_t>(segment.size() - at - 1, 31));
  std::memcpy(coded + 1, segment.data() + at + 1, coded[0]);
  HexPStringToBytes(coded, name);
  *scope = interprocess ? 2 : 1;
  return true;
}

// A variable of the session: its picture, else the picture the plug-in
// area showing it hands over, else an empty picture.
OSErr SendSessionVariablePicture(WebTaskFields& web, const std::string& segment) {
  Str255 name;
  UInt8 scope = 0;
  LangValue value;
  bool found = false;
  const bool named = VariableNameOfSegment(segment, name, &scope);
  // name is filled in only when the segment parsed, so neither hook may be asked otherwise.
  if (named) found = PictureHookRecord().sessionVariable(name, scope, &value);
  OSErr err = noErr;
  if (found && value.type == kPictureType) {
    // The handle still belongs to value and is freed by DisposeValue below; disposing it here as
    // well would free it twice.
    err = SendPictureBytes(web, value.handle, true);
  } else {
    Handle picture = nullptr;
    OSType kind = 'JPEG';
    const auto area = PictureHookRecord().areaPicture;
    // Also reached when the variable exists but holds something other than a picture.
    if (named && area != nullptr && area(name, scope, &picture, &kind)) {
      err = SendWebPicture(web, picture, true, kind);
      if (picture != nullptr) DisposeHandle(picture);
    } else {
      err = SendWebPicture(web, nullptr, true, 'JPEG');
    }
  }
  DisposeValue(&value);
  return err;
}

// The object number of "Q7layout": decimal, 0 when it is none or out of
// the 32-bit range.
SInt32 LayoutObjectNumber(const std::string& segment) {
  SInt64 n = 0;
  size_t i = 0;
  for (; i < segment.size() && std::isdigit(UInt8(segment[i])); ++i) {
    n = n * 10 + (segment[i] - '0');
    // Checked after each digit, so the 64-bit n cannot overflow however long the segment is:
    // "2147483648" gives 0.
    if (n > 0x7FFFFFFF) return 0;
  }
  return i > 0 ? SInt32(n) : 0;
}

// The shown form's picture object, as the picture it holds; an empty
// picture reply when the session shows no form or no such object.
OSErr SendLayoutPicture(WebTaskFields& web, const std::string& segment) {
  const SInt32 number = LayoutObjectNumber(segment);
  const auto layout = PictureHookRecord().layoutPicture;
  Handle picture = number != 0 && layout != nullptr ? layout(number) : nullptr;
  const OSErr err = SendWebPicture(web, picture, false, 'PICT');
  if (picture != nullptr) DisposeHandle(picture);
  return err;
}

// Null marks a kind that cannot be sent. The type for 'PICT' is only the one for an empty reply,
// since a converted image brings its own.
const char* PictureContentType(OSType kind) {
  switch (kind) {
    case 'JPEG': return "image/jpeg";
    case 'GIF ': return "image/gif";
    case 'PICT': return "image/png";
    default: return nullptr;
  }
}

}  // namespace

// Borrows picture, which the caller still disposes. A missing or empty picture is not an error: it
// sends a complete reply of length 0.
OSErr SendWebPicture(WebTaskFields& web, Handle picture, bool expiresTomorrow, OSType kind) {
  const char* type = PictureContentType(kind);
  if (type == nullptr || web.context == nullptr) return fnfErr;
  const void* data = picture ? *picture : nullptr;
  SInt32 length = picture ? SInt32(GetHandleSize(picture)) : 0;
  // Declared outside the branch because data may point into its bytes until they are copied into
  // the reply.
  WebPictureImage image;
  if (kind == 'PICT' && length > 0) {
    if (MakeWebPictureImage(data, length, &image)) {
      type = image.contentType;
      data = image.bytes.data();
      length = SInt32(image.bytes.size());
    } else {
      if (!gPictLogged) {
        platform::Logf(platform::LogLevel::kWarning,
                       "web: a picture that neither plays nor decodes is answered as a "
                       "missing picture");
        gPictLogged = true;
      }
      // type keeps "image/png" here, so the failed picture looks the same as a missing one.
      length = 0;
    }
  }
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetLastModifiedNow(true);
  if (expiresTomorrow) head.SetExpires(2, true);
  head.SetField("Content-Type", type, true);
  head.SetContentLength(length);
  HandleBuffer& reply = web.reply;
  // Head and bytes are gathered in one buffer before anything is sent, so running out of memory
  // returns an error while replySent is still unset.
  OSErr err = ClearReplyBuffer(web) ? noErr : memFullErr;
  if (err == noErr) err = head.WriteReplyHead(&reply);
  if (err == noErr && length > 0) err = PutBufferBytes(&reply, data, length);
  if (err != noErr) return err;
  web.replySent = 1;
  return SendRaw(web, LockBufferData(&reply), GetBufferLength(&reply));
}

bool IsPictureField(SInt16 table, SInt16 field) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  // Field numbers start at 1, and the range is checked before Field is asked for the number.
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  return structure->Field(field).Type() == kFieldPicture;
}

namespace {

// The field's value in the record, which is loaded and unloaded again.
bool RecordFieldValue(SInt16 table, SInt16 field, SInt32 record, LangValue* value) {
  // When the record cannot be loaded, value is left untouched and there is nothing to unload.
  if (GotoRecord(record, table) != noErr) return false;
  language::AWatchField item(table, field);
  item.GetValue(value);
  // The value has to be read before this, while the record is still the table's current one.
  UnloadCurrentRecord(table);
  return true;
}

}  // namespace

SInt16 SendRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record) {
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr || !IsPictureField(table, field)) return -43;
  // Tested before the record is loaded. A refused table and a missing record give the same -43, so
  // the answer does not tell them apart.
  if (!WebVisitorReadsTable(table)) return -43;
  LangValue value;
  if (!RecordFieldValue(table, field, record, &value)) return -43;
  // Borrowed from value, which must therefore live until the reply is sent. A value that is no
  // picture sends an empty reply, not -43.
  Handle bytes = value.type == kPictureType ? value.handle : nullptr;
  const void* data = bytes ? *bytes : nullptr;
  const SInt32 length = bytes ? SInt32(GetHandleSize(bytes)) : 0;
  const OSType kind = length > 0 ? PictureBytesKind(data, length) : 'JPEG';
  const OSErr err = SendWebPicture(*web, bytes, true, kind);
  DisposeValue(&value);
  return SInt16(err);
}

Handle SessionRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record) {
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr || table < 1 || record < 0 || !IsPictureField(table, field) ||
      !WebVisitorReadsTable(table))
    return nullptr;
  LangValue value;
  if (!RecordFieldValue(table, field, record, &value)) return nullptr;
  Handle picture = nullptr;
  if (value.type == kPictureType && value.handle != nullptr) {
    picture = value.handle;
    // HandToHand replaces the handle with a copy, so the caller's picture outlives the
    // DisposeValue below. If the copy fails, the caller gets nil.
    if (HandToHand(&picture) != noErr) picture = nullptr;
  }
  DisposeValue(&value);
  return picture;
}

SessionPictureHooks& SessionPictures() { return PictureHookRecord(); }

// The first matching word wins. Resource, library and layout pictures take their number from the
// next segment, while fields and variables carry everything in the first.
OSErr SendSessionPicture(WebTaskFields& webFields, const std::string& path, size_t* position) {
  WebTaskFields* web = &webFields;
  const std::string segment = NextSegment(path, position);
  if (HasWord(segment, "q7res"))
    return SendResourcePicture(
        *web, Get1PseudoResource('PICT', SegmentNumber(NextSegment(path, position))));
  if (HasWord(segment, "Q7trueres"))
    return SendResourcePicture(*web,
                               GetResource('PICT', SegmentNumber(NextSegment(path, position))));
  if (HasWord(segment, "Q7mbarpict"))
    return SendResourcePicture(
        *web, Get1PseudoResource('MEPI', SegmentNumber(NextSegment(path, position))));
  if (HasWord(segment, "Q7menupict")) return SendMenuPicture(*web);
  if (HasWord(segment, "Q7layout")) return SendLayoutPicture(*web, NextSegment(path, position));
  if (HasWord(segment, "Q7static")) {
    // The number may carry a file ending: "12.gif" is cut to "12", and without a dot the whole
    // segment is used.
    const std::string number = NextSegment(path, position);
    return SendResourcePicture(
        *web, GetPictureResource(SegmentNumber(number.substr(0, number.find('.')))));
  }
  if (HasWord(segment, "Q7field")) return SendSessionFieldPicture(*web, segment);
  // Whatever matched no word is tried as a variable; if it names none, the browser still gets an
  // empty picture.
  return SendSessionVariablePicture(*web, segment);
}

bool FindUrlVariableName(const std::string& path, size_t* position, Str255 name, UInt8* scope) {
  return VariableNameOfSegment(NextSegment(path, position), name, scope);
}

// The segment is consumed even when nothing is clicked, so *position has moved on either way.
bool ClickSessionArea(WebTaskFields& web, const std::string& path, size_t* position) {
  Str255 name;
  UInt8 scope = 0;
  if (!FindUrlVariableName(path, position, name, &scope) || web.context == nullptr) return false;
  // A browser writes an image map's point as "?x,y": the first number,
  // which the request context keeps as its click y, is the horizontal one.
  const SInt16 h = web.context->GetClickY();
  const SInt16 v = web.context->GetClickX();
  const auto click = PictureHookRecord().clickArea;
  // Negative coordinates are turned away here, so the hook sees only points from 0 upwards.
  if (h < 0 || v < 0 || click == nullptr) return false;
  return click(name, scope, h, v, UInt32(TickCount()));
}

}  // namespace server
