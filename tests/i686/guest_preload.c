// Preloaded into every 32-bit guest process under qemu-i386: gives mmap the MAP_FIXED_NOREPLACE
// answer of a Linux 4.17+ kernel and SIGSEGV the x86 trap number of its cause, both of which
// qemu 7.2 leaves out and Wine relies on.
//
// It also takes LD_PRELOAD out of the process's environment again: 32-bit programs started from
// here get it anew from binfmt-i386, and a 64-bit one would only warn that it cannot load it.
//
// Built with the host compiler, freestanding (no 32-bit C library needed):
//   gcc -m32 -shared -nostdlib -ffreestanding -fPIC -O2 guest_preload.c -o guest-preload.so
// mmap and mmap64 go to the kernel (qemu) directly; sigaction goes on to the C library's own,
// found with dlsym, which the guest's C library resolves at load time.
#include <stddef.h>
#include <stdint.h>

#define GUEST_SYS_MUNMAP 91
#define GUEST_SYS_MMAP2 192

#define GUEST_MAP_FIXED_NOREPLACE 0x100000
#define GUEST_EEXIST 17
#define GUEST_EINVAL 22
#define GUEST_PAGE_SHIFT 12
#define GUEST_MAP_FAILED ((void*)-1)

#define GUEST_SIGSEGV 11
#define GUEST_SA_SIGINFO 4
#define GUEST_SEGV_MAPERR 1
#define GUEST_SEGV_ACCERR 2
#define GUEST_TRAP_PROTECTION 13  // general protection fault
#define GUEST_TRAP_PAGE_FAULT 14

int* __errno_location(void);
void* dlsym(void* handle, const char* name);
#define GUEST_RTLD_NEXT ((void*)-1)

// A six-argument i386 system call: ebx, ecx, edx, esi, edi, ebp, number in eax. ebx and ebp
// are saved by hand because the compiler may be using them (PIC register, frame pointer).
static long guest_syscall6(long number, const long args[6]) {
  long result;
  const long* in = args;
  __asm__ volatile(
      "push %%ebp\n\t"
      "push %%ebx\n\t"
      "mov 0(%%edi), %%ebx\n\t"
      "mov 4(%%edi), %%ecx\n\t"
      "mov 8(%%edi), %%edx\n\t"
      "mov 12(%%edi), %%esi\n\t"
      "mov 20(%%edi), %%ebp\n\t"
      "mov 16(%%edi), %%edi\n\t"
      "int $0x80\n\t"
      "pop %%ebx\n\t"
      "pop %%ebp"
      : "=a"(result), "+D"(in)
      : "a"(number)
      : "ecx", "edx", "esi", "memory", "cc");
  return result;
}

static void* guest_fail(int error) {
  *__errno_location() = error;
  return GUEST_MAP_FAILED;
}

// offset_pages is the file offset in 4 KiB pages, as mmap2 takes it.
static void* guest_map(void* addr, size_t length, int prot, int flags, int fd,
                       unsigned long offset_pages) {
  const long args[6] = {(long)addr, (long)length, prot, flags, fd, (long)offset_pages};
  long result = guest_syscall6(GUEST_SYS_MMAP2, args);
  if ((unsigned long)result >= (unsigned long)-4095) return guest_fail((int)-result);
  // qemu takes MAP_FIXED_NOREPLACE for a mere hint and may map elsewhere; the kernel would have
  // refused the address instead.
  if ((flags & GUEST_MAP_FIXED_NOREPLACE) && (void*)result != addr) {
    const long unmap[6] = {result, (long)length, 0, 0, 0, 0};
    guest_syscall6(GUEST_SYS_MUNMAP, unmap);
    return guest_fail(GUEST_EEXIST);
  }
  return (void*)result;
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, long offset) {
  if (offset & ((1L << GUEST_PAGE_SHIFT) - 1)) return guest_fail(GUEST_EINVAL);
  return guest_map(addr, length, prot, flags, fd, (unsigned long)offset >> GUEST_PAGE_SHIFT);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, long long offset) {
  if (offset < 0 || (offset & ((1LL << GUEST_PAGE_SHIFT) - 1)) ||
      (offset >> GUEST_PAGE_SHIFT) > 0xFFFFFFFFLL)
    return guest_fail(GUEST_EINVAL);
  return guest_map(addr, length, prot, flags, fd, (unsigned long)(offset >> GUEST_PAGE_SHIFT));
}

__attribute__((constructor)) static void guest_drop_preload(int argc, char** argv, char** envp) {
  (void)argc;
  (void)argv;
  static const char kName[] = "LD_PRELOAD=";
  char** out = envp;
  for (char** in = envp; *in; ++in) {
    size_t i = 0;
    while (kName[i] && (*in)[i] == kName[i]) ++i;
    if (kName[i]) *out++ = *in;
  }
  *out = NULL;
}

// The C library's struct sigaction on i386.
struct guest_sigaction {
  void (*handler)(int, void*, void*);
  unsigned long mask[32];
  int flags;
  void (*restorer)(void);
};

typedef void (*guest_handler)(int, void*, void*);
typedef int (*guest_sigaction_fn)(int, const struct guest_sigaction*, struct guest_sigaction*);

static guest_handler segv_handler;  // the SA_SIGINFO handler the program installed for SIGSEGV

// The trap number field of the i386 signal context: uc_flags, uc_link and uc_stack (20 bytes),
// then gregs[], of which REG_TRAPNO is the 13th.
static int32_t* guest_trap_number(void* ucontext) { return (int32_t*)((char*)ucontext + 20) + 12; }

// qemu delivers SIGSEGV with trap number -1. A fault on a page (si_code SEGV_MAPERR or
// SEGV_ACCERR) is a page fault; anything else a general protection fault, as the kernel says.
static void segv_trap(int signal, void* info, void* ucontext) {
  int32_t* trap = guest_trap_number(ucontext);
  if (*trap == -1) {
    int code = ((int*)info)[2];
    *trap = code == GUEST_SEGV_MAPERR || code == GUEST_SEGV_ACCERR ? GUEST_TRAP_PAGE_FAULT
                                                                   : GUEST_TRAP_PROTECTION;
  }
  segv_handler(signal, info, ucontext);
}

int sigaction(int signal, const struct guest_sigaction* act, struct guest_sigaction* old) {
  static guest_sigaction_fn next;
  if (!next) next = (guest_sigaction_fn)dlsym(GUEST_RTLD_NEXT, "sigaction");
  if (!next) {
    *__errno_location() = GUEST_EINVAL;
    return -1;
  }
  if (signal != GUEST_SIGSEGV) return next(signal, act, old);

  guest_handler previous = segv_handler;
  struct guest_sigaction wrapped;
  const struct guest_sigaction* install = act;
  if (act && (act->flags & GUEST_SA_SIGINFO) && (uintptr_t)act->handler > 1) {
    wrapped = *act;
    wrapped.handler = segv_trap;
    install = &wrapped;
  }
  // Known before the trap can run.
  if (install == &wrapped) segv_handler = act->handler;
  int result = next(signal, install, old);
  if (result != 0) {
    segv_handler = previous;
    return result;
  }
  if (act && install != &wrapped) segv_handler = NULL;
  if (old && old->handler == segv_trap) old->handler = previous;
  return 0;
}
