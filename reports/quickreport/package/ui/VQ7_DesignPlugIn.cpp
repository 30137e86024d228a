// The design-time side of the plug-in framework: the frame that shows an
// area in the form editor, its document manager and its properties box.
#include <algorithm>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Memory.h"
#include "reports/quickreport/package/ui/VQ7_Package.h"

namespace quickreport::package {

namespace {

// The lozenge of Mac Roman that marks an area bound to no field.
constexpr UniChar kVariableMark = 0x25CA;
// Painter colour codes of the description.
constexpr SInt32 kDescriptionColour = 10;
// Used for states 2 to 7, where no field of an accepted type was found under the expected name.
constexpr SInt32 kDescriptionWarningColour = 11;
// The box drawn around the frame.
constexpr SInt32 kDesignBoxType = 4;
constexpr SInt32 kIconInset = 3;
constexpr SInt32 kIconSize = 32;

VStr<255> MacText(const char* text) {
  VStr<255> s;
  s.FromCString(text, kCharSetMacRoman);
  return s;
}

}  // namespace

// ---- VQ7_PlugInDocMgr.

void VQ7_PlugInDocMgr::ExpectedFieldName(const VString& objectName, VString& out) const {
  // An area called Report looks for a field called Report_.
  out.AssignString(objectName);
  out.AppendUniChar('_');
}

// Clears the last result first, so an early return leaves "no field" behind. The base manager
// accepts neither field kind, so the search runs only for a subclass that overrides
// AcceptsBlobField or AcceptsPictureField.
void VQ7_PlugInDocMgr::Init(SInt16 tableNumber, const VString& objectName, bool isVariable) {
  table = tableNumber;
  field = 0;
  storedInField = 0;
  if (table <= 0 || isVariable || !(AcceptsBlobField() || AcceptsPictureField())) return;
  VEngine* engine = Framework().engine;
  if (engine == nullptr) return;
  VStr<255> expected;
  ExpectedFieldName(objectName, expected);
  // From the last field, so the first match from the end wins.
  for (SInt32 f = engine->CountFields(table, false); f >= 1; --f) {
    Str255 name = {0};
    engine->GetFieldName(name, table, SInt16(f), false);
    VStr<255> candidate;
    candidate.FromPString(name);
    if (candidate.CompareStrings(expected, true) == 0) {
      field = SInt16(f);
      break;
    }
  }
  if (field == 0) return;
  const SInt32 type = engine->GetFieldType(table, field, false);
  // A field with the right name but another type stays in field while storedInField is 0.
  // StorageState tells that case (2 to 4) from no field at all (5 to 7).
  storedInField = (type == kPackageFieldPicture && AcceptsPictureField()) ||
                  (type == kPackageFieldBlob && AcceptsBlobField());
}

// ---- VQ7_PlugInProperties.

VQ7_PlugInProperties::VQ7_PlugInProperties(VQ7_DesignPlugIn* designFrame, void* record)
    : frame(designFrame), hostRecord(record) {
  if (frame != nullptr) {
    VQ7_PlugInDocMgr& manager = frame->DocMgr();
    firstValue = manager.FirstAnswer();
    secondValue = manager.SecondAnswer();
  }
}

// The result is handed over here, so the record must outlive the box and have room for two
// pointer-sized slots. The handle is not disposed: only its address and size pass on.
VQ7_PlugInProperties::~VQ7_PlugInProperties() {
  // The host's record: the data's address, then its size.
  if (hostRecord == nullptr) return;
  auto* slots = static_cast<intptr_t*>(hostRecord);
  slots[0] = reinterpret_cast<intptr_t>(data);
  slots[1] = data != nullptr ? intptr_t(GetHandleSize(data)) : 0;
}

void VQ7_PlugInProperties::Run() {
  VEngine* engine = Framework().engine;
  VResourceFile* resources = Framework().resFile;
  if (engine == nullptr || resources == nullptr) return;
  Handle text = resources->GetResourceByCName('STR ', "NoProperties", nullptr);
  if (text == nullptr || GetHandleSize(text) < 1) return;
  Str255 message = {0};
  const Size length = std::min<Size>(GetHandleSize(text), 256);
  std::memcpy(message, *text, size_t(length));
  // The resource is read as a Pascal string, whose length byte may claim more than was copied.
  // With 10 bytes copied and a length byte of 20, it is cut to 9; with 256 copied, up to 255
  // stands.
  message[0] = UInt8(std::min<Size>(message[0], length - 1));
  engine->Alert(message);
}

// ---- VQ7_DesignPlugIn.

VQ7_DesignPlugIn::VQ7_DesignPlugIn(const PackageAreaCall& call, const VString& areaName,
                                   bool variable, SInt16 tableNumber)
    : isVariable(variable ? 1 : 0), table(tableNumber) {
  if (call.state != nullptr) {
    const HostAreaState& s = *call.state;
    VFrame::MoveTo(s.portLeft, s.portTop, false);
    ResizeTo(SInt32(s.portRight) - s.portLeft, SInt32(s.portBottom) - s.portTop, false);
  }
  objectName.AssignString(areaName);
  // An interprocess variable's "<>" is not shown.
  if (objectName.GetLength() >= 2 && objectName.GetUniChar(1) == '<' &&
      objectName.GetUniChar(2) == '>')
    objectName.Replace(VStr<1>(), 1, 2);
}

VQ7_DesignPlugIn::~VQ7_DesignPlugIn() { delete docMgr; }

VQ7_PlugInDocMgr* VQ7_DesignPlugIn::NewDocMgr() { return new VQ7_PlugInDocMgr(); }

VQ7_PlugInDocMgr& VQ7_DesignPlugIn::DocMgr() {
  // Made on demand and not in the constructor, where the virtual NewDocMgr would not reach a
  // subclass. Init reads table, objectName and isVariable just once, so a later change to them
  // does not repeat the search.
  if (docMgr == nullptr) {
    docMgr = NewDocMgr();
    docMgr->Init(table, objectName, isVariable != 0);
  }
  return *docMgr;
}

void VQ7_DesignPlugIn::OnResize(SInt32 width, SInt32 height) {
  if (width != 0) OnSize(width, height);
}
void VQ7_DesignPlugIn::OnNotification() {}
void VQ7_DesignPlugIn::OnSize(SInt32, SInt32) {}

bool VQ7_DesignPlugIn::GetProperties(void* hostRecord) {
  bool received = false;
  {
    // The inner scope matters: data is read while the box lives, and the box's destructor has
    // filled any record before this method returns.
    VQ7_PlugInProperties properties(this, hostRecord);
    properties.Run();
    received = properties.data != nullptr;
  }
  return received;
}

VWindow* VQ7_DesignPlugIn::GetWindow() { return window; }

void VQ7_DesignPlugIn::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  if (h == GetLeft() && v == GetTop()) return;
  VFrame::MoveTo(h, v, redraw);
  Invalidate(1);
}

