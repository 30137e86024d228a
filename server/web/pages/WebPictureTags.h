// Pictures in pages: a picture cannot travel inside the HTML, so the page
// carries an image tag whose URL names the picture and the browser fetches
// it with a second request (served by server/web/protocol/WebPictures.h).
//
// URL forms:
//   variable, in a session  "/Q7img/" (cookies off) or "Q7img/" (on), the
//                           variable part ("Q7Var-" name for an interprocess
//                           variable, "Q7Var." name otherwise), "/%23%23"
//                           key "." (cookies off) or "/" (on), then the
//                           unique number and the page counter;
//   field, in a session     the same with "Q7Field-" table "-" field "*"
//                           record;
//   field, outside          "/Q7ImgField/" table "." field "." record "-"
//                           unique number.
// Outside a session a picture variable has no URL to name it (no table,
// field or record): its tag carries the picture itself as a data: URL of
// the browser's image of it (WebPictureImages.h).
//
// Each URL holds a fresh unique number so that a browser never shows an old
// copy of a changed picture.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace server {

// The program-wide picture counter: seeded on first use with the tick
// count plus a random number, made positive; each call adds one; 0 becomes
// 1.
SInt32 NextUniqueNumber();
// The seed source of the picture names (a test seam) and the Base64 encoder of the data: URLs (the
// HTTP helpers' one, installed by app/WebTemplateServices.cpp). Empty seed: ticks plus Random();
// empty encoder: a picture variable outside a session shows no picture.
struct WebPictureHooks {
  SInt32 (*seed)() = nullptr;
  Handle (*encodeBase64)(Handle bytes) = nullptr;
};
WebPictureHooks& WebPictures();
// Forgets the counter (next call seeds again) and the hooks.
void ResetWebPictureNumbers();

// "Q7Var-" name (scope 2) or "Q7Var." name (otherwise).
void GetVariableWebName(ConstStr255Param name, UInt8 scope, Str255 out);
// "Q7Field-" table "-" field.
void PictureFieldName(SInt16 table, SInt16 field, Str255 out);

// The session's numbers for the contextual forms.
struct PictureSession {
  bool cookies = true;
  SInt32 sessionKey = 0;
  SInt32 pageCounter = 0;
};

// The image tags, in new handles (nil without memory).
Handle ImageVariableTag(ConstStr255Param name, UInt8 scope, const PictureSession& session);
Handle ImageFieldTag(SInt16 table, SInt16 field, SInt32 record, const PictureSession& session);
Handle ImageFieldTagPlain(SInt16 table, SInt16 field, SInt32 record);
// "<IMG SRC="data:image/png;base64,..." alt="Image Variable">" (or
// image/jpeg, image/gif: the browser's image of the picture bytes); a
// picture that is empty or does not play gives an empty data URL of PNG.
Handle ImageDataTag(const void* bytes, SInt32 length);

// The kind of a picture's bytes: 'JPEG', 'GIF ', or 'PICT' for anything
// else (the drawing layer's pictures).
OSType PictureBytesKind(const void* bytes, SInt32 length);

}  // namespace server
