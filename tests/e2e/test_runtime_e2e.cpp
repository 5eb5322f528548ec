// The built runtime runs fixture games under SDL's dummy drivers: start-up
// from the game folder, frames until a script ends the run, the log and the
// files the game wrote, and a relaunch that carries the state over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/char_record.h"
#include "formats/save_file.h"
#include "formats/preview_message.h"
#include "host/core/error_text.h"
#include "host/core/sjis.h"
#include "host/ipc/copydata.h"
#include "tests/e2e/speakers.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"
#include "tests/support/music/music_files.h"
#include "tests/support/odd_files.h"

extern char** environ;

namespace {

using velktest::Bytes;
using formats::ScriptLine;

constexpr int32_t kAdd = 14, kIfGe = 43, kEnd = 8, kSave = 137, kQuit = 37, kLet = 6, kIfVar = 4, kPlayAudio = 2;
constexpr int32_t kI0 = 200, kG0 = 500, kG1 = 501, kXnpos = 13, kScreen = 630, kReload = 631;

std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

// Copies the runtime beside the game's scene file, as the editor does.
std::string InstallRuntime(const velktest::GameFolder& game) {
  const std::string exe = game.Path("VelkDebug");
  std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing);
  ::chmod(exe.c_str(), 0755);
  return exe;
}

struct RunResult {
  bool finished = false;
  int status = -1;
};

// Starts the program in `folder` with the dummy drivers; -1 when it cannot start.
// `extraEnv` adds to the environment (an audio driver of its own included).
pid_t Spawn(const std::string& exe, const std::string& folder, const std::vector<std::string>& args,
            const std::string& errorFile = {}, const std::string& outputFile = {},
            const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) && std::strncmp(*e, "SDL_AUDIODRIVER=", 16)) env.emplace_back(*e);
  }
  env.emplace_back("SDL_VIDEODRIVER=dummy");
  const bool ownAudio = std::any_of(extraEnv.begin(), extraEnv.end(),
                                    [](const std::string& e) { return e.rfind("SDL_AUDIODRIVER=", 0) == 0; });
  if (!ownAudio) env.emplace_back("SDL_AUDIODRIVER=dummy");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& s : all) argv.push_back(s.data());
  argv.push_back(nullptr);

  velktest::ScopedChdir cd(folder);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errorFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!outputFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for a started program; kills it after `seconds`.
