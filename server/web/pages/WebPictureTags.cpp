/*
 * Builds the IMG tags that pages use for picture variables and fields, either as addresses the
 * browser requests later or with the picture embedded as base64 data. The address forms join a
 * variable or field name, session details and a number from one program-wide counter, so repeated
 * tags for the same picture get different addresses. That counter and the hooks that seed it and
 * encode base64 live in one shared state. The hooks must be in place before the first number is
 * drawn.
 */
#include "server/web/pages/WebPictureTags.h"

#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/WebPictureImages.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

struct PictureNumbers {
  WebPictureHooks hooks;
  // Puts off the call of the seed hook until the first number is needed.
  bool seeded = false;
  SInt32 counter = 0;
};
PictureNumbers& Numbers() {
  static PictureNumbers numbers;
  return numbers;
}

Handle NewPictureHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

std::string PictureText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// HTML escaping of the variable and field parts (they are names typed by a
// designer and may hold any character).
std::string EscapedPicturePart(const std::string& text) {
  // The escaped text is measured by its handle size and copied out, so the handle can be freed
  // here. If no handle comes back, the part is left empty.
  Handle h = WebEscapeHtml(text.data(), SInt32(text.size()));
  if (h == nullptr) return {};
  std::string out(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return out;
}

// The part after the variable or field part in the contextual forms.
std::string SessionPart(const PictureSession& session) {
  // With session key 12, unique number 900 and page counter 3 this gives "/%23%2312/9003" with
  // cookies and "/%23%2312.9003" without. %23 is the URL form of the # sign.
  std::string text = "/%23%23" + std::to_string(session.sessionKey);
  text += session.cookies ? "/" : ".";
  text += std::to_string(NextUniqueNumber());
  text += std::to_string(session.pageCounter);
  return text;
}

std::string ImagePrefix(const PictureSession& session) {
  // With cookies the address is relative to the page's own, without them it starts at the server's
  // root.
  return session.cookies ? "Q7img/" : "/Q7img/";
}

}  // namespace

WebPictureHooks& WebPictures() { return Numbers().hooks; }

SInt32 TicksAndRandomSeed() {
  // Added in 64 bits so that neither the sum nor its change of sign can overflow.
  const SInt64 sum = SInt64(TickCount()) + Random();
  return SInt32((sum < 0 ? -sum : sum) & 0x7FFFFFFF);
}

// Besides the counter this puts the hooks back to their defaults, so hooks installed earlier have
// to be set again.
void ResetWebPictureNumbers() { Numbers() = PictureNumbers{}; }

SInt32 NextUniqueNumber() {
  PictureNumbers& n = Numbers();
  if (!n.seeded) {
    const SInt64 seed = n.hooks.seed();
    // Made positive whatever the sum: the magnitude's low 31 bits.
    n.counter = SInt32((seed < 0 ? -seed : seed) & 0x7FFFFFFF);
    n.seeded = true;
  } else {
    n.counter = n.counter == 0x7FFFFFFF ? 0 : n.counter + 1;
  }
  // Zero is never handed out: a zero seed, or the wrap after 0x7FFFFFFF, gives 1 instead.
  if (n.counter == 0) n.counter = 1;
  return n.counter;
}

void GetVariableWebName(ConstStr255Param name, UInt8 scope, Str255 out) {
  const std::string text = (scope == 2 ? "Q7Var-" : "Q7Var.") + PictureText(name);
  // The prefix takes 6 characters, so a name longer than 249 is cut to keep the length within one
  // byte.
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

void PictureFieldName(SInt16 table, SInt16 field, Str255 out) {
  const std::string text = "Q7Field-" + std::to_string(table) + "-" + std::to_string(field);
  // No cut is needed: two 16-bit numbers make at most 21 characters, as in
  // "Q7Field--32768--32768".
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

Handle ImageVariableTag(ConstStr255Param name, UInt8 scope, const PictureSession& session) {
  Str255 part;
  GetVariableWebName(name, scope, part);
  return NewPictureHandle("<IMG Src=\"" + ImagePrefix(session) +
                          EscapedPicturePart(PictureText(part)) + SessionPart(session) +
                          "\" alt=\"Image Variable\">");
}

Handle ImageFieldTag(SInt16 table, SInt16 field, SInt32 record, const PictureSession& session) {
  Str255 part;
  PictureFieldName(table, field, part);
  // Table 3, field 5 and record 42 give the part "Q7Field-3-5*42", followed by the session part.
  return NewPictureHandle("<IMG Src=\"" + ImagePrefix(session) +
                          EscapedPicturePart(PictureText(part) + "*" + std::to_string(record)) +
                          SessionPart(session) + "\" alt=\"Image Field\">");
}

Handle ImageFieldTagPlain(SInt16 table, SInt16 field, SInt32 record) {
  // Needs no session: the same field and record with number 900 give "/Q7ImgField/3.5.42-900".
  return NewPictureHandle("<IMG SRC=\"/Q7ImgField/" + std::to_string(table) + "." +
                          std::to_string(field) + "." + std::to_string(record) + "-" +
                          std::to_string(NextUniqueNumber()) + "\" alt=\"Image Field\">");
}

Handle ImageDataTag(const void* bytes, SInt32 length) {
  WebPictureImage image;
  // Bytes that give no image still produce a tag, with empty data and the type image/png. A null
  // answer means that a handle could not be had.
  const bool shown = MakeWebPictureImage(bytes, length, &image);
  std::string encoded;
  if (shown && Numbers().hooks.encodeBase64) {
    Handle raw = NewHandle(Size(image.bytes.size()));
    if (raw == nullptr) return nullptr;
    std::memcpy(*raw, image.bytes.data(), image.bytes.size());
    Handle text = Numbers().hooks.encodeBase64(raw);
    DisposeHandle(raw);
    if (text == nullptr) return nullptr;
    // Line breaks in the encoder's output are dropped, so the data stays on one line inside the
    // attribute.
    for (Size i = 0; i < GetHandleSize(text); ++i)
      if ((*text)[i] != '\r' && (*text)[i] != '\n') encoded += (*text)[i];
    DisposeHandle(text);
  }
  const std::string type = shown ? image.contentType : "image/png";
  return NewPictureHandle("<IMG SRC=\"data:" + type + ";base64," + encoded +
                          "\" alt=\"Image Variable\">");
}

// Judges by the leading bytes only. Whatever is neither JPEG nor GIF, null or too short data
// included, is answered as PICT without a check.
OSType PictureBytesKind(const void* bytes, SInt32 length) {
  const auto* b = static_cast<const UInt8*>(bytes);
  if (b != nullptr && length >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return 'JPEG';
  if (b != nullptr && length >= 6 && std::memcmp(b, "GIF8", 4) == 0) return 'GIF ';
  return 'PICT';
}

}  // namespace server
