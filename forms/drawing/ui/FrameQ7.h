// The drop frames of a running form: the frames that the drag layer asks,
// while a drag passes over a form window, whether the object, plug-in area
// or external window under the mouse takes the drop, and that hand the drop
// to it. One frame is made per object under the mouse when the drag reaches
// it; the drag owns the frames it made and deletes them with itself.
#pragma once

namespace forms {

class FrameQ7;
class FrameQ7Object;
class FrameQ7PlugIn;
class FrameQ7External;
class DropFrameLocatorQ7;

}  // namespace forms
