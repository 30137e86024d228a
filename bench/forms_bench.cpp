// Forms at run time, with the hooks the server installs (the forms' method
// seams and the debug log's lines, the log closed):
//   - BM_LoadForm: a compact form of 500 variables on one page, each with an
//     object method of its own, loaded by id into a fresh form context with
//     its run-time objects (the disposal afterwards is not timed);
//   - BM_DispatchFormEvent: one click (form event 4) dispatched through that
//     form, whose objects hold their methods from an earlier event: the
//     form's mask, then for each object its mask, its entry on the call
//     chain, the debug log's object lines and its empty method; the form has
//     no form method and no table, so no trigger;
//   - BM_InterpreterAlone, the peer: the language running the same 500 empty
//     methods one after the other as it runs a method it calls, each on a
//     call chain entry of its own, with a result and no form object.
// The dispatch should take at most 1.5 times the peer.
//
// A list form over the records of a data file (its own block below):
//   - BM_DrawListForm: a list window's form of 40 visible rows over a
//     selection of 1,000,000 records (Q7_BENCH_LIST_RECORDS for another
//     count, as the tests' tiny run sets it) drawn whole as its window's update
//     draws it: each row's record made current, its one filled rectangle
//     drawn by a drawer that frames it and writes the record's name in it
//     (the stand-in for the value drawer; the form raises no events);
//   - BM_DrawListRows: the same rows drawn by the list alone, without the
//     window's double buffer around the drawing;
//   - BM_DrawRowsAlone, the peer: the drawing layer framing the same 40
//     rectangles and writing the same names;
//   - BM_ScrollListByRow: the list scrolled down by one row, 1,000 times an
//     iteration: the rows moved on the screen and the uncovered row drawn;
//   - BM_ScrollRowsAlone, the peer: the drawing layer moving the same
//     pixels and drawing the same strip.
// The drawing should take at most 1.5 times its peer, the scroll 2 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/DebugLogServices.h"
#include "app/FormsRuntimeServices.h"
#include "bench/CustomerBenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/LanguageBenchSupport.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSorting.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SortOrder.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace {

constexpr int kObjects = 500;
constexpr SInt16 kFormId = 4000;
constexpr SInt16 kFirstMethodId = 5000;
constexpr UInt8 kClickEvent = 4;

// A structure in memory with the form and its 500 methods of one empty line,
// one process with its call chain and variable tables, and what the cases
// run prepared: the form loaded into a context whose objects have run once
// (so they hold their methods, as after a form's first event), and the same
// methods loaded for the peer. An empty `failure` says all went well.
struct World : BenchLanguageProcess {
  struct Method {
    SInt16 id;
    Handle code;
    SInt16 lines;
  };
  forms::VFormContext* context = nullptr;
  std::vector<Method> methods;
  std::string failure;

  World() {
    app::InstallDebugLogServices();
    app::InstallFormsRuntimeServices();

    forms::test::Bytes form = forms::test::FormHead(1);
    for (int i = 0; i < kObjects; ++i) {
      const SInt16 id = SInt16(kFirstMethodId + i);
      language::test::MethodBuilder method;
      method.Add(language::test::LineBuilder());
      AddPseudoResource(method.ResourceData(), language::kMethodCodeType, id);
      const SInt16 top = SInt16(i * 22);
      form.Append(forms::test::VariableItem("v" + std::to_string(i), 0, 12, 0, "", top,
                                            SInt16(top + 20), 3, id));
      methods.push_back(Method{id, nullptr, 0});
    }
    form.Step(0);
    Handle bytes = nullptr;
    PtrToHand(form.b.data(), &bytes, Size(form.b.size()));
    AddPseudoResource(bytes, forms::kFormResourceType, kFormId);

    context = new forms::VFormContext(nullptr, false);
    if (!context->LoadFormById(kFormId, 0, nullptr)) {
      failure = "the form did not load";
      return;
    }
    if (MethodsRunBy([&] { context->DispatchFormEvent(kClickEvent, false); }) != kObjects) {
      failure = "the click did not reach every object's method";
      return;
    }
    for (Method& m : methods) m.code = language::LoadMethodResource(m.id, &m.lines, nullptr);
    if (MethodsRunBy([&] { RunMethodsAlone(); }) != kObjects) failure = "not every method ran";
  }