RunResult Wait(pid_t pid, int seconds) {
  RunResult r;
  if (pid <= 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.finished = true;
      r.status = status;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return r;
}

RunResult RunGame(const std::string& exe, const std::string& folder, const std::vector<std::string>& args,
                  int seconds = 60) {
  return Wait(Spawn(exe, folder, args), seconds);
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

int32_t I32(const Bytes& b, size_t at) {
  int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Waits until `path` holds `needle` (a process we did not start is finishing).
bool WaitForText(const std::string& path, const std::string& needle, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Text(velktest::ReadFile(path)).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A game of one scene: a character (event 5) whose script (event 2) runs
// `lines` every frame; event 3 is an array that only the save files carry.
void MakeGame(velktest::GameFolder& game, const std::vector<ScriptLine>& lines) {
  game.Settings("E2E Game", 320, 240);
  velktest::EventFileBuilder ev(2, 2, 2);
  ev.Set(2, velktest::ScriptEvent(lines));
  ev.Set(3, velktest::ArrayEvent({1.5f, 2.5f, 3.5f}));
  velktest::CharSpec hero;
  hero.x = 10;
  hero.y = 20;
  hero.action = 3;
  hero.scriptEvent = 2;
  ev.Set(5, velktest::CharacterEvent(hero));
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\hero.bmp", 32, 32));
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
}

// A script that idles for a long while, then quits: a game that waits for the
// editor's preview messages.
const std::vector<ScriptLine> kIdleScript = {
    {kAdd, {kI0, 0, 100, 0}},
    {kIfGe, {kI0, 0, 300000, 3}},
    {kEnd, {}},
    {kQuit, {}},
};
const char* const kPreviewTitle = "E2E Game - Preview";

// Waits up to a minute for the preview window titled `title` to register.
bool WaitForWindow(const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!host::ipc::WindowExists(title) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return host::ipc::WindowExists(title);
}

// An event update that turns event `id` of `scene` into the script "save to
// `slot`, quit".
std::vector<uint8_t> SaveAndQuitUpdate(int32_t scene, int32_t id, int32_t slot) {
  const formats::EventRecord script = velktest::ScriptEvent({{kSave, {slot, 0, 0, 0}}, {kQuit, {}}});
  return formats::PreviewEventUpdatePayload{scene, id, script.status(), script.kind(), script.block}.Encode();
}

// Sends the close message until the game `pid` ends (a scene still loading
// refuses it), then waits for the end.
RunResult CloseAndWait(const std::string& title, pid_t pid) {
  RunResult r;
  for (int i = 0; i < 100 && !r.finished; ++i) {
    const uint8_t one = 1;
    host::ipc::SendCopyData(title, formats::PreviewClose, &one, 1);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) r = {true, status};
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return r.finished ? r : Wait(pid, 10);
}

constexpr size_t kRecords = formats::SaveFile::kRecordsOffset;
constexpr size_t kRecordSize = formats::EventRecord::kSize;

TEST(RuntimeEndToEnd, RunsFramesUntilTheScriptQuitsAndLeavesItsSaveAndLog) {
  velktest::GameFolder game;
  // i0 counts frames and moves the hero; at frame 30 the game saves slot 0 and quits.
  MakeGame(game, {
                     {kAdd, {kI0, 0, 100, 0}},
                     {kAdd, {kG0, 0, 100, 0}},
                     {kAdd, {kXnpos, 0, 200, 0}},
                     {kIfGe, {kI0, 0, 3000, 5}},
                     {kEnd, {}},
                     {kSave, {0, 0, 0, 0}},
                     {kQuit, {}},
                 });
  const std::string exe = InstallRuntime(game);
  const RunResult r = RunGame(exe, game.path(), {"-wm", "window", "-novsync", "-nosleep"});
  ASSERT_TRUE(r.finished) << "the runtime did not end";
  ASSERT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);

  const std::string report = Text(velktest::ReadFile(game.Path("REPORT.TXT")));
  EXPECT_EQ(report.rfind("Velk-Engine v2.8.5 Debug\r\n", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.find(Sjis("初期化完了")), std::string::npos);
  EXPECT_NE(report.find(Sjis("……　プログラム終了　……")), std::string::npos);

  const Bytes save = velktest::ReadFile(game.Path("save0.dat"));
  namespace SF = formats::SaveFile;
  ASSERT_GE(save.size(), SF::SectionsOffset(6));
  EXPECT_EQ(I32(save, SF::kSceneOffset), 1);
  EXPECT_EQ(I32(save, SF::kGlobalsOffset), 30);  // g0: one per frame that ran the script
  EXPECT_EQ(SF::Header::Load(save.data() + SF::kHeaderOffset).total, 6);
  const float x = formats::LoadF32(save.data() + kRecords + 5 * kRecordSize + formats::EventRecord::kBlockOffset +
                                   formats::CharRecord::cXnpos.offset);
  EXPECT_FLOAT_EQ(x, 10.0f + 2.0f * 30);
  // The save landed through its temporary file.
  EXPECT_FALSE(velktest::HasTempFiles(game.Path("")));
}

// A scene's music row is heard through the audio device (SDL's disk driver)
// for every file the decoder took by its name: an MP3 after leading bytes,
// headerless and MP3 music with a resource-fork name ("._") beside it in
// the game's folder, a pipe there too; none makes the scene load wait.
TEST(RuntimeEndToEnd, MusicRowsAreHeardWhateverComesBeforeOrLiesBeside) {
  struct Case {
    const char* name;
    velktest::MusicKind kind;
    size_t lead;
    int fill;
    const char* beside;  // "" none, "file" an empty "._", "pipe" a pipe "._"
  };
  const Case cases[] = {
      {"an MP3 after 100 zero bytes", {"MP3", "mp3"}, 100, 0, ""},
      {"an MP3 after 12 other bytes", {"MP3", "mp3"}, 12, -1, ""},
      {"an MP3 beside an empty \"._\"", {"MP3", "mp3"}, 0, 0, "file"},
      {"headerless μ-law beside an empty \"._\"", {"headerless μ-law", "au"}, 0, 0, "file"},
      {"an MP3 beside a pipe \"._\"", {"MP3", "mp3"}, 0, 0, "pipe"},
      {"headerless GSM beside a pipe \"._\"", {"headerless GSM", "gsm"}, 0, 0, "pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::GameFolder game;
    // The music plays from the first frame; at frame 90 the game quits.
    MakeGame(game, {
                       {kPlayAudio, {0, 0, 1, 0}},  // the scene's music, looping
                       {kAdd, {kI0, 0, 100, 0}},
                       {kIfGe, {kI0, 0, 9000, 4}},
                       {kEnd, {}},
                       {kQuit, {}},
                   });
    const std::string stored = game.WriteBytes(
        std::string("bgm/song.") + c.kind.extension,
        velktest::WithLeadingBytes(velktest::MakeMusic(c.kind, 8000, 8000), c.lead, c.fill));
    game.Row(1, formats::kCodeMusic, stored);
    game.WriteSceneFile();
    velktest::OddFile odd;
    if (std::string(c.beside) == "file") velktest::WriteFile(game.Path("._"), std::string_view());
    if (std::string(c.beside) == "pipe") {
      ASSERT_TRUE(odd.Make(velktest::Odd::kPipe, game.Path("._")));
    }
    const std::string exe = InstallRuntime(game);
    const std::string out = game.Path("speakers.raw");
    const pid_t pid = Spawn(exe, game.path(), {"-wm", "window"}, {}, {},
                            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out});
    // A run that waits on the pipe is ended after a minute.
    const RunResult r = Wait(pid, 60);
    ASSERT_TRUE(r.finished) << "the runtime did not end; its log:\n"
                            << host::SjisToUtf8(Text(velktest::ReadFile(game.Path("REPORT.TXT"))));
    const std::vector<double> mono = velktest::Speakers(out);
    EXPECT_LT(velktest::FirstLoud(mono), mono.size()) << "nothing was heard in " << mono.size() << " frames";
  }
}

// A game whose save row leads through a linked folder out of the game: the
// save is refused, the folder outside receives nothing, and the log says why.
TEST(RuntimeEndToEnd, ASaveThroughALinkedFolderLeadingOutWritesNothingThere) {
  velktest::GameFolder game;
  velktest::TempDir outside;
  ASSERT_EQ(::symlink(outside.path().c_str(), game.Path("out").c_str()), 0);
  game.Row(1, formats::kCodeSaveName, ".\\out\\evil5.dat");
  MakeGame(game, {{kSave, {0, 0, 0, 0}}, {kQuit, {}}});
  const std::string exe = InstallRuntime(game);
  const RunResult r = RunGame(exe, game.path(), {"-wm", "window", "-novsync", "-nosleep"});
  ASSERT_TRUE(r.finished) << "the runtime did not end";
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  const std::string report = Text(velktest::ReadFile(game.Path("REPORT.TXT")));
  EXPECT_NE(report.find(".\\out\\evil5.dat (" + Sjis(host::kReasonFolderOutside) + ")\r\n"), std::string::npos)
      << report;
}

// The log starts afresh before its first line: the refresh mode that the
// options set is its first line, in the new log only. A "REPORT.TXT" that
// is a link is replaced by the log; the file it named is left alone.
TEST(RuntimeEndToEnd, TheLogStartsAfreshBeforeItsFirstLineAndFollowsNoLink) {
  struct Case {
    const char* name;
    bool link;
  } cases[] = {{"the last run's log", false}, {"a link leading out of the game", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::GameFolder game;
    velktest::TempDir outside;
    const std::string target = outside.path() + "/notes.txt";
    velktest::WriteFile(target, std::string_view("keep"));
    if (c.link) {
      ASSERT_EQ(::symlink(target.c_str(), game.Path("REPORT.TXT").c_str()), 0);
    } else {
      velktest::WriteFile(game.Path("REPORT.TXT"), std::string_view("old\r\n"));
    }
    MakeGame(game, {{kQuit, {}}});
    const std::string exe = InstallRuntime(game);
    const RunResult r = RunGame(exe, game.path(), {"-wm", "window", "-nosleep"});
    ASSERT_TRUE(r.finished) << "the runtime did not end";
    const std::string report = Text(velktest::ReadFile(game.Path("REPORT.TXT")));
    const std::string refresh = Sjis("リフレッシュモード変更:1\r\n");
    EXPECT_EQ(report.find(refresh), 0u) << report.substr(0, 200);
    EXPECT_EQ(report.find(refresh, 1), std::string::npos);
    EXPECT_EQ(report.find("Velk-Engine v2.8.5 Debug\r\n"), refresh.size());
    EXPECT_EQ(report.find("old"), std::string::npos);
    EXPECT_FALSE(std::filesystem::is_symlink(game.Path("REPORT.TXT")));
    EXPECT_EQ(Text(velktest::ReadFile(target)), "keep");
  }
}

// "--help" or "-h" anywhere in the command line prints the usage and ends
// at once: no game, no window, the last run's log kept.
TEST(RuntimeEndToEnd, HelpPrintsTheUsageAndStartsNoGame) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"-wm", "window", "-h"}, {"-novsync", "--help", "-scene", "2"}}) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    velktest::GameFolder game;
    MakeGame(game, {{kQuit, {}}});
    velktest::WriteFile(game.Path("REPORT.TXT"), std::string_view("old"));
    const std::string exe = InstallRuntime(game);
    const std::string out = game.Path("stdout.txt");
    const RunResult r = Wait(Spawn(exe, game.path(), args, {}, out), 60);
    ASSERT_TRUE(r.finished);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    const std::string usage = Text(velktest::ReadFile(out));
    EXPECT_EQ(usage.rfind("Usage: VelkDebug [option ...]\n", 0), 0u) << usage;
    for (const char* option : {"-wm full|window|w2|w3|w4|wh|wq|bl", "-color 16|32", "-ws vsync|vs2|novsync|adsync",
                               "-nostop", "-reload", "--help"})
      EXPECT_NE(usage.find(option), std::string::npos) << option;
    // What the options actually do: "-bdless" turns only a full-screen start
    // into the fitted borderless window, and "-no360" drops the joystick's
    // button 7 (not some button 17) as Space.
    for (const char* line :
         {"  -bdless            a full-screen start becomes a borderless window fitted\n"
          "                     to the desktop; no effect on the window modes\n",
          "  -no360             a joystick's hat is not read as its stick, nor button 7\n"
          "                     as Space\n"})
      EXPECT_NE(usage.find(line), std::string::npos) << line;
    EXPECT_EQ(usage.find("without a frame"), std::string::npos);
    EXPECT_EQ(usage.find("button 17"), std::string::npos);
    EXPECT_EQ(Text(velktest::ReadFile(game.Path("REPORT.TXT"))), "old");
  }
}

