/*
 * Runs the window where a scene is picked, named and given its files, along with the game-wide
 * settings. The rows in State().gSceneRows are the data: the buttons change them and
 * RefreshCurrentScene rebuilds the list from them, while rows of scene 0 hold title, screen size
 * and modes. Scene bar and name box follow each other, and nPrevIndex with strPrevComment carries
 * an edited name back to its own entry. PrepareSceneFile must run before the names load, and
 * StoreGameSettings before the files are written. bInitFlg keeps loading from counting as an edit;
 * bFlgChange decides whether closing asks to save.
 */
#include "editor/app/scene_chooser.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "editor/kit/form_helpers.h"
#include "editor/app/runtime_files.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "editor/shell/number_rules.h"
#include "editor/shell/scene_store.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor::app {

using namespace editor::kit;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The one box of a scene save that failed: the file not written and why.
bool SceneSaveFailed(const std::string& file, const std::string& reasonUtf8) {
  Message(FromSjis(FileFailureText("シーンファイルの保存に失敗しました。", reasonUtf8, file)), host::MB_ICONERROR);
  return false;
}

// What each add button offers: its code, its remembered-pattern slot, its
// pattern, the filters after "all files" and the filter index.
struct AddKind {
  int32_t code;
  // Index into State().gLastAddFolders. Kinds with the same slot share one remembered folder, as
  // kCodeBmp and kCode3dt do with slot 1.
  int slot;
  const char* pattern;
  const char* filters;
  // Counts from 1 with the all-files filter in front, so 2 preselects the kind's own first filter.
  // The save name adds no filters and therefore uses 1.
  int filterIndex;
};

const AddKind kAddKinds[] = {
    {kCodePackedEvents, 0, "*.evd", "イベントデータファイル (*.evd)|*.evd|", 2},
    {kCodeBmp, 1, "*.bmp;*.png", "ビットマップファイル (*.bmp;*.png)|*.bmp;*.png|", 2},
    {kCode3dt, 1, "*.bmp;*.png", "ビットマップファイル (*.bmp;*.png)|*.bmp;*.png|", 2},
    {kCodeSound, 2, "*.wav", "WAVEファイル (*.wav)|*.wav|Ogg Vorbisファイル (*.ogg)|*.ogg|", 2},
    {kCodeMusic, 3, "*.wav;*.mid;*.wma;*.mp3",
     "オーディオファイル (*.wav;*.mid;*.wma;*.mp3)|*.wav;*.mid;*.wma;*.mp3|"
     "ピストンコラージュファイル (*.ptcop;*.pttune)|*.ptcop;*.pttune|Ogg Vorbisファイル (*.ogg)|*.ogg|",
     2},
    {kCodeMap, 4, "*.map", "マップファイル (*.map)|*.map|", 2},
    {kCodeMessageText, 5, "*.txt", "テキストデータファイル (*.txt)|*.txt|", 2},
    {kCodeSaveName, 6, "*.*", "", 1},
};

// Null for a code that has no entry in the table, such as kCodeFont; both callers test for it
// before using the result.
const AddKind* KindOf(int32_t code) {
  for (const auto& k : kAddKinds)
    if (k.code == code) return &k;
  return nullptr;
}

QString AllFiles() { return QStringLiteral("すべてのファイル (*.*)|*.*|"); }

// The decimal text of a text's leading number.
QString NumberText(const QString& text) {
  const double v = Val(text.toStdString());
  // The finite test comes first because casting infinity or NaN to an integer is undefined. Whole
  // numbers below 1e15 print as plain digits; the rest take up to 15 significant digits, possibly
  // with an exponent.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(static_cast<long long>(v));
  return QString::number(v, 'g', 15);
}

// Falls back to 0 when CLng yields no value, so a caller gets a usable number from whatever text a
// box holds.
int32_t NumberOf(const QString& text) { return CLng(Val(text.toStdString())).value_or(0); }

// ASCII letters lowered, trail bytes of double-byte characters untouched.
std::string LowerSjis(std::string t) {
  for (size_t i = 0; i < t.size(); ++i) {
    // A trail byte can have the value of an ASCII capital: in Shift-JIS the katakana 0x83 0x41
    // ends in the code of 'A'. Lowering that byte would turn it into another character, so lead
    // and trail are skipped together.
    if (host::IsDBCSLeadByte(uint8_t(t[i]))) {
      ++i;
      continue;
    }
    if (t[i] >= 'A' && t[i] <= 'Z') t[i] = char(t[i] - 'A' + 'a');
  }
  return t;
}

