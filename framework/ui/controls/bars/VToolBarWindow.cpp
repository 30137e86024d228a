#include "framework/ui/controls/bars/VToolBarWindow.h"

#include <memory>

#include "framework/ui/VTask.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/views/PainterKinds.h"

VToolBarWindow::VToolBarWindow(VToolBar* bar)
    : VWindow(bar, kFloating, true, false, true), masterBar(bar) {}

VToolBarWindow::~VToolBarWindow() = default;

SInt32 VToolBarWindow::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  VToolBar* bar = masterBar;
  if (!bar) return 0;
  if (!IsRelayedToolBarMessage(message) || VToolBar::RunningProcess() == bar->GetOwnerProcess())
    return bar->HandleMessage(sender, message, param);
  // One relayed message at a time: the master bar answers it from its idle
  // pass in its own process. Both waits end when the master bar or its
  // process is gone: the sender then gets 0. This window may go meanwhile
  // (the master bar closes it), so after a wait only the locals are used.
  const std::shared_ptr<const bool> alive = bar->GetLiveness();
  const SInt32 masterProcess = bar->GetOwnerProcess();
  auto gone = [&] { return !*alive || !VToolBar::IsProcessRunning(masterProcess); };
  while (!gone() && bar->GetRelayDepth() != 0) VToolBar::YieldOnce();
  if (gone()) return 0;
  bar->AddRelayDepth(1);
  auto* relayed = new VMessage(message, bar->GetResourceId(), 0, 0);
  bar->SetPendingMessage(relayed, sender, VToolBar::RunningProcess());
  while (!relayed->IsAnswered() && !gone()) VToolBar::YieldOnce();
  const SInt32 answer = relayed->IsAnswered() ? relayed->GetAnswer() : 0;
  if (*alive) {
    if (bar->GetPendingMessage() == relayed) bar->SetPendingMessage(nullptr, nullptr, 0);
    bar->AddRelayDepth(-1);
  }
  delete relayed;
  return answer;
}

bool VToolBarWindow::DispatchClick(VClic* clic) {
  HandleMessage(this, kToolBarMsgWindowClicked, 0);
  return VWindow::DispatchClick(clic);
}

// ---- the tool bar's floating ----

void VToolBar::Float(SInt32 h, SInt32 v) {
  VDockView* dock = GetDockView();
  if (floatingWindow || !dock) return;
  VFloaterTask* task = dock->StartFloaterTask();
  previousSide = side;
  dockedH = fLeft;
  dockedV = fTop;
  side = kToolBarFloating;
  fLeft = h;
  fTop = v;

  auto* window = new VToolBarWindow(this);
  floatingWindow = window;
  if (auto* manager = reinterpret_cast<VFocusMgr*>(QueryMessage2000()))
    window->SetFocusManager(manager);

  auto* painter = new VComputingPainter();
  window->SetTask(task);
  const SInt32 process = task ? task->GetProcessNumber() : 0;
  VToolBar* copy = IsMenuToolBar()
                       ? static_cast<VToolBar*>(new VMenuToolBar(
                             window, painter, static_cast<VMenuToolBar&>(*this), process))
                       : new VToolBar(window, painter, *this, process);
  delete painter;

  copy->hasGrip = 0;
  copy->SetSide(kToolBarFloating);
  fWidth = 0;
  copy->ResizeTo(0, 0, true);
  SInt32 w = 0, hgt = 0;
  copy->GetFloatingSize(w, hgt);
  if (VString* title = copy->VFrame::GetTitle()) window->SetTitle(*title);

  window->MoveTo(copy->GetLeft(), copy->GetTop(), false);
  window->ResizeTo(w, hgt, false);
  copy->MoveTo(0, 0, false);
  copy->VView::ResizeTo(w, hgt, false);
  copy->Arrange();
  copy->VView::SetVisible(true);
  copy->SetParentHidden(false);
  window->SetVisible(true);

  VView::SetVisible(false);
  SetParentHidden(true);
  if (task) task->Wake();
}

void VToolBar::CloseFloatingWindow() {
  if (!floatingWindow || !fParent) return;
  VToolBarWindow* window = floatingWindow;
  floatingWindow = nullptr;
  window->BeginDestroy();
  delete window;
}

void VToolBar::Idle(bool) {
  VDockView* dock = GetDockView();
  if (side != kToolBarFloating || !pendingMessage || !dock) return;
  VMessage* message = pendingMessage;
  VFrame* sender = pendingSender;
  const SInt32 senderProcess = pendingProcess;
  SetPendingMessage(nullptr, nullptr, 0);
  const SInt32 code = message->GetCode();
  const SInt32 param = message->GetParam1();
  // The answer may be taken while the parents handle the message: the
  // sender may go meanwhile, and with it the message. The master bar
  // holds its own liveness in case the handling destroys it.
  const std::shared_ptr<const bool> self = alive;
  UInt8 answer = 1;
  if (code != kToolBarMsgHide && code != kToolBarMsgDockBack)
    answer = UInt8(dock->HandleMessage(sender, code, param) & 0xFF);
  if (!*self) return;
  const bool senderGone = !IsProcessRunning(senderProcess);
  if (senderGone) {
    // Nobody will take the answer: the message is freed here, and the
    // sender's share of the relay goes with it.
    delete message;
    relayDepth = 0;
  } else {
    message->SetAnswer(answer);
    // The window's side takes the answer before the bar goes on.
    AddRelayDepth(1);
    while (relayDepth > 1 && IsProcessRunning(senderProcess)) YieldOnce();
    if (!*self) return;
    AddRelayDepth(-1);
    if (relayDepth > 0 && !IsProcessRunning(senderProcess)) relayDepth = 0;
  }
  if (code != kToolBarMsgHide && code != kToolBarMsgDockBack && code != kToolBarMsgCloseBox) return;
  CloseFloatingWindow();
  dock->RemoveToolBar(this, false);
  // Shown and enabled stay equal: back hidden unless docked back with 32.
  const bool shown = code == kToolBarMsgDockBack;
  VView::SetVisible(shown);
  SetEnabled(shown);
  SetParentHidden(false);
  dock->InsertToolBar(this, previousSide, dockedH, dockedV, false);
  HandleMessage(this, kToolBarMsgArrangementChanged, 0);
}
