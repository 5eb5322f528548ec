/*
 * Lets the user pick, create or drop a folder, then makes it the work folder and the current
 * folder. The folder list is the source of the choice: its changed signal runs onDirChanged, which
 * copies the path to selected_ and renews the state of both buttons. Creating a folder and OK then
 * work from selected_, not from the list. open must run after construction, since it loads the
 * settings and sets the first folder. A close by OK leads on to the scene chooser, while a close
 * by the user ends the program.
 */
#include "editor/app/work_folder_chooser.h"

#include <QGridLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "editor/kit/services.h"
#include "editor/shell/editor_settings.h"
#include "editor/shell/editor_state.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"

namespace editor::app {

using namespace editor::kit;

QString NewFolderPlaceholder() { return QStringLiteral("ここに作成するフォルダを入力します"); }

// Separators are refused, so a valid name is one level deep: "abc" passes and "a/b" fails. Blanks
// at the ends are ignored here, so callers trim the text before they build a path from it.
bool IsValidFolderName(const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty() || t == "." || t == "..") return false;
  for (QChar c : t)
    if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) return false;
  return true;
}

namespace {

// The long form of a name: the canonical path when it exists, else the name.
QString LongForm(const QString& name) {
  const QString c = QString::fromStdString(host::RealPath(name.toStdString()));
  return c.isEmpty() ? name : c;
}

// `name` inside the folder `folder`.
QString InFolder(const QString& folder, const QString& name) {
  // The root already ends in a slash, so "/" and "abc" give "/abc", not "//abc".
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString CurrentFolderPath() { return WithoutTrailingSeparator(QString::fromStdString(host::CurrentFolder())); }

}  // namespace

// The new widgets are handed back through the reference parameters. They are Qt children of the
// form and are deleted with it; layout and signal connections are left to the caller.
void MakeFolderPicker(QWidget* form, QComboBox*& drive, DirListBox*& dir) {
  drive = new QComboBox(form);
  drive->setObjectName("Drive1");
  drive->addItem(QStringLiteral("/"));
  dir = new DirListBox(form);
  dir->setObjectName("Dir1");
  dir->setMinimumSize(320, 240);
}

// Repeated separators all go, so "/a//" becomes "/a"; the length test stops the loop at a lone
// "/".
QString WithoutTrailingSeparator(QString p) {
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p;
}

Form3::Form3(kit::ToolBarForm* toolBar, const QString& commandLine)
    : VbForm(QStringLiteral("Form3")), toolBar_(toolBar), commandLine_(commandLine) {
  setWindowTitle(QStringLiteral("VelkE - 作業フォルダを指定してください。"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setKeyPreview(true);

  MakeFolderPicker(this, Drive1, Dir1);
  Command1 = new QPushButton(QStringLiteral("ＯＫ"), this);
  Command1->setObjectName("Command1");
  Command1->setToolTip(QStringLiteral("このフォルダでゲーム製作を開始します。"));
  Command1->setEnabled(false);
  Text1 = new VbTextBox(this);
  Text1->setObjectName("Text1");
  Command2 = new QPushButton(QStringLiteral("作成"), this);
  Command2->setObjectName("Command2");
  Command2->setEnabled(false);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Picture1 = new QLabel(this);
  Picture1->setObjectName("Picture1");
  Picture1->setPixmap(style()->standardPixmap(QStyle::SP_DirHomeIcon));

  auto* grid = new QGridLayout(this);
  grid->addWidget(Picture1, 0, 0);
  grid->addWidget(Label1, 0, 1, 1, 2);
  grid->addWidget(Drive1, 1, 0, 1, 3);
  grid->addWidget(Dir1, 2, 0, 1, 3);
  grid->addWidget(Text1, 3, 0, 1, 2);
  grid->addWidget(Command2, 3, 2);
  grid->addWidget(Command1, 4, 2);
  // The layout keeps the window at its size hint, so the user cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // Set before textChanged is connected, so the placeholder does not run onNewFolderRule while the
  // form is still being built.
  Text1->setText(NewFolderPlaceholder());
  connect(Dir1, &DirListBox::changed, this, &Form3::onDirChanged);
  connect(Dir1, &DirListBox::filesDropped, this, [this](const QStringList& paths) {
    if (!paths.isEmpty()) applyDroppedName(paths.front());
  });
  connect(Drive1, &QComboBox::activated, this, &Form3::onDriveChanged);
  connect(Text1, &QLineEdit::textChanged, this, &Form3::onNewFolderRule);
  connect(Text1, &VbTextBox::gotFocus, this, [this] { Text1->selectAll(); });
  // Return follows the state of the create button, so it cannot get past the name rule.
  connect(Text1, &QLineEdit::returnPressed, this, [this] {
    if (Command2->isEnabled()) onCreate();
  });
  connect(Command2, &QPushButton::clicked, this, &Form3::onCreate);
  connect(Command1, &QPushButton::clicked, this, &Form3::onOk);
}

int16_t Form3::ToolBarHeightTwips() const {
  if (!toolBar_) return 0;
  // Before the tool bar is first shown its layout has not given it its fixed
  // size yet (a new widget reports 640 x 480); settle the layout first.
  toolBar_->ensurePolished();
  if (QLayout* l = toolBar_->layout()) l->activate();
  // Counts 15 twips to a pixel: 60 pixels give 900. From 2185 pixels on the product would exceed
  // int16_t, so it stops at 32767.
  return int16_t(std::clamp(toolBar_->frameGeometry().height() * 15, 0, 32767));
}

void Form3::open() {
  if (toolBar_) toolBar_->hide();
  Label1->setText(QStringLiteral("VelkE(Velk-GameEngine)\n\nVelk-Editor\n        Version 2. 8. 5"));
  // Must come before gWorkFolder is read below, because the remembered folder is one of the
  // settings.
  LoadEditorSettings(ToolBarHeightTwips());
  selected_ = CurrentFolderPath();
  const auto& s = State();
  bool placed = false;
  if (!s.gWorkFolder.empty()) {
    // A remembered folder that is gone leaves the list where it was.
    placed = Dir1->setPath(QString::fromStdString(s.gWorkFolder));
  } else {
    const QString home = QString::fromStdString(host::HomeFolder());
    placed = !home.isEmpty() && Dir1->setPath(home);
  }
  if (!placed && Dir1->path().isEmpty()) Dir1->setPath(CurrentFolderPath());
  // Called directly so that selected_ and the buttons are right even if setting the path gave no
  // change signal.
  onDirChanged();
  // Applied after the remembered folder, so a name on the command line wins. The quotes go first,
  // so a line of nothing but quotes counts as empty and brings no warning.
  QString line = commandLine_;
  line.remove(u'"');
  if (!line.isEmpty()) applyDroppedName(line);
  // Centred on the screen.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
}

bool Form3::selectFolder(const QString& folder) { return Dir1->setPath(folder); }

// A file selects the folder that holds it: "/a/b.txt" gives "/a", and "/b.txt" gives "/" because
// its only slash is at position 0. A name that is neither file nor folder brings a warning and
// leaves the selection as it was.
void Form3::applyDroppedName(QString name) {
  name.remove(u'"');
  if (name.isEmpty()) return;
  name = LongForm(name);
  const std::string path = name.toStdString();
  if (host::IsRegularFile(path)) {
    const QString full = QString::fromStdString(host::AbsolutePath(path));
    const qsizetype slash = full.lastIndexOf(u'/');
    selectFolder(slash > 0 ? full.left(slash) : QStringLiteral("/"));
  } else if (host::IsFolder(path)) {
    selectFolder(QString::fromStdString(host::AbsolutePath(path)));
  } else {
    Message(QStringLiteral("指定されたファイル又はフォルダは無効です。"), host::MB_ICONWARNING);
  }
}

void Form3::onDirChanged() {
  selected_ = WithoutTrailingSeparator(Dir1->path());
  // The editor's own folder cannot be a work folder.
  Command1->setEnabled(!host::StoredPathExists(selected_.toStdString(), "VelkEditor"));
  // Whether the typed name is free depends on the folder, so the rule runs again for the same
  // text.
  onNewFolderRule();
}

void Form3::onDriveChanged() {
  if (!Dir1->setPath(Drive1->currentText()))
    Message(QStringLiteral("ドライブを開けません。"), host::MB_ICONWARNING);
}

void Form3::onNewFolderRule() {
  const QString t = Text1->text().trimmed();
  // The placeholder would pass as a folder name, so it needs its own test.
  if (t == NewFolderPlaceholder() || t.isEmpty()) {
    Command2->setEnabled(false);
    return;
  }
  if (!IsValidFolderName(t)) {
    Message(QStringLiteral("指定されたフォルダ名は無効です。"), host::MB_ICONWARNING);
    Command2->setEnabled(false);
    // Clearing the text emits textChanged and enters this method again; that inner call sees an
    // empty text and returns at the first test.
    Text1->setText(QString());
    return;
  }
  Command2->setEnabled(!host::PathExists(InFolder(selected_, t).toStdString()));
}

// Tests the name and the path again, since the disk may have changed after the button was enabled.
// On success the list moves into the new folder; on failure the typed name stays in the box.
void Form3::onCreate() {
  const QString t = Text1->text().trimmed();
  if (!IsValidFolderName(t)) return;
  const QString folder = InFolder(selected_, t);
  if (host::PathExists(folder.toStdString()) || !host::MakeFolder(folder.toStdString())) return;
  if (!Dir1->setPath(folder)) return;
  Dir1->refresh();
  Text1->setText(QString());
}

// The folder is stored and made current before the close, because closing runs unloaded, which
// opens the scene chooser.
void Form3::onOk() {
  State().gWorkFolder = selected_.toStdString();
  host::SetCurrentFolder(selected_.toStdString());
  if (toolBar_) toolBar_->setWorkFolderText(selected_);
  closeByCode();
}

bool Form3::formKeyDown(int keyCode, int) {
  if (keyCode == kKeyF1) {
    Services().openHelp(QString::fromStdString(State().gAppFolder) +
                        QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_1.html#i4-1"));
    return true;
  }
  return false;
}

bool Form3::queryUnload(bool) { return true; }

void Form3::unloaded(bool byUser) {
  if (byUser) {
    // The close box ends the editor: nothing is unloaded or written.
    Services().endProgram();
    return;
  }
  if (toolBar_) toolBar_->showSceneChooser();
}

}  // namespace editor::app
