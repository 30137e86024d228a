// Stand-ins for the object renderers and the entry-check script until they
// are built: a static text writes its text, escaped, as a plain black text
// in a proportional font is written; every other object writes a marker
// naming its kind and name, so that the page writer's placement shows.
#include <string>

#include "forms/runtime/FormRecords.h"
#include "server/web/forms/ui/EntryChecks.h"
#include "server/web/forms/ui/FormObjectHtml.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

void PutMarker(HandleBuffer* buffer, const char* what, Handle object) {
  Str255 name;
  forms::FormObjectRecord::name::Get(object, name);
  const std::string text = std::string("[") + what + " " +
                           std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "]\r\n";
  (void)PutBufferBytes(buffer, text.data(), SInt32(text.size()));
}

}  // namespace

void RenderStaticTextHtml(const Rect&, HandleBuffer* buffer, Handle object, WebFormRendering&) {
  Handle text = forms::TextObjectRecord::text::GetHandle(object);
  if (text != nullptr) (void)PutBufferTextAs(buffer, text, 1);
}

void RenderFieldHtml(const Rect&, HandleBuffer* buffer, Handle object, WebFormRendering&) {
  PutMarker(buffer, "field", object);
}

SInt16 RenderVariableHtml(const Rect&, HandleBuffer* buffer, Handle object, WebFormRendering&) {
  PutMarker(buffer, "variable", object);
  return 1;
}

void RenderPictureHtml(WebFormRendering&, const Rect&, HandleBuffer* buffer, Handle object,
                       Handle) {
  PutMarker(buffer, "picture", object);
}

OSErr WriteEntryCheckScript(HandleBuffer* buffer, WebFormObjectSource&) {
  return PutBufferCString(buffer, "[entry checks]\r\n");
}

}  // namespace server
