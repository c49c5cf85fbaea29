// The program's start-up sequence, from setting the title to the end of the message loop.
#pragma once

// Returns the process's exit code: 0, or 1 when start-up failed (the user was told why).
int RunFennrake();
