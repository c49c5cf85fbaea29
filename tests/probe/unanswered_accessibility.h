// The probe's cut of the accessibility bridge's connection (GTK): after it the process answers
// everything but assistive technology.
#pragma once

#include <string>

namespace probe_gtk {

// Sets the bridge's connection to the accessibility bus aside, still open, so that the bus sees
// no disconnection and passes requests on, and puts in its place a socket nothing arrives on:
// requests wait unread, and nothing the bridge sends reaches the bus. "" when done, else what
// was not found.
std::string StopAnsweringAccessibility();

}  // namespace probe_gtk

using probe_gtk::StopAnsweringAccessibility;
