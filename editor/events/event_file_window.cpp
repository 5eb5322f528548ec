/*
 * Runs the editing of one event file: the user picks a row, and opening, saving, kind changes,
 * copying, deleting, row shifts and single-event import or export act on the tables in State().
 * The scroll bar's value is the source of the current row; showCurrentEvent copies it to
 * gNowEventID and moves the list to match, and most commands then read gNowEventID. FormRedraw
 * must follow a change of table size, because it sets the scroll range and the area bars before
 * showing the row. The event list is found by name each time it is needed, so code here copes with
 * it being gone.
 */
#include "editor/events/event_file_window.h"

#include <unordered_map>

#include <QApplication>
#include <QMouseEvent>
#include <QShowEvent>

#include "editor/kit/window_registry.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/events/event_file_info_dialog.h"
#include "editor/events/list_lines.h"
#include "editor/shell/data_files.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/event_table_ops.h"
#include "editor/shell/file_util.h"
#include "editor/shell/preview_link.h"
#include "editor/shell/single_event.h"
#include "host/core/msgbox.h"

namespace editor::events {

using editor::kit::FromSjis;
using editor::kit::Message;
using editor::kit::Services;
using editor::kit::ToSjis;

namespace {

// Q and U convert UTF-8, used here for paths and file names. Texts from the event tables, such as
// list lines and area names, go through FromSjis instead.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string U(const QString& s) { return s.toStdString(); }

// Key codes as formKeyDown receives them, in the Windows virtual-key numbering and not Qt::Key
// values; a letter's code equals its ASCII capital.
constexpr int kKeyC = 0x43, kKeyV = 0x56, kKeyO = 0x4F, kKeyDelete = 0x2E;
constexpr int kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28;

const QString kEvtFilter = QStringLiteral("イベントファイル (*.evt)|*.evt|");

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                    int h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(Px(x), Px(y), Px(w), Px(h));
  return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->setGeometry(Px(x), Px(y), Px(w), Px(h));
  return l;
}

// Gives the bar no geometry, since FormRedraw places it from the area sizes. Without
// autoFillBackground the palette colour would not be painted on a plain child frame.
QFrame* Bar(QWidget* parent, const char* name, const QColor& fill) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setAutoFillBackground(true);
  QPalette p = f->palette();
  p.setColor(QPalette::Window, fill);
  f->setPalette(p);
  return f;
}

// The comparison is case-sensitive, so "a.evt" passes and "a.EVT" does not. A name shorter than
// four characters is compared whole and fails.
bool EndsWithEvt(const QString& name) { return name.right(4) == QStringLiteral(".evt"); }

using editor::kit::ToolBar;

void WarnText(const QString& t) { Message(t, host::MB_ICONWARNING); }

// Event line changes as the open event windows show them (found by name when
// a line changes): the list redraws the line, this window shows its current
// event again, then the list its selection.
class OpenEventWindows : public EventLineView {
 public:
  void eventLineChanged(int32_t eventId) override {
    auto* list = dynamic_cast<EventList*>(editor::kit::FindForm(QStringLiteral("EventList")));
    if (list) list->ReDrawEventListIndex(eventId);
    if (auto* events = dynamic_cast<Form8*>(editor::kit::FindForm(QStringLiteral("Form8")))) events->RefreshObjects();
    if (list) list->EventSelect();
  }
};

// Points the event tables' line changes at the open event windows.
void ShowLineChangesInEventWindows() {
  // Static because its address is handed over for later calls. It stores no window pointers, so it
  // stays usable after the event windows close.
  static OpenEventWindows view;
  SetEventLineView(&view);
}

}  // namespace

