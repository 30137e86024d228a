#include "server/web/forms/ui/WebFormContextSource.h"

#include <cstring>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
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

TableStructure* TableOf(const WebFormPage& page, SInt16 table) {
  if (table == 0 || table == page.tableNumber)
    return page.form != nullptr ? page.form->table : nullptr;
  return OpenTableStructures().Structure(table);
}

}  // namespace

SInt16 WebFormContextSource::FormTable() { return page_.tableNumber; }
bool WebFormContextSource::ListMode() { return page_.ListMode(); }
SInt32 WebFormContextSource::CurrentPage() {
  return page_.form != nullptr ? page_.form->currentPage : 0;
}
// The record layer of a session's form is not reachable from here yet: the
// list-mode picture URLs carry record 0.
SInt32 WebFormContextSource::CurrentRecordNumber(SInt16) { return 0; }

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
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  const FieldDescriptor descriptor = structure->Field(field);
  out->type = descriptor.Type();
  out->length = descriptor.AlphaLength();
  out->mandatory = (descriptor.Flags() & kFieldMandatory) != 0;
  return true;
}

// The record values of a session's form reach the page through its data
// source, which the form loops bring; until then fields show no value.
Handle WebFormContextSource::GetFieldValueText(SInt16, SInt16, ConstStr255Param, bool) {
  return nullptr;
}
bool WebFormContextSource::GetBooleanField(SInt16, SInt16) { return false; }
void WebFormContextSource::SetBooleanField(SInt16, SInt16, bool) {}
bool WebFormContextSource::FieldHasPicture(SInt16, SInt16) { return false; }

bool WebFormContextSource::ReadVariable(Handle object, LangValue* out) {
  Str255 name;
  forms::VariableObjectRecord::variableName::Get(object, name);
  const UInt8 scope = forms::VariableObjectRecord::scope::Get(object) != 0 ? 2 : 1;
  return SessionVariableValue(name, scope, out);
}

WebFontMeasure WebFormContextSource::MeasureFont(SInt16 font, SInt16 size) {
  FontInfo info{};
  platform::FontMetricsFor(font, size, 0, &info);
  WebFontMeasure m;
  m.lineHeight = SInt16(info.ascent + info.descent + info.leading);
  const UInt8 M = 'M', i = 'i';
  m.widthM = SInt16(platform::TextWidthFor(font, size, 0, &M, 1));
  m.widthI = SInt16(platform::TextWidthFor(font, size, 0, &i, 1));
  return m;
}

WebFontMeasure WebFormContextSource::MeasureWebFont() { return MeasureFont(kWebFormFixedFont, 12); }

OSErr WebFormContextSource::RenderIncludedPage(HandleBuffer* buffer, ConstStr255Param fileName) {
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
  return server::WriteImageAlign(buffer, forms::FormObjectRecord::GetRect(object), lineRect);
}

}  // namespace server
