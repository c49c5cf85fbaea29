// The program's start-up sequence. The window module has registered its description during
// module initialisation, before this runs.
#include "app/startup.h"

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
    return Application().ReportFatalError(e, "fennrake");
  }
}
