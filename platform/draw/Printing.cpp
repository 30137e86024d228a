// The virtual printer. Objects are reference-counted C++ objects behind the
// toolbox's opaque types; a session holds at most one open document, whose
// pages are worlds that record themselves as pictures while they are drawn.
// PostScript and PDF go through cairo into memory and reach their file in one
// step when the document ends; picture files and the printer's PDF do the
// same, so a failed job never leaves half a file behind.
#include "platform/draw/Printing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TextEncoding.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/UnicodeText.h"

namespace {

// Counts the living print objects through PMObjectBase's constructor and destructor, so that a
// caller of LivePrintObjects can see whether its releases balance its creates.
SInt32 gLivePrintObjects = 0;

}  // namespace

// The header declares the opaque types in the global namespace, so their base
// and the types of their members are there too rather than in this file's
// unnamed namespace.
struct PMObjectBase {
  PMObjectBase() { ++gLivePrintObjects; }
  // Virtual because PMRelease deletes through this base: a session's own destructor has to run to
  // free its page, surface and pictures.
  virtual ~PMObjectBase() { --gLivePrintObjects; }
  // Not copyable: a copy would carry a reference count that nobody holds, and would lower the live
  // count when destroyed without having raised it.
  PMObjectBase(const PMObjectBase&) = delete;
  PMObjectBase& operator=(const PMObjectBase&) = delete;
  // The creator holds the first reference. PMRetain adds one; PMRelease takes one away and deletes
  // the object at 0.
  SInt32 references = 1;
};

struct OpaquePMPrinter : PMObjectBase {
  CFStringRef id = CFStringCreateWithCString(nullptr, kQ7PrinterId, kCFStringEncodingUTF8);
  CFStringRef name = CFStringCreateWithCString(nullptr, kQ7PrinterName, kCFStringEncodingUTF8);
  ~OpaquePMPrinter() override {
    CFRelease(id);
    CFRelease(name);
  }
};

// What a job prints and where it goes. The page and copies setters store what they are given;
// PMSessionValidatePrintSettings checks the ranges. BeginPrintDocument copies the destination,
// location and job name, so later changes to the settings do not reach a document already open.
struct OpaquePMPrintSettings : PMObjectBase {
  UInt32 copies = 1;
  UInt32 firstPage = 1;
  UInt32 lastPage = kPMPrintAllPages;
  PMColorMode colorMode = kPMColor;
  std::string jobName;  // UTF-8; empty: "Untitled"
  PMDestinationType destination = kPMDestinationPrinter;
  std::string format;  // the destination format; empty: none
  // Guards location: while this is false the location means nothing, and a file destination is
  // refused when the document begins.
  bool hasLocation = false;
  FSRef location;
};

struct OpaquePMPageFormat : PMObjectBase {
  PMOrientation orientation = kPMPortrait;
  double scale = 100.0;
};

struct OpaquePMDialog : PMObjectBase {
  PMItemProcPtr itemProc = nullptr;
};

// What a document writes, fixed when it begins.
enum class PrintOutput { kPrinterPdf, kPostScript, kPdf, kPictFiles, kPreview };

// The state of one document between its begin and its end. PostScript and PDF collect in bytes,
// picture files and previews in pages; EndPrintDocument turns whichever was filled into the result
// and then puts an empty struct in its place.
struct OpenPrintDocument {
  PrintOutput output = PrintOutput::kPdf;
  FSRef location;       // the file destinations' location
  std::string jobName;  // UTF-8
  // The document's page format's orientation: pages begun without a format
  // of their own take it.
  PMOrientation orientation = kPMPortrait;
  // Set while a PostScript or PDF document is open, null for picture files and previews. The
  // surface holds the address of bytes below, so the document must stay where it is until
  // ClosePrintCairo.
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  std::vector<UInt8> bytes;      // what cairo wrote
  std::vector<PicHandle> pages;  // picture files and previews
  // The document's first failure, kept until it ends: further pages are refused with it, and
  // EndPrintDocument writes nothing.
  OSStatus error = noErr;
};

// The world a page is drawn in and the picture that records the same drawing. EndPrintPage
// disposes of the world; the picture goes to the document's pages or is killed there.
struct OpenPrintPage {
  GWorldPtr world = nullptr;
  PicHandle picture = nullptr;
};

// An open page implies an open document, since beginning a page needs one and ending a document
// first ends its page. The session owns its page, the document's cairo objects and pictures, and
// the previews; its destructor frees them when a job is abandoned.
struct OpaquePMPrintSession : PMObjectBase {
  // The status of the last document or page call, or what PMSessionSetError stored. It is separate
  // from the document's own error, which a success stored here does not clear.
  OSStatus error = noErr;
  PMIdleProcPtr idle = nullptr;
  std::string documentFormat = kPMDocumentFormatDefault;
  // Non-null turns sheets on: PrintDialogAnswered then reports to sheetDone instead of through the
  // accepted argument.
  WindowRef sheetWindow = nullptr;
  PMSheetDoneProcPtr sheetDone = nullptr;
  bool documentOpen = false;
  OpenPrintDocument document;
  bool pageOpen = false;
  OpenPrintPage page;
  // The last preview document's pages, owned here until PMSessionCopyPreviewPictures hands them
  // over or the next document begins.
  std::vector<PicHandle> previews;
  // The files the last document wrote, in page order for picture files.
  std::vector<FSRef> outputs;
  ~OpaquePMPrintSession() override;
};

