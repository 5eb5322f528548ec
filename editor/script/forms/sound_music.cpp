/*
 * Lists the current scene's sounds and music, plays the chosen entry and reports a chosen sound by
 * number. load() fills the combo from the scene rows; each later change of selection closes the
 * previous entry, turns the caption back into a path and opens it in MediaControl. MediaControl
 * holds the player, and the sound device too if it had to open it. However the window ends,
 * playback is closed before finished() is emitted.
 */
#include "editor/script/forms/sound_music.h"

#include <QHBoxLayout>
#include <QUrl>

#include "editor/kit/services.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/msgbox.h"
#include "host/core/results.h"
#include "host/core/paths.h"

namespace editor::script {
namespace {

constexpr int Px(int twips) { return twips / 15; }

// Without a NUL, find() gives npos and substr() keeps the whole value.
std::string CutAtNulText(const std::string& v) { return v.substr(0, v.find('\0')); }

}  // namespace

// Entry 0 is blank, and each tag counts from 0 on its own. Rows with codes 200, 300, 200 give the
// blank, SND 0, SND 1, AUD 0. Sounds directly follow the blank, so a sound's number is its combo
// index minus 1, which Command2_Click relies on.
std::vector<std::string> SoundCheckEntries(const EditorState& s, bool soundOnly) {
  std::vector<std::string> out{std::string()};
  auto add = [&](int32_t code, const char* tag) {
    int n = 0;
    for (const auto& r : s.gSceneRows)
      if (r.scene == s.gNowScene && r.code == code)
        out.push_back(std::string(tag) + "( " + std::to_string(n++) + " ): " + CutAtNulText(r.value));
  };
  add(200, "SND");
  if (!soundOnly) add(300, "AUD");
  return out;
}

// Undoes the caption built by SoundCheckEntries: the path starts four characters after the first "
// ): ", which is always the tag's own. The blank entry has no such mark and yields an empty path.
std::string SoundEntryPath(const EditorState& s, const std::string& entry) {
  const size_t at = entry.find(" ): ");
  if (at == std::string::npos) return std::string();
  const std::string rel = TrimBlanks(entry.substr(at + 4));
  if (rel.empty()) return std::string();
  // The stored value begins ".\"; the host resolves it inside the work folder.
  return host::ResolvePath(s.gWorkFolder, rel);
}

// ------------------------------------------------------------ the player

MediaControl::MediaControl(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons stay disabled until Command("Open") succeeds.
    b->setEnabled(false);
    row->addWidget(b);
    return b;
  };
  PlayButton = button("PlayButton", QStringLiteral("▶"));
  PauseButton = button("PauseButton", QStringLiteral("❚❚"));
  StopButton = button("StopButton", QStringLiteral("■"));
  connect(PlayButton, &QPushButton::clicked, this, [this] { Play(); });
  connect(PauseButton, &QPushButton::clicked, this, [this] { Pause(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { Stop(); });
}

MediaControl::~MediaControl() { closeDevice(); }

// Takes "Open" and "Close"; anything else returns false and leaves the buttons alone. The command
// is recorded before it runs, so LastCommand() tells what was last asked, not whether it worked.
// Opening closes any earlier entry first.
bool MediaControl::Command(const QString& command) {
  last_ = command;
  if (command == QLatin1String("Open")) {
    closeDevice();
    open_ = openDevice();
  } else if (command == QLatin1String("Close")) {
    closeDevice();
  } else {
    return false;
  }
  for (QPushButton* b : {PlayButton, PauseButton, StopButton}) b->setEnabled(open_);
  return command != QLatin1String("Open") || open_;
}

bool MediaControl::openDevice() {
  const std::string path = FileName.toStdString();
  if (path.empty()) return false;
  // Music entries open as sequences. The host's player plays a MIDI file
  // through the sequencer's synthesizer and font, and every other music file
  // as the runtime's music slots do, so the check sounds as the game will.
  if (DeviceType != QLatin1String("WaveAudio") && DeviceType != QLatin1String("Sequencer")) return false;
  player_ = host::MediaPlayer::Open(path);
  if (!player_) return false;
  // The sound device is the editor's only while an entry is open.
  if (!host::AudioIsOpen()) ownsDevice_ = host::AudioOpen() == host::DS_OK;
  return true;
}

// Can be repeated or called with nothing open. The player is released before the device is closed.
void MediaControl::closeDevice() {
  player_.reset();
  if (ownsDevice_) host::AudioClose();
  ownsDevice_ = false;
  open_ = false;
}

void MediaControl::Play() {
  if (player_) player_->Run();
}

void MediaControl::Pause() {
  if (player_) player_->Pause();
}

void MediaControl::Stop() {
  if (player_) {
    player_->Stop();
    // Rewinds as well, which Pause() does not.
    player_->SetPosition(0);
  }
}

// ------------------------------------------------------------ the dialog

SoundMusic::SoundMusic(EditorState& state, QWidget* parent)
    : kit::VbForm("SoundMusic", parent), s_(state) {
  setWindowTitle(QStringLiteral("Soundチェック"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(Px(4695), Px(990));
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setGeometry(Px(120), Px(120), Px(4455), Px(300));
  MMControl1 = new MediaControl(this);
  MMControl1->setObjectName("MMControl1");
  MMControl1->setGeometry(Px(120), Px(480), Px(1200), Px(375));
  Command1 = new QPushButton(QStringLiteral("▶"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(Px(1560), Px(480), Px(375), Px(375));
  Command1->setToolTip(QStringLiteral("外部プレイヤーで再生"));
  Command1->setEnabled(false);
  Command2 = new QPushButton(QStringLiteral("OK"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(Px(3840), Px(480), Px(735), Px(375));
  Command2->setDefault(true);
  // The signal also fires for changes made by code, so filling_ silences it while load() rebuilds
  // the list.
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Combo1_Click();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

SoundMusic::~SoundMusic() {
  // The child widgets are destroyed only after this class's own members, so a late signal from one
  // must no longer reach these handlers.
  for (QObject* c : findChildren<QObject*>()) QObject::disconnect(c, nullptr, this, nullptr);
}

void SoundMusic::load() {
  filling_ = true;
  Combo1->clear();
  for (const auto& e : SoundCheckEntries(s_, SelectOnlySound)) Combo1->addItem(kit::FromSjis(e));
  // Adding the first item to an empty combo makes it current, so the selection is cleared again.
  Combo1->setCurrentIndex(-1);
  // Released before the preselection below, so that a preset entry is opened through Combo1_Click.
  filling_ = false;
  if (SelectOnlySound) {
    if (SelectSoundID >= 0 && SelectSoundID < Combo1->count()) Combo1->setCurrentIndex(SelectSoundID);
    // Stays -2 unless OK is pressed, so closing the window any other way reports no choice.
    SelectSoundID = -2;
  }
}

void SoundMusic::Combo1_Click() {
  const QString entry = Combo1->currentText();
  Command1->setEnabled(!entry.trimmed().isEmpty());
  Combo1->setToolTip(entry);
  if (MMControl1->LastCommand() == QLatin1String("Open")) MMControl1->Command("Close");
  const QString head = entry.left(3);
  // Both properties must be set before "Open", which reads them. The blank entry leaves them
  // empty, so the open fails and the play buttons are disabled.
  MMControl1->DeviceType = head == QLatin1String("SND")   ? QStringLiteral("WaveAudio")
                           : head == QLatin1String("AUD") ? QStringLiteral("Sequencer")
                                                          : QString();
  MMControl1->FileName = QString::fromStdString(SoundEntryPath(s_, kit::ToSjis(entry)));
  MMControl1->Command("Open");
}

void SoundMusic::Command1_Click() {
  // Works from the combo's text alone, so it does not depend on MMControl1 having opened the
  // entry.
  const std::string path = SoundEntryPath(s_, kit::ToSjis(Combo1->currentText()));
  // The file goes to the desktop's opener as one argument, never through a shell.
  const bool ok = !path.empty() &&
                  kit::Services().startProgram(QStringLiteral("xdg-open"), {QString::fromStdString(path)},
                                               QString::fromStdString(s_.gWorkFolder));
  if (!ok) kit::Message(QStringLiteral("再生に失敗しました。"), host::MB_OK | host::MB_ICONEXCLAMATION);
}

void SoundMusic::Command2_Click() {
  const int at = Combo1->currentIndex();
  // No selection gives -2, the blank entry -1 and SND( 0 ), at index 1, gives 0. It is set before
  // closing because callers read it on finished().
  SelectSoundID = at < 0 ? -2 : at - 1;
  closeByCode();
}

void SoundMusic::unloaded(bool) {
  // Closes first, so the player is already gone when a receiver of finished() runs.
  MMControl1->Command("Close");
  emit finished();
}

void SoundMusic::discarded() {
  MMControl1->Command("Close");
  emit finished();
}

}  // namespace editor::script
