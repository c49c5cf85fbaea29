// The checks every widget set makes of what CreateWindow is given.
#pragma once

#include "toolkit/widgetset/widgetset.h"

namespace ws {

// Throws Exception naming the window and what is wrong: no events, a client size that is not
// positive, or an icon whose pixels do not fill its size.
void CheckWindowArguments(const WindowSpec& wspec, const WindowEvents* events);

}  // namespace ws