namespace {

using platform::draw::PrintingPlaces;

OpaquePMPrinter& ThePrinter() {
  // Lives as long as the program: the printer never goes away.
  static OpaquePMPrinter* printer = [] {
    auto* p = new OpaquePMPrinter;
    --gLivePrintObjects;  // not counted: it is not anyone's to release
    return p;
  }();
  return *printer;
}

// Set by the program through PrintingPlaces(): where the printer's files go and which files must
// not be overwritten. Without a printedFolder hook, printing to the printer answers fnfErr when
// the document ends; without isProtectedFile, no file is refused.
platform::draw::PrintingPlaceHooks gPrintingPlaces;

// An answered dialog whose sheet-done call waits for CompleteHeldPrintSheet. The session is not
// retained here, so its destructor takes its entries out of the queue.
struct HeldPrintSheet {
  PMPrintSession session = nullptr;
  WindowRef window = nullptr;
  PMSheetDoneProcPtr done = nullptr;
  Boolean accepted = false;
};
// While true, PrintDialogAnswered queues the sheet-done calls instead of making them. Turning it
// off leaves those already queued waiting.
bool gHoldPrintSheets = false;
// The resolution the virtual printer answers (tests change it).
PMResolution gPrinterResolution{72, 72};
// A value other than noErr is answered by PMGetPrinterResolution in place of a resolution.
OSStatus gPrinterResolutionError = noErr;
std::vector<HeldPrintSheet> gHeldPrintSheets;

std::string PrintUtf8(CFStringRef text) {
  if (!text) return {};
  const CFIndex length = CFStringGetLength(text);
  // A UTF-16 unit needs at most 3 bytes of UTF-8 (a surrogate pair is 2 units and 4 bytes), and
  // the ending zero one more: 4 units get 13 bytes. The unused tail is cut off at the first zero
  // below.
  std::string out(size_t(length) * 3 + 1, '\0');
  if (!CFStringGetCString(text, out.data(), CFIndex(out.size()), kCFStringEncodingUTF8)) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The caller owns the new string; PMPrintSettingsGetJobName and PMSessionCopyDestinationFormat
// pass that duty on to their own callers.
CFStringRef NewPrintString(const std::string& utf8) {
  return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}

bool IsProtectedPrintFile(const FSRef& file) {
  return gPrintingPlaces.isProtectedFile && gPrintingPlaces.isProtectedFile(file);
}

// Objects answer kPMInvalidParameter for a null reference.
template <typename T>
OSStatus CheckPrintObject(T object) {
  return object ? noErr : kPMInvalidParameter;
}

// ---- Files ------------------------------------------------------------

// Writes bytes beside target and moves them over it in one step.
OSStatus WritePrintFileInOneStep(const FSRef& target, const UInt8* data, size_t size, OSType type) {
  // The copy is made in the target's own folder, so the last step is a replacement within one
  // folder. For Report.pdf it is named .Report.pdf.printing.
  FSRef folder;
  if (OSErr err = FSGetParentRef(target, &folder)) return err;
  FSRef temporary;
  if (OSErr err = FSMakeChildRef(folder, "." + FSRefGetName(target) + ".printing", &temporary))
    return err;
  IgnoreStatus(FSDeleteObject(temporary), "a temporary file left by a failed job may be missing");
  if (OSErr err = FSCreateFile(temporary, 'Q706', type)) return err;
  SInt16 fork = 0;
  // From here errors are carried in err instead of returned at once: whichever step fails, the
  // fork has to be closed and the temporary file deleted.
  OSErr err = FSOpenFork(temporary, fsWrPerm, &fork);
  size_t done = 0;
  while (err == noErr && done < size) {
    // At most 16 MiB a call, which keeps the count within SInt32 however large the document. A 40
    // MiB document goes out as 16, 16 and 8, and a short write is continued from where it stopped.
    const SInt32 chunk = SInt32(std::min<size_t>(size - done, 1 << 24));
    SInt32 written = 0;
    err = FSWriteFork(fork, fsFromStart, SInt64(done), chunk, data + done, &written);
    done += size_t(written);
  }
  // fork stays 0 when nothing was opened. The flush comes before the replacement, so the new bytes
  // are stored before the target's name stands for them. An earlier error is kept over one from
  // closing.
  if (fork) {
    if (err == noErr) err = FSFlushFork(fork);
    const OSErr closed = FSCloseFork(fork);
    if (err == noErr) err = closed;
  }
  // Until this call the target keeps its former contents, so a failure above leaves an existing
  // file as it was.
  if (err == noErr) err = FSReplaceObject(temporary, target);
  // A job that answered noErr keeps its file through a power cut.
  if (err == noErr) err = FSSyncParentFolder(target);
  if (err != noErr)
    IgnoreStatus(FSDeleteObject(temporary), "the failure already answers; the copy goes");
  return err;
}

// "<stem> <n><ext>" beside the location.
OSStatus PictPageFileRef(const FSRef& location, size_t page, FSRef* out) {
  FSRef folder;
  if (OSErr err = FSGetParentRef(location, &folder)) return err;
  const std::string name = FSRefGetName(location);
  // Page 2 of Report.pict becomes "Report 2.pict". A name with no dot, or with its last dot in
  // front, counts as all stem, so .report becomes ".report 2".
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return FSMakeChildRef(folder, stem + " " + std::to_string(page) + ext, out);
}

// The printer's next file: "<job name> <n>.pdf" in the printed folder.
OSStatus PrinterFileRef(const std::string& jobName, FSRef* out) {
  FSRef folder;
  if (!gPrintingPlaces.printedFolder || !gPrintingPlaces.printedFolder(&folder)) return fnfErr;
  if (OSErr err = FSCreateFolderPath(folder)) return err;
  std::string stem = jobName.empty() ? "Untitled" : jobName.substr(0, 200);
  // A colon separates the folders of a path and cannot stay in a file name: "Q1:Sales" is filed as
  // "Q1-Sales".
  for (char& c : stem)
    if (c == ':') c = '-';
  // Takes the lowest free number: beside "Report 1.pdf" and "Report 2.pdf" the answer is "Report
  // 3.pdf". Just fnfErr counts as free, so a name whose state cannot be read is passed over. The
  // file is not created here.
  for (SInt32 n = 1; n < 100000; ++n) {
    if (OSErr err = FSMakeChildRef(folder, stem + " " + std::to_string(n) + ".pdf", out))
      return err;
    if (FSRefExists(*out) == fnfErr) return noErr;
  }
  return dupFNErr;
}

// ---- Pages into cairo ----------------------------------------------------

// What a PDF or PostScript document reserves before its first page.
constexpr size_t kFirstPrintDocumentRoom = size_t(8) << 20;

// cairo is C: running out of memory is its status, never an exception
// through its frames.
cairo_status_t AppendCairoBytes(void* closure, const unsigned char* data, unsigned int length) {
  // closure is the address of the open document's bytes, as given in OpenPrintCairo. A failure
  // returned from here puts the surface in an error state, which PrintCairoError later turns into
  // memFullErr for the job.
  auto* bytes = static_cast<std::vector<UInt8>*>(closure);
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  } catch (const std::length_error&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Logs a cairo failure and translates it. Cairo objects keep their first error and ignore the
// calls that follow, so callers may draw a whole page and check once at its end.
OSStatus PrintCairoError(cairo_status_t status, const char* what) {
  if (status == CAIRO_STATUS_SUCCESS) return noErr;
  platform::Logf(platform::LogLevel::kError, "Printing: cairo could not %s: %s", what,
                 cairo_status_to_string(status));
  return status == CAIRO_STATUS_NO_MEMORY ? OSStatus(memFullErr) : OSStatus(kPMGeneralError);
}

// ---- The pages' text --------------------------------------------------------
//
// A page reaches the paper as an image of its world, which a reader of the
// file cannot search or copy. Its text is written under the image as well:
// the page's picture is played into a port whose text bottleneck collects
// each run with the pen's place and the port's size, and the runs are shown
// first, then the opaque image over them, so the page looks the same and its
// text reads back (pdftotext).

struct PageTextRun {
  double x = 0;  // the run's start on the baseline, in paper points
  double y = 0;
  double size = 12;
  std::string facePath;  // the bundled face the run draws with
  std::string utf8;
};

// The bundled faces as cairo faces, made once each and kept for the
// program's life (cairo keeps its own references to them in its caches).
cairo_font_face_t* PrintFontFace(const std::string& path) {
  static FT_Library library = nullptr;
  static std::map<std::string, cairo_font_face_t*> faces;
  // A face that could not be made is remembered as null too, so a bad path is tried once and not
  // again for each run.
  const auto known = faces.find(path);
  if (known != faces.end()) return known->second;
  cairo_font_face_t* made = nullptr;
  if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
  FT_Face face = nullptr;
  if (library && !path.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    made = cairo_ft_font_face_create_for_ft_face(face, 0);
    // cairo does not take over the FT_Face, which has to outlive the cairo face made from it. It
    // is therefore closed here when making the cairo face failed, and otherwise stays open.
    if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(made);
      FT_Done_Face(face);
      made = nullptr;
    }
  }
  faces[path] = made;
  return made;
}

// Where the two collectors below put their runs, since a bottleneck procedure has no argument to
// carry it. It is set while PageTextRuns plays a picture and null otherwise.
std::vector<PageTextRun>* gPageTextRuns = nullptr;

// The text bottleneck of the port PageTextRuns plays into. The pen is read before StdText moves
// it, because the run starts there.
void CollectPageText(SInt16 byteCount, const void* textBuf, Point numer, Point denom) {
  if (gPageTextRuns && byteCount > 0 && textBuf) {
    Point pen;
    GetPen(&pen);
    GrafPtr port = nullptr;
    GetPort(&port);
    double size = port ? GetPortTextSize(port) : 0;
    // Size 0 stands for the default size, taken as 12 here.
    if (size <= 0) size = 12;
    // numer over denom is the scale of the drawing: size 12 at 3/2 gives 12 * 3 / 2 = 18. Zero or
    // negative terms leave the size alone, which also avoids dividing by zero.
    if (numer.v > 0 && denom.v > 0) size = size * numer.v / denom.v;
    std::string text;
    // Tabs, returns and other control characters become spaces. The cast matters where char is
    // signed: bytes from 0x80 up would be negative there, compare as less than 0x20, and lose
    // their accented letters.
    for (const char c : std::string_view(static_cast<const char*>(textBuf), size_t(byteCount)))
      text.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    try {
      gPageTextRuns->push_back({double(pen.h), double(pen.v), size,
                                platform::FacePathFor(port ? GetPortTextFont(port) : 0,
                                                      port ? GetPortTextFace(port) : 0),
                                MacRomanToUtf8(text)});
    } catch (const std::bad_alloc&) {
      // The text layer is a convenience: the page prints without it.
    }
  }
  // The pen moves on as it does on paper, for the runs that follow.
  StdText(byteCount, textBuf, numer, denom);
}

// A run of UTF-16 text (UnicodeText.h) is collected at the place it names.
void CollectPageComment(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  Point at{0, 0};
  std::u16string units;
  // The lesser of the stated size and the handle's is passed on, so a comment that claims 40 bytes
  // in a 24-byte handle is read as 24. Comments of other kinds go straight to StdComment.
  if (gPageTextRuns && kind == kUnicodeTextComment && dataHandle && *dataHandle &&
      platform::draw::ReadUnicodeTextComment(
          *dataHandle, std::min<SInt32>(dataSize, GetHandleSize(dataHandle)), &at, &units)) {
    GrafPtr port = nullptr;
    GetPort(&port);
    double size = port ? GetPortTextSize(port) : 0;
    if (size <= 0) size = 12;
    for (char16_t& c : units)
      if (c < 0x20) c = u' ';
    try {
      gPageTextRuns->push_back({double(at.h), double(at.v), size,
                                platform::FacePathFor(port ? GetPortTextFont(port) : 0,
                                                      port ? GetPortTextFace(port) : 0),
                                platform::draw::UnicodeTextToUtf8(units)});
    } catch (const std::bad_alloc&) {
      // The text layer is a convenience: the page prints without it.
    }
  }
  StdComment(kind, dataSize, dataHandle);
}

std::vector<PageTextRun> PageTextRuns(PicHandle picture) {
  // The picture is played into a temporary port whose text and comment procedures are the
  // collectors above. A null picture, an empty frame or a port that cannot be made gives no runs,
  // and the page then prints as its image alone.
  std::vector<PageTextRun> runs;
  if (!picture || !*picture) return runs;
  const Picture& header = **picture;
  // A picture's header is big-endian whatever the machine, so the frame is read a field at a time
  // through ReadBE16 and not used as a Rect directly.
  const Rect frame = {SInt16(platform::ReadBE16(&header.picFrame.top)),
                      SInt16(platform::ReadBE16(&header.picFrame.left)),
                      SInt16(platform::ReadBE16(&header.picFrame.bottom)),
                      SInt16(platform::ReadBE16(&header.picFrame.right))};
  if (frame.bottom <= frame.top || frame.right <= frame.left) return runs;
  CGrafPtr port = CreateNewPort();
  if (!port) return runs;
  CQDProcs procs;
  // Starting from the standard procedures lets everything but text and comments play as usual. The
  // port is given this local record by address, so it is detached again before the function
  // returns.
  SetStdCProcs(&procs);
  procs.textProc = CollectPageText;
  procs.commentProc = CollectPageComment;
  SetPortGrafProcs(port, &procs);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(port, nullptr);
  gPageTextRuns = &runs;
  // Played into its own frame, the picture is not scaled, and the collected places stay in the
  // page world's coordinates, which ShowPageText expects.
  DrawPicture(picture, &frame);
  // Cleared at once, so that text drawn later cannot be added to a vector that is gone.
  gPageTextRuns = nullptr;
  SetGWorld(savedPort, savedDevice);
  SetPortGrafProcs(port, nullptr);
  DisposePort(port);
  return runs;
}

// Shows the runs at their places on a page whose top left is the paper's
// (paper.left, paper.top) in the world's coordinates.
void ShowPageText(cairo_t* cairo, const std::vector<PageTextRun>& runs, const Rect& paper) {
  if (runs.empty()) return;
  // Saving the state keeps the text's font and colour from carrying over to the image or the next
  // page.
  cairo_save(cairo);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  for (const PageTextRun& run : runs) {
    cairo_font_face_t* face = PrintFontFace(run.facePath);
    // A run whose face could not be made is left out of the text layer; it still shows in the
    // page's image.
    if (run.utf8.empty() || !face) continue;
    cairo_set_font_face(cairo, face);
    cairo_set_font_size(cairo, run.size);
    // Were the paper's corner at (-18, -18), a run at (0, 12) would start at (18, 30) on the page.
    cairo_move_to(cairo, run.x - paper.left, run.y - paper.top);
    cairo_show_text(cairo, run.utf8.c_str());
  }
  cairo_restore(cairo);
}

// One page of the document: the world's pixels as an image of the paper,
// over the text of its picture.
OSStatus PaintWorldPage(OpenPrintDocument& doc, GWorldPtr world, PicHandle picture) {
  // One world pixel becomes one point on paper, so the world's bounds give the page size directly.
  PixMapHandle pixels = GetGWorldPixMap(world);
  Rect bounds;
  GetPortBounds(world, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  // The size applies to the page about to be drawn and must be set before anything is drawn on it.
  // Setting it for each page lets portrait and landscape share a document.
  if (doc.output == PrintOutput::kPostScript)
    cairo_ps_surface_set_size(doc.surface, width, height);
  else
    cairo_pdf_surface_set_size(doc.surface, width, height);
  // This format has no alpha, which is what makes the image cover the text beneath it.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (OSStatus err = PrintCairoError(cairo_surface_status(image), "make a page image")) {
    cairo_surface_destroy(image);
    return err;
  }
  // cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards;
  // without the second it may go on using what it knew before.
  cairo_surface_flush(image);
  unsigned char* to = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const UInt8* from = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
  const SInt32 rowBytes = GetPixRowBytes(pixels);
  // World pixels are bytes x, r, g, b; cairo's are host-order words.
  for (int y = 0; y < height; ++y) {
    // Each side steps by its own row length, as either may be padded beyond 4 * width. Bytes 0,
    // 0x12, 0x34, 0x56 become the word 0x00123456.
    const UInt8* src = from + size_t(y) * size_t(rowBytes);
    auto* dst = reinterpret_cast<UInt32*>(to + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x, src += 4)
      dst[x] = (UInt32(src[1]) << 16) | (UInt32(src[2]) << 8) | src[3];
  }
  cairo_surface_mark_dirty(image);
  ShowPageText(doc.cairo, PageTextRuns(picture), bounds);
  cairo_set_source_surface(doc.cairo, image, 0, 0);
  // Nearest keeps pixel edges sharp when the page is enlarged, where a smoothing filter would blur
  // them.
  cairo_pattern_set_filter(cairo_get_source(doc.cairo), CAIRO_FILTER_NEAREST);
  cairo_paint(doc.cairo);
  cairo_show_page(doc.cairo);
  // Gives up this function's reference; the context's source pattern holds its own for as long as
  // it needs the image.
  cairo_surface_destroy(image);
  return PrintCairoError(cairo_status(doc.cairo), "draw a page");
}

// May be called again, or on a document that had no cairo objects, since the pointers are tested
// first and nulled afterwards.
void ClosePrintCairo(OpenPrintDocument& doc) {
  if (doc.cairo) cairo_destroy(doc.cairo);
  if (doc.surface) cairo_surface_destroy(doc.surface);
  doc.cairo = nullptr;
  doc.surface = nullptr;
}

// Starts the stream that AppendCairoBytes fills. The document must already be at its lasting
// address, because cairo is given &doc.bytes. After a failure both pointers are null again and the
// caller has nothing to undo.
OSStatus OpenPrintCairo(OpenPrintDocument& doc) {
  doc.bytes.clear();
  // Room for a few pages of images from the start: growing the document
  // by doubling copies it again and again. Room not written is never
  // touched, so a short document costs no more.
  try {
    doc.bytes.reserve(kFirstPrintDocumentRoom);
  } catch (const std::bad_alloc&) {
    // The document grows as it goes.
  }
  doc.surface = doc.output == PrintOutput::kPostScript
                    ? cairo_ps_surface_create_for_stream(AppendCairoBytes, &doc.bytes,
                                                         kQ7PaperWidth, kQ7PaperHeight)
                    : cairo_pdf_surface_create_for_stream(AppendCairoBytes, &doc.bytes,
                                                          kQ7PaperWidth, kQ7PaperHeight);
  // cairo_create answers an object even for a failed surface and carries that error, so the one
  // status below covers both calls.
  doc.cairo = cairo_create(doc.surface);
  const OSStatus err = PrintCairoError(cairo_status(doc.cairo), "start a document");
  if (err) ClosePrintCairo(doc);
  return err;
}

// Emptying the list after the kills keeps a later cleanup from killing the same pictures twice.
void DisposePagePictures(std::vector<PicHandle>& pictures) {
  for (PicHandle p : pictures) KillPicture(p);
  pictures.clear();
}

// Stops the recording BeginPrintPage started. The pen calls and ClosePicture act on the current
// port, so the page's world is made current for them. The pen level goes from 0 to -1
// (OpenCPicture), 0 (ShowPen), -1 (HidePen) and back to 0 (ClosePicture); without HidePen it would
// end at 1.
void CloseOpenPagePicture(PMPrintSession session) {
  OpenPrintPage& page = session->page;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(page.world, nullptr);
  // The pen was shown for drawing while recording; ClosePicture shows it again.
  HidePen();
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
}

// ---- Destinations ----------------------------------------------------------

OSStatus PrintOutputOf(const OpaquePMPrintSettings& settings, PrintOutput* output) {
  // A file destination needs one of the three formats and a location; the printer and previews
  // ignore both. The output may already be set when a missing location is refused, so callers go
  // by the status.
  switch (settings.destination) {
    case kPMDestinationPrinter: *output = PrintOutput::kPrinterPdf; return noErr;
    case kPMDestinationPreview: *output = PrintOutput::kPreview; return noErr;
    case kPMDestinationFile:
      if (settings.format == kPMDocumentFormatPostScript)
        *output = PrintOutput::kPostScript;
      else if (settings.format == kPMDocumentFormatPDF)
        *output = PrintOutput::kPdf;
      else if (settings.format == kPMDocumentFormatPICT)
        *output = PrintOutput::kPictFiles;
      else
        return kPMInvalidParameter;
      return settings.hasLocation ? noErr : kPMInvalidParameter;
    default: return kPMInvalidParameter;
  }
}

// Builds the document in a local and moves it into the session once the destination is accepted,
// so a refused destination leaves the last job's previews and file list in place. A second begin
// while a document is open answers kPMOutOfScope.
OSStatus BeginPrintDocument(PMPrintSession session, PMPrintSettings settings, PMPageFormat format) {
  if (!session) return kPMInvalidParameter;
  if (!settings || !format) return session->error = kPMInvalidParameter;
  if (session->documentOpen) return session->error = kPMOutOfScope;
  OpenPrintDocument doc;
  if (OSStatus err = PrintOutputOf(*settings, &doc.output)) {
    platform::Logf(platform::LogLevel::kWarning,
                   "Printing: destination %u (%s) is not one the server prints to",
                   unsigned(settings->destination), settings->format.c_str());
    return session->error = err;
  }
  doc.location = settings->location;
  // PMSessionSetDestination makes this check too, but a location can also come from a print
  // dialog's answer or from unflattened settings, and neither passes through it.
  if (settings->hasLocation && IsProtectedPrintFile(doc.location)) {
    platform::Logf(platform::LogLevel::kError,
                   "Printing: refused to print over the database's file %s",
                   FSRefGetColonPath(doc.location).c_str());
    return session->error = kPMInvalidParameter;
  }
  doc.jobName = settings->jobName;
  doc.orientation = format->orientation;
  // The last job's results are given up here, so a caller that wants its previews must take them
  // before beginning the next document.
  DisposePagePictures(session->previews);
  session->outputs.clear();
  session->document = std::move(doc);
  // cairo writes into the session's own document from here on.
  OpenPrintDocument& open = session->document;
  // Picture files and previews need no cairo, as their pages stay pictures. documentOpen is set
  // after cairo has started, so a failure here leaves the session able to begin again.
  if (open.output == PrintOutput::kPrinterPdf || open.output == PrintOutput::kPostScript ||
      open.output == PrintOutput::kPdf)
    if (OSStatus err = OpenPrintCairo(open)) return session->error = err;
  session->documentOpen = true;
  session->error = noErr;
  return noErr;
}

OSStatus WritePrintDocument(PMPrintSession session) {
  // Cleanup is left to EndPrintDocument, which frees the surface and the pictures still in pages
  // whichever way this returns.
  OpenPrintDocument& doc = session->document;
  switch (doc.output) {
    case PrintOutput::kPreview:
      // The session takes over the pictures; were they left in pages, EndPrintDocument would kill
      // them.
      session->previews = std::move(doc.pages);
      doc.pages.clear();
      return noErr;
    case PrintOutput::kPictFiles:
      for (size_t i = 0; i < doc.pages.size(); ++i) {
        FSRef file;
        if (OSErr err = PictPageFileRef(doc.location, i + 1, &file)) return err;
        // The page number changes the name, so the check made on the location at the begin does
        // not cover this file: Data.pict is written as "Data 1.pict".
        if (IsProtectedPrintFile(file)) return kPMInvalidParameter;
        const Size size = GetHandleSize(reinterpret_cast<Handle>(doc.pages[i]));
        // A picture file starts with 512 bytes that are not part of the picture, written here as
        // zeros.
        std::vector<UInt8> bytes(512, 0);
        const auto* picture = reinterpret_cast<const UInt8*>(*doc.pages[i]);
        bytes.insert(bytes.end(), picture, picture + size);
        if (OSStatus err = WritePrintFileInOneStep(file, bytes.data(), bytes.size(), 'PICT'))
          return err;
        session->outputs.push_back(file);
      }
      return noErr;
    default: break;
  }
  // Finishing makes cairo write the end of the file through AppendCairoBytes. It has to come
  // before bytes is used, and its status can be known just afterwards.
  cairo_surface_finish(doc.surface);
  if (OSStatus err = PrintCairoError(cairo_surface_status(doc.surface), "finish the document"))
    return err;
  // The printer picks a free name of its own; PostScript and PDF files go to the location given.
  FSRef file = doc.location;
  if (doc.output == PrintOutput::kPrinterPdf)
    if (OSStatus err = PrinterFileRef(doc.jobName, &file)) return err;
  const OSType type = doc.output == PrintOutput::kPostScript ? 'TEXT' : 'PDF ';
  if (OSStatus err = WritePrintFileInOneStep(file, doc.bytes.data(), doc.bytes.size(), type))
    return err;
  session->outputs.push_back(file);
  return noErr;
}

// Whatever the writing answers, the surface, the pages and the document's state are cleared, and
// the session can begin another document.
OSStatus EndPrintDocument(PMPrintSession session) {
  if (!session) return kPMInvalidParameter;
  if (!session->documentOpen) return session->error = kPMOutOfScope;
  if (session->pageOpen) IgnoreStatus(PMSessionEndPage(session), "the page ends with its document");
  // Read after the page has ended, because ending it may be what sets the error. A document with
  // an error, such as a cancel, is not written.
  OSStatus err = session->document.error;
  if (err == noErr) err = WritePrintDocument(session);
  if (err != noErr)
    platform::Logf(platform::LogLevel::kError, "Printing: the document was not written (%d)",
                   int(err));
  // This comes before the document is replaced: cairo may still write into its bytes while the
  // surface is destroyed.
  ClosePrintCairo(session->document);
  DisposePagePictures(session->document.pages);
  session->document = OpenPrintDocument{};
  session->documentOpen = false;
  return session->error = err;
}

// Makes a world the size of the paper and starts a picture recording in it, then puts the caller's
// port back; the caller gets the world from PMSessionGetGraphicsContext. After a failure no page
// is open.
OSStatus BeginPrintPage(PMPrintSession session, PMPageFormat format, const PMRect* frame) {
  if (!session) return kPMInvalidParameter;
  if (!session->documentOpen || session->pageOpen) return session->error = kPMOutOfScope;
  // A failed document takes no more pages, and its first error is answered again.
  if (session->document.error != noErr) return session->error = session->document.error;
  // A page's own format wins over the document's, so one landscape page can stand among portrait
  // ones.
  const PMOrientation orientation = format ? format->orientation : session->document.orientation;
  const bool landscape = orientation == kPMLandscape || orientation == kPMReverseLandscape;
  const SInt16 width = landscape ? kQ7PaperHeight : kQ7PaperWidth;
  const SInt16 height = landscape ? kQ7PaperWidth : kQ7PaperHeight;
  // The port's origin is the imageable area's top left, as a page's is.
  const Rect paper = {SInt16(-kQ7PageInset), SInt16(-kQ7PageInset), SInt16(height - kQ7PageInset),
                      SInt16(width - kQ7PageInset)};
  OpenPrintPage page;
  if (OSErr err = NewGWorld(&page.world, 32, &paper, nullptr, nullptr, 0))
    return session->error = err;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(page.world, nullptr);
  // Gives the page a clean white ground. It comes before OpenCPicture, so the erase is not part of
  // the recorded picture.
  EraseRect(&paper);
  OpenCPicParams header{};
  // The picture's frame is the paper unless the caller names another; the world keeps the paper's
  // size either way.
  header.srcRect = paper;
  if (frame)
    header.srcRect =
        Rect{SInt16(frame->top), SInt16(frame->left), SInt16(frame->bottom), SInt16(frame->right)};
  // These are 16.16 fixed-point numbers: 0x48 in the high half is 72 dots an inch, at which a
  // pixel and a point are the same size.
  header.hRes = header.vRes = 0x00480000;
  header.version = -2;
  page.picture = OpenCPicture(&header);
  // Drawing goes into the world and into the picture alike.
  if (page.picture) ShowPen();
  SetGWorld(savedPort, savedDevice);
  // Tested after the caller's port is back, so the world disposed of here is not the current port.
  if (!page.picture) {
    DisposeGWorld(page.world);
    return session->error = memFullErr;
  }
  session->page = page;
  session->pageOpen = true;
  return session->error = noErr;
}

OSStatus EndPrintPage(PMPrintSession session) {
  if (!session) return kPMInvalidParameter;
  if (!session->pageOpen) return session->error = kPMOutOfScope;
  CloseOpenPagePicture(session);
  OpenPrintDocument& doc = session->document;
  // The session lets go of the page before it is painted, so from here this function alone frees
  // the world and the picture, and the session's destructor cannot free them again.
  OpenPrintPage page = session->page;
  session->page = OpenPrintPage{};
  session->pageOpen = false;
  OSStatus err = noErr;
  if (doc.output == PrintOutput::kPreview || doc.output == PrintOutput::kPictFiles) {
    doc.pages.push_back(page.picture);
    // doc.pages owns the picture now; the null keeps KillPicture below away from it.
    page.picture = nullptr;
  } else if (doc.error == noErr) {
    err = PaintWorldPage(doc, page.world, page.picture);
  }
  if (page.picture) KillPicture(page.picture);
  DisposeGWorld(page.world);
  if (err != noErr && doc.error == noErr) doc.error = err;
  // Called after a failed page as well. doc.error is read afterwards, so a cancel that the idle
  // procedure sets through PMSessionSetError is answered by this same call.
  if (session->idle) session->idle();
  return session->error = doc.error;
}

// ---- Flattened blocks ---------------------------------------------------------

constexpr OSType kFlatSettingsTag = 'Q7PS';
constexpr OSType kFlatPageFormatTag = 'Q7PF';
// Both unflatten functions refuse another version, so a change to either layout needs a new
// number.
constexpr UInt16 kPrintFlatVersion = 1;
// The fixed part is 4 bytes of tag, 2 of version, 4 * 4 for copies, first page, last page and
// colour mode, 2 of destination and 3 * 2 of string lengths: 30. The format, location and job name
// follow without separators.
constexpr size_t kFlatSettingsHeader = 30;
// 4 bytes of tag, 2 of version, 2 of orientation, 8 of scale and 3 * 2 for the paper's width,
// height and inset: 22.
constexpr size_t kFlatPageFormatSize = 22;

OSStatus NewPrintHandleFrom(const std::vector<UInt8>& bytes, Handle* out) {
  *out = nullptr;
  // The caller owns the handle; if it cannot be made, out stays null.
  Handle h = NewHandle(Size(bytes.size()));
  if (!h) return memFullErr;
  std::memcpy(*h, bytes.data(), bytes.size());
  *out = h;
  return noErr;
}

// ---- Classic records -----------------------------------------------------------

// The classic record's version word as this printer writes it.
constexpr UInt16 kClassicPrintVersion = 3;
// The classic record's last page for "all pages".
constexpr UInt16 kClassicPrintAllPages = 9999;

// Big-endian, two bytes a side, in the order in which PMSessionConvertOldPrintRecord reads the
// paper back.
void WriteClassicRect(UInt8* at, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  platform::WriteBE16(at, UInt16(top));
  platform::WriteBE16(at + 2, UInt16(left));
  platform::WriteBE16(at + 4, UInt16(bottom));
  platform::WriteBE16(at + 6, UInt16(right));
}

bool IsLandscapeFormat(PMPageFormat format) {
  return format->orientation == kPMLandscape || format->orientation == kPMReverseLandscape;
}

// The adjusted rectangles, relative to the imageable area's top left.
PMRect AdjustedPageRectOf(PMPageFormat format) {
  // Were the paper 612 by 792 with an inset of 18, portrait would give 576 by 756 and landscape
  // 756 by 576.
  const double width =
      (IsLandscapeFormat(format) ? kQ7PaperHeight : kQ7PaperWidth) - 2 * kQ7PageInset;
  const double height =
      (IsLandscapeFormat(format) ? kQ7PaperWidth : kQ7PaperHeight) - 2 * kQ7PageInset;
  return PMRect{0, 0, height, width};
}

PMRect AdjustedPaperRectOf(PMPageFormat format) {
  // The page's bottom is the paper's height less two insets, and the paper starts one inset above
  // the origin, so adding a single inset gives its lower edge.
  const PMRect page = AdjustedPageRectOf(format);
  return PMRect{-double(kQ7PageInset), -double(kQ7PageInset), page.bottom + kQ7PageInset,
                page.right + kQ7PageInset};
}

}  // namespace

// Frees an abandoned job without writing it. The recording is closed before its picture is killed
// and its world disposed of. Held sheets naming this session are dropped, because completing one
// later would pass on a session that is gone.
OpaquePMPrintSession::~OpaquePMPrintSession() {
  if (pageOpen) {
    CloseOpenPagePicture(this);
    KillPicture(page.picture);
    DisposeGWorld(page.world);
  }
  ClosePrintCairo(document);
  DisposePagePictures(document.pages);
  DisposePagePictures(previews);
  std::erase_if(gHeldPrintSheets, [this](const HeldPrintSheet& s) { return s.session == this; });
}

// ---- Objects and sessions --------------------------------------------------------

OSStatus PMRetain(PMObject object) {
  if (!object) return kPMInvalidParameter;
  ++const_cast<PMObjectBase*>(static_cast<const PMObjectBase*>(object))->references;
  return noErr;
}

OSStatus PMRelease(PMObject object) {
  if (!object) return kPMInvalidParameter;
  auto* base = const_cast<PMObjectBase*>(static_cast<const PMObjectBase*>(object));
  // The whole program shares the printer, so its count stops at 1 and a surplus release does not
  // delete it.
  if (base == static_cast<PMObjectBase*>(&ThePrinter())) {
    if (base->references > 1) --base->references;
    return noErr;
  }
  if (--base->references == 0) delete base;
  return noErr;
}

// The caller gets the first reference and gives it back with PMRelease. If that destroys the
// session while a document is open, the job is abandoned.
OSStatus PMCreateSession(PMPrintSession* session) {
  if (!session) return kPMInvalidParameter;
  *session = new OpaquePMPrintSession;
  return noErr;
}

OSStatus PMSessionError(PMPrintSession session) {
  return session ? session->error : kPMInvalidParameter;
}

// Setting noErr clears the session's error but not one the document already holds, so a cancel
// cannot be taken back before the document ends.
OSStatus PMSessionSetError(PMPrintSession session, OSStatus error) {
  if (!session) return kPMInvalidParameter;
  session->error = error;
  // An error set while a document is open (a cancel, 128) ends that
  // document: every later page call answers it and nothing is written, so
  // a cancelled job leaves no file.
  if (error != noErr && session->documentOpen && session->document.error == noErr)
    session->document.error = error;
  return noErr;
}

OSStatus PMSessionSetIdleProc(PMPrintSession session, PMIdleProcPtr proc) {
  if (!session) return kPMInvalidParameter;
  session->idle = proc;
  return noErr;
}

// Lends the shared printer without adding a reference, unlike PMServerCreatePrinterList.
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer) {
  if (!session || !printer) return kPMInvalidParameter;
  *printer = &ThePrinter();
  return noErr;
}