// State 0 is a manager that accepts no field kind, 1 a field of an accepted type. States 2 to 4
// mean the field exists with another type, 5 to 7 that there is none. Both groups run in the order
// both kinds, picture only, blob only: a manager that accepts only pictures gives 6 without a
// field and 3 when the field is a blob.
SInt32 VQ7_DesignPlugIn::StorageState() {
  VQ7_PlugInDocMgr& manager = DocMgr();
  const bool blobs = manager.AcceptsBlobField(), pictures = manager.AcceptsPictureField();
  if (!blobs && !pictures) return 0;
  if (manager.field == 0) return blobs && pictures ? 5 : pictures ? 6 : 7;
  VEngine* engine = Framework().engine;
  const SInt32 type = engine != nullptr ? engine->GetFieldType(table, manager.field, false) : -1;
  if ((type == kPackageFieldPicture && pictures) || (type == kPackageFieldBlob && blobs)) return 1;
  return blobs && pictures ? 2 : pictures ? 3 : 4;
}

void VQ7_DesignPlugIn::BuildDescription(VString& out, VResourceFile* resources, SInt32 state) {
  out.SetEmpty(false);
  if (isVariable) out.AppendUniChar(kVariableMark);
  out.AppendString(objectName);
  if (state == 0) return;
  out.AppendString(MacText(": "));
  out.AppendString(label);
  VStr<255> item;
  item.LoadIndString(resources, 11000, state, nullptr);
  VStr<255> name;
  // States 1 to 4 have a real field, whose name comes from the engine. They rely on docMgr being
  // made already, which StorageState does; otherwise the name stays empty. Later states show the
  // name that was looked for, such as Report_.
  if (state <= 4) {
    Str255 fieldName = {0};
    if (VEngine* engine = Framework().engine; engine != nullptr && docMgr != nullptr)
      engine->GetFieldName(fieldName, table, docMgr->field, false);
    name.FromPString(fieldName);
  } else {
    DocMgr().ExpectedFieldName(objectName, name);
  }
  item.ReplaceOccurrences(MacText("$"), name, 1, 1);
  out.AppendString(item);
}