// A chosen file as a stored value (work-folder relative, ".\" first, lower
// case); nothing for a file outside the work folder.
std::optional<std::string> StoredFileValue(const std::string& valueSjis) {
  std::string folder = host::Utf8ToSjis(State().gWorkFolder);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  auto norm = [](std::string t) {
    for (auto& c : t)
      if (c == '/') c = '\\';
    return LowerSjis(t);
  };
  // Both sides are compared with backslashes and in lower case. With the folder "C:/Work", nf is
  // "c:\work\" (8 bytes); "C:/Work/Bmp/A.png" matches it, and the text from byte 7 on,
  // "\bmp\a.png", gets a dot in front. The closing backslash in nf keeps "c:\work2\a.png" from
  // matching, and the size test rejects the bare folder.
  const std::string nv = norm(valueSjis), nf = norm(folder) + "\\";
  if (!folder.empty() && nv.size() > nf.size() && nv.compare(0, nf.size(), nf) == 0)
    return "." + nv.substr(nf.size() - 1);
  // A value that is already relative has no folder to strip and is just lowered.
  if (valueSjis.size() >= 2 && valueSjis[0] == '.' && valueSjis[1] == '\\') return LowerSjis(valueSjis);
  return std::nullopt;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip = {}) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) b->setToolTip(tip);
  // In a Qt dialog an auto-default button takes the Enter key when it has the focus. Switching
  // that off leaves Enter to the button explicitly made the default.
  b->setAutoDefault(false);
  return b;
}

VbTextBox* TextBox(QWidget* parent, const char* name, const QString& tip = {}) {
  auto* t = new VbTextBox(parent);
  t->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) t->setToolTip(tip);
  return t;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

struct SizeOption {
  const char* caption;
  int width, height;
};
// The order ties each entry to the Option1 button of the same index, in the constructor as well as
// in RefreshSceneList.
const SizeOption kSizes[6] = {{"640x480", 640, 480},       {"320x240", 320, 240},
                              {"800x600", 800, 600},       {"1280x720(HD)", 1280, 720},
                              {"1920x1080(FHD)", 1920, 1080}, {"640x360", 640, 360}};

}  // namespace