// There is one printer, so this just checks that the id is its own and stores nothing.
OSStatus PMSessionSetCurrentPrinter(PMPrintSession session, CFStringRef printerId) {
  if (!session || !printerId) return kPMInvalidParameter;
  return PrintUtf8(printerId) == kQ7PrinterId ? noErr : kPMInvalidParameter;
}

// The printer keeps ownership of both strings, so the caller does not release what it gets here.
CFStringRef PMPrinterGetID(PMPrinter printer) { return printer ? printer->id : nullptr; }
CFStringRef PMPrinterGetName(PMPrinter printer) { return printer ? printer->name : nullptr; }

// Both accepted tags get the same answer. Bad arguments are reported before an error that a test
// has set.
OSStatus PMGetPrinterResolution(PMPrinter, PMTag tag, PMResolution* resolution) {
  if (!resolution) return kPMInvalidParameter;
  if (tag != kPMMaxSquareResolution && tag != kPMMaxResolutionRange) return kPMInvalidParameter;
  if (gPrinterResolutionError != noErr) return gPrinterResolutionError;
  *resolution = gPrinterResolution;
  return kPMNoError;
}

// Replaces whatever the vector held; the reference added is the caller's to release.
OSStatus PMServerCreatePrinterList(PMServer, std::vector<PMPrinter>* printers) {
  if (!printers) return kPMInvalidParameter;
  printers->assign(1, &ThePrinter());
  return PMRetain(&ThePrinter());
}

