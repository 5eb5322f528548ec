#pragma once
// Runs a copy of a built program in a game folder, as the editor starts a
// game there, and waits for it to end by itself within a deadline.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/stage_info.h"
#include "tests/support/fixtures.h"

extern char** environ;

namespace velktest {

struct GameRun {
  bool started = false;
  bool finished = false;  // ended by itself before the deadline (else killed)
  int status = 0;         // as waitpid gives it, once finished
  bool EndedWell() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Copies `program` into `folder` as args[0] names it there (a file name),
// runs it from that folder with this process's environment less every
// variable whose name starts with one of `dropped`, plus `added`, and waits
// at most `seconds`: a run still going then is killed.
inline GameRun RunInGameFolder(const std::string& folder, const std::string& program, std::vector<std::string> args,
                               const std::vector<std::string>& dropped, const std::vector<std::string>& added,
                               int seconds) {
  GameRun run;
  const std::string exe = folder + "/" + args.at(0);
  std::filesystem::copy_file(program, exe, std::filesystem::copy_options::overwrite_existing);
  ::chmod(exe.c_str(), 0755);
  args[0] = exe;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool keep = true;
    for (const std::string& d : dropped) keep = keep && std::strncmp(*e, d.c_str(), d.size()) != 0;
    if (keep) env.emplace_back(*e);
  }
  env.insert(env.end(), added.begin(), added.end());
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  {
    ScopedChdir cd(folder);
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return run;
  }
  run.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!run.finished && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &run.status, WNOHANG) == pid) run.finished = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!run.finished) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return run;
}

// A scene row of a game: its kind and its file as GameFolder's Write calls
// name it.
struct SceneRowFile {
  int32_t code;
  std::string stored;
};

// A game of one 320 × 240 scene: a hero (event 5, 32 × 32) whose script
// (event 2) runs `script` every frame, with `rows` beside the hero's picture.
inline void WriteHeroGame(GameFolder& game, std::string_view title, const std::vector<formats::ScriptLine>& script,
                          const std::vector<SceneRowFile>& rows) {
  game.Settings(title, 320, 240);
  EventFileBuilder ev(2, 2, 2);
  ev.Set(2, ScriptEvent(script));
  CharSpec hero;
  hero.action = 3;
  hero.scriptEvent = 2;
  ev.Set(5, CharacterEvent(hero));
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\hero.bmp", 32, 32));
  for (const SceneRowFile& r : rows) game.Row(1, r.code, r.stored);
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
}

// Runs the runtime `program` as VelkDebug in the game's folder, in a window
// under SDL's dummy video driver, its sound written by SDL's disk driver to
// `speakers`.
inline GameRun RunHeardGame(const GameFolder& game, const std::string& program, const std::string& speakers,
                            int seconds) {
  return RunInGameFolder(game.path(), program, {"VelkDebug", "-wm", "window"},
                         {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "SDL_DISKAUDIOFILE="},
                         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + speakers}, seconds);
}

}  // namespace velktest
