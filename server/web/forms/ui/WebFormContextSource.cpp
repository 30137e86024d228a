/*
 * Answers what the object renderers ask about the form page being written, for fields by walking
 * the page's record chain to a field object and asking its run-time object. Field values then take
 * two paths: text comes ready-made from the run-time object, while booleans and pictures are read
 * from the record buffer that object points to. In the table lookups, number 0 and the page's own
 * table number mean the same table. Lookups that fail answer null, false, a default number or an
 * error code, so a renderer must test the answer before using it. Several other answers are plain
 * constants.
 */
#include "server/web/forms/ui/WebFormContextSource.h"

#include <cstring>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/draw/TextMetrics.h"
#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebPictures.h"

namespace server {

namespace {

// The page's own table is taken from the form and not from the open structures, so a page without
// a form has no table for 0 or for its own number.
TableStructure* TableOf(const WebFormPage& page, SInt16 table) {
  if (table == 0 || table == page.tableNumber)
    return page.form != nullptr ? page.form->table : nullptr;
  return OpenTableStructures().Structure(table);
}

// The run-time object of the page's field object showing that field (table
// 0: the form's table); null when the page shows none.
forms::VFormObject* FieldObjectOf(const WebFormPage& page, SInt16 table, SInt16 field) {
  // Both sides are reduced to 0 for the page's own table before they are compared, so either
  // spelling matches. With page table 5, a request for 0 finds a record that holds 5, and the
  // reverse.
  const SInt16 own = table == page.tableNumber ? 0 : table;
  // The count ends the walk after 32767 records, so a chain that loops back on itself cannot hang
  // the page.
  SInt32 guard = 0;
  for (Handle r = page.objects; r != nullptr && guard < 32767;
       r = forms::FormObjectRecord::next::GetHandle(r), ++guard) {
    if (forms::FormObjectRecord::kind::Get(r) != forms::kFieldObject) continue;
    const SInt16 t = forms::FieldObjectRecord::tableNumber::Get(r);
    if ((t == page.tableNumber ? 0 : t) != own) continue;
    if (forms::FieldObjectRecord::fieldNumber::Get(r) != field) continue;
    // A matching record without a run-time object is passed over; a later record for the same
    // field may still answer.
    if (forms::VFormObject* object = forms::VFormObject::OfRecord(r)) return object;
  }
  return nullptr;
}

// The field's value in the record behind the page's field object.
struct FieldInRecord {
  TableStructure* structure = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  FieldValue value;
};
// Goes from the field object to its structure, field number and record buffer, then fetches the
// value. After false, `out` may be partly filled and must not be used; after true it also holds
// what a write back needs.
bool ReadFieldValue(const WebFormPage& page, SInt16 table, SInt16 field, FieldInRecord* out) {
  forms::VFormObject* object = FieldObjectOf(page, table, field);
  if (object == nullptr || !object->GetFieldRef(&out->structure, &out->field, &out->record))
    return false;
  if (out->structure == nullptr || out->record == nullptr) return false;
  return GetRecordFieldValue(*out->structure, *out->record, out->field, &out->value) == noErr;
}

}  // namespace

SInt16 WebFormContextSource::FormTable() { return page_.tableNumber; }
bool WebFormContextSource::ListMode() { return page_.ListMode(); }
SInt32 WebFormContextSource::CurrentPage() {
  return page_.form != nullptr ? page_.form->currentPage : 0;
}
SInt32 WebFormContextSource::CurrentRecordNumber(SInt16 table) {
  // Table 0 becomes the page's table number before the state is looked up.
  const TableState* state = GetTableState(table == 0 ? page_.tableNumber : table);
  return state != nullptr ? state->currentRecord : kNoCurrentRecord;
}

bool WebFormContextSource::CanObjectTakeFocus(Handle object) {
  forms::VFormObject* runtime = forms::VFormObject::OfRecord(object);
  return runtime != nullptr && runtime->CanHaveFocus();
}

// Tables carry no access groups of their own in the structure we load: every
// user may read and change what the form shows.
bool WebFormContextSource::UserMayRead(SInt16) { return true; }
bool WebFormContextSource::UserMayChange(SInt16) { return true; }

bool WebFormContextSource::GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) {
  TableStructure* structure = TableOf(page_, table);
  // Field numbers start at 1, so 0 and anything beyond FieldCount are refused before Field is
  // called, and `out` stays as it was.
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  const FieldDescriptor descriptor = structure->Field(field);
  out->type = descriptor.Type();
  out->length = descriptor.AlphaLength();
  out->mandatory = (descriptor.Flags() & kFieldMandatory) != 0;
  return true;
}