// ---- Print settings ----------------------------------------------------------

OSStatus PMCreatePrintSettings(PMPrintSettings* settings) {
  if (!settings) return kPMInvalidParameter;
  *settings = new OpaquePMPrintSettings;
  return noErr;
}

// Puts back everything but the job name, which stays as it was set.
OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings) {
  if (!session || !settings) return kPMInvalidParameter;
  settings->copies = 1;
  settings->firstPage = 1;
  settings->lastPage = kPMPrintAllPages;
  settings->colorMode = kPMColor;
  settings->destination = kPMDestinationPrinter;
  settings->format.clear();
  settings->hasLocation = false;
  settings->location = FSRef{};
  return noErr;
}

// Corrects nothing, so changed is answered false; values out of range, such as first page 5 with
// last page 3, answer kPMInvalidPrintSettings. The destination is not looked at, as
// BeginPrintDocument judges that.
OSStatus PMSessionValidatePrintSettings(PMPrintSession session, PMPrintSettings settings,
                                        Boolean* changed) {
  if (changed) *changed = false;
  if (!session || !settings) return kPMInvalidParameter;
  const bool valid = settings->copies >= 1 && settings->copies <= 9999 &&
                     settings->firstPage >= 1 && settings->firstPage <= settings->lastPage &&
                     settings->colorMode >= kPMBlackAndWhite &&
                     settings->colorMode <= kPMSpecialColor;
  return valid ? noErr : kPMInvalidPrintSettings;
}

