// The controls a form stream may create.
#include "toolkit/controls/standard_classes.h"

#include "toolkit/controls/image.h"
#include "toolkit/controls/speed_button.h"

void RegisterStandardClasses() {
  static const bool registered = [] {
    RegisterDefaultClass(TImage::kClassInfo);
    RegisterDefaultClass(TSpeedButton::kClassInfo);
    return true;
  }();
  (void)registered;
}
