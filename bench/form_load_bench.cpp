// Loading a stored form into what the program works with, in both stored
// formats. One form of 400 objects on two pages (fields, variables with an
// entry option, texts, rectangles, ovals, lines and a group of 39 members)
// is written by tools/form as a layout chunk stream in both byte orders and
// as a compact form of the same text:
//   - BM_ReadLayoutStream/0 and /1: the stream, most or least significant
//     byte first, read into run-time form records by ReadLayoutStream (the
//     layout-stream member of FormLoadingHooks, as LoadFormResource calls it
//     for 'FORM' and 'MROF' data), the records then disposed of;
//   - BM_ReadCompactForm, the peer: the compact form of the same objects
//     read by ReadCompactForm (what LoadFormResource calls for compact
//     data; the rest of LoadFormResource, finding the resource and merging
//     inherited forms, is the same for both formats and left out);
//   - BM_LayoutEditorLoadForm/0 and /1: the stream loaded into design-time
//     layout objects by LayoutEditor::LoadFormData, the editor then deleted.
// The stream should take at most 2 times the compact reader.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutStream.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"
#include "tools/form/FormText.h"
#include "tools/form/stream/FormStream.h"

namespace {

using toolsform::FormObjectText;

void BenchPalette(SInt16 fore, SInt16 back, SInt32* f, SInt32* b) {
  *f = fore == 1000 ? 0 : 0x100000 + fore;
  *b = back == 1000 ? 0xFFFFFF : 0x200000 + back;
}

FormObjectText Object(UInt8 kind, SInt16 top, SInt16 left, SInt16 height, SInt16 width) {
  FormObjectText o;
  o.kind = kind;
  o.top = top;
  o.left = left;
  o.bottom = SInt16(top + height);
  o.right = SInt16(left + width);
  return o;
}

// 100 texts and 100 fields on page 1; on page 2 80 variables (every fourth
// with a maximum), 80 shapes and a group of 20 texts and 19 variables.
toolsform::FormText BenchForm() {
  toolsform::FormText form;
  form.table = "T";
  form.name = "Load";
  form.pages.resize(2);
  for (SInt16 i = 0; i < 100; ++i) {
    FormObjectText label = Object(toolsform::kItemText, SInt16(i * 20), 10, 16, 60);
    label.text = "Label " + std::to_string(i);
    form.pages[0].push_back(label);
    FormObjectText field = Object(toolsform::kItemField, SInt16(i * 20), 80, 16, 160);
    field.table = 1;
    field.field = SInt16(1 + i % 5);
    field.format = i % 2 ? "###,##0.00" : "";
    form.pages[0].push_back(field);
  }
  for (SInt16 i = 0; i < 80; ++i) {
    FormObjectText variable = Object(toolsform::kItemVariable, SInt16(i * 20), 10, 16, 100);
    variable.name = "v" + std::to_string(i);
    variable.displayKind = UInt8(i % 3 == 0 ? 2 : 0);
    variable.format = i % 3 == 0 ? "Button" : "";
    if (i % 4 == 0) variable.hasMaximum = true, variable.maximum = 100 + i;
    form.pages[1].push_back(variable);
    static constexpr UInt8 kShapes[] = {toolsform::kItemRectangle, toolsform::kItemOval,
                                        toolsform::kItemLine};
    form.pages[1].push_back(Object(kShapes[i % 3], SInt16(i * 20), 120, 16, 40));
  }
  FormObjectText group = Object(toolsform::kItemGroup, 0, 200, 400, 200);
  for (SInt16 i = 0; i < 39; ++i) {
    if (i % 2 == 0) {
      FormObjectText text = Object(toolsform::kItemText, SInt16(i * 10), 200, 10, 80);
      text.text = "In group";
      group.members.push_back(text);
    } else {
      FormObjectText variable = Object(toolsform::kItemVariable, SInt16(i * 10), 300, 10, 80);
      variable.name = "g" + std::to_string(i);
      group.members.push_back(variable);
    }
  }
  form.pages[1].push_back(group);
  return form;
}

struct Forms {
  std::vector<UInt8> stream[2];
  std::vector<UInt8> compact;
};

const Forms& BenchForms() {
  static const Forms forms = [] {
    Forms f;
    toolsform::FormText form = BenchForm();
    f.compact = toolsform::WriteCompactForm(form);
    for (int swapped = 0; swapped < 2; ++swapped) {
      form.swapped = swapped != 0;
      form.stream = true;
      std::string error;
      if (!toolsform::WriteStreamForm(form, &f.stream[swapped], &error)) std::abort();
    }
    return f;
  }();
  return forms;
}

// The process the readers run in, and the palette the compact reader asks.
class FormLoadScope {
 public:
  FormLoadScope() {
    platform::gProcessGlobals.processContext = &process_;
    forms::GetFormLoadingHooks().paletteColor = BenchPalette;
  }
  ~FormLoadScope() {
    forms::GetFormLoadingHooks() = forms::FormLoadingHooks{};
    platform::gProcessGlobals.processContext = nullptr;
  }

 private:
  shell::taskuser process_;
};

void BM_ReadLayoutStream(benchmark::State& state) {
  FormLoadScope scope;
  const std::vector<UInt8>& bytes = BenchForms().stream[state.range(0)];
  for (auto _ : state) {
    OSErr err = noErr;
    Handle form = forms::ReadLayoutStreamBytes(bytes.data(), Size(bytes.size()), &err);
    if (form == nullptr) {
      state.SkipWithError("the stream did not load");
      break;
    }
    forms::DisposeObjectList(form);
  }
  state.SetLabel(state.range(0) ? "MROF" : "FORM");
}
BENCHMARK(BM_ReadLayoutStream)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadCompactForm(benchmark::State& state) {
  FormLoadScope scope;
  const std::vector<UInt8>& bytes = BenchForms().compact;
  for (auto _ : state) {
    OSErr err = noErr;
    Handle form = forms::ReadCompactForm(bytes.data(), Size(bytes.size()), 500, &err);
    if (form == nullptr) {
      state.SkipWithError("the compact form did not load");
      break;
    }
    forms::DisposeObjectList(form);
  }
}
BENCHMARK(BM_ReadCompactForm)->Unit(benchmark::kMicrosecond);

void BM_LayoutEditorLoadForm(benchmark::State& state) {
  FormLoadScope scope;
  const std::vector<UInt8>& bytes = BenchForms().stream[state.range(0)];
  Handle data = nullptr;
  if (PtrToHand(bytes.data(), &data, Size(bytes.size())) != noErr) {
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    forms::LayoutEditor editor(500);
    (void)editor.LoadFormData(data);
    if (editor.GetPageCount() != 2) {
      state.SkipWithError("the stream did not load");
      break;
    }
  }
  DisposeHandle(data);
  state.SetLabel(state.range(0) ? "MROF" : "FORM");
}
BENCHMARK(BM_LayoutEditorLoadForm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
