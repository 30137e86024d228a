// The modifier keys the chart module tests while dragging and clicking, read
// from the keyboard map (platform/Events.h GetKeys): Command 55, Shift 56,
// Option 58, Control 59.
#pragma once

bool ChartShiftKeyDown();
bool ChartOptionKeyDown();
bool ChartCommandKeyDown();
bool ChartControlKeyDown();
void ChartGetModifiers(bool* shift, bool* option, bool* command, bool* control);
void ChartGetShiftOption(bool* shift, bool* option);
