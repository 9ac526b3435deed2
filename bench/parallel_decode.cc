// MB/s of one large Densed entry decoded in memory by the block-parallel
// decoder with 1, 2, 4, 8 and 15 workers (or the counts given), beside the
// one-thread decoder and, when it is installed, libdeflate-gunzip of the
// file's gzip -9 form; whether every output and check value is the
// one-thread decoder's, and the memory each decoder holds.
//   build-release/bench/bench_parallel_decode FILE [ROUNDS [WORKERS...]]
#include <sys/resource.h>
#include <unistd.h>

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
#include <string>
#include <thread>
#include <vector>

#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/memory_entry.h"
#include "densed/parallel_decoder.h"
#include "densed/pool_runner.h"

namespace kelvo {
namespace {

// The entry data and the restored bytes as byte vectors.
class MemoryStreams final : public DensedStreams {
 public:
  // Keeps references, so both vectors must outlive the object. The output must already have its
  // full restored length, since Append fills it and does not grow it.
  MemoryStreams(const std::vector<uint8_t>& packed, std::vector<uint8_t>& output)
      : packed_(packed), output_(output) {}
  StreamStatus ReadLengthWord(uint8_t* word) override {
    std::memcpy(word, packed_.data() + position_, 2);
    position_ += 2;
    return StreamStatus::Ok;
  }
  // A short read is told through got, not through the status: with 10 bytes left and n = 16, got
  // is 10; at the end it is 0, and the status is still Ok.
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override {
    got = std::min(n, packed_.size() - position_);
    std::memcpy(buffer, packed_.data() + position_, got);
    position_ += got;
    return StreamStatus::Ok;
  }
  // The check value is a running 16-bit sum of block checks that wraps: 0xFFF0 plus 0x0020 gives
  // 0x0010.
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    check = uint16_t(check + BlockCheck(buffer, n));
    return Append(buffer, n);
  }
  // For a block whose check the caller has already computed: it is added as given, and the bytes
  // are not summed a second time.
  StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) override {
    check = uint16_t(check + blockCheck);
    return Append(buffer, n);
  }
  // The calls of the coding direction fail, so that a decoder making one by mistake ends with an
  // error.
  StreamStatus ReadSource(uint8_t*, size_t, size_t&, uint16_t&) override {
    return StreamStatus::Failed;
  }
  StreamStatus UnreadSourceByte() override { return StreamStatus::Failed; }
  StreamStatus WriteLengthWord(const uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus WriteCode(uint8_t*, size_t) override { return StreamStatus::Failed; }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  // Progress does nothing, which keeps display work out of the timing.
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}
  size_t written = 0;

 private:
  // Compares n with the room left, not written + n with the size, so the test cannot overflow.
  // With 100 bytes of output and 90 written, n = 16 is refused and nothing is copied.
  StreamStatus Append(const uint8_t* buffer, size_t n) {
    if (n > output_.size() - written) return StreamStatus::Failed;
    std::memcpy(output_.data() + written, buffer, n);
    written += n;
    return StreamStatus::Ok;
  }
  const std::vector<uint8_t>& packed_;
  std::vector<uint8_t>& output_;
  size_t position_ = 0;
};

// The kernel's high-water mark for the process, in kilobytes on Linux. It does not fall when
// memory is freed, so it is one figure for the run, not one per worker count.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Decodes the entry once (workers 0: the one-thread decoder); returns the
// seconds it took.
double DecodeOnce(const EncodedEntry& entry, unsigned workers, std::vector<uint8_t>& out,
                  uint16_t& check, bool& done, ParallelDecodeStats& stats) {
  // Runner and decoder are built before the clock starts, so their set-up is not part of the
  // seconds returned.
  PoolRunner runner(workers);
  // With workers 0 the object is still needed, because the one-thread decoder is reached through
  // its Plain().
  DensedParallelDecoder decoder(workers == 0 ? 1 : workers);
  auto start = Clock::now();
  MemoryStreams streams(entry.data, out);
  // Set anew for each run, since the streams add to the value they are handed.
  check = CheckStart;
  CodecResult result =
      workers == 0 ? decoder.Plain().Decode(streams, uint32_t(entry.data.size()), check, entry.isText)
                   : decoder.Decode(streams, runner, uint32_t(entry.data.size()), check, entry.isText,
                                    &stats);
  double seconds = Seconds(start);
  // A decoder that reports Done after too few bytes also counts as failed.
  done = result == CodecResult::Done && streams.written == out.size();
  return seconds;
}

