/*
 * Keeps a picture description in step with two sources, the object's format and a picture
 * variable, and leaves to the derived kinds how the format is read and what a click does.
 */
#include "forms/entry/ui/VFormObject_PictureMenuButtonBase.h"

#include "forms/entry/ui/PictureControls.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VClic.h"

namespace forms {

VFormObject_PictureMenuButtonBase::VFormObject_PictureMenuButtonBase(VFormContext* context,
                                                                     Handle objectRecord,
                                                                     SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {}

VFormObject_PictureMenuButtonBase::~VFormObject_PictureMenuButtonBase() = default;

void VFormObject_PictureMenuButtonBase::SetFormat(ConstStr255Param format) {
  VFormObject_Control::SetFormat(format);
  // ReadDescription is virtual and an override may parse through GetFormat, so the base must have
  // stored the new format before this call.
  ReadDescription();
  ReleaseLookInfo();
}

void VFormObject_PictureMenuButtonBase::RereadPicture() {
  ReadPictureVariable(&description, context != nullptr ? context->AsVariableProvider() : nullptr);
}

void VFormObject_PictureMenuButtonBase::Draw(VPainter*, bool) {
  RereadPicture();
  // The value of these kinds is a cell of the picture, drawn here rather
  // than as text by the value drawer.
  DrawPictureButtonValue(this, GetRectInWindow(-1));
}

void VFormObject_PictureMenuButtonBase::Click(const VClic& click) {
  RereadPicture();
  ClickPicture(click);
}

void VFormObject_PictureMenuButtonBase::ReadDescription() {}

// Fills the description from the format as stored now, so it has to run again after a format
// change; without a context the parser gets a null variable provider.
void VFormObject_PictureMenuButtonBase::ParseOwnFormat(bool menu) {
  Str255 format;
  GetFormat(format, false);
  ParsePictureFormat(&description, format, menu,
                     context != nullptr ? context->AsVariableProvider() : nullptr);
}

}  // namespace forms
