// Pictures as forms, the web server's form rendering and the debugger find
// and draw them: by id or name from the application's resources, the
// structure's pictures and its picture library; the 6-byte trailer the
// program keeps after picture data; drawn transparently or through a mask
// picture.
//
// The structure is read through StructurePictureAccess, which app/ fills
// with the structure's pseudo-resources and the picture library's shared
// index slot; unset, the structure has no pictures.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

// app/ShellEngineSeams.cpp installs it. Empty: no picture (null, -1).
struct StructurePictureAccess {
  // The structure's 'PICT' of the id, owned by the structure (never
  // disposed by the caller); null when there is none.
  Handle (*structurePicture)(SInt16 id) = nullptr;
  // The picture number of the library's first entry of that name, or -1.
  SInt32 (*libraryPictureNumber)(ConstStr255Param name) = nullptr;
};
StructurePictureAccess& CurrentStructurePictureAccess();

// A negative id: 'PICT' -id of the resource chain, else the chain's 'PICT'
// of that name. Otherwise the structure's 'PICT' of the id, else the one
// the picture library names. Null when none matches. The handle stays the
// resource's (or the structure's): never dispose it.
Handle GetPictureResource(SInt16 id, ConstStr255Param name);

// The trailer after a picture's data: its point (vertical, horizontal) and
// word. A trailer written in the other byte order (its word's stored high
// byte nonzero) is swapped in the handle first. A handle shorter than the
// trailer answers zeros and is not read.
void GetPictureTrailer(Handle picture, SInt16* word, Point* point);

// Draws the picture with DrawPictureQuiet; transparent: every image in it
// drawn in mode 36 over InterfaceWhite (not in the printing port).
void DrawPictureTransparent(PicHandle picture, const Rect* r, bool transparent);
// Draws the picture through the mask picture (black keeps the picture,
// white the port), in InterfaceForeground over InterfaceWhite. Without room
// for the two 32-bit worlds this needs, the picture alone as
// DrawPictureTransparent draws it.
void DrawPictureWithMask(PicHandle picture, PicHandle mask, const Rect* r, bool transparent);
