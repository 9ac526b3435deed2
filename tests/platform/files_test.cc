// File services: reading and writing through handles, the read-only
// attribute, the date/time of an open file, delete, rename and replace.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "platform/stream_file.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

using Files = test::ScratchDir;

TEST_F(Files, ReadWriteSeekPositionSize) {
  Handle h = Create("DATA.BIN");
  ASSERT_NE(h, NoHandle);
  EXPECT_EQ(Write(h, "hello world", 11), 11);
  EXPECT_EQ(Position(h), 11);
  EXPECT_EQ(Size(h), 11);
  EXPECT_TRUE(Seek(h, 6));
  EXPECT_EQ(Write(h, "W", 1), 1);
  EXPECT_TRUE(Seek(h, 0));
  char buffer[32];
  EXPECT_EQ(Read(h, buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer, 11), "hello World");
  EXPECT_EQ(Read(h, buffer, sizeof buffer), 0);
  EXPECT_FALSE(Seek(h, -1));
  EXPECT_TRUE(Close(h));
  EXPECT_FALSE(Close(h));
  EXPECT_EQ(Read(h, buffer, 1), -1);
  EXPECT_EQ(Write(h, buffer, 1), -1);
  EXPECT_EQ(Size(h), -1);
  EXPECT_EQ(test::ReadFile("DATA.BIN"), "hello World");
  // Handles the layer did not open are not its to close.
  EXPECT_FALSE(Close(1));
}

// Reads are served from a read-ahead buffer; whatever the mix of small and
// large reads, seeks and writes, every read must give the file's bytes at
// the handle's position, and writes must land there.
TEST_F(Files, ReadAheadKeepsPositionsAndSeesWrites) {
  std::string content(200000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + (i * 7 + i / 251) % 26);
  test::WriteFile("BIG.BIN", content);
  Handle h = OpenReadWrite("BIG.BIN");
  ASSERT_NE(h, NoHandle);
  std::vector<char> buffer(100000);
  auto readAt = [&](int64_t position, size_t n) {
    SCOPED_TRACE(testing::Message() << "read " << n << " at " << position);
    EXPECT_EQ(Position(h), position);
    long got = Read(h, buffer.data(), n);
    size_t expected = std::min(n, content.size() - size_t(position));
    ASSERT_EQ(got, long(expected));
    EXPECT_EQ(std::string(buffer.data(), expected), content.substr(size_t(position), expected));
    EXPECT_EQ(Position(h), position + long(expected));
  };
  readAt(0, 2);
  readAt(2, 30);
  readAt(32, 5000);          // past the first small fill
  ASSERT_TRUE(Seek(h, 10));  // back inside what was read ahead
  readAt(10, 3);
  ASSERT_TRUE(Seek(h, 150000));  // far away
  readAt(150000, 2);
  readAt(150002, 70000);  // a large read reaching the end
  EXPECT_EQ(Read(h, buffer.data(), 10), 0);

  // A write after reads lands at the handle's position, not at the end of
  // what was read ahead.
  ASSERT_TRUE(Seek(h, 100));
  readAt(100, 4);
  ASSERT_EQ(Write(h, "XYZ", 3), 3);
  content.replace(104, 3, "XYZ");
  EXPECT_EQ(Position(h), 107);
  readAt(107, 10);
  ASSERT_TRUE(Seek(h, 100));
  readAt(100, 20);

  // A second handle on the same file never shows bytes that were written
  // through the first after it had read them ahead.
  Handle other = OpenRead("BIG.BIN");
  ASSERT_NE(other, NoHandle);
  char small[8];
  ASSERT_EQ(Read(other, small, 8), 8);
  ASSERT_TRUE(Seek(h, 8));
  ASSERT_EQ(Write(h, "12345678", 8), 8);
  content.replace(8, 8, "12345678");
  ASSERT_EQ(Read(other, small, 8), 8);
  EXPECT_EQ(std::string(small, 8), "12345678");
  EXPECT_TRUE(Close(other));
  EXPECT_TRUE(Close(h));
  EXPECT_EQ(test::ReadFile("BIG.BIN"), content);
}