// The order matters: the combo needs its entries and the tables their rows before FormRedraw shows
// row 0, and the list must exist before openSceneEventFile, whose load redraws it.
Form8::Form8(QWidget* toolBar) : EventFileForm(QStringLiteral("Form8")), toolBar_(toolBar) {
  setAttribute(Qt::WA_DeleteOnClose);
  kit::RegisterSavingWindow(kit::SavedFile::kEventFile, this, this);
  setWindowTitle(QStringLiteral("イベント編集"));
  setFixedSize(Px(11175), Px(1440));
  setKeyPreview(true);

  Command1 = Button(this, "Command1", QStringLiteral("ファイルを開く"), 60, 60, 1335, 315);
  Command1->setToolTip(QStringLiteral("イベントファイルを開く"));
  Command11 = Button(this, "Command11", QStringLiteral("-"), 1395, 60, 255, 315);
  Command11->setToolTip(QStringLiteral("イベントファイルのバックアップを開く"));
  Command2 = Button(this, "Command2", QStringLiteral("保存"), 1680, 60, 1000, 315);
  Command2->setToolTip(QStringLiteral("イベントファイルを保存する"));
  Label2 = Label(this, "Label2", QStringLiteral("参照シーン："), 2760, 90, 1100, 255);
  Label3 = Label(this, "Label3", QString(), 3860, 90, 600, 255);
  Label4 = Label(this, "Label4", QStringLiteral("File："), 4500, 90, 600, 255);
  Label5 = Label(this, "Label5", QString(), 5100, 90, 2500, 255);
  // Command5, Command12 and Command14 share one rectangle and look alike; showEventControls keeps
  // just one of them visible, chosen by the kind of the current event.
  Command5 = Button(this, "Command5", QStringLiteral("Export"), 7650, 60, 900, 315);
  Command5->setEnabled(false);
  Command12 = Button(this, "Command12", QStringLiteral("Export"), 7650, 60, 900, 315);
  Command12->hide();
  Command14 = Button(this, "Command14", QStringLiteral("Export"), 7650, 60, 900, 315);
  Command14->hide();
  Command6 = Button(this, "Command6", QStringLiteral("Inport"), 8550, 60, 900, 315);
  Command6->setEnabled(false);
  Command7 = Button(this, "Command7", QStringLiteral("コピー"), 60, 420, 1335, 315);
  Command8 = Button(this, "Command8", QStringLiteral("貼付け"), 1395, 420, 1300, 315);
  Command9 = Button(this, "Command9", QStringLiteral("削除"), 60, 780, 870, 315);
  Command15 = Button(this, "Command15", QStringLiteral("挿入"), 930, 780, 870, 315);
  Command10 = Button(this, "Command10", QStringLiteral("行削除"), 1800, 780, 900, 315);
  Command3 = Button(this, "Command3", QStringLiteral("イベント情報の編集"), 9450, 60, 1680, 315);
  Label1 = Label(this, "Label1", QStringLiteral("ID:"), 2760, 900, 300, 315);
  lblEventID = Label(this, "lblEventID", QStringLiteral("0"), 3060, 900, 900, 315);
  QFont bold = lblEventID->font();
  bold.setPointSize(12);
  bold.setBold(true);
  lblEventID->setFont(bold);
  Label81 = Label(this, "Label81", QString(), 3960, 900, 900, 315);
  Label81->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  HScroll1->setGeometry(Px(2760), Px(390), Px(8295), Px(210));
  HScroll1->setTracking(false);  // the event changes when the thumb is released

  Shape8 = new QFrame(this);
  Shape8->setObjectName("Shape8");
  Shape8->setFrameShape(QFrame::Box);
  Shape8->setGeometry(Px(3000), Px(600), Px(7815), Px(255));
  Shape5 = Bar(this, "Shape5", QColor(192, 255, 192));
  Shape6 = Bar(this, "Shape6", QColor(192, 192, 255));
  Shape7 = Bar(this, "Shape7", QColor(255, 192, 255));

  Combo1 = new editor::kit::VbComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(false);
  Combo1->setGeometry(Px(5000), Px(900), Px(3500), Px(400));
  Combo1->setFont(bold);
  Command4 = Button(this, "Command4", QStringLiteral("▼　編　集"), 8600, 900, 2400, 400);
  Command4->setFont(bold);
  Command4->setDefault(true);

  // Fires for changes made by code as well as by the user, so setValue alone is enough to switch
  // events, provided the value really changes.
  connect(HScroll1, &QScrollBar::valueChanged, this, [this] { showCurrentEvent(); });
  const std::pair<QPushButton*, void (Form8::*)()> clicks[] = {
      {Command1, &Form8::Command1_Click},   {Command11, &Form8::Command11_Click},
      {Command2, &Form8::Command2_Click},   {Command3, &Form8::Command3_Click},
      {Command4, &Form8::Command4_Click},   {Command5, &Form8::Command5_Click},
      {Command12, &Form8::Command12_Click}, {Command14, &Form8::Command14_Click},
      {Command6, &Form8::Command6_Click},   {Command7, &Form8::Command7_Click},
      {Command8, &Form8::Command8_Click},   {Command9, &Form8::Command9_Click},
      {Command15, &Form8::Command15_Click}, {Command10, &Form8::Command10_Click}};
  for (const auto& [button, click] : clicks) connect(button, &QPushButton::clicked, this, click);

  // Form_Load: a fresh empty table.
  auto& s = State();
  s.gEventHeader = formats::EventFileHeader{100, 20, 20, 60, 40, 60};
  // The total is derived from the character area's start and count, so the tables reset below end
  // exactly where that area ends.
  s.gEventHeader.total = s.gEventHeader.firstCharId + s.gEventHeader.charCount;
  s.gEventTrailer = formats::EventFileTrailer{};
  // A new file's rectangle reaches to the full screen size.
  s.gEventTrailer.right = s.gScreenWidth;
  s.gEventTrailer.bottom = s.gScreenHeight;
  ResetEventTables(s.gEventHeader.total, true);

  s.gbListRedraw = true;
  s.gbEventEditOpen = true;
  gbNoEventMemoDelete = false;
  // An empty path marks an unnamed file: FormRedraw shows it as new and EventSave asks for a name.
  sEventFilePath.clear();
  sceneRowValue_.clear();

  for (const auto& name : EventKindMenuNames()) Combo1->addItem(FromSjis(name));
  FormRedraw();
  HScroll1->setValue(0);
  Label3->setText(QString::number(s.gNowScene));

  // The event list loads with this window, docked below the tool bar.
  auto* list = new EventList();
  if (toolBar_) {
    const QRect tb = toolBar_->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a bar with top 0 and
    // height 100 has bottom 99, and the list starts at 100.
    list->move(tb.left(), tb.bottom() + 1);
  }

  ShowLineChangesInEventWindows();

  openSceneEventFile();
  if (auto* tb = ToolBar()) tb->focusEventEdit();
}

