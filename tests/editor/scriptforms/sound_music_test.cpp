/*
 * Checks the sound dialog, which lists the files of the current scene, plays the chosen one
 * through its player control and leaves the result in SelectSoundID. SelectOnlySound decides
 * whether it offers just sounds, as a picker, or sounds followed by music. The fixture points the
 * work folder at a temporary directory and fills the scene table. Tests that listen switch on the
 * manual mixer, draw samples with Mix and measure their peak, so they need no waiting and no real
 * sound device.
 */
#include "editor/script/forms/sound_music.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "editor/script/forms/event_script_data.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/editor/kit/window_test_support.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/audio/wma_writer/wma_writer.h"
#include "tests/support/fixtures.h"
#include "tests/support/music/music_files.h"

namespace {

using editor::script::SoundMusic;

// A short mono 16-bit WAV file.
QByteArray TinyWav() {
  // 800 zero bytes are 400 silent 16-bit samples, a twentieth of a second at 8000 Hz.
  QByteArray data(800, '\0');
  auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size counts what follows its own field: 36 header bytes plus 800 of data. The byte
  // rate is 8000 samples of 2 bytes, 16000.
  return "RIFF" + le32(36 + uint32_t(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
         le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(uint32_t(data.size())) + data;
}

class SoundCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.gWorkFolder = work.path().toStdString();
    s.gNowScene = 1;
    // Rows of kind 200 are listed as sounds and 300 as music. The row of scene 2 must not appear,
    // and the last name carries zero bytes at its end that must not reach the list.
    s.gSceneRows = {editor::SceneRow{},
                    {1, 200, ".\\se\\a.wav"},
                    {1, 300, ".\\bgm\\m.mid"},
                    {2, 200, ".\\se\\other.wav"},
                    {1, 200, std::string(".\\se\\b.wav\0\0", 13)}};
    QDir(work.path()).mkpath("se");
    // Of the files named in the table a.wav alone is written; the missing b.wav serves the test of
    // a file that cannot be opened.
    QFile f(work.filePath("se/a.wav"));
    f.open(QIODevice::WriteOnly);
    f.write(TinyWav());
  }
  void TearDown() override { editor::kit::SetServices(nullptr); }

  QStringList Entries(const SoundMusic& d) {
    QStringList out;
    for (int k = 0; k < d.Combo1->count(); ++k) out << d.Combo1->itemText(k);
    return out;
  }

  apptest::FakeServices services;
  QTemporaryDir work;
};

TEST_F(SoundCheck, FullModeListsSoundsThenMusic) {
  editor::script::SoundMusic d;
  d.SelectSoundID = 7;
  d.load();
  // Sounds and music are numbered separately, both from 0, whatever their order in the table.
  EXPECT_EQ(Entries(d), (QStringList{"", "SND( 0 ): .\\se\\a.wav", "SND( 1 ): .\\se\\b.wav",
                                     "AUD( 0 ): .\\bgm\\m.mid"}));
  EXPECT_EQ(d.Combo1->currentIndex(), -1);
  EXPECT_EQ(d.SelectSoundID, 7);  // full mode neither reads nor resets it
  d.Combo1->setCurrentIndex(3);
  d.Command2->click();
  // The result is the list position less one for the empty entry: entry 3 gives 2, although the
  // list calls it AUD( 0 ).
  EXPECT_EQ(d.SelectSoundID, 2);
  EXPECT_FALSE(d.isLoaded());
}

TEST_F(SoundCheck, SoundOnlyPicker) {
  // The preset is a list position and the result is that position less one, so 2 comes back as 1
  // and the empty entry as -1. With nothing selected the position is -1, which gives -2, the same
  // value as closing without OK.
  const struct {
    int32_t preset;
    bool pressOk;
    int32_t result;
  } cases[] = {
      {2, true, 1},     // sound ID 1 preselected
      {0, true, -1},    // the empty entry
      {9, true, -2},    // beyond the list: nothing selected
      {2, false, -2},   // closed without OK
  };
  for (const auto& c : cases) {
    editor::script::SoundMusic d;
    d.SelectOnlySound = true;
    d.SelectSoundID = c.preset;
    d.load();
    EXPECT_EQ(d.Combo1->count(), 3);
    bool finished = false;
    // Both ways of closing must emit the signal; it is connected beforehand because it comes
    // during the close.
    QObject::connect(&d, &SoundMusic::finished, [&] { finished = true; });
    if (c.pressOk) d.Command2->click();
    else d.closeByCode();
    EXPECT_TRUE(finished);
    EXPECT_EQ(d.SelectSoundID, c.result) << c.preset << " " << c.pressOk;
  }
}

TEST_F(SoundCheck, ChoosingOpensThePlayerAndTheDesktopProgram) {
  editor::script::SoundMusic d;
  d.load();
  d.Combo1->setCurrentIndex(1);
  EXPECT_TRUE(d.Command1->isEnabled());
  EXPECT_EQ(d.MMControl1->DeviceType, "WaveAudio");
  // The stored path is relative and has backslashes; the player gets it resolved against the work
  // folder.
  EXPECT_EQ(d.MMControl1->FileName, work.filePath("se/a.wav"));
  EXPECT_TRUE(d.MMControl1->IsOpen());
  EXPECT_EQ(d.Combo1->toolTip(), "SND( 0 ): .\\se\\a.wav");

  d.Command1->click();
  // The fake service records the program start, so the test can read which file was handed over.
  ASSERT_EQ(services.started.size(), 1u);
  EXPECT_EQ(services.started[0].args, QStringList{work.filePath("se/a.wav")});

  // A missing file opens nothing and says nothing.
  d.Combo1->setCurrentIndex(2);
  EXPECT_FALSE(d.MMControl1->IsOpen());
  EXPECT_TRUE(services.boxes.empty());
  // The empty entry disables the play button and leaves no device open.
  d.Combo1->setCurrentIndex(1);
  d.Combo1->setCurrentIndex(0);
  EXPECT_FALSE(d.Command1->isEnabled());
  EXPECT_FALSE(d.MMControl1->IsOpen());
  EXPECT_EQ(d.MMControl1->DeviceType, "");
  // Called directly because a disabled button ignores click().
  d.Command1_Click();  // nothing to hand over
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("再生に失敗しました。")});
}