  ~World() {
    delete context;
    for (const Method& m : methods)
      if (m.code != nullptr) language::DisposeMethodLines(m.code);
    app::RemoveFormsRuntimeServices();
    language::DebugLog() = language::DebugLogHooks{};
    Release();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The peer: each method run as the language runs a method it calls, on
  // a call chain entry of its own, with a result and no form object.
  void RunMethodsAlone() {
    for (const Method& m : methods) {
      debugger::PushProcDesc(m.id, true);
      language::MethodResult result;
      language::CallObjectMethod(m.code, m.lines, nullptr, kClickEvent, 0, result.Parameters(),
                                 m.id);
      debugger::PopCodeDesc();
    }
  }

  // The methods the language ran while `run` ran, counted through the debug
  // log's method lines.
  template <typename Run>
  static int MethodsRunBy(Run run) {
    language::DebugLogHooks& log = language::DebugLog();
    const auto kept = log.beginMethod;
    static int counted;
    counted = 0;
    log.beginMethod = [](SInt16) { ++counted; };
    run();
    log.beginMethod = kept;
    return counted;
  }
};
World& TheWorld() {
  static World world;
  return world;
}

// True when the world's set-up succeeded; otherwise the benchmark is skipped
// with the set-up's failure.
bool SetUpSucceeded(const std::string& failure, benchmark::State& state) {
  if (failure.empty()) return true;
  state.SkipWithError(failure.c_str());
  return false;
}

bool Ready(benchmark::State& state) { return SetUpSucceeded(TheWorld().failure, state); }

void BM_LoadForm(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    auto* context = new forms::VFormContext(nullptr, false);
    const bool loaded = context->LoadFormById(kFormId, 0, nullptr);
    state.PauseTiming();
    delete context;
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the form did not load");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_DispatchFormEvent(benchmark::State& state) {
  if (!Ready(state)) return;
  forms::VFormContext& context = *TheWorld().context;
  for (auto _ : state) {
    context.DispatchFormEvent(kClickEvent, false);
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("a method failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_InterpreterAlone(benchmark::State& state) {
  if (!Ready(state)) return;
  World& world = TheWorld();
  for (auto _ : state) {
    world.RunMethodsAlone();
    if (shell::LanguageErrorCode() != 0) {
      state.SkipWithError("a method failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_LoadForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatchFormEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpreterAlone)->Unit(benchmark::kMicrosecond);

// ---- A list form over a million records

constexpr long kListRecords = 1000000;
constexpr SInt32 kVisibleRows = 40;
constexpr SInt16 kListRowHeight = 16;
constexpr SInt16 kListHeader = 20;
constexpr SInt16 kListWidth = 400;
constexpr SInt16 kListHeight = SInt16(kListHeader + kVisibleRows * kListRowHeight);
constexpr int kScrollsPerIteration = 1000;
// The counts Q7_BENCH_LIST_RECORDS may give: enough rows for two scroll
// iterations and a window's rows below them (the scroll starts again at the
// top once fewer are left), and few enough that the scroll position of the
// last row stays far inside 32 bits.
constexpr long kFewestListRecords = 2 * kScrollsPerIteration + kVisibleRows;
constexpr long kMostListRecords = 10000000;

// The records of the list: kListRecords unless Q7_BENCH_LIST_RECORDS says
// otherwise (the tests run every benchmark at a tiny size, and filling a
// million records under the sanitizers takes minutes); 0 for a value that is
// not a count in range.
long ListRecords() {
  static const long records = [] {
    const char* given = std::getenv("Q7_BENCH_LIST_RECORDS");
    if (given == nullptr) return kListRecords;
    char* end = nullptr;
    const long n = std::strtol(given, &end, 10);
    const bool counted = *given != '\0' && *end == '\0';
    return counted && n >= kFewestListRecords && n <= kMostListRecords ? n : 0L;
  }();
  return records;
}

// The name record i holds, as a Pascal string.
void RecordName(long record, Str255 out) {
  const std::string name = "customer " + std::to_string(record);
  out[0] = UInt8(name.size());
  std::memcpy(out + 1, name.data(), name.size());
}

SInt16 gListTable = 0;
long gRowsDrawn = 0;

// Frames the object's rectangle and writes the current record's name in it,
// the same calls the peers make for a row.
void DrawRowObject(Handle record) {
  forms::VFormObject* object = forms::VFormObject::OfRecord(record);
  const TableState* state = GetTableState(gListTable);
  if (object == nullptr || state == nullptr || state->record == nullptr) return;
  const Rect r = object->GetOuterBounds(false);
  ++gRowsDrawn;
  FrameRect(&r);
  FieldValue v;
  if (GetRecordFieldValue(*OpenTableStructures().Structure(gListTable), *state->record,
                          bench::kCustomerName, &v) != noErr)
    return;
  MoveTo(SInt16(r.left + 3), SInt16(r.bottom - 4));
  DrawString(v.alpha);
}

// The peers' row: the rectangle the list's row object has at `top`.
void DrawRowAlone(SInt16 top, long record) {
  const Rect r{top, 0, SInt16(top + kListRowHeight), kListWidth};
  FrameRect(&r);
  Str255 name;
  RecordName(record, name);
  MoveTo(SInt16(r.left + 3), SInt16(r.bottom - 4));
  DrawString(name);
}

// The data file of a million customers (ListRecords) selected in record order, and a
// list window on it: a header band of 20 and rows of 16 whose one object
// is a filled rectangle across the row (so a scroll moves the rows' pixels).
struct ListWorld {
  bench::ScratchFolder folder;
  FSRef file{};
  forms::VFormListContext* list = nullptr;
  forms::VFormWindow* window = nullptr;
  std::string failure;

  ListWorld() {
    if (!TheWorld().failure.empty()) {
      failure = TheWorld().failure;
      return;
    }
    if (ListRecords() == 0) {
      failure = "Q7_BENCH_LIST_RECORDS must be a count from " + std::to_string(kFewestListRecords) +
                " to " + std::to_string(kMostListRecords);
      return;
    }
    bench::UseServerCacheMemory(size_t(256) << 20, true);
    bench::Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(folder.Path() + "/list.Q7D"),
                                        &file) == noErr,
                 "path");
    bench::FormatBenchDataFile(file);
    gListTable = bench::MakeTable(bench::CustomerStructure(bench::CustomerSixth::kQuantity));
    bench::CheckErr(OpenCacheJournal(file), "journal");
    bench::CustomerRow row;
    bench::InsertCustomerRecords(
        gListTable, ListRecords(),
        [&row](long i) -> const bench::CustomerRow& {
          row.name = "customer " + std::to_string(i);
          row.id = SInt32(i);
          return row;
        },
        bench::CustomerSixth::kQuantity, 10000);
    std::vector<SInt32> records(static_cast<size_t>(ListRecords()));
    for (long i = 0; i < ListRecords(); ++i) records[size_t(i)] = SInt32(i);
    bench::CheckErr(SelectionFromList(gListTable, records.data(), SInt32(ListRecords())),
                    "selection");

    forms::FormLayoutServices().drawRectObject = DrawRowObject;
    shell::InitWindowList();
    list = new forms::VFormListContext(OpenTableStructures().Structure(gListTable));
    forms::test::Obj rowObject{"row", kListHeader, 0, SInt16(kListHeader + kListRowHeight),
                               kListWidth};
    Handle form = forms::test::BuildForm({{}, {rowObject}});
    forms::FormRecord::eventMask1::Set(form, 0);
    forms::FormRecord::eventMask2::Set(form, 0);
    list->BuildFormObjects(form);
    list->form = form;
    list->SetCurrentPage(1);
    forms::ShapeObjectRecord::filled::Set(forms::FormRecord::PageFirst(form, 1), 1);
    list->markers[forms::kHeaderMarker] = kListHeader;
    list->markers[forms::kDetailMarker] = SInt16(kListHeader + kListRowHeight);
    list->markers[forms::kBreakMarker] = SInt16(kListHeader + kListRowHeight);
    list->markers[forms::kFooterMarker] = SInt16(kListHeader + kListRowHeight);
    list->areaWidth = kListWidth;
    list->areaHeight = kListHeight;
    window = new forms::VFormWindow(nullptr, VWindow::kDocument, false, false, false);
    window->ResizeTo(kListWidth, kListHeight, false);
    window->SetVisible(true);
    list->SetFormWindow(window);
    list->UpdateFormScrollLimits(true);
    if (list->GetRowCount() != ListRecords()) failure = "the list does not show the selection";
  }
  ~ListWorld() {
    delete list;
    forms::FormLayoutServices().drawRectObject = nullptr;
    if (TableState* state = GetTableState(gListTable)) bench::CloseBenchTable(*state, file);
    bench::FreeServerCacheMemory();
  }
  ListWorld(const ListWorld&) = delete;
  ListWorld& operator=(const ListWorld&) = delete;

  WindowRef Ref() const { return window->GetWindowRef(); }
  // The window's port current, clipped to the whole list.
  void UsePort() {
    SetPortWindowPort(Ref());
    const Rect all{0, 0, kListHeight, kListWidth};
    ClipRect(&all);
  }
  // The list as its window's update draws it, the port the window's.
  void DrawWhole() {
    UsePort();
    list->DrawForm(nullptr);
  }
  // The first row shown.
  long FirstRow() const { return list->scrollV / kListRowHeight; }
};
ListWorld& TheListWorld() {
  static ListWorld world;
  return world;
}

bool ListReady(benchmark::State& state) { return SetUpSucceeded(TheListWorld().failure, state); }

void BM_DrawListForm(benchmark::State& state) {
  if (!ListReady(state)) return;
  ListWorld& world = TheListWorld();
  world.list->SetScrollV(SInt32(ListRecords() / 2) * kListRowHeight, false, false);
  gRowsDrawn = 0;
  for (auto _ : state) world.DrawWhole();
  state.counters["rows"] = double(gRowsDrawn) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kVisibleRows);
}

// The list's own drawing of its bands and rows, without the window's double
// buffer around it.
void BM_DrawListRows(benchmark::State& state) {
  if (!ListReady(state)) return;
  ListWorld& world = TheListWorld();
  world.list->SetScrollV(SInt32(ListRecords() / 2) * kListRowHeight, false, false);
  world.UsePort();
  const Rect all{0, 0, kListHeight, kListWidth};
  RgnHandle region = NewRgn();
  RectRgn(region, &all);
  gRowsDrawn = 0;
  for (auto _ : state) world.list->DrawList(region, false, true);
  DisposeRgn(region);
  state.counters["rows"] = double(gRowsDrawn) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kVisibleRows);
}

void BM_DrawRowsAlone(benchmark::State& state) {
  if (!ListReady(state)) return;
  ListWorld& world = TheListWorld();
  world.UsePort();
  const long first = ListRecords() / 2;
  for (auto _ : state)
    for (SInt32 r = 0; r < kVisibleRows; ++r)
      DrawRowAlone(SInt16(kListHeader + r * kListRowHeight), first + r);
  state.SetItemsProcessed(state.iterations() * kVisibleRows);
}

void BM_ScrollListByRow(benchmark::State& state) {
  if (!ListReady(state)) return;
  ListWorld& world = TheListWorld();
  world.list->SetScrollV(0, false, false);
  world.DrawWhole();
  world.UsePort();
  for (auto _ : state) {
    for (int i = 0; i < kScrollsPerIteration; ++i)
      world.list->SetScrollV(world.list->scrollV + kListRowHeight, false, true);
    state.PauseTiming();
    if (world.FirstRow() > ListRecords() - 2 * kScrollsPerIteration) {
      world.list->SetScrollV(0, false, false);
      world.DrawWhole();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kScrollsPerIteration);
}

void BM_ScrollRowsAlone(benchmark::State& state) {
  if (!ListReady(state)) return;
  ListWorld& world = TheListWorld();
  world.UsePort();
  const Rect rows{kListHeader, 0, kListHeight, kListWidth};
  RgnHandle uncovered = NewRgn();
  long first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kScrollsPerIteration; ++i) {
      ScrollRect(&rows, 0, SInt16(-kListRowHeight), uncovered);
      ++first;
      DrawRowAlone(SInt16(kListHeight - kListRowHeight), first + kVisibleRows - 1);
    }
  }
  DisposeRgn(uncovered);
  state.SetItemsProcessed(state.iterations() * kScrollsPerIteration);
}

BENCHMARK(BM_DrawListForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawListRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRowsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollListByRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRowsAlone)->Unit(benchmark::kMillisecond);

// ---- Hierarchical lists (their own block).
//   - BM_HListAppend: 100,000 items appended to a list's top level;
//   - BM_HListRows: the row table rebuilt over them (UpdateHListRows);
//   - BM_HListSort: the list sorted by its texts (SortHList: the partition
//     sort by CompareVariableNames, the relinking, the row rebuild and the
//     selection found again), from the same shuffled order each time;
//   - BM_StableSortPeer, the peer: std::stable_sort of the same texts over a
//     std::vector with the same comparison;
//   - BM_LoadChoiceList: a choice list of 10,000 items loaded from its 'List'
//     resource into a live list (LoadChoiceList: the reading, the items, the
//     rows);
//   - BM_ChoiceListBytesAlone, its peer: the same items' texts read from the
//     bytes alone into a std::vector.
// The sort should take at most 2 times its peer.
namespace hlistbench {

constexpr SInt32 kListItems = 100000;
constexpr SInt32 kChoiceItems = 10000;
constexpr SInt16 kChoiceListId = 4100;

// Texts of 4 to 19 letters, mixed case, the same on every run.
std::vector<std::string> Texts(SInt32 count) {
  std::vector<std::string> texts;
  UInt32 seed = 12345;
  for (SInt32 i = 0; i < count; ++i) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    const int length = 4 + int((seed >> 16) % 16);
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      const char letter = char('a' + (seed >> 16) % 26);
      text += (seed >> 8) % 5 == 0 ? char(letter - 'a' + 'A') : letter;
    }
    texts.push_back(text);
  }
  return texts;
}

void ToPascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

struct Lists {
  std::vector<std::string> texts = Texts(kListItems);
  forms::HListRecord* list = forms::NewHList(255);
  std::vector<forms::HListItemHandle> shuffled;  // the items in their first order
  std::vector<UInt8> choiceBytes;
  forms::HListRecord* loaded = forms::NewHList(255);
  std::string failure;

