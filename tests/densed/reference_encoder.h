// A slow, literal transcription of the encoder: the match finder's search
// and parse, the weight merging, the code sort and the block layout, each
// written step by step without any speed-up, with the plain 16-bit bit
// stream. The tests compare the engine's fast code with it.
#pragma once
#include <cstdint>
#include <vector>

namespace kelvo::reference {

struct Model {
  std::vector<uint16_t> hashHeads = std::vector<uint16_t>(17600, 0);
  std::vector<uint16_t> prevLinks = std::vector<uint16_t>(32752, 0);
  std::vector<uint16_t> tokens = std::vector<uint16_t>(32752, 0);
};

uint16_t MatchHash(uint8_t b0, uint8_t b1, uint8_t b2);

// Parses n bytes at work[32752] (work holds 65504 + 2 bytes).
void Parse(const std::vector<uint8_t>& work, unsigned n, Model& model, bool binary);
void Slide(Model& model);

// Code lengths of weights by the list-merging rule (count lowered first).
std::vector<uint16_t> BuildLengths(std::vector<uint16_t> weights);

struct Slot {
  uint16_t code;
  uint16_t length;
  int16_t symbol;
};
// Sorted slots with their canonical codes (AssignCodes), from lengths.
std::vector<Slot> AssignCodes(const std::vector<uint16_t>& lengths, int& last);

// A whole entry, as DensedEncode would write it (no garbling).
std::vector<uint8_t> EncodeEntry(const std::vector<uint8_t>& file, uint16_t& check, bool& isText);

}  // namespace kelvo::reference
