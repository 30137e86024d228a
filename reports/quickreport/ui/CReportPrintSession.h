// The report print session: one quick report's hold on the program's print
// job (reports/printing/PrintJob.h). It turns a print record's paper and
// page rectangles into the report's page geometry in thousandths of a
// centimetre, opens the job's document with its first page, gives out the
// following pages and hands the printer output a CReportPainter bound to the
// page's port (the print port, or the preview's recording port).
//
// Calling order: construct (the printer output claims the printer first) ->
// ComputePageInfo -> BeginJob -> NewPage* -> EndJob -> destroy. The session
// never claims the printer itself, but always releases it when it goes.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "framework/core/VString.h"
#include "framework/system/PrintRecords.h"
#include "platform/MacTypes.h"

class VPainter;

namespace quickreport {

class CReportPainter;

// p points as thousandths of a centimetre: p x 2.54 / 72 x 1000 truncated
// toward zero, exact for whole points (Letter's 612 is 21590, 18 is 635).
SInt32 PointsToThousandthsCm(double points);
// The inverse the printer output lays pages out with: x x 72 / 2540
// truncated toward zero, exact (635 is 18 points again).
SInt32 ThousandthsCmToPoints(SInt32 thousandths);

// GetPageInfo's 50-byte record, host order (nothing stores it).
struct CReportPageInfo {
  UInt16 pageFlags = 0;
  UInt8 landscape = 0;
  UInt8 secondFlag = 0;
  SInt32 paperWidth = 0, paperHeight = 0;
  SInt32 marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  SInt32 pageLeft = 0, pageRight = 0, pageTop = 0, pageBottom = 0;
  SInt16 scale = 100;
  SInt16 resolutionH = 72, resolutionV = 72;
};

class CReportPrintSession : public VObject {
 public:
  // An idle session with its geometry computed from record (may be null:
  // everything 0). The record is not kept.
  explicit CReportPrintSession(PrintRecord record);
  // Ends an open job (EndJob) and releases the printer (EndPrintJob).
  ~CReportPrintSession() override;
  CReportPrintSession(const CReportPrintSession&) = delete;
  CReportPrintSession& operator=(const CReportPrintSession&) = delete;

  // Names the job (at most 255 characters), makes a copy of record the
  // job's print record and opens the document with its first page. The
  // painter on the page's port, owned by the session, or null when the job
  // reports a cancel or an error.
  virtual CReportPainter* BeginJob(const VString& jobName, PrintRecord record);
  // Finishes the open page, ends the document, deletes the painter and
  // closes the progress display. Nothing to do when no job was begun.
  virtual void EndJob();
  virtual void GetPageInfo(CReportPageInfo* out) const;
  virtual void GetMargins(SInt32* left, SInt32* top, SInt32* right, SInt32* bottom) const;
  virtual void GetPageMargins(SInt32* left, SInt32* top, SInt32* right, SInt32* bottom) const;
  // Paper less the first margin set.
  virtual void GetPrintableSize(SInt32* width, SInt32* height) const;
  virtual void GetPaperSize(SInt32* width, SInt32* height) const;
  // Finishes the open page and starts the next; false (and the page that
  // failed to start finished) on a cancel or an error, or without painter.
  virtual bool NewPage();
  // The page setup dialog on record (the Responder answers); accepted
  // recomputes the geometry from it.
  virtual bool RunPageSetup(PrintRecord record);
  // The print dialog on record, shown (the Responder answers; the daemon
  // cancels); accepted recomputes the geometry from it.
  virtual bool RunPrintDialog(PrintRecord record);
  virtual CReportPainter* GetPainter() const { return painter.get(); }

  // The page geometry of record: its printable page brought up to date,
  // then paper, margins and page margins in thousandths of a centimetre.
  void ComputePageInfo(PrintRecord record);

  PrintPortRecord* document = nullptr;  // cleared when a job begins
  UInt16 pageFlags = 0;                 // set by nothing; copied out
  UInt8 landscape = 0;
  UInt8 secondFlag = 0;  // set by nothing; copied out
  SInt32 paperWidth = 0, paperHeight = 0;
  SInt32 marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  SInt32 pageLeft = 0, pageRight = 0, pageTop = 0, pageBottom = 0;
  SInt16 scale = 100;
  SInt16 resolutionH = 72, resolutionV = 72;
  UInt8 jobOpen = 0;                        // a page of the session's job is open
  UInt8 jobBegun = 0;                       // BeginJob ran: EndJob ends the document
  std::unique_ptr<CReportPainter> painter;  // null when no job is open

 private:
  void ReleasePagePort();
  // The port painter the report painter draws through; moved to each new
  // page's port.
  std::unique_ptr<VPainter> portPainter_;
};

}  // namespace quickreport
