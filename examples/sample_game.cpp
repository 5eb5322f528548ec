#include "examples/sample_game.h"

#include "tests/support/fixtures.h"

namespace sample {

namespace {

// Script commands and variable slots the scripts use.
constexpr int32_t kLet = 6, kEnd = 8, kAdd = 14, kChgScene = 36, kIfEq = 40, kIfLt = 42;
constexpr int32_t kXnpos = 13, kYnpos = 14, kSpaceHeld = 674;

formats::StageInfo Row(int32_t scene, int32_t code, const std::string& value) {
  formats::StageInfo s;
  s.scene = scene;
  s.code = code;
  s.SetText(value);
  return s;
}

// One scene's events: the drawing event that shows the characters of layer 0
// (event 0), the script (event 2) and its character (event 5).
// `axis` is the position variable the script moves, wrapping at `limit`.
velktest::EventFileBuilder Scene(int32_t axis, int32_t limit, int32_t otherScene, int32_t x, int32_t y) {
  velktest::EventFileBuilder ev(2, 2, 2);
  ev.Set(2, velktest::ScriptEvent({
                {kAdd, {axis, 0, kHeroStepX * 100, 0}},  // two pixels a frame
                {kIfLt, {axis, 0, limit * 100, 3}},      // still on the screen: go on
                {kLet, {axis, 0, 0, 0}},                 // else start again at 0
                {kIfEq, {kSpaceHeld, 0, 100, 5}},        // Space just pressed
                {kEnd, {}},
                {kChgScene, {otherScene, 0, 0, 0}},
            }));
  velktest::CharSpec hero;
  hero.x = x;
  hero.y = y;
  hero.action = 3;  // runs its script
  hero.scriptEvent = 2;
  ev.Set(5, velktest::CharacterEvent(hero));
  // Characters appear only through a drawing event of their layer.
  velktest::CharSpec drawing;
  drawing.kind = formats::kKindCharDraw;
  ev.Set(0, velktest::CharacterEvent(drawing));
  return ev;
}

void WriteScene(const std::string& dir, const std::string& stem, const velktest::EventFileBuilder& ev) {
  velktest::WriteFile(dir + "/" + stem + ".evt", ev.Evt());
  velktest::WriteFile(dir + "/" + stem + ".evd", ev.Evd());
}

}  // namespace

formats::StageInfo SettingRow(int32_t code, const std::string& value) { return Row(0, code, value); }

void MakeSampleGame(const std::string& dir, const std::vector<formats::StageInfo>& extraSettings) {
  // A round face on a dark ground (pixel value 0 is transparent).
  velktest::WriteFile(dir + "/pic/hero.bmp",
                      velktest::MakeBmp(kHeroSize, kHeroSize, [](int x, int y) -> uint32_t {
                        const int dx = x - 16, dy = y - 16;
                        if (dx * dx + dy * dy > 225) return 0x000000;
                        if ((dx == -5 || dx == 5) && dy == -4) return 0x202020;
                        if (dy == 6 && dx > -6 && dx < 6) return 0x202020;
                        return kHeroFace;
                      }));
  velktest::WriteFile(dir + "/pic/star.bmp", velktest::MakeBmp(32, 32, [](int x, int y) -> uint32_t {
                        const int dx = x < 16 ? 16 - x : x - 15, dy = y < 16 ? 16 - y : y - 15;
                        return dx + dy < 14 || dx < 3 || dy < 3 ? 0x40A0FF : 0x000000;
                      }));
  WriteScene(dir, "scene1", Scene(kXnpos, 300, 2, kHeroX, kHeroY));
  WriteScene(dir, "scene2", Scene(kYnpos, 220, 1, 140, 0));

  std::vector<formats::StageInfo> rows = {
      Row(0, formats::kCodeGameTitle, "Velk Sample"),
      Row(0, formats::kCodeScreenWidth, "320"),
      Row(0, formats::kCodeScreenHeight, "240"),
      Row(0, formats::kCodeStartMode, "2"),
      Row(0, formats::kCodeAngleSteps, "256"),
  };
  rows.insert(rows.end(), extraSettings.begin(), extraSettings.end());
  rows.insert(rows.end(), {
                              Row(1, formats::kCodeBmp, ".\\pic\\hero.bmp"),
                              Row(1, formats::kCodePackedEvents, ".\\scene1.evd"),
                              Row(2, formats::kCodeBmp, ".\\pic\\star.bmp"),
                              Row(2, formats::kCodePackedEvents, ".\\scene2.evd"),
                          });
  velktest::WriteFile(dir + "/scene.scn", formats::SerializeSceneFile(rows));
}

}  // namespace sample
