// MB/s of one large Densed entry coded in memory by the block-parallel
// encoder with 1, 2, 4, 8 and 15 workers (or the counts given), beside the
// one-thread encoder, with the guesses that stood and the blocks coded
// again, whether every output is the one-thread encoder's, and the memory
// each encoder holds.
//   build-release/bench/bench_parallel FILE [ROUNDS [WORKERS...]]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/parallel_encoder.h"
#include "densed/pool_runner.h"
#include "densed/text_reduction.h"

namespace kelvo {
namespace {

// The source and the archive as byte vectors.
class MemoryStreams final : public DensedStreams {
 public:
  // Keeps a reference, so the input must outlive the stream.
  explicit MemoryStreams(const std::vector<uint8_t>& input) : input_(input) {}
  // Gives what is left when that is less than n, and got = 0 with status Ok at the end. The check
  // value grows by the bytes handed out.
  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override {
    got = std::min(n, input_.size() - position_);
    // The data pointer of an empty vector may be null, which memcpy does not allow even for 0
    // bytes.
    if (got != 0) std::memcpy(buffer, input_.data() + position_, got);
    position_ += got;
    check = uint16_t(check + BlockCheck(buffer, got));
    return StreamStatus::Ok;
  }
  // Steps back one byte, so that the next ReadSource hands it out again. At least one byte must
  // have been read, since position_ is unsigned; the check value is left as it is.
  StreamStatus UnreadSourceByte() override {
    --position_;
    return StreamStatus::Ok;
  }
  // Length words and code are appended in the order of the calls, so that order is the layout of
  // the entry. Nothing is reserved ahead, so the growth of the vector is part of the measured
  // time.
  StreamStatus WriteLengthWord(const uint8_t* word) override {
    output.insert(output.end(), word, word + 2);
    return StreamStatus::Ok;
  }
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override {
    output.insert(output.end(), buffer, buffer + n);
    return StreamStatus::Ok;
  }
  // The calls of the decoding direction fail, so that an encoder making one ends with an error.
  StreamStatus ReadLengthWord(uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus ReadCode(uint8_t*, size_t, size_t&) override { return StreamStatus::Failed; }
  StreamStatus WriteOutput(const uint8_t*, size_t, uint16_t&) override {
    return StreamStatus::Failed;
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}
  // Public so that CodeOnce can move the finished bytes out without a copy.
  std::vector<uint8_t> output;

 private:
  const std::vector<uint8_t>& input_;
  size_t position_ = 0;
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Codes the input once; returns the seconds it took.
double CodeOnce(const std::vector<uint8_t>& input, unsigned workers, std::vector<uint8_t>& out,
                ParallelEncodeStats& stats) {
  // Built before the clock starts, so their set-up is not timed.
  PoolRunner runner(workers);
  DensedParallelEncoder encoder(workers);
  auto start = std::chrono::steady_clock::now();
  MemoryStreams streams(input);
  uint16_t check = CheckStart;
  size_t first = 0;
  // The first block is read here, straight into the encoder's own buffer, because the kind of the
  // file must be known before Encode begins. An input shorter than BlockSize gives first its whole
  // length.
  streams.ReadSource(encoder.BlockHalf(), std::min<size_t>(input.size(), BlockSize), first, check);
  bool text = IsTextFile(encoder.BlockHalf(), first);
  uint32_t packed = 0;
  // Encode takes over in the middle of the stream: it is told the length of the block already in
  // its buffer and the check value that includes it, while the stream stands behind that block.
  encoder.Encode(streams, runner, uint32_t(input.size()), uint16_t(first), check, text, packed,
                 &stats);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Moved after the time is taken, so that releasing the caller's old vector is not measured.
  out = std::move(streams.output);
  return seconds;
}

// Codes the input with one worker for the reference, then times each worker count against it. A
// difference shows as "NO" in its row; the exit status stays 0.
int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS [WORKERS...]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // A longer input is cut to its first 2147483647 bytes, so its length also fits a signed 32-bit
  // number.
  if (input.size() > 0x7FFFFFFF) input.resize(0x7FFFFFFF);
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<unsigned> counts;
  for (int k = 3; k < argc; ++k) counts.push_back(unsigned(std::atoi(argv[k])));
  if (counts.empty()) counts = {1, 2, 4, 8, 15};
  const double megabytes = double(input.size()) / 1e6;

  std::vector<uint8_t> reference;
  ParallelEncodeStats stats;
  double plain = 1e30;
  // The time is the best of the rounds, while reference holds the bytes of the last one.
  for (int r = 0; r < rounds; ++r) plain = std::min(plain, CodeOnce(input, 1, reference, stats));
  std::printf("input %.1f MB, coded %.1f MB; one thread %.1f MB/s\n", megabytes,
              double(reference.size()) / 1e6, megabytes / plain);
  std::printf(
      "| workers | MB/s | speed-up | guesses right | guesses wrong | carried | coded again | same output | encoder "
      "KB |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---|---:|\n");
  for (unsigned workers : counts) {
    double best = 1e30;
    std::vector<uint8_t> out;
    // out is replaced in each round, so the "same output" column judges the last round, whichever
    // round was the fastest.
    for (int r = 0; r < rounds; ++r) best = std::min(best, CodeOnce(input, workers, out, stats));
    // The memory of an encoder as used here, with the one-thread encoder
    // inside that takes the first block.
    DensedParallelEncoder measured(workers);
    // Called for its effect on the object and not for its result, so it must stay ahead of
    // MemoryBytes.
    measured.Plain();
    // The speed-up divides the one-worker time by this one: 3.0 s against 0.75 s prints 4.00x.
    std::printf("| %u | %.1f | %.2fx | %u | %u | %u | %u | %s | %zu |\n", workers, megabytes / best,
                plain / best, stats.guessesRight, stats.guessesWrong, stats.carried, stats.recoded,
                out == reference ? "yes" : "NO",
                measured.MemoryBytes() / 1024);
    std::fflush(stdout);
  }
  // Read at the end, when the peak covers the runs of every worker count; the rows above tell the
  // encoders' own memory.
  std::printf("peak resident memory of the whole run (input and output included): %ld KB\n",
              PeakKilobytes());
  return 0;
}

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::Main(argc, argv); }
