// The temporary current directory of the disk tests.
#include "temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace kelvo::testing {

// Gives a test its own mkdtemp directory as working directory for as long as the TempCwd lives,
// which is where MakeFile's relative paths then land. The working directory belongs to the whole
// process, so two such objects must be nested, not interleaved.
TempCwd::TempCwd() {
  old_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelvo-select-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  dir_ = tmpl;
  std::filesystem::current_path(dir_);
}

TempCwd::~TempCwd() {
  std::filesystem::current_path(old_);
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void MakeFile(const std::string& relative, size_t size) {
  std::filesystem::path p(relative);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << std::string(size, 'x');
}

bool ConsoleIsTerminal() {
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace kelvo::testing
