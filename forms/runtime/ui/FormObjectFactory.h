// The run-time object factory's table: which class each object record gets,
// by its kind and, for a variable or active object, its display kind.
//
// The classes of controls, lists, subforms, areas, plug-in areas and grids
// belong to the libraries above (data entry, list boxes); each registers a
// maker for its class here. A class without a maker yet stands as a plain
// VFormObject, so every record has an object that draws, hides and maps.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VFormContext;
class VFormObject;

enum class FormObjectClass : UInt8 {
  kPlain,          // VFormObject
  kControl,        // VFormObject_Control
  kPlugin,         // VFormObject_Plugin
  kArray,          // VFormObject_Array
  kPictureMenu,    // VFormObject_PictureMenu
  kBevelButton,    // VFormObject_BevelButton
  kList,           // VFormObject_List
  kComboBox,       // VFormObject_ComboBox
  kPictureButton,  // VFormObject_PictureButton
  kSubform,        // VFormObject_Subform
  kGrid,           // VFormGrid
  kCount,
};

// The class of a record.
FormObjectClass FormObjectClassOf(Handle record);
// The class's name as the program writes it ("VFormObject_Control").
const char* FormObjectClassName(FormObjectClass objectClass);

// Makes the object of a record on a page; may throw std::bad_alloc or
// answer null when memory is short.
using FormObjectMaker = VFormObject* (*)(VFormContext* context, Handle record, SInt32 page);

// The makers registered by the libraries that own the classes; the
// libraries install theirs at start-up (app/). Empty: a plain VFormObject.
struct FormObjectFactoryState {
  FormObjectMaker makers[size_t(FormObjectClass::kCount)] = {};
};
FormObjectFactoryState& FormObjectFactory();
void ResetFormObjectFactory();

// The object of the record, through its class's maker; null when the
// allocation failed (the record then keeps no object).
VFormObject* MakeFormObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
