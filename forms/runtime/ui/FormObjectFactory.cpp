/*
 * Picks the run-time class for a form object's record and builds the object through the maker
 * registered for that class, or as a plain VFormObject when there is none. The class serves as the
 * index into one table of makers shared by the whole process, so a maker has to be registered
 * before the objects meant to use it are made.
 */
#include "forms/runtime/ui/FormObjectFactory.h"

#include <new>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"

namespace forms {

FormObjectClass FormObjectClassOf(Handle record) {
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject: return FormObjectClass::kControl;
    case kSubformObject: return FormObjectClass::kSubform;
    case kListBoxObject: return FormObjectClass::kGrid;
    case kVariableObject: break;
    default: return FormObjectClass::kPlain;
  }
  // Read only now that the record is known to be a variable's. Display kinds not listed fall to
  // kControl, so 21 is a control while 25 is a combo box; unlisted object kinds above become plain
  // instead.
  switch (VariableObjectRecord::displayKind::Get(record)) {
    case 6: return FormObjectClass::kArray;
    case 10:
    case 11: return FormObjectClass::kPlugin;
    case 17: return FormObjectClass::kPictureMenu;
    case 18:
    case 19:
    case 20: return FormObjectClass::kBevelButton;
    case 23: return FormObjectClass::kList;
    case 25: return FormObjectClass::kComboBox;
    case 27: return FormObjectClass::kPictureButton;
    default: return FormObjectClass::kControl;
  }
}

const char* FormObjectClassName(FormObjectClass objectClass) {
  switch (objectClass) {
    case FormObjectClass::kPlain: return "VFormObject";
    case FormObjectClass::kControl: return "VFormObject_Control";
    case FormObjectClass::kPlugin: return "VFormObject_Plugin";
    case FormObjectClass::kArray: return "VFormObject_Array";
    case FormObjectClass::kPictureMenu: return "VFormObject_PictureMenu";
    case FormObjectClass::kBevelButton: return "VFormObject_BevelButton";
    case FormObjectClass::kList: return "VFormObject_List";
    case FormObjectClass::kComboBox: return "VFormObject_ComboBox";
    case FormObjectClass::kPictureButton: return "VFormObject_PictureButton";
    case FormObjectClass::kSubform: return "VFormObject_Subform";
    case FormObjectClass::kGrid: return "VFormGrid";
    // The count is the size of the makers table and no class, so it shares the empty name with
    // values out of range.
    case FormObjectClass::kCount: break;
  }
  return "";
}

FormObjectFactoryState& FormObjectFactory() {
  // Constructed on the first call, so makers can be registered even during static initialization.
  static FormObjectFactoryState state;
  return state;
}

void ResetFormObjectFactory() { FormObjectFactory() = FormObjectFactoryState{}; }

VFormObject* MakeFormObject(VFormContext* context, Handle record, SInt32 page) {
  // The index stays inside the table because FormObjectClassOf never answers kCount.
  const FormObjectMaker maker = FormObjectFactory().makers[size_t(FormObjectClassOf(record))];
  try {
    if (maker != nullptr) return maker(context, record, page);
    return new VFormObject(context, record, page);
  } catch (const std::bad_alloc&) {
    // A constructor that failed after storing itself leaves an id naming
    // freed memory: the record must read no object.
    if (void* stale = FormObjectRecord::runtimeObject::Get(record)) ForgetFormSlotObject(stale);
    // Cleared last, since the stale id is read from this same field.
    FormObjectRecord::runtimeObject::Set(record, nullptr);
    return nullptr;
  }
}

}  // namespace forms
