// Fennrake III: the entry.
#include <cstdio>
#include <exception>

#include "app/startup.h"

int main() {
  try {
    return RunFennrake();
  } catch (const std::exception& e) {
    // Only a start-up that cannot go on (no display, say) gets here: say why, not abort.
    std::fputs("fennrake: ", stderr);  // not fprintf: its formatter would double the size
    std::fputs(e.what(), stderr);
    std::fputs("\n", stderr);
    return 1;
  }
}