// The manual page says the same of those two options.
TEST(RuntimeEndToEnd, ManualPageDescribesBdlessAndNo360AsTheyWork) {
  const std::string page = Text(velktest::ReadFile(VELK_MAN_PAGE));
  ASSERT_FALSE(page.empty());
  // One option's entry: from its tag line to the next tag.
  auto entry = [&](const std::string& tag) {
    const size_t at = page.find(".B " + tag + "\n");
    if (at == std::string::npos) return std::string();
    const size_t end = page.find(".TP", at);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  const std::string bdless = entry("\\-bdless"), no360 = entry("\\-no360");
  ASSERT_FALSE(bdless.empty());
  ASSERT_FALSE(no360.empty());
  EXPECT_NE(bdless.find("full-screen start"), std::string::npos) << bdless;
  EXPECT_NE(bdless.find("borderless window fitted to the\ndesktop"), std::string::npos) << bdless;
  EXPECT_NE(bdless.find("No effect on the window modes"), std::string::npos) << bdless;
  EXPECT_EQ(bdless.find("without a frame"), std::string::npos) << bdless;
  EXPECT_NE(no360.find("button 7 as Space"), std::string::npos) << no360;
  EXPECT_EQ(no360.find("button 17"), std::string::npos) << no360;
}

TEST(RuntimeEndToEnd, AMissingSceneFileEndsAtOnceWithoutAWindowLoop) {
  velktest::GameFolder game;
  const std::string exe = InstallRuntime(game);
  const RunResult r = RunGame(exe, game.path(), {"-wm", "window"}, 30);
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
}

TEST(RuntimeEndToEnd, AScriptModeChangeRelaunchesAndTheNewProcessRestoresTheState) {
  velktest::GameFolder game;
  // First process: g1 = 7, then at frame 5 asks for mode w2 (sScreen 2).
  // Second process (sReload 1): saves slot 1 at once and quits.
  MakeGame(game, {
                     {kIfVar, {kReload, 7, 0, 0}},
                     {kAdd, {kI0, 0, 100, 0}},
                     {kLet, {kG1, 0, 700, 0}},
                     {kIfGe, {kI0, 0, 500, 5}},
                     {kEnd, {}},
                     {kLet, {kScreen, 0, 200, 0}},
                     {kEnd, {}},
                     {kSave, {1, 0, 0, 0}},
                     {kQuit, {}},
                 });
  const std::string exe = InstallRuntime(game);
  const RunResult r = RunGame(exe, game.path(), {"-wm", "window", "-novsync", "-fps", "120"});
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);

  // The new process logs its own command line, then its end.
  const std::string report = game.Path("REPORT.TXT");
  ASSERT_TRUE(WaitForText(report, Sjis("……　プログラム終了　……"), 60) && WaitForText(report, "-reload", 1))
      << Text(velktest::ReadFile(report)).substr(0, 300);
  ASSERT_TRUE(WaitForText(report, Sjis("プログラム終了"), 60));
  const std::string log = Text(velktest::ReadFile(report));
  EXPECT_NE(log.find("-reload -novsync -wm w2 -vs 90 -va 90 -fps 120"), std::string::npos)
      << log.substr(0, 300);

  const Bytes temp = velktest::ReadFile(game.Path("velketemp.bin"));
  const Bytes save = velktest::ReadFile(game.Path("save1.dat"));
  ASSERT_GE(temp.size(), kRecords + 6 * kRecordSize);
  ASSERT_GE(save.size(), kRecords + 6 * kRecordSize);
  EXPECT_EQ(I32(temp, formats::SaveFile::kSceneOffset), 1);
  EXPECT_EQ(I32(save, formats::SaveFile::kSceneOffset), 1);
  EXPECT_EQ(I32(save, formats::SaveFile::kGlobalsOffset + 4), 7);  // g1
  // Scene word, globals and header, and every record the frame does not run
  // (the script and the array), are those of the temp state.
  EXPECT_TRUE(std::equal(temp.begin(), temp.begin() + kRecords, save.begin()));
  for (size_t id : {0u, 1u, 2u, 3u, 4u}) {
    const size_t at = kRecords + id * kRecordSize;
    EXPECT_TRUE(std::equal(temp.begin() + at, temp.begin() + at + kRecordSize, save.begin() + at)) << "event " << id;
  }
}