// Copied field by field, since print objects cannot be assigned; dest keeps its own reference
// count.
OSStatus PMCopyPrintSettings(PMPrintSettings source, PMPrintSettings dest) {
  if (!source || !dest) return kPMInvalidParameter;
  const SInt32 references = dest->references;
  dest->copies = source->copies;
  dest->firstPage = source->firstPage;
  dest->lastPage = source->lastPage;
  dest->colorMode = source->colorMode;
  dest->jobName = source->jobName;
  dest->destination = source->destination;
  dest->format = source->format;
  dest->hasLocation = source->hasLocation;
  dest->location = source->location;
  dest->references = references;
  return noErr;
}

// A count of 0 or 10000 is stored as it is and found by PMSessionValidatePrintSettings. The
// unnamed last argument is not used.
OSStatus PMSetCopies(PMPrintSettings settings, UInt32 copies, Boolean) {
  if (OSStatus err = CheckPrintObject(settings)) return err;
  settings->copies = copies;
  return noErr;
}
OSStatus PMGetCopies(PMPrintSettings settings, UInt32* copies) {
  if (!settings || !copies) return kPMInvalidParameter;
  *copies = settings->copies;
  return noErr;
}
// Checks the range without storing it: the settings' first and last page stay as they are.
OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 minPage, UInt32 maxPage) {
  if (!settings || minPage < 1 || minPage > maxPage) return kPMInvalidParameter;
  // The range bounds the pages a dialog may offer; the virtual printer offers all.
  return noErr;
}
OSStatus PMSetFirstPage(PMPrintSettings settings, UInt32 first, Boolean) {
  if (OSStatus err = CheckPrintObject(settings)) return err;
  settings->firstPage = first;
  return noErr;
}
OSStatus PMGetFirstPage(PMPrintSettings settings, UInt32* first) {
  if (!settings || !first) return kPMInvalidParameter;
  *first = settings->firstPage;
  return noErr;
}
OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean) {
  if (OSStatus err = CheckPrintObject(settings)) return err;
  settings->lastPage = last;
  return noErr;
}
OSStatus PMGetLastPage(PMPrintSettings settings, UInt32* last) {
  if (!settings || !last) return kPMInvalidParameter;
  *last = settings->lastPage;
  return noErr;
}
OSStatus PMSetColorMode(PMPrintSettings settings, PMColorMode mode) {
  if (OSStatus err = CheckPrintObject(settings)) return err;
  settings->colorMode = mode;
  return noErr;
}
OSStatus PMGetColorMode(PMPrintSettings settings, PMColorMode* mode) {
  if (!settings || !mode) return kPMInvalidParameter;
  *mode = settings->colorMode;
  return noErr;
}
// A null name empties the job name, since PrintUtf8 answers an empty string for it, and the getter
// below then answers "Untitled".
OSStatus PMPrintSettingsSetJobName(PMPrintSettings settings, CFStringRef name) {
  if (OSStatus err = CheckPrintObject(settings)) return err;
  settings->jobName = PrintUtf8(name);
  return noErr;
}
OSStatus PMPrintSettingsGetJobName(PMPrintSettings settings, CFStringRef* name) {
  if (!settings || !name) return kPMInvalidParameter;
  *name = NewPrintString(settings->jobName.empty() ? "Untitled" : settings->jobName);
  return noErr;
}

