// A crafted GroupedBlock holding a single match: the length groups flag
// only symbols 256..259 and the distance groups only codes 28..31, so the
// block is EndOfBlock, length code 257 (a length of 3) and one distance
// code of 28..31 with the extra bits given. put(value, bits) writes a field.
#pragma once
#include "densed/block_encoder.h"
#include "densed/code_table.h"

namespace kelvo::test {

template <class Put>
void PutGroupedMatch(Put put, unsigned distanceCode, unsigned extra, unsigned extraBits) {
  RangeTable lengths, distances;
  lengths.InitLengths();
  distances.InitDistances();
  for (unsigned s = 256; s < 260; ++s) lengths.slots[s].weightOrCode = 100;
  lengths.slots[EndOfBlock].weightOrCode = 10;
  for (unsigned s = 28; s < 32; ++s) distances.slots[s].weightOrCode = 100;
  lengths.BuildCodes();
  distances.BuildCodes();
  put(GroupedBlock, 2);
  for (unsigned g = 0; g < 72; ++g) put(g == 64 ? 1 : 0, 1);  // symbols 256..259
  for (unsigned g = 0; g < 9; ++g) put(g == 7 ? 1 : 0, 1);    // distance codes 28..31
  put(lengths.Code(257), lengths.Length(257));
  put(distances.Code(distanceCode), distances.Length(distanceCode));
  put(extra, extraBits);
  put(lengths.Code(EndOfBlock), lengths.Length(EndOfBlock));
}

}  // namespace kelvo::test
