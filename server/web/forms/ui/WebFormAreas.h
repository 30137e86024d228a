// The areas of a session's shown form that a browser reaches by URL once the
// form page is out: the picture objects whose pictures the page's image tags
// name ("Q7layout" and the object's number), the pictures plug-in areas hand
// over for their image tags, and the image-map clicks ("Q7map") of those
// areas.
//
// A plug-in area hands its picture over through the one area gate
// (SendExternalAreaEvent): the event's `what` is the web event code and its
// message names a WebAreaEventRecord for the length of the call (the id of a
// registered host record, ExternalAreaEvents.h, since a message is too
// narrow for an address). The host clears the record's answer fields before
// each call; the area writes its answer into them and keeps the bytes alive
// until the release event 130, which gets the record as the area left it.
//
// The picture handed over is sent by its reply kind: 1 GIF, 2 JPEG, 3 and
// above the drawing layer's own kind (played and sent as the browser's
// image), 0 that kind with the picture's frame set to the object's
// rectangle; a negative kind gives nothing. The bytes are copied before the
// release, so the area may free them then.
//
// All of it runs in the web process that holds the session, with the
// session process's variables lent for the call: the session sleeps in its
// form wait meanwhile, and its shown form does not change under the call.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

namespace forms {
class VFormContext;
}

namespace server {

// The web events of a plug-in area.
enum : SInt16 {
  kWebAreaRepresentation = 128,  // the area's HTML or image tag (the form page)
  kWebAreaPicture = 129,         // the area's picture ("Q7img" of its variable)
  kWebAreaRelease = 130,         // what the area handed over may go
};

// The record a web area event names (host order, in memory only).
struct WebAreaEventRecord {
  SInt16 code = 0;              // the event: 128, 129 or 130
  SInt16 replyKind = 0;         // 128: 1 HTML, 2 picture, 3 image map; 129: the picture's kind
  const void* bytes = nullptr;  // the area's, valid until event 130
  SInt32 length = 0;
  SInt16 value1 = 0;
  SInt16 value2 = 0;
};

// The most bytes of a picture an area may hand over (64 MB): a longer length
// is taken as no picture.
inline constexpr SInt32 kWebAreaPictureLimit = 64 * 1024 * 1024;

// Sends web event `code` to the plug-in area `object` (a variable record of
// the form in `context`, may be null) with `record` named by the event's
// message; the area's answer is in `record` afterwards. The record's code
// is set to `code`; its other fields go as the caller left them.
void SendWebAreaEvent(forms::VFormContext* context, Handle object, SInt16 code,
                      WebAreaEventRecord* record);

// The object record of the form that shows the variable (scope 1 process, 2
// interprocess; the name compared without case), every page searched, page
// 0 first; null when none. A context without a loaded form searches its
// current page's chain.
Handle FindFormVariableObject(forms::VFormContext* context, ConstStr255Param name, UInt8 scope);
// The picture object (kinds 10 and 21) whose number is `number`; null when
// none.
Handle FindFormPictureObject(forms::VFormContext* context, SInt32 number);

// The picture of a picture object: a copy of its picture data (of a kind 21
// object without data, of its library picture); nil when it has none.
Handle CopyFormObjectPicture(Handle pictureObject);

// Asks the plug-in area `object` for its picture (event 129), copies what it
// handed over into `*picture` (nil when nothing) with its kind for
// SendWebPicture, and releases it (event 130). False when `object` is no
// plug-in area (display kind 11): nothing was sent.
bool TakeWebAreaPicture(forms::VFormContext* context, Handle object, Handle* picture, OSType* kind);

// A click of the image map at (h, v) of the area's picture, at tick `when`:
// a mouse-down event to the plug-in area `object`. False when `object` is
// no plug-in area.
bool ClickWebArea(forms::VFormContext* context, Handle object, SInt16 h, SInt16 v, UInt32 when);

// Fills the form-area members of SessionPictures() with the served
// session's shown form (app/ calls it).
void InstallWebFormAreas();

}  // namespace server
