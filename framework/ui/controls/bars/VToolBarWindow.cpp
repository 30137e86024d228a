#include "framework/ui/controls/bars/VToolBarWindow.h"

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
  // pass in its own process.
  while (bar->GetRelayDepth() != 0) VToolBar::YieldOnce();
  bar->AddRelayDepth(1);
  auto* relayed = new VMessage(message, bar->GetResourceId(), 0, 0);
  bar->SetPendingMessage(relayed, sender);
  while (!relayed->IsAnswered()) VToolBar::YieldOnce();
  const SInt32 answer = relayed->GetAnswer();
  delete relayed;
  bar->AddRelayDepth(-1);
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
  pendingMessage = nullptr;
  pendingSender = nullptr;
  const SInt32 code = message->GetCode();
  const SInt32 param = message->GetParam1();
  if (code == kToolBarMsgHide || code == kToolBarMsgDockBack)
    message->SetAnswer(1);
  else
    message->SetAnswer(UInt8(dock->HandleMessage(sender, code, param) & 0xFF));
  // The window's side takes the answer before the bar goes on.
  AddRelayDepth(1);
  while (relayDepth > 1) YieldOnce();
  AddRelayDepth(-1);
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