// The window deletes itself on close, so it must leave the registry here or the registry would
// keep a dangling pointer.
Form8::~Form8() { kit::UnregisterSavingWindow(this); }

// The table is created on first use, so openers can be registered at any point of start-up,
// whatever the order of static initialisation. Callers add to it through the returned reference.
std::map<QString, KindEditorOpener>& EditorWindows() {
  static std::map<QString, KindEditorOpener> openers;
  return openers;
}

// Returns null when the list is closed, so callers test the result and don't keep it.
EventList* Form8::eventList() const {
  return dynamic_cast<EventList*>(editor::kit::FindForm(QStringLiteral("EventList")));
}

// The editor:: qualifier is needed: unqualified, the name would find this member and call itself
// without end.
int32_t Form8::getRealEventFuncID(int32_t menuIndex) { return editor::getRealEventFuncID(menuIndex); }
int32_t Form8::getMenuEventFuncID(int32_t kind) { return editor::getMenuEventFuncID(kind); }

QString Form8::workFolderText() const {
  // The folder shown in the tool bar wins over the stored one, which serves only when there is no
  // tool bar.
  if (auto* tb = ToolBar()) return tb->workFolderText();
  return Q(State().gWorkFolder);
}

// Turns the scroll bar's value into the current event. A value outside the table changes nothing,
// so gNowEventID keeps its earlier row.
void Form8::showCurrentEvent() {
  auto& s = State();
  const int32_t id = HScroll1->value();
  if (id < 0 || id >= s.EventCount()) return;
  s.gNowEventID = id;
  showEventControls(id);
  if (EventList* list = eventList()) {
    // The list can set the scroll bar through setCurrentEvent, and the scroll bar moves the list
    // here; the flag is raised just around this move to mark it as coming from code.
    list->gbLockListSelect = true;
    list->setCurrentLine(id);
    list->gbLockListSelect = false;
  }
}

void Form8::showEventControls(int32_t id) {
  auto& s = State();
  if (id < 0 || id >= s.EventCount()) return;
  lblEventID->setText(QString::number(id));
  Label81->setText(FromSjis(AreaName(id)));
  const int32_t kind = s.gEventKind[size_t(id)];
  // The marker tells what a row belongs to: -1 is an ordinary row, 0 or more indexes
  // gIncludeRecords, and lower values are rows that paste, delete and row shifts refuse. Only
  // ordinary rows may change kind.
  const int32_t marker = s.gEventInclude[size_t(id)];
  // The combo is ordered by menu position, not by kind number, so the kind has to be mapped first.
  Combo1->setCurrentIndex(getMenuEventFuncID(kind));
  Combo1->setEnabled(marker == -1);
  // Start from a visible but disabled export button; the cases below enable it or swap in the one
  // for their kind. A kind without an export is left with the disabled button.
  Command5->setVisible(true);
  Command5->setEnabled(false);
  Command12->setVisible(false);
  Command14->setVisible(false);
  if (kind == formats::kKindPathData) {
    Command12->setVisible(true);
    Command5->setVisible(false);
  } else if (kind == formats::kKindScriptData) {
    Command5->setEnabled(true);
  } else if (kind == formats::kKindParticleDraw) {
    Command14->setVisible(true);
    Command5->setVisible(false);
  }
  // Import is offered only for an empty ordinary row, so it needs no question about overwriting.
  Command6->setEnabled(marker == -1 && kind == 0);
}

void Form8::RefreshObjects() { showCurrentEvent(); }

// Goes through click() and not the handlers directly, so a disabled button stays without effect
// when the list presses it.
void Form8::press(Command command) {
  switch (command) {
    case Command::Open: Command1->click(); break;
    case Command::Edit: Command4->click(); break;
    case Command::Copy: Command7->click(); break;
    case Command::Paste: Command8->click(); break;
    case Command::Delete: Command9->click(); break;
  }
}

bool Form8::saveFile() {
  const bool ok = EventSave();
  // The caption names the file once it is on disk, also when its packed
  // copy could not follow.
  if (ok || eventFileSaved_) FormRedraw();
  return ok;
}