Form2::Form2(kit::ToolBarForm* toolBar) : VbForm(QStringLiteral("Form2")), toolBar_(toolBar) {
  setWindowTitle(QStringLiteral("VelkE - 作業するシーンを選択してください。"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setKeyPreview(true);

  Label1 = Label(this, "Label1", QStringLiteral("Scene:"));
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  // Scene numbers start at 1 because scene 0 is kept for the game-wide settings. The upper end
  // keeps value - 1 within the int16_t that nPrevIndex is cast to.
  HScroll1->setRange(1, 32767);
  HScroll1->setValue(1);
  Combo1 = new VbComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(true);
  // Enter in the box must not append an entry, since an entry's position is its scene number minus
  // one.
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Combo1->setToolTip(QStringLiteral("シーンを選択します。ここにはシーン名を入力することができます。"));
  Command1 = Button(this, "Command1", QStringLiteral("保存"));
  Command3 = Button(this, "Command3", QStringLiteral("ＯＫ"), QStringLiteral("イベント編集へ進みます。"));
  Command3->setDefault(true);
  Label2 = Label(this, "Label2", QStringLiteral("ファイル追加："));
  Command5 = Button(this, "Command5", QStringLiteral("イベント"),
                    QStringLiteral("このシーンのイベントファイルを追加します。これから作成する場合はファイル名を手入力してください。"));
  Command9 = Button(this, "Command9", QStringLiteral("BMP"), QStringLiteral("画像ファイルを追加します。"));
  Command17 = Button(this, "Command17", QStringLiteral("3DT"), QStringLiteral("3Dスプライト用の画像ファイルを追加します。"));
  Command7 = Button(this, "Command7", QStringLiteral("SND"), QStringLiteral("効果音用サウンドファイルを追加します。"));
  Command16 = Button(this, "Command16", QStringLiteral("AUD"), QStringLiteral("BGM用オーディオファイルを追加します。"));
  Command6 = Button(this, "Command6", QStringLiteral("MAP"), QStringLiteral("マップファイルを追加します。"));
  Command4 = Button(this, "Command4", QStringLiteral("TXT"), QStringLiteral("テキストファイルを追加します。"));
  Command18 = Button(this, "Command18", QStringLiteral("Save"), QStringLiteral("ゲームデータのセーブファイル名を指定します。"));
  Command19 = Button(this, "Command19", QStringLiteral("Font"), QStringLiteral("追加で使用するフォントを指定します。"));
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->setToolTip(QStringLiteral("シーンで使用するファイルを追加します。"));
  List1->setMinimumSize(420, 220);
  Command11 = Button(this, "Command11", QStringLiteral("削除"), QStringLiteral("選択された項目を削除します。"));
  Command8 = Button(this, "Command8", QStringLiteral("▲"));
  Command12 = Button(this, "Command12", QStringLiteral("▼"));
  Command20 = Button(this, "Command20", QStringLiteral("BMP <-> 3DT"));
  Command13 = Button(this, "Command13", QStringLiteral("コピー"), QStringLiteral("指定シーンの内容をこのシーンに上書きコピーします。"));
  Label3 = Label(this, "Label3", QStringLiteral("1"));
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  VScroll1->setRange(1, 32767);
  VScroll1->setValue(1);
  Label5 = Label(this, "Label5", QStringLiteral("タイトル："));
  Text1 = TextBox(this, "Text1", QStringLiteral("ここにはゲームのタイトルを入力します。"));
  auto* sizeFrame = new QGroupBox(QStringLiteral("実行画面サイズ"), this);
  for (int i = 0; i < 6; ++i) {
    Option1[size_t(i)] = new QRadioButton(QString::fromUtf8(kSizes[i].caption), sizeFrame);
    Option1[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
  }
  Option1[0]->setChecked(true);
  Text2 = TextBox(sizeFrame, "Text2");
  Text3 = TextBox(sizeFrame, "Text3");
  Text2->setTypingLimit(4);
  Text3->setTypingLimit(4);
  Text2->setText(QStringLiteral("640"));
  Text3->setText(QStringLiteral("480"));
  Label4 = Label(sizeFrame, "Label4", QStringLiteral("×"));
  Combo2 = new QComboBox(this);
  Combo2->setObjectName("Combo2");
  Check2 = new QCheckBox(QStringLiteral("フルカラー(32bit)モード"), this);
  Check2->setObjectName("Check2");
  Check2->setToolTip(QStringLiteral("フルスクリーン時のカラーモードをフルカラー(32bit)モードにする(未チェックのとき16bit)"));
  Check3 = new QCheckBox(QStringLiteral("角度の解像度を上げる(256→4096)"), this);
  Check3->setObjectName("Check3");
  Check3->setToolTip(QStringLiteral("チェックするとパーティクル、キャラクターの描画・移動の角度が256段階から4096段階になります"));
  Check4 = new QCheckBox(QStringLiteral("3Dのみ"), this);
  Check4->setObjectName("Check4");
  Check4->setToolTip(QStringLiteral("BMP描画も強制的にDirect3Dの機能を使用して描画する。(未チェックのときはDirectDrawを使用して描画する。)"));

  // Layout.
  auto* sizeGrid = new QGridLayout(sizeFrame);
  for (int i = 0; i < 6; ++i) sizeGrid->addWidget(Option1[size_t(i)], i / 3, i % 3);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Text2);
  sizeRow->addWidget(Label4);
  sizeRow->addWidget(Text3);
  sizeGrid->addLayout(sizeRow, 2, 0, 1, 3);

  auto* sceneRow = new QHBoxLayout;
  sceneRow->addWidget(Label1);
  sceneRow->addWidget(HScroll1, 1);
  sceneRow->addWidget(Combo1, 2);
  sceneRow->addWidget(Command1);
  sceneRow->addWidget(Command3);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(Label2);
  for (QPushButton* b : {Command5, Command9, Command17, Command7, Command16, Command6, Command4, Command18, Command19})
    addRow->addWidget(b);
  auto* listSide = new QVBoxLayout;
  for (QPushButton* b : {Command11, Command8, Command12, Command20, Command13}) listSide->addWidget(b);
  auto* copyRow = new QHBoxLayout;
  copyRow->addWidget(Label3);
  copyRow->addWidget(VScroll1);
  listSide->addLayout(copyRow);
  listSide->addStretch();
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(List1, 1);
  listRow->addLayout(listSide);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(Label5);
  titleRow->addWidget(Text1, 1);
  auto* settings = new QHBoxLayout;
  settings->addWidget(sizeFrame);
  auto* checks = new QVBoxLayout;
  checks->addWidget(Combo2);
  checks->addWidget(Check2);
  checks->addWidget(Check3);
  checks->addWidget(Check4);
  settings->addLayout(checks);
  auto* all = new QVBoxLayout(this);
  all->addLayout(sceneRow);
  all->addLayout(addRow);
  all->addLayout(listRow);
  all->addLayout(titleRow);
  all->addLayout(settings);
  // The window takes its size from the layout and cannot be resized by hand.
  all->setSizeConstraint(QLayout::SetFixedSize);

  // Handlers.
  connect(HScroll1, &QScrollBar::valueChanged, this, &Form2::onSceneChanged);
  // textEdited and activated fire for user input only. Code that sets the text or the index
  // therefore calls onComboChange or onComboClick itself when it needs their effect.
  connect(Combo1->lineEdit(), &QLineEdit::textEdited, this, &Form2::onComboChange);
  connect(Combo1, &QComboBox::activated, this, &Form2::onComboClick);
  connect(Combo1, &VbComboBox::dropDown, this, &Form2::onComboDropDown);
  connect(Command1, &QPushButton::clicked, this, [this] { save(); });
  connect(Command3, &QPushButton::clicked, this, &Form2::ok);
  const std::pair<QPushButton*, int32_t> adds[] = {
      {Command5, kCodePackedEvents}, {Command9, kCodeBmp},  {Command17, kCode3dt},
      {Command7, kCodeSound},        {Command16, kCodeMusic}, {Command6, kCodeMap},
      {Command4, kCodeMessageText},  {Command18, kCodeSaveName}};
  for (const auto& [button, code] : adds) {
    // A plain copy for the lambda, because C++17 does not allow a structured binding to be
    // captured.
    const int32_t c = code;
    connect(button, &QPushButton::clicked, this, [this, c] { addFile(c); });
  }
  connect(Command19, &QPushButton::clicked, this, &Form2::addFont);
  connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { changeFile(List1->row(item)); });
  connect(Command11, &QPushButton::clicked, this, &Form2::removeLine);
  connect(Command8, &QPushButton::clicked, this, [this] { moveLine(true); });
  connect(Command12, &QPushButton::clicked, this, [this] { moveLine(false); });
  connect(Command20, &QPushButton::clicked, this, &Form2::togglePictureKind);
  connect(Command13, &QPushButton::clicked, this, &Form2::copyScene);
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Label3->setText(QString::number(v)); });
  connect(Text1, &QLineEdit::textChanged, this, &Form2::onTitleChanged);
  connect(Text1, &VbTextBox::gotFocus, this, [this] { FocusAndSelectAll(Text1); });
  for (VbTextBox* box : {Text2, Text3}) {
    connect(box, &QLineEdit::textChanged, this, [this, box] { onSizeChanged(box); });
    connect(box, &VbTextBox::gotFocus, this, [box] { FocusAndSelectAll(box); });
    connect(box, &VbTextBox::lostFocus, this, [box] { box->setText(NumberText(box->text())); });
  }
  for (int i = 0; i < 6; ++i)
    connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] {
      // Writing the boxes runs onSizeChanged, which marks the change. The boxes hold the actual
      // size; the option buttons are a shortcut to fill them.
      Text2->setText(QString::number(kSizes[i].width));
      Text3->setText(QString::number(kSizes[i].height));
    });
  connect(Combo2, &QComboBox::currentIndexChanged, this, [this] {
    if (!bInitFlg) bFlgChange = true;
  });
  for (QCheckBox* c : {Check2, Check3, Check4})
    connect(c, &QCheckBox::toggled, this, [this] {
      if (!bInitFlg) bFlgChange = true;
    });
}

