#include "editor/app/main_toolbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "editor/app/scene_chooser.h"
#include "editor/app/work_folder_chooser.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/form_layout.h"
#include "editor/kit/services.h"
#include "editor/kit/window_places.h"
#include "editor/shell/editor_settings.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "editor/shell/number_rules.h"
#include "editor/shell/preview_link.h"
#include "editor/shell/script_tables.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"

namespace editor::app {

using namespace editor::kit;

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The event list's designed width.
constexpr int kEventListWidthTwips = 3975;

// The windows a change of scene or work folder closes, in this order.
const char* const kEditWindows[] = {"EventPathData", "EventPut", "Form4", "Form5", "Form8", "EventList"};

}  // namespace

Form1::Form1(const QString& appFolder, const QString& commandLine)
    : ToolBarForm(QStringLiteral("Form1")), appFolder_(appFolder), commandLine_(commandLine) {
  setWindowTitle(QStringLiteral("VelkE"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setKeyPreview(true);

  Command1 = Button(this, "Command1", QStringLiteral("シーン選択"), QStringLiteral("シーン選択に戻ります。"));
  Command5 = Button(this, "Command5", QStringLiteral("イベント編集"), QStringLiteral("イベント編集エディタを開きます。"));
  Command3 = Button(this, "Command3", QStringLiteral("キャラ配置"), QStringLiteral("キャラクターのコピー配置画面を開きます。"));
  Command2 = Button(this, "Command2", QStringLiteral("マップ"), QStringLiteral("マップエディタを開きます。"));
  Command6 = Button(this, "Command6", QStringLiteral("実行"), QStringLiteral("ゲームを実行します。"));
  Command10 = Button(this, "Command10", QStringLiteral("D"),
                     QStringLiteral("デバッグモードで実行します。[F11]プレビューモード切り替え・[F12]負荷グラフ表示・[Home]シーン#1へ・[Back Space]シーンリロード・[Pause]一時停止・[Scroll Lock]ノーウェイト)"));
  Command11 = Button(this, "Command11", QStringLiteral("P"),
                     QStringLiteral("プレビューモードで編集中のシーンから実行します。[F11]プレビューモード切り替え・[F12]負荷グラフ表示・[Home]このシーンへ・[Back Space]シーンリロード・[Pause]一時停止・[Scroll Lock]ノーウェイト)"));
  Command7 = Button(this, "Command7", QStringLiteral("Release"), QStringLiteral("公開用のデータを作成します。"));
  Command8 = Button(this, "Command8", QStringLiteral("?"), QStringLiteral("マニュアルを開きます。"));
  Command9 = Button(this, "Command9", QString(), QStringLiteral("作業フォルダを開きます。"));
  Command9->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Command4 = Button(this, "Command4", QString(), QStringLiteral("作業フォルダを再指定します。"));
  Command4->setIcon(style()->standardIcon(QStyle::SP_FileDialogStart));
  Text1 = new VbTextBox(this);
  Text1->setObjectName("Text1");
  Text1->setReadOnly(true);
  Label1 = new QLabel(QStringLiteral("作業フォルダ："), this);
  Label1->setObjectName("Label1");
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);

  Command1->setEnabled(false);
  Command3->setEnabled(false);
  Command2->setEnabled(false);
  Command5->setDefault(true);

  layOut();

  connect(Text1, &QLineEdit::textChanged, this, &Form1::onText1Changed);
  connect(Command1, &QPushButton::clicked, this, &Form1::onSceneSelect);
  connect(Command5, &QPushButton::clicked, this, &Form1::onEventEdit);
  connect(Command3, &QPushButton::clicked, this, &Form1::onPlacement);
  connect(Command2, &QPushButton::clicked, this, &Form1::onMap);
  connect(Command6, &QPushButton::clicked, this, [this] { runTest(TestRun::Release); });
  connect(Command10, &QPushButton::clicked, this, [this] { runTest(TestRun::Debug); });
  connect(Command11, &QPushButton::clicked, this, [this] { runTest(TestRun::Preview); });
  connect(Command7, &QPushButton::clicked, this, &Form1::onRelease);
  connect(Command8, &QPushButton::clicked, this, &Form1::onManual);
  connect(Command9, &QPushButton::clicked, this, &Form1::onOpenFolder);
  connect(Command4, &QPushButton::clicked, this, &Form1::onChangeWorkFolder);
  connect(Timer1, &QTimer::timeout, this, &Form1::dockTick);

  // At the top left of the work area, by its frame; the windows opened from
  // here are kept inside the work area too.
  MoveFormOnScreen(this, WorkArea(this).topLeft());
  KeepWindowsOnScreen();
}

Form1::~Form1() {
  delete form2_.data();
  delete form3_.data();
}

bool Form1::load() {
  auto& s = State();
  // The project state, with the desktop size in twips: the work area, the
  // screen less its panels.
  QSize desktop;
  if (QScreen* screen = QGuiApplication::primaryScreen()) desktop = screen->availableGeometry().size();
  InitModuleGlobals(desktop.width() * kTwipsPerPixel, desktop.height() * kTwipsPerPixel);
  // An empty work-folder box.
  Text1->setText(QString());
  onText1Changed(QString());
  // The editor's folder, in its long (canonical) form when there is one.
  QString folder = appFolder_;
  if (folder.isEmpty()) folder = Q(host::ExeFolder());
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  const QString canonical = Q(host::RealPath(folder.toStdString()));
  if (!canonical.isEmpty() && canonical != folder) folder = canonical;
  s.gAppFolder = folder.toStdString();
  // An empty project.
  s.gWorkFolder.clear();
  SetProjectDefaults();
  ResetKindCounters();
  // The script tables; without them the editor cannot work.
  if (!LoadScriptTables()) {
    Services().endProgram();
    return false;
  }
  // Without the file library no scene file can be read or written: the
  // author hears it now, not from an empty scene list.
  fileaccess::ReportIfUnavailable();
  // The work-folder chooser.
  Timer1->start();
  showFolderChooser();
  return true;
}

Form2* Form1::sceneChooser() const { return form2_.data(); }
Form3* Form1::folderChooser() const { return form3_.data(); }

void Form1::CommandBack() {
  Command1->setEnabled(true);
  Command5->setEnabled(true);
}

QString Form1::workFolderText() const { return Text1->text(); }

void Form1::lockSceneCommands() {
  Command1->setEnabled(false);
  Command5->setEnabled(false);
}

void Form1::focusEventEdit() { Command5->setFocus(); }

void Form1::setPlacementEnabled(bool on) { Command3->setEnabled(on); }

void Form1::openPlacementView() { Command3->click(); }

void Form1::setWorkFolderText(const QString& folder) { Text1->setText(folder); }

void Form1::onText1Changed(const QString& text) {
  // The folder keeps its case: this file system tells names apart by case.
  Text1->setToolTip(text);
  State().gWorkFolder = text.toStdString();
  const bool any = !text.trimmed().isEmpty();
  Command1->setEnabled(any);
  Command2->setEnabled(any);
}

void Form1::showSceneChooser() {
  delete form2_.data();
  form2_ = new Form2(this);
  form2_->open();
}

void Form1::showFolderChooser() {
  delete form3_.data();
  form3_ = new Form3(this, commandLine_);
  form3_->open();
}

void Form1::runTest(TestRun run) {
  auto& s = State();
  const std::string path = RuntimePath(s.gWorkFolder, TestRunRuntime(run));
  if (s.gWorkFolder.empty() || !IsRegularFile(path)) {
    const QString first = run == TestRun::Release
                              ? QStringLiteral("Velkファイルが作業フォルダにないため実行できません。")
                              : QStringLiteral("VELKDEBUGファイルが作業フォルダにないため実行できません。");
    Message(first + u'\r' + QStringLiteral("シーン選択画面に戻るとファイルがコピーされます。"),
            host::MB_ICONINFORMATION);
    return;
  }
  s.gbRunStarted = true;
  const QString work = Q(s.gWorkFolder);
  if (!host::SetCurrentFolder(s.gWorkFolder)) return;
  QStringList args;
  for (const auto& a : TestRunArguments(run, s.gNowScene)) args << Q(a);
  Services().startProgram(Q(path), args, work);  // a failure ends the click silently
}

VbForm* Form1::openWindow(const QString& name, const QString& what) {
  if (VbForm* f = FindForm(name)) {
    f->show();
    return f;
  }
  auto it = WindowOpeners().find(name);
  if (it == WindowOpeners().end() || !it->second) {
    Message(QStringLiteral("%1のウィンドウは、このバージョンのエディタにはまだありません。").arg(what),
            host::MB_ICONINFORMATION);
    return nullptr;
  }
  VbForm* f = it->second(this);
  if (f) f->show();
  return f;
}

void Form1::closeEditWindows() {
  for (const char* name : kEditWindows)
    if (VbForm* f = FindForm(name)) f->discard();
}

void Form1::onSceneSelect() {
  if (IsFormLoaded("Form4") || IsFormLoaded("Form8")) {
    const int answer = Message(QStringLiteral("シーンを再選択する為、作業中のウィンドウは全て閉じられます。\r"
                                              "作業を保存する場合は、キャンセルを選んでください。"),
                               host::MB_OKCANCEL | host::MB_ICONINFORMATION);
    if (answer != host::IDOK) return;
    closeEditWindows();
  }
  Command3->setEnabled(false);
  showSceneChooser();
}

void Form1::layOut() {
  // Buttons as narrow as their captions (Qt's default is a wide minimum that
  // made the bar 774 pixels and pushed the event file window off a 1024-pixel
  // screen), in two rows over the work-folder row. The bar is at least as
  // wide as the event list docked below it, so the placement view docked
  // beside the bar never covers the list's scroll bar.
  constexpr int kMargin = 4, kSpacing = 2, kPadding = 12;
  const std::vector<QPushButton*> rows[] = {{Command1, Command5, Command3, Command2},
                                            {Command6, Command10, Command11, Command7, Command8, Command9}};
  auto captionWidth = [](QPushButton* b) {
    const int text = b->fontMetrics().horizontalAdvance(b->text());
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width();
    return std::max(text + icon, b->fontMetrics().height()) + kPadding;
  };
  int width = Px(kEventListWidthTwips);
  for (const auto& row : rows) {
    int w = kSpacing * int(row.size() - 1);
    for (QPushButton* b : row) w += captionWidth(b);
    width = std::max(width, w);
  }
  const int height = std::max(Command1->sizeHint().height(), Text1->sizeHint().height());
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  all->setSpacing(kSpacing);
  for (const auto& row : rows) {
    // The room left in a row goes to its buttons evenly.
    int w = kSpacing * int(row.size() - 1);
    for (QPushButton* b : row) w += captionWidth(b);
    int spare = width - w;
    auto* line = new QHBoxLayout;
    line->setSpacing(kSpacing);
    for (size_t i = 0; i < row.size(); ++i) {
      const int extra = spare / int(row.size() - i);
      spare -= extra;
      row[i]->setFixedSize(captionWidth(row[i]) + extra, height);
      line->addWidget(row[i]);
    }
    all->addLayout(line);
  }
  auto* folder = new QHBoxLayout;
  folder->setSpacing(kSpacing);
  Label1->setFixedWidth(Label1->sizeHint().width());
  Command4->setFixedSize(captionWidth(Command4), height);
  Text1->setFixedSize(width - Label1->width() - Command4->width() - 2 * kSpacing, height);
  folder->addWidget(Label1);
  folder->addWidget(Command4);
  folder->addWidget(Text1);
  all->addLayout(folder);
  all->setSizeConstraint(QLayout::SetFixedSize);
}

void Form1::onEventEdit() {
  VbForm* events = openWindow("Form8", QStringLiteral("イベント編集"));
  if (!events) return;
  const QRect tb = frameGeometry();
  DockBesideOthers(events, {tb.right() + 1, tb.top()});
  if (VbForm* list = openWindow("EventList", QStringLiteral("イベントリスト")))
    DockBesideOthers(list, {tb.left(), tb.bottom() + 1});
  Command3->setEnabled(true);
}

void Form1::onPlacement() {
  State().gbEventPutOpen = true;
  VbForm* put = openWindow("EventPut", QStringLiteral("キャラ配置"));
  if (!put) {
    State().gbEventPutOpen = false;
    return;
  }
  if (put->isMinimized() || put->isMaximized()) put->showNormal();
  // As tall as the work area leaves room for below its top; it scrolls.
  const QRect tb = frameGeometry();
  DockBesideOthers(put, {tb.right() + 1, tb.bottom() + 1}, {}, true);
}

void Form1::onMap() {
  VbForm* map = openWindow("Form4", QStringLiteral("マップエディタ"));
  if (!map) return;
  for (const char* name : {"Form4", "Form5"})
    if (VbForm* f = FindForm(name); f && (f->isMinimized() || f->isMaximized())) f->showNormal();
}

void Form1::onRelease() {
  auto it = WindowOpeners().find("ReleaseFrm");
  if (it == WindowOpeners().end() || !it->second) {
    openWindow("ReleaseFrm", QStringLiteral("公開用データ作成"));
    return;
  }
  if (VbForm* f = it->second(this)) {
    f->setWindowModality(Qt::ApplicationModal);
    f->show();
  }
}

void Form1::onManual() {
  if (!Services().openHelp(Q(State().gAppFolder) + QStringLiteral("/velkeman.chm")))
    Message(QStringLiteral("マニュアルは開けませんでした｡ "), host::MB_ICONWARNING);
}

void Form1::onOpenFolder() {
  if (!Services().openFolder(Q(State().gWorkFolder)))
    Message(QStringLiteral("フォルダを参照できません。"), host::MB_ICONWARNING);
}

void Form1::onChangeWorkFolder() {
  const int answer = Message(QStringLiteral("作業フォルダを再指定する為、作業中のウィンドウは全て閉じられます。\r"
                                            "作業を保存する場合は、キャンセルを選んでください。"),
                             host::MB_OKCANCEL | host::MB_ICONINFORMATION);
  if (answer != host::IDOK) return;
  ClosePreview();
  closeEditWindows();
  Command3->setEnabled(false);
  SaveEditorSettings();
  load();
}

bool Form1::formKeyDown(int keyCode, int shift) {
  if (HandleEditorHotKey(keyCode, shift)) return true;
  if (keyCode == kKeyF1) {
    Services().openHelp(Q(State().gAppFolder) + QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_3.html#i4-3"));
    return true;
  }
  return false;
}

bool Form1::queryUnload(bool) {
  if (!Command1->isEnabled()) {
    Message(QStringLiteral("現在、実行中の処理があるため終了できません。"), host::MB_ICONINFORMATION);
    return false;
  }
  ClosePreview();
  if (form2_) form2_->discard();
  if (form3_) form3_->discard();
  for (const char* name : {"Form4", "Form5", "Form6", "Form7", "Form8", "EventList", "EventPathData", "EventPut"})
    if (VbForm* f = FindForm(name)) f->discard();
  SaveEditorSettings();
  return true;
}

void Form1::unloaded(bool) {
  Timer1->stop();
  // The editor ends with its tool bar.
  QCoreApplication::quit();
}

void Form1::applyMinimiseRule(bool minimised) {
  const auto& s = State();
  auto apply = [&](const char* name, bool flag) {
    if (!flag) return;
    if (VbForm* f = FindForm(name)) f->setVisible(!minimised);
  };
  apply("Form8", s.gbEventEditOpen);
  apply("EventList", s.gbEventEditOpen);
  apply("EventPut", s.gbEventPutOpen);
  apply("Form4", s.gbMapEditOpen);
  apply("Form5", s.gbMapEditOpen);
}

void Form1::changeEvent(QEvent* e) {
  VbForm::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !isLoaded()) return;
  if (isMinimized())
    applyMinimiseRule(true);
  else if (windowState() == Qt::WindowNoState)
    applyMinimiseRule(false);
}

void Form1::dockTick() {
  if (isMinimized()) applyMinimiseRule(true);
  const QRect tb = frameGeometry();
  const int top = tb.top() * kTwipsPerPixel, left = tb.left() * kTwipsPerPixel;
  if ((top != lastTop_ || left != lastLeft_) && Command3->isEnabled()) redock();
  lastTop_ = top;
  lastLeft_ = left;
}

void Form1::redock() {
  // Each docks where it belongs when that covers no other window's controls,
  // else at the nearest place that covers none; the list first, then the
  // event file window, the view (fitted to the room below its top) and the
  // path editor beside the view. Where the work area holds no free place for
  // one, it covers the fewest controls or stays where it is.
  const auto& s = State();
  const QRect tb = frameGeometry();
  auto normal = [](QWidget* w) { return w && w->isVisible() && w->windowState() == Qt::WindowNoState; };
  VbForm* list = FindForm("EventList");
  VbForm* events = FindForm("Form8");
  VbForm* put = FindForm("EventPut");
  VbForm* path = FindForm("EventPathData");
  std::vector<DockWindow> windows;
  std::vector<QWidget*> widgets;
  std::vector<int> order;
  auto dock = [&](QWidget* w, QPoint wanted) {
    order.push_back(int(windows.size()));
    windows.push_back({.frame = w->frameGeometry(), .controls = ControlsOf(w), .docks = true, .wanted = wanted});
    widgets.push_back(w);
    return int(windows.size()) - 1;
  };
  if (s.gbEventEditOpen && list && list->isVisible()) dock(list, {tb.left(), tb.bottom() + 1});
  if (s.gbEventEditOpen && events && events->isVisible()) dock(events, {tb.right() + 1, tb.top()});
  if (s.gbEventPutOpen && normal(put)) {
    const int view = dock(put, {tb.right() + 1, tb.bottom() + 1});
    const int extra = put->frameGeometry().height() - put->height();
    windows[size_t(view)].minHeight = put->minimumHeight() + extra;
    windows[size_t(view)].maxHeight = std::max(DockedFrameHeight(put), windows[size_t(view)].minHeight);
    // What lies below its canvas follows its bottom edge as it is fitted.
    if (auto* canvas = put->findChild<QWidget*>(QStringLiteral("Picture2")))
      windows[size_t(view)].stretchFrom = canvas->mapToGlobal(QPoint(0, canvas->height())).y() - put->frameGeometry().top();
    if (normal(path)) windows[size_t(dock(path, {}))].dockRightOf = view;
  }
  if (order.empty()) return;
  // Every other window stays: the tool bar, the editors opened over the
  // docked ones, and their dialogs.
  const size_t docking = windows.size();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if ((type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) || !w->isVisible() || w->isMinimized() ||
        std::find(widgets.begin(), widgets.end(), w) != widgets.end())
      continue;
    DockWindow fixed;
    fixed.frame = w->frameGeometry();
    fixed.controls = ControlsOf(w);
    // The tool bar the author just put there is covered last of all.
    fixed.spared = w == this;
    for (size_t i = 0; i < docking; ++i)
      for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == widgets[i]) fixed.ownedBy = int(i);
    windows.push_back(std::move(fixed));
  }
  const std::vector<QRect> frames = PlanDocking(WorkArea(this), windows, order);
  for (size_t i = 0; i < docking; ++i) {
    const int to = windows[i].dockRightOf;
    const QPoint wanted = to >= 0 ? QPoint(frames[size_t(to)].right() + 1, frames[size_t(to)].top()) : windows[i].wanted;
    PlaceDocked(widgets[i], frames[i], wanted);
  }
}

}  // namespace editor::app
