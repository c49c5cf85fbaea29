// The INI reader: a table of texts and what they hold, and reading from files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fstream>
#include <random>
#include <vector>

#include "runtime.h"
#include "temp_dir.h"
#include "toolkit/files/files.h"
#include "toolkit/files/ini_file.h"

namespace {

// "[section]key=value;key=value[next]..." for comparing whole files at once.
std::string Dump(const TIniFile& ini) {
  // Names come from the object's own lists and go back through ReadString, so a "?" that the text
  // did not hold would show a listed key that cannot be looked up.
  std::string out;
  for (const std::string& s : ini.ReadSections()) {
    out += "[" + s + "]";
    // Reset for each section, so its first key follows the bracket with no semicolon. A section
    // without keys dumps as its bracketed name alone.
    bool first = true;
    for (const std::string& k : ini.ReadSection(s)) {
      out += (first ? "" : ";") + k + "=" + ini.ReadString(s, k, "?");
      first = false;
    }
  }
  return out;
}

// Comparing the whole dump also catches sections or keys that should not be there. In the merging
// row, [A] adds y=2 to [a], which keeps its first spelling and its place before [b].
TEST(IniFile, ReadsTextByItsRules) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL byte. That row passes its
    // length, 11 for the text and 9 for the dump, or the literal would be cut at the NUL.
    std::string text;
    std::string dump;
  } cases[] = {
      {"empty", "", ""},
      {"sections and keys", "[a]\nx=1\ny=2\n[b]\nz=3\n", "[a]x=1;y=2[b]z=3"},
      {"CRLF", "[a]\r\nx=1\r\n", "[a]x=1"},
      {"no final line end", "[a]\nx=1", "[a]x=1"},
      {"byte-order mark", "\xEF\xBB\xBF[a]\nx=1\n", "[a]x=1"},
      {"whitespace trimmed", "  [ a ]  \n\t x \t=  1 2 \t\n", "[a]x=1 2"},
      {"comments", "; top\n[a]\n;x=1\n# y=2\ny=3 ; not a comment\n", "[a]y=3 ; not a comment"},
      {"blank and malformed lines", "[a]\n\njunk\n=nokey\n[broken\nx=1\n", "[a]x=1"},
      {"keys before any section", "x=1\n[a]\ny=2\n", "[a]y=2"},
      {"first '=' splits", "[a]\nx=1=2\n", "[a]x=1=2"},
      {"empty value", "[a]\nx=\n", "[a]x="},
      {"duplicate key: first wins", "[a]\nx=1\nX=2\n", "[a]x=1"},
      {"duplicate section merges", "[a]\nx=1\n[b]\n[A]\ny=2\n", "[a]x=1;y=2[b]"},
      {"empty section name", "[]\nx=1\n", "[]x=1"},
      {"NUL bytes are text", std::string("[a]\nx=1\0 2\n", 11), std::string("[a]x=1\0 2", 9)},
      {"lone CR is text", "[a]\nx=1\r2\n", "[a]x=1\r2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dump(TIniFile::FromText(c.text, false)), c.dump) << c.name;
}

TEST(IniFile, LineFeedEscapingIsOffOrOn) {
  // In the text this is a backslash and the letter n, so the value stays on one line: 8 characters
  // when read as written, 7 once the pair becomes a line feed.
  std::string text = "[a]\nx=one\\ntwo\n";
  EXPECT_EQ(TIniFile::FromText(text, false).ReadString("a", "x", ""), "one\\ntwo");
  EXPECT_EQ(TIniFile::FromText(text, true).ReadString("a", "x", ""), "one\ntwo");
}

TEST(IniFile, LooksUpWithoutRegardToCaseAndFallsBackToTheDefault) {
  TIniFile ini = TIniFile::FromText("[Main]\nKey=v\n", false);
  EXPECT_EQ(ini.ReadString("MAIN", "key", "d"), "v");
  EXPECT_EQ(ini.ReadString("main", "other", "d"), "d");
  EXPECT_EQ(ini.ReadString("none", "key", "d"), "d");
  EXPECT_TRUE(ini.SectionExists("main"));
  // A name must match as a whole: "mai" is only the start of "Main".
  EXPECT_FALSE(ini.SectionExists("mai"));
  EXPECT_TRUE(ini.ValueExists("main", "KEY"));
  // "v" is the value and not a key, so it must not be found.
  EXPECT_FALSE(ini.ValueExists("main", "v"));
  EXPECT_TRUE(ini.ReadSection("none").empty());
}

// 1 MiB of random bytes, ending in a line break.
std::string Noise(unsigned seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so a failure comes back on the next
  // run with the same bytes.
  std::mt19937 random(seed);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = char(random());
  // Ends the last random line, so that a header appended to the noise starts a line of its own and
  // is not swallowed by it.
  noise.back() = '\n';
  return noise;
}

TEST(IniFile, AnyBytesLoadAndWhatFollowsThemStillReads) {
  const std::string known = "[Known]\nkey=value\n";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"random bytes", Noise(1234)},
      {"an unclosed bracket a line", std::string(100000, '[') + "\n"},
      {"only line breaks", std::string(100000, '\n')},
      {"only carriage returns", std::string(100000, '\r') + "\n"},
  };
  // Each text is loaded twice. Alone it must hold no keys under "Known", which proves that the
  // value found in the second load came from the appended lines.
  for (const Case& c : cases) {
    EXPECT_TRUE(TIniFile::FromText(c.text, false).ReadSection("Known").empty()) << c.name;
    TIniFile ini = TIniFile::FromText(c.text + known, false);
    EXPECT_EQ(ini.ReadString("Known", "key", ""), "value") << c.name;
    EXPECT_EQ(ini.ReadSection("Known"), std::vector<std::string>{"key"}) << c.name;
  }
}

