// A headless 32 x 24 screen in 16 or 32 bit with one 4 x 4 character of an
// 8 x 8 picture, for the rotation and line methods; the Direct3D forms draw
// through recording flat ops.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_effects.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/script/angles.h"
#include "tests/runtime/platform/screen_fixture.h"

namespace drawfx {


// One recorded flat draw.
struct FlatCall {
  int32_t mode;
  float alpha;
  int32_t mirror;
  float x, y, angle, l, t, r, b, w, h;
};

// A function-local static keeps one list for the program, though this is a header. The list
// outlives a test, so a test clears it before counting its quads.
inline std::vector<FlatCall>& Calls() {
  static std::vector<FlatCall> calls;
  return calls;
}
// The mode last set stays here until another is set, and RecordFlats does not put it back to -1.
inline int32_t& Mode() {
  static int32_t m = -1;
  return m;
}
inline float& Alpha() {
  static float a = -1.0f;
  return a;
}

// The setters store the latest mode and opacity and each draw copies them, so a record shows what
// was in force when its quad was drawn. A mode set after the draw therefore does not show in it.
inline void RecordFlats() {
  Calls().clear();
  FlatDraw.setBlendMode = [](int32_t m) { Mode() = m; };
  FlatDraw.setFlatAlpha = [](int32_t, float a) { Alpha() = a; };
  // This op gets no size, so the recorded one is that of the source rectangle: l = 4 and r = 8
  // give a width of 4.
  FlatDraw.drawFlat = [](int32_t, float x, float y, float l, float t, float r, float b) {
    Calls().push_back({Mode(), Alpha(), 0, x, y, 0, l, t, r, b, r - l, b - t});
  };
  FlatDraw.drawFlatSized = [](int32_t, float x, float y, float l, float t, float r, float b, float w, float h) {
    Calls().push_back({Mode(), Alpha(), 0, x, y, 0, l, t, r, b, w, h});
  };
  NumberFlatDraw.drawFlatRotated = [](int32_t, int32_t mirror, float x, float y, float angle, float l, float t,
                                      float r, float b, float w, float h) {
    Calls().push_back({Mode(), Alpha(), mirror, x, y, angle, l, t, r, b, w, h});
  };
}

// The test parameter is the colour depth in bits, 16 or 32.
class DrawFixture : public velk_test::ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    runcore::ResetRuntime();
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    QuadFlatDraw = QuadFlatOps{};
    // Saved ahead of the first assertion and of Fill, which replaces the table. TearDown runs even
    // when SetUp fails, so it must find valid entries here.
    for (int32_t s = 0; s < kCharDrawMethods; ++s) saved_[s] = GetCharDrawRoutines(s);
    ASSERT_EQ(Start(32, 24, GetParam()), 1);
    GameWidth = 32;
    GameHeight = 24;
    SetAngleSteps(256);
    DrawWorkObject = kaDraw::CreateObject(32, 32, 1);
    blit_ = kaDraw::CreateObject(8, 8, 1);
    sys_ = kaDraw::CreateObject(8, 8, 1);
    // A slot of 0 in PictureObjectTable stands for a missing copy, so the tests need a positive
    // one.
    ASSERT_GT(sys_, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        Obj(blit_).PutRaw(x, y, B(x, y));
        Obj(sys_).PutRaw(x, y, S(x, y));
      }
    pictureCount = 1;
    // The pair belongs to picture 0: the blit object first, the system copy second.
    PictureObjectTable = {blit_, sys_};
    ev::Allocate(2);
    SceneEventHeader = SceneHeader{2, 0, 0, 2, 0, 2};
    Character(0, 4.0f, 5.0f);
    FrameDelta = 0.0f;
    Fill();
  }
  void TearDown() override {
    for (int32_t s = 0; s < kCharDrawMethods; ++s) SetCharDrawRoutines(s, saved_[s]);
    runcore::ResetRuntime();
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    QuadFlatDraw = QuadFlatOps{};
    FrameDelta = 0.0f;
    kaDraw::DrawWorkObjectSlot = 0;
    ScreenFixture::TearDown();
  }
  bool Is32() const { return GetParam() == 32; }
  void Fill() { Is32() ? InitCharDrawFunc32() : InitCharDrawFunc16(); }
  // The settings must be in place before Fill, because it picks the software or the Direct3D
  // methods by them. Event 0 gets flat 7 and event 1 gets none.
  void Use3DDrawing() {
    Use3D = 1;
    Direct3DSetting = 1;
    EventFlatTable = {7, 0};
    RecordFlats();
    Fill();
  }
  // Picture pixels: the blit object and the system copy differ, so a test
  // sees which form a method used. None is 0 (transparent) or the key.
  static uint32_t B(int x, int y) { return 0x100u + uint32_t(y * 8 + x); }
  // The values run from 0x200 to 0x23F and those of B from 0x100 to 0x13F, so one pixel names both
  // its copy and its place: S(3, 2) is 0x200 + 19 = 0x213.
  static uint32_t S(int x, int y) { return 0x200u + uint32_t(y * 8 + x); }
  static host::Surface& Obj(int32_t slot) { return *kaDraw::DrawObjectTable[size_t(slot)].surface; }
  // A 4 x 4 cell of picture 0 at (x, y).
  void Character(int32_t id, float x, float y) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
    ev::SetF32(id, CR::dXdwpos, x);
    ev::SetF32(id, CR::dYdwpos, y);
    Source(id, 0, 0, 4, 4);
    ev::SetI32(id, CR::CellWidth, 4);
    ev::SetI32(id, CR::CellHeight, 4);
    ev::SetI32(id, CR::dBMPID, 0);
    ev::SetF32(id, CR::dZoom, 100.0f);
  }
  // The right and bottom edges are exclusive: 0, 0, 4, 4 is a cell of 4 x 4 pixels.
  void Source(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b) {
    ev::SetI32(id, CR::dDrawX1, l);
    ev::SetI32(id, CR::dDrawY1, t);
    ev::SetI32(id, CR::dDrawX2, r);
    ev::SetI32(id, CR::dDrawY2, b);
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  static void FillBack(uint32_t v) { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, v); }
  static uint32_t At(int x, int y) { return Back().GetRaw(x, y); }
  // The whole back buffer, row by row.
  static std::vector<uint32_t> Snapshot() {
    std::vector<uint32_t> v;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) v.push_back(At(x, y));
    return v;
  }
  // Goes through the method table, so the form drawn is the one the last Fill chose.
  void Draw(int32_t method, int32_t id = 0) { CallCharDraw(method, id); }

  int32_t blit_ = 0, sys_ = 0;
  CharDrawRoutines saved_[kCharDrawMethods];
};

}  // namespace drawfx
