// Posted values reaching a real data-entry context: the record's fields and
// the process variables the form shows, and the entry validation of an
// accept.
#include "server/web/forms/ui/SessionPostedForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "framework/system/StructureHelpers.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "server/web/forms/WebFormWaits.h"

namespace server {
namespace {

using forms::test::Obj;

Obj PostedVariableObject(const std::string& name, UInt8 displayKind, SInt16 top) {
  Obj o;
  o.name = name;
  o.kind = forms::kVariableObject;
  o.displayKind = displayKind;
  o.top = top;
  o.bottom = SInt16(top + 20);
  o.right = 60;
  return o;
}
Obj PostedFieldObject(SInt16 field, SInt16 top) {
  Obj o;
  o.name = "f" + std::to_string(field);
  o.kind = forms::kFieldObject;
  o.top = top;
  o.bottom = SInt16(top + 20);
  o.right = 90;
  return o;
}

class SessionPostedFormTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    CurrentWebFormHooks().assignVariable = [](const std::string&, const std::string&) {};
  }
  void TearDown() override {
    CurrentWebFormHooks() = WebFormHooks{};
    EngineFormWindowFixture::TearDown();
  }

  // The People form: the count and active fields, a text variable and an
  // accept button, on page 1.
  forms::saisierec* Open() {
    auto* context = new forms::saisierec(Structure());
    contexts.push_back(context);
    Handle form = forms::test::BuildForm(
        {{},
         {PostedFieldObject(recordtest::kLongint, 0), PostedFieldObject(recordtest::kBoolean, 30),
          PostedVariableObject("vName", 0, 60), PostedVariableObject("bOK", 1, 90)}});
    for (forms::VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      Str255 name;
      forms::FormObjectRecord::name::Get(r, name);
      const std::string text(reinterpret_cast<char*>(name + 1), name[0]);
      if (forms::FormObjectRecord::kind::Get(r) == forms::kVariableObject) {
        forms::VariableObjectRecord::variableName::Set(r, name);
        if (text == "bOK") {
          forms::VariableObjectRecord::displayKind::Set(r, 2);
          forms::VariableObjectRecord::standardAction::Set(r, kPostedActionAccept);
        }
      } else {
        forms::FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(text.substr(1))));
      }
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    context->entryAllowed = 1;
    Put("vName", language::test::MakeText(""));
    Put("bOK", language::test::MakeLongint(0));
    return context;
  }
  void PostTo(forms::saisierec* context, PostedFormValues& values, const std::string& body) {
    (void)context;
    HandleBuffer buffer{};
    ASSERT_EQ(InitHandleBuffer(&buffer, 0, 0), noErr);
    ASSERT_EQ(PutBufferBytes(&buffer, body.data(), SInt32(body.size())), noErr);
    values.Apply(&buffer);
    DisposeHandleBuffer(&buffer);
  }
  // Gives the object an entry-control record with a real minimum and
  // maximum (kind 5: none).
  static void SetLimits(Handle object, UInt8 minimumKind, double minimum, UInt8 maximumKind,
                        double maximum) {
    Handle extra = NewObjectExtraRecord();
    UInt8 bytes[12] = {};
    bytes[0] = maximumKind;
    platform::WriteBEDouble(bytes + 2, maximum);
    forms::ObjectExtraRecord::value1::Set(extra, bytes);
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = minimumKind;
    platform::WriteBEDouble(bytes + 2, minimum);
    forms::ObjectExtraRecord::value2::Set(extra, bytes);
    if (forms::FormObjectRecord::kind::Get(object) == forms::kFieldObject)
      forms::FieldObjectRecord::extraRecord::Set(object, extra);
    else
      forms::VariableObjectRecord::extraRecord::Set(object, extra);
  }
  Handle Record(forms::saisierec* context, const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return forms::FindObjectByName(context->form, p);
  }
  SInt32 CountField() {
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kLongint, &v), noErr);
    return v.longValue;
  }
};

