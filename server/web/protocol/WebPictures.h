// Sending pictures: the second request a page's image tag makes. JPEG and
// GIF bytes go out as they are; a picture of the drawing layer's own kind
// ('PICT') has no converter to JPEG or GIF yet and is answered like a
// missing picture (an empty reply of its kind), logged once.
//
// A record's picture field ("/Q7ImgField/" table "." field "." record) is
// read only for a user of the table's load group: anyone else gets 404, so
// a guessed URL shows no picture of a table the user may not read.
#pragma once

#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// Sends the picture bytes (none: an empty reply) typed by kind ('JPEG',
// 'GIF ', 'PICT' sent as an empty GIF): "Last-Modified" now, "Expires" a
// day later when asked, the length, then the bytes. Any other kind sends
// nothing and answers -43.
[[nodiscard]] OSErr SendWebPicture(WebTaskFields& web, Handle picture, bool expiresTomorrow,
                                   OSType kind);

// Whether the field is a picture field of an existing table.
bool IsPictureField(SInt16 table, SInt16 field);
// The picture of a record's field for the running web request: -43 (404)
// when the user is outside the table's load group or the record cannot be
// loaded; the record is released afterwards.
SInt16 SendRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record);

}  // namespace server
