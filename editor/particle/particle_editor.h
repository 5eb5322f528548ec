// The particle emitter window's logic without widgets: its controls as
// plain values, the defaults of a new emitter, the pickers, decoding a
// ParticleDataBlock into the controls and encoding them into a new block
// (the commit), and the window's keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/particle/particle_values.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/event_editor_host.h"

namespace editor::particle {

// The code lists, in stored order (Shift-JIS).
const std::vector<std::string>& ParticleMoveMethodNames();   // 14
const std::vector<std::string>& ParticleDrawMethodNames();   // 30
const std::vector<std::string>& ParticleHitActionNames();    // 6
const std::vector<std::string>& ParticleBlendWaveNames();    // 7
const std::vector<std::string>& ParticleZoomWaveNames();     // 15

// Which events each picker lists: per event ID the line (0 = not listed).
struct ParticlePickers {
  std::vector<int32_t> originPos, originKind, gatherPos, scriptPos, particlePos, charPos, pathPos;
  std::vector<std::string> origin, gather, script, particle, chars, path;  // the lines
  bool Listed(const std::vector<int32_t>& map, int32_t id) const {
    return id > 0 && size_t(id) < map.size() && map[size_t(id)] > 0;
  }
};
ParticlePickers BuildParticlePickers(const EditorState& s);

// The window's controls. Pickers hold the ID of their selected line (0 for
// "□0)指定無し").
struct ParticleControls {
  std::array<std::string, kParticleBoxes> text1;
  std::array<std::string, 6> rect;           // Text2..Text5 at [2]..[5]
  std::array<int32_t, 11> hscroll{};         // HScroll1..HScroll10 at [1]..[10]
  std::array<bool, 29> check{};              // Check1..Check28 at [1]..[28]
  int32_t combo1 = 1, combo2 = 1, combo12 = 0, combo14 = 0, combo15 = 0;
  int32_t gather = 0, refParticle = 0, drawChar = 0, targetChar = 0;  // Combo4, 6, 7, 8
  int32_t spawnWith = 0, spawnEnd = 0, spawnHit = 0, spawnActive = 0;  // Combo9, 10, 11, 13
  int32_t option1 = 2;  // status member: 0 DEAD, 1 DATA, 2 SLEEP, 3 ACTIVE; -1 none
  int32_t option2 = 1, option3 = 0, option4 = 0;

  // A box set by code: its change rule runs, and a mirrored scroll bar follows.
  void SetText(int box, std::string_view text);
  // A scroll bar set by code: its box follows.
  void SetScroll(int scroll, int32_t value);
};

// The controls of a newly opened editor: every box "0" or "0.0", the drawing range from
// the event file's screen rectangle, the defaults of a new emitter.
ParticleControls DefaultParticleControls(const formats::EventFileTrailer& trailer);

// Decodes a block (and the event's status) into the controls.
void DecodeParticleBlock(const formats::EventDataBlock& block, int32_t status, const ParticlePickers& pickers,
                         ParticleControls& c);

// Encodes the controls into a new block (the commit's slot rules).
formats::EventDataBlock EncodeParticleBlock(const ParticleControls& c, const ParticlePickers& pickers);
int32_t ParticleStatusOf(const ParticleControls& c, int32_t previous);

class ParticleEditor {
 public:
  explicit ParticleEditor(EditorState& state);
  void Load();
  bool saveParticleData();
  // Keys: 83 with Ctrl (mask 2) saves, 112 manual, 120 preview.
  void KeyDown(int keyCode, int shift);

  ParticleControls controls;
  ParticlePickers pickers;
  bool okEnabled = true;
  // Where the keys and the manual reach outside the window: the default
  // host until the window installs its own (not owned).
  void setHost(EventEditorHost& host) { host_ = &host; }

 private:
  EditorState& s_;
  int32_t loadedStatus_ = 300;
  EventEditorHost* host_ = &DefaultEventEditorHost();
};

}  // namespace editor::particle
