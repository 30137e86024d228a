#include "server/web/protocol/WebPictures.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/core/RecordDeletion.h"
#include "language/core/WatchItems.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

bool gPictLogged = false;

const char* PictureContentType(OSType kind) {
  switch (kind) {
    case 'JPEG': return "image/jpeg";
    case 'GIF ':
    case 'PICT': return "image/gif";
    default: return nullptr;
  }
}

}  // namespace

OSErr SendWebPicture(WebTaskFields& web, Handle picture, bool expiresTomorrow, OSType kind) {
  const char* type = PictureContentType(kind);
  if (type == nullptr || web.context == nullptr) return fnfErr;
  SInt32 length = picture ? SInt32(GetHandleSize(picture)) : 0;
  if (kind == 'PICT' && length > 0) {
    // Nothing converts the drawing layer's pictures yet: answered as
    // missing rather than as bytes no browser reads.
    if (!gPictLogged) {
      platform::Logf(platform::LogLevel::kWarning,
                     "web: a PICT picture cannot be sent as JPEG or GIF yet; it is answered as "
                     "a missing picture");
      gPictLogged = true;
    }
    length = 0;
  }
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetLastModifiedNow(true);
  if (expiresTomorrow) head.SetExpires(2, true);
  head.SetField("Content-Type", type, true);
  head.SetContentLength(length);
  HandleBuffer& reply = web.reply;
  if (!ClearReplyBuffer(web)) return memFullErr;
  OSErr err = head.WriteReplyHead(&reply);
  if (err == noErr && length > 0) err = PutBufferBytes(&reply, *picture, length);
  if (err != noErr) return err;
  web.replySent = 1;
  return SendRaw(web, LockBufferData(&reply), GetBufferLength(&reply));
}

bool IsPictureField(SInt16 table, SInt16 field) {
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  return structure->Field(field).Type() == kFieldPicture;
}

SInt16 SendRecordFieldPicture(SInt16 table, SInt16 field, SInt32 record) {
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr || !IsPictureField(table, field)) return -43;
  if (!CurrentUserBelongsToGroup(language::TableLoadGroup(table))) {
    platform::Logf(platform::LogLevel::kInfo,
                   "web: a picture of table %d refused: the user is outside its load group",
                   int(table));
    return -43;
  }
  if (GotoRecord(record, table) != noErr) return -43;
  language::AWatchField item(table, field);
  LangValue value;
  item.GetValue(&value);
  UnloadCurrentRecord(table);
  Handle bytes = value.type == kPictureType ? value.handle : nullptr;
  const void* data = bytes ? *bytes : nullptr;
  const SInt32 length = bytes ? SInt32(GetHandleSize(bytes)) : 0;
  const OSType kind = length > 0 ? PictureBytesKind(data, length) : 'JPEG';
  const OSErr err = SendWebPicture(*web, bytes, true, kind);
  DisposeValue(&value);
  return SInt16(err);
}

}  // namespace server