// onComboChange tracks the typed name but does not mark it as a change, so that happens here. The
// event is passed on to the base class and not swallowed.
bool Form2::eventFilter(QObject* watched, QEvent* e) {
  // Any key typed into the name box marks a change.
  if (e->type() == QEvent::KeyPress && watched == Combo1->lineEdit()) bFlgChange = true;
  return VbForm::eventFilter(watched, e);
}

bool Form2::open() {
  auto& s = State();
  // The tool bar steps aside while a scene is chosen; the start-mode menu.
  if (toolBar_) toolBar_->hide();
  Combo2->clear();
  Combo2->addItems({QStringLiteral("フルスクリーンで起動(非推奨)"), QStringLiteral("起動時に画面モードを確認"),
                    QStringLiteral("ウィンドウモードで起動")});
  // The choice that stands unless a kCodeStartMode row of scene 0 replaces it.
  Combo2->setCurrentIndex(1);
  // Nothing changed yet; the scene shown when the chooser opened is kept.
  bInitFlg = true;
  // Cleared after the menu was refilled, because filling it can fire currentIndexChanged and mark
  // a change.
  bFlgChange = false;
  // Must be read before the bar goes back to 1: if that moves the bar, onSceneChanged overwrites
  // gNowScene.
  nPrevScene = s.gNowScene;
  strPrevComment.clear();
  nPrevIndex = 0;
  HScroll1->setValue(1);
  // The scene file; the editor cannot go on without one.
  if (!PrepareSceneFile()) {
    Services().endProgram();
    return false;
  }
  // The scene names: the first becomes the box's text, then entry 0 is chosen.
  LoadSceneNameList(strStageFileName.toStdString());
  Combo1->clear();
  for (const auto& n : SceneNames()) Combo1->addItem(FromSjis(n));
  Combo1->setEditText(Combo1->itemText(0));
  // Loads strPrevComment, which was cleared above, with the first name. The onComboClick(0) that
  // follows writes strPrevComment into entry 0, so without this call the first scene's name would
  // be blanked in the list.
  onComboChange(Combo1->currentText());
  Combo1->setCurrentIndex(0);
  onComboClick(0);
  // Back to the scene that was open, then centred on the screen and shown.
  if (nPrevScene > 0) HScroll1->setValue(nPrevScene);
  // Set directly as well, because a bar that already has the wanted value sends no valueChanged
  // and onSceneChanged does not run.
  s.gNowScene = HScroll1->value();
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  show();
  return true;
}

