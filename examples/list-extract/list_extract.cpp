// list-extract: lists the entries of a kelvo archive and, given a
// directory (which must exist), restores each of them below it, through the library's C++
// interface.
//   list-extract ARCHIVE [DIRECTORY [PASSWORD]]
// Exits with 0 when every entry is whole, 1 when one is not, 2 when the
// archive cannot be read.
#include <cstdio>
#include <string>

#include "kelvo/kelvo.hpp"

namespace api = kelvo::api;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE [DIRECTORY [PASSWORD]]\n", argv[0]);
    return 2;
  }
  api::ReadOptions options;
  options.followVolumes = true;
  if (argc == 4) options.password = argv[3];

  api::Reader reader;
  api::Status status = reader.Open(argv[1], options);
  if (status != api::Status::Ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], api::StatusName(status));
    return 2;
  }
  int bad = 0;
  api::Entry entry;
  while ((status = reader.Next(entry)) == api::Status::Ok) {
    api::DateTime when = api::UnpackDosTime(entry.dosTime);
    std::printf("%-24s %10u %10u %04d-%02d-%02d %02d:%02d%s\n", entry.name.utf8.c_str(),
                entry.originalSize, entry.packedSize, when.year, when.month, when.day,
                when.hour, when.minute, entry.garbled ? " garbled" : "");
    if (argc >= 3) {
      api::ExtractOptions replace;
      replace.replaceExisting = true;
      api::EntryResult result = reader.ExtractUnder(entry, argv[2], replace);
      if (!result.good()) {
        ++bad;
        std::fprintf(stderr, "%s: %s\n", entry.name.utf8.c_str(),
                     result.status != api::Status::Ok ? api::StatusName(result.status)
                                                      : api::OutcomeName(result.outcome));
      }
    }
  }
  if (status != api::Status::End) {
    std::fprintf(stderr, "%s: %s\n", argv[1], api::StatusName(status));
    return 2;
  }
  return bad == 0 ? 0 : 1;
}
