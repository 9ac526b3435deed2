// The processor check's FLAGS test: an 8086, 8088 or 80186 keeps bits 12 to
// 15 of FLAGS set whatever is loaded into them; later processors do not.
#include "platform/dos.h"

namespace kelvo::dos {

bool ProcessorIs286OrLater() {
#if defined(__x86_64__)
  unsigned long flags;
  __asm__ volatile(
      // Step over the red zone the compiler may use below the stack pointer.
      "subq $128, %%rsp\n\t"
      "pushfq\n\t"
      "popq %%rax\n\t"
      "movq %%rax, %%rcx\n\t"
      "andq $~0xF000, %%rax\n\t"
      "pushq %%rax\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "popq %%rax\n\t"
      "pushq %%rcx\n\t"
      "popfq\n\t"
      "addq $128, %%rsp\n\t"
      "movq %%rax, %0"
      : "=r"(flags)
      :
      : "rax", "rcx", "cc", "memory");
  return (flags & 0xF000) != 0xF000;
#elif defined(__i386__)
  unsigned long flags;
  __asm__ volatile(
      "pushfl\n\t"
      "popl %%eax\n\t"
      "movl %%eax, %%ecx\n\t"
      "andl $~0xF000, %%eax\n\t"
      "pushl %%eax\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %%eax\n\t"
      "pushl %%ecx\n\t"
      "popfl\n\t"
      "movl %%eax, %0"
      : "=r"(flags)
      :
      : "eax", "ecx", "cc", "memory");
  return (flags & 0xF000) != 0xF000;
#else
  return true;
#endif
}

}  // namespace kelvo::dos
