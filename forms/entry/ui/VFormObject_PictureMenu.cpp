/*
 * Runs the picture menu on a click, keeps the chosen item as the object's long value, then runs
 * the standard action.
 */
#include "forms/entry/ui/VFormObject_PictureMenu.h"

#include "forms/entry/ui/PictureControls.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VClic.h"

namespace forms {

namespace {
constexpr SInt32 kMenuClickEvent = 4;
constexpr SInt32 kMenuDoubleClickEvent = 13;
}  // namespace

VFormObject* MakePictureMenuObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_PictureMenu(context, record, page);
}

VFormObject_PictureMenu::VFormObject_PictureMenu(VFormContext* context, Handle objectRecord,
                                                 SInt32 page)
    : VFormObject_PictureMenuButtonBase(context, objectRecord, page) {
  ReadDescription();
}

void VFormObject_PictureMenu::ReadDescription() { ParseOwnFormat(true); }

void VFormObject_PictureMenu::ClickPicture(const VClic& click) {
  const SInt32 item = RunPictureMenu(this);
  // Zero leaves the value as it was and runs no action.
  if (item == 0) return;
  // Choosing the current item again still runs the action: with value 3, picking 3 skips store and
  // redraw but sends 4, or 13.
  if (item != GetLongValue()) {
    SetLongValue(item);
    Invalidate(false);
  }
  RunStandardAction(click.IsDoubleClick() ? kMenuDoubleClickEvent : kMenuClickEvent);
}

}  // namespace forms
