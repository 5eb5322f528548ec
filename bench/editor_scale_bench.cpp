// The event file window and its list on the largest scene (32,767 events,
// 33.8 MB): deleting every line at once (Home, Shift+End, Delete) and the
// save with its backups (Ctrl+S), against the least a program does for the
// same result: a QListWidget relabelling every row and dropping its
// selection, and a file written to a temporary, flushed and renamed over the
// old one. Goal: the windows never stop answering for more than 0.1 s
// (delete all, which the windows' thread does itself, and
// BM_CtrlSLongestStall, the longest time the windows' thread goes without
// turning its message loop while Ctrl+S is handled: the save's disk work
// runs aside). The goal is judged on the longest single freeze seen in the
// whole run, every iteration of every repetition; the median of the
// repetitions' means is printed beside it. BM_SaveWithBackups is the whole
// save, disk work included: the backup, the event file, the packed copy and
// the list file, against the peer writing the event file once (goal: at most
// 3 times the peer, the cost of writing and flushing three files of its
// size); BM_BackupAndWriteEventFile, the backup and the event file alone
// (goal: at most 2 times the peer). A flush's time swings between runs (the
// peer's from some 30 to 95 ms on a shared disk), so each of their
// iterations times ours and the peer in turn (nine pairs a repetition), each
// after the file system has written out what came before, and the goals are
// judged on the median of the pairs' ratios over every repetition: a stall
// in the save's writer shows in each pair, whatever the disk does meanwhile.
//   QT_QPA_PLATFORM=offscreen bench_editor_scale
// With the accessibility bridge on (Qt's AT-SPI bridge, which needs a session
// bus and the accessibility bus that at-spi-bus-launcher starts), under its
// own Xvfb:
//   bench/editor_with_accessibility.sh build-bench/bin/bench_editor_scale
// The program prints whether the bridge is on. A side whose result is wrong
// (lines not deleted, a save or the peer's write that failed) stops the run.
// The scene and the peer's file lie in the run's scratch folder, removed
// however the run ends.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/scratch_folder.h"
#include "editor/events/event_file_window.h"
#include "editor/events/event_list.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/file_util.h"
#include "formats/blocks.h"
#include "formats/event_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int kEvents = formats::kMaxEvents;

// Ends a wrong run; the windows stay with the process, as at the normal end,
// the scratch folder does not.
[[noreturn]] void Stop(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "stopped: %s\n", what);
  RemoveScratchFolder();
  std::_Exit(1);
}

class QuietServices : public editor::kit::EditorServices {
 public:
  int messageBox(const QString& text, const QString&, uint32_t type) override {
    std::fprintf(stderr, "message box: %s\n", text.toUtf8().constData());
    return host::DefaultMessageBoxAnswer(type);
  }
  std::optional<QString> openFile(const editor::kit::FileDialogRequest&, QWidget*) override { return std::nullopt; }
  std::optional<QString> chooseFont(QWidget*) override { return std::nullopt; }
  bool openHelp(const QString&) override { return false; }
  bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
  bool openFolder(const QString&) override { return false; }
  void setClipboardText(const QString&) override {}
  QString clipboardText() override { return {}; }
  void endProgram() override {}
};

// A work folder holding stage1.evt: every event a script with a line, every line with a comment.
struct Scene {
  velktest::TempDir dir;
  std::string evt;
  Scene() {
    formats::EventFile f;
    f.header = {kEvents, 100, 8000, kEvents - 8100, 8100, kEvents - 8100};
    f.records.resize(kEvents);
    for (int id = 0; id < kEvents; ++id) {
      auto& r = f.records[size_t(id)];
      r.setStatus(formats::velkIS_DATA);
      r.setKind(formats::kKindScriptData);
      formats::ScriptDataBlock::SetLine(r.block, 0, {1 + id % 200, {id % 700, 5, 0, 0}});
    }
    evt = dir.path() + "/stage1.evt";
    velktest::WriteFile(evt, formats::SerializeEventFile(f));
    std::string list;
    for (int id = 0; id < kEvents; ++id)
      list += host::Utf8ToSjis("■" + std::to_string(id) + ")イベント" + std::to_string(id)) + "\r\n";
    velktest::WriteFile(evt + "$_", list + "-1\r\n");
  }
};

struct Editor {
  Scene scene;
  QuietServices services;
  editor::events::Form8* form = nullptr;
  editor::events::EventList* list = nullptr;
  editor::EditorState opened;  // the tables as the file opens

