// The stub's allocation and release functions, the replaceable ones of the
// standard ([new.delete]). The stub is built without exceptions, so a
// std::bad_alloc of the library's own operator new could reach no handler
// and would abort the run, leaving a scratch file behind; here running out
// of memory ends the run as RunError OutOfMemory ("RAM error."), through
// the exit handler, as it does in the archiver.
#include <cstdlib>
#include <new>

#include "platform/run_error.h"

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) kelvo::RunError(kelvo::RunErrorCode::OutOfMemory);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t align) {
  std::size_t a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (p == nullptr) kelvo::RunError(kelvo::RunErrorCode::OutOfMemory);
  return p;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
