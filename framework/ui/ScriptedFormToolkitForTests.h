// The form dialog toolkit as tests script it, over a ScriptedHost: the
// selectors with which the dialog class makes, opens, steps, feeds, reads
// and closes a form dialog, answered by a small model of dialog records
// with real (headless) windows. What a test wants to see of a call it reads
// from the host's recorded calls; what the model leaves out (arrays, long
// texts, pictures, objects) it accepts without effect, and a test that
// needs an answer there scripts it with host.On or host.Once, which take
// precedence from then on.
//
// Modal steps (203) and modeless events (385) follow queues the test fills:
// each entry may deliver object events through the object-event procedure
// the dialog handed in, then answers the object name and the closing and
// cancelled flags. A step asked for with an empty queue fails the test and
// answers "closing, cancelled", so a dialog under test always ends.
//
// Records stay in memory until the toolkit goes, so a call on a disposed
// record is reported, never undefined; only the user value (259) is still
// answered, as a stale record would, so that a callback for a destroyed
// dialog is the dialog's own list's to refuse. A hook that destroys its
// dialog during a step ends the step's remaining events.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/system/ScriptedHostForTests.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace hosttest {

// The selectors of the form dialog toolkit the model answers.
enum : SInt32 {
  kFormSelEvaluate = 31,
  kFormSelToolBarInfo = 178,
  kFormSelNewRecord = 200,
  kFormSelOpen = 201,
  kFormSelDispose = 202,
  kFormSelModalStep = 203,
  kFormSelGetLong = 207,
  kFormSelSetLong = 208,
  kFormSelGetReal = 209,
  kFormSelSetReal = 210,
  kFormSelGetText = 211,
  kFormSelSetText = 212,
  kFormSelSetPicture = 213,
  kFormSelObjectRect = 222,
  kFormSelEnter = 226,
  kFormSelLeave = 227,
  kFormSelGotoPage = 233,
  kFormSelCurrentPage = 234,
  kFormSelDragDetails = 237,
  kFormSelSetUserValue = 258,
  kFormSelGetUserValue = 259,
  kFormSelWindowRecord = 261,
  kFormSelRecordWindow = 262,
  kFormSelSetLongText = 308,
  kFormSelGetLongText = 309,
  kFormSelRegisterModeless = 358,
  kFormSelCloseModeless = 359,
  kFormSelCloseWindow = 363,
  kFormSelModelessEvent = 385,
  kFormSelWindowKinds = 408,
  kFormSelTimer = 409,
  kFormSelReleaseValue = 410,
  kFormSelEndDialog = 425,
  kFormSelNewSharedRecord = 449,
  kFormSelSortArrays = 553,
};

// The marker at `pointer` that makes the opening read byte9 (open hidden).
inline constexpr intptr_t kFormOpenHiddenMarker = 0x36353635;

class ScriptedFormToolkit {
 public:
  // One form dialog record (selector 200 or 449).
  struct Record {
    bool sharesProcessVariables = false;
    bool disposed = false;
    void* userValue = nullptr;  // 258 / 259
    // What the opening (201) was given.
    std::string form;
    std::string title;  // the length-prefixed title at opening
    SInt32 windowType = 0;
    SInt16 level = 0;
    bool closeBox = false;
    bool openedHidden = false;
    Rect openRect = {0, 0, 0, 0};
    WindowRef window = nullptr;
    int opens = 0;
    SInt16 page = 1;
    // 226 and 227: the context depth now, and the number of leaves.
    int contextDepth = 0;
    int flushes = 0;
    // 425: the dialog asked to end, cancelled or not.
    bool ended = false;
    bool endCancelled = false;
    // 358: the modeless registration.
    HostModelessEventProc modeless = nullptr;
    SInt32 windowClass = 0;
    SInt32 reference = 0;
    bool registered = false;
    // 359: the rectangle kept for the form.
    bool boundsSaved = false;
    SInt32 timerPeriod = 0;
    SInt32 timerStart = 0;
    // Variables by name: 207/208, 209/210, 211/212.
    std::map<std::string, SInt32> longs;
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
    // The handles the host keeps (213 pictures, 308 long texts), by name;
    // disposed when replaced, cleared or when the toolkit goes.
    std::map<std::string, Handle> pictures;
    std::map<std::string, Handle> longTexts;
  };

