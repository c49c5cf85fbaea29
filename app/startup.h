// The program's start-up sequence, from setting the title to the end of the message loop.
#pragma once

// Returns the process's exit code.
int RunFennrake();
