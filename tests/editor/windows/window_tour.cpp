#include "tests/editor/windows/window_tour.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "editor/app/main_toolbar.h"
#include "editor/app/scene_chooser.h"
#include "editor/app/work_folder_chooser.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/forms_kit.h"
#include "editor/kit/services.h"
#include "editor/drawevents/character_form.h"
#include "editor/events/event_file_window.h"
#include "editor/map/forms/map_window.h"
#include "editor/map/forms/register.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "host/core/msgbox.h"

namespace windowtour {

namespace {

using editor::kit::FindForm;
using editor::kit::VbForm;

class TourServices : public editor::kit::EditorServices {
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
  void setClipboardText(const QString& t) override { clipboard_ = t; }
  QString clipboardText() override { return clipboard_; }
  void endProgram() override {}

 private:
  QString clipboard_;
};

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class Walker {
 public:
  Walker(const Visitor& visit) : visit_(visit) {}

  void See(const QString& name, QWidget* w) {
    if (!w || !w->isVisible()) {
      missing << name;
      return;
    }
    Settle();
    visit_(name, w);
  }

  // Presses `trigger`, visits the window `name` it opens (also when the
  // window runs its own modal loop), runs `inside` on it, then closes it.
  void Open(const QString& name, const std::function<void()>& trigger,
            const std::function<void(VbForm*)>& inside = {}) {
    bool done = false;
    QTimer::singleShot(0, [&] {
      VbForm* f = FindForm(name);
      See(name, f);
      if (f && inside) inside(f);
      if (f) f->discard();
      done = true;
    });
    trigger();
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Settle();
  }

  QStringList missing;

 private:
  const Visitor& visit_;
};

// An event of that kind in the open file, or a free one of the area the
// kind lives in (drawing kinds 11-14 live among the drawing events).
int32_t EventFor(int32_t kind) {
  const auto& s = editor::State();
  for (int32_t id = 0; id < s.EventCount(); ++id)
    if (s.gEventKind[size_t(id)] == kind && s.gEventInclude[size_t(id)] == -1) return id;
  for (int32_t id = s.EventCount() - 1; id >= 0; --id)
    if (s.gEventKind[size_t(id)] == 0 && s.gEventInclude[size_t(id)] == -1) return id;
  return 0;
}

}  // namespace

QStringList Tour(const QString& dataFolder, const QString& workFolder, const Visitor& visit) {
  TourServices services;
  editor::kit::SetServices(&services);
  editor::map::RegisterMapWindows();
  QTemporaryDir app;
  for (const char* f : {"func.csv", "val.csv", "template.evt"})
    QFile::copy(dataFolder + "/" + f, app.path() + "/" + f);
  // The editor folder remembers the game, so the folder chooser proposes it.
  const QString cwd = QDir::currentPath();
  Walker walk(visit);
  {
    editor::app::Form1 toolBar(app.path(), workFolder);
    if (!toolBar.load() || !toolBar.folderChooser()) {
      editor::kit::SetServices(nullptr);
      return {QStringLiteral("Form1")};
    }
    walk.See("Form3", toolBar.folderChooser());
    toolBar.folderChooser()->Command1->click();
    Settle();
    walk.See("Form2", toolBar.sceneChooser());
    if (toolBar.sceneChooser()) toolBar.sceneChooser()->Command3->click();
    Settle();
    walk.See("Form1", &toolBar);

    toolBar.Command5->click();
    Settle();
    auto* events = qobject_cast<editor::events::Form8*>(FindForm("Form8"));
    walk.See("Form8", events);
    walk.See("EventList", FindForm("EventList"));
    // The placement view, open while the editors are, as an author works:
    // the path editor docks against it.
    toolBar.Command3->click();
    Settle();
    walk.See("EventPut", FindForm("EventPut"));
    if (events) {
      walk.Open("Form7", [&] { events->Command3->click(); });
      struct Kind {
        int32_t kind;
        const char* window;
      };
      const Kind kinds[] = {{1, "Character"},       {3, "EventPathData"}, {4, "EventArrayData"},
                            {5, "EventInclude"},    {9, "EventAnimData"}, {10, "EventScriptData"},
                            {11, "CharPaint"},      {12, "MapChipPaint"}, {15, "EventParticle"}};
      for (const Kind& k : kinds) {
        const int32_t id = EventFor(k.kind);
        events->HScroll1->setValue(id);
        events->Combo1->setCurrentIndex(editor::events::Form8::getMenuEventFuncID(k.kind));
        std::function<void(VbForm*)> inside;
        if (k.kind == 1) {
          inside = [&walk](VbForm* f) {
            auto* c = qobject_cast<editor::drawevents::Character*>(f);
            if (!c) return;
            // Relative placement needs a reference pattern; the window is shown all the same.
            c->Command6->setEnabled(true);
            walk.Open("CharPosSet", [c] { c->Command6->click(); });
            walk.Open("CharValInit", [c] { c->Command11->click(); });
          };
        } else if (k.kind == 10) {
          inside = [&walk](VbForm* f) {
            auto& openers = editor::kit::WindowOpeners();
            // The message viewer needs the scene's message text row; a game
            // without one gets it for the viewer's visit only.
            auto& rows = editor::State().gSceneRows;
            const size_t rowCount = rows.size();
            if (std::none_of(rows.begin(), rows.end(), [](const editor::SceneRow& r) {
                  return r.scene == editor::State().gNowScene && r.code == 700;
                }))
              rows.push_back({editor::State().gNowScene, 700, ".\\message.txt", 0});
            for (const char* d : {"ScriptSupport", "TextViewer", "SoundMusic"}) {
              if (openers.count(d)) walk.Open(d, [&openers, d, f] { openers[d](f); });
              else walk.missing << d;
            }
            rows.resize(rowCount);
          };
        }
        walk.Open(k.window, [events] { events->Command4->click(); }, inside);
      }
    }

    toolBar.Command2->click();
    Settle();
    walk.See("Form4", FindForm("Form4"));
    walk.See("Form5", FindForm("Form5"));
    if (auto* map = qobject_cast<editor::map::Form4*>(FindForm("Form4")))
      walk.Open("Form6", [map] { map->Command3->click(); });
    walk.Open("ReleaseFrm", [&toolBar] { toolBar.Command7->click(); });

    // The tool bar moved: the event windows and the placement view dock
    // around it again at its next timer tick.
    for (const char* name : {"Form4", "Form5"})
      if (VbForm* f = FindForm(name)) f->discard();
    auto moveToolBar = [&toolBar](QPoint to) {
      toolBar.move(to);
      QElapsedTimer moved;
      moved.start();
      while (moved.elapsed() < 3 * toolBar.Timer1->interval())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    };
    moveToolBar({10, 10});
    walk.See("Redocked", &toolBar);
    // Dragged further, with the path editor open beside the view.
    if (events) {
      events->HScroll1->setValue(EventFor(3));
      events->Combo1->setCurrentIndex(editor::events::Form8::getMenuEventFuncID(3));
      events->Command4->click();
      Settle();
    }
    moveToolBar({150, 100});
    walk.See("RedockedFar", &toolBar);
    // Dragged to the middle of the screen, with all four windows open.
    const QPoint middle[] = {{301, 300}, {601, 200}, {901, 400}};
    for (size_t i = 0; i < std::size(middle); ++i) {
      const QRect area = editor::kit::WorkArea(&toolBar);
      moveToolBar(editor::kit::InsideArea(middle[i], toolBar.frameGeometry().size(), area));
      walk.See(QStringLiteral("RedockedMiddle%1").arg(i + 1), &toolBar);
    }
    if (VbForm* path = FindForm("EventPathData")) path->discard();
    Settle();

    for (const char* name : {"EventPut", "Form4", "Form5", "EventList", "Form8"})
      if (VbForm* f = FindForm(name)) f->discard();
    Settle();
    toolBar.discard();
    // Windows that outlive their closing (kept for reopening) go with the tour.
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &toolBar && !w->parent() && qobject_cast<VbForm*>(w)) left << w;
    for (auto& w : left) delete w.data();
    Settle();
  }
  QDir::setCurrent(cwd);
  editor::kit::SetServices(nullptr);
  editor::ResetUi();
  return walk.missing;
}

}  // namespace windowtour
