// The sound check dialog: the scene's sound effects (and, in full mode, its
// music) in one list; the chosen entry opens in a small player with its own
// buttons, or in the desktop's program for its type. The particle editor
// uses it in sound-only mode to pick a sound ID.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/kit/forms_kit.h"
#include "editor/shell/editor_state.h"

namespace host {
class MediaPlayer;
}

namespace editor::script {

// The dialog's list: the empty entry, "SND( n ): value" per sound row of the
// scene, then in full mode "AUD( n ): value" per music row.
std::vector<std::string> SoundCheckEntries(const EditorState& state, bool soundOnly);
// Host path of an entry's file: the work folder and the text after its
// first " ): ", trimmed, without the leading "."; empty for the empty entry.
std::string SoundEntryPath(const EditorState& state, const std::string& entry);

// The media player control: a device type and a file name are set, then
// "Open" and "Close" are sent; its buttons play, pause and stop.
class MediaControl : public QWidget {
  Q_OBJECT
 public:
  explicit MediaControl(QWidget* parent = nullptr);
  ~MediaControl() override;

  QString DeviceType;  // "WaveAudio", "Sequencer" or empty
  QString FileName;    // host path
  // Sends a command: "Open" or "Close"; false when it failed (nothing is
  // reported).
  bool Command(const QString& command);
  QString LastCommand() const { return last_; }
  bool IsOpen() const { return open_; }

  void Play();
  void Pause();
  void Stop();

  QPushButton *PlayButton, *PauseButton, *StopButton;

 private:
  bool openDevice();
  void closeDevice();
  QString last_;
  bool open_ = false;
  bool ownsDevice_ = false;  // the sound device was opened for the entry
  std::unique_ptr<host::MediaPlayer> player_;
};

class SoundMusic : public kit::VbForm {
  Q_OBJECT
 public:
  explicit SoundMusic(EditorState& state = State(), QWidget* parent = nullptr);
  ~SoundMusic() override;

  // Public variables: set before load, read after closing.
  bool SelectOnlySound = false;
  int32_t SelectSoundID = 0;

  void load();
  void Combo1_Click();
  void Command1_Click();  // play with the desktop's program
  void Command2_Click();  // OK

  QComboBox* Combo1;
  MediaControl* MMControl1;
  QPushButton* Command1;
  QPushButton* Command2;

 signals:
  // The dialog has closed, whichever way; the public variables hold the
  // result.
  void finished();

 protected:
  void unloaded(bool byUser) override;
  void discarded() override;

 private:
  EditorState& s_;
  bool filling_ = false;
};

}  // namespace editor::script
