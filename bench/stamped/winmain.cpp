// The moment a stamped anchor program's wWinMain is entered.
#include "bench/stamped/stamps.h"

int WINAPI Real_wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) REAL("wWinMain");
int WINAPI Wrap_wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) WRAP("wWinMain");
int WINAPI Wrap_wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show) {
  stamps::Point("main entered");
  return Real_wWinMain(instance, previous, command, show);
}
