// Placeholder until the player lands: the recorder's callers link.
#include "platform/draw/Pictures.h"

void DrawPicture(PicHandle, const Rect*) {}
PicHandle GetPicture(SInt16) { return nullptr; }
