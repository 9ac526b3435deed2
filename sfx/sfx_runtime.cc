// The pieces of the C++ runtime the stub provides itself, so that the parts
// of the runtime that raise and handle exceptions are never linked in: the
// allocation operators (running out of memory is RunError 203), the library's
// error reports from inside its containers, and a plain terminate handler
// in place of the verbose one with its name demangler.
#include <cstdlib>
#include <exception>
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

namespace {
// The run-time error of a range check.
constexpr auto RangeCheckError = kelvo::RunErrorCode(201);
}  // namespace

namespace std {
// A container asked for more than it can hold: out of memory.
void __throw_length_error(const char*) { kelvo::RunError(kelvo::RunErrorCode::OutOfMemory); }
void __throw_bad_alloc() { kelvo::RunError(kelvo::RunErrorCode::OutOfMemory); }
void __throw_bad_array_new_length() { kelvo::RunError(kelvo::RunErrorCode::OutOfMemory); }
// An index outside its range: the run-time error of a range check.
void __throw_out_of_range(const char*) { kelvo::RunError(RangeCheckError); }
void __throw_out_of_range_fmt(const char*, ...) { kelvo::RunError(RangeCheckError); }
void __throw_logic_error(const char*) { kelvo::RunError(RangeCheckError); }
void __throw_invalid_argument(const char*) { kelvo::RunError(RangeCheckError); }
// A call of the host that the library could not make.
void __throw_system_error(int) { kelvo::RunError(RangeCheckError); }
}  // namespace std

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}
