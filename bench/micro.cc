// Micro-benchmarks of the hot pieces, in bytes per second: the check value,
// garbling, the match finder on one block, and whole Densed entries coded
// and decoded in memory (match finder, code tables and bit stream together).
//   build-release/bench/bench_micro [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/garble.h"
#include "densed/match_finder.h"
#include "densed/memory_entry.h"

namespace kelvo {
namespace {

// Joins the files in the order given and stops as soon as limit bytes are there; a file that
// cannot be opened adds nothing. The result may be shorter than limit when the files are small,
// and it becomes limit bytes of 'x' when none gave a byte, so it is empty only for a limit of 0.
std::vector<uint8_t> ReadSome(const std::vector<const char*>& paths, size_t limit) {
  std::vector<uint8_t> out;
  for (const char* path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (out.size() >= limit) break;
  }
  if (out.size() > limit) out.resize(limit);
  if (out.empty()) out.assign(limit, 'x');
  return out;
}

// About 1 MB of English text and of machine code from the machine's own files.
const std::vector<uint8_t>& Text() {
  // A function-local static: the files are read at the first call, which the benchmarks make
  // before their timed loop.
  static const std::vector<uint8_t> text =
      ReadSome({"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                "/usr/share/common-licenses/GPL-2", "/usr/share/common-licenses/LGPL-3",
                "/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/unistd.h",
                "/usr/share/common-licenses/Artistic", "/usr/share/common-licenses/MPL-2.0"},
               1 << 20);
  return text;
}
const std::vector<uint8_t>& Binary() {
  static const std::vector<uint8_t> binary =
      ReadSome({"/usr/bin/bash", "/usr/bin/ls", "/usr/bin/cp"}, 1 << 20);
  return binary;
}

// Called after the loop, when iterations() holds the final count. With n = 1048576 and 100
// iterations it reports 104857600 bytes, which the library divides by the measured time.
void SetBytes(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_BlockCheck(benchmark::State& state) {
  const std::vector<uint8_t>& data = Binary();
  for (auto _ : state) benchmark::DoNotOptimize(BlockCheck(data.data(), BlockSize));
  SetBytes(state, BlockSize);
}
BENCHMARK(BM_BlockCheck);

void BM_GarbleBlock(benchmark::State& state) {
  // A copy, because the call needs a buffer it may write to, while the sample is const and shared
  // with the other benchmarks.
  std::vector<uint8_t> block(Binary().begin(), Binary().begin() + BlockSize);
  for (auto _ : state) {
    GarbleBlock(block.data(), block.size(), 0x1234);
    // Makes the compiler take the block's memory as read here, so that the stores of the garbling
    // cannot be dropped as dead.
    benchmark::ClobberMemory();
  }
  SetBytes(state, BlockSize);
}
BENCHMARK(BM_GarbleBlock);

// Lays out the work buffer with the history in its first BlockSize bytes and the block to search
// right behind it, so data must hold at least 2 * BlockSize bytes.
void MatchFinder(benchmark::State& state, const std::vector<uint8_t>& data, bool text) {
  DensedEncoder encoder;
  uint8_t* work = encoder.WorkBuffer();
  std::memcpy(work, data.data(), BlockSize);                         // history
  std::memcpy(work + BlockSize, data.data() + BlockSize, BlockSize);  // block
  auto model = std::make_unique<MatchModel>();
  for (auto _ : state) {
    // The model is reset before each pass, so that no pass starts from the results of the one
    // before; the pause keeps that reset out of the measured time.
    state.PauseTiming();
    InitModel(*model);
    state.ResumeTiming();
    if (text)
      FindMatchesText(work, BlockSize, *model);
    else
      FindMatchesBinary(work, BlockSize, *model);
    benchmark::DoNotOptimize(model->tokens[0]);
  }
  SetBytes(state, BlockSize);
}
void BM_MatchFinderText(benchmark::State& state) { MatchFinder(state, Text(), true); }
void BM_MatchFinderBinary(benchmark::State& state) { MatchFinder(state, Binary(), false); }
BENCHMARK(BM_MatchFinderText);
BENCHMARK(BM_MatchFinderBinary);

void Encode(benchmark::State& state, const std::vector<uint8_t>& data) {
  // Static, so that one encoder serves the repeated calls the library makes while it settles the
  // iteration count, and its construction stays outside the loop.
  static DensedEncoder encoder;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDensedEntry(encoder, data.data(), data.size()));
  SetBytes(state, data.size());
}
void Decode(benchmark::State& state, const std::vector<uint8_t>& data) {
  static DensedDecoder decoder;
  // Coded once before the loop, so that decoding alone is timed. The rate below counts restored
  // bytes, not packed ones.
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(
        DecodeDensedEntry(decoder, entry.data.data(), entry.data.size(), entry.isText));
  SetBytes(state, data.size());
}
void BM_EncodeText(benchmark::State& state) { Encode(state, Text()); }
void BM_EncodeBinary(benchmark::State& state) { Encode(state, Binary()); }
void BM_DecodeText(benchmark::State& state) { Decode(state, Text()); }
void BM_DecodeBinary(benchmark::State& state) { Decode(state, Binary()); }
BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBinary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
  // Must come before the run: it takes the library's own flags, such as the filter, out of argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
