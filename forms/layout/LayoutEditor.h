// LayoutEditor: one form of a table held as design-time layout objects,
// page by page. This program uses it read-only: the import and export
// engine loads a table's form into it to take the form's fields, in form
// order, as its default columns (app/ImportExportFormServices.cpp).
//
// It reads the 'FOQ7' resource in either stored format: a layout chunk
// stream (LayoutStream.h, either byte order) or the compact form format
// (docs/formats/compact-form.md, read into layout objects by
// ReadCompactObjectList). No error is returned: a missing form, a read
// error or damaged data leave an empty layout, and GetPageObjects answers
// none.
//
// Calling order: construct with the form's id, SetTableRef, LoadForm,
// walk GetPageObjects(-1) with LayoutObjectIterator, delete.
#pragma once

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutStream.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

// Reads the compact format's object list at `cursor` into layout objects of
// `layout` (null: none) until a 0 or unknown kind, a failure, or the end:
// the first object of the list (owned by the caller), its last in *last.
// *remaining goes down by the bytes used; a damaged block deletes its
// object and sets *remaining to -1. A group reads the list that follows it
// as its children. `cursor` moves past what was read.
LayoutObject* ReadCompactObjectList(const UInt8** cursor, SInt64* remaining, Layout* layout,
                                    LayoutObject** last);

class LayoutEditor : public VObject {
 public:
  // `formIdAlias` 0 means the form has no second id.
  explicit LayoutEditor(SInt16 formId, SInt16 formIdAlias = 0);
  // Frees everything it loaded.
  ~LayoutEditor() override;
  LayoutEditor(const LayoutEditor&) = delete;
  LayoutEditor& operator=(const LayoutEditor&) = delete;

  void SetTableRef(SInt16 table) { tableRef_ = table; }
  SInt16 GetTableRef() const { return tableRef_; }

  // Loads the form from the current structure (in application-forms mode
  // from the application's resources): 1 whatever happened. Nothing for
  // form id 0.
  SInt32 LoadForm();
  // The same from a form's stored bytes (the caller keeps them).
  SInt32 LoadFormData(Handle data);

  // The first object of a page (-1: the current page, 1 after loading);
  // none for a page outside the table, or with no table. An invalid page
  // is logged as a debug message, once in a row per editor.
  LayoutObject* GetPageObjects(SInt16 page);

  SInt16 GetFormId() const { return formId_; }
  SInt16 GetFormIdAlias() const { return formIdAlias_; }
  SInt16 GetCurrentPage() const { return currentPage_; }
  // The page count (page 0 not counted); -1 before a table was made.
  SInt32 GetPageCount() const;
  const LayoutFormProperties& Properties() const { return properties_; }
  void* GetLookHandler() const { return lookHandler_; }
  Layout& GetLayout() { return layout_; }
  // The scale of the layout (1.0: as stored).
  double GetScale() const { return scale_; }

  // The editors alive in the program.
  static SInt32 LiveCount();

 private:
  void LoadCompact(const UInt8* data, SInt64 length);
  void LoadSingleList(const UInt8* data, SInt64 length);

  SInt16 formId_;
  SInt16 formIdAlias_;
  SInt16 tableRef_ = 0;
  Layout layout_;
  bool hasTable_ = false;
  SInt16 currentPage_ = 0;
  LayoutFormProperties properties_;
  void* lookHandler_ = nullptr;
  double scale_ = 1.0;
};

}  // namespace forms