TEST_F(SessionPostedFormTest, FieldsAndVariablesOfThePageTakeThePostedValues) {
  forms::saisierec* context = Open();
  SessionPostedForm source(context);
  PostedFormValues values(source);
  PostTo(context, values,
         "Q7Field-0-" + std::to_string(recordtest::kLongint) + "=12&Q7Var.vName=Smith&Q7Field-0-" +
             std::to_string(recordtest::kBoolean) + "=on");
  EXPECT_EQ(CountField(), 12);
  EXPECT_TRUE(IsFieldChanged(*Current(), recordtest::kLongint));
  FieldValue active;
  ASSERT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kBoolean, &active), noErr);
  EXPECT_EQ(active.word, 1);
  LangValue name = Get("vName");  // the table's own value, not a copy
  ASSERT_EQ(name.type, kTextType);
  EXPECT_EQ(std::string(*name.handle, size_t(name.size)), "Smith");
  EXPECT_FALSE(values.Answer().done);

  // The same value again leaves the field's mark as it was; a field the
  // page does not show is not stored.
  ClearFieldChanged(*Current(), recordtest::kLongint);
  PostTo(context, values,
         "Q7Field-0-" + std::to_string(recordtest::kLongint) + "=12&Q7Field-0-" +
             std::to_string(recordtest::kReal) + "=3.5");
  EXPECT_FALSE(IsFieldChanged(*Current(), recordtest::kLongint));
  FieldValue amount;
  ASSERT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kReal, &amount), noErr);
  EXPECT_EQ(amount.real, 0);
}

TEST_F(SessionPostedFormTest, AnAcceptButtonPassesTheMandatoryChecksFirst) {
  forms::saisierec* context = Open();
  SessionPostedForm source(context);
  PostedFormValues values(source);
  FieldDescriptor count = Structure()->Field(recordtest::kLongint);
  count.SetFlags(UInt8(count.Flags() | kFieldMandatory));
  // An empty mandatory field: the accept is refused and the form stays.
  PostTo(context, values, "Q7Var.bOK=OK");
  EXPECT_FALSE(values.Answer().done);
  EXPECT_TRUE(values.Answer().refused);
  // Posted with a value, the same accept ends the form.
  PostTo(context, values, "Q7Field-0-" + std::to_string(recordtest::kLongint) + "=5&Q7Var.bOK=OK");
  EXPECT_TRUE(values.Answer().done);
  EXPECT_FALSE(values.Answer().cancelled);
  EXPECT_EQ(int(values.Answer().action), int(kPostedActionAccept));
  LangValue pressed = Get("bOK");
  EXPECT_EQ(pressed.type, kLongintType);
  EXPECT_EQ(pressed.longint, 1);
  (void)platform::sim::TakeAskedQuestions();
}

// Values posted without the browser's script: the entry checks the page
// would have run in the browser are run again on the accept.
TEST_F(SessionPostedFormTest, OutOfRangeValuesPostedDirectlyAreRefusedOnAccept) {
  forms::saisierec* context = Open();
  SetLimits(Record(context, "f" + std::to_string(recordtest::kLongint)), 5, 0, 1, 10);
  struct Case {
    std::string body;
    bool done;
  };
  const std::string count = "Q7Field-0-" + std::to_string(recordtest::kLongint);
  const std::vector<Case> cases = {
      {count + "=99&Q7Var.bOK=OK", false},
      {count + "=99&a=accept", false},
      {count + "=99&Q7Var.zzzdone=1", false},
      {count + "=10&Q7Var.bOK=OK", true},
      // The accept is checked against the values posted after it too.
      {"Q7Var.zzzdone=1&" + count + "=99", false},
      {"Q7Var.zzzdone=1&" + count + "=7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SessionPostedForm source(context);
    PostedFormValues values(source);
    PostTo(context, values, c.body);
    EXPECT_EQ(values.Answer().done, c.done);
    EXPECT_EQ(values.Answer().refused, !c.done);
  }
  (void)platform::sim::TakeAskedQuestions();
}

}  // namespace
}  // namespace server
