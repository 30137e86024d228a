/*
 * Finds picture objects and plug-in areas in a form's records and trades pictures and clicks with
 * those areas through the global ExternalAreaEvent. The Served functions, installed as session
 * hooks, start from the served session's current form, look the object up, and pass it to the
 * public calls. For a picture, one WebAreaEventRecord carries the area's answer through two
 * events: 129 fills it, the bytes are copied, then 130 lets the area free them. A click is a
 * single mouse-down without a record.
 */
#include "server/web/forms/ui/WebFormAreas.h"

#include <cstring>

#include "engine/structure/PictureLibrary.h"
#include "forms/entry/ui/CallExternalArea.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "server/web/protocol/WebPictures.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSessions.h"
#include "shell/ProcessContextTable.h"

namespace server {

namespace {

constexpr UInt8 kWebPluginAreaKind = 11;
// A picture's frame: top, left, bottom, right after its 2-byte size.
constexpr Size kWebPictFrameOffset = 2;
// The 2-byte size plus four 2-byte frame fields: 2 + 8 = 10, the least a picture must hold before
// its frame can be overwritten.
constexpr Size kWebPictHeaderBytes = 10;

// The kind is tested before the display kind because the latter is a field of variable records;
// null is simply no area.
bool IsWebPluginArea(Handle object) {
  return object != nullptr &&
         forms::FormObjectRecord::kind::Get(object) == forms::kVariableObject &&
         forms::VariableObjectRecord::displayKind::Get(object) == kWebPluginAreaKind;
}

// Every object record of the context's form once (page 0 first); without a
// loaded form, the current page's chain.
template <typename Visit>
Handle FindFormRecord(forms::VFormContext* context, Visit matches) {
  if (context == nullptr) return nullptr;
  if (context->form != nullptr) {
    for (forms::VFormObjectIterator it(context); it.Current() != nullptr; it.Next())
      if (matches(it.Current())) return it.Current();
    return nullptr;
  }
  // With no form loaded there are no pages to iterate, so the records are followed through their
  // next links.
  for (Handle r = context->pageObjects; r != nullptr;
       r = forms::FormObjectRecord::next::GetHandle(r))
    if (matches(r)) return r;
  return nullptr;
}

// The area gate with the area current for the call when it has its
// run-time object (the calls it makes back know their area).
void SendToWebArea(forms::VFormContext* context, Handle object) {
  if (forms::VFormObject* runtime = forms::VFormObject::OfRecord(object))
    forms::CallExternalArea(context, runtime, forms::kAreaSendAsIs);
  else
    forms::SendExternalAreaEvent(object, forms::kAreaSendAsIs);
}

OSType PictureKindOfReply(SInt16 replyKind) {
  switch (replyKind) {
    case 1: return 'GIF ';
    case 2: return 'JPEG';
    default: return 'PICT';
  }
}

// The served session's shown form, null when it shows none.
forms::VFormContext* ServedForm() {
  // The session stores its form untyped, hence the cast; a null form passes through and makes the
  // lookups below find nothing.
  const WebSession* s = ServedSession();
  return s != nullptr ? static_cast<forms::VFormContext*>(s->currentForm) : nullptr;
}

// The session process's variables for the length of an area's call.
class ServedSessionVariables {
 public:
  ServedSessionVariables() {
    const WebSession* s = ServedSession();
    shell::taskuser* owner = s != nullptr ? shell::GetContextAt(s->process) : nullptr;
    // Without a session or process context nothing is lent, and the destructor's delete of null
    // does nothing.
    if (owner != nullptr) lent_ = new LentProcessVariables(owner);
  }
  ~ServedSessionVariables() { delete lent_; }
  // A copy would delete the same loan twice.
  ServedSessionVariables(const ServedSessionVariables&) = delete;
  ServedSessionVariables& operator=(const ServedSessionVariables&) = delete;