void Form8::FormRedraw() {
  auto& s = State();
  // The last row is total - 1, for example 159 for 160 events; an empty table gives 0, not -1.
  // Lowering the maximum can itself move the value and fire showCurrentEvent; the call further
  // down covers the case where the value stays put.
  HScroll1->setMaximum(std::max(0, s.gEventHeader.total - 1));
  const QRect frame = Shape8->geometry();
  // The same left edge and width, in twips, that the constructor gave Shape8, so the bars fill
  // that frame; change them together.
  const AreaBars bars = LayOutAreaBars(3000, 7815);
  QFrame* shapes[3] = {Shape5, Shape6, Shape7};
  for (int i = 0; i < 3; ++i) {
    shapes[i]->setGeometry(Px(bars.left[i]), frame.top(), std::max(0, Px(bars.width[i])), frame.height());
    shapes[i]->lower();
  }
  Shape8->raise();
  showCurrentEvent();
  // A path without any folder separator, the empty one included, counts as a new file.
  if (sEventFilePath.find('/') == std::string::npos && sEventFilePath.find('\\') == std::string::npos) {
    Label5->setText(QStringLiteral("[新規]"));
    setWindowTitle(QStringLiteral("[新規] - イベント編集"));
  } else {
    const QString name = Q(FileNameOf(sEventFilePath));
    Label5->setText(name);
    setWindowTitle(name + QStringLiteral("(evd) - イベント編集"));
  }
}

// The shared load. A template takes precedence over a backup and ignores the path. The form is
// redrawn before the list, so the scroll range already fits the loaded table, and the tool bar's
// caption is put back to what it was before the load.
void Form8::commonLoad(const std::string& path, bool backup, bool templateFile) {
  auto* tb = ToolBar();
  const QString caption = tb ? tb->windowTitle() : QString();
  if (tb) tb->lockSceneCommands();
  if (templateFile)
    OpenTemplateEventFile();
  else if (backup)
    OpenBackupEventFile(path);
  else
    OpenEventFile(path);
  FormRedraw();
  if (EventList* list = eventList()) list->ReDrawEventList();
  if (tb) {
    tb->setWindowTitle(caption);
    tb->CommandBack();
  }
}

void Form8::openSceneEventFile() {
  const std::string path = SceneEventFilePath();
  if (path.empty()) return;
  // The path is set even if the file doesn't exist yet, so a later EventSave writes there without
  // asking. The scene row's value is kept beside it and passed on to the save.
  sEventFilePath = path;
  sceneRowValue_ = SceneEventFileValue();
  if (IsRegularFile(path)) {
    commonLoad(path, false, false);
    return;
  }
  if (!IsRegularFile(EditorDataFile("template.evt"))) return;
  const int answer = Message(QStringLiteral("シーンイベントを新規に作成します。\nテンプレートを使用しますか？"),
                             host::MB_YESNO);
  // Any other answer keeps the empty table made by the constructor.
  if (answer == host::IDYES) commonLoad(std::string(), false, true);
}

void Form8::Command1_Click() {
  editor::kit::FileDialogRequest r;
  r.filter = kEvtFilter;
  r.fileName = workFolderText() + QStringLiteral("/*.evt");
  const auto name = Services().openFile(r, this);
  if (!name) return;
  if (!EndsWithEvt(*name)) {
    WarnText(QStringLiteral("イベントファイル(.evt)を指定してください。"));
    return;
  }
  if (!IsRegularFile(U(*name))) {
    WarnText(QStringLiteral("指定したファイルは存在しません。"));
    return;
  }
  // Reached only once the choice has passed its checks, so a cancelled or refused choice leaves
  // the open file's path alone. The scene row's value is dropped because the user chose this file.
  sEventFilePath = U(*name);
  sceneRowValue_.clear();
  commonLoad(sEventFilePath, false, false);
}

void Form8::Command11_Click() {
  editor::kit::FileDialogRequest r;
  r.filter = QStringLiteral("バックアップイベントファイル (*.evt)|*.evt|");
  r.fileName = workFolderText() + QStringLiteral("/*.evt");
  const auto name = Services().openFile(r, this);
  if (!name) return;
  if (!EndsWithEvt(*name)) {
    WarnText(QStringLiteral("イベントファイル(.evt)を指定してください。"));
    return;
  }
  // The user picks the .evt name and the backup is looked for beside it: "a.evt" needs
  // "a.evt.bak". The path kept below is the .evt one, so the next save goes to the event file and
  // not to the backup.
  if (!IsRegularFile(U(*name) + ".bak")) {
    WarnText(QStringLiteral("バックアップは存在しません。"));
    return;
  }
  sEventFilePath = U(*name);
  sceneRowValue_.clear();
  commonLoad(sEventFilePath, true, false);
}

// Proposes the scene's own file first, then the name shown in the window placed in the work
// folder, and a bare pattern when the file has no name.
QString Form8::defaultSaveName() const {
  const std::string scene = SceneEventFilePath();
  if (!scene.empty()) return Q(scene);
  const QString shown = Label5->text();
  if (!shown.isEmpty() && shown != QStringLiteral("[新規]")) return workFolderText() + u'/' + shown;
  return workFolderText() + QStringLiteral("/*.evt");
}

