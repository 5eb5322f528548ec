/*
 * Starts the 3D layer against simulated device profiles and checks which device and texture format
 * are picked, what the report says and which render states reach the device. A profile has to be
 * in place before Start, because start-up is where it is read. Start fills global state, so a test
 * that starts more than once calls Restart in between. Later tests change a running device and
 * check that resets and shutdown clear the primitive records.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "test_d3d_fixture.h"

namespace {

using host::PixelFormat;
using velk_test::D3dFixture;
namespace d3d = host::d3d;

using D3dInit = D3dFixture;

TEST_F(D3dInit, DefaultDeviceComesUpWithItsReportAndFixedState) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  ASSERT_NE(ka4D::Device(), nullptr);
  EXPECT_EQ(ka4D::D3D.DeviceFlags, 1);
  EXPECT_STREQ(ka4D::DeviceName(), "HEL");
  const std::string r = Report();
  EXPECT_NE(r.find("テクスチャーサイズの範囲 = 1,1 ～ 4096,4096\n"), std::string::npos) << r;
  EXPECT_NE(r.find("アルファブレンド = 通常 加算 減算 反転 明度 乗算\n"), std::string::npos);
  EXPECT_NE(r.find("Ｚバッファ = 16ビット\n"), std::string::npos);
  EXPECT_NE(r.find("アルファ付きテクスチャー = 32 ビット / ff000000:ff0000:ff00:00ff\n"
                   "ff000000,ff0000,ff00,00ff 00ff,00ff,00ff,00ff 0018,0010,0008,0000\n"),
            std::string::npos);
  EXPECT_NE(r.find("3D初期化後のVRAM空き = "), std::string::npos);
  EXPECT_NE(r.find("Direct3D HEL\n"), std::string::npos);
  EXPECT_EQ(ka4D::D3D.clearColor, 0xFF000000u);
  EXPECT_EQ(ka4D::D3D.clearFlags, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER);
  EXPECT_EQ(ka4D::D3D.viewport[2], 64);
  EXPECT_EQ(ka4D::D3D.viewport[3], 48);
  // Height over width, a third of a turn of view.
  EXPECT_NEAR(ka4D::D3D.projection.m[0][0], 0.75f * 1.7320508f, 1e-5);
  // With the near plane at 1 and the far plane at 1000 this term is -1 * 1000 / (1000 - 1).
  EXPECT_NEAR(ka4D::D3D.projection.m[3][2], -1000.0f / 999.0f, 1e-6);
  EXPECT_FLOAT_EQ(ka4D::D3D.projection.m[2][3], 1.0f);
  host::D3DDevice* dev = ka4D::Device();
  EXPECT_EQ(dev->GetRenderState(d3d::RS_AMBIENT), 0xFF7F7F7Fu);
  EXPECT_EQ(dev->GetTextureStageState(0, d3d::TSS_ALPHAOP), d3d::TOP_MODULATE);
  EXPECT_EQ(dev->GetTextureStageState(0, d3d::TSS_MAGFILTER), d3d::TFG_LINEAR);
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);
  EXPECT_TRUE(kaDraw::Textures.textureManagement);
}

// Lists the same formats in different orders to tell preference from position. At depth 16 the
// one-bit alpha format wins even from last place, as in the second row. Without it the 16-bit
// A4R4G4B4 is taken, and a lone 32-bit alpha format is accepted despite the other depth.
TEST_F(D3dInit, AlphaTextureFormatPrefersTheScreenDepthAndOneBitAlpha) {
  using F = PixelFormat;
  struct Case {
    int32_t depth;
    std::vector<F> formats;
    uint32_t alphaMask;  // 0: none chosen
  } cases[] = {
      {16, {F::A1R5G5B5, F::A4R4G4B4, F::A8R8G8B8}, 0x8000},
      {16, {F::A8R8G8B8, F::A4R4G4B4, F::A1R5G5B5}, 0x8000},
      {16, {F::A4R4G4B4, F::A8R8G8B8}, 0xF000},
      {16, {F::A8R8G8B8}, 0xFF000000u},
      {32, {F::A1R5G5B5, F::A4R4G4B4, F::A8R8G8B8}, 0xFF000000u},
      {32, {F::A4R4G4B4, F::A1R5G5B5}, 0xF000},  // another depth: the first with alpha
      {16, {F::R5G6B5, F::X8R8G8B8}, 0},
  };
  for (const Case& c : cases) {
    Restart();
    UseDevices({Device(false, c.formats)});
    ASSERT_EQ(Start(32, 32, c.depth), 1);
    EXPECT_EQ(ka4D::D3D.AlphaTextureFormat.alphaMask, c.alphaMask) << "depth " << c.depth;
    // With no alpha format on offer the chosen index is -1, the stored format is blank and kaDraw
    // uses the screen format for alpha pictures.
    if (c.alphaMask == 0) {
      EXPECT_EQ(ka4D::D3D.chosenFormat, -1);
      EXPECT_EQ(ka4D::D3D.AlphaTextureFormat.bitCount, 0u);
      EXPECT_NE(Report().find("アルファ付きテクスチャー = 使用不可\n"), std::string::npos);
      EXPECT_EQ(kaDraw::Textures.alphaFormat, kaDraw::ScreenFormat());
    } else {
      EXPECT_EQ(host::Describe(kaDraw::Textures.alphaFormat).alphaMask, c.alphaMask);
    }
  }
}

TEST_F(D3dInit, OnlyTheFirstSixteenTextureFormatsAreSeen) {
  // Sixteen formats without alpha fill the table; the seventeenth is the one that depth 32 would
  // choose. An index of -1 therefore shows that it was not considered.
  std::vector<PixelFormat> formats(16, PixelFormat::X8R8G8B8);
  formats.push_back(PixelFormat::A8R8G8B8);
  UseDevices({Device(false, formats)});
  ASSERT_EQ(Start(32, 32, 32), 1);
  EXPECT_EQ(ka4D::D3D.TextureFormatTable.size(), 16u);
  EXPECT_EQ(ka4D::D3D.chosenFormat, -1);
}

TEST_F(D3dInit, HardwareDevicesComeFirstThenSoftware) {
  host::D3DDeviceProfile tnl = Device(true, {PixelFormat::A8R8G8B8});
  tnl.devCaps |= d3d::DEVCAPS_HWTRANSFORMANDLIGHT;
  tnl.id = 7;
  // The software device stands first in the list, so taking devices in list order would miss id 7.
  UseDevices({Device(false, {PixelFormat::A8R8G8B8}), tnl});
  ASSERT_EQ(Start(32, 32, 32), 1);
  EXPECT_EQ(ka4D::D3D.deviceId, 7u);
  EXPECT_EQ(ka4D::D3D.DeviceFlags, 7);
  EXPECT_STREQ(ka4D::DeviceName(), "TnL HAL");
  EXPECT_TRUE(kaDraw::Textures.hardwareRasterization);

  Restart();
  UseDevices({Device(false, {PixelFormat::A8R8G8B8})});
  ASSERT_EQ(Start(32, 32, 32), 1);
  EXPECT_EQ(ka4D::D3D.DeviceFlags, 1);
  EXPECT_EQ(ka4D::D3D.DevicePreference, 1);
}

TEST_F(D3dInit, FailuresAreReportedOnceAndLeaveNoDevice) {
  host::D3DDeviceProfile stencilOnly = Device(false, {PixelFormat::A8R8G8B8});
  // Each depth format of this device carries the stencil flag and start-up accepts none of them,
  // so a device exists but has no usable depth buffer.
  for (host::D3DPixelFormat& z : stencilOnly.zFormats) z.flags |= d3d::DDPF_STENCILBUFFER;
  struct Case {
    host::D3DProfile profile;
    const char* message;
  } cases[4];
  cases[0].profile.available = false;
  cases[0].message = "Direct3D IMが取得できません";
  cases[1].message = "Direct3D IMが見つかりません";
  cases[2].profile.devices = {stencilOnly};
  cases[2].message = "Z Bufferが無効です";
  cases[3].profile = host::DefaultD3DProfile();
  cases[3].profile.zBufferCreationFails = true;
  cases[3].message = "Z Bufferが生成できません";
  for (const Case& c : cases) {
    Restart();
    host::test::SetD3DProfile(c.profile);
    // Start-up goes on without 3D.
    ASSERT_EQ(Start(32, 32, 16), 1) << c.message;
    // BoxTexts returns the boxes gathered so far and empties the list, so one entry here means one
    // report for this start.
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u) << c.message;
    EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
    EXPECT_EQ(ka4D::Device(), nullptr);
    EXPECT_FALSE(ka4D::BeginScene());
  }
}

TEST_F(D3dInit, TextureLimitsAndWBufferAreReportedAndPublished) {
  host::D3DDeviceProfile d = Device(false, {PixelFormat::A4R4G4B4});
  d.textureCaps = d3d::PTEXTURECAPS_POW2 | d3d::PTEXTURECAPS_SQUAREONLY;
  d.rasterCaps = d3d::PRASTERCAPS_WBUFFER;
  d.maxTextureWidth = d.maxTextureHeight = 256;
  UseDevices({d});
  ASSERT_EQ(Start(32, 32, 16), 1);
  const std::string r = Report();
  EXPECT_NE(r.find("テクスチャーの制限 = 幅と高さは２の二乗、正方形\n"), std::string::npos) << r;
  EXPECT_NE(r.find("Ｚバッファ = 16ビット / ＷバッファOK\n"), std::string::npos);
  EXPECT_TRUE(kaDraw::Textures.powerOfTwo);
  EXPECT_TRUE(kaDraw::Textures.square);
  EXPECT_EQ(kaDraw::Textures.maxWidth, 256);
  ka4D::SetZBufferMode(1);
  EXPECT_EQ(ka4D::Device()->GetRenderState(d3d::RS_ZENABLE), d3d::ZB_USEW);
}

using D3dStates = D3dFixture;

TEST_F(D3dStates, BlendModesSetFactorsAndEnableOnlyWhatTheDeviceCan) {
  host::D3DDeviceProfile d = Device(false, {PixelFormat::A8R8G8B8});
  d.destBlendCaps &= ~d3d::PBLENDCAPS_ONE;  // no add
  UseDevices({d});
  ASSERT_EQ(Start(32, 32, 32), 1);
  host::D3DDevice* dev = ka4D::Device();
  // Modes 1 to 6 follow the report's order: normal, add, subtract, invert, brightness, multiply.
  // Mode 2 needs BLEND_ONE as destination, the cap removed above, so its factors are still written
  // but blending is off.
  struct Case {
    int32_t mode;
    uint32_t enable, src, dest;
  } cases[] = {
      {1, 1, d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA}, {2, 0, d3d::BLEND_SRCALPHA, d3d::BLEND_ONE},
      {3, 1, d3d::BLEND_ZERO, d3d::BLEND_INVSRCALPHA},     {4, 1, d3d::BLEND_INVDESTCOLOR, d3d::BLEND_ZERO},
      {5, 1, d3d::BLEND_DESTCOLOR, d3d::BLEND_SRCALPHA},   {6, 1, d3d::BLEND_ZERO, d3d::BLEND_SRCCOLOR},
  };
  for (const Case& c : cases) {
    ka4D::SetBlendMode(c.mode);
    EXPECT_EQ(dev->GetRenderState(d3d::RS_ALPHABLENDENABLE), c.enable) << c.mode;
    EXPECT_EQ(dev->GetRenderState(d3d::RS_SRCBLEND), c.src) << c.mode;
    EXPECT_EQ(dev->GetRenderState(d3d::RS_DESTBLEND), c.dest) << c.mode;
  }
  // The last row was mode 6, so its source factor BLEND_ZERO is what must still be set afterwards.
  ka4D::SetBlendMode(0);
  EXPECT_EQ(dev->GetRenderState(d3d::RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(dev->GetRenderState(d3d::RS_SRCBLEND), d3d::BLEND_ZERO);  // mode 0 leaves the factors
  ka4D::SetBlendMode(1);
  ka4D::SetBlendMode(7);
  EXPECT_EQ(dev->GetRenderState(d3d::RS_ALPHABLENDENABLE), 1u);
  EXPECT_NE(Report().find("アルファブレンド = 通常 減算 反転 明度 乗算\n"), std::string::npos);
}

TEST_F(D3dStates, TextureFilterAndClearColour) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  host::D3DDevice* dev = ka4D::Device();
  struct Case {
    int32_t min, mag;
    uint32_t expectMin, expectMag;
  } cases[] = {{1, 1, d3d::TFN_POINT, d3d::TFG_POINT},
               {2, -1, d3d::TFN_LINEAR, d3d::TFG_LINEAR},
               {1, 2, d3d::TFN_POINT, d3d::TFG_LINEAR},
               {0, 0, d3d::TFN_POINT, d3d::TFG_LINEAR},
               {3, -1, d3d::TFN_POINT, d3d::TFG_LINEAR}};
  // The rows run on one device without a reset, so their order matters. A magnify value of -1
  // copies the minify filter, as in row two. Other values outside 1 and 2 change nothing: rows
  // four and five still show the filters set by row three.
  for (const Case& c : cases) {
    ka4D::SetTextureFilter(c.min, c.mag);
    EXPECT_EQ(dev->GetTextureStageState(0, d3d::TSS_MINFILTER), c.expectMin) << c.min << "," << c.mag;
    EXPECT_EQ(dev->GetTextureStageState(0, d3d::TSS_MAGFILTER), c.expectMag) << c.min << "," << c.mag;
  }
  ka4D::SetClearColor(1, 0.5f, 0);
  // 0.5 * 255 is 127.5, cut to 0x7F; alpha is filled with 0xFF.
  EXPECT_EQ(ka4D::D3D.clearColor, 0xFFFF7F00u);
  ka4D::SetViewport(4, 4, 8, 8);
  // Paints the whole back buffer first, so the clear can be seen to stop at the viewport, which
  // spans 4 to 11 on both axes.
  kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x123456);
  ka4D::Clear();
  EXPECT_EQ(Back(5, 5), 0xFF7F00u);
  EXPECT_EQ(Back(3, 5), 0x123456u);
}

TEST_F(D3dStates, BeginSceneRestoresALostBackBufferOnce) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  // A remembered texture number would let the next draw skip setting its texture. Once surfaces
  // are lost BeginScene must forget it; 65535 means none is set.
  ka4D::D3D.LastTexture = 3;
  host::test::LoseAllSurfaces();
  EXPECT_TRUE(ka4D::BeginScene());
  EXPECT_EQ(ka4D::D3D.LastTexture, 65535);
  EXPECT_FALSE(kaDraw::BackBuffer()->IsLost());
  EXPECT_EQ(ka4D::EndScene(), host::D3D_OK);
  // The screen gone: the old device is not used.
  kaDraw::test::ResetScreen();
  EXPECT_FALSE(ka4D::BeginScene());
}

TEST_F(D3dStates, ScreenEndReleasesRecordsAndTheDevice) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  const int32_t flat = ka4D::Flat::Create();
  ASSERT_GT(flat, 0);
  kaDraw::End();
  // Vertex format 0 marks a record that holds no object. Record 0 is the camera's and keeps its
  // format.
  EXPECT_EQ(ka4D::PrimitiveTable[size_t(flat)].vertexFormat, 0u);
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);
  EXPECT_EQ(ka4D::Device(), nullptr);
  EXPECT_FALSE(ka4D::BeginScene());
}

// Any record that differs in one field, wherever it lies in the table (up to
// the last one) and however it was reached, is cleared; the next reset
// clears what was written after the last one.
TEST_F(D3dStates, ResetClearsEveryRecordThatDiffersInAnyField) {
  using Change = void (*)(ka4D::PrimitiveRecord&);
  // One change per kind of field. A reset that judged records by vertex format alone would pass
  // over the last five.
  const Change changes[] = {
      [](ka4D::PrimitiveRecord& r) { r.vertexFormat = host::d3d::FVF_TLVERTEX; },
      [](ka4D::PrimitiveRecord& r) { r.indices.assign(3, 7); },
      [](ka4D::PrimitiveRecord& r) { r.world.m[0][0] = 2.0f; },
      [](ka4D::PrimitiveRecord& r) { r.scale[2] = 3.0f; },
      [](ka4D::PrimitiveRecord& r) { r.material.power = 9.0f; },
      [](ka4D::PrimitiveRecord& r) { r.v[3] = 0.25f; },
  };
  const ka4D::PrimitiveRecord clear{};
  auto expectClear = [&](size_t index) {
    const ka4D::PrimitiveRecord& r = ka4D::PrimitiveTable[index];
    SCOPED_TRACE(index);
    EXPECT_EQ(r.vertexFormat, 0u);
    EXPECT_TRUE(r.indices.empty());
    EXPECT_EQ(r.world.m[0][0], clear.world.m[0][0]);
    EXPECT_EQ(r.scale[2], 1.0f);
    EXPECT_EQ(r.material.power, clear.material.power);
    EXPECT_EQ(r.v[3], 0.0f);
  };
  const size_t last = size_t(ka4D::kPrimitiveCount) - 1;
  ka4D::ResetObjects3D();
  // These records are written straight through the table and the last one is reached through
  // Record, so the reset cannot rely on Record having been called.
  for (size_t k = 0; k < std::size(changes); ++k) changes[k](ka4D::PrimitiveTable[100 + k]);
  changes[0](*ka4D::Record(int32_t(last)));
  ka4D::ResetObjects3D();
  for (size_t k = 0; k < std::size(changes); ++k) expectClear(100 + k);
  expectClear(last);
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);

  // Written after that reset: only a low record reached since.
  changes[2](ka4D::PrimitiveTable[2]);
  changes[1](ka4D::PrimitiveTable[last - 1]);
  ka4D::ResetObjects3D();
  expectClear(2);
  expectClear(last - 1);
}

// Shutting the screen down releases a live record at the far end of the table.
TEST_F(D3dStates, ReleaseAllReachesTheLastRecord) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  const int32_t last = ka4D::kPrimitiveCount - 1;
  ka4D::PrimitiveRecord& r = *ka4D::Record(last);
  // CreateVertexBuffer gets just an index and reads the rest from the record, so format and counts
  // must be set first.
  r.vertexFormat = host::d3d::FVF_TLVERTEX;
  r.vertexCount = 4;
  r.indexCount = 6;
  ASSERT_EQ(ka4D::CreateVertexBuffer(last), 1);
  ka4D::ReleaseAllObjects3D();
  EXPECT_EQ(r.vertexFormat, 0u);
  EXPECT_EQ(r.vertexBuffer, nullptr);
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);
}

}  // namespace
