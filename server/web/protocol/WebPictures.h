// Sending pictures: the second request a page's image tag makes. JPEG and
// GIF bytes go out as they are; a picture of the drawing layer's own kind
// ('PICT') becomes the browser's image of server/web/pages/WebPictureImages.h
// (played and written as PNG, a lone JPEG or stored image data as it is).
// One that neither plays nor decodes is answered like a missing picture (an
// empty PNG reply), logged once.
//
// A record's picture field ("/Q7ImgField/" table "." field "." record) is
// read only for a user of the table's load group (the request's user after
// the web authentication, else the web's default user): anyone else gets
// 404, so a guessed URL shows no picture of a table the user may not read.
#pragma once

#include <string>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// Sends the picture bytes (none: an empty reply) typed by kind ('JPEG',
// 'GIF ', 'PICT' as the browser's image, or an empty PNG when it has none): "Last-Modified" now,
// "Expires" a day later when asked, the length, then the bytes. Any other kind sends nothing and
// answers -43.
[[nodiscard]] OSErr SendWebPicture(WebTaskFields& web, Handle picture, bool expiresTomorrow,
                                   OSType kind);

// Whether the field is a picture field of an existing table.
bool IsPictureField(SInt16 table, SInt16 field);
// The picture of a record's field for the running web request: -43 (404)
// when the user is outside the table's load group or the record cannot be
// loaded; the record is released afterwards.
SInt16 SendRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record);
// The picture of a record's field for a contextual session's page (a new
// handle, or nil), read as SendRecordFieldPicture reads it. Only a record
// named by its number is read: the session's form record (table 0) and a
// table's current record in the session process (record -1) are the form
// pages', which are not served, and give none.
Handle SessionRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record);

// The value of a variable of the served contextual session (scope 1
// process, 2 interprocess), read with the session process's variables;
// false outside a session or when it has none. The value is the caller's
// (WebSessionDispatch.cpp).
bool SessionVariableValue(ConstStr255Param name, UInt8 scope, LangValue* out);

// What the pictures of a contextual session need of the session. The defaults here take the
// session's variables and pictures from server/web/protocol/WebSessionDispatch.cpp's answers
// (SessionVariableValue, SessionRecordFieldPicture), called without a check for empty;
// menuPictureFolder waits for the menu bar pages' setting, and empty it answers "none".
// server/web/forms/ui/WebFormAreas.cpp installs layoutPicture, areaPicture and clickArea (the
// session's shown form, InstallWebFormAreas, called from app/WebServerServices.cpp); empty,
// they answer no picture (an empty picture reply) and click nothing.
struct SessionPictureHooks {
  // The value of a variable of the session (scope 1 process, 2
  // interprocess), read in the session process; false when it has none.
  // The value is the caller's.
  bool (*sessionVariable)(ConstStr255Param name, UInt8 scope,
                          LangValue* out) = &SessionVariableValue;
  // The picture of a field of the session's record: table 0 the session's
  // form record, else the table's current record in the session process, or
  // the record given (-1: the current one). A new handle, or nil.
  Handle (*sessionFieldPicture)(SInt16 table, SInt16 field,
                                SInt32 record) = &SessionRecordFieldPicture;
  // The POSIX path of the folder that holds "menu.gif".
  std::string (*menuPictureFolder)() = nullptr;

  // -- the areas of the session's shown form --
  // The picture of the shown form's picture object (kinds 10 and 21) whose
  // number is `number`: a new handle of the drawing layer's kind, or nil
  // when the session shows no form or no picture object has that number.
  Handle (*layoutPicture)(SInt32 number) = nullptr;
  // The picture the form object showing the variable hands over (a
  // plug-in area asked with its picture event): a new handle and its kind
  // ('GIF ', 'JPEG', 'PICT'); false when no such object answers one.
  bool (*areaPicture)(ConstStr255Param name, UInt8 scope, Handle* picture, OSType* kind) = nullptr;
  // A click at (h, v) of the picture, at tick `when`, for the plug-in area
  // showing the variable; false when the shown form has none.
  bool (*clickArea)(ConstStr255Param name, UInt8 scope, SInt16 h, SInt16 v, UInt32 when) = nullptr;
};
SessionPictureHooks& SessionPictures();

// The picture a contextual URL names, from `position` (0-based, at the "/"
// before the segment naming it): "q7res" n (the structure's 'PICT' n),
// "Q7trueres" n (the application's), "Q7mbarpict" n ('MEPI' n),
// "Q7menupict" (the file "menu.gif", with a head of its own), "Q7layout" n
// (the shown form's picture object n, an empty picture for a number that
// names none), "Q7static" n (the picture library), "Q7field" "-" table "-"
// field ["*" record], else a variable ("Q7Var-" or "Q7Var." and its name):
// its picture, else the picture the plug-in area showing it hands over.
// Answers the sending's error.
[[nodiscard]] OSErr SendSessionPicture(WebTaskFields& web, const std::string& path,
                                       size_t* position);

// The variable a session URL names from `position` (0-based, at the "/"
// before its segment): "Q7Var-" and a name (scope 2, interprocess) or
// "Q7Var." and a name (scope 1), the name at most 31 characters through
// the hexadecimal decoding of compiled names; false when the segment
// names no variable. `position` moves past the segment.
bool FindUrlVariableName(const std::string& path, size_t* position, Str255 name, UInt8* scope);

// "Q7map": the plug-in area of the shown form that shows the variable the
// URL names gets a click at the URL's click coordinates ("?x,y", as a
// browser writes an image map's point) and the current tick. False (nothing
// clicked) without coordinates or such an area.
bool ClickSessionArea(WebTaskFields& web, const std::string& path, size_t* position);

}  // namespace server