std::optional<QString> Form8::saveDialog(const QString& fileName, const QString& filter,
                                         const QString& suffix) {
  editor::kit::FileDialogRequest r;
  r.save = true;
  r.createPrompt = true;
  r.defaultSuffix = suffix;
  r.filter = filter;
  r.fileName = fileName;
  r.title = QStringLiteral("名前を付けて保存");
  return Services().openFile(r, this);
}

// Keeps two results apart: eventFileSaved_ says that the event file itself was written, while the
// return value needs all the steps to have worked.
bool Form8::writeSteps(const std::string& target) {
  const EventSaveResult saved = SaveEventFileWithBackup(target, sceneRowValue_);
  eventFileSaved_ = saved.eventFile;
  return saved.all;
}

bool Form8::EventSave() {
  // Both flags are cleared first so that an earlier save can't speak for this one. False is
  // returned for a cancelled dialog and for a failed write alike; bIsUpdate is true only in the
  // second case.
  bIsUpdate = false;
  eventFileSaved_ = false;
  std::string target = sEventFilePath;
  if (target.empty()) {
    const auto name = saveDialog(defaultSaveName(), kEvtFilter, QStringLiteral("evt"));
    if (!name) return false;
    target = U(*name);
    sEventFilePath = target;
    sceneRowValue_.clear();
  }
  bIsUpdate = true;
  // Override cursors stack, so each set needs its restore; an early return between the two would
  // leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = writeSteps(target);
  QApplication::restoreOverrideCursor();
  return ok;
}

void Form8::Command2_Click() {
  const auto name = saveDialog(defaultSaveName(), kEvtFilter, QStringLiteral("evt"));
  if (!name) return;
  sEventFilePath = U(*name);
  sceneRowValue_.clear();
  // The window takes the new name before writing, and keeps it if a step fails. The preview is
  // told to reload only after all steps worked.
  FormRedraw();
  if (!writeSteps(sEventFilePath)) return;
  NotifyPreviewReload(State().gNowScene);
}

void Form8::Command3_Click() {
  // Modal; the window redraws when the dialog has gone.
  auto* info = new Form7();
  info->setWindowModality(Qt::ApplicationModal);
  QPointer<Form8> self(this);
  // FormRedraw is needed because the area sizes handled in the dialog decide the scroll range and
  // the bars. Both the context object and the QPointer keep this from running on a window already
  // deleted.
  connect(info, &QObject::destroyed, this, [self] {
    if (self) self->FormRedraw();
  });
  info->show();
}

void Form8::Command4_Click() {
  auto& s = State();
  const int32_t id = s.gNowEventID;
  if (id < 0 || id >= s.EventCount()) return;
  const int32_t marker = s.gEventInclude[size_t(id)];
  // A row of an include record takes a fixed menu entry, whatever the combo shows.
  const int32_t index = marker < 0 ? Combo1->currentIndex() : 11;
  const int32_t kind = getRealEventFuncID(index);
  const int32_t current = s.gEventKind[size_t(id)];
  // Asks only when an ordinary row already holds a different kind. An empty row (kind 0) or an
  // unchanged kind goes straight to its editor. Once confirmed, the row is emptied before the
  // editor opens.
  if (marker == -1 && current > 0 && kind != current) {
    if (Message(QStringLiteral("このイベントを上書きしてもよろしいですか？"),
                host::MB_OKCANCEL | host::MB_ICONQUESTION) != host::IDOK)
      return;
    s.gEventKind[size_t(id)] = 0;
    s.gEventIndex[size_t(id)] = 0;
    s.gEventStatus[size_t(id)] = 0;
  }
  // A kind without a form opens nothing. Otherwise EditorWindows is searched first, then the tool
  // bar's table, and an empty opener counts as not found.
  const EventEditorChoice choice = EventEditorFor(kind);
  if (choice.form) {
    const QString name = QString::fromLatin1(choice.form);
    auto& kinds = EditorWindows();
    auto& windows = editor::kit::WindowOpeners();
    if (auto it = kinds.find(name); it != kinds.end() && it->second) {
      it->second(kind, id);
    } else if (auto w = windows.find(name); w != windows.end() && w->second) {
      // A window of the tool bar's table: the line follows once it has gone.
      if (editor::kit::VbForm* f = w->second(this))
        connect(f, &QObject::destroyed, [id] {
          if (id >= 0 && id < State().EventCount()) UpdateEventListLine(id);
        });
    } else {
      Message(QStringLiteral("この種類のイベントの編集ウィンドウは、このバージョンのエディタにはまだありません。"),
              host::MB_ICONINFORMATION);
    }
  }
  UpdateEventListLine(id);
}

void Form8::Command7_Click() {
  // Only the row number is remembered, not the event: a later paste takes whatever that row holds
  // by then.
  gCopyID = HScroll1->value();
  Command7->setText(QStringLiteral("コピー(%1)").arg(gCopyID));
  Command8->setFocus();
}