bool Form2::PrepareSceneFile() {
  auto& s = State();
  const std::string file = host::ResolvePath(s.gWorkFolder, "scene.scn");
  // A folder without scene.scn counts as a new project: the user is asked, and a definition file
  // is written at once. Cancelling or a failed write returns false, on which open() ends the
  // program.
  if (!IsRegularFile(file)) {
    const int answer = Message(Q(s.gWorkFolder) + QStringLiteral(" で制作を開始します。"),
                               host::MB_OKCANCEL | host::MB_ICONINFORMATION);
    if (answer != host::IDOK) return false;
    std::string error;
    // Success is checked twice, by the save's own result and by the file really being there.
    if (!SaveSceneDefinition(file, &error) || !IsRegularFile(file)) {
      // Without a scene file there is nothing to edit.
      SceneSaveFailed(file, error);
      return false;
    }
    Check2->setChecked(true);
    Check4->setChecked(true);
    // Set by hand because bInitFlg is still true here, so the two check boxes above do not mark a
    // change themselves.
    bFlgChange = true;
  }
  // The runtimes, when the editor's copies are newer. A copy that fails
  // (a read-only work folder) is reported once; the game can still be opened
  // and viewed, and each save that cannot write says so itself.
  bool copyFailed = false;
  // The |= evaluates its right side each time, so the second runtime is still tried after the
  // first one failed. A source missing from the editor's folder is NoSource and raises no warning.
  for (const char* name : {kReleaseRuntimeFile, kDebugRuntimeFile})
    copyFailed |= CopyRuntimeIfNewer(s.gAppFolder, s.gWorkFolder, name) == CopyResult::Failed;
  if (copyFailed)
    Message(QStringLiteral("作業フォルダ: ") + Q(s.gWorkFolder) +
                QStringLiteral(" への実行ファイルのコピーに失敗しました。\r作業フォルダの更新権限がない可能性があります。"),
            host::MB_ICONWARNING);
  LoadSceneDefinition(file);
  RefreshCurrentScene();
  strStageFileName = Q(file);
  // RefreshCurrentScene has just put the scene 0 rows into the controls, so these globals take the
  // loaded settings, or what the controls already held where a row is absent.
  s.gScreenWidth = NumberOf(Text2->text());
  s.gScreenHeight = NumberOf(Text3->text());
  s.gAngleRes = Check3->isChecked() ? 4096 : 256;
  // From here on, changes to the controls count as edits. It comes after the refresh, which fills
  // the title, size and mode controls through the same signals a user's edit would send.
  bInitFlg = false;
  return true;
}

// Rebuilds the list for one scene and reloads the game-wide controls from scene 0. It also writes
// listPosition into the listed rows, which rowOfLine relies on, so it has to run after a change to
// the table before a line number is used again.
void Form2::RefreshSceneList(int32_t scene) {
  auto& rows = State().gSceneRows;
  List1->clear();
  Command5->setEnabled(true);
  QPushButton* const others[] = {Command9, Command17, Command7, Command16, Command6, Command4, Command18, Command19};
  // A scene needs its event file first: the other add buttons stay off until a kCodePackedEvents
  // row is found, and that same row turns the event button off.
  for (QPushButton* b : others) b->setEnabled(false);
  int line = 0;
  // Appends the scene's rows with the given codes in table order. n restarts with each call while
  // line runs on: one event file and two pictures get label numbers 0, 0, 1 and list positions 0,
  // 1, 2. BMP and 3DT rows are passed in one call and so share their numbering.
  auto list = [&](std::initializer_list<int32_t> codes) {
    int32_t n = 0;
    for (auto& r : rows) {
      if (r.scene != scene || std::find(codes.begin(), codes.end(), r.code) == codes.end()) continue;
      List1->addItem(FromSjis(SceneRowLabel(r.code, n++, r.value)));
      r.listPosition = line++;
      if (r.code == kCodePackedEvents) {
        Command5->setEnabled(false);
        for (QPushButton* b : others) b->setEnabled(true);
      }
    }
  };
  list({kCodePackedEvents});
  list({kCodeBmp, kCode3dt});
  list({kCodeSound});
  list({kCodeMusic});
  list({kCodeMap});
  list({kCodeMessageText});
  // Allows one message text per scene. This has to follow the listing of the event row, which
  // switches Command4 on.
  for (const auto& r : rows)
    if (r.scene == scene && r.code == kCodeMessageText) Command4->setEnabled(false);
  list({kCodeSaveName});
  list({kCodeFont});

  bool hasTitle = false;
  for (const auto& r : rows) {
    if (r.scene != 0) continue;
    const QString v = FromSjis(r.value);
    const int32_t n = NumberOf(v);
    switch (r.code) {
      case kCodeGameTitle: Text1->setText(v); hasTitle = true; break;
      case kCodeScreenWidth: Text2->setText(v); break;
      case kCodeScreenHeight: Text3->setText(v); break;
      case kCodeStartMode:
        // An index outside the menu is ignored and the present choice stays.
        if (n >= 0 && n < Combo2->count()) Combo2->setCurrentIndex(n);
        break;
      case kCodeFullColour: Check2->setChecked(n != 0); break;
      case kCodeAngleSteps: Check3->setChecked(n == 4096); break;
      case kCode3dOnly: Check4->setChecked(n != 0); break;
      default: break;
    }
  }
  // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
  // lifted while all six are cleared. A size such as 1024x768 matches no entry and leaves them all
  // off.
  for (auto* o : Option1) o->setAutoExclusive(false);
  for (auto* o : Option1) o->setChecked(false);
  const int w = NumberOf(Text2->text()), h = NumberOf(Text3->text());
  for (int i = 0; i < 6; ++i)
    if (kSizes[i].width == w && kSizes[i].height == h) {
      Option1[size_t(i)]->setChecked(true);
      break;
    }
  for (auto* o : Option1) o->setAutoExclusive(true);
  // Used when scene 0 has no title row, as opposed to one with an empty value, which is shown
  // empty.
  if (!hasTitle) Text1->setText(QStringLiteral("Velk-Engine"));
}

void Form2::RefreshCurrentScene() {
  Label1->setText(QStringLiteral("Scene #") + QString::number(HScroll1->value()));
  RefreshSceneList(HScroll1->value());
}

