// A 64 x 48 screen on the real (software) 3D device and one active character
// (event 0) at (20, 10) showing all of an 8 x 8 gradient picture that is
// loaded as a flat, for the tests that hold a Direct3D draw method against
// the flat form of "Layer".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/flat_scene.h"
#include "tests/runtime/platform/test_d3d_fixture.h"

namespace velk_test {

class FlatCharacterDevice : public D3dFixture {
 protected:
  // `blueBase` is the blue of the picture's top row (the rows below add 30
  // each, the columns 30 of green each).
  void SetUpScene(uint32_t blueBase) {
    D3dFixture::SetUp();
    runcore::ResetRuntime();
    ASSERT_EQ(Start(64, 48, 32), 1);
    texture_ = kaDraw::CreateObject(8, 8, 3);
    ASSERT_GT(texture_, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        Obj(texture_).PutRaw(x, y, 0xFF000000u | uint32_t(x * 30 + 1) << 8 | (uint32_t(y * 30) + blueBase));
    kaDraw::PictureWidth[size_t(texture_)] = 8;
    kaDraw::PictureHeight[size_t(texture_)] = 8;
    flat_ = ka4D::Flat::Load(texture_);
    ASSERT_GT(flat_, 0);
    ev::Allocate(1);
    ev::SetKind(0, ev::kCharacter);
    ev::SetStatus(0, ev::kActive);
    ev::SetF32(0, CR::dXdwpos, 20.0f);
    ev::SetF32(0, CR::dYdwpos, 10.0f);
    ev::SetI32(0, CR::dDrawX2, 8);
    ev::SetI32(0, CR::dDrawY2, 8);
    ev::SetI32(0, CR::CellWidth, 8);
    ev::SetI32(0, CR::CellHeight, 8);
    EventFlatTable = {flat_};
  }
  void TearDown() override {
    runcore::ResetRuntime();
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    QuadFlatDraw = QuadFlatOps{};
    D3dFixture::TearDown();
  }
  static host::Surface& Obj(int32_t slot) { return *kaDraw::DrawObjectTable[size_t(slot)].surface; }
  // The back buffer after one draw in a 3D scene.
  template <typename Draw>
  std::vector<uint32_t> Frame(Draw draw) {
    kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
    EXPECT_TRUE(ka4D::BeginScene());
    ka4D::SetTextureFilter(1, 1);
    draw();
    ka4D::EndScene();
    std::vector<uint32_t> v;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) v.push_back(Back(x, y) & 0xFFFFFFu);
    return v;
  }
  int32_t texture_ = 0, flat_ = 0;
};

}  // namespace velk_test
