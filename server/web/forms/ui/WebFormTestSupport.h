// Hand-built object records and form contexts for the tests of the form
// pages and their layout helpers. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Memory.h"
#include "server/web/forms/ui/WebFormPage.h"

namespace server::test {

inline void SetPString(Str255 out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

inline std::string BufferText(const HandleBuffer& buffer) {
  if (buffer.data == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(*buffer.data), size_t(buffer.length));
}

// Records of one test, chained in the order made; the fixture frees what is
// left of them and checks that nothing leaked.
class WebFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::ResetFormsRuntime();
    forms::ResetFormObjectFactory();
    handlesBefore_ = platform::sim::LiveHandleCount();
    table_.SetTableNumber(12);
    ASSERT_EQ(InitHandleBuffer(&out, 0, 1), noErr);
  }
  void TearDown() override {
    DisposeHandleBuffer(&out);
    ClearRecords();
    if (context_ != nullptr) context_->pageObjects = nullptr;
    delete context_;
    context_ = nullptr;
    forms::ResetFormObjectFactory();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore_) << "a handle leaked";
    EXPECT_EQ(forms::LiveFormSlotCount(), 0) << "an id of a disposed record is still live";
  }

  // Frees the records made so far (and their run-time objects).
  void ClearRecords() {
    for (Handle r : records_) {
      delete forms::VFormObject::OfRecord(r);
      forms::DisposeObjectRecord(r);
    }
    records_.clear();
    if (context_ != nullptr) context_->pageObjects = nullptr;
  }

  Handle Add(Handle r, const Rect& box, const std::string& name) {
    forms::FormObjectRecord::SetRect(r, box);
    Str255 p;
    SetPString(p, name);
    forms::FormObjectRecord::name::Set(r, p);
    if (!records_.empty()) forms::FormObjectRecord::next::Set(records_.back(), r);
    records_.push_back(r);
    return r;
  }
  Handle Text(const Rect& box, const std::string& text, SInt16 size = 12) {
    Handle r = forms::NewTextObjectRecord();
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    forms::TextObjectRecord::text::Set(r, h);
    forms::TextObjectRecord::fontSize::Set(r, size);
    return Add(r, box, text);
  }
  Handle Line(const Rect& box) { return Add(forms::NewLineObjectRecord(), box, "line"); }
  Handle Rectangle(const Rect& box) { return Add(forms::NewRectObjectRecord(), box, "rect"); }
  Handle Field(const Rect& box, SInt16 field) {
    Handle r = forms::NewFieldObjectRecord();
    forms::FieldObjectRecord::fieldNumber::Set(r, field);
    return Add(r, box, "field" + std::to_string(field));
  }
  Handle Variable(const Rect& box, const std::string& name, UInt8 displayKind) {
    Handle r = forms::NewVariableObjectRecord();
    forms::VariableObjectRecord::displayKind::Set(r, displayKind);
    Str255 p;
    SetPString(p, name);
    forms::VariableObjectRecord::variableName::Set(r, p);
    return Add(r, box, name);
  }
  Handle Picture(const Rect& box, UInt8 kind, UInt8 displayMode, SInt32 number) {
    Handle r = forms::NewPictureObjectRecord();
    forms::FormObjectRecord::kind::Set(r, kind);
    forms::PictureObjectRecord::pictByte102::Set(r, displayMode);
    forms::PictureObjectRecord::uniqueNumber::Set(r, number);
    forms::PictureObjectRecord::libraryId::Set(r, 300);
    return Add(r, box, "picture");
  }
  Handle Objects() const { return records_.empty() ? nullptr : records_.front(); }
  // Gives each record a run-time object of the context (as a loaded form's
  // records have).
  void MakeRuntimeObjects() {
    for (Handle r : records_) (void)forms::MakeFormObject(Context(), r, 1);
  }

  forms::VFormContext* Context(bool listMode = false) {
    if (context_ == nullptr) context_ = new forms::VFormContext(&table_, listMode);
    return context_;
  }
  // A page of table 12, form 3 "Customers", session 4242 at counter 7, the
  // records made so far as the context's current page.
  WebFormPage MakePage(SInt32 browserKind, bool listMode = false) {
    WebFormPage page;
    page.form = Context(listMode);
    page.form->listMode = listMode ? 1 : 0;
    page.form->pageObjects = Objects();
    page.tableNumber = 12;
    page.formPosition = 3;
    page.formName = "Customers";
    page.browserKind = browserKind;
    page.sessionKey = 4242;
    page.pageCounter = 7;
    return page;
  }

  HandleBuffer out{};
  TableStructure table_;

 private:
  forms::VFormContext* context_ = nullptr;
  std::vector<Handle> records_;
  SInt32 handlesBefore_ = 0;
};

// The bytes of a golden page of testdata/; a mismatch leaves the page
// written beside the build for a look.
inline std::string GoldenPage(const std::string& name) {
  const char* root = std::getenv("Q7_SOURCE_DIR");
  std::ifstream in(
      std::string(root != nullptr ? root : ".") + "/server/web/forms/ui/testdata/" + name,
      std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace server::test
