#include "server/web/forms/ui/WebFormPages.h"

#include "server/web/forms/ui/WebFormPage.h"

namespace server {

SInt16 RenderFormPage(WebFormPage&, bool, SInt16, Handle, HandleBuffer*) { return 0; }
SInt16 RenderFormPageHtml32(WebFormPage&, bool, SInt16, Handle, HandleBuffer*) { return 0; }
SInt16 RenderFormPageHtml40(WebFormPage&, bool, SInt16, Handle, HandleBuffer*) { return 0; }
bool FormAreaNeedsNoForm(forms::VFormContext*, Handle) { return true; }
WebFormObjectBounds GetFormObjectBounds(Handle) { return {}; }
Handle FindBackgroundPicture(Handle) { return nullptr; }
std::string GetBackgroundPictureUrl(Handle) { return ""; }

}  // namespace server