void VQ7_DesignPlugIn::Draw(VPainter* painter) {
  if (painter == nullptr) return;
  const SInt32 state = StorageState();
  VStr<255> description;
  BuildDescription(description, Framework().resFile, state);
  DrawBox(painter, kDesignBoxType, 0, nullptr, nullptr);
  if (description.GetLength() == 0) return;
  painter->SetSystemFont(0);
  painter->SetTextColor(state > 1 ? kDescriptionWarningColour : kDescriptionColour);
  // The text starts at 3 + 32 + 3 = 38, so a frame 200 wide leaves 162 for it.
  const SInt32 left = kIconInset + kIconSize + kIconInset;
  const VRect box(left, 0, GetWidth() - left, GetHeight());
  painter->DrawTextBox(description, 0, 0, box, false);
}

void VQ7_DesignPlugIn::HandleDesignEvent(const PackageAreaCall& call) {
  if (call.event == nullptr) return;
  HostAreaEvent& event = *call.event;
  VQ7_PlugInDocMgr& manager = DocMgr();
  switch (event.what) {
    case kPackageEventDesignDraw:
    case kPackageEventDrawInto: {
      CGrafPtr port = nullptr;
      GDHandle device = nullptr;
      GetGWorld(&port, &device);
      // Paints into whatever port is current. Without one nothing is painted, yet the event is
      // still answered as drawn.
      if (port != nullptr) {
        VScreenPainter painter(port);
        painter.SetLookHandler(
            SInt16(Framework().engine != nullptr ? Framework().engine->GetDefaultLook() : -1));
        // Puts the origin at the frame's corner, since Draw works from 0, 0.
        painter.PushOrigin(GetLeft(), GetTop());
        Draw(&painter);
      }
      event.message = kPackageReplyDrawn;
      break;
    }
    case kPackageEventProperties:
    case kPackageEventProperties2:
      if (manager.HasDocuments()) {
        // The host's record is not reachable through a 32-bit message: the
        // box runs over no record, and the host gets no data.
        const bool received = GetProperties(nullptr);
        // VQ7_PlugInProperties::Run leaves data null, so the answer is 0 unless a subclass
        // overrides GetProperties.
        event.modifiers = received ? UInt16(kPackageReplyPropertiesData) : UInt16(0);
      }
      break;
    case kPackageEventRelease:
    case kPackageEventRelease2: break;
    case kPackageEventDesignQuery:
    case kPackageEventDesignQuery2:
      // The reply is 603 for both query codes; a manager without documents leaves the message as
      // it came.
      if (manager.HasDocuments()) event.message = kPackageEventDesignQuery;
      break;
    case kPackageEventDesignResize: OnResize(0, 0); break;
    case kPackageEventClose: OnNotification(); break;
    default: break;
  }
}

}  // namespace quickreport::package