  // An object event a step or a modeless event delivers.
  struct ObjectEvent {
    SInt16 code = 0;
    std::string object;
    EventRecord event{};
  };
  // A modal step (203).
  struct Step {
    std::vector<ObjectEvent> events;
    std::string object;  // the name the step ends with; "+++" after a resize
    bool closing = false;
    bool cancelled = false;
    // Runs inside the step, before the events (a test looks at the dialog).
    std::function<void(Record&)> during;
  };
  // The answer to one modeless event (385).
  struct ModelessAnswer {
    bool used = true;
    std::vector<ObjectEvent> events;
    bool objectEvent = false;
    std::string object;
    bool closing = false;
    bool cancelled = false;
  };
  // What selector 237 answers.
  struct DragDetails {
    std::string object;  // replaces the name the event came with
    SInt16 first = 0;    // longHalves[1][0]
    SInt16 second = 0;   // longHalves[1][1]
    SInt32 third = 0;    // longs[2]
    void* sourceDialog = nullptr;
    std::string text;
    SInt32 fourth = 0;  // pointer
  };

  explicit ScriptedFormToolkit(ScriptedHost& host) : host_(host) {
    const auto on = [this](SInt32 sel, void (ScriptedFormToolkit::*serve)(HostParamBlock*)) {
      host_.On(sel, [this, serve](HostParamBlock* b) { (this->*serve)(b); });
    };
    on(kFormSelNewRecord, &ScriptedFormToolkit::NewRecord);
    on(kFormSelNewSharedRecord, &ScriptedFormToolkit::NewSharedRecord);
    on(kFormSelOpen, &ScriptedFormToolkit::Open);
    on(kFormSelDispose, &ScriptedFormToolkit::Dispose);
    on(kFormSelModalStep, &ScriptedFormToolkit::ModalStep);
    on(kFormSelGetLong, &ScriptedFormToolkit::GetLong);
    on(kFormSelSetLong, &ScriptedFormToolkit::SetLong);
    on(kFormSelGetReal, &ScriptedFormToolkit::GetReal);
    on(kFormSelSetReal, &ScriptedFormToolkit::SetReal);
    on(kFormSelGetText, &ScriptedFormToolkit::GetText);
    on(kFormSelSetText, &ScriptedFormToolkit::SetText);
    on(kFormSelObjectRect, &ScriptedFormToolkit::ObjectRect);
    on(kFormSelEnter, &ScriptedFormToolkit::Enter);
    on(kFormSelLeave, &ScriptedFormToolkit::Leave);
    on(kFormSelGotoPage, &ScriptedFormToolkit::GotoPage);
    on(kFormSelCurrentPage, &ScriptedFormToolkit::CurrentPage);
    on(kFormSelDragDetails, &ScriptedFormToolkit::Drag);
    on(kFormSelSetUserValue, &ScriptedFormToolkit::SetUserValue);
    on(kFormSelGetUserValue, &ScriptedFormToolkit::GetUserValue);
    on(kFormSelWindowRecord, &ScriptedFormToolkit::WindowRecord);
    on(kFormSelRecordWindow, &ScriptedFormToolkit::RecordWindow);
    on(kFormSelRegisterModeless, &ScriptedFormToolkit::RegisterModeless);
    on(kFormSelCloseModeless, &ScriptedFormToolkit::CloseModeless);
    on(kFormSelCloseWindow, &ScriptedFormToolkit::CloseWindow);
    on(kFormSelModelessEvent, &ScriptedFormToolkit::ModelessEvent);
    on(kFormSelTimer, &ScriptedFormToolkit::Timer);
    on(kFormSelEndDialog, &ScriptedFormToolkit::EndDialog);
    on(kFormSelToolBarInfo, &ScriptedFormToolkit::ToolBarInfo);
    on(kFormSelSetPicture, &ScriptedFormToolkit::SetPicture);
    on(kFormSelSetLongText, &ScriptedFormToolkit::SetLongText);
    on(kFormSelGetLongText, &ScriptedFormToolkit::GetLongText);
    // Accepted without effect: arrays, dates, objects, formats, window
    // kinds, sorting, evaluation.
    for (SInt32 sel :
         {204, 205, 218, 219, 221, 223, 228, 229, 230, 232, 239, 240, 242, 243, 244, 251,
          330, 331, 332, 333, 337, 340, 408, 410, 416, 516, 553, 587, 588, 589, 590, 31})
      host_.On(sel);
  }
  ~ScriptedFormToolkit() {
    for (Record& r : records_) {
      if (r.window != nullptr) DisposeWindow(r.window);
      for (auto& [name, h] : r.pictures) DisposeHandle(h);
      for (auto& [name, h] : r.longTexts) DisposeHandle(h);
    }
  }
  ScriptedFormToolkit(const ScriptedFormToolkit&) = delete;
  ScriptedFormToolkit& operator=(const ScriptedFormToolkit&) = delete;

