// The command-line words and the program's own path, converted from the
// host's UTF-8 to code page 866.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/dos.h"

namespace kelvo::dos {
namespace {

int ArgCount = 0;
char** ArgValues = nullptr;

// "/" and "\" both become "\"; the rest is converted.
std::string ProgramName(const std::string& hostPath) {
  std::string name = Utf8ToCp866(hostPath);
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// `path` relative to the directory `base` (both absolute host paths), with
// ".." steps where needed; empty when there is no such form.
std::string RelativeTo(const std::string& base, const std::string& path) {
  if (base.empty() || base[0] != '/' || path.empty() || path[0] != '/') return std::string();
  std::vector<std::string> from, to;
  auto split = [](const std::string& p, std::vector<std::string>& parts) {
    size_t i = 0;
    while (i < p.size()) {
      size_t next = p.find('/', i);
      if (next == std::string::npos) next = p.size();
      if (next > i) parts.push_back(p.substr(i, next - i));
      i = next + 1;
    }
  };
  split(base, from);
  split(path, to);
  if (to.empty()) return std::string();
  size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string relative;
  for (size_t i = common; i < from.size(); ++i) relative += "../";
  for (size_t i = common; i < to.size(); ++i) {
    relative += to[i];
    if (i + 1 < to.size()) relative += '/';
  }
  return relative;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  ArgCount = argc > 0 ? argc : 0;
  ArgValues = argv;
}

int WordCount() { return ArgCount > 1 ? ArgCount - 1 : 0; }

std::string Word(int i) {
  if (i < 0 || i + 1 >= ArgCount || ArgValues == nullptr || ArgValues[i + 1] == nullptr)
    return std::string();
  std::string word = Utf8ToCp866(ArgValues[i + 1]);
  // Paths typed with the host's separator (shell completion) read as DOS
  // paths; switches keep their "/".
  if (!word.empty() && word[0] != '/' && word[0] != '-')
    for (char& c : word)
      if (c == '/') c = '\\';
  return word;
}

std::string ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) {
    if (ArgCount > 0 && ArgValues && ArgValues[0]) return ProgramName(ArgValues[0]);
    return std::string();
  }
  std::string path(buffer.data(), static_cast<size_t>(n));
  std::string absolute = "C:" + ProgramName(path);
  // A name relative to the working directory is often much shorter (the
  // self-extractor keeps at most 64 characters of it); take the shorter.
  std::vector<char> cwd(4096);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return absolute;
  std::string relative = RelativeTo(cwd.data(), path);
  if (relative.empty()) return absolute;
  relative = ProgramName(relative);
  return relative.size() < absolute.size() ? relative : absolute;
}

}  // namespace kelvo::dos