// Pastes row gCopyID over the current row. Nothing happens if either row is outside the table, if
// both are the same, or if the target's marker is below -1. An empty target is overwritten without
// a question.
void Form8::Command8_Click() {
  auto& s = State();
  const int32_t target = s.gNowEventID;
  if (target < 0 || target >= s.EventCount()) return;
  if (gCopyID < 0 || gCopyID >= s.EventCount()) return;
  if (target == gCopyID || s.gEventInclude[size_t(target)] < -1) return;
  EventList* list = eventList();
  const auto clearTarget = [&] {
    s.gEventKind[size_t(target)] = 0;
    s.gEventIndex[size_t(target)] = 0;
    s.gEventStatus[size_t(target)] = 0;
    DeleteEventMemo(target);
  };
  if (s.gEventKind[size_t(target)] != 0) {
    const QString line = FromSjis(s.gListLines[size_t(target)]);
    // Three ways to treat a used target: a force flag on the list skips the question, a single
    // paste asks OK or Cancel, and a paste within a group asks Yes, No or Cancel.
    if (list && list->gbForceCopy) {
      clearTarget();
    } else if (!(list && list->gbGroupProc)) {
      if (Message(QStringLiteral("イベント：「") + line + QStringLiteral("」は上書きされます。続けますか？"),
                  host::MB_OKCANCEL | host::MB_ICONQUESTION) != host::IDOK)
        return;
      clearTarget();
    } else {
      const int answer = Message(QStringLiteral("イベント：「") + line +
                                     QStringLiteral("」は上書きされます。\r残りのイベントも全て上書き処理しますか？"),
                                 host::MB_YESNOCANCEL | host::MB_ICONQUESTION | host::MB_DEFBUTTON2);
      if (answer == host::IDYES) {
        clearTarget();
        // Yes covers the rest of the group: the flag sends the following pastes through the first
        // branch. No overwrites just this row, and Cancel leaves it as it is.
        list->gbForceCopy = true;
      } else if (answer == host::IDNO) {
        clearTarget();
      } else {
        return;
      }
    }
  }
  s.gListLines[size_t(target)] = s.gListLines[size_t(gCopyID)];
  CopyEvent(gCopyID, target);
  CopyEventMemo(gCopyID, target);
  if (list) list->ReDrawEventListEventID(target);
  FormRedraw();
}

// Memo lookup for deletes: the memo DeleteEventMemo would clear for an event
// (the last one naming it), found without a scan of every memo per row.
class Form8::MemoIndex {
 public:
  // With build false no index is made and erase hands each row to DeleteEventMemo; the index pays
  // off when many rows go at once.
  explicit MemoIndex(bool build) {
    if (!build) return;
    const auto& s = State();
    // gMemoLast is an inclusive position. It is held within the vector, and with no memos the
    // limit is -1, so the loop doesn't run.
    const int32_t last = std::min<int32_t>(s.gMemoLast, int32_t(s.gMemos.size()) - 1);
    // Positions are added in rising order, so back() is the last memo naming the event. With memos
    // 2 and 7 both naming event 5, the first erase clears 7 and a second one clears 2.
    for (int32_t k = 0; k <= last; ++k) byEvent_[s.gMemos[size_t(k)].eventId].push_back(k);
    built_ = true;
  }
  void erase(int32_t eventId) {
    if (!built_) {
      DeleteEventMemo(eventId);
      return;
    }
    auto it = byEvent_.find(eventId);
    if (it == byEvent_.end() || it->second.empty()) return;
    auto& memo = State().gMemos[size_t(it->second.back())];
    it->second.pop_back();
    // The slot is blanked and stays in the vector; removing it would shift the positions the index
    // holds for later memos.
    memo.eventId = -1;
    memo.text.clear();
  }

 private:
  std::unordered_map<int32_t, std::vector<int32_t>> byEvent_;
  bool built_ = false;
};