// Every kind of music the runtime plays is heard in the check, from its own
// buttons, with the sound device open only while an entry is.
TEST_F(SoundCheck, MusicEntriesOfEveryKindPlayPauseAndStop) {
  host::test::SetManualMixer(true);
  auto& s = editor::State();
  const std::vector<int16_t> tone = velktest::Tone(22050, 1, 22050);
  const struct {
    const char* file;
    velktest::Bytes bytes;
  } music[] = {{"bgm/m.mid", velktest::MakeMidi(8, 48)},
               {"bgm/w.wma", velktest::MakeWma(22050, 1, tone)},
               {"bgm/o.ogg", velktest::MakeOgg(22050, 1, tone)},
               {"bgm/s.wav", velktest::MakeWav(22050, 1, tone)}};
  // Keeps just the empty row 0, so the files added below become list entries 1 to 4 and i + 1
  // selects file i.
  s.gSceneRows.resize(1);
  for (const auto& m : music) {
    velktest::WriteFile(work.filePath(m.file).toStdString(), m.bytes);
    s.gSceneRows.push_back({1, 300, velktest::StoredPath(m.file)});
  }
  // Each call draws the next stretch of sound from the mixer and returns its loudest sample, 0
  // meaning silence.
  auto peak = [] {
    int p = 0;
    for (int16_t v : host::test::Mix(host::kMixRate / 5)) p = std::max(p, std::abs(int(v)));
    return p;
  };
  SoundMusic d;
  d.load();
  for (int i = 0; i < int(std::size(music)); ++i) {
    SCOPED_TRACE(music[i].file);
    d.Combo1->setCurrentIndex(i + 1);
    // The device type follows the table's kind 300 and not the file extension, so even the WAV
    // file opens as a sequencer here.
    EXPECT_EQ(d.MMControl1->DeviceType, "Sequencer");
    ASSERT_TRUE(d.MMControl1->IsOpen());
    EXPECT_TRUE(host::AudioIsOpen());
    // Choosing an entry opens it but does not start it; sound begins with the play button.
    EXPECT_EQ(peak(), 0);
    d.MMControl1->PlayButton->click();
    EXPECT_GT(peak(), 1000);
    d.MMControl1->PauseButton->click();
    EXPECT_EQ(peak(), 0);
    // Play after a pause must be heard again, which shows that pausing did not close the file.
    d.MMControl1->PlayButton->click();
    EXPECT_GT(peak(), 1000);
    d.MMControl1->StopButton->click();
    EXPECT_EQ(peak(), 0);
  }
  d.Combo1->setCurrentIndex(0);
  EXPECT_FALSE(d.MMControl1->IsOpen());
  EXPECT_FALSE(host::AudioIsOpen());
  // The mixer setting is global and would otherwise carry over into later tests.
  host::test::SetManualMixer(false);
}

TEST_F(SoundCheck, ScriptWindowOpensItInFullMode) {
  auto& s = editor::State();
  s.ResizeEvents(2);
  s.gEventHeader.total = 2;
  s.gEventInclude.assign(2, -1);
  editor::script::EventScriptData script;
  script.load();
  script.Command5->click();
  auto* d = qobject_cast<editor::script::SoundMusic*>(editor::kit::FindForm("SoundMusic"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->SelectOnlySound);
  // The empty entry, two sounds and one piece of music; sounds alone would give 3.
  EXPECT_EQ(d->Combo1->count(), 4);
  d->discard();
}

// The sound check's player opens each kind of file, plain and after leading
// bytes, exactly when the decoder took it by its name, and plays it.
TEST_F(SoundCheck, ThePlayerOpensAndPlaysEveryKindTheDecoderTookByName) {
  host::test::SetManualMixer(true);
  // The controls below are used without a dialog, so the test opens the audio device itself and
  // closes it after the loops.
  ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  for (const velktest::MusicKind& kind : velktest::MusicKinds())
    for (const velktest::LeadingBytes& lead : velktest::kLeadingBytes) {
      const std::string what = std::string(kind.name) + " ." + kind.extension + lead.name;
      const std::string path = work.filePath(QStringLiteral("se/song.") + kind.extension).toStdString();
      // The path is the same for all leading bytes of one kind, so the file is rewritten each
      // round. The control lives for one round and is gone before the next write.
      velktest::WriteFile(path, velktest::WithLeadingBytes(velktest::MakeMusic(kind), lead.count, lead.fill));
      // The decoder's own result is the measure: a negative peak means it refused the file, and
      // then Open has to fail too.
      const int before = velktest::DecoderPeakByName(path);
      editor::script::MediaControl control;
      control.DeviceType = QStringLiteral("WaveAudio");
      control.FileName = QString::fromStdString(path);
      EXPECT_EQ(control.Command("Open"), before >= 0) << what;
      EXPECT_EQ(control.IsOpen(), before >= 0) << what;
      control.Play();
      const int peak = velktest::Peak(host::test::Mix(11025));
      // Loudness is required just where the decoder itself gave a clear signal, so refused and
      // quiet files are not held to it.
      if (before > 4000) {
        EXPECT_GT(peak, 4000) << what << " is heard";
      }
    }
  host::AudioClose();
  host::test::SetManualMixer(false);
}

}  // namespace