// Pads the name list with blanks so that each scene in use has an entry, plus one more. With 5 as
// the highest scene there are at least 6 entries, 0 to 5. It runs before an index is selected,
// because the bar can move past the last stored name.
void Form2::EnsureSceneNameSlots() {
  int32_t top = 0;
  for (const auto& r : State().gSceneRows) top = std::max(top, r.scene);
  top = std::max(top, int32_t(HScroll1->value()));
  while (Combo1->count() < top + 1) Combo1->addItem(QString());
}

void Form2::setComboEntry(int index, const QString& text) {
  // Out-of-range indexes are ignored, so callers can pass nPrevIndex unchecked.
  if (index < 0 || index >= Combo1->count()) return;
  if (index == Combo1->currentIndex()) {
    // Keeps the box's text as it is (the list entry only changes).
    const QString shown = Combo1->currentText();
    Combo1->setItemText(index, text);
    Combo1->setEditText(shown);
  } else {
    Combo1->setItemText(index, text);
  }
}

// Follows the bar. Going from scene 1 to 3 saves the box's text to entry 0, selects entry 2 and
// runs onComboClick(2), which finds the bar already at 3 and does not move it again.
void Form2::onSceneChanged(int value) {
  EnsureSceneNameSlots();
  setComboEntry(nPrevIndex, Combo1->currentText());
  // Equal when the move came from the name box; skipping the block then stops the two handlers
  // from calling each other in turn.
  if (Combo1->currentIndex() != value - 1) {
    Combo1->setCurrentIndex(value - 1);
    onComboClick(value - 1);  // choosing an entry from code runs its click
  }
  nPrevIndex = int16_t(value - 1);
  Label1->setText(QStringLiteral("Scene #") + QString::number(value));
  State().gNowScene = value;
  RefreshSceneList(value);
}

// strPrevComment follows the typing because, once another entry is picked, the box already shows
// the new name and the edited one could not be read from it.
void Form2::onComboChange(const QString& text) {
  strPrevComment = text;
  Combo1->setToolTip(text);
}

// Stores the edited name under the scene being left, then moves the bar to the picked one. The
// bar's handler does the rest, including the refresh of the list.
void Form2::onComboClick(int index) {
  Combo1->setToolTip(Combo1->currentText());
  setComboEntry(nPrevIndex, strPrevComment);
  // Must change before the bar moves: onSceneChanged writes the box's text into entry nPrevIndex,
  // and with the old index the new scene's name would land on the scene just left.
  nPrevIndex = int16_t(index);
  if (HScroll1->value() != index + 1) HScroll1->setValue(index + 1);
  strPrevComment = Combo1->currentText();
}

void Form2::onComboDropDown() {
  // Puts the typed name into its list entry; the next line keeps the same text in the box.
  setComboEntry(nPrevIndex, strPrevComment);
  Combo1->setEditText(strPrevComment);
}

void Form2::onTitleChanged() {
  if (bInitFlg) return;
  // The limit counts ANSI bytes, so 64 double-byte characters fill it. Setting the cut text runs
  // this handler once more, where it already fits. setText also sends the cursor to the end, hence
  // the saved position, capped at the new length.
  const QString cut = LeftAnsiBytes(Text1->text(), 128);
  if (cut != Text1->text()) {
    const int pos = Text1->cursorPosition();
    Text1->setText(cut);
    Text1->setCursorPosition(std::min<int>(pos, int(cut.size())));
  }
  bFlgChange = true;
}

void Form2::onSizeChanged(VbTextBox* box) {
  // inSizeChange_ stops the setText below from re-entering. A typed "0640" becomes "640" at once,
  // and the change is marked by the outer call.
  if (bInitFlg || inSizeChange_) return;
  inSizeChange_ = true;
  const QString t = NumberText(box->text());
  if (t != box->text()) box->setText(t);
  inSizeChange_ = false;
  bFlgChange = true;
}

// Turns a list line into an index into gSceneRows, or -1. The scene is compared too, because rows
// of other scenes keep the positions from their own last listing and can carry the same number.
int Form2::rowOfLine(int line) const {
  if (line < 0) return -1;
  const auto& rows = State().gSceneRows;
  const int32_t scene = HScroll1->value();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].scene == scene && rows[i].code != kCodeFree && rows[i].listPosition == line) return int(i);
  return -1;
}

void Form2::selectLine(int line) {
  if (line >= 0 && line < List1->count()) List1->setCurrentRow(line);
}

void Form2::addFile(int32_t code) {
  const AddKind* k = KindOf(code);
  if (!k) return;
  auto& s = State();
  FileDialogRequest r;
  r.filter = AllFiles() + QString::fromUtf8(k->filters);
  r.filterIndex = k->filterIndex;
  const QString remembered = Q(s.gLastAddFolders[size_t(k->slot)]);
  // A remembered entry is a folder followed by the pattern. The first time, the dialog starts in
  // the work folder instead.
  r.fileName = remembered.isEmpty() ? Q(s.gWorkFolder) + u'/' + QString::fromUtf8(k->pattern) : remembered;
  const auto chosen = Services().openFile(r, this);
  if (!chosen) return;
  const qsizetype slash = chosen->lastIndexOf(u'/');
  s.gLastAddFolders[size_t(k->slot)] = (chosen->left(slash + 1) + QString::fromUtf8(k->pattern)).toStdString();
  AddSceneEntry(HScroll1->value(), code, ToSjis(*chosen));
  RefreshCurrentScene();
  bFlgChange = true;
}

