#include "editor/app/release_form.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

#include "editor/app/main_toolbar.h"
#include "editor/app/work_folder_chooser.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/release_builder.h"
#include "host/core/paths.h"

namespace editor::app {

using namespace editor::kit;

ReleaseFrm::ReleaseFrm(QWidget* parent) : VbForm(QStringLiteral("ReleaseFrm"), parent) {
  // A fixed dialog: no minimise or maximise button, no task bar entry.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("公開用のフォルダを選択（作成）してください。"));

  MakeFolderPicker(this, Drive1, Dir1);
  Check1 = new QCheckBox(QStringLiteral("暗号化"), this);
  Check1->setObjectName("Check1");
  Check1->setToolTip(QStringLiteral("PNG、TXT、WAVファイルの中身を見えない(再生できない)状態にします。"));
  Check1->setChecked(true);
  Command1 = new QPushButton(QStringLiteral("Release"), this);
  Command1->setObjectName("Command1");
  Command1->setToolTip(QStringLiteral("公開用データを指定されたフォルダにコピーします"));
  QFont bold = Command1->font();
  bold.setBold(true);
  Command1->setFont(bold);
  Command1->setEnabled(false);
  Command3 = new QPushButton(QStringLiteral("削除"), this);
  Command3->setObjectName("Command3");
  Command3->setToolTip(QStringLiteral("指定フォルダの関連ファイルを削除します"));
  Command3->setEnabled(false);
  Text1 = new VbTextBox(this);
  Text1->setObjectName("Text1");
  Command2 = new QPushButton(QStringLiteral("作成"), this);
  Command2->setObjectName("Command2");
  Command2->setEnabled(false);
  Command2->setDefault(true);  // Enter outside the other buttons creates the folder

  auto* grid = new QGridLayout(this);
  grid->addWidget(Drive1, 0, 0, 1, 3);
  grid->addWidget(Dir1, 1, 0, 1, 3);
  grid->addWidget(Text1, 2, 0, 1, 2);
  grid->addWidget(Command2, 2, 2);
  grid->addWidget(Check1, 3, 0);
  grid->addWidget(Command3, 3, 1);
  grid->addWidget(Command1, 3, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  Text1->setText(NewFolderPlaceholder());
  connect(Drive1, &QComboBox::activated, this, &ReleaseFrm::onDriveChanged);
  connect(Dir1, &DirListBox::changed, this, &ReleaseFrm::onDirChanged);
  connect(Text1, &QLineEdit::textChanged, this, &ReleaseFrm::onNameChanged);
  connect(Text1, &VbTextBox::gotFocus, this, [this] { Text1->selectAll(); });
  connect(Command2, &QPushButton::clicked, this, &ReleaseFrm::onCreate);
  connect(Command1, &QPushButton::clicked, this, &ReleaseFrm::onRelease);
  connect(Command3, &QPushButton::clicked, this, &ReleaseFrm::onDelete);
}

void ReleaseFrm::load() {
  Command1->setEnabled(false);
  Command3->setEnabled(false);
  Drive1->setCurrentIndex(0);
  const QString work = QString::fromStdString(State().gWorkFolder);
  if (!Dir1->setPath(work)) Dir1->setPath(QString::fromStdString(host::CurrentFolder()));
  output_ = WithoutTrailingSeparator(Dir1->path());
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void ReleaseFrm::onDriveChanged() {
  // The drive's current folder; a drive that cannot be read leaves the list.
  Dir1->setPath(QString::fromStdString(host::CurrentFolder()));
}

void ReleaseFrm::onDirChanged() {
  output_ = WithoutTrailingSeparator(Dir1->path());
  updateActions();
  // A name that was free may exist in the new folder.
  onNameChanged();
}

void ReleaseFrm::updateActions() {
  const bool usable = IsUsableReleaseFolder(output_.toStdString());
  Command1->setEnabled(usable);
  Command3->setEnabled(usable);
}

void ReleaseFrm::onNameChanged() {
  Command2->setEnabled(CanCreateReleaseSubfolder(output_.toStdString(), ToSjis(Text1->text())));
}

void ReleaseFrm::onCreate() {
  const std::string made = CreateReleaseSubfolder(output_.toStdString(), ToSjis(Text1->text()));
  if (made.empty()) return;
  if (!Dir1->setPath(QString::fromStdString(made))) return;
  Dir1->refresh();
  Text1->setText(QString());
}

void ReleaseFrm::onRelease() {
  if (!Command1->isEnabled()) return;
  // The builder checks the folder again as it is now (it may have been
  // renamed or replaced by a link since it was chosen) and refuses it with a
  // message; the buttons then follow what it has become.
  if (BuildRelease(output_.toStdString(), Check1->isChecked()))
    closeByCode();
  else
    updateActions();
}

void ReleaseFrm::onDelete() {
  if (!Command3->isEnabled()) return;
  // A delete that did not remove everything has named, in its box over this
  // window, what is left; the window stays open on the folder as it is now
  // (a folder renamed meanwhile shows in the list under its new name).
  if (!DeleteRelease(output_.toStdString())) Dir1->refresh();
  updateActions();
}

void RegisterReleaseWindow() {
  WindowOpeners()["ReleaseFrm"] = [](QWidget* owner) -> VbForm* {
    // Loaded afresh at every opening (the option starts ticked); the tool bar
    // makes it modal and shows it.
    auto* w = new ReleaseFrm(owner ? owner->window() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->load();
    return w;
  };
}

namespace {
const bool kRegistered = (RegisterReleaseWindow(), true);
}  // namespace

}  // namespace editor::app

// Named by the editor's link line so that this object, and the registration
// above with it, is taken from the library.
extern "C" void velk_register_release_window() { editor::app::RegisterReleaseWindow(); }
