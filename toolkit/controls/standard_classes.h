// The toolkit's controls, made known to the class registry for the stream reader.
#pragma once

// Registers TImage and TSpeedButton; later calls do nothing.
void RegisterStandardClasses();
