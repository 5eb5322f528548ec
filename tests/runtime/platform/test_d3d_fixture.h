// A headless screen with the 3D layer and the device's capability profile
// under the test's control.
#pragma once

#include "host/d3d/device.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/texture.h"
#include "screen_fixture.h"

namespace velk_test {

class D3dFixture : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ka4D::test::Reset();
    host::test::ResetD3DProfile();
  }
  void TearDown() override {
    ka4D::test::Reset();
    ka4D::test::SetVertexBufferCreationFails(false);
    host::test::ResetD3DProfile();
    ScreenFixture::TearDown();
  }

  // A device profile with the given texture formats, all blends, no limits.
  static host::D3DDeviceProfile Device(bool hardware, std::vector<host::PixelFormat> formats) {
    host::D3DDeviceProfile d = host::DefaultD3DProfile().devices[0];
    d.devCaps = hardware ? host::d3d::DEVCAPS_HWRASTERIZATION : 0;
    d.textureFormats.clear();
    for (host::PixelFormat f : formats) d.textureFormats.push_back(host::FormatOf(f));
    return d;
  }
  static void UseDevices(std::vector<host::D3DDeviceProfile> devices) {
    host::D3DProfile p;
    p.devices = std::move(devices);
    host::test::SetD3DProfile(p);
  }
  // A fresh screen and 3D layer for the next Start.
  void Restart() {
    ka4D::test::Reset();
    kaDraw::test::ResetScreen();
    ClearReport();
    BoxTexts();
  }
  static uint32_t Back(int32_t x, int32_t y) { return kaDraw::BackBuffer()->GetRaw(x, y); }
};

}  // namespace velk_test