// ---- Page formats ------------------------------------------------------------------

OSStatus PMCreatePageFormat(PMPageFormat* format) {
  if (!format) return kPMInvalidParameter;
  *format = new OpaquePMPageFormat;
  return noErr;
}

OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format) {
  if (!session || !format) return kPMInvalidParameter;
  format->orientation = kPMPortrait;
  format->scale = 100.0;
  return noErr;
}

OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format,
                                     Boolean* changed) {
  if (changed) *changed = false;
  if (!session || !format) return kPMInvalidParameter;
  // isfinite is there for infinity, which would pass the test for a positive scale.
  const bool valid = format->orientation >= kPMPortrait &&
                     format->orientation <= kPMReverseLandscape && std::isfinite(format->scale) &&
                     format->scale > 0;
  return valid ? noErr : kPMInvalidPageFormat;
}

OSStatus PMCopyPageFormat(PMPageFormat source, PMPageFormat dest) {
  if (!source || !dest) return kPMInvalidParameter;
  dest->orientation = source->orientation;
  dest->scale = source->scale;
  return noErr;
}

OSStatus PMSetOrientation(PMPageFormat format, PMOrientation orientation, Boolean) {
  if (OSStatus err = CheckPrintObject(format)) return err;
  format->orientation = orientation;
  return noErr;
}
OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* orientation) {
  if (!format || !orientation) return kPMInvalidParameter;
  *orientation = format->orientation;
  return noErr;
}
OSStatus PMSetScale(PMPageFormat format, double scale) {
  if (OSStatus err = CheckPrintObject(format)) return err;
  format->scale = scale;
  return noErr;
}
OSStatus PMGetScale(PMPageFormat format, double* scale) {
  if (!format || !scale) return kPMInvalidParameter;
  *scale = format->scale;
  return noErr;
}
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect) {
  if (!format || !rect) return kPMInvalidParameter;
  *rect = AdjustedPageRectOf(format);
  return noErr;
}
OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* rect) {
  if (!format || !rect) return kPMInvalidParameter;
  *rect = AdjustedPaperRectOf(format);
  return noErr;
}
// Portrait from 0,0 whatever the format's orientation, unlike the adjusted rectangles.
OSStatus PMGetUnadjustedPaperRect(PMPageFormat format, PMRect* rect) {
  if (!format || !rect) return kPMInvalidParameter;
  *rect = PMRect{0, 0, double(kQ7PaperHeight), double(kQ7PaperWidth)};
  return noErr;
}
// The printer has one paper size, so a rectangle within 1 point of it on each side is accepted and
// nothing is stored. Its position does not matter, as the sides alone are compared.
OSStatus PMSetUnadjustedPaperRect(PMPageFormat format, const PMRect* rect) {
  if (OSStatus err = CheckPrintObject(format)) return err;
  if (!rect) return kPMInvalidParameter;
  const double width = rect->right - rect->left, height = rect->bottom - rect->top;
  // Written so that a NaN fails too.
  const bool ours =
      std::fabs(width - kQ7PaperWidth) <= 1 && std::fabs(height - kQ7PaperHeight) <= 1;
  return ours ? noErr : kPMInvalidParameter;
}

// ---- Flattening ------------------------------------------------------------------------

OSStatus PMFlattenPrintSettings(PMPrintSettings settings, Handle* flat) {
  if (!settings || !flat) return kPMInvalidParameter;
  // A location is flattened as its colon path, and having none as an empty string, which
  // PMUnflattenPrintSettings reads back as no location.
  const std::string location = settings->hasLocation ? FSRefGetColonPath(settings->location) : "";
  const std::string& format = settings->format;
  const std::string& job = settings->jobName;
  // The lengths are written in 16 bits. A longer string would leave a length that does not match
  // its bytes, and the block could not be read back.
  if (format.size() > 0xFFFF || location.size() > 0xFFFF || job.size() > 0xFFFF)
    return kPMInvalidParameter;
  std::vector<UInt8> bytes(kFlatSettingsHeader);
  UInt8* b = bytes.data();
  platform::WriteBE32(b, kFlatSettingsTag);
  platform::WriteBE16(b + 4, kPrintFlatVersion);
  platform::WriteBE32(b + 6, settings->copies);
  platform::WriteBE32(b + 10, settings->firstPage);
  platform::WriteBE32(b + 14, settings->lastPage);
  platform::WriteBE32(b + 18, settings->colorMode);
  platform::WriteBE16(b + 22, settings->destination);
  platform::WriteBE16(b + 24, UInt16(format.size()));
  platform::WriteBE16(b + 26, UInt16(location.size()));
  platform::WriteBE16(b + 28, UInt16(job.size()));
  // A 15-byte format, no location and a 6-byte job name make a block of 30 + 15 + 0 + 6 = 51
  // bytes.
  bytes.insert(bytes.end(), format.begin(), format.end());
  bytes.insert(bytes.end(), location.begin(), location.end());
  bytes.insert(bytes.end(), job.begin(), job.end());
  return NewPrintHandleFrom(bytes, flat);
}

OSStatus PMUnflattenPrintSettings(Handle flat, PMPrintSettings* settings) {
  if (!settings) return kPMInvalidParameter;
  *settings = nullptr;
  if (!flat || !*flat) return kPMInvalidParameter;
  const SInt64 size = GetHandleSize(flat);
  const auto* b = reinterpret_cast<const UInt8*>(*flat);
  // The size is tested first, because the tag, version and lengths are read from the header it
  // proves to be there.
  if (size < SInt64(kFlatSettingsHeader) || platform::ReadBE32(b) != kFlatSettingsTag ||
      platform::ReadBE16(b + 4) != kPrintFlatVersion)
    return kPMInvalidParameter;
  const SInt64 formatLength = platform::ReadBE16(b + 24);
  const SInt64 locationLength = platform::ReadBE16(b + 26);
  const SInt64 jobLength = platform::ReadBE16(b + 28);
  // The lengths must account for the block exactly; the string reads below rely on that. Each is
  // at most 65535 and they are added in 64 bits, so the sum cannot overflow.
  if (SInt64(kFlatSettingsHeader) + formatLength + locationLength + jobLength != size)
    return kPMInvalidParameter;
  const char* text = reinterpret_cast<const char*>(b + kFlatSettingsHeader);
  FSRef location;
  const std::string locationPath(text + formatLength, size_t(locationLength));
  if (locationLength > 0 && FSMakeRefFromColonPath(locationPath, &location) != noErr)
    return kPMInvalidParameter;
  // Made after the last check, so no early return has an object to free. The numbers are taken as
  // they stand, without a range check.
  auto* made = new OpaquePMPrintSettings;
  made->copies = platform::ReadBE32(b + 6);
  made->firstPage = platform::ReadBE32(b + 10);
  made->lastPage = platform::ReadBE32(b + 14);
  made->colorMode = platform::ReadBE32(b + 18);
  made->destination = platform::ReadBE16(b + 22);
  made->format.assign(text, size_t(formatLength));
  made->hasLocation = locationLength > 0;
  made->location = location;
  made->jobName.assign(text + formatLength + locationLength, size_t(jobLength));
  *settings = made;
  return noErr;
}

OSStatus PMFlattenPageFormat(PMPageFormat format, Handle* flat) {
  if (!format || !flat) return kPMInvalidParameter;
  std::vector<UInt8> bytes(kFlatPageFormatSize);
  UInt8* b = bytes.data();
  platform::WriteBE32(b, kFlatPageFormatTag);
  platform::WriteBE16(b + 4, kPrintFlatVersion);
  platform::WriteBE16(b + 6, format->orientation);
  platform::WriteBEDouble(b + 8, format->scale);
  platform::WriteBE16(b + 16, UInt16(kQ7PaperWidth));
  platform::WriteBE16(b + 18, UInt16(kQ7PaperHeight));
  platform::WriteBE16(b + 20, UInt16(kQ7PageInset));
  return NewPrintHandleFrom(bytes, flat);
}

OSStatus PMUnflattenPageFormat(Handle flat, PMPageFormat* format) {
  if (!format) return kPMInvalidParameter;
  *format = nullptr;
  if (!flat || !*flat) return kPMInvalidParameter;
  const auto* b = reinterpret_cast<const UInt8*>(*flat);
  // This block has no variable part, so its size must match exactly. That test comes before the
  // reads of tag and version, which depend on it.
  if (GetHandleSize(flat) != Size(kFlatPageFormatSize) ||
      platform::ReadBE32(b) != kFlatPageFormatTag || platform::ReadBE16(b + 4) != kPrintFlatVersion)
    return kPMInvalidParameter;
  auto* made = new OpaquePMPageFormat;
  made->orientation = platform::ReadBE16(b + 6);
  made->scale = platform::ReadBEDouble(b + 8);
  *format = made;
  return noErr;
}

// ---- Classic records ----------------------------------------------------------------------