void Form2::addFont() {
  const auto face = Services().chooseFont(this);
  if (!face) return;
  AddSceneEntry(HScroll1->value(), kCodeFont, ToSjis(*face));
  RefreshCurrentScene();
  bFlgChange = true;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void Form2::changeFile(int line) {
  const int row = rowOfLine(line);
  if (row < 0) return;
  auto& s = State();
  const int32_t code = s.gSceneRows[size_t(row)].code;
  std::string value;
  if (code == kCodeFont) {
    // A font line offers the font dialog: a face name, not a path, belongs there.
    const auto face = Services().chooseFont(this);
    if (!face) return;
    value = ToSjis(*face);
  } else {
    // Both picture kinds use the same dialog settings. Only the value is replaced later, so a 3DT
    // row stays a 3DT row.
    const AddKind* k = KindOf(code == kCode3dt ? kCodeBmp : code);
    if (!k) return;
    FileDialogRequest r;
    r.filter = AllFiles() + QString::fromUtf8(k->filters);
    r.filterIndex = k->filterIndex;
    r.fileName = Q(s.gWorkFolder) + u'/' + QString::fromUtf8(k->pattern);
    const auto chosen = Services().openFile(r, this);
    if (!chosen) return;
    // Stored relative to the work folder. A file from elsewhere is refused before the row is
    // touched, so the old value remains.
    const auto stored = StoredFileValue(ToSjis(*chosen));
    if (!stored) {
      Message(QStringLiteral("作業フォルダ外のファイルは追加できません。"), host::MB_ICONINFORMATION);
      return;
    }
    value = *stored;
  }
  s.gSceneRows[size_t(row)].value = value;
  RefreshCurrentScene();
  selectLine(line);
  bFlgChange = true;
}
VELK_GCC12_STRING_WARNING_ON

void Form2::removeLine() {
  const int line = List1->currentRow();
  DeleteSceneEntry(HScroll1->value(), line);
  RefreshCurrentScene();
  // Rebuilding the list drops the selection. The same line number now belongs to the entry that
  // followed the deleted one; after deleting the last line nothing is selected.
  if (line >= 0 && line < List1->count()) selectLine(line);
  List1->setFocus();
  bFlgChange = true;
}

void Form2::moveLine(bool up) {
  const int line = List1->currentRow();
  if (line < 0 || (up && line == 0)) return;
  auto& rows = State().gSceneRows;
  const int i = rowOfLine(line);
  if (i >= 0) {
    const int32_t scene = rows[size_t(i)].scene, code = rows[size_t(i)].code;
    int j = -1;
    if (up) {
      // Looks for the nearest earlier row of the same scene whose code differs by less than 50, so
      // entries with codes further apart do not change places. If there is none, j stays -1 and
      // nothing moves.
      for (int k = i - 1; k >= 0 && j < 0; --k)
        if (rows[size_t(k)].scene == scene && std::abs(rows[size_t(k)].code - code) < 50) j = k;
    } else {
      for (int k = i + 1; k < int(rows.size()) && j < 0; ++k)
        if (rows[size_t(k)].scene == scene && std::abs(rows[size_t(k)].code - code) < 50) j = k;
    }
    if (j >= 0) {
      // Only code and value trade places. The scene is the same for both rows, and the refresh
      // assigns the list positions anew.
      std::swap(rows[size_t(i)].code, rows[size_t(j)].code);
      std::swap(rows[size_t(i)].value, rows[size_t(j)].value);
      RefreshCurrentScene();
      selectLine(up ? line - 1 : line + 1);
      bFlgChange = true;
    }
  }
  List1->setFocus();
}

void Form2::togglePictureKind() {
  const int line = List1->currentRow();
  const int row = rowOfLine(line);
  if (row < 0) return;
  auto& r = State().gSceneRows[size_t(row)];
  if (r.code == kCodeBmp || r.code == kCode3dt) {
    // Only the code changes; the file stays. Both kinds are listed together in table order, so the
    // entry keeps its line and can be selected again below.
    r.code = r.code == kCodeBmp ? kCode3dt : kCodeBmp;
    bFlgChange = true;
  }
  RefreshCurrentScene();
  selectLine(line);
  List1->setFocus();
}

void Form2::copyScene() {
  const int32_t source = NumberOf(Label3->text());
  const int32_t shown = HScroll1->value();
  // Without this return the scene's own rows would be deleted below before they could be copied.
  if (source == shown) return;
  // Going from the last line to the first keeps the remaining line numbers valid without a refresh
  // between deletions.
  for (int line = List1->count() - 1; line >= 0; --line) DeleteSceneEntry(shown, line);
  RefreshCurrentScene();
  // The source rows are copied out first, because AddSceneEntry works on the same table the loop
  // would be walking. A source without rows leaves the shown scene empty; scene names are not
  // copied.
  std::vector<SceneRow> from;
  for (const auto& r : State().gSceneRows)
    if (r.scene == source && r.code != kCodeFree) from.push_back(r);
  for (const auto& r : from) {
    AddSceneEntry(shown, r.code, r.value);
    RefreshCurrentScene();
  }
  bFlgChange = true;
}

// Moves the controls' contents into the scene 0 rows, the globals and the name list. The file
// writer takes its data from the table, so an edit that skipped this step would not reach the
// file.
void Form2::StoreGameSettings() {
  auto& s = State();
  const std::pair<int32_t, std::string> values[] = {
      {kCodeGameTitle, ToSjis(Text1->text())},
      {kCodeScreenWidth, ToSjis(Text2->text())},
      {kCodeScreenHeight, ToSjis(Text3->text())},
      {kCodeStartMode, std::to_string(Combo2->currentIndex())},
      {kCodeFullColour, Check2->isChecked() ? "1" : "0"},
      {kCodeAngleSteps, Check3->isChecked() ? "4096" : "256"},
      {kCode3dOnly, Check4->isChecked() ? "1" : "0"},
  };
  for (auto& r : s.gSceneRows) {
    if (r.scene != 0) continue;
    for (const auto& [code, value] : values)
      if (r.code == code) r.value = value;
  }
  // Settings that had no row yet get one, so that a new project's file holds all of them after the
  // first save.
  for (const auto& [code, value] : values) {
    bool has = false;
    for (const auto& r : s.gSceneRows) has = has || (r.scene == 0 && r.code == code);
    if (!has) AddSceneEntry(0, code, value);
  }
  s.gGameTitle = ToSjis(Text1->text());
  s.gScreenWidth = NumberOf(Text2->text());
  s.gScreenHeight = NumberOf(Text3->text());
  s.gAngleRes = Check3->isChecked() ? 4096 : 256;
  setComboEntry(nPrevIndex, Combo1->currentText());
  Combo1->setEditText(strPrevComment);
  onComboChange(strPrevComment);
}

// Rebuilds the store from the box, with entry i as the name of scene i + 1. Blank entries are
// kept, since dropping one would shift the names after it.
void Form2::syncNamesToStore() {
  auto& names = SceneNames();
  names.clear();
  for (int i = 0; i < Combo1->count(); ++i) names.push_back(ToSjis(Combo1->itemText(i)));
}

bool Form2::writeSceneFiles() {
  const std::string file = strStageFileName.toStdString();
  std::string error;
  // The previous file is kept as ".bak". If that copy fails, the save stops before the existing
  // scene file is touched. A first save has nothing to back up.
  if (IsRegularFile(file) && !CopyFileReplace(file, file + ".bak", &error)) return SceneSaveFailed(file + ".bak", error);
  if (!SaveSceneDefinition(file, &error)) return SceneSaveFailed(file, error);
  // A scene file that does not read back whole was not written either.
  if (fileaccess::GetStageInfoNum(file) != int32_t(State().gSceneRows.size()) - 1)
    return SceneSaveFailed(file, "書き込んだ内容を読み戻せませんでした");
  // The names go to the store only once the scene file has been written and read back.
  syncNamesToStore();
  // The name list's own box names it and says why.
  return SaveSceneNameList(file, Combo1->count());
}

bool Form2::save() {
  StoreGameSettings();
  // After a failure bFlgChange stays as it was, so edits still count as unsaved and closing asks
  // again.
  if (!writeSceneFiles()) return false;
  bFlgChange = false;
  return true;
}

void Form2::ok() {
  // Needed before closing, because queryUnload writes the files without collecting the controls'
  // values itself.
  StoreGameSettings();
  closeByCode();
}

bool Form2::formKeyDown(int keyCode, int) {
  if (keyCode == kKeyF1) {
    Services().openHelp(Q(State().gAppFolder) + QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_2.html#i4-2"));
    return true;
  }
  return false;
}

bool Form2::queryUnload(bool byUser) {
  if (byUser) return true;
  const auto& s = State();
  // nPrevIndex is the shown scene's entry. The range check gives an empty name when there is no
  // such entry.
  const QString name = nPrevIndex >= 0 && nPrevIndex < Combo1->count() ? Combo1->itemText(nPrevIndex) : QString();
  if (toolBar_) toolBar_->setWindowTitle(name + QStringLiteral(" #") + QString::number(s.gNowScene) + QStringLiteral(" - VelkE"));
  if (!bFlgChange) return true;
  const int answer = Message(QStringLiteral("変更があります。保存しますか？"), host::MB_YESNOCANCEL | host::MB_ICONQUESTION);
  // Cancel keeps the chooser open. Answering No goes on without writing.
  if (answer == host::IDCANCEL) return false;
  if (answer == host::IDYES) {
    bFlgChange = false;
    writeSceneFiles();
  }
  return true;
}

void Form2::unloaded(bool byUser) {
  if (byUser) {
    // The close box ends the editor without question and without saving.
    Services().endProgram();
    return;
  }
  if (toolBar_) toolBar_->show();
  // Reads the table back from the file, so after a No the unsaved row changes are dropped and the
  // editor continues with what is on disk. The name is empty until PrepareSceneFile has succeeded.
  if (!strStageFileName.isEmpty()) LoadSceneDefinition(strStageFileName.toStdString());
}

}  // namespace editor::app
