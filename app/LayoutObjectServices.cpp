#include "app/LayoutObjectServices.h"

#include <vector>

#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutStream.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormResources.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "importexport/ImportExportFormHooks.h"
#include "language/core/TableFormRefs.h"

namespace app {

namespace {

// The look's handler; the manager answers the default look's for -1. None
// for 0, the form's own look: an object that gives only a border style
// must follow the look in force when it draws (a method's SET WINDOW LOOK
// included), not the one in force when its form was read. None before the
// manager is made.
void* LookHandler(SInt16 look) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  if (manager == nullptr || look == 0) return nullptr;
  return static_cast<void*>(manager->GetHandler(look));
}

// A text object's characters laid out from the top of their box.
void DrawTextBox(const UInt8* text, Size length, const Rect& box, SInt32 justification,
                 bool printing) {
  VText characters;
  characters.FromBlock(text, 0, length, 0, nullptr);
  const VRect where(box.left, box.top, box.right - box.left, box.bottom - box.top);
  DrawStyledTextBox(nullptr, characters, justification, kBoxAlignTop, where, false, printing, false,
                    nullptr, false);
}

// The look number of a handler (1 to 7).
SInt16 LookIndex(void* handler) {
  return forms::VI_GetLookIndex(static_cast<const forms::VI_Handler*>(handler));
}

// The field and variable objects of a table's form, in form order: the
// current page's objects (groups entered) of the form loaded into a layout
// editor. A form of index 0, a missing or damaged form give none.
std::vector<ImportExportFormObject> FormObjects(SInt16 table, SInt16 formIndex) {
  std::vector<ImportExportFormObject> objects;
  language::TableFormDescriptor* descriptor = language::TableFormDescriptorOf(table);
  if (descriptor == nullptr || formIndex <= 0) return objects;
  language::TableFormRef ref;
  language::InitTableFormRef(&ref, descriptor);
  language::SelectTableFormByIndex(&ref, formIndex, nullptr);
  if (ref.formId == 0) return objects;
  forms::LayoutEditor editor(ref.formId);
  editor.SetTableRef(table);
  editor.LoadForm();
  for (forms::LayoutObjectIterator it(editor.GetPageObjects(-1), true, false);
       it.Current() != nullptr; it.Next()) {
    forms::LayoutObject* object = it.Current();
    if (!object->IsEditable()) continue;
    const auto* editable = static_cast<const forms::EditableObject*>(object);
    ImportExportFormObject out;
    if (object->IsField()) {
      const auto* field = static_cast<const forms::FieldObject*>(object);
      out.isField = true;
      out.table = field->tableNumber != 0 ? field->tableNumber : table;
      out.field = field->fieldNumber;
    } else if (object->IsVariable()) {
      static_cast<const forms::VarObject*>(object)->GetVariableName(out.variableName);
    } else {
      continue;
    }
    out.kind = UInt8(editable->GetFieldType());
    VStr<256> format;
    if (editable->GetFormatText(format)) format.ToPString(out.displayFormat, 255, kCharSetMacRoman);
    objects.push_back(out);
  }
  return objects;
}

}  // namespace

void InstallLayoutObjectServices() {
  forms::LayoutObjectHooks& hooks = forms::GetLayoutObjectHooks();
  hooks.lookHandler = LookHandler;
  hooks.drawTextBox = DrawTextBox;
  // Forms stored as layout chunk streams load through the run-time reader.
  forms::GetFormLoadingHooks().readLayoutStream = forms::ReadLayoutStreamBytes;
  // An export without its own columns takes the form's fields in form order.
  ImportExportForms().formObjects = FormObjects;
  // Fields and variables: the look of a variable's kind, scroll bar sizes.
  hooks.lookIndex = LookIndex;
  hooks.scrollBarWidth = GetScrollBarWidth;
}

void RemoveLayoutObjectServices() {
  forms::GetLayoutObjectHooks() = {};
  forms::GetFormLoadingHooks().readLayoutStream = nullptr;
  ImportExportForms().formObjects = nullptr;
}

}  // namespace app
