// What the language's form window commands reach of the form window a
// method acts on: the target form context (GetTargetFormContext) for the
// page, focus, timer and size rule commands, and the input context attached
// to a window for the commands that move, size and zoom windows. The
// language's hook structures (RecordEntryHooks, CurrentWindowManagementHooks)
// take these functions; app/FormsRuntimeServices.cpp installs them. Every
// request is only stored here: the window's handler carries it out after the
// event (pages) or at its next size check (size rules).
#pragma once

#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"
#include "shell/DropRecord.h"

namespace language::commands {
struct TargetFormPages;
}

namespace forms {

// Each answers false, changing nothing, without a target form context.
bool ReadTargetFormPages(language::commands::TargetFormPages* pages);
bool SetTargetFormPendingPage(SInt16 page);
// The data source of the object that had the focus when the event began;
// the cleared record when it shows nothing, or no object had the focus.
bool ReadEventStartFocusSource(PointerRecord* source);
// The drop record copy of the target form's data-entry context, whole, and
// the form's table, while a drop is pending there (its pending byte set);
// false, writing nothing, otherwise.
bool ReadPendingDrop(shell::DropRecord* drop, SInt16* formTable);
// The timer's period, counted from the present tick.
bool SetTargetFormTimer(SInt32 period);
// The form record's size rule: the width and height properties, and the
// size object's name (empty: none); the window applies it again.
bool SetTargetFormSizeRule(ConstStr255Param objectName, SInt16 width, SInt16 height);
// One direction's fixed flag and, when given, its minimum and maximum.
bool SetTargetFormResizing(bool vertical, bool resizable, const SInt16* minimum,
                           const SInt16* maximum);

// The window of the target form context; null without one.
WindowRef TargetFormWindow();
// After a window command resized a form window: when the window belongs to
// the running process it is sent the internal event 35, unless the running
// method is the form's load, validation or printing method; a form that did
// not follow so takes the new size (objects, area, scroll limits) all the
// same, its resize report due after the event.
void FormWindowResized(WindowRef window);
// The input context's largest window size (32767 meaning none), for zoom.
void FormWindowMaximumSize(void* formContext, SInt16* width, SInt16* height);
// The input context's size limits as the window commands keep a resize
// within them; false when the window shows no form.
bool FormWindowSizeLimits(WindowRef window, SInt16* minimumWidth, SInt16* maximumWidth,
                          SInt16* minimumHeight, SInt16* maximumHeight);
}  // namespace forms
