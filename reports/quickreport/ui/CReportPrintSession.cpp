/*
 * Runs one report's share of the print job kept by the reports functions and converts a print
 * record's rectangles into the report's units. The geometry is computed from a record and
 * afterwards just copied out by the getters. A job goes through BeginJob, NewPage and EndJob, and
 * two flags link them: jobBegun says a document has to be ended, jobOpen that a page has to be
 * finished. The report painter draws through the port painter, so NewPage rebinds the latter and
 * the caller's CReportPainter pointer stays good until EndJob.
 */
#include "reports/quickreport/ui/CReportPrintSession.h"

#include <cmath>

#include "framework/ui/views/VPainter.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintDialogs.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/quickreport/ui/CReportPainter.h"

namespace quickreport {

SInt32 PointsToThousandthsCm(double points) {
  // Whole points (every rectangle of a print record) convert exactly: in
  // floating point 18 points would come out as 634.99..., a thousandth short.
  const double whole = std::trunc(points);
  if (whole == points && std::fabs(whole) < 1e9) return SInt32(SInt64(whole) * 2540 / 72);
  // Fractions of a point take this path: 0.5 gives 17.63... and so 17.
  return SInt32(std::trunc(points * 2.54 / 72.0 * 1000.0));
}

// Both conversions truncate, so a round trip is exact for multiples of 18 points (2540 / 72 is 635
// / 18). Another positive whole number comes back one lower: 100 points are 3527 thousandths, and
// those are 99 points.
SInt32 ThousandthsCmToPoints(SInt32 thousandths) {
  // Exact, truncated toward zero: 635 is 18 points, not 17.99.
  return SInt32(SInt64(thousandths) * 72 / 2540);
}

CReportPrintSession::CReportPrintSession(PrintRecord record) { ComputePageInfo(record); }

// EndJob is named with its class because a destructor cannot reach a derived override.
CReportPrintSession::~CReportPrintSession() {
  // A job whose begin failed has its document and display open all the
  // same: they are ended too.
  if (painter || jobBegun) CReportPrintSession::EndJob();
  painter.reset();
  portPainter_.reset();
  // The printer output claimed the printer for this session: it is given
  // back whatever happened.
  reports::EndPrintJob();
}

void CReportPrintSession::ComputePageInfo(PrintRecord record) {
  scale = 100;
  resolutionH = resolutionV = 72;
  // Without a record the remaining fields keep what they hold: 0 in a new session, the earlier
  // geometry in a later call.
  if (record == nullptr) return;
  // Has to come before the two rectangles are read, since it brings the page rectangle up to date.
  reports::RefreshPrintablePageRect(record);
  Rect page{0, 0, 0, 0}, paper{0, 0, 0, 0};
  GetPrintPageRect(record, &page);
  GetPrintPaperRect(record, &paper);
  landscape = page.right > page.bottom ? 1 : 0;
  paperWidth = PointsToThousandthsCm(double(paper.right) - paper.left);
  paperHeight = PointsToThousandthsCm(double(paper.bottom) - paper.top);
  // The page's top left corner is taken as the origin, so the paper starts at negative
  // coordinates: a paper.left of -18 is a left margin of 635.
  marginLeft = PointsToThousandthsCm(-double(paper.left));
  marginTop = PointsToThousandthsCm(-double(paper.top));
  marginRight = PointsToThousandthsCm(double(paper.right) - page.right);
  marginBottom = PointsToThousandthsCm(double(paper.bottom) - page.bottom);
  pageLeft = marginLeft;
  pageTop = marginTop;
  pageRight = marginRight;
  pageBottom = marginBottom;
}

namespace {

// The job cannot go on: a cancel of the process or the session's error.
bool JobStopped() { return reports::PrintRunCancelled() || reports::GetPrintError() != noErr; }

}  // namespace

CReportPainter* CReportPrintSession::BeginJob(const VString& jobName, PrintRecord record) {
  Str255 name = {0};
  jobName.ToPString(name, 255, kCharSetMacRoman);
  reports::SetPrintJobNameBuffer(name);
  document = nullptr;
  if (record != nullptr) {
    // The job gets a copy, so the caller's record stays the caller's. If cloning fails, the job
    // keeps the record it already has.
    if (PrintRecord copy = ClonePrintRecord(record)) reports::ReplaceJobPrintRecord(copy);
  }
  // Set before the page is started, so that EndJob still ends the document when the start fails.
  jobBegun = 1;
  reports::StartPrintPage();
  if (JobStopped()) return nullptr;
  CGrafPtr port = reports::GetJobPrintPort();
  if (port == nullptr) return nullptr;
  portPainter_ = std::make_unique<VPainter>(port, false);
  painter = std::make_unique<CReportPainter>(*portPainter_);
  jobOpen = 1;
  return painter.get();
}

bool CReportPrintSession::NewPage() {
  ReleasePagePort();
  if (jobOpen) reports::FinishPrintPage();
  // Cleared before the next start: if that fails, the page is finished below and EndJob must not
  // finish it a second time.
  jobOpen = 0;
  reports::StartPrintPage();
  const bool ok = !JobStopped() && painter != nullptr;
  if (!ok) {
    reports::FinishPrintPage();
    return false;
  }
  CGrafPtr port = reports::GetJobPrintPort();
  if (port == nullptr) {
    reports::FinishPrintPage();
    return false;
  }
  // The painter draws into the new page: its port painter follows.
  portPainter_->BindPort(port);
  jobOpen = 1;
  reports::PrintJob().progressState = 0;
  return true;
}

void CReportPrintSession::ReleasePagePort() {
  // Finishing a page disposes of its port: the painter lets go of it first.
  if (portPainter_) portPainter_->BindPort(nullptr);
}

void CReportPrintSession::EndJob() {
  ReleasePagePort();
  // Page first, then document. Both flags are cleared on the way, so a second call finds nothing
  // left to end.
  if (jobOpen) reports::FinishPrintPage();
  jobOpen = 0;
  if (jobBegun) {
    reports::EndPrintDocument();
    reports::ClosePrintJobDisplay();
  }
  jobBegun = 0;
  // The report painter goes first: its destructor pops leftover clips through the port painter.
  painter.reset();
  portPainter_.reset();
}

void CReportPrintSession::GetPageInfo(CReportPageInfo* out) const {
  if (out == nullptr) return;
  out->pageFlags = pageFlags;
  out->landscape = landscape;
  out->secondFlag = secondFlag;
  out->paperWidth = paperWidth;
  out->paperHeight = paperHeight;
  out->marginLeft = marginLeft;
  out->marginRight = marginRight;
  out->marginTop = marginTop;
  out->marginBottom = marginBottom;
  out->pageLeft = pageLeft;
  out->pageRight = pageRight;
  out->pageTop = pageTop;
  out->pageBottom = pageBottom;
  out->scale = scale;
  out->resolutionH = resolutionH;
  out->resolutionV = resolutionV;
}

void CReportPrintSession::GetMargins(SInt32* left, SInt32* top, SInt32* right,
                                     SInt32* bottom) const {
  *left = marginLeft;
  *top = marginTop;
  *right = marginRight;
  *bottom = marginBottom;
}

void CReportPrintSession::GetPageMargins(SInt32* left, SInt32* top, SInt32* right,
                                         SInt32* bottom) const {
  *left = pageLeft;
  *top = pageTop;
  *right = pageRight;
  *bottom = pageBottom;
}

// Letter's width of 21590 with margins of 635 on both sides leaves 20320, which is 576 points.
void CReportPrintSession::GetPrintableSize(SInt32* width, SInt32* height) const {
  *width = paperWidth - marginLeft - marginRight;
  *height = paperHeight - marginTop - marginBottom;
}

void CReportPrintSession::GetPaperSize(SInt32* width, SInt32* height) const {
  *width = paperWidth;
  *height = paperHeight;
}

// A cancelled dialog leaves the geometry untouched.
bool CReportPrintSession::RunPageSetup(PrintRecord record) {
  if (!reports::RunPageSetupDialog(record)) return false;
  ComputePageInfo(record);
  return true;
}

bool CReportPrintSession::RunPrintDialog(PrintRecord record) {
  // The namespace is needed: the bare name would find this method.
  if (!reports::RunPrintDialog(record, true)) return false;
  ComputePageInfo(record);
  return true;
}

}  // namespace quickreport
