// The program's start-up sequence. The window module has registered its description during
// module initialisation, before this runs.
#include "app/startup.h"

#include <cstdio>

#include "toolkit/forms/application.h"
#include "ui/form1.h"

int RunFennrake() {
  try {
    Application().SetTitle("Fennrake III");
    Application().Initialize();
    Application().CreateForm(Form1);
    Form1->Show();
    Application().Run();
    return 0;
  } catch (const std::exception& e) {
    // A program without a window to show says why in a box; where no box can be shown (no
    // display), on standard error. Not fprintf: its formatter would double the size.
    if (!Application().ShowFatalError(e)) {
      std::fputs("fennrake: ", stderr);
      std::fputs(e.what(), stderr);
      std::fputs("\n", stderr);
    }
    return 1;
  }
}
