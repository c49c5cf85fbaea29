// The program's start-up sequence, from setting the title to the end of the message loop.
#pragma once

// Returns the process's exit code: 0, or 1 when the program failed (the user was told why, in
// the error box or, where none could be shown, on standard error).
int RunFennrake();