 private:
  LentProcessVariables* lent_ = nullptr;
};

Handle ServedLayoutPicture(SInt32 number) {
  // No form, no such number and no picture data all end as null here; otherwise the caller gets a
  // handle of its own.
  return CopyFormObjectPicture(FindFormPictureObject(ServedForm(), number));
}

bool ServedAreaPicture(ConstStr255Param name, UInt8 scope, Handle* picture, OSType* kind) {
  forms::VFormContext* form = ServedForm();
  Handle object = FindFormVariableObject(form, name, scope);
  if (!IsWebPluginArea(object)) return false;
  // Lent only once the area is known, and held by a named local so the loan lasts until the return
  // value is computed, past both the picture and the release event.
  const ServedSessionVariables lent;
  return TakeWebAreaPicture(form, object, picture, kind);
}

bool ServedAreaClick(ConstStr255Param name, UInt8 scope, SInt16 h, SInt16 v, UInt32 when) {
  forms::VFormContext* form = ServedForm();
  Handle object = FindFormVariableObject(form, name, scope);
  if (!IsWebPluginArea(object)) return false;
  const ServedSessionVariables lent;
  return ClickWebArea(form, object, h, v, when);
}

}  // namespace

void SendWebAreaEvent(forms::VFormContext* context, Handle object, SInt16 code,
                      WebAreaEventRecord* record) {
  record->code = code;
  // Registers the record for this scope only: the id in the message stops naming it when the
  // function returns, so an area must not keep it.
  const ScopedAreaHostRecord named(record, sizeof *record);
  ExternalAreaEvent = EventRecord{UInt16(code), named.id(), UInt32(TickCount()), Point{0, 0}, 0};
  SendToWebArea(context, object);
}

Handle FindFormVariableObject(forms::VFormContext* context, ConstStr255Param name, UInt8 scope) {
  if (name == nullptr || name[0] == 0) return nullptr;
  return FindFormRecord(context, [&](Handle r) {
    if (forms::FormObjectRecord::kind::Get(r) != forms::kVariableObject) return false;
    // The record's flag is mapped to the caller's numbering: 0 becomes 1 (process), anything else
    // 2 (interprocess).
    const UInt8 own = forms::VariableObjectRecord::scope::Get(r) != 0 ? 2 : 1;
    if (own != scope) return false;
    Str255 shown;
    forms::VariableObjectRecord::variableName::Get(r, shown);
    // Case is ignored but accents count: "VAREA" finds "vArea".
    return EqualString(shown, name, false, true) != 0;
  });
}

Handle FindFormPictureObject(forms::VFormContext* context, SInt32 number) {
  return FindFormRecord(context, [&](Handle r) {
    const UInt8 kind = forms::FormObjectRecord::kind::Get(r);
    return (kind == forms::kPictureObject || kind == forms::kLibraryPictureObject) &&
           forms::PictureObjectRecord::uniqueNumber::Get(r) == number;
  });
}

Handle CopyFormObjectPicture(Handle pictureObject) {
  if (pictureObject == nullptr) return nullptr;
  Handle picture = forms::PictureObjectRecord::picture::GetHandle(pictureObject);
  // The object's own data wins; the library is consulted only for a library picture whose handle
  // is missing or empty.
  if ((picture == nullptr || GetHandleSize(picture) == 0) &&
      forms::FormObjectRecord::kind::Get(pictureObject) == forms::kLibraryPictureObject)
    picture = GetPictureResource(forms::PictureObjectRecord::libraryId::Get(pictureObject));
  if (picture == nullptr || GetHandleSize(picture) == 0) return nullptr;
  Handle copy = picture;
  // HandToHand replaces the handle it is given with the duplicate, so it works on a second
  // variable; failure yields null.
  return HandToHand(&copy) == noErr ? copy : nullptr;
}

// True means the area was asked, not that a picture came back: a refused length or a failed copy
// still returns true with a null picture. The caller owns the handle it receives.
bool TakeWebAreaPicture(forms::VFormContext* context, Handle object, Handle* picture,
                        OSType* kind) {
  *picture = nullptr;
  *kind = 'PICT';
  if (!IsWebPluginArea(object)) return false;
  WebAreaEventRecord record;
  SendWebAreaEvent(context, object, kWebAreaPicture, &record);
  // The length is checked before any byte is read, and a rejected answer still goes on to the
  // release below.
  if (record.replyKind >= 0 && record.bytes != nullptr && record.length > 0 &&
      record.length <= kWebAreaPictureLimit) {
    if (PtrToHand(record.bytes, picture, Size(record.length)) != noErr) *picture = nullptr;
  }
  *kind = PictureKindOfReply(record.replyKind);
  // A negative kind is never copied above, so it reports JPEG instead of the PICT that the
  // mapping's default gives.
  if (record.replyKind < 0 && *picture == nullptr) *kind = 'JPEG';
  // Kind 0: a picture drawn for the area, framed to where the area lies.
  if (record.replyKind == 0 && *picture != nullptr &&
      GetHandleSize(*picture) >= Size(kWebPictHeaderBytes)) {
    const Rect box = forms::FormObjectRecord::GetRect(object);
    UInt8* frame = reinterpret_cast<UInt8*>(**picture) + kWebPictFrameOffset;
    // The fields are big-endian in the order top, left, bottom, right: an area at 10, 20, 110, 220
    // writes 0 10 0 20 0 110 0 220 from byte 2. Only the copy changes, not the area's bytes.
    platform::WriteBE16(frame, UInt16(box.top));
    platform::WriteBE16(frame + 2, UInt16(box.left));
    platform::WriteBE16(frame + 4, UInt16(box.bottom));
    platform::WriteBE16(frame + 6, UInt16(box.right));
  }
  // The area frees what it handed over; the fields go back as it left them.
  SendWebAreaEvent(context, object, kWebAreaRelease, &record);
  return true;
}

bool ClickWebArea(forms::VFormContext* context, Handle object, SInt16 h, SInt16 v, UInt32 when) {
  if (!IsWebPluginArea(object)) return false;
  // Point takes the vertical first, so a click at h 30, v 40 becomes Point{40, 30}. The message is
  // 0 as no record goes along.
  ExternalAreaEvent = EventRecord{mouseDown, 0, when, Point{v, h}, 0};
  SendToWebArea(context, object);
  return true;
}

// Sets just these three hooks and leaves other members as they are; each looks up the served
// session when called, so none need exist yet.
void InstallWebFormAreas() {
  SessionPictureHooks& hooks = SessionPictures();
  hooks.layoutPicture = &ServedLayoutPicture;
  hooks.areaPicture = &ServedAreaPicture;
  hooks.clickArea = &ServedAreaClick;
}

}  // namespace server