OSStatus PMSessionMakeOldPrintRecord(PMPrintSession session, PMPrintSettings settings,
                                     PMPageFormat format, Handle* record) {
  if (!record) return kPMInvalidParameter;
  *record = nullptr;
  if (!session || !settings || !format) return kPMInvalidParameter;
  // Cleared, so the fields not written below read as 0.
  Handle h = NewHandleClear(kClassicPrintRecordSize);
  if (!h) return memFullErr;
  // Nothing from here to the end allocates, so this pointer stays good although the handle is not
  // locked.
  auto* b = reinterpret_cast<UInt8*>(*h);
  const PMRect page = AdjustedPageRectOf(format);
  const PMRect paper = AdjustedPaperRectOf(format);
  platform::WriteBE16(b, kClassicPrintVersion);
  // prInfo: device, vertical and horizontal resolution, page rectangle.
  platform::WriteBE16(b + 4, 72);
  platform::WriteBE16(b + 6, 72);
  WriteClassicRect(b + 8, SInt16(page.top), SInt16(page.left), SInt16(page.bottom),
                   SInt16(page.right));
  WriteClassicRect(b + 16, SInt16(paper.top), SInt16(paper.left), SInt16(paper.bottom),
                   SInt16(paper.right));
  // prStl: the paper in 1/120 inch, as it stands in the feeder.
  platform::WriteBE16(b + 26, UInt16(kQ7PaperHeight * 120 / 72));
  // A side of 792 points would become 792 * 120 / 72 = 1320. Multiplying first matters in
  // integers, where 120 / 72 alone is 1.
  platform::WriteBE16(b + 28, UInt16(kQ7PaperWidth * 120 / 72));
  // prInfoPT: the same as prInfo.
  std::memcpy(b + 32, b + 2, 14);
  // prJob: first and last page, copies.
  platform::WriteBE16(b + 62, UInt16(std::min<UInt32>(settings->firstPage, kClassicPrintAllPages)));
  // Larger numbers are written as 9999, which the conversion back reads as all pages.
  platform::WriteBE16(b + 64, UInt16(std::min<UInt32>(settings->lastPage, kClassicPrintAllPages)));
  platform::WriteBE16(b + 66, UInt16(std::min<UInt32>(settings->copies, kClassicPrintAllPages)));
  *record = h;
  return noErr;
}

OSStatus PMSessionConvertOldPrintRecord(PMPrintSession session, Handle record,
                                        PMPrintSettings* settings, PMPageFormat* format) {
  // Both answers are cleared first, so a refused record leaves neither set.
  if (settings) *settings = nullptr;
  if (format) *format = nullptr;
  if (!session || !record || !*record || !settings || !format ||
      GetHandleSize(record) < kClassicPrintRecordSize)
    return kPMInvalidParameter;
  const auto* b = reinterpret_cast<const UInt8*>(*record);
  // The record is read for the paper's shape, the page range and the copies; the rest, such as the
  // destination and the scale, keeps a new object's values.
  auto* madeSettings = new OpaquePMPrintSettings;
  auto* madeFormat = new OpaquePMPageFormat;
  const SInt16 paperTop = SInt16(platform::ReadBE16(b + 16));
  const SInt16 paperLeft = SInt16(platform::ReadBE16(b + 18));
  const SInt16 paperBottom = SInt16(platform::ReadBE16(b + 20));
  const SInt16 paperRight = SInt16(platform::ReadBE16(b + 22));
  // Orientation is told from the shape of the paper, so a reverse landscape format that went into
  // a record comes back as plain landscape.
  if (paperRight - paperLeft > paperBottom - paperTop) madeFormat->orientation = kPMLandscape;
  const UInt16 first = platform::ReadBE16(b + 62);
  const UInt16 last = platform::ReadBE16(b + 64);
  const UInt16 copies = platform::ReadBE16(b + 66);
  // Numbers out of range fall back to usable ones: a first page of 0 becomes 1, and a last page of
  // 9999 or one before the first becomes all pages. First 5 with last 3 therefore prints from 5 to
  // the end.
  madeSettings->firstPage = first >= 1 && first < kClassicPrintAllPages ? first : 1;
  madeSettings->lastPage =
      last >= madeSettings->firstPage && last < kClassicPrintAllPages ? last : kPMPrintAllPages;
  madeSettings->copies = copies >= 1 && copies <= kClassicPrintAllPages ? copies : 1;
  *settings = madeSettings;
  *format = madeFormat;
  return noErr;
}

// ---- Destinations -----------------------------------------------------------------

OSStatus PMSessionSetDestination(PMPrintSession session, PMPrintSettings settings,
                                 PMDestinationType type, CFStringRef format,
                                 const FSRef* location) {
  if (!session || !settings) return kPMInvalidParameter;
  // Refused before a field changes, so the settings keep their former destination.
  if (location && IsProtectedPrintFile(*location)) {
    platform::Logf(platform::LogLevel::kError,
                   "Printing: refused a destination over the database's file %s",
                   FSRefGetColonPath(*location).c_str());
    return kPMInvalidParameter;
  }
  // The kind and format are stored as given; PrintOutputOf decides whether they can be printed
  // when a document begins.
  settings->destination = type;
  settings->format = PrintUtf8(format);
  settings->hasLocation = location != nullptr;
  settings->location = location ? *location : FSRef{};
  return noErr;
}

OSStatus PMSessionGetDestinationType(PMPrintSession session, PMPrintSettings settings,
                                     PMDestinationType* type) {
  if (!session || !settings || !type) return kPMInvalidParameter;
  *type = settings->destination;
  return noErr;
}

OSStatus PMSessionCopyDestinationFormat(PMPrintSession session, PMPrintSettings settings,
                                        CFStringRef* format) {
  // An empty format answers noErr with a null string; otherwise the caller releases the new one.
  if (!session || !settings || !format) return kPMInvalidParameter;
  *format = settings->format.empty() ? nullptr : NewPrintString(settings->format);
  return noErr;
}

OSStatus PMSessionCopyDestinationLocation(PMPrintSession session, PMPrintSettings settings,
                                          FSRef* location) {
  if (!session || !settings || !location || !settings->hasLocation) return kPMInvalidParameter;
  *location = settings->location;
  return noErr;
}

OSStatus PMSessionGetDocumentFormatGeneration(PMPrintSession session,
                                              std::vector<std::string>* formats) {
  if (!session || !formats) return kPMInvalidParameter;
  *formats = {kPMDocumentFormatDefault, kPMDocumentFormatPDF, kPMDocumentFormatPostScript};
  return noErr;
}

OSStatus PMSessionSetDocumentFormatGeneration(PMPrintSession session, const std::string& format,
                                              const std::vector<std::string>&) {
  if (!session) return kPMInvalidParameter;
  session->documentFormat = format;
  return noErr;
}

// ---- Documents and pages ------------------------------------------------------------

OSStatus PMSessionBeginDocument(PMPrintSession session, PMPrintSettings settings,
                                PMPageFormat format) {
  return BeginPrintDocument(session, settings, format);
}
// The forms with and without a dialog do the same work, as no progress dialog is shown here.
OSStatus PMSessionBeginDocumentNoDialog(PMPrintSession session, PMPrintSettings settings,
                                        PMPageFormat format) {
  return BeginPrintDocument(session, settings, format);
}
OSStatus PMSessionEndDocument(PMPrintSession session) { return EndPrintDocument(session); }
OSStatus PMSessionEndDocumentNoDialog(PMPrintSession session) { return EndPrintDocument(session); }
OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect* frame) {
  return BeginPrintPage(session, format, frame);
}
OSStatus PMSessionBeginPageNoDialog(PMPrintSession session, PMPageFormat format,
                                    const PMRect* frame) {
  return BeginPrintPage(session, format, frame);
}
OSStatus PMSessionEndPage(PMPrintSession session) { return EndPrintPage(session); }
OSStatus PMSessionEndPageNoDialog(PMPrintSession session) { return EndPrintPage(session); }

// Lends the open page's world as the port to draw in. EndPrintPage disposes of it, so the pointer
// must not be used after the page ends. A null type asks for the default context.
OSStatus PMSessionGetGraphicsContext(PMPrintSession session, const char* type, void** context) {
  if (context) *context = nullptr;
  if (!session || !context) return kPMInvalidParameter;
  const std::string_view kind = type ? type : kPMGraphicsContextDefault;
  if (kind != kPMGraphicsContextDefault && kind != kPMGraphicsContextQuickDraw)
    return kPMInvalidParameter;
  if (!session->pageOpen) return kPMOutOfScope;
  *context = session->page.world;
  return noErr;
}

// Hands the pictures over: the caller has to kill them, and a second call answers an empty list.
std::vector<PicHandle> PMSessionCopyPreviewPictures(PMPrintSession session) {
  if (!session) return {};
  std::vector<PicHandle> out = std::move(session->previews);
  session->previews.clear();
  return out;
}

// Answers a copy; the session's own list stays until the next document begins.
std::vector<FSRef> PMSessionCopyOutputFiles(PMPrintSession session) {
  return session ? session->outputs : std::vector<FSRef>{};
}

// ---- Dialogs ----------------------------------------------------------------------------