// Clears one event in the tables without redrawing. Rows outside the table or with a marker below
// -1 are skipped, an ordinary row is emptied alone, and an include's row takes the record's whole
// run with it.
void Form8::deleteEventRow(int32_t id, MemoIndex& memos, std::vector<int32_t>& touched) {
  auto& s = State();
  if (id < 0 || id >= s.EventCount()) return;
  const int32_t marker = s.gEventInclude[size_t(id)];
  if (marker < -1) return;
  if (marker == -1) {
    s.gEventKind[size_t(id)] = 0;
    s.gEventIndex[size_t(id)] = 0;
    s.gEventStatus[size_t(id)] = 0;
    memos.erase(id);
    // The flag protects only the list line: the memo above is cleared either way, and a kept line
    // is not reported as touched.
    if (!gbNoEventMemoDelete) {
      s.gListLines[size_t(id)] = EmptyLine(id);
      touched.push_back(id);
    }
    return;
  }
  int32_t count = 0;
  // A marker beyond the records leaves the count at 0, which still clears the row itself. With id
  // 10 and a count of 4, rows 10 to 13 go; in a table of 12 rows the run stops at 11. The sum is
  // taken in 64 bits so a huge count can't overflow.
  if (marker < int32_t(s.gIncludeRecords.size())) count = s.gIncludeRecords[size_t(marker)].Count();
  // The record's count comes from a file: only rows of the table are cleared.
  const int32_t last = std::min<int64_t>(int64_t(id) + std::max(count, 1) - 1, s.EventCount() - 1);
  for (int32_t i = id; i <= last; ++i) {
    s.gEventKind[size_t(i)] = 0;
    s.gEventIndex[size_t(i)] = 0;
    s.gEventStatus[size_t(i)] = 0;
    // Back to -1, so the freed rows are ordinary again and can be edited one by one.
    s.gEventInclude[size_t(i)] = -1;
    s.gListLines[size_t(i)] = EmptyLine(i);
    memos.erase(i);
    touched.push_back(i);
  }
}

void Form8::Command9_Click() {
  const int32_t id = State().gNowEventID;
  MemoIndex memos(false);
  std::vector<int32_t> touched;
  deleteEventRow(id, memos, touched);
  if (EventList* list = eventList()) {
    // Deleting an include can touch many rows, so the list is hidden while they are redrawn, and
    // shown again only if it was visible before.
    const bool wasVisible = list->isVisible();
    if (touched.size() > 1) list->hide();
    for (int32_t i : touched) list->ReDrawEventListIndex(i);
    if (touched.size() > 1 && wasVisible) list->show();
  }
  FormRedraw();
}

// Deletes several rows with one memo index and one redraw of the form. The list is not redrawn
// here; the caller gets the rows whose lines changed.
std::vector<int32_t> Form8::deleteEvents(const std::vector<int32_t>& rows) {
  std::vector<int32_t> touched;
  if (rows.empty()) return touched;
  MemoIndex memos(true);
  for (int32_t row : rows) deleteEventRow(row, memos, touched);
  // The current event ends on the last row, as after pressing through them.
  const QSignalBlocker quiet(HScroll1);
  // With signals blocked this doesn't trigger showCurrentEvent; FormRedraw calls it directly,
  // once.
  HScroll1->setValue(rows.back());
  FormRedraw();
  return touched;
}

void Form8::rowOperation(bool insert) {
  auto& s = State();
  const int32_t id = s.gNowEventID;
  if (id < 0 || id >= s.EventCount() || s.gEventInclude[size_t(id)] < -1) return;
  // Closed before any row moves, so it isn't left open on a row that now holds another event.
  if (auto* path = editor::kit::FindForm(QStringLiteral("EventPathData"))) path->closeByCode();
  EventList* list = eventList();
  if (!list) return;
  const auto rows = list->selectedRows();
  if (rows.empty()) return;
  // Only the first row and the number of rows are used, so the selection is treated as one
  // unbroken run: rows 5, 6 and 7 give first 5 and count 3.
  const int32_t first = rows.front();
  const auto count = int32_t(rows.size());
  const int32_t n = s.EventCount();
  if (insert) {
    bool used = false;
    // Inserting pushes the last rows off the end, so these are checked for events. With 160 rows
    // and 3 selected that is rows 157 to 159; max keeps the start at 0 when the selection is
    // larger than the table.
    for (int32_t i = std::max(0, n - count); i < n; ++i) used |= s.gEventKind[size_t(i)] != 0;
    if (used && Message(QStringLiteral("このまま挿入すると最後のイベントが消えます。よろしいですか？"),
                        host::MB_OKCANCEL) != host::IDOK)
      return;
    ShiftEventReferences(first, count);
  } else {
    DeleteEventRows(first, std::min(count, n - first));
  }
  list->ReDrawEventList();
  // The current ID now holds another row's event: its kind and its export
  // and import buttons follow, so ▼編集 never offers to overwrite it unasked.
  showEventControls(HScroll1->value());
}

void Form8::Command15_Click() { rowOperation(true); }
void Form8::Command10_Click() { rowOperation(false); }

void Form8::exportEvent(const QString& pattern, const QString& filter, int32_t kind) {
  // mid(2) drops the "*." of the pattern, so "*.sre" gives the default suffix "sre".
  const auto name = saveDialog(workFolderText() + QStringLiteral("/") + pattern, filter, pattern.mid(2));
  if (!name) return;
  ExportEvent(U(*name), State().gNowEventID, kind);
}

void Form8::Command5_Click() {
  exportEvent(QStringLiteral("*.sre"), QStringLiteral("スクリプトエクスポートファイル (*.sre)|*.sre|"),
              formats::kKindScriptData);
}
void Form8::Command12_Click() {
  exportEvent(QStringLiteral("*.tre"), QStringLiteral("パスデータエクスポートファイル (*.tre) |*.tre"),
              formats::kKindPathData);
}
void Form8::Command14_Click() {
  exportEvent(QStringLiteral("*.pre"), QStringLiteral("パーティクルエクスポートファイル (*.pre) |*.pre"),
              formats::kKindParticleDraw);
}