  Editor() {
    editor::InitModuleGlobals(1920 * 15, 1080 * 15);
    editor::SetProjectDefaults();
    editor::ResetKindCounters();
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.gAppFolder = s.gWorkFolder = scene.dir.path();
    s.gNowScene = 1;
    s.gSceneRows = {editor::SceneRow{1, 600, ".\\stage1.evd", 0}};
    form = new editor::events::Form8();
    list = form->eventList();
    form->show();
    list->show();
    QApplication::processEvents();
    opened = s;
  }
  // Back to the file's tables and lines, every line selected, as after
  // Home and Shift+End.
  void Reopen() {
    editor::State() = opened;
    list->ReDrawEventList();
    list->List1->setCurrentRow(0);
    list->List1->selectAll();
    QApplication::processEvents();
  }
};

// The longest single freeze each benchmark saw (seconds), over all its
// iterations and repetitions, and how many it timed.
struct Freezes {
  double longest = 0;
  int count = 0;
  void Add(double seconds) {
    longest = std::max(longest, seconds);
    ++count;
  }
};
std::map<std::string, Freezes> SeenFreezes;

Editor& TheEditor() {
  static Editor* e = new Editor();  // lives as long as the program, as the editor's windows do
  return *e;
}

// Each delete is one freeze: the windows' thread does it all before it turns
// its message loop again.
void BM_DeleteAllLines(benchmark::State& st) {
  Editor& e = TheEditor();
  Freezes& seen = SeenFreezes["BM_DeleteAllLines"];
  for (auto _ : st) {
    e.Reopen();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(e.list->List1, Qt::Key_Delete);
    QApplication::processEvents();  // the repaint and what the bridge is told
    const double t = double(clock.nsecsElapsed()) / 1e9;
    st.SetIterationTime(t);
    seen.Add(t);
  }
  if (editor::State().gEventKind[size_t(kEvents - 1)] != 0) Stop("delete all: the lines were not deleted");
}

// The peer: a list of the same rows, all selected; every row relabelled and
// the selection dropped, with the list hidden meanwhile.
void BM_QListWidgetRelabelAll(benchmark::State& st) {
  QListWidget w;
  w.setSelectionMode(QAbstractItemView::ExtendedSelection);
  w.setUniformItemSizes(true);
  for (int i = 0; i < kEvents; ++i) w.addItem(QStringLiteral("■%1)イベント%1").arg(i));
  w.resize(265, 479);
  w.show();
  QApplication::processEvents();
  for (auto _ : st) {
    st.PauseTiming();
    w.selectAll();
    QApplication::processEvents();
    st.ResumeTiming();
    w.hide();
    w.clearSelection();
    for (int i = 0; i < kEvents; ++i) w.item(i)->setText(QStringLiteral("□%1)").arg(i));
    w.show();
    w.setCurrentRow(kEvents - 1);
    QApplication::processEvents();
  }
}

// The peer: the same event file's bytes written to a temporary, flushed to
// disk and renamed over the old file.
void WriteFlushRename(const std::string& target, const std::vector<uint8_t>& bytes) {
  const std::string temp = target + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Stop("the peer could not create its file");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool flushed = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !flushed || done != bytes.size() || ::rename(temp.c_str(), target.c_str()) != 0)
    Stop("the peer's write, flush or rename failed");
}

// Disk work of ours and the peer's, timed in the same iteration: each side
// first in every other one, and each after the file system has written out
// what came before (untimed), so neither pays for the other's unflushed
// files. The iteration's time is ours.
struct Pairs {
  std::vector<double> ours, peer, ratio;
};
std::map<std::string, Pairs> SeenPairs;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class Ours>
void TimeAgainstPeer(benchmark::State& st, const char* name, Ours ours) {
  Editor& e = TheEditor();
  editor::State() = e.opened;
  const std::vector<uint8_t> bytes = editor::BuildEventFile();
  const std::string peerFile = e.scene.dir.path() + "/peer.evt";
  const int folder = ::open(e.scene.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) Stop("the scene folder does not open");
  const auto timed = [&](auto work) {
    if (::syncfs(folder) != 0) Stop("the scene folder's file system was not written out");
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
  };
  const auto peer = [&] { WriteFlushRename(peerFile, bytes); };
  Pairs& seen = SeenPairs[name];
  bool oursFirst = true;
  for (auto _ : st) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = timed(ours);
      b = timed(peer);
    } else {
      b = timed(peer);
      a = timed(ours);
    }
    oursFirst = !oursFirst;
    seen.ours.push_back(a);
    seen.peer.push_back(b);
    seen.ratio.push_back(a / b);
    st.SetIterationTime(a);
  }
  ::close(folder);
}

