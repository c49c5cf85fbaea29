// The pointer as the toolkit wants to hear of it.
#include "toolkit/widgetset/pointer_filter.h"

namespace ws {

void PointerFilter::Note(int x, int y) {
  has_last_ = true;
  last_x_ = x;
  last_y_ = y;
  reported_ = true;
}

void PointerFilter::ReportLeave() {
  has_last_ = false;
  if (!reported_) return;
  reported_ = false;
  events_->MouseLeave();
}

void PointerFilter::Down(int x, int y) {
  held_ = true;
  Note(x, y);
  events_->MouseDown(x, y);
}

bool PointerFilter::Up(int x, int y, bool inside_client) {
  if (!held_) return false;  // the press was not ours
  held_ = false;
  events_->MouseUp(x, y);
  if (inside_client) return false;
  ReportLeave();  // held back while the button was down
  return true;
}

void PointerFilter::Move(int x, int y) {
  if (has_last_ && last_x_ == x && last_y_ == y) return;
  Note(x, y);
  events_->MouseMove(x, y);
}

void PointerFilter::Leave() {
  if (!held_) ReportLeave();
}

void PointerFilter::CaptureLost() {
  if (!held_) return;
  held_ = false;
  ReportLeave();
}

}  // namespace ws
