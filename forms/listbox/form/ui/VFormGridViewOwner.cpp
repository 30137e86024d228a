/*
 * Answers the view's questions with constants, keeps no state and ignores notifications, so a
 * derived owner overrides just what it supports; callers set the visible rectangle beforehand, as
 * it may come back untouched.
 */
#include "forms/listbox/form/ui/VFormGridViewOwner.h"

VFormGridViewOwner::~VFormGridViewOwner() = default;

SInt32 VFormGridViewOwner::RaiseGridEvent(SInt32, SInt32, const PointerRecord*) { return 0; }

void VFormGridViewOwner::PostGridEvent(SInt32, SInt32) {}

bool VFormGridViewOwner::IsGridCurrentObject() const { return false; }

bool VFormGridViewOwner::IsGridWindowActive() const { return true; }

void VFormGridViewOwner::GetGridVisibleRect(VRect&) {}

void VFormGridViewOwner::InvalidateGridObject() {}

void VFormGridViewOwner::RefreshGridMenus() {}

SInt32 VFormGridViewOwner::GetGridTextEncoding() const { return 0; }
