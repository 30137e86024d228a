// The rows of the process monitor's cell view: two per process, a main row
// (20 pixels) that draws the process and a detail row below it (0 pixels
// closed, 50 open) that holds its oscilloscope and LED. Which rows are open
// and which one is selected follows the clicks; how a main row is drawn
// (icons, text, style) is told by ProcessRowLook.
//
// Rows are numbered from 1 as the cell view numbers them: process index j
// (from 0) has main row 2j + 1 and detail row 2j + 2.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace explorer {

inline constexpr SInt16 kMainRowHeight = 20;
inline constexpr SInt16 kOpenDetailHeight = 50;
// Clicks this close to a main row's left edge hit its disclosure triangle.
inline constexpr SInt16 kTriangleWidth = 24;

// What the monitor keeps beside each row.
struct MonitorRowFollower {
  bool mainRow = false;
  SInt16 processIndex = 0;
  bool expanded = false;
  bool selected = false;
  SInt16 state = 0;  // the state last sampled (main rows)
};

// A click on the cell view as the rows need it.
struct MonitorRowClick {
  SInt16 row = 0;  // from 1
  SInt16 h = 0;    // horizontal position within the cell
  bool doubleClick = false;
  bool optionKey = false;
};

class MonitorRows {
 public:
  // Two rows for each process index below count that has none yet; false
  // when there was nothing to add.
  bool Grow(SInt16 count);
  SInt16 ProcessCount() const { return SInt16(followers_.size() / 2); }
  SInt16 RowCount() const { return SInt16(followers_.size()); }
  // Null for a row outside the table.
  const MonitorRowFollower* Follower(SInt16 row) const;
  MonitorRowFollower* Follower(SInt16 row);
  SInt16 RowHeight(SInt16 row) const;

  // A click that is not a button release: the triangle (or a double click)
  // opens or closes the row, with the Option key every row the other way
  // than the clicked one was; any other click on a main row selects it.
  // False when the click changed nothing.
  bool Click(const MonitorRowClick& click);
  // A click delivered after the button went up: the triangle toggles the
  // row (the Option key plays no part).
  bool ClickReleased(const MonitorRowClick& click);
  // Selects process k's main row (k from 1); false when it has none.
  bool SelectProcessRow(SInt16 k);
  // The selected row (0 for none) and its process, (row + 1) / 2.
  SInt16 SelectedRow() const { return selectedRow_; }
  SInt16 SelectedProcess() const { return SInt16((selectedRow_ + 1) / 2); }

 private:
  bool IsMainRow(SInt16 row) const;
  void Toggle(SInt16 row);
  void Select(SInt16 row);

  std::vector<MonitorRowFollower> followers_;
  std::vector<SInt16> heights_;
  SInt16 selectedRow_ = 0;
};

// How a process's main row is drawn.
struct ProcessRowLook {
  SInt16 stateIcon = 0;     // 'cicn' id
  SInt16 triangleIcon = 0;  // 'cicn' id
  bool italic = false;      // bold always
  std::string title;        // after the state icon
  std::string rightText;    // right-aligned
};
inline constexpr SInt16 kStateIconBase = 540;
inline constexpr SInt16 kEndedStateIcon = 547;
inline constexpr SInt16 kOpenTriangleIcon = 141;
inline constexpr SInt16 kClosedTriangleIcon = 140;

// The row of a process: its follower, its number and name, whether it has
// ended, its CPU ticks and its state label (the caller's
// GetProcessStateLabel, or 'STR#' 169 item 3 for an ended process).
ProcessRowLook LookOfProcessRow(const MonitorRowFollower& row, SInt16 processNumber,
                                const std::string& name, bool ended, SInt64 cpuTicks,
                                const std::string& stateLabel);

}  // namespace explorer
