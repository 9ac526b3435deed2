// A fresh temporary directory made the current directory for one test, and
// small helpers that build files in it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvo::testing {

class TempCwd {
 public:
  TempCwd();
  ~TempCwd();
  TempCwd(const TempCwd&) = delete;
  TempCwd& operator=(const TempCwd&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

// Writes a file of `size` bytes at a "/"-separated path relative to the cwd,
// making its directories.
void MakeFile(const std::string& relative, size_t size = 1);

// True when console output goes to a terminal rather than standard error,
// so that it cannot be captured.
bool ConsoleIsTerminal();

}  // namespace kelvo::testing
