// An archive no archiver of ours writes, but which every reader must restore
// alike: entries of a short block and then a block whose one match reaches
// past the short block's bytes into the bytes the entry before left in the
// decoder's block half, with the files each entry restores to.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/archive/archive_builder.h"

namespace kelvo::testing {

struct Reaching {
  ArchiveBuilder archive;
  std::vector<std::pair<std::string, Bytes>> files;
};

// Rounds of an entry of one full block and an entry reaching into it; then
// a chain of entries, each reaching into the bytes the one before wrote;
// then a short Stored text entry whose CRs run on into the block half, and
// an entry reaching into them.
Reaching ReachingArchive();

}  // namespace kelvo::testing