  // Forms the opening finds by name; any other name is a missing form.
  ScriptedFormToolkit& AddForm(const std::string& name) {
    forms_.insert(name);
    return *this;
  }
  // The opening finds the form but answers this error.
  void SetOpenError(SInt16 error) { openError_ = error; }
  ScriptedFormToolkit& AddStep(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  ScriptedFormToolkit& AddModelessAnswer(ModelessAnswer answer) {
    modelessAnswers_.push_back(std::move(answer));
    return *this;
  }
  size_t PendingSteps() const { return steps_.size(); }
  size_t PendingModelessAnswers() const { return modelessAnswers_.size(); }
  // An object's rectangle as 222 answers it (else an empty one).
  void SetObjectRect(const std::string& object, Rect rect) { rects_[object] = rect; }
  DragDetails drag;
  // What 178 answers.
  bool toolBarShown = false;
  SInt16 toolBarHeight = 0;

  // Calls the modeless procedure registered for the record (358) as the
  // host's event loop would, with the event; answers what it answered.
  bool DeliverModelessEvent(Record* record, EventRecord event = {}) {
    if (record == nullptr || record->modeless == nullptr) {
      ADD_FAILURE() << "no modeless procedure registered";
      return false;
    }
    return record->modeless(record, &event);
  }

  // The records in the order they were made.
  std::deque<Record>& Records() { return records_; }
  Record* LastRecord() { return records_.empty() ? nullptr : &records_.back(); }
  // The record a host dialog handle stands for, or null.
  Record* Find(const void* handle) {
    for (Record& r : records_)
      if (&r == handle) return &r;
    return nullptr;
  }

 private:
  static void WriteName(HostParamBlock* b, const std::string& name) {
    const size_t n = name.size() < 255 ? name.size() : 255;
    std::memset(b->name, 0, sizeof b->name);
    b->name[0] = UInt8(n);
    std::memcpy(b->name + 1, name.data(), n);
  }
  static void WritePText(HostParamBlock* b, const std::string& text) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    b->text[0] = UInt8(n);
    std::memcpy(b->text + 1, text.data(), n);
  }
  static std::string PName(const HostParamBlock* b) { return HostCall::Pascal(b->name, 256); }

  // The record the block names at +272; a missing or disposed one fails the
  // test and answers -1.
  Record* Target(HostParamBlock* b, void* handle) {
    Record* r = Find(handle);
    if (r == nullptr || r->disposed) {
      ADD_FAILURE() << (r == nullptr ? "an unknown" : "a disposed")
                    << " form dialog record was used with " << host_.Calls().back().Describe();
      b->error = -1;
      return nullptr;
    }
    return r;
  }
  Record* Target(HostParamBlock* b) { return Target(b, b->longAddresses[0]); }

