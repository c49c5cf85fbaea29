// The control case of the hardening check (tests/linux/run.sh): a program built with the Linux
// program's flags that gives each of hardening-check's tests something to find. The copy of an
// argument into a fixed buffer is checked as it runs (fortify: a longer one ends the program),
// a buffer of the argument's size on the stack is probed page by page (stack clash protection),
// and character arrays on the stack are guarded (the stack protector). It is built, never run.
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* text = argc > 1 ? argv[1] : "";
  char line[32];
  strcpy(line, text);
  char copy[strlen(text) + 1];
  strcpy(copy, text);
  return puts(line) < 0 || puts(copy) < 0;
}
