// Whole stored forms from a damaged or hostile structure, read as layout
// chunk streams by the run-time reader (form records), the design-time
// reader (a page table of layout objects) and the layout editor (which also
// takes compact forms). No read outside the input, no crash, no handle left
// behind, and a failed read answers a negative code and leaves nothing. The
// first byte chooses the reader: 0 run time, 1 design time, 2 the layout
// editor; the rest is the form's bytes.
//
// The seeds are forms of generated layout objects of every kind, a field
// and a variable, in both byte orders, written through the objects' own
// WriteToIFF, and a two-page form text written by tools/form's stream
// writer in both orders, for each reader; the checked-in corpus was made
// from them by running this target on an empty folder (the text seeds were
// added to it as they are). Six files of the corpus, one per reader and
// byte order, hold a form with a list box: its 'GDTL' chunk and the run
// of chunks VLayoutGridView::WriteChunks wrote for two columns (one hidden,
// bound to an interprocess array, with a row style array), added as they
// are. The list box makers are installed and the framework started with
// the list boxes' defaults, as the server has them, so those runs reach the
// design-mode grid view's ReadChunks rather than stopping at a list box
// without a view; two more seeds are a form text's list box written by
// tools/form's stream writer in both orders.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutObjectFilesForTests.h"
#include "forms/layout/LayoutStream.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/FrameworkTestFixture.h"
#include "platform/Memory.h"
#include "tools/form/FormText.h"
#include "tools/form/stream/FormStream.h"

