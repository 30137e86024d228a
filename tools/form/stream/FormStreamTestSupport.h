// What the tests of the stream writer share: a handle's bytes, a form text
// parsed with its methods numbered, the compact reader's records of it, and
// a form text written as a layout stream in its byte order and read back by
// the run-time reader. Header only: it is linked into the test programs
// alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/layout/LayoutStream.h"
#include "forms/runtime/FormResources.h"
#include "platform/Memory.h"
#include "tools/form/FormText.h"
#include "tools/form/stream/FormStream.h"

namespace toolsform::test {

// The bytes a handle holds; none for a null handle.
inline std::vector<UInt8> HandleBytes(Handle h) {
  if (h == nullptr) return {};
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// The form text `text` parsed (a fault fails the test), every object and
// list box column that names a method file given the method id 4321 (the
// id the tests look for in what is read back).
inline FormText ParseTestForm(const char* text) {
  FormText form;
  std::string error;
  EXPECT_TRUE(ParseFormText(text, "t.form", &form, &error)) << error;
  for (auto& page : form.pages)
    for (FormObjectText& o : page) {
      if (!o.methodFile.empty()) o.methodId = 4321;
      for (ListBoxColumnText& c : o.listBox.columns)
        if (!c.methodFile.empty()) c.methodId = 4321;
    }
  return form;
}

// The records the compact reader makes of the same form text (form 500),
// what the stream's records are compared with; the caller disposes them with
// DisposeObjectList. A refusal fails the test fatally, *read staying null:
// call it under ASSERT_NO_FATAL_FAILURE.
inline void ReadAsCompactForm(const FormText& form, Handle* read) {
  const std::vector<UInt8> compact = WriteCompactForm(form);
  OSErr err = noErr;
  *read = forms::ReadCompactForm(compact.data(), Size(compact.size()), 500, &err);
  ASSERT_NE(*read, nullptr) << err;
}

// Writes `form` as a layout stream in its own order (form.swapped), checks
// the group's ids for that order ('FORM' of 'LAYO', or 'MROF' of 'OYAL'),
// and reads the bytes back with the run-time reader into *read (the
// caller disposes it with DisposeObjectList); *bytes holds the stream. A
// refused step fails the test fatally, *read staying null: call it under
// ASSERT_NO_FATAL_FAILURE.
inline void WriteStreamAndReadBack(const FormText& form, std::vector<UInt8>* bytes, Handle* read) {
  *read = nullptr;
  bytes->clear();
  std::string error;
  ASSERT_TRUE(WriteStreamForm(form, bytes, &error)) << error;
  ASSERT_GE(bytes->size(), 12u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), form.swapped ? "MROF" : "FORM");
  EXPECT_EQ(std::string(bytes->begin() + 8, bytes->begin() + 12), form.swapped ? "OYAL" : "LAYO");
  OSErr err = noErr;
  *read = forms::ReadLayoutStreamBytes(bytes->data(), Size(bytes->size()), &err);
  ASSERT_NE(*read, nullptr) << err;
}

}  // namespace toolsform::test
