// Encoder and decoder objects: what one codes depends on its input alone,
// not on what its buffers held before nor on another object at work at the
// same time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/memory_entry.h"
#include "test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Where the blocks of CrAtEveryBlockEnd start: each but the last holds
// BlockSize - 1 bytes, its CR given to the next.
constexpr size_t CrBlocks = 3;
size_t CrBlockStart(size_t k) { return k * (BlockSize - 1); }

// CR LF text whose blocks each end in the CR of a pair.
Bytes CrAtEveryBlockEnd() {
  Bytes text = test::TextBytes(CrBlockStart(CrBlocks) + 100, 3, true);
  for (size_t k = 1; k <= CrBlocks; ++k) {
    size_t cr = CrBlockStart(k);  // the last byte of a full block before it
    text[cr - 1] = 'a';
    text[cr] = 13;
    text[cr + 1] = 10;
    text[cr + 2] = 'b';
    if (text[cr - 2] == 13) text[cr - 2] = 'c';  // its LF is gone
    if (text[cr + 3] == 10) text[cr + 3] = 'd';  // its CR is gone
  }
  return text;
}

// A first block whose last positions are hashed with the two bytes past the
// WorkBuffer, and a second block with a match only those hashes find: the
// match into the history that starts two bytes before its end.
Bytes HashedPastTheEnd() {
  const std::string marker = "MNOPXY";
  const std::string tail = std::string("XY") + '\0' + "QRSTUVW";
  Bytes first = test::RandomBytes(BlockSize, 6, 16);
  for (auto& b : first) b = uint8_t('a' + b);
  std::copy(marker.begin(), marker.end(), first.begin() + 1000);
  std::copy(marker.begin(), marker.end(), first.end() - long(marker.size()));
  Bytes second(tail.begin() + 2, tail.end());
  Bytes filler = test::RandomBytes(2000, 7, 16);
  for (auto& b : filler) b = uint8_t('a' + b);
  second.insert(second.end(), filler.begin(), filler.begin() + 1000);
  second.insert(second.end(), tail.begin(), tail.end());
  second.insert(second.end(), filler.begin() + 1000, filler.end());
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Inputs whose blocks end in every way a block can: a short last block of
// binary and of text data, text blocks that give their CR to the next one,
// a file of exactly one block, a file just over the Densed threshold.
std::vector<Bytes> Inputs() {
  std::vector<Bytes> inputs;
  inputs.push_back(test::TextBytes(90000, 1, true));
  inputs.push_back(test::RandomBytes(70001, 2, 16));
  inputs.push_back(CrAtEveryBlockEnd());
  inputs.push_back(test::RandomBytes(BlockSize, 4, 4));
  Bytes records;
  for (int r = 0; records.size() < 50000; ++r) {
    std::string line = "record " + std::to_string(r * 37 % 1000) + ";field;" + std::to_string(r);
    records.insert(records.end(), line.begin(), line.end());
    records.push_back(0);
  }
  inputs.push_back(records);
  inputs.push_back(test::TextBytes(61, 5, true));
  inputs.push_back(Bytes(40000, 7));
  inputs.push_back(HashedPastTheEnd());
  // Runs of zeros of many lengths between small numbers, over two blocks:
  // searches in runs, which take the model's index of run ends.
  Bytes table(BlockSize + 9000, 0);
  std::mt19937 rng(8);
  for (size_t k = 0; k < table.size(); k += 1 + rng() % 60) table[k] = uint8_t(1 + rng() % 3);
  inputs.push_back(table);
  return inputs;
}

void Fill(uint8_t* p, size_t n, unsigned how) {
  std::mt19937 rng(how);
  for (size_t i = 0; i < n; ++i) p[i] = how == 0 ? 0 : how == 1 ? 0xFF : uint8_t(rng());
}

TEST(CodecObjects, WhatTheBuffersHeldBeforeNeverChangesTheCode) {
  const std::vector<Bytes> inputs = Inputs();
  {
    // The text input's blocks are cut before their CRs, as meant.
    Bytes text = CrAtEveryBlockEnd();
    uint16_t check = CheckStart;
    for (size_t k = 0; k < CrBlocks; ++k)
      check = uint16_t(check + BlockCheck(text.data() + CrBlockStart(k), BlockSize - 1));
    check = uint16_t(check + BlockCheck(text.data() + CrBlockStart(CrBlocks), 100));
    ASSERT_EQ(EncodeDensedEntry(text.data(), text.size()).checkValue, check);
  }
  std::vector<EncodedEntry> fresh;
  for (const Bytes& input : inputs) fresh.push_back(EncodeDensedEntry(input.data(), input.size()));
  DensedEncoder encoder;
  DensedDecoder decoder;
  // Each input after the buffers were filled with zeros, ones and noise,
  // and after the other inputs were coded (so after every kind of entry).
  for (unsigned how = 0; how < 4; ++how) {
    for (size_t k = 0; k < inputs.size(); ++k) {
      SCOPED_TRACE("fill " + std::to_string(how) + " input " + std::to_string(k));
      if (how < 3) {
        Fill(encoder.WorkBuffer(), DensedEncoder::WorkBufferRoom, how);
        Fill(encoder.CodeBuffer(), CodeBufferRoom, how + 7);
        Fill(decoder.WorkBuffer(), DensedDecoder::WorkBufferRoom, how + 3);
        Fill(decoder.CodeBuffer(), CodeBufferRoom, how + 5);
      }
      const Bytes& input = inputs[k];
      EncodedEntry entry = EncodeDensedEntry(encoder, input.data(), input.size());
      EXPECT_EQ(entry.result, CodecResult::Done);
      EXPECT_EQ(entry.checkValue, fresh[k].checkValue);
      EXPECT_EQ(entry.isText, fresh[k].isText);
      ASSERT_TRUE(entry.data == fresh[k].data);
      DecodedEntry back = DecodeDensedEntry(decoder, entry.data.data(), entry.data.size(), entry.isText);
      EXPECT_EQ(back.result, CodecResult::Done);
      EXPECT_EQ(back.checkValue, entry.checkValue);
      ASSERT_TRUE(back.data == input);
    }
  }
}

// An entry whose run of zeros ends at the same place as a much longer run
// of the entry before, and a later run as long as about half of that one
// with the same bytes after it: what the encoder knew of the runs of the
// entry before must not count.
TEST(CodecObjects, RunsOfTheEntryBeforeNeverCount) {
  const size_t end = 6000;
  Bytes before = test::RandomBytes(12000, 9, 200);
  for (auto& b : before) b = uint8_t(b + 1);
  std::fill(before.begin() + end - 100, before.begin() + end, 0);
  Bytes after = test::RandomBytes(12000, 10, 200);
  for (auto& b : after) b = uint8_t(b + 1);
  std::fill(after.begin() + end - 10, after.begin() + end, 0);
  std::copy(before.begin() + end, before.begin() + end + 40, after.begin() + end);
  std::fill(after.begin() + 9000, after.begin() + 9050, 0);
  std::copy(before.begin() + end, before.begin() + end + 40, after.begin() + 9050);
  const EncodedEntry fresh = EncodeDensedEntry(after.data(), after.size());
  DensedEncoder encoder;
  EncodeDensedEntry(encoder, before.data(), before.size());
  const EncodedEntry again = EncodeDensedEntry(encoder, after.data(), after.size());
  EXPECT_TRUE(again.data == fresh.data);
}

// An entry that begins with a few bytes of the history's value 7 and then
// "ABCDEFGH...", and later has a longer run of 7 followed by the same: the
// run through the history's end has no candidate in the history, whatever
// an entry before left there (here, runs of 7 chained at those places).
TEST(CodecObjects, TheHistoryOfTheEntryBeforeNeverCounts) {
  Bytes before = test::RandomBytes(BlockSize + 3000, 11, 200);
  for (auto& b : before) b = uint8_t(b + 8);
  std::fill(before.begin() + BlockSize - 40, before.begin() + BlockSize, 7);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Bytes after = test::RandomBytes(6000, 12, 200);
  for (auto& b : after) b = uint8_t(b + 8);
  std::fill(after.begin(), after.begin() + 5, 7);
  std::copy(letters.begin(), letters.end(), after.begin() + 5);
  std::fill(after.begin() + 2000, after.begin() + 2012, 7);
  std::fill(after.begin() + 4000, after.begin() + 4010, 7);
  std::copy(letters.begin(), letters.end(), after.begin() + 4010);
  const EncodedEntry fresh = EncodeDensedEntry(after.data(), after.size());
  DensedEncoder encoder;
  EncodeDensedEntry(encoder, before.data(), before.size());
  const EncodedEntry again = EncodeDensedEntry(encoder, after.data(), after.size());
  EXPECT_TRUE(again.data == fresh.data);
}

TEST(CodecObjects, TwoThreadsCodeAtOnceAsOneDoesAlone) {
  const std::vector<Bytes> inputs = Inputs();
  std::vector<EncodedEntry> alone;
  for (const Bytes& input : inputs) alone.push_back(EncodeDensedEntry(input.data(), input.size()));
  std::atomic<int> mismatches{0};
  // Each thread has its encoder and decoder and takes its own half of the
  // inputs, in turn coding, decoding and decoding what the other codes.
  auto work = [&](size_t first) {
    DensedEncoder encoder;
    DensedDecoder decoder;
    for (int round = 0; round < 6; ++round) {
      for (size_t k = first; k < inputs.size(); k += 2) {
        const Bytes& input = inputs[k];
        EncodedEntry entry = EncodeDensedEntry(encoder, input.data(), input.size());
        if (entry.result != CodecResult::Done || entry.checkValue != alone[k].checkValue ||
            entry.data != alone[k].data)
          ++mismatches;
        size_t other = (k + 1) % inputs.size();
        for (size_t j : {k, other}) {
          DecodedEntry back = DecodeDensedEntry(decoder, alone[j].data.data(), alone[j].data.size(),
                                                alone[j].isText);
          if (back.result != CodecResult::Done || back.checkValue != alone[j].checkValue ||
              back.data != inputs[j])
            ++mismatches;
        }
      }
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kelvo
