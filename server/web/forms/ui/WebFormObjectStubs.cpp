/*
 * Writes one bracketed line with the kind and name of a form object where its HTML would go. The
 * four renderers differ only in the kind word they hand to a shared helper, and the line rectangle
 * plays no part.
 */
#include "server/web/forms/ui/WebFormObjectStubs.h"

#include <string>

#include "forms/runtime/FormRecords.h"

namespace server {

namespace {

// An object named Total drawn as text gives "[text Total]" and a line end.
void PutMarker(HandleBuffer* buffer, const char* what, Handle object) {
  Str255 name;
  forms::FormObjectRecord::name::Get(object, name);
  const std::string text = std::string("[") + what + " " +
                           std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "]\r\n";
  (void)PutBufferBytes(buffer, text.data(), SInt32(text.size()));
}

}  // namespace

void RenderStaticTextHtml(const Rect&, HandleBuffer* buffer, Handle object) {
  PutMarker(buffer, "text", object);
}

void RenderFieldHtml(const Rect&, HandleBuffer* buffer, Handle object, forms::VFormContext*) {
  PutMarker(buffer, "field", object);
}

// Answers 1 whatever the display kind.
SInt16 RenderVariableHtml(const Rect&, HandleBuffer* buffer, Handle object, forms::VFormContext*) {
  PutMarker(buffer, "variable", object);
  return 1;
}

void RenderPictureHtml(forms::VFormContext*, const Rect&, HandleBuffer* buffer, Handle object,
                       Handle) {
  PutMarker(buffer, "picture", object);
}

}  // namespace server
