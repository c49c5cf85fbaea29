// binfmt_misc interpreter for i386 ELF programs: runs the program under qemu-i386-static with
// the guest preload library, which a binfmt interpreter cannot ask for by itself (it takes no
// arguments of its own).
//
// Registered with flags F and P, the kernel calls it as
//   binfmt-i386 FULL_PATH_OF_PROGRAM ORIGINAL_ARGV0 ARGS...
// and it runs
//   qemu-i386-static -0 ORIGINAL_ARGV0 -E LD_PRELOAD=GUEST_PRELOAD FULL_PATH_OF_PROGRAM ARGS...
// QEMU and GUEST_PRELOAD are fixed at build time (-D). Built static, so that it runs wherever
// the kernel finds it.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef QEMU
#define QEMU "/usr/bin/qemu-i386-static"
#endif
#ifndef GUEST_PRELOAD
#error "build with -DGUEST_PRELOAD=\"/path/of/guest-preload.so\""
#endif

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "binfmt-i386: called as the binfmt_misc interpreter of an i386 program (flags F and "
            "P), with the program's path and its argv[0] first\n");
    return 127;
  }
  // Five of our own, the program's path, its arguments after argv[0], the end.
  char** args = calloc((size_t)argc + 5, sizeof *args);
  if (!args) {
    perror("binfmt-i386");
    return 127;
  }
  int n = 0;
  args[n++] = QEMU;
  args[n++] = "-0";
  args[n++] = argv[2];
  args[n++] = "-E";
  args[n++] = "LD_PRELOAD=" GUEST_PRELOAD;
  args[n++] = argv[1];
  for (int i = 3; i < argc; ++i) args[n++] = argv[i];
  args[n] = NULL;
  execv(QEMU, args);
  fprintf(stderr, "binfmt-i386: cannot run %s: %s\n", QEMU, strerror(errno));
  return 127;
}
