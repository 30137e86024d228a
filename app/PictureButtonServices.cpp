/*
 * Switches three slots of the form object factory's shared table of makers, indexed by object
 * class, between a maker function and null.
 */
#include "app/PictureButtonServices.h"

#include "forms/entry/ui/VFormObject_BevelButton.h"
#include "forms/entry/ui/VFormObject_PictureButton.h"
#include "forms/entry/ui/VFormObject_PictureMenu.h"
#include "forms/runtime/ui/FormObjectFactory.h"

namespace app {

void InstallPictureButtonObjects(bool on) {
  auto& makers = forms::FormObjectFactory().makers;
  // Removal stores null; it does not bring back a maker that was there before.
  makers[size_t(forms::FormObjectClass::kPictureButton)] =
      on ? forms::MakePictureButtonObject : nullptr;
  makers[size_t(forms::FormObjectClass::kPictureMenu)] =
      on ? forms::MakePictureMenuObject : nullptr;
  makers[size_t(forms::FormObjectClass::kBevelButton)] =
      on ? forms::MakeBevelButtonObject : nullptr;
}

}  // namespace app