  Lists() {
    (void)TheWorld();
    for (const std::string& text : texts) {
      Str255 p;
      ToPascal(text, p);
      forms::HListItemHandle item = forms::AppendHListItem(list, p, 0, 0, 0, nullptr, false, false,
                                                           0, &list->firstItem, &list->lastItem);
      if (item == nullptr) {
        failure = "no memory for the items";
        return;
      }
      shuffled.push_back(item);
    }
    (void)forms::UpdateHListRows(list);
    // The choice list: a header, one level of items, the end.
    forms::HListRecord* source = forms::NewHList(255);
    for (SInt32 i = 0; i < kChoiceItems; ++i) {
      Str255 p;
      ToPascal(texts[size_t(i)], p);
      (void)forms::AppendHListItem(source, p, 0, 0, 0, nullptr, false, false, 0, &source->firstItem,
                                   &source->lastItem);
    }
    if (forms::SaveChoiceList(kChoiceListId, source) != noErr) failure = "the list was not saved";
    Handle stored = Get1PseudoResource(forms::kChoiceListResType, kChoiceListId);
    if (stored != nullptr)
      choiceBytes.assign(reinterpret_cast<UInt8*>(*stored),
                         reinterpret_cast<UInt8*>(*stored) + GetHandleSize(stored));
    forms::FreeHList(source);
  }