void Form8::Command6_Click() {
  editor::kit::FileDialogRequest r;
  r.filter = QStringLiteral(
      "エクスポートファイル (*.sre;*.pre;*.tre) |*.sre;*.pre;*.tre|"
      "スクリプトエクスポートファイル (*.sre) |*.sre|"
      "パーティクルエクスポートファイル (*.pre) |*.pre|"
      "パスデータエクスポートファイル (*.tre) |*.tre");
  r.filterIndex = 1;
  // The ? stands for the one letter in which the three export suffixes sre, pre and tre differ.
  r.fileName = workFolderText() + QStringLiteral("/*.?re");
  const auto name = Services().openFile(r, this);
  if (!name) return;
  ImportEvent(U(*name), State().gNowEventID);
  if (EventList* list = eventList()) list->ReDrawEventList();
  // The imported event's kind, export button and the disabled import show at once.
  showCurrentEvent();
}

void Form8::formMouseDown(int x, int y) {
  const QRect s7 = Shape7->geometry(), s6 = Shape6->geometry(), s5 = Shape5->geometry();
  const int px = Px(x), py = Px(y);
  if (px > s7.left() + s7.width()) return;
  // Tests the left, top and bottom edges but not the right one. That is why the bars are tried
  // from right to left below, and why a press beyond Shape7 returns early.
  const auto inside = [&](const QRect& r) { return px > r.left() && py > r.top() && py < r.top() + r.height(); };
  const auto& h = State().gEventHeader;
  int32_t value = -1;
  // Each bar jumps to the first row of its area. With a draw area of 100 and a data area of 20,
  // Shape7 gives 120, Shape6 gives 100 and Shape5 gives 0. The sum is made in 64 bits and capped.
  if (inside(s7))
    value = int32_t(std::min<int64_t>(int64_t(h.drawAreaSize) + h.dataAreaSize, INT32_MAX));
  else if (inside(s6))
    value = h.drawAreaSize;
  else if (inside(s5))
    value = 0;
  if (value < 0) return;
  HScroll1->setValue(value);
  if (EventList* list = eventList()) list->setTopIndex(value);
}

void Form8::mousePressEvent(QMouseEvent* e) {
  // Pixels times 15 are the twips formMouseDown expects. Presses on the bars arrive here too,
  // since a plain QFrame ignores them and Qt passes them to the parent.
  formMouseDown(int(e->position().x()) * 15, int(e->position().y()) * 15);
  VbForm::mousePressEvent(e);
}

bool Form8::formKeyDown(int keyCode, int shift) {
  // The editor-wide hot keys come first. A Ctrl combination not listed below falls through to the
  // switch, so Ctrl+Delete deletes as Delete does.
  if (editor::kit::HandleEditorHotKey(keyCode, shift)) return true;
  if (shift & editor::kit::kCtrlMask) {
    if (keyCode == kKeyC) {
      Command7->click();
      return true;
    }
    if (keyCode == kKeyV) {
      Command8->click();
      return true;
    }
    if (keyCode == kKeyO) {
      Command1->click();
      return true;
    }
  }
  switch (keyCode) {
    case kKeyDelete:
      Command9->click();
      return true;
    // Arrow keys just move the focus, up and down to the kind box, left and right to the scroll
    // bar, and are reported as not handled.
    case kKeyUp:
    case kKeyDown:
      Combo1->setFocus();
      return false;
    case kKeyLeft:
    case kKeyRight:
      HScroll1->setFocus();
      return false;
    case editor::kit::kKeyF1:
      Services().openHelp(Q(State().gAppFolder) +
                          QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_4.html#i4-4"));
      return true;
    default:
      return false;
  }
}

void Form8::showEvent(QShowEvent* e) {
  VbForm::showEvent(e);
  // The constructor leaves the list hidden; it appears together with this window.
  if (EventList* list = eventList(); list && !list->isVisible()) list->show();
}

// Never refuses the close. The path and put windows go before the list, and all of them before
// this window.
bool Form8::queryUnload(bool) {
  for (const char* name : {"EventPathData", "EventPut"})
    if (auto* f = editor::kit::FindForm(QString::fromLatin1(name))) f->closeByCode();
  if (EventList* list = eventList()) list->closeByCode();
  if (auto* tb = ToolBar()) tb->setPlacementEnabled(false);
  return true;
}

// Discards the list instead of closing it, then resets the shared state by calling unloaded
// itself.
void Form8::discarded() {
  if (EventList* list = eventList()) list->discard();
  unloaded(false);
}

void Form8::unloaded(bool) {
  // State() outlives the window, so the current row and the open flag set by the constructor are
  // reset for the next one.
  State().gNowEventID = 0;
  State().gbEventEditOpen = false;
}

}  // namespace editor::events