// The preview link from the editor's side: a running "-nostop" game obeys an
// event update for its scene and the close message, and ignores the rest.
TEST(RuntimeEndToEnd, PreviewMessagesReplaceAnEventOrAreRefusedWithoutChange) {
  velktest::GameFolder game;
  // The script idles; a safety count ends the run after a long while.
  MakeGame(game, kIdleScript);
  const std::string exe = InstallRuntime(game);
  const pid_t pid = Spawn(exe, game.path(), {"-wm", "window", "-nostop"});
  ASSERT_GT(pid, 0);
  const std::string title = kPreviewTitle;
  ASSERT_TRUE(WaitForWindow(title));

  auto update = [](int32_t scene, int32_t id, int32_t slot) { return SaveAndQuitUpdate(scene, id, slot); };
  auto send = [&](uint32_t kind, const std::vector<uint8_t>& bytes) {
    return host::ipc::SendCopyData(title, kind, bytes.data(), static_cast<uint32_t>(bytes.size()));
  };
  // Refused: another scene, an index past the events, a wrong size.
  EXPECT_EQ(send(formats::PreviewEventUpdate, update(2, 2, 9)), host::ipc::SendResult::Delivered);
  EXPECT_EQ(send(formats::PreviewEventUpdate, update(1, 6, 9)), host::ipc::SendResult::Delivered);
  std::vector<uint8_t> cut = update(1, 2, 9);
  cut.pop_back();
  EXPECT_EQ(send(formats::PreviewEventUpdate, cut), host::ipc::SendResult::Delivered);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "a refused message ended the run";
  EXPECT_FALSE(velktest::FileExists(game.Path("save9.dat")));

  // Obeyed: the script event of scene 1 becomes "save slot 3, quit".
  EXPECT_EQ(send(formats::PreviewEventUpdate, update(1, 2, 3)), host::ipc::SendResult::Delivered);
  const RunResult r = Wait(pid, 60);
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_TRUE(velktest::FileExists(game.Path("save3.dat")));
  EXPECT_FALSE(velktest::FileExists(game.Path("save9.dat")));
}

