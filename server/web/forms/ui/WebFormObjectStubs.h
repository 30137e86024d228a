// Stand-ins for the object renderers (form objects as HTML) until they are
// built: each writes a marker naming the object's kind, so that the page
// writer's placement can be seen. Replaced by the renderers' own header.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace forms {
class VFormContext;
}

namespace server {

void RenderStaticTextHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object);
void RenderFieldHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                     forms::VFormContext* formContext);
// 1 when the display kind is one the renderer writes, else 0.
SInt16 RenderVariableHtml(const Rect& lineRect, HandleBuffer* buffer, Handle object,
                          forms::VFormContext* formContext);
void RenderPictureHtml(forms::VFormContext* formContext, const Rect& lineRect, HandleBuffer* buffer,
                       Handle object, Handle pageObjects);

}  // namespace server