// The page's field object knows the record behind it and its display format:
// the value is its display text, or its entry text for an input.
Handle WebFormContextSource::GetFieldValueText(SInt16 table, SInt16 field, ConstStr255Param,
                                               bool entryForm) {
  // The caller's format argument is not consulted; the run-time object alone decides how the text
  // looks.
  forms::VFormObject* object = FieldObjectOf(page_, table, field);
  if (object == nullptr) return nullptr;
  VText text;
  SInt32 alignment = 0;
  const bool ok =
      entryForm ? object->GetValueText(text) : object->GetDisplayText(text, &alignment, false);
  if (!ok) return nullptr;
  HandleBuffer bytes{};
  if (InitHandleBuffer(&bytes, 0, 0) != noErr) return nullptr;
  if (PutBufferVString(&bytes, text, true) != noErr) {
    // No handle goes out to the caller on this path, so the buffer has to be released here.
    DisposeHandleBuffer(&bytes);
    return nullptr;
  }
  Handle out = TrimBufferHandle(&bytes);
  bytes.data = nullptr;  // the handle is the caller's now
  return out;
}

bool WebFormContextSource::GetBooleanField(SInt16 table, SInt16 field) {
  FieldInRecord f;
  // A field that cannot be read gives the same answer as a stored zero.
  return ReadFieldValue(page_, table, field, &f) && f.value.word != 0;
}

void WebFormContextSource::SetBooleanField(SInt16 table, SInt16 field, bool on) {
  FieldInRecord f;
  // The read comes first because it finds the record to write to and fills the rest of the value;
  // just the word is replaced before the value goes back.
  if (!ReadFieldValue(page_, table, field, &f)) return;
  f.value.word = on ? 1 : 0;
  (void)SetRecordFieldValue(*f.structure, *f.record, f.field, f.value);
}

bool WebFormContextSource::FieldHasPicture(SInt16 table, SInt16 field) {
  FieldInRecord f;
  // No picture may show as a null handle or as a handle of size 0, so both are tested, null first.
  return ReadFieldValue(page_, table, field, &f) && f.value.handle != nullptr &&
         GetHandleSize(f.value.handle) > 0;
}

bool WebFormContextSource::ReadVariable(Handle object, LangValue* out) {
  Str255 name;
  // The slots of a variable record are read without a test of the kind, so the caller must pass a
  // variable object.
  forms::VariableObjectRecord::variableName::Get(object, name);
  const UInt8 scope = forms::VariableObjectRecord::scope::Get(object) != 0 ? 2 : 1;
  return SessionVariableValue(name, scope, out);
}

WebFontMeasure WebFormContextSource::MeasureFont(SInt16 font, SInt16 size) {
  FontInfo info{};
  platform::FontMetricsFor(font, size, 0, &info);
  WebFontMeasure m;
  // Leading is part of the height: ascent 9, descent 3 and leading 1 give 13.
  m.lineHeight = SInt16(info.ascent + info.descent + info.leading);
  const UInt8 M = 'M', i = 'i';
  m.widthM = SInt16(platform::TextWidthFor(font, size, 0, &M, 1));
  m.widthI = SInt16(platform::TextWidthFor(font, size, 0, &i, 1));
  return m;
}

WebFontMeasure WebFormContextSource::MeasureWebFont() { return MeasureFont(kWebFormFixedFont, 12); }

OSErr WebFormContextSource::RenderIncludedPage(HandleBuffer* buffer, ConstStr255Param fileName) {
  // The handle lives just for the rewrite and is disposed whether or not that succeeds.
  Handle path = PStringToHandle(fileName);
  if (path == nullptr) return memFullErr;
  const OSErr err = RewritePageUrls(buffer, path, false, nullptr);
  DisposeHandle(path);
  return err;
}

// Help tips are not kept by the loaded forms yet.
void WebFormContextSource::GetHelpTip(Handle, Str255 out) { out[0] = 0; }
SInt32 WebFormContextSource::ChartAreaImageNumber(SInt32) { return 0; }
// The plug-in areas answer through the area event gate of the plug-in host,
// which the form loops connect; until then an area answers no reply kind.
void WebFormContextSource::SendAreaEvent(Handle, SInt16, WebAreaReply* reply) {
  reply->replyKind = 0;
}

bool WebFormContextSource::IsPluginArea(Handle object) {
  // The kind is tested first because displayKind is a slot of variable records; in another kind of
  // record it would read unrelated bytes.
  return forms::FormObjectRecord::kind::Get(object) == forms::kVariableObject &&
         forms::VariableObjectRecord::displayKind::Get(object) == 11;
}

bool WebFormContextSource::GetLabelList(Handle, SInt16, Str255 out) {
  out[0] = 0;
  return false;
}
SInt16 WebFormContextSource::LabelCount(Handle) { return 0; }
UInt32 WebFormContextSource::Ticks() { return UInt32(TickCount()); }
OSErr WebFormContextSource::WriteImageAlign(HandleBuffer* buffer, Handle object,
                                            const Rect& lineRect) {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function that takes two rectangles.
  return server::WriteImageAlign(buffer, forms::FormObjectRecord::GetRect(object), lineRect);
}

}  // namespace server
