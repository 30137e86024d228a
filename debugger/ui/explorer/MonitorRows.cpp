/*
 * Turns clicks on the monitor's table into open, closed and selected rows, and works out the look
 * of a main row. Flags and heights sit in two vectors that Grow extends in step, so row r is entry
 * r - 1 in both and the detail row of main row r is entry r. The click methods and
 * SelectProcessRow check the row with IsMainRow first, because Toggle and Select index without a
 * range check.
 */
#include "debugger/ui/explorer/MonitorRows.h"

namespace explorer {

// Starts at the old count, so existing rows keep their flags and heights. Appending can move the
// vector's storage, so a pointer from Follower must not be kept across a call.
bool MonitorRows::Grow(SInt16 count) {
  if (count <= ProcessCount()) return false;
  for (SInt16 j = ProcessCount(); j < count; ++j) {
    followers_.push_back({true, j, false, false, 0});
    heights_.push_back(kMainRowHeight);
    followers_.push_back({false, j, false, false, 0});
    heights_.push_back(0);
  }
  return true;
}

const MonitorRowFollower* MonitorRows::Follower(SInt16 row) const {
  return row >= 1 && row <= RowCount() ? &followers_[size_t(row - 1)] : nullptr;
}

MonitorRowFollower* MonitorRows::Follower(SInt16 row) {
  return row >= 1 && row <= RowCount() ? &followers_[size_t(row - 1)] : nullptr;
}

SInt16 MonitorRows::RowHeight(SInt16 row) const {
  return row >= 1 && row <= RowCount() ? heights_[size_t(row - 1)] : 0;
}

bool MonitorRows::IsMainRow(SInt16 row) const {
  const MonitorRowFollower* f = Follower(row);
  return f && f->mainRow;
}

// The row must be a main row: for row 3 the flag is entry 2 and the height that changes is entry
// 3, row 4's.
void MonitorRows::Toggle(SInt16 row) {
  MonitorRowFollower& main = followers_[size_t(row - 1)];
  main.expanded = !main.expanded;
  // The detail row is the one below; it never counts as open itself.
  followers_[size_t(row)].expanded = false;
  heights_[size_t(row)] = main.expanded ? kOpenDetailHeight : 0;
}

void MonitorRows::Select(SInt16 row) {
  for (MonitorRowFollower& f : followers_) f.selected = false;
  followers_[size_t(row - 1)].selected = true;
  selectedRow_ = row;
}

bool MonitorRows::Click(const MonitorRowClick& click) {
  if (!IsMainRow(click.row)) return false;
  // At h 23 a single click toggles, at 24 it selects; a double click goes on to the toggle
  // wherever it lands.
  if (click.h >= kTriangleWidth && !click.doubleClick) {
    Select(click.row);
    return true;
  }
  if (!click.optionKey) {
    Toggle(click.row);
    return true;
  }
  // Read before the loop, which overwrites the clicked row's own flag.
  const bool open = !followers_[size_t(click.row - 1)].expanded;
  for (size_t i = 0; i < followers_.size(); ++i) {
    followers_[i].expanded = open;
    if (!followers_[i].mainRow) heights_[i] = open ? kOpenDetailHeight : 0;
  }
  return true;
}

bool MonitorRows::ClickReleased(const MonitorRowClick& click) {
  if (!IsMainRow(click.row) || click.h >= kTriangleWidth) return false;
  Toggle(click.row);
  return true;
}

bool MonitorRows::SelectProcessRow(SInt16 k) {
  if (k < 1 || k > ProcessCount()) return false;
  const SInt16 row = SInt16(2 * k - 1);
  if (!IsMainRow(row)) return false;
  Select(row);
  return true;
}

ProcessRowLook LookOfProcessRow(const MonitorRowFollower& row, SInt16 processNumber,
                                const std::string& name, bool ended, SInt64 cpuTicks,
                                const std::string& stateLabel) {
  ProcessRowLook look;
  // States 0 to 6 have icons 540 to 546; an ended process (or a state the
  // icons do not know) shows the ended one.
  look.stateIcon = !ended && row.state >= 0 && row.state <= 6 ? SInt16(kStateIconBase + row.state)
                                                              : kEndedStateIcon;
  look.triangleIcon = row.expanded ? kOpenTriangleIcon : kClosedTriangleIcon;
  look.italic = ended;
  look.title = "  (" + std::to_string(processNumber) + ") " + name;
  // Whole seconds at 60 ticks each, the rest dropped: 125 ticks read "2 s", 59 read "0 s".
  look.rightText = stateLabel + "  " + std::to_string(cpuTicks / 60) + " s  ";
  return look;
}

}  // namespace explorer
