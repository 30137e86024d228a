/*
 * Puts the form grid maker into the factory's grid slot, or empties it.
 */
#include "app/ListBoxFormObjects.h"

#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/runtime/ui/FormObjectFactory.h"

void InstallListBoxFormObjects(bool on) {
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kGrid)] =
      on ? forms::MakeFormGrid : nullptr;
}