// A connection to the preview link of the window titled `title`; -1 when none.
int ConnectToWindow(const std::string& title) {
  const std::string folder = host::ipc::LinkFolder();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".title" || Text(velktest::ReadFile(e.path().string())) != title) continue;
    std::string sock = e.path().string();
    sock.replace(sock.size() - 6, 6, ".sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    close(fd);
  }
  return -1;
}

// Local processes that hold connections open without a word, or trickle a
// byte at a time, cannot freeze a running game: the editor's update still
// arrives and is obeyed at once.
TEST(RuntimeEndToEnd, IdleAndTricklingPreviewConnectionsDoNotHoldTheGame) {
  velktest::GameFolder game;
  MakeGame(game, kIdleScript);
  const std::string exe = InstallRuntime(game);
  const pid_t pid = Spawn(exe, game.path(), {"-wm", "window", "-nostop"});
  ASSERT_GT(pid, 0);
  const std::string title = kPreviewTitle;
  ASSERT_TRUE(WaitForWindow(title));

  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(ConnectToWindow(title));
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    const int fd = ConnectToWindow(title);
    const uint8_t frame[] = {1, 0, 0, 0, 100, 0, 0, 0};
    for (size_t i = 0; !stop && fd >= 0 && send(fd, frame + i % 8, 1, MSG_NOSIGNAL) == 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (fd >= 0) close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  const std::vector<uint8_t> bytes = SaveAndQuitUpdate(1, 2, 3);
  // Generous for a loaded machine; a game held by the connections would need
  // far longer (each silent sender used to cost two seconds of one frame).
  const auto result = host::ipc::SendCopyData(title, formats::PreviewEventUpdate, bytes.data(),
                                              static_cast<uint32_t>(bytes.size()), nullptr, 10000);
  stop = true;
  trickler.join();
  for (int fd : idle)
    if (fd >= 0) close(fd);
  EXPECT_EQ(result, host::ipc::SendResult::Delivered);
  const RunResult r = Wait(pid, 60);
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(velktest::FileExists(game.Path("save3.dat")));
}

// Updates of the right size for the layer, map, sorted-layer and particle
// kinds, whole records of random bytes as a misbehaving sender could make,
// leave the (sanitized) game running; it still ends on the close message.
TEST(RuntimeEndToEnd, RandomPreviewUpdatesOfLayerAndParticleKindsLeaveTheGameRunning) {
  velktest::GameFolder game;
  MakeGame(game, kIdleScript);
  const std::string exe = InstallRuntime(game);
  const std::string errors = game.Path("stderr.txt");
  const pid_t pid = Spawn(exe, game.path(), {"-wm", "window", "-nostop"}, errors);
  ASSERT_GT(pid, 0);
  const std::string title = kPreviewTitle;
  ASSERT_TRUE(WaitForWindow(title));

  std::mt19937 rng(20261217);
  const int32_t targets[] = {0, 1, 4, 5};  // every event but the idling script and its array
  for (int32_t kind = 11; kind <= 15; ++kind) {
    for (int round = 0; round < 15; ++round) {
      formats::PreviewEventUpdatePayload p;
      p.scene = 1;
      p.eventId = targets[rng() % 4];
      p.status = rng() % 4 ? 400 : int32_t(rng());  // mostly active: drawn every frame
      p.kind = kind;
      std::vector<uint8_t> bytes = p.Encode();
      for (size_t i = 16; i < bytes.size(); ++i) bytes[i] = uint8_t(rng());
      const auto sent = host::ipc::SendCopyData(title, formats::PreviewEventUpdate, bytes.data(),
                                                static_cast<uint32_t>(bytes.size()), nullptr, 20000);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0)
          << "kind " << kind << " round " << round << ": " << Text(velktest::ReadFile(errors)).substr(0, 2000);
      EXPECT_EQ(sent, host::ipc::SendResult::Delivered) << "kind " << kind << " round " << round;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RunResult r = CloseAndWait(title, pid);
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << Text(velktest::ReadFile(errors)).substr(0, 2000);
  EXPECT_EQ(Text(velktest::ReadFile(errors)).find("runtime error"), std::string::npos);
}

TEST(RuntimeEndToEnd, ThePreviewCloseMessageEndsTheRun) {
  velktest::GameFolder game;
  MakeGame(game, {{kEnd, {}}});
  const std::string exe = InstallRuntime(game);
  const pid_t pid = Spawn(exe, game.path(), {"-wm", "window", "-nostop"});
  ASSERT_GT(pid, 0);
  const std::string title = kPreviewTitle;
  WaitForWindow(title);
  // The scene may still be loading: the close is refused then, so ask again.
  const RunResult r = CloseAndWait(title, pid);
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(Text(velktest::ReadFile(game.Path("REPORT.TXT"))).find(Sjis("……　プログラム終了　……")), std::string::npos);
}

// The README's sample game loads both of its scenes' files and keeps running
// until it is told to stop.
TEST(RuntimeEndToEnd, TheSampleGameRunsUntilClosed) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  const RunResult made = RunGame(MAKE_SAMPLE_GAME_EXE, dir.path(), {folder}, 60);
  ASSERT_TRUE(made.finished && WIFEXITED(made.status) && WEXITSTATUS(made.status) == 0);
  ASSERT_TRUE(velktest::FileExists(folder + "/scene.scn"));
  const std::string exe = folder + "/VelkDebug";
  std::filesystem::copy_file(VELK_DEBUG_EXE, exe);
  const pid_t pid = Spawn(exe, folder, {"-wm", "window", "-nostop"});
  ASSERT_GT(pid, 0);
  const std::string title = "Velk Sample - Preview";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!host::ipc::WindowExists(title) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A second of frames, then the scene jump to scene 2 and another second.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto jump = formats::EncodeSceneJump(2);
  EXPECT_EQ(host::ipc::SendCopyData(title, formats::PreviewSceneJump, jump.data(), static_cast<uint32_t>(jump.size())),
            host::ipc::SendResult::Delivered);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the sample game ended by itself";
  RunResult r;
  for (int i = 0; i < 100 && !r.finished; ++i) {
    const uint8_t one = 1;
    host::ipc::SendCopyData(title, formats::PreviewClose, &one, 1);
    if (waitpid(pid, &status, WNOHANG) == pid) r = {true, status};
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!r.finished) r = Wait(pid, 10);
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  const std::string report = Text(velktest::ReadFile(folder + "/REPORT.TXT"));
  EXPECT_NE(report.find(Sjis("……　プログラム終了　……")), std::string::npos);
}

// The optional libraries beside the program: a complete outside music
// library is started and released, an incomplete one is reported and left
// unused, and a compositor flush makes a window pace by it.
TEST(RuntimeEndToEnd, OptionalLibrariesBesideTheProgramAreBoundByName) {
  // At the third frame g2 = the refresh mode in force, saved to slot 0, then the end.
  constexpr int32_t kG2 = 502, kVsync = 91;
  const std::vector<ScriptLine> quitSoon = {{kAdd, {kI0, 0, 100, 0}}, {kIfGe, {kI0, 0, 300, 3}}, {kEnd, {}},
                                            {kLet, {kG2, kVsync, 0, 0}}, {kSave, {0, 0, 0, 0}}, {kQuit, {}}};
  {
    velktest::GameFolder game;
    MakeGame(game, quitSoon);
    const std::string exe = InstallRuntime(game);
    std::filesystem::copy_file(FAKE_PXTONE, game.Path("libpxtone.so"));
    std::filesystem::copy_file(FAKE_DWMAPI, game.Path("libdwmapi.so"));
    const RunResult r = RunGame(exe, game.path(), {"-wm", "window"});
    ASSERT_TRUE(r.finished && WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    // Started with the runtime's fixed arguments; every teardown stops the tune; released once at the end.
    const std::string calls = Text(velktest::ReadFile(game.Path("pxtone_calls.txt")));
    EXPECT_EQ(calls.rfind("ready 2 22050 16 0.1\ntune_stop\ntune_release\n", 0), 0u) << calls;
    EXPECT_TRUE(calls.ends_with("tune_stop\ntune_release\nrelease\n")) << calls;
    EXPECT_EQ(calls.find("\nrelease\n"), calls.size() - 9);  // released once, last
    // A window without "-ws" paces by the flush.
    EXPECT_EQ(I32(velktest::ReadFile(game.Path("save0.dat")), 4 + 2 * 4), 3);
  }
  {
    velktest::GameFolder game;
    MakeGame(game, quitSoon);
    const std::string exe = InstallRuntime(game);
    std::filesystem::copy_file(FAKE_PXTONE_PARTIAL, game.Path("libpxtone.so"));
    const std::string errors = game.Path("stderr.txt");
    const RunResult r = Wait(Spawn(exe, game.path(), {"-wm", "window"}, errors), 60);
    ASSERT_TRUE(r.finished && WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_NE(Text(velktest::ReadFile(errors)).find("pxtone.dllを正常に読み込めませんでした。"), std::string::npos);
    EXPECT_FALSE(velktest::FileExists(game.Path("pxtone_calls.txt")));
    EXPECT_EQ(I32(velktest::ReadFile(game.Path("save0.dat")), 4 + 2 * 4), 1);
  }
}

}  // namespace
