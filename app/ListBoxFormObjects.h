// The list boxes of running forms: the form object factory makes a
// VFormGrid (forms/listbox/form/ui) for every record of kind 22.
#pragma once

// Registers (on) or removes (off) the list box's maker with the form object
// factory; called by InstallFormsRuntimeServices and
// RemoveFormsRuntimeServices.
void InstallListBoxFormObjects(bool on);
