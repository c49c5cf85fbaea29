// The controls a form stream may create.
#include <vector>

#include "toolkit/controls/image.h"
#include "toolkit/controls/speed_button.h"

std::vector<const TClassInfo*> StandardClasses() {
  return {&TImage::kClassInfo, &TSpeedButton::kClassInfo};
}