// Google Test builds a new fixture object for each test, so every test here works with its own
// TempDir object.
class FileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FileTest, FileExistsOnlyForFiles) {
  dir.Write("file", "x");
  dir.MakeDir("folder");
  EXPECT_TRUE(FileExists(dir.Path("file")));
  EXPECT_FALSE(FileExists(dir.Path("folder")));
  EXPECT_FALSE(FileExists(dir.Path("missing")));
  // A missing parent folder is a plain "no", like the empty name below, and not an error that
  // raises.
  EXPECT_FALSE(FileExists(dir.Path("missing/file")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FileTest, ReadsTheFileAndLeavesItAsItWas) {
  // CRLF line ends, so that writing the file back with plain line feeds would show in the
  // comparison of its bytes.
  std::string text = "[a]\r\nx=1\r\n";
  dir.Write("settings.ini", text);
  struct stat before {};
  ASSERT_EQ(stat(dir.Path("settings.ini").c_str(), &before), 0);
  TIniFile ini(dir.Path("settings.ini"), false);
  EXPECT_EQ(Dump(ini), "[a]x=1");
  EXPECT_EQ(ini.FileName(), dir.Path("settings.ini"));
  struct stat after {};
  ASSERT_EQ(stat(dir.Path("settings.ini").c_str(), &after), 0);
  EXPECT_EQ(dir.Read("settings.ini"), text);
  // The time is compared as well as the bytes, because a rewrite with the same content would pass
  // the check above. Both the seconds and the nanoseconds must match.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
}

TEST_F(FileTest, LargeAndRandomFilesLoad) {
  std::string big;
  big.reserve(50u << 20);
  // Section numbers wrap at 1000 while key numbers go on: key7 and key1007 both land in section7.
  // Well over a million headers must therefore merge into exactly 1000 sections.
  for (int i = 0; big.size() < (50u << 20); ++i)
    big += "[section" + std::to_string(i % 1000) + "]\nkey" + std::to_string(i) + "=value\n";
  dir.Write("big.ini", big);
  TIniFile ini(dir.Path("big.ini"), false);
  EXPECT_EQ(ini.ReadSections().size(), 1000u);
  EXPECT_EQ(ini.ReadString("section7", "key7", ""), "value");

  dir.Write("noise.ini", Noise(99) + "[Known]\nkey=value\n");
  EXPECT_EQ(TIniFile(dir.Path("noise.ini"), false).ReadString("Known", "key", ""), "value");
}

TEST_F(FileTest, AMissingFileOrAFolderHoldsNoSections) {
  // None of these names raises. Each gives an object without sections, as an empty text does, so
  // callers who must tell the two apart have to ask FileExists first.
  dir.MakeDir("folder");
  EXPECT_TRUE(TIniFile(dir.Path("missing"), false).ReadSections().empty());
  EXPECT_TRUE(TIniFile(dir.Path("missing/x.ini"), false).ReadSections().empty());
  EXPECT_TRUE(TIniFile(dir.Path("folder"), false).ReadSections().empty());
}

TEST_F(FileTest, AFileThatCannotBeReadRaisesNamingFileAndReason) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error, for root too.
  ASSERT_EQ(symlink("/proc/self/mem", dir.Path("broken.ini").c_str()), 0);
  try {
    TIniFile ini(dir.Path("broken.ini"), false);
    // Reached only if the constructor did not throw. FAIL also leaves the test.
    FAIL() << "read";
  } catch (const EFileError& e) {
    // The message names the link that was passed in, not its target. The reason is taken from
    // strerror because its wording belongs to the C library.
    EXPECT_EQ(std::string(e.what()), "Cannot read the file \"" + dir.Path("broken.ini") +
                                         "\": " + std::strerror(EIO));
  }
}

// Each kind of file that is not a regular one, as far as the runtime can make it: wasm under
// node makes a regular file for a FIFO and has no Unix sockets, so the test skips there, once
// it has read the kinds it could make.
TEST_F(FileTest, OnlyARegularFileIsReadAnythingElseRaisesAtOnce) {
  // The order matters: "fifo" goes in first if it could be made, and the check after the loop
  // looks at names[0]. The two device links are added in any case, so the list is not empty there.
  std::vector<const char*> names;
  std::string not_made;  // the kinds the runtime cannot make, and why
  struct stat st {};
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0644), 0);  // opening it would wait for a writer
  // A successful mkfifo is not proof enough, so the kind of file is looked up before the name is
  // added.
  if (stat(dir.Path("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    names.push_back("fifo");
  else
    not_made += " FIFOs (mkfifo made none);";
  ASSERT_EQ(symlink("/dev/zero", dir.Path("zeros").c_str()), 0);  // reading it would never end
  ASSERT_EQ(symlink("/dev/null", dir.Path("null").c_str()), 0);
  names.push_back("zeros");
  names.push_back("null");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir.Path("socket");
  // sun_path is an array of fixed size. The strict comparison leaves room for the closing NUL,
  // which the copy below includes.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  // Binding is what creates the socket's entry in the folder. Nothing has to listen or connect,
  // since the reader must refuse the entry by its kind.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    names.push_back("socket");
  else if (errno == EAFNOSUPPORT)
    not_made += std::string(" Unix sockets (bind: ") + std::strerror(errno) + ");";
  else
    FAIL() << "bind: " << std::strerror(errno);
  // The reason is the same fixed text for each kind and not a system error, unlike that of a
  // regular read that fails.
  for (const char* name : names) {
    EXPECT_TRUE(FileExists(dir.Path(name))) << name << ": the existence test takes any non-folder";
    try {
      TIniFile ini(dir.Path(name), false);
      ADD_FAILURE() << name << ": read";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot read the file \"" + dir.Path(name) + "\": not a regular file");
    }
  }
  close(listener);
  ASSERT_EQ(stat(dir.Path("fifo").c_str(), &st), 0);
  // Where a FIFO was made, it must still be one after the refused read. Where none was made, both
  // sides are false.
  EXPECT_EQ(S_ISFIFO(st.st_mode), names[0] == std::string("fifo")) << "left as it was";
  if (!not_made.empty())
    GTEST_SKIP() << "the other kinds were refused; this runtime makes no" << not_made;
}

// In a child process: reads the file with no more than 1 GiB of address space, says what
// happened on stderr, and exits with 0.
[[noreturn]] void ReadUnderOneGibibyte(const std::string& name) {
  // The limit holds for the whole process, and an ordinary process cannot raise a hard limit
  // again, so this must not run in the test process itself.
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
  setrlimit(RLIMIT_AS, &limit);
  try {
    TIniFile ini(name, false);
    // The death test matches its pattern against stderr, so this word makes the test fail if the
    // file was read after all.
    std::fputs("read", stderr);
  } catch (const EFileError& e) {
    std::fputs(e.what(), stderr);
  }
  // Both outcomes exit with 0: the code shows only that the function ran to its end, and the text
  // on stderr tells which way it went.
  std::exit(0);
}

TEST_F(FileTest, AFileTooLargeToHoldRaisesPlainly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit below leaves no room for the sanitizer's shadow";
#else
  // A sparse 4 GiB file, read under a 1 GiB limit on the address space.
  std::string name = dir.Path("huge.ini");
  {
    // Creates the empty file and closes it at the end of the block, because truncate needs a file
    // that exists.
    std::ofstream create(name);
  }
  // Extends the file without writing any data. The cast comes before the shift because 4 << 30
  // does not fit in a 32-bit int.
  ASSERT_EQ(truncate(name.c_str(), off_t(4) << 30), 0);
  // The pattern is anchored at both ends, so the child must print this message and nothing else.
  EXPECT_EXIT_OR_SKIP(ReadUnderOneGibibyte(name), ::testing::ExitedWithCode(0),
              "^Cannot read the file \".*huge.ini\": not enough memory$");
#endif
}

TEST_F(FileTest, AFileWithoutReadPermissionRaises) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  dir.Write("locked.ini", "[a]\n");
  // Done after the writing, which needs the permission. The file still exists, so this must raise
  // and not pass for a missing file, which gives an empty object.
  chmod(dir.Path("locked.ini").c_str(), 0);
  EXPECT_THROW(TIniFile(dir.Path("locked.ini"), false), EFileError);
}

}  // namespace