// Best seconds of libdeflate-gunzip on the file's gzip -9 form, or 0.
double GunzipSeconds(const char* file, int rounds) {
  // The shell's exit status tells whether the tool is installed; the 0 returned makes Main leave
  // out its line and print "-" in the ratio column.
  if (std::system("command -v libdeflate-gunzip >/dev/null 2>&1") != 0) return 0;
  std::string gz = std::string("/tmp/bench_parallel_decode_") + std::to_string(getpid()) + ".gz";
  if (std::system(("gzip -9 -c '" + std::string(file) + "' > " + gz).c_str()) != 0) return 0;
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    // A failed run sets best to 0, and the minimum keeps it there through later rounds, so the
    // caller sees the same 0 as for a missing tool. The time includes starting the shell and the
    // process.
    if (std::system(("libdeflate-gunzip -c " + gz + " > /dev/null").c_str()) != 0) best = 0;
    best = std::min(best, Seconds(start));
  }
  std::remove(gz.c_str());
  return best;
}

// Codes the input once, then times decoders on that same entry. A mismatch shows in the printed
// text; the exit status stays 0.
int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS [WORKERS...]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (input.size() > 0x7FFFFFFF) input.resize(0x7FFFFFFF);
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<unsigned> counts;
  for (int k = 3; k < argc; ++k) counts.push_back(unsigned(std::atoi(argv[k])));
  if (counts.empty()) counts = {1, 2, 4, 8, 15};
  const double megabytes = double(input.size()) / 1e6;

  EncodedEntry entry = EncodeDensedEntry(input.data(), input.size());
  // Both have the restored length from the start, as MemoryStreams needs.
  std::vector<uint8_t> reference(input.size()), out(input.size());
  uint16_t plainCheck = 0, check = 0;
  bool done = false;
  ParallelDecodeStats stats;
  double plain = 1e30;
  // The best of the rounds is taken to lessen the effect of other load. The bytes, check value and
  // done flag left behind are those of the last round.
  for (int r = 0; r < rounds; ++r) plain = std::min(plain, DecodeOnce(entry, 0, reference, plainCheck, done, stats));
  std::printf("input %.1f MB, entry %.1f MB; one thread %.1f MB/s%s\n", megabytes,
              double(entry.data.size()) / 1e6, megabytes / plain,
              done && reference == input ? "" : " (WRONG OUTPUT)");
  double gunzip = GunzipSeconds(argv[1], rounds);
  if (gunzip > 0) std::printf("libdeflate-gunzip of the gzip -9 file: %.1f MB/s\n", megabytes / gunzip);
  std::printf(
      "| workers | MB/s | speed-up | to libdeflate-gunzip | same output | decoder KB |\n");
  std::printf("|---:|---:|---:|---:|---|---:|\n");
  for (unsigned workers : counts) {
    double best = 1e30;
    bool same = true;
    for (int r = 0; r < rounds; ++r) {
      // Cleared so that correct bytes left by the round before cannot hide a part this round
      // failed to write.
      std::fill(out.begin(), out.end(), 0);
      best = std::min(best, DecodeOnce(entry, workers, out, check, done, stats));
      // One bad round is enough for "NO": a later good one does not restore it.
      same = same && done && check == plainCheck && out == reference;
    }
    char ratio[32] = "-";
    // Both are seconds for the same file, so 2.0 s against 0.5 s gives "4.00x", and a value above
    // 1 means this decoder was faster.
    if (gunzip > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", gunzip / best);
    // The speed-up is the one-thread time over this one: 1.2 s against 0.3 s is 4.00x. The decoder
    // built in the last argument serves just to tell its memory.
    std::printf("| %u | %.1f | %.2fx | %s | %s | %zu |\n", workers, megabytes / best,
                plain / best, ratio, same ? "yes" : "NO",
                DensedParallelDecoder(workers).MemoryBytes() / 1024);
    // Shows the finished row at once, even when the output goes to a file or pipe.
    std::fflush(stdout);
  }
  std::printf("peak resident memory of the whole run (input and outputs included): %ld KB\n",
              PeakKilobytes());
  return 0;
}

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::Main(argc, argv); }
