// The pointer as the toolkit wants to hear of it, from a native window's raw events.
#pragma once

#include "toolkit/widgetset/widgetset.h"

namespace ws {

// Between a widget set's pointer events and WindowEvents: a move to where the pointer already
// was is dropped; a leave while a press of ours is held is held back (the press goes on outside
// the window) and is reported at the release outside; a press that loses its capture ends in a
// leave; the toolkit hears of a leave only once it has heard of the pointer since the last one.
class PointerFilter {
 public:
  void Bind(WindowEvents* events) { events_ = events; }

  void Down(int x, int y);  // the left button, inside the client
  // Returns true when the release was outside the client and a leave was reported.
  bool Up(int x, int y, bool inside_client);
  void Move(int x, int y);
  void Leave();        // the pointer left the client
  void CaptureLost();  // the system ended a press of ours

  bool Held() const { return held_; }  // a press of ours is going on

 private:
  void Note(int x, int y);
  void ReportLeave();

  WindowEvents* events_ = nullptr;
  bool held_ = false;
  bool reported_ = false;  // the toolkit has heard of the pointer since the last leave
  bool has_last_ = false;
  int last_x_ = 0, last_y_ = 0;
};

}  // namespace ws