namespace {

// Asks the Responder; answers whether the person accepted, and the answer.
bool AskPrintDialog(const char* source, const char* title, platform::Answer* answer) {
  platform::Question question;
  question.kind = platform::QuestionKind::kPicker;
  question.source = source;
  question.texts = {title, kQ7PrinterName};
  *answer = platform::Ask(question);
  return answer->result == noErr && !platform::IsCancelAnswer(question, *answer);
}

// Where an accepted print dialog sends the document: the answer's item in
// the print record's destination kinds, its text the file's colon path.
void TakePrintDestination(PMPrintSettings settings, const platform::Answer& answer) {
  FSRef location;
  // An empty path, or one that makes no file reference, leaves a file destination without a
  // location, which BeginPrintDocument then refuses.
  const bool hasPath =
      !answer.text.empty() && FSMakeRefFromColonPath(answer.text, &location) == noErr;
  auto file = [&](const char* format) {
    settings->destination = kPMDestinationFile;
    settings->format = format;
    settings->hasLocation = hasPath;
    settings->location = hasPath ? location : FSRef{};
  };
  // Item 1 and unknown items choose the printer.
  switch (answer.item) {
    case 2: file(kPMDocumentFormatPostScript); break;
    case 3: file(kPMDocumentFormatPDF); break;
    case 4: file(kPMDocumentFormatPICT); break;
    case 5:
      settings->destination = kPMDestinationPreview;
      settings->format.clear();
      settings->hasLocation = false;
      break;
    default:
      settings->destination = kPMDestinationPrinter;
      settings->format.clear();
      settings->hasLocation = false;
      break;
  }
}

// With sheets on, the answer goes to the sheet-done procedure instead.
OSStatus PrintDialogAnswered(PMPrintSession session, bool accepted, Boolean* acceptedOut) {
  if (!session->sheetWindow) {
    *acceptedOut = accepted;
    return noErr;
  }
  *acceptedOut = false;
  // The caller sees false even for an accepted sheet and has to wait for the sheet-done procedure,
  // which can run before this returns. The call uses copies, so the procedure may change the
  // session's sheet.
  const HeldPrintSheet sheet{session, session->sheetWindow, session->sheetDone, accepted};
  if (gHoldPrintSheets)
    gHeldPrintSheets.push_back(sheet);
  else if (sheet.done)
    sheet.done(sheet.session, sheet.window, sheet.accepted);
  return noErr;
}

}  // namespace

// Stays in force for the session's later dialogs. A null window turns sheets off and drops the
// procedure with it.
OSStatus PMSessionUseSheets(PMPrintSession session, WindowRef window, PMSheetDoneProcPtr done) {
  if (!session) return kPMInvalidParameter;
  session->sheetWindow = window;
  session->sheetDone = window ? done : nullptr;
  return noErr;
}

OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted) {
  if (!session || !format || !accepted) return kPMInvalidParameter;
  platform::Answer answer;
  const bool ok = AskPrintDialog("PMSessionPageSetupDialog", "Page Setup", &answer);
  // The answer's item is the orientation itself; another value leaves the format alone, though the
  // dialog still counts as accepted. The format changes before the answer is passed on, so a
  // sheet-done procedure sees the new orientation.
  if (ok && answer.item >= kPMPortrait && answer.item <= kPMReverseLandscape)
    format->orientation = PMOrientation(answer.item);
  return PrintDialogAnswered(session, ok, accepted);
}

OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings, PMPageFormat format,
                              Boolean* accepted) {
  if (!session || !settings || !format || !accepted) return kPMInvalidParameter;
  platform::Answer answer;
  const bool ok = AskPrintDialog("PMSessionPrintDialog", "Print", &answer);
  // A cancelled dialog leaves the settings as they were.
  if (ok) TakePrintDestination(settings, answer);
  return PrintDialogAnswered(session, ok, accepted);
}

OSStatus PMSessionPrintDialogInit(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format, PMDialog* dialog) {
  if (dialog) *dialog = nullptr;
  if (!session || !settings || !format || !dialog) return kPMInvalidParameter;
  *dialog = new OpaquePMDialog;
  return noErr;
}

OSStatus PMSessionPrintDialogMain(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format, Boolean* accepted,
                                  PMPrintDialogInitProcPtr init) {
  if (!session || !settings || !format || !accepted) return kPMInvalidParameter;
  if (init) {
    PMDialog dialog = nullptr;
    init(settings, &dialog);
  }
  platform::Answer answer;
  const bool ok = AskPrintDialog("PMSessionPrintDialogMain", "Print", &answer);
  if (ok) TakePrintDestination(settings, answer);
  *accepted = ok;
  return noErr;
}

// No window stands behind the dialog object, so a good call answers noErr with a null pointer, and
// callers have to expect that.
OSStatus PMGetDialogPtr(PMDialog dialog, void** dialogPtr) {
  if (!dialog || !dialogPtr) return kPMInvalidParameter;
  *dialogPtr = nullptr;
  return noErr;
}

OSStatus PMSetItemProc(PMDialog dialog, PMItemProcPtr proc) {
  if (!dialog) return kPMInvalidParameter;
  dialog->itemProc = proc;
  return noErr;
}

OSStatus PMGetItemProc(PMDialog dialog, PMItemProcPtr* proc) {
  if (!dialog || !proc) return kPMInvalidParameter;
  *proc = dialog->itemProc;
  return noErr;
}

// ---- Program-level helpers -------------------------------------------------------------

namespace platform::draw {

// Answers the hooks themselves, so the program installs its own by assigning to the result.
PrintingPlaceHooks& PrintingPlaces() { return gPrintingPlaces; }

// Runs a whole job through the public calls, with one page for each world. err keeps the first
// failure; the steps after it are skipped or run just to clean up.
OSStatus PrintWorldsAsPdf(const std::vector<GWorldPtr>& pages, std::string_view colonPath) {
  FSRef location;
  if (OSErr err = FSMakeRefFromColonPath(colonPath, &location)) return err;
  PMPrintSession session = nullptr;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  OSStatus err = PMCreateSession(&session);
  if (err == noErr) err = PMCreatePrintSettings(&settings);
  if (err == noErr) err = PMCreatePageFormat(&format);
  if (err == noErr) err = PMSessionDefaultPrintSettings(session, settings);
  if (err == noErr) err = PMSessionDefaultPageFormat(session, format);
  CFStringRef pdf = CFStringCreateWithCString(nullptr, kPMDocumentFormatPDF, kCFStringEncodingUTF8);
  if (err == noErr)
    err = PMSessionSetDestination(session, settings, kPMDestinationFile, pdf, &location);
  // The settings hold the format as their own std::string, so this string can go at once, whether
  // or not the destination was set.
  CFRelease(pdf);
  if (err == noErr) err = PMSessionBeginDocumentNoDialog(session, settings, format);
  for (size_t i = 0; err == noErr && i < pages.size(); ++i) {
    err = PMSessionBeginPageNoDialog(session, format, nullptr);
    void* context = nullptr;
    if (err == noErr)
      err = PMSessionGetGraphicsContext(session, kPMGraphicsContextDefault, &context);
    if (err == noErr) {
      auto page = static_cast<CGrafPtr>(context);
      CGrafPtr savedPort = nullptr;
      GDHandle savedDevice = nullptr;
      GetGWorld(&savedPort, &savedDevice);
      SetGWorld(page, nullptr);
      Rect from;
      GetPortBounds(pages[i], &from);
      // The image's top left at the paper's.
      const Rect to = {SInt16(-kQ7PageInset), SInt16(-kQ7PageInset),
                       SInt16(from.bottom - from.top - kQ7PageInset),
                       SInt16(from.right - from.left - kQ7PageInset)};
      // Both rectangles have the same size, so the image is not scaled. The copy is drawn into the
      // page's world and recorded in its picture.
      CopyBits(GetPortBitMapForCopyBits(pages[i]), GetPortBitMapForCopyBits(page), &from, &to,
               srcCopy, nullptr);
      SetGWorld(savedPort, savedDevice);
    }
    // Also called when the page did not begin; it then answers kPMOutOfScope, which does not
    // replace the earlier error.
    const OSStatus ended = PMSessionEndPageNoDialog(session);
    if (err == noErr) err = ended;
  }
  if (session) {
    // False when the begin was refused, with nothing to end. The file is written by this end, so
    // its status belongs to the answer.
    if (session->documentOpen) {
      const OSStatus ended = PMSessionEndDocumentNoDialog(session);
      if (err == noErr) err = ended;
    }
  }
  if (format) IgnoreStatus(PMRelease(format), "released with its job");
  if (settings) IgnoreStatus(PMRelease(settings), "released with its job");
  if (session) IgnoreStatus(PMRelease(session), "released with its job");
  return err;
}

// Held sheets are dropped without calling their procedures. Living sessions and the object count
// are not touched, so releasing them stays with the test.
void ResetPrintingForTests() {
  gPrintingPlaces = PrintingPlaceHooks{};
  gHoldPrintSheets = false;
  gHeldPrintSheets.clear();
  gPrinterResolution = PMResolution{72, 72};
  gPrinterResolutionError = noErr;
}

// Stays in force until it is called again or ResetPrintingForTests runs; noErr lets the resolution
// be answered.
void SetPrinterResolutionForTests(double hRes, double vRes, OSStatus error) {
  gPrinterResolution = PMResolution{hRes, vRes};
  gPrinterResolutionError = error;
}

}  // namespace platform::draw

namespace platform::sim {

void HoldPrintSheets(bool hold) { gHoldPrintSheets = hold; }

bool CompleteHeldPrintSheet() {
  if (gHeldPrintSheets.empty()) return false;
  // Oldest first. The sheet is copied and taken out of the queue before the call, because its
  // procedure may hold another sheet or release the session, and both change the vector.
  const HeldPrintSheet sheet = gHeldPrintSheets.front();
  gHeldPrintSheets.erase(gHeldPrintSheets.begin());
  if (sheet.done) sheet.done(sheet.session, sheet.window, sheet.accepted);
  return true;
}

SInt32 LivePrintObjects() { return gLivePrintObjects; }

}  // namespace platform::sim