  // The list back in its first order, its rows rebuilt.
  void Unsort() {
    for (size_t i = 0; i + 1 < shuffled.size(); ++i) (**shuffled[i]).next = shuffled[i + 1];
    (**shuffled.back()).next = nullptr;
    list->firstItem = shuffled.front();
    list->lastItem = shuffled.back();
    list->selectedRow = 0;
    forms::MarkHListDirty(list);
    (void)forms::UpdateHListRows(list);
  }
};
Lists& TheLists() {
  static Lists lists;
  return lists;
}

bool ListsReady(benchmark::State& state) {
  return Ready(state) && SetUpSucceeded(TheLists().failure, state);
}

void BM_HListAppend(benchmark::State& state) {
  if (!ListsReady(state)) return;
  const std::vector<std::string>& texts = TheLists().texts;
  std::vector<UInt8> pascal(texts.size() * 256);
  for (size_t i = 0; i < texts.size(); ++i) ToPascal(texts[i], pascal.data() + i * 256);
  for (auto _ : state) {
    forms::HListRecord* list = forms::NewHList(255);
    for (size_t i = 0; i < texts.size(); ++i)
      (void)forms::AppendHListItem(list, pascal.data() + i * 256, 0, 0, 0, nullptr, false, false, 0,
                                   &list->firstItem, &list->lastItem);
    state.PauseTiming();
    forms::FreeHList(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}

void BM_HListRows(benchmark::State& state) {
  if (!ListsReady(state)) return;
  forms::HListRecord* list = TheLists().list;
  for (auto _ : state) {
    forms::MarkHListDirty(list);
    if (forms::UpdateHListRows(list) != noErr || list->rowCount != kListItems) {
      state.SkipWithError("the rows were not rebuilt");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}

void BM_HListSort(benchmark::State& state) {
  if (!ListsReady(state)) return;
  Lists& lists = TheLists();
  for (auto _ : state) {
    state.PauseTiming();
    lists.Unsort();
    state.ResumeTiming();
    if (forms::SortHList(lists.list, true) != noErr) {
      state.SkipWithError("the sort failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}

void BM_StableSortPeer(benchmark::State& state) {
  if (!ListsReady(state)) return;
  std::vector<std::array<UInt8, 256>> first(TheLists().texts.size());
  for (size_t i = 0; i < first.size(); ++i) ToPascal(TheLists().texts[i], first[i].data());
  std::vector<const UInt8*> texts;
  for (auto _ : state) {
    state.PauseTiming();
    texts.clear();
    for (const auto& text : first) texts.push_back(text.data());
    state.ResumeTiming();
    std::stable_sort(texts.begin(), texts.end(), [](const UInt8* a, const UInt8* b) {
      return CompareVariableNames(a, b) == 2;
    });
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}

void BM_LoadChoiceList(benchmark::State& state) {
  if (!ListsReady(state)) return;
  forms::HListRecord* list = TheLists().loaded;
  for (auto _ : state) {
    if (forms::LoadChoiceList(kChoiceListId, list, true) != noErr ||
        list->rowCount != kChoiceItems) {
      state.SkipWithError("the list did not load");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kChoiceItems);
}

void BM_ChoiceListBytesAlone(benchmark::State& state) {
  if (!ListsReady(state)) return;
  const std::vector<UInt8>& bytes = TheLists().choiceBytes;
  std::vector<std::string> texts;
  for (auto _ : state) {
    texts.clear();
    size_t at = 44;
    while (at + 2 <= bytes.size() && platform::ReadBE16(&bytes[at]) == 1) {
      const UInt8* block = &bytes[at + 2];
      at += 52;
      if (block[47] == 1) {
        texts.emplace_back(reinterpret_cast<const char*>(&bytes[at + 1]), bytes[at]);
        at += 1 + bytes[at];
      } else {
        texts.emplace_back(reinterpret_cast<const char*>(block + 11), block[10]);
      }
    }
    if (texts.size() != size_t(kChoiceItems)) {
      state.SkipWithError("the bytes did not read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kChoiceItems);
}

BENCHMARK(BM_HListAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HListRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HListSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChoiceList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoiceListBytesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace hlistbench

}  // namespace

// ---- Pictures to GIF:
//   - BM_ConvertPictureToGif: a 1024 x 768 picture of filled and framed
//     shapes in eight colours converted to GIF data (played into an 8-bit
//     world of the standard table, then written by the one GIF writer);
//   - BM_GiflibEncodeAlone, the peer: giflib encoding the same 8-bit pixels
//     from memory, so the difference is the drawing and the copy.
// The conversion should take at most 1.5 times the peer.
#include <gif_lib.h>

#include <cstring>

#include "forms/runtime/PictureGifConversion.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr SInt16 kGifWidth = 1024;
constexpr SInt16 kGifHeight = 768;

struct GifWorld {
  std::vector<UInt8> pict;
  std::vector<UInt8> indexes;  // the picture played at 8 bits, rows top first
  std::vector<RGBColor> table;
  std::string failure;

  GifWorld() {
    const Rect frame{0, 0, kGifHeight, kGifWidth};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 8, &frame, nullptr, nullptr, 0) != noErr) {
      failure = "no 8-bit world";
      return;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PicHandle picture = OpenPicture(&frame);
    static const RGBColor kColours[8] = {
        {0xFFFF, 0, 0},      {0, 0xFFFF, 0},      {0, 0, 0xFFFF},           {0xFFFF, 0xFFFF, 0},
        {0, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0xFFFF}, {0x3333, 0x3333, 0x3333}, {0, 0, 0}};
    for (int i = 0; i < 64; ++i) {
      const SInt16 left = SInt16((i % 8) * 128), top = SInt16((i / 8) * 96);
      const Rect r{top, left, SInt16(top + 80), SInt16(left + 112)};
      RGBForeColor(&kColours[i % 8]);
      if (i % 3 == 0)
        PaintOval(&r);
      else
        PaintRect(&r);
      RGBForeColor(&kColours[7]);
      FrameRect(&r);
    }
    ClosePicture();
    const auto* bytes = reinterpret_cast<const UInt8*>(*picture);
    pict.assign(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(picture)));
    EraseRect(&frame);
    DrawPicture(picture, &frame);
    KillPicture(picture);
    SetGWorld(savedPort, savedDevice);
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    for (SInt32 y = 0; y < kGifHeight; ++y)
      indexes.insert(indexes.end(), base + SInt64(y) * GetPixRowBytes(pm),
                     base + SInt64(y) * GetPixRowBytes(pm) + kGifWidth);
    const ColorTable& colours = **(**pm).pmTable;
    for (int i = 0; i <= colours.ctSize; ++i) table.push_back(colours.ctTable[i].rgb);
    DisposeGWorld(world);
  }
};
GifWorld& TheGifWorld() {
  static GifWorld world;
  return world;
}

int GifToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<UInt8>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

void BM_ConvertPictureToGif(benchmark::State& state) {
  const GifWorld& w = TheGifWorld();
  if (!SetUpSucceeded(w.failure, state)) return;
  std::vector<UInt8> out;
  for (auto _ : state) {
    if (forms::ConvertPictureToGifBytes(w.pict.data(), SInt64(w.pict.size()), &out) != noErr) {
      state.SkipWithError("the conversion failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight);
}

void BM_GiflibEncodeAlone(benchmark::State& state) {
  const GifWorld& w = TheGifWorld();
  if (!SetUpSucceeded(w.failure, state)) return;
  GifColorType colours[256] = {};
  for (size_t i = 0; i < w.table.size() && i < 256; ++i)
    colours[i] = GifColorType{GifByteType(w.table[i].red >> 8), GifByteType(w.table[i].green >> 8),
                              GifByteType(w.table[i].blue >> 8)};
  std::vector<UInt8> out;
  std::vector<GifPixelType> row(kGifWidth);
  for (auto _ : state) {
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kGifWidth, kGifHeight, 8, 0, map);
    const GifByteType control[4] = {0x01, 0, 0, 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, kGifWidth, kGifHeight, false, nullptr);
    for (SInt32 y = 0; y < kGifHeight; ++y) {
      std::memcpy(row.data(), w.indexes.data() + size_t(y) * kGifWidth, kGifWidth);
      EGifPutLine(gif, row.data(), kGifWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  state.SetItemsProcessed(state.iterations() * kGifWidth * kGifHeight);
}

BENCHMARK(BM_ConvertPictureToGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibEncodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- A scrollable area of 10,000 elements (its own block):
//   - BM_ScrollAreaByRow: the area (40 rows of 16 pixels, its bar's down
//     arrow) scrolled down by one row, 1,000 times an iteration: the first
//     visible row moved and the rows drawn again from the array's elements
//     (a text array in the process's variables);
//   - BM_DrawAreaRowsAlone, the peer: the drawing layer erasing the same
//     rectangle and writing the same 40 texts, and the theme drawing the
//     same bar (which the area's scroll redraws as its value changes),
//     1,000 times.
// The scroll should take at most 1.5 times its peer.
#include "forms/entry/ui/VFormObject_Array.h"
#include "language/core/LangArrays.h"

namespace {

constexpr SInt32 kAreaElements = 10000;
constexpr SInt32 kAreaRows = 40;
constexpr SInt16 kAreaRowHeight = 16;
constexpr SInt16 kAreaWidth = 300;
constexpr SInt16 kAreaHeight = SInt16(kAreaRows * kAreaRowHeight);
constexpr int kAreaScrollsPerIteration = 1000;

void AreaElementText(SInt32 element, Str255 out) {
  const std::string text = "customer " + std::to_string(element);
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

struct AreaWorld {
  forms::VFormContext* context = nullptr;
  forms::VFormWindow* window = nullptr;
  forms::VFormObject_Array* area = nullptr;
  std::string failure;

  AreaWorld() {
    if (!TheWorld().failure.empty()) {
      failure = TheWorld().failure;
      return;
    }
    LangValue rows;
    NewTextArrayValue(&rows);
    for (SInt32 i = 1; i <= kAreaElements; ++i) {
      Str255 text;
      AreaElementText(i, text);
      if (!AppendArrayElement(&rows, text)) {
        failure = "no memory for the elements";
        return;
      }
    }
    Str255 name;
    AreaElementText(0, name);
    const std::string variable = "aRows";
    name[0] = UInt8(variable.size());
    std::memcpy(name + 1, variable.data(), variable.size());
    if (!GetVariableTable(nullptr, kProcessScope)->SetValue(name, &rows, nullptr, nullptr)) {
      failure = "the array variable was not made";
      return;
    }
    shell::InitWindowList();
    context = new forms::VFormContext(nullptr, false);
    forms::test::Obj object{variable, 0, 0, kAreaHeight, kAreaWidth, forms::kVariableObject, 6};
    Handle form = forms::test::BuildForm({{}, {object}});
    forms::FormRecord::eventMask1::Set(form, 0);
    forms::FormRecord::eventMask2::Set(form, 0);
    Handle record = forms::FormRecord::PageFirst(form, 1);
    forms::VariableObjectRecord::variableName::Set(record, name);
    forms::VariableObjectRecord::groupFirst::Set(record, 1);
    forms::VariableObjectRecord::groupLineHeight::Set(record, kAreaRowHeight);
    forms::VariableObjectRecord::fontNumber::Set(record, 3);
    forms::VariableObjectRecord::fontSize::Set(record, 12);
    forms::VariableObjectRecord::foreColor::Set(record, 0x000000);
    forms::VariableObjectRecord::backColor::Set(record, 0xFFFFFF);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    window = new forms::VFormWindow(nullptr, VWindow::kDocument, false, false, false);
    window->ResizeTo(kAreaWidth, kAreaHeight, false);
    window->SetVisible(true);
    context->SetFormWindow(window);
    area = dynamic_cast<forms::VFormObject_Array*>(forms::VFormObject::OfRecord(record));
    if (area == nullptr) {
      failure = "the variable is no scrollable area";
      return;
    }
    area->Attach(0);
    if (area->GetScrollBar() == nullptr || GetControlMaximum(area->GetScrollBar()) <= 0)
      failure = "the area has no bar to scroll with";
  }
  ~AreaWorld() { delete context; }
  AreaWorld(const AreaWorld&) = delete;
  AreaWorld& operator=(const AreaWorld&) = delete;

  void UsePort() {
    SetPortWindowPort(window->GetWindowRef());
    const Rect all{0, 0, kAreaHeight, kAreaWidth};
    ClipRect(&all);
  }
  void ScrollTo(SInt32 first) {
    SetControlValue(area->GetScrollBar(), SInt16(first));
    area->ScrollBarAction(kControlIndicatorPart);
  }
};
AreaWorld& TheAreaWorld() {
  static AreaWorld world;
  return world;
}

bool AreaReady(benchmark::State& state) { return SetUpSucceeded(TheAreaWorld().failure, state); }

void BM_ScrollAreaByRow(benchmark::State& state) {
  if (!AreaReady(state)) return;
  AreaWorld& world = TheAreaWorld();
  world.UsePort();
  world.ScrollTo(0);
  for (auto _ : state) {
    for (int i = 0; i < kAreaScrollsPerIteration; ++i)
      world.area->ScrollBarAction(kControlDownButtonPart);
    state.PauseTiming();
    if (world.area->GetFirstVisibleRow() > kAreaElements - kAreaRows - kAreaScrollsPerIteration)
      world.ScrollTo(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAreaScrollsPerIteration);
}

void BM_DrawAreaRowsAlone(benchmark::State& state) {
  if (!AreaReady(state)) return;
  AreaWorld& world = TheAreaWorld();
  world.UsePort();
  const Rect content{0, 0, kAreaHeight, SInt16(kAreaWidth - 16)};
  TextFont(3);
  TextSize(12);
  TextMode(srcOr);
  SInt32 first = 0;
  for (auto _ : state) {
    for (int i = 0; i < kAreaScrollsPerIteration; ++i) {
      ++first;
      if (first > kAreaElements - kAreaRows) first = 0;
      EraseRect(&content);
      for (SInt32 r = 0; r < kAreaRows; ++r) {
        Str255 text;
        AreaElementText(first + r + 1, text);
        MoveTo(2, SInt16(r * kAreaRowHeight + 12));
        DrawString(text);
      }
      Draw1Control(world.area->GetScrollBar());
    }
  }
  state.SetItemsProcessed(state.iterations() * kAreaScrollsPerIteration);
}

BENCHMARK(BM_ScrollAreaByRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAreaRowsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