  void NewRecord(HostParamBlock* b) {
    records_.emplace_back();
    b->longAddresses[0] = &records_.back();
  }
  void NewSharedRecord(HostParamBlock* b) {
    NewRecord(b);
    records_.back().sharesProcessVariables = true;
  }
  void Open(HostParamBlock* b) {
    const char* form = reinterpret_cast<const char*>(b->text);
    const std::string name(form, strnlen(form, 255));
    Record* r = Target(b, b->longAddresses[3]);
    if (r == nullptr) return;
    if (forms_.count(name) == 0) {
      b->longAddresses[0] = nullptr;
      return;
    }
    r->form = name;
    r->title = PName(b);
    r->windowType = b->longs[2];
    r->level = b->shortArgument;
    r->closeBox = b->byte8 != 0;
    r->openedHidden = b->pointer == kFormOpenHiddenMarker && b->byte9 != 0;
    if (const auto* rect = static_cast<const Rect*>(b->longAddresses[1])) r->openRect = *rect;
    ++r->opens;
    b->longAddresses[0] = r;
    if (openError_ != 0) {
      b->error = openError_;
      return;
    }
    Rect bounds = r->openRect;
    if (bounds.bottom <= bounds.top || bounds.right <= bounds.left) bounds = {60, 40, 300, 440};
    Str255 title;
    title[0] = UInt8(r->title.size());
    std::memcpy(title + 1, r->title.data(), r->title.size());
    r->window = NewCWindow(nullptr, &bounds, title, false, SInt16(r->windowType), WindowRef(-1),
                           r->closeBox, 0);
    if (!r->openedHidden) {
      ShowWindow(r->window);
      SelectWindow(r->window);
    }
  }
  void CloseWindowOf(Record* r) {
    if (r->window != nullptr) DisposeWindow(r->window);
    r->window = nullptr;
  }
  void Dispose(HostParamBlock* b) {
    if (Record* r = Target(b)) {
      CloseWindowOf(r);
      r->disposed = true;
    }
  }
  void CloseWindow(HostParamBlock* b) {
    if (Record* r = Target(b)) CloseWindowOf(r);
  }
  void CloseModeless(HostParamBlock* b) {
    if (Record* r = Target(b)) {
      r->boundsSaved = r->window != nullptr;
      r->registered = false;
      r->modeless = nullptr;
      CloseWindowOf(r);
    }
  }
  void RegisterModeless(HostParamBlock* b) {
    if (Record* r = Target(b)) {
      r->modeless = reinterpret_cast<HostModelessEventProc>(b->longAddresses[1]);
      r->windowClass = b->longs[2];
      r->reference = b->longs[3];
      r->registered = true;
    }
  }
  void Deliver(Record* r, const std::vector<ObjectEvent>& events, void* proc) {
    const auto call = reinterpret_cast<HostObjectEventProc>(proc);
    for (ObjectEvent e : events) {
      if (call == nullptr) {
        ADD_FAILURE() << "an object event with no object-event procedure";
        return;
      }
      Str255 name;
      name[0] = UInt8(e.object.size() < 255 ? e.object.size() : 255);
      std::memcpy(name + 1, e.object.data(), name[0]);
      call(r, &e.event, name, e.code);
      // A hook that destroyed its dialog ends the events of the step.
      if (r->disposed) return;
    }
  }
  void ModalStep(HostParamBlock* b) {
    Record* r = Target(b);
    if (r == nullptr) return;
    if (steps_.empty()) {
      ADD_FAILURE() << "a modal step (203) with no step scripted";
      WriteName(b, "");
      b->byte8 = 1;
      b->byte9 = 1;
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Each step starts with the dialog's ending flags cleared.
    r->ended = false;
    r->endCancelled = false;
    void* proc = b->longAddresses[1];
    if (step.during) step.during(*r);
    Deliver(r, step.events, proc);
    WriteName(b, step.object);
    // 425 during the step ends the dialog, as the toolkit's own flags do.
    const bool closing = step.closing || r->ended;
    b->byte8 = (step.closing ? step.cancelled : r->endCancelled) ? 1 : 0;
    b->byte9 = closing ? 1 : 0;
  }
  void ModelessEvent(HostParamBlock* b) {
    Record* r = Target(b);
    if (r == nullptr) return;
    if (modelessAnswers_.empty()) {
      ADD_FAILURE() << "a modeless event (385) with no answer scripted";
      b->pointer = 0;
      return;
    }
    ModelessAnswer a = std::move(modelessAnswers_.front());
    modelessAnswers_.pop_front();
    Deliver(r, a.events, b->longAddresses[1]);
    b->pointer = a.used ? 1 : 0;
    b->shortArgument = a.objectEvent ? 1 : 0;
    WriteName(b, a.object);
    b->byte8 = a.closing ? 1 : 0;
    b->byte9 = a.cancelled ? 1 : 0;
  }
  void GetLong(HostParamBlock* b) {
    if (Record* r = Target(b)) b->pointer = r->longs[HostBlockName(b)];
  }
  void SetLong(HostParamBlock* b) {
    if (Record* r = Target(b)) r->longs[HostBlockName(b)] = SInt32(b->pointer);
  }
  void GetReal(HostParamBlock* b) {
    if (Record* r = Target(b)) b->real.value = r->reals[HostBlockName(b)];
  }
  void SetReal(HostParamBlock* b) {
    if (Record* r = Target(b)) r->reals[HostBlockName(b)] = b->real.value;
  }
  void GetText(HostParamBlock* b) {
    if (Record* r = Target(b)) WritePText(b, r->texts[HostBlockName(b)]);
  }
  void SetText(HostParamBlock* b) {
    if (Record* r = Target(b)) r->texts[HostBlockName(b)] = HostCall::Pascal(b->text, 256);
  }
  // The host keeps the handle it is given (null clears the variable).
  static void Keep(std::map<std::string, Handle>& kept, const std::string& name, Handle h) {
    if (auto it = kept.find(name); it != kept.end()) {
      DisposeHandle(it->second);
      kept.erase(it);
    }
    if (h != nullptr) kept[name] = h;
  }
  void SetPicture(HostParamBlock* b) {
    if (Record* r = Target(b)) Keep(r->pictures, HostBlockName(b), Handle(b->handleOrPtr));
  }
  void SetLongText(HostParamBlock* b) {
    if (Record* r = Target(b)) Keep(r->longTexts, HostBlockName(b), Handle(b->handleOrPtr));
  }
  // A new handle with the variable's text, which the caller disposes; none
  // for a variable without one.
  void GetLongText(HostParamBlock* b) {
    Record* r = Target(b);
    if (r == nullptr) return;
    b->handleOrPtr = nullptr;
    const auto it = r->longTexts.find(HostBlockName(b));
    if (it == r->longTexts.end()) return;
    const Size size = GetHandleSize(it->second);
    Handle copy = NewHandle(size);
    if (copy == nullptr) return;
    std::memcpy(*copy, *it->second, size_t(size));
    b->handleOrPtr = copy;
  }
  void ObjectRect(HostParamBlock* b) {
    if (Target(b) == nullptr) return;
    auto* out = static_cast<Rect*>(b->longAddresses[1]);
    if (out == nullptr) return;
    const auto it = rects_.find(HostBlockName(b));
    *out = it != rects_.end() ? it->second : Rect{0, 0, 0, 0};
  }
  void Enter(HostParamBlock* b) {
    if (Record* r = Target(b)) ++r->contextDepth;
  }
  void Leave(HostParamBlock* b) {
    if (Record* r = Target(b)) {
      if (r->contextDepth == 0) ADD_FAILURE() << "the dialog's context left (227) without an enter";
      --r->contextDepth;
      ++r->flushes;
    }
  }
  void GotoPage(HostParamBlock* b) {
    if (Record* r = Target(b)) r->page = SInt16(b->longs[1]);
  }
  void CurrentPage(HostParamBlock* b) {
    if (Record* r = Target(b)) b->longs[1] = r->page;
  }
  void Drag(HostParamBlock* b) {
    if (Target(b) == nullptr) return;
    WriteName(b, drag.object);
    b->longHalves[1][0] = drag.first;
    b->longHalves[1][1] = drag.second;
    b->longs[2] = drag.third;
    b->longAddresses[3] = drag.sourceDialog;
    WritePText(b, drag.text);
    b->pointer = drag.fourth;
  }
  void SetUserValue(HostParamBlock* b) {
    if (Record* r = Target(b)) r->userValue = b->longAddresses[1];
  }
  // A disposed record still answers the value it kept, as a stale record
  // would: what a callback for a destroyed dialog then finds is up to the
  // dialog's own list.
  void GetUserValue(HostParamBlock* b) {
    Record* r = Find(b->longAddresses[0]);
    if (r == nullptr) {
      Target(b);
      return;
    }
    b->longAddresses[1] = r->userValue;
  }
  void WindowRecord(HostParamBlock* b) {
    b->longAddresses[0] = nullptr;
    for (Record& r : records_)
      if (!r.disposed && r.window != nullptr && r.window == b->longAddresses[1])
        b->longAddresses[0] = &r;
  }
  void RecordWindow(HostParamBlock* b) {
    if (Record* r = Target(b)) b->longAddresses[1] = r->window;
  }
  void Timer(HostParamBlock* b) {
    if (Record* r = Target(b)) {
      r->timerPeriod = b->longs[1];
      r->timerStart = b->longs[2];
    }
  }
  void EndDialog(HostParamBlock* b) {
    if (Record* r = Target(b, b->handleOrPtr)) {
      r->ended = true;
      r->endCancelled = b->longs[0] == 0;
    }
  }
  void ToolBarInfo(HostParamBlock* b) {
    b->longs[0] = toolBarShown ? 1 : 0;
    b->longs[1] = toolBarHeight;
  }

  ScriptedHost& host_;
  std::deque<Record> records_;
  std::set<std::string> forms_;
  SInt16 openError_ = 0;
  std::deque<Step> steps_;
  std::deque<ModelessAnswer> modelessAnswers_;
  std::map<std::string, Rect> rects_;
};

}  // namespace hosttest