namespace {

using forms::test::ChunkId;

// A whole form: Vers, FLAG, PAG# 1, page 0 empty, then the objects on page 1.
std::vector<UInt8> WriteForm(const std::vector<std::unique_ptr<forms::LayoutObject>>& objects,
                             bool swapped) {
  Handle h = NewHandle(0);
  forms::IFFFile* file = forms::IFFOpenFile(h, 0);
  forms::IFFGroupContext top;
  forms::IFFOpenWriter(file, &top);
  top.swap = swapped ? 1 : 0;
  forms::IFFGroupContext layo;
  SInt32 err = forms::IFFStartWriteGroup(&top, forms::kIFFFormId, forms::kIFFPendingSize,
                                         ChunkId("LAYO"), &layo);
  const UInt8 version[] = {0, 2};
  const UInt8 flag[] = {1, 0, 0, 0, 6, 0, 10, 1, 0, 0, 10, 1, 0, 0, 20, 0, 20, 2, 0, 0};
  const UInt8 pages[] = {0, 1};
  if (err == 0) err = forms::IFFWriteChunk(&layo, ChunkId("Vers"), 2, version);
  if (err == 0) err = forms::IFFWriteChunk(&layo, ChunkId("FLAG"), sizeof flag, flag);
  if (err == 0) err = forms::IFFWriteChunk(&layo, ChunkId("PAG#"), 2, pages);
  if (err == 0) err = forms::IFFWriteChunk(&layo, ChunkId("PAGE"), 0, nullptr);
  forms::LayoutWriteState state;
  for (const auto& o : objects)
    if (err == 0) err = o->WriteToIFF(state, &layo);
  if (err == 0) err = forms::IFFWriteChunk(&layo, ChunkId("PAGE"), 0, nullptr);
  if (err == 0) err = forms::IFFEndWriteGroup(&layo);
  (void)forms::IFFCloseFile(file);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  if (err != 0) std::abort();
  return bytes;
}

// Text objects measure with the framework's fonts, and a list box's view
// needs the framework and the list boxes' default fonts and format; started
// once, before the seeds are made or the first input is read (the replay
// main calls no initializer).
void StartFramework() {
  static const bool started = [] {
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    InstallListBoxHooks();
    forms::InstallListBoxLayoutObjects(true);
    return InitFramework(&FakeHost::Callback, 0) == noErr;
  }();
  if (!started) std::abort();
}

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  for (bool swapped : {false, true}) {
    std::mt19937 rng(swapped ? 20 : 10);
    std::vector<std::unique_ptr<forms::LayoutObject>> objects;
    for (int kind = 0; kind < forms::test::kGeneratedKinds; ++kind)
      objects.push_back(forms::test::GeneratedLayoutObject(kind, rng));
    auto field = std::make_unique<forms::FieldObject>();
    field->SetRect(Rect{10, 10, 30, 200});
    field->fieldNumber = 2;
    objects.push_back(std::move(field));
    auto variable = std::make_unique<forms::VarObject>();
    variable->SetRect(Rect{40, 10, 60, 200});
    const unsigned char name[] = "\x05vName";
    variable->SetVariableName(name);
    objects.push_back(std::move(variable));
    const std::vector<UInt8> form = WriteForm(objects, swapped);
    const char* names[] = {"run-time", "design-time", "editor"};
    for (uint8_t way = 0; way < 3; ++way) {
      std::vector<uint8_t> seed{way};
      seed.insert(seed.end(), form.begin(), form.end());
      seeds.emplace_back(std::string(names[way]) + (swapped ? "-little" : "-big"), seed);
    }
  }
  // A whole form as the sample's generator writes it (tools/form's stream
  // writer): two pages, a group, fields and variables with entry options.
  toolsform::FormText text;
  std::string error;
  if (!toolsform::ParseFormText(
          "table T\nform F\nformat stream\npage\n"
          "text rect=10,10,26,60 text=\"Name:\"\n"
          "field rect=10,70,26,230 source=[T]F format=\"###\" max=9 filter=\"&9\"\n"
          "variable rect=90,10,110,70 name=bOK display=28 action=2 format=OK\n"
          "page\nline rect=40,10,40,300 pen=1,2\ngroup rect=50,0,150,200\n"
          "variable rect=50,0,150,100 name=a1 display=6\n"
          "variable rect=50,100,150,200 name=a2 display=6 min=1\nend\n",
          "seed.form", &text, &error))
    std::abort();
  for (auto& page : text.pages)
    for (toolsform::FormObjectText& o : page)
      if (o.kind == toolsform::kItemField) o.table = 1, o.field = 2;
  for (bool swapped : {false, true}) {
    text.swapped = swapped;
    std::vector<UInt8> form;
    if (!toolsform::WriteStreamForm(text, &form, &error)) std::abort();
    const char* names[] = {"text-run-time", "text-design-time", "text-editor"};
    for (uint8_t way = 0; way < 3; ++way) {
      std::vector<uint8_t> seed{way};
      seed.insert(seed.end(), form.begin(), form.end());
      seeds.emplace_back(std::string(names[way]) + (swapped ? "-little" : "-big"), seed);
    }
  }
  // A list box of two columns between two objects, written by its layout
  // object; read by the run-time reader in one order, the layout editor in
  // the other.
  StartFramework();
  toolsform::FormText listBox;
  if (!toolsform::ParseFormText(
          "table T\nform F\nformat stream\npage\ntext rect=10,10,26,60 text=\"Pick:\"\n"
          "listbox rect=30,10,130,230 name=lbPick variable=lbPick rows=asStyle,,\n"
          "column name=cName array=<>atName width=70 header=hName title=\"Name\" "
          "headervar=vSort events=4,30\n"
          "column name=cCredit array=arCredit type=number format=\"##0.00\" visible=0\n"
          "end\nvariable rect=140,10,160,70 name=bOK display=28 action=2 format=OK\n",
          "seed.form", &listBox, &error))
    std::abort();
  for (bool swapped : {false, true}) {
    listBox.swapped = swapped;
    std::vector<UInt8> form;
    if (!toolsform::WriteStreamForm(listBox, &form, &error)) std::abort();
    std::vector<uint8_t> seed{uint8_t(swapped ? 2 : 0)};
    seed.insert(seed.end(), form.begin(), form.end());
    seeds.emplace_back(swapped ? "text-list-box-editor-little" : "text-list-box-run-time-big",
                       seed);
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  StartFramework();
  const uint8_t way = data[0] % 3;
  const SInt32 handles = platform::sim::LiveHandleCount();
  Handle form = nullptr;
  if (PtrToHand(data + 1, &form, Size(size - 1)) != noErr) return 0;
  if (way == 0) {
    OSErr err = noErr;
    Handle record = forms::ReadLayoutStream(form, &err);
    if ((record == nullptr) != (err != noErr)) std::abort();
    if (record != nullptr) {
      // Every page's list can be walked to its end.
      for (SInt32 page = 0; page < forms::FormRecord::PageEntries(record); ++page)
        for (Handle r = forms::FormRecord::PageFirst(record, page); r != nullptr;
             r = forms::FormObjectRecord::next::GetHandle(r)) {
        }
      forms::DisposeObjectList(record);
    }
  } else if (way == 1) {
    std::vector<forms::LayoutPage> pages;
    forms::LayoutFormProperties properties = forms::DefaultFormProperties(false);
    const SInt32 err = forms::ReadLayoutObjectsFromStream(form, &pages, &properties, 1);
    if (err > 0 || (err != 0 && !pages.empty())) std::abort();
    forms::DisposePageTable(&pages);
  } else {
    forms::LayoutEditor editor(1);
    editor.LoadFormData(form);
    for (forms::LayoutObjectIterator it(editor.GetPageObjects(-1), true, true);
         it.Current() != nullptr; it.Next())
      if (Handle record = it.Current()->MakeObjectRecord()) forms::DisposeObjectRecord(record);
  }
  DisposeHandle(form);
  if (platform::sim::LiveHandleCount() != handles) std::abort();
  return 0;
}