TEST_F(Files, ReadOnlyAttributeSetAndCleared) {
  test::WriteFile("ro.txt", "keep");
  uint8_t attributes = 0;
  ASSERT_TRUE(GetAttributes("RO.TXT", attributes));
  EXPECT_EQ(attributes, AttrArchive);
  ASSERT_TRUE(SetAttributes("RO.TXT", AttrReadOnly | AttrArchive));
  ASSERT_TRUE(GetAttributes("ro.txt", attributes));
  EXPECT_EQ(attributes, AttrReadOnly | AttrArchive);
  struct stat st;
  stat("ro.txt", &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // DOS refuses to change a read-only file, whoever runs the program.
  EXPECT_EQ(OpenReadWrite("RO.TXT"), NoHandle);
  EXPECT_EQ(Create("RO.TXT"), NoHandle);
  EXPECT_FALSE(Delete("RO.TXT"));
  Handle h = OpenRead("RO.TXT");
  EXPECT_NE(h, NoHandle);
  Close(h);
  EXPECT_EQ(test::ReadFile("ro.txt"), "keep");
  ASSERT_TRUE(SetAttributes("RO.TXT", AttrArchive));
  ASSERT_TRUE(GetAttributes("RO.TXT", attributes));
  EXPECT_EQ(attributes, AttrArchive);
  stat("ro.txt", &st);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_TRUE(Delete("RO.TXT"));
  EXPECT_FALSE(SetAttributes("RO.TXT", 0));
}

TEST_F(Files, SetFileTimeSurvivesLaterWrites) {
  uint32_t packed = ((1999u - 1980u) << 25) | (12u << 21) | (31u << 16) | (23u << 11) |
                    (59u << 5) | 29u;
  Handle h = Create("STAMP.TXT");
  ASSERT_NE(h, NoHandle);
  ASSERT_TRUE(SetFileTime(h, packed));
  uint32_t read = 0;
  ASSERT_TRUE(GetFileTime(h, read));
  EXPECT_EQ(read, packed);
  EXPECT_EQ(Write(h, "later", 5), 5);
  ASSERT_TRUE(Close(h));
  struct stat st;
  ASSERT_EQ(stat("STAMP.TXT", &st), 0);
  EXPECT_EQ(st.st_mtime, UnpackTime(packed));
  h = OpenRead("stamp.txt");
  ASSERT_TRUE(GetFileTime(h, read));
  EXPECT_EQ(read, packed);
  Close(h);
}

TEST_F(Files, DeleteAndMakeDir) {
  test::WriteFile("gone.txt", "x");
  EXPECT_TRUE(Delete("GONE.TXT"));
  EXPECT_FALSE(Delete("GONE.TXT"));
  EXPECT_TRUE(MakeDir("NEWDIR"));
  EXPECT_FALSE(MakeDir("newdir"));  // exists under another case
  EXPECT_FALSE(Delete("NEWDIR"));   // a directory is not a file
  EXPECT_FALSE(Delete("NUL"));
}

TEST_F(Files, RenameMovesBetweenDirectoriesAndNeverReplaces) {
  mkdir("Sub", 0755);
  test::WriteFile("a.txt", "moved");
  test::WriteFile("keep.txt", "kept");
  ASSERT_TRUE(Rename("A.TXT", "SUB\\B.TXT"));
  EXPECT_EQ(test::ReadFile("Sub/B.TXT"), "moved");
  struct stat st;
  EXPECT_NE(stat("a.txt", &st), 0);
  // The target exists (under another case): nothing changes.
  EXPECT_FALSE(Rename("KEEP.TXT", "sub\\b.txt"));
  EXPECT_EQ(test::ReadFile("keep.txt"), "kept");
  EXPECT_EQ(test::ReadFile("Sub/B.TXT"), "moved");
  EXPECT_FALSE(Rename("MISSING", "OTHER"));
  // A new spelling of the same name is allowed.
  ASSERT_TRUE(Rename("KEEP.TXT", "Keep.Txt"));
  EXPECT_EQ(test::ReadFile("Keep.Txt"), "kept");
  // Temporary-archive names with the byte 0xFB work like any other.
  test::WriteFile("ARC.\xE2\x88\x9A" "CA", "new");
  ASSERT_TRUE(Rename("ARC.\xFB" "CA", "ARC.KLV"));
  EXPECT_EQ(test::ReadFile("ARC.KLV"), "new");
}

// A restored file takes its name: over the file of that name in any case,
// which keeps its spelling, or as a new name; never over a directory.
TEST_F(Files, RenameOrReplaceTakesTheNameWhateverIsThere) {
  mkdir("Sub", 0755);
  test::WriteFile("one.new", "first");
  ASSERT_TRUE(RenameOrReplace("ONE.NEW", "SUB\\FRESH.TXT"));
  EXPECT_EQ(test::ReadFile("Sub/FRESH.TXT"), "first");
  test::WriteFile("Sub/Old.Txt", "old");
  test::WriteFile("two.new", "second");
  ASSERT_TRUE(RenameOrReplace("TWO.NEW", "sub\\OLD.TXT"));
  EXPECT_EQ(test::ReadFile("Sub/Old.Txt"), "second");
  struct stat st;
  EXPECT_NE(stat("Sub/OLD.TXT", &st), 0) << "one file, in its old spelling";
  EXPECT_NE(stat("two.new", &st), 0);
  mkdir("Sub/Dir.Txt", 0755);
  test::WriteFile("three.new", "third");
  EXPECT_FALSE(RenameOrReplace("THREE.NEW", "SUB\\DIR.TXT"));
  EXPECT_EQ(test::ReadFile("three.new"), "third");
  EXPECT_FALSE(RenameOrReplace("THREE.NEW", "NUL"));
}

// Two names in one directory, as a restored file and its scratch file are:
// the directory and each name are found in any case, a name that is there
// keeps its spelling, and what cannot be replaced is left as it was.
TEST_F(Files, RenameOrReplaceInOneDirectory) {
  struct Case {
    const char* what;
    const char* before;  // a file (or, ending in "/", a directory) there first, or none
    const char* from;
    const char* to;
    bool renamed;
    const char* after;  // where the moved bytes are then, or none
    std::vector<std::string> sub;  // what Sub then holds
  } cases[] = {
      {"a new name", nullptr, "sub\\A.NEW", "SUB\\FRESH.TXT", true, "Sub/FRESH.TXT",
       {"FRESH.TXT"}},
      {"a file in another case", "Sub/Old.Txt", "SUB\\A.NEW", "sub\\OLD.TXT", true,
       "Sub/Old.Txt", {"Old.Txt"}},
      {"a directory in the way", "Sub/Dir.Txt/", "SUB\\A.NEW", "SUB\\DIR.TXT", false,
       "Sub/a.new", {"Dir.Txt", "a.new"}},
      {"no such file", nullptr, "SUB\\NONE.NEW", "SUB\\FRESH.TXT", false, nullptr, {"a.new"}},
      {"the current directory", "Old.Txt", "TOP.NEW", "OLD.TXT", true, "Old.Txt", {"a.new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("Sub");
    std::filesystem::remove_all("Old.Txt");
    mkdir("Sub", 0755);
    test::WriteFile("Sub/a.new", "moved");
    test::WriteFile("top.new", "moved");
    if (c.before != nullptr) {
      std::string before = c.before;
      if (before.back() == '/') {
        mkdir(before.c_str(), 0755);
      } else {
        test::WriteFile(before, "old");
      }
    }
    EXPECT_EQ(RenameOrReplace(c.from, c.to), c.renamed);
    if (c.after != nullptr) {
      EXPECT_EQ(test::ReadFile(c.after), "moved");
    }
    std::vector<std::string> sub;
    for (const auto& e : std::filesystem::directory_iterator("Sub"))
      sub.push_back(e.path().filename().string());
    std::sort(sub.begin(), sub.end());
    EXPECT_EQ(sub, c.sub);
  }
}

TEST_F(Files, RenameAcrossFileSystemsCopies) {
  struct stat here, shm;
  if (stat("/dev/shm", &shm) != 0 || stat(".", &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system";
  std::string other = "/dev/shm/kelvo-rename-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  test::WriteFile(other + "/src.bin", std::string(100000, 'q'));
  uint32_t packed = ((2005u - 1980u) << 25) | (6u << 21) | (7u << 16);
  Handle h = OpenReadWrite(other + "/src.bin");
  SetFileTime(h, packed);
  Close(h);
  EXPECT_TRUE(Rename(other + "/SRC.BIN", "DEST.BIN"));
  EXPECT_EQ(test::ReadFile("DEST.BIN"), std::string(100000, 'q'));
  struct stat st;
  EXPECT_NE(stat((other + "/src.bin").c_str(), &st), 0);
  ASSERT_EQ(stat("DEST.BIN", &st), 0);
  EXPECT_EQ(st.st_mtime, UnpackTime(packed));
  std::filesystem::remove_all(other);
}

TEST_F(Files, BreakEndsReadsAndWritesOnce) {
  test::WriteFile("x.txt", "x");
  // In a child, so that the handlers stay out of the test runner.
  test::ChildResult child = test::RunChild(
      [] {
        Handle h = OpenRead("X.TXT");
        InstallBreakHandlers();
        raise(SIGINT);
        char c;
        try {
          Read(h, &c, 1);
          return 1;
        } catch (const RunErrorSignal& e) {
          if (e.code != 255) return 2;
        }
        if (Read(h, &c, 1) != 1) return 3;  // once only
        EnableBreak();
        raise(SIGTERM);
        try {
          Write(h, &c, 1);
          return 4;
        } catch (const RunErrorSignal&) {
        }
        EnableBreak();
        DisableBreak();
        raise(SIGHUP);
        CheckBreak();  // checks are off: nothing happens
        EnableBreak();
        raise(SIGHUP);
        try {
          CheckBreak();
          return 5;
        } catch (const RunErrorSignal&) {
        }
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
}

// Bytes in memory, as a stream handle sees them: a file of fixed size that
// takes writes over its bytes (and no more than it holds).
class Bytes : public StreamFile {
 public:
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  long Read(void* buffer, size_t n) override {
    size_t take = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, take);
    at_ += take;
    return long(take);
  }
  long Write(const void* buffer, size_t n) override {
    size_t put = std::min(n, bytes_.size() - at_);
    std::memcpy(bytes_.data() + at_, buffer, put);
    at_ += put;
    return long(put);
  }
  bool Seek(int64_t position) override {
    if (position > int64_t(bytes_.size())) return false;
    at_ = size_t(position);
    return true;
  }
  int64_t Position() override { return int64_t(at_); }
  int64_t Size() override { return int64_t(bytes_.size()); }
  std::string bytes_;
  size_t at_ = 0;
};

// Every file service a stream handle has goes to its stream, and none to
// the descriptor behind its number; it has no date and time.
TEST_F(Files, AStreamHandleWorksOnItsStream) {
  Bytes stream("hello world");
  Handle h = OpenStream(stream);
  ASSERT_NE(h, NoHandle);
  char buffer[32];
  EXPECT_EQ(Read(h, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(Position(h), 5);
  EXPECT_EQ(Size(h), 11);
  EXPECT_TRUE(Seek(h, 6));
  EXPECT_EQ(Write(h, "W", 1), 1);
  EXPECT_FALSE(Seek(h, 12));
  EXPECT_TRUE(Seek(h, 10));
  EXPECT_EQ(Write(h, "D!", 2), 1) << "no room past its end";
  uint32_t packed = 1;
  EXPECT_FALSE(GetFileTime(h, packed));
  EXPECT_TRUE(SetFileTime(h, 0x12345678));
  EXPECT_FALSE(MakeRunnable(h));
  EXPECT_TRUE(Close(h));
  EXPECT_EQ(stream.bytes_, "hello WorlD");
  EXPECT_EQ(Read(h, buffer, 1), -1) << "closed";
}

// The table of handles is shared by every thread: many open, read and close
// files at once, each through handles of its own.
TEST_F(Files, HandlesOfSeveralThreadsAtOnce) {
  test::WriteFile("SHARED.BIN", std::string(10000, 'x'));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 200; ++i) {
        Bytes stream(std::string(100, char('a' + t)));
        Handle file = OpenRead("SHARED.BIN");
        Handle memory = OpenStream(stream);
        char buffer[100];
        if (file == NoHandle || memory == NoHandle || Read(file, buffer, 100) != 100 ||
            buffer[99] != 'x' || Read(memory, buffer, 100) != 100 || buffer[0] != char('a' + t))
          ++wrong;
        Close(memory);
        Close(file);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A self-extracting archive may be run by whoever may read it, as far as the
// umask allows: no more, and without the umask changing meanwhile.
TEST_F(Files, RunnableAsTheUmaskAllows) {
  struct Case {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0755}, {077, 0700}, {033, 0744}, {007, 0770}};
  for (const Case& c : cases) {
    mode_t previous = umask(c.umask);
    Handle h = Create("RUN.EXE");
    ASSERT_NE(h, NoHandle);
    EXPECT_TRUE(MakeRunnable(h));
    Close(h);
    EXPECT_EQ(umask(previous), c.umask) << "the umask is left as it was";
    struct stat st;
    ASSERT_EQ(stat("RUN.EXE", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask;
    ASSERT_EQ(unlink("RUN.EXE"), 0);
  }
}

}  // namespace
}  // namespace kelvo::dos
