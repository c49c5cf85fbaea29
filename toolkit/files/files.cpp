// Files by name.
#include "toolkit/files/files.h"

#include "toolkit/widgetset/widgetset.h"

// Hands the name to the widget set, whose answer is returned unchanged.
bool FileExists(const std::string& file_name) { return ws::FileExists(file_name); }
