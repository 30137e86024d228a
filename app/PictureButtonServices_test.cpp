// The server's forms make picture buttons, picture menus and bevel buttons
// of their display kinds once the forms' services are installed.
#include "app/PictureButtonServices.h"

#include <gtest/gtest.h>

#include <string>

#include "app/FormsRuntimeServices.h"
#include "forms/entry/ui/VFormObject_BevelButton.h"
#include "forms/entry/ui/VFormObject_PictureButton.h"
#include "forms/entry/ui/VFormObject_PictureMenu.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"

namespace app {
namespace {

namespace ft = forms::test;

// Tells a missing object from one of another class: a null pointer fails every cast and ends as
// "none", while any other object gives "other".
std::string ClassOf(forms::VFormObject* object) {
  if (dynamic_cast<forms::VFormObject_PictureButton*>(object)) return "picture button";
  if (dynamic_cast<forms::VFormObject_PictureMenu*>(object)) return "picture menu";
  if (dynamic_cast<forms::VFormObject_BevelButton*>(object)) return "bevel button";
  return object != nullptr ? "other" : "none";
}

// Kind 4 is the control: it expects "other" in both passes, so the makers must not claim kinds
// beyond their own.
TEST(PictureButtonServicesTest, TheirDisplayKindsGetTheirClasses) {
  struct {
    UInt8 displayKind;
    const char* installed;
  } cases[] = {{27, "picture button"}, {17, "picture menu"}, {18, "bevel button"},
               {19, "bevel button"},   {20, "bevel button"}, {4, "other"}};
  // The installed pass runs first, so the second shows that removal takes effect after an
  // installation.
  for (bool on : {true, false}) {
    if (on)
      InstallFormsRuntimeServices();
    else
      RemoveFormsRuntimeServices();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.displayKind) + (on ? " installed" : " removed"));
      forms::VFormContext context(nullptr, false);
      // The first page entry is empty and the object sits in the second, which is read back below
      // as page 1.
      Handle form =
          ft::BuildForm({{}, {{"vObject", 10, 10, 30, 60, forms::kVariableObject, c.displayKind}}});
      context.BuildFormObjects(form);
      context.form = form;
      context.SetCurrentPage(1);
      forms::VFormObject* object = forms::VFormObject::OfRecord(forms::GetFormPageObjects(form, 1));
      // After removal an object must still be made, only of another class: kind 27 gives "other",
      // not "none".
      EXPECT_EQ(ClassOf(object), on ? c.installed : "other");
    }
  }
  forms::ResetFormObjectFactory();
}

}  // namespace
}  // namespace app