void BM_SaveWithBackups(benchmark::State& st) {
  const std::string& evt = TheEditor().scene.evt;
  TimeAgainstPeer(st, "BM_SaveWithBackups", [&] {
    if (!editor::SaveEventFileWithBackup(evt)) Stop("the save failed");
  });
}

// The longest gap between turns of the message loop while Ctrl+S is pressed
// in the event list and handled: a timer due every millisecond notes each
// turn, and the press itself starts the first gap.
void BM_CtrlSLongestStall(benchmark::State& st) {
  Editor& e = TheEditor();
  editor::State() = e.opened;
  const std::string bak = e.scene.evt + ".bak";
  Freezes& seen = SeenFreezes["BM_CtrlSLongestStall"];
  for (auto _ : st) {
    std::remove(bak.c_str());
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    tick.start();
    clock.start();
    QTest::keyClick(e.list->List1, Qt::Key_S, Qt::ControlModifier);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    tick.stop();
    st.SetIterationTime(double(longest) / 1e9);
    seen.Add(double(longest) / 1e9);
    if (!editor::IsRegularFile(bak)) Stop("Ctrl+S did not save");
  }
}

// The part of the save the old file's backup and the new event file take.
void BM_BackupAndWriteEventFile(benchmark::State& st) {
  const std::string& evt = TheEditor().scene.evt;
  TimeAgainstPeer(st, "BM_BackupAndWriteEventFile", [&] {
    if (!editor::KeepBackup(evt, evt + ".bak") || !editor::WriteEventFile(evt))
      Stop("the backup or the event file was not written");
  });
}

// The rest of the save: the packed copy for the game and the list file.
void BM_PackedCopyAndListFile(benchmark::State& st) {
  Editor& e = TheEditor();
  editor::State() = e.opened;
  for (auto _ : st) {
    editor::ConvertEventFile(e.scene.evt);
    if (!editor::SaveEventListFile(e.scene.evt)) Stop("the list file was not written");
  }
}

BENCHMARK(BM_DeleteAllLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_QListWidgetRelabelAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SaveWithBackups)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_CtrlSLongestStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BackupAndWriteEventFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_PackedCopyAndListFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  ScratchFolder();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheEditor();
  // The bridge connects to the accessibility bus while events are handled.
  for (int i = 0; i < 20 && !QAccessible::isActive(); ++i) QTest::qWait(100);
  std::printf("accessibility bridge %s\n", QAccessible::isActive() ? "on" : "off");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Names carry their options ("/iterations:5/real_time").
  const auto seconds = [&](const std::string& name) {
    for (const auto& [n, t] : reporter.seconds)
      if (n == name || n.rfind(name + "/", 0) == 0) return t;
    return 0.0;
  };
  // The longest freeze of the windows against the 100 ms goal, the median
  // beside it, and the medians' ratio to the peer for comparison.
  const auto freeze = [&](const char* what, const char* name, const char* peer) {
    const double t = seconds(name);
    const auto it = SeenFreezes.find(name);
    if (t <= 0 || it == SeenFreezes.end() || it->second.count == 0) return;
    char label[160];
    std::snprintf(label, sizeof label, "%-24s longest of %d freezes (median of means %.1f ms), in ms", what,
                  it->second.count, t * 1e3);
    PrintRatio(label, it->second.longest * 1e3, 100.0);
    if (const double p = peer ? seconds(peer) : 0; p > 0) {
      std::snprintf(label, sizeof label, "%-24s ours / peer (medians)", what);
      PrintComparison(label, t / p);
    }
  };
  // Disk work against the peer's one write, flush and rename, timed beside
  // it: the median of the pairs' ratios.
  const auto disk = [&](const char* what, const char* name, double goal) {
    const auto it = SeenPairs.find(name);
    if (it == SeenPairs.end() || it->second.ratio.empty()) return;
    const Pairs& p = it->second;
    char label[160];
    std::snprintf(label, sizeof label, "%-24s %7.1f ms / peer %7.1f ms (medians), median of %zu pairs' ratios", what,
                  Median(p.ours) * 1e3, Median(p.peer) * 1e3, p.ratio.size());
    PrintRatio(label, Median(p.ratio), goal);
  };
  std::printf("\n");
  freeze("delete all", "BM_DeleteAllLines", "BM_QListWidgetRelabelAll");
  freeze("Ctrl+S", "BM_CtrlSLongestStall", nullptr);
  disk("whole save (4 files)", "BM_SaveWithBackups", 3.0);
  disk(".bak + .evt", "BM_BackupAndWriteEventFile", 2.0);
  std::fflush(stdout);
  RemoveScratchFolder();
  std::_Exit(0);  // the windows stay with the process, as the editor's do
}
