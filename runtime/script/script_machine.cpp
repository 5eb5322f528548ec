#include "runtime/script/script_machine.h"

#include <string>
#include <vector>

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/core/platform_ops.h"
#include "runtime/script/angles.h"
#include "runtime/script/runtime_link.h"

using namespace script;

ScriptCommandHandler ScriptCommandTable[kCommandCount];
int32_t ScriptStepCounter = 0;
int32_t CurrentScriptEvent = 0;
char ScriptErrorText[512];
int32_t ReplayedInput[16];

namespace script {
RuntimeLink Link;
}

namespace {

// Line loops running inside other line loops on the native stack: runs started by a path
// step inside a script, and called scripts started outside any line loop. Called scripts
// inside a loop keep their frames on the loop's own heap stack and are bounded only by the
// step guard.
int32_t NestedRuns = 0;

// False (after ending the budget as the step guard does) when one more nested run would go
// deeper than the native stack allows.
bool EnterNested(int32_t own) {
  if (NestedRuns < kMaxNestedRuns) {
    ++NestedRuns;
    return true;
  }
  ReportInfiniteLoop(own);
  ScriptStepCounter = kStepLimit;
  return false;
}

// The innermost running line loop. A called script for that loop's event is handed to it
// (`callRequested`) instead of running inside the handler.
struct LineLoop {
  uint8_t* base;
  VariableGetter* getters;
  VariableSetter* setters;
  int32_t own;
  bool callRequested = false;
  int32_t callTarget = 0;
  int32_t callReturnLine = 0;
};
LineLoop* InnermostLoop = nullptr;

// Stores the report (cut to 511 bytes, never inside a double-byte character) and shows it.
void ShowReport(const std::string& utf8) {
  std::string sjis = host::Utf8ToSjis(utf8);
  size_t n = 0;
  while (n < sjis.size()) {
    size_t step = host::IsDBCSLeadByte(static_cast<uint8_t>(sjis[n])) ? 2 : 1;
    if (n + step > sizeof(ScriptErrorText) - 1) break;
    n += step;
  }
  std::memcpy(ScriptErrorText, sjis.data(), n);
  ScriptErrorText[n] = '\0';
  host::MessageBox(std::string_view(ScriptErrorText, n), kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
}

std::string Num(int32_t v) { return std::to_string(v); }

bool IsScriptEvent(int32_t id) { return ev::Valid(id) && ev::Kind(id) == kKindScript; }

}  // namespace

void script::ReportScriptError(int32_t own, const char* commandName, const char* textUtf8) {
  int32_t line = ev::I32(own, CR::LineCounter);
  ShowReport("スクリプトエラー\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) + "\r　スクリプトデータ:" +
             Num(CurrentScriptEvent) + "　" + Num(line) + "行目【" + commandName + "】\r" + textUtf8);
  QuitFlag = 1;
}

void script::ReportDefinitionError(int32_t own, const char* actionUtf8, const char* textUtf8) {
  ShowReport("イベント定義エラー\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) + "\r【" + actionUtf8 +
             "】\r" + textUtf8);
  QuitFlag = 1;
}

void script::ReportInfiniteLoop(int32_t own) {
  // The flag goes up before the box, so a frame waiting on the box is already ending.
  QuitFlag = 1;
  ShowReport("スクリプト無限ループ検知\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) +
             "\r　スクリプトデータ:" + Num(CurrentScriptEvent) +
             "　\rスクリプト内に無限ループ箇所があるため、処理を中断します。");
}

void EmptyCommand(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void script::RunLines(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own,
                      int32_t scriptEvent) {
  struct Caller {
    int32_t returnLine;
    int32_t script;
    const uint8_t* lines;
  };
  // Called scripts: the callers waiting for them, innermost last.
  std::vector<Caller> callers;
  LineLoop loop{base, getters, setters, own};
  LineLoop* const outer = InnermostLoop;
  InnermostLoop = &loop;

  uint8_t* block = BlockAt(base, own);
  const uint8_t* lines = BlockAt(base, scriptEvent);
  for (;;) {
    // Runs lines of the current script until it ends (false) or calls another (true).
    bool called = false;
    for (;;) {
      // Past the limit every further line of this budget is skipped without a second report.
      if (ScriptStepCounter >= kStepLimit) break;
      if (++ScriptStepCounter == kStepLimit) {
        ReportInfiniteLoop(own);
        break;
      }
      int32_t line = RdI32(block, CR::LineCounter);
      // A counter below 0 (a hand-stored target) ends the run instead of reading before the block.
      if (line < 0 || line >= kScriptLines) break;
      const uint8_t* l = lines + line * kLineBytes;
      int32_t command = RdI32(l, 0);
      if (command < 0 || command >= kCommandCount) {
        std::string name = "命令" + std::to_string(command);
        ReportScriptError(own, name.c_str(), "存在しない命令番号です。");
      } else {
        ScriptCommandTable[command](base, getters, setters, own, RdI32(l, 4), RdI32(l, 8), RdI32(l, 12),
                                    RdI32(l, 16));
      }
      if (loop.callRequested) {
        loop.callRequested = false;
        callers.push_back({loop.callReturnLine, CurrentScriptEvent, lines});
        CurrentScriptEvent = loop.callTarget;
        lines = BlockAt(base, loop.callTarget);
        WrI32(block, CR::LineCounter, 0);
        called = true;
        break;
      }
      uint32_t next = static_cast<uint32_t>(RdI32(block, CR::LineCounter)) + 1u;
      WrI32(block, CR::LineCounter, static_cast<int32_t>(next));
      if (static_cast<int32_t>(next) < 0 || static_cast<int32_t>(next) >= kScriptLines) break;
    }
    if (called) continue;
    // The current script ended, normally or by the step guard: back to its caller, on with
    // the line after the call; a caller whose next line is past its end ends as well.
    bool resumed = false;
    while (!resumed && !callers.empty()) {
      const Caller c = callers.back();
      callers.pop_back();
      CurrentScriptEvent = c.script;
      lines = c.lines;
      const uint32_t next = static_cast<uint32_t>(c.returnLine) + 1u;
      WrI32(block, CR::LineCounter, static_cast<int32_t>(next));
      resumed = static_cast<int32_t>(next) >= 0 && static_cast<int32_t>(next) < kScriptLines;
    }
    if (!resumed) break;
  }
  InnermostLoop = outer;
}

void script::CallScript(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own,
                        int32_t target, const char* name) {
  if (!IsScriptEvent(target)) {
    ReportScriptError(own, name, "スクリプトデータを指定してください。");
    return;
  }
  if (ScriptStepCounter >= kStepLimit) return;
  uint8_t* block = BlockAt(base, own);
  LineLoop* loop = InnermostLoop;
  if (loop && loop->base == base && loop->own == own && loop->getters == getters && loop->setters == setters) {
    // The running loop switches to the target when this handler returns.
    loop->callRequested = true;
    loop->callTarget = target;
    loop->callReturnLine = RdI32(block, CR::LineCounter);
    return;
  }
  if (!EnterNested(own)) return;
  int32_t savedLine = RdI32(block, CR::LineCounter);
  int32_t savedScript = CurrentScriptEvent;
  CurrentScriptEvent = target;
  WrI32(block, CR::LineCounter, 0);
  RunLines(base, getters, setters, own, target);
  --NestedRuns;
  WrI32(block, CR::LineCounter, savedLine);
  CurrentScriptEvent = savedScript;
}

namespace {

// Steps 1 to 4 of both loops; false when no line may run.
bool PrepareRun(int32_t index, const char* action) {
  if (!ev::Valid(index)) return false;
  int32_t s = ev::I32(index, CR::ScriptEvent);
  if (s == 0 && ev::Kind(0) != kKindScript) return false;
  if (!IsScriptEvent(s)) {
    ReportDefinitionError(index, action, "スクリプトデータを指定してください。");
    return false;
  }
  if (ev::I32(index, CR::cScrCnt) == 0)
    ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, index, 0, 0, 0, 0);
  return true;
}

// Steps 5 to 7.
void RunFromTop(int32_t index) {
  int32_t s = ev::I32(index, CR::ScriptEvent);
  if (!IsScriptEvent(s)) return;  // a path script may have changed it; nothing valid to run
  CurrentScriptEvent = s;
  ev::SetI32(index, CR::LineCounter, 0);
  if (!EnterNested(index)) return;
  RunLines(EventArray, VariableGetterTable, VariableSetterTable, index, s);
  --NestedRuns;
  if (ev::Status(index) == kStatusActive) ev::SetI32(index, CR::cScrCnt, ev::I32(index, CR::cScrCnt) + 1);
}

}  // namespace

void RunScript(int32_t index) {
  if (!PrepareRun(index, "スクリプト実行(計算なし)")) return;
  RunFromTop(index);
}

void RunScriptWithMotion(int32_t index) {
  if (!PrepareRun(index, "スクリプト実行")) return;
  if (ev::Status(index) == kStatusActive) {
    int32_t path = ev::I32(index, CR::cPthEvt);
    if (path != 0) {
      if (!ev::Valid(path) || ev::Kind(path) != kKindPath) {
        ReportDefinitionError(index, "パスデータ移動", "パスデータを指定してください。");
        return;
      }
      if (Motion.movePath) Motion.movePath(index, 0.0, 1.0, 1.0);
    }
    uint8_t* b = ev::Block(index);
    if (!b) return;
    WrF32(b, CR::cXnpos, RdF32(b, CR::cXnpos) + RdF32(b, CR::cXadd));
    WrF32(b, CR::cYnpos, RdF32(b, CR::cYnpos) + RdF32(b, CR::cYadd));
    WrF32(b, CR::cZnpos, RdF32(b, CR::cZnpos) + RdF32(b, CR::cZadd));
  }
  RunFromTop(index);
}
