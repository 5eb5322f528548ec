/*
 * Checks that font lookup results kept in a file come back whole, are refused when damaged, and
 * stop counting once something they were taken from changes. The first tests call Encode, Decode,
 * Save and Load directly on a made-up Lookups value. The later ones start the probe as separate
 * processes over a temporary folder and compare what it prints. A run whose cache path lies under
 * a plain file can keep nothing, so its output is the reference for runs that may use a kept file.
 * The waits between runs matter, since a path changed just before a run keeps that run from
 * writing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "host/core/files.h"
#include "host/gdi/font_lookups.h"
#include "tests/support/fixtures.h"

// POSIX leaves this declaration to the program. RunProbe builds the child's environment from it.
extern char** environ;

namespace {

namespace fl = host::fontlookups;
namespace fs = std::filesystem;

// Counted in nanoseconds since 1970, so kOldTime + 1 further down is the smallest step a stamp can
// be asked to notice.
constexpr int64_t kOldTime = 1'600'000'000'000'000'000;  // 2020, well before any test

// Files and folders whose times are set back, so that a change made now is
// seen whatever the clock's tick.
void SetOld(const std::vector<std::string>& paths) {
  // A failed ASSERT leaves only this helper: later paths keep their times and the calling test
  // goes on with the failure recorded.
  for (const std::string& p : paths) ASSERT_TRUE(host::SetFileModifiedTime(p, kOldTime)) << p;
}

// Stamps are taken here, at the time of the call, so every watched path must already be in the
// state the test wants recorded.
fl::Lookups Sample(const std::vector<std::string>& watched) {
  fl::Lookups l;
  l.key = "fontconfig 1\nLANG=ja_JP.UTF-8\n";
  for (const std::string& p : watched) l.stamps.push_back(fl::StampOf(p));
  l.matches["IPAGothic|jnr"] = fl::FaceMatch{"/fonts/ipag.ttf", 0, 80, 0};
  // The key holds bytes that are not valid UTF-8 and the path holds a space, so a form that
  // assumes clean text or splits on spaces would fail to bring this entry back.
  l.matches["\x95\x57\x8f\x80|jbi"] = fl::FaceMatch{"/fonts/two faces.ttc", 1, 200, 100};
  // A lookup that found nothing is a result too, and must stay distinct from a key that was never
  // looked up.
  l.matches["No Such Face|anr"] = std::nullopt;
  l.faces = std::vector<host::FontFaceInfo>{{"IPAGothic", host::SHIFTJIS_CHARSET}, {"Symbol", host::SYMBOL_CHARSET}};
  l.firstQuery = "IPAGothic|jnr";
  return l;
}

// Compares field by field and leaves the face lists for last, because the ASSERTs guarding them
// return early: presence must agree before either list is opened, and sizes must agree before they
// are indexed together.
void ExpectSame(const fl::Lookups& a, const fl::Lookups& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.stamps, b.stamps);
  EXPECT_EQ(a.matches, b.matches);
  EXPECT_EQ(a.firstQuery, b.firstQuery);
  ASSERT_EQ(a.faces.has_value(), b.faces.has_value());
  if (!a.faces) return;
  ASSERT_EQ(a.faces->size(), b.faces->size());
  for (size_t i = 0; i < a.faces->size(); ++i) {
    EXPECT_EQ((*a.faces)[i].faceSjis, (*b.faces)[i].faceSjis);
    EXPECT_EQ((*a.faces)[i].charSet, (*b.faces)[i].charSet);
  }
}

TEST(FontLookupsFile, EveryFieldComesBack) {
  velktest::TempDir dir;
  velktest::WriteFile(dir / "a.conf", "<fontconfig/>");
  // The second path is never made, so a stamp for an absent file goes through the encoding beside
  // one for a present file.
  fl::Lookups l = Sample({dir / "a.conf", dir / "missing"});
  ASSERT_TRUE(l.stamps[0].exists);
  ASSERT_FALSE(l.stamps[1].exists);
  auto back = fl::Decode(fl::Encode(l));
  ASSERT_TRUE(back);
  ExpectSame(l, *back);
  // Faces never listed stay unlisted, not an empty list.
  l.faces.reset();
  back = fl::Decode(fl::Encode(l));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->faces);
}

// Files that pass the checksum but lie inside.
void Sign(std::vector<uint8_t>& bytes) {
  // The last eight bytes hold the checksum of everything before them, lowest byte first:
  // 0x0102030405060708 puts 0x08 at size - 8 and 0x01 at the very end. The buffer must hold at
  // least those eight bytes.
  const uint64_t h = fl::Checksum(std::span(bytes.data(), bytes.size() - 8));
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + size_t(i)] = uint8_t(h >> (8 * i));
}

TEST(FontLookupsFile, DamagedOrForeignBytesAreRefused) {
  const std::vector<uint8_t> good = fl::Encode(Sample({"/"}));
  ASSERT_TRUE(fl::Decode(good));
  // Tries each shorter length, from no bytes at all to one byte missing.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(fl::Decode(std::span(good.data(), n))) << "cut to " << n << " bytes";
  // Flips one bit in each byte in turn, the checksum's own bytes included.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x01;
    EXPECT_FALSE(fl::Decode(bad)) << "byte " << i << " changed";
  }
  std::vector<uint8_t> longer = good;
  // The extra byte goes in front of the checksum so that the last eight bytes are still its place.
  // Signed again, the file can be refused only for data left over after the last field.
  longer.insert(longer.end() - 8, 0);
  Sign(longer);
  EXPECT_FALSE(fl::Decode(longer)) << "a byte past the end";
  // Counts and lengths past the end, under a checksum that holds: the key's
  // length sits right after the magic and the version.
  const size_t keyLength = sizeof("velk font lookups") + 4;
  // sizeof counts the string's ending zero, so the magic takes 18 bytes and the version 4, which
  // puts the length at offset 22. The three top bytes make lengths of about 16.7 million, 2.1
  // billion and nearly 2^32: one merely past the end, the others also large enough to upset signed
  // or 32-bit offset sums.
  for (uint8_t top : {0x00, 0x7F, 0xFF}) {
    std::vector<uint8_t> lying = good;
    lying[keyLength + 3] = top;
    lying[keyLength + 2] = 0xFF;
    Sign(lying);
    EXPECT_FALSE(fl::Decode(lying));
  }
  std::vector<uint8_t> version = good;
  // Signed again afterwards, so the checksum holds and the version itself has to be what Decode
  // refuses.
  version[sizeof("velk font lookups")] += 1;
  Sign(version);
  EXPECT_FALSE(fl::Decode(version));
  const std::string text = "font lookups, but someone else's\n";
  EXPECT_FALSE(fl::Decode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

// A kept file holds exactly while everything it was taken from is as it was.
TEST(FontLookupsFile, LoadedOnlyWhileEveryStampHolds) {
  struct Case {
    const char* change;
    std::function<void(const velktest::TempDir&)> apply;
    bool holds;
  };
  // Each change is applied to a fresh folder after the lookups are saved and before they are
  // loaded.
  const Case cases[] = {
      {"nothing", [](const velktest::TempDir&) {}, true},
      {"a watched file read again", [](const velktest::TempDir& d) { (void)velktest::ReadFile(d / "fonts.conf"); },
       true},
      {"a file edited to the same size",
       [](const velktest::TempDir& d) { velktest::WriteFile(d / "fonts.conf", "<fontconfig>2</fontconfig>"); }, false},
      {"a file's time moved",
       [](const velktest::TempDir& d) { host::SetFileModifiedTime(d / "fonts.conf", kOldTime + 1); }, false},
      {"a file replaced by a copy with its size and time",
       [](const velktest::TempDir& d) {
         // The copy has the same text, size and modified time as the file it replaces, so the
         // stamp has to notice something beyond those.
         velktest::WriteFile(d / "new.conf", "<fontconfig>1</fontconfig>");
         host::SetFileModifiedTime(d / "new.conf", kOldTime);
         fs::rename(d / "new.conf", d / "fonts.conf");
         // The rename moved the folder's own time. Putting it back keeps that from giving the swap
         // away.
         host::SetFileModifiedTime(d.path(), kOldTime);
       },
       false},
      {"a font added to a watched folder",
       [](const velktest::TempDir& d) { velktest::WriteFile(d / "fonts/b.ttf", "b"); }, false},
      {"a font removed", [](const velktest::TempDir& d) { fs::remove(d / "fonts/a.ttf"); }, false},
      {"a watched missing file made", [](const velktest::TempDir& d) { velktest::WriteFile(d / "user.conf", ""); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    velktest::TempDir d;
    velktest::WriteFile(d / "fonts.conf", "<fontconfig>1</fontconfig>");
    velktest::WriteFile(d / "fonts/a.ttf", "a");
    // Done after all the writing, since making a file also moves the time of the folder it is in.
    SetOld({d / "fonts.conf", d / "fonts/a.ttf", d / "fonts", d.path()});
    // user.conf does not exist yet, so its stamp records an absence, which the last case then
    // breaks by making the file.
    const fl::Lookups l = Sample({d / "fonts.conf", d / "fonts", d / "fonts/a.ttf", d / "user.conf"});
    const std::string file = d / "cache/lookups";
    // Made after the stamps are taken. It changes the time of the top folder, which is not among
    // the watched paths, so the unchanged case still loads.
    fs::create_directories(d / "cache");
    ASSERT_TRUE(fl::Save(file, l));
    c.apply(d);
    const auto loaded = fl::Load(file, l.key);
    EXPECT_EQ(loaded.has_value(), c.holds);
    if (loaded) ExpectSame(l, *loaded);
  }
}

TEST(FontLookupsFile, AnotherKeyOrNoFileLoadsNothing) {
  velktest::TempDir d;
  velktest::WriteFile(d / "fonts.conf", "<fontconfig/>");
  const fl::Lookups l = Sample({d / "fonts.conf"});
  ASSERT_TRUE(fl::Save(d / "lookups", l));
  EXPECT_TRUE(fl::Load(d / "lookups", l.key));
  // One more line in the key is enough to miss: the key must match whole, not just at its start.
  EXPECT_FALSE(fl::Load(d / "lookups", l.key + "FONTCONFIG_FILE=/etc/other.conf\n"));
  EXPECT_FALSE(fl::Load(d / "none", l.key));
  EXPECT_FALSE(fl::Load(d.path(), l.key));  // a folder
  EXPECT_FALSE(fl::Load("", l.key));
  // A folder that cannot hold the file: nothing written, nothing thrown.
  velktest::WriteFile(d / "blocked", "a file");
  EXPECT_FALSE(fl::Save(d / "blocked/lookups", l));
  EXPECT_FALSE(fl::Save("", l));
}

// ---- runs of a program

struct ProbeRun {
  // Taken from the probe's last line and held apart from the results, so runs with and without a
  // kept file can be compared by their results alone.
  bool configurationRead = false;
  std::string results;  // faces and matches
};

// Runs the probe in `folder` with the test's environment changed by `env`
// (an empty value removes the variable).
ProbeRun RunProbe(const std::string& folder, const std::map<std::string, std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    // The name is the part before the first '='. Variables named in `env` are left out here and
    // added below with their new values, so none appears twice.
    const std::string v = *e;
    if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
  }
  for (const auto& [name, value] : env)
    if (!value.empty()) vars.push_back(name + "=" + value);
  // These point into the strings of `vars`, so they are taken only after its last push_back;
  // growing the vector could move the strings.
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  // Beside the folder rather than in it, because the tests check that the folder the program runs
  // in stays empty.
  const std::string out = folder + "/../probe-output";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in order before it starts the program, so relative paths
  // for the output or the program would be taken from `folder`.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char program[] = FONT_LOOKUP_PROBE;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  ProbeRun run;
  // posix_spawn returns its error number instead of setting errno, and `pid` means something only
  // when that is 0.
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0);
  if (rc != 0) return run;
  int status = 0;
  // The output file is complete only once the child has ended, so the wait comes before the read.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const velktest::Bytes bytes = velktest::ReadFile(out);
  std::string text(bytes.begin(), bytes.end());
  const std::string flag = "configuration read ";
  // The flag line is printed last, so the text before its last occurrence is the faces and
  // matches.
  const size_t at = text.rfind(flag);
  EXPECT_NE(at, std::string::npos) << text;
  if (at == std::string::npos) return run;
  run.configurationRead = text.compare(at + flag.size(), 1, "1") == 0;
  run.results = text.substr(0, at);
  return run;
}

// Longer than the margin within which a change to a watched path keeps a run
// from writing its results.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

// Gives the first candidate that exists, or an empty string, which the caller turns into a skipped
// test.
std::string SystemFont(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (fs::exists(c)) return c;
  return {};
}

void CopyFont(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  // Overwriting lets a case put a different font under a name already in use.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct RunsCase {
  const char* name;
  // Changes the folder or the environment between two runs.
  std::function<void(const velktest::TempDir&, std::map<std::string, std::string>&)> change;
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it the struct
// would be shown as raw bytes.
void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.name; }

class FontLookupRuns : public testing::TestWithParam<RunsCase> {};

// A run over a font configuration of its own: fonts copied into a folder of
// the test's, its own settings and cache folders. Whatever changes between
// two runs, the first run after it reads the configuration and gives what a
// run with no cache at all gives; the run after that uses what it kept.
TEST_P(FontLookupRuns, AChangeIsSeenByTheNextRun) {
  const std::string gothic = SystemFont({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"});
  const std::string sans = SystemFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  if (gothic.empty() || sans.empty()) GTEST_SKIP() << "the IPA and DejaVu fonts are not installed";
  velktest::TempDir d;
  CopyFont(gothic, d / "fonts/ipag.ttf");
  velktest::WriteFile(d / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + d / "fonts" +
                                            "</dir>\n  <cachedir>" + d / "fccache" + "</cachedir>\n</fontconfig>\n");
  // With a plain file as XDG_CACHE_HOME, no folder can be made beneath it, so nothing can be kept
  // or found there.
  velktest::WriteFile(d / "blocked", "not a folder");
  fs::create_directories(d / "game");
  // RunProbe removes the variables given as empty, so the caller's own fontconfig settings cannot
  // reach the probe, and the home and XDG folders all lie inside the test's folder.
  std::map<std::string, std::string> env = {
      {"FONTCONFIG_FILE", d / "fonts.conf"},
      {"FONTCONFIG_PATH", ""},
      {"FONTCONFIG_SYSROOT", ""},
      {"HOME", d / "home"},
      {"XDG_CONFIG_HOME", d / "config"},
      {"XDG_DATA_HOME", d / "data"},
      {"XDG_CACHE_HOME", d / "cache"},
  };
  // Copies `env` at each call, so after the change below it gives the reference for the changed
  // environment.
  auto uncached = [&] {
    std::map<std::string, std::string> e = env;
    e["XDG_CACHE_HOME"] = d / "blocked";
    return RunProbe(d / "game", e);
  };
  // The first run also builds fontconfig's own cache, and a run that saw a
  // path change while it read keeps nothing.
  RunProbe(d / "game", env);
  Settle();
  // Whether this run read the configuration is not checked, as the one before it may or may not
  // have kept its results. After the wait this one can keep them, so the next must use them.
  ProbeRun first = RunProbe(d / "game", env);
  ProbeRun kept = RunProbe(d / "game", env);
  const ProbeRun reference = uncached();
  EXPECT_TRUE(reference.configurationRead);
  EXPECT_NE(reference.results.find("match IPAGothic 1 400 0 -> " + d / "fonts/ipag.ttf"), std::string::npos)
      << reference.results;
  EXPECT_EQ(first.results, reference.results);
  EXPECT_FALSE(kept.configurationRead);
  EXPECT_EQ(kept.results, reference.results);

  // The change works on `env` itself, so it holds for every later run, the reference included.
  GetParam().change(d, env);
  const ProbeRun after = RunProbe(d / "game", env);
  const ProbeRun afterReference = uncached();
  EXPECT_TRUE(after.configurationRead);
  EXPECT_EQ(after.results, afterReference.results);
  // The run just after the change may have been too close to it to keep anything. After the wait
  // one run can write, and the next must then do without the configuration.
  Settle();
  RunProbe(d / "game", env);
  kept = RunProbe(d / "game", env);
  EXPECT_FALSE(kept.configurationRead);
  EXPECT_EQ(kept.results, afterReference.results);
  // Nothing is written where the game runs.
  EXPECT_TRUE(fs::is_empty(d / "game"));
}

const std::string kCacheFolder = "cache/velk";

// Comparing rfind from position 0 with 0 tests for a prefix. With no such file the test is marked
// failed and an empty path returned.
std::string KeptFile(const velktest::TempDir& d) {
  for (const auto& e : fs::directory_iterator(d / kCacheFolder))
    if (e.path().filename().string().rfind("font-lookups-", 0) == 0) return e.path().string();
  ADD_FAILURE() << "no kept lookups";
  return {};
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FontLookupRuns,
    testing::Values(RunsCase{"ConfigurationEdited",
                             [](const velktest::TempDir& d, auto&) {
                               // An XML comment leaves the settings as they were, so the results
                               // stay equal and only the reading of the configuration shows that
                               // the edit was seen.
                               velktest::Bytes conf = velktest::ReadFile(d / "fonts.conf");
                               const std::string more = "<!-- edited -->\n";
                               conf.insert(conf.end(), more.begin(), more.end());
                               velktest::WriteFile(d / "fonts.conf", conf);
                             }},
                    RunsCase{"FontInstalled",
                             [](const velktest::TempDir& d, auto&) {
                               CopyFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", d / "fonts/DejaVuSans.ttf");
                             }},
                    RunsCase{"MatchedFontReplaced",
                             [](const velktest::TempDir& d, auto&) {
                               // The folder's names stay the same; what changes is the content of
                               // the file that IPAGothic was matched to.
                               CopyFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", d / "fonts/ipag.ttf");
                             }},
                    RunsCase{"UserSettingsMade",
                             [](const velktest::TempDir& d, auto&) {
                               velktest::WriteFile(d / "config/fontconfig/fonts.conf", "<fontconfig/>\n");
                             }},
                    RunsCase{"OtherConfigurationFile",
                             [](const velktest::TempDir& d, auto& env) {
                               // The same settings under another path: here the variable's value
                               // is what differs.
                               fs::copy_file(d / "fonts.conf", d / "other.conf");
                               env["FONTCONFIG_FILE"] = d / "other.conf";
                             }},
                    RunsCase{"ConfigurationPathSet",
                             [](const velktest::TempDir& d, auto& env) { env["FONTCONFIG_PATH"] = d.path(); }},
                    RunsCase{"SysrootSet",
                             [](const velktest::TempDir&, auto& env) { env["FONTCONFIG_SYSROOT"] = "/"; }},
                    RunsCase{"LanguageChanged", [](const velktest::TempDir&, auto& env) { env["FC_LANG"] = "ko"; }},
                    RunsCase{"KeptFileDamaged",
                             [](const velktest::TempDir& d, auto&) {
                               const std::string file = KeptFile(d);
                               velktest::Bytes bytes = velktest::ReadFile(file);
                               // One bit flipped in the middle must make the run fall back to the
                               // configuration, not fail or print wrong matches.
                               bytes[bytes.size() / 2] ^= 0x20;
                               velktest::WriteFile(file, bytes);
                             }},
                    RunsCase{"KeptFileCut",
                             [](const velktest::TempDir& d, auto&) {
                               const std::string file = KeptFile(d);
                               // Half a file, as a write broken off midway would leave.
                               fs::resize_file(file, fs::file_size(file) / 2);
                             }}),
    [](const testing::TestParamInfo<RunsCase>& info) { return std::string(info.param.name); });

// With no cache folder to write to, every run reads the configuration and
// gives its results.
TEST(FontLookupRunsWithoutCache, EveryRunReadsTheConfiguration) {
  velktest::TempDir d;
  velktest::WriteFile(d / "blocked", "not a folder");
  fs::create_directories(d / "game");
  const std::map<std::string, std::string> env = {{"XDG_CACHE_HOME", d / "blocked"}};
  const ProbeRun first = RunProbe(d / "game", env);
  // Waiting rules out a recent change as the reason nothing was kept; what remains is the unusable
  // cache path.
  Settle();
  const ProbeRun second = RunProbe(d / "game", env);
  EXPECT_TRUE(first.configurationRead);
  EXPECT_TRUE(second.configurationRead);
  EXPECT_EQ(first.results, second.results);
  EXPECT_NE(first.results.find("match IPAGothic 1 400 0 -> /"), std::string::npos) << first.results;
  EXPECT_TRUE(fs::is_regular_file(d / "blocked"));
}

// The system's own configuration: kept results are what it gives.
TEST(FontLookupSystemRuns, KeptResultsAreTheSystemConfigurations) {
  velktest::TempDir d;
  velktest::WriteFile(d / "blocked", "not a folder");
  fs::create_directories(d / "game");
  // Only the cache folder is changed, so fontconfig finds its configuration as it would for any
  // program started from here.
  std::map<std::string, std::string> env = {{"XDG_CACHE_HOME", d / "cache"}};
  RunProbe(d / "game", env);
  Settle();
  const ProbeRun first = RunProbe(d / "game", env);
  const ProbeRun kept = RunProbe(d / "game", env);
  // Switching to the blocked path last gives a fresh reading to hold both earlier runs against.
  env["XDG_CACHE_HOME"] = d / "blocked";
  const ProbeRun reference = RunProbe(d / "game", env);
  EXPECT_FALSE(kept.configurationRead);
  EXPECT_EQ(first.results, reference.results);
  EXPECT_EQ(kept.results, reference.results);
}

}  // namespace
