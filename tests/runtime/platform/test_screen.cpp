/*
 * Follows the screen from start-up through surface loss to End, checking the start-up log, the
 * display mode fallbacks, the pixel tables, the object slots and the clip. Start, from the
 * fixture, gives 1 on success and 0 after a failure it has reported; the tests then read what the
 * runtime left in globals such as State and DrawObjectTable. Those globals outlive a single start,
 * so a test that starts the screen more than once calls ResetScreen and ResetDisplay before
 * starting again.
 */
#include <gtest/gtest.h>

#include "host/window/window.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"
#include "screen_fixture.h"
#include "tests/support/pictures.h"

using velk_test::ScreenFixture;

namespace {

class Screen : public ScreenFixture {};

// The WM_CLOSE messages waiting for `window`, taken off the queue.
int TakeCloseMessages(host::Window* window) {
  // The peek removes whatever it finds, so messages of other kinds or for other windows are thrown
  // away as well. A call whose result is ignored therefore just empties the queue.
  int n = 0;
  host::Msg m;
  while (host::PeekMessage(&m, true))
    if (m.window == window && m.message == host::WM_CLOSE) ++n;
  return n;
}

// The rows of the back buffer holding a pixel that is not black.
std::vector<int32_t> DrawnRows() {
  std::vector<int32_t> rows;
  host::Surface* back = kaDraw::BackBuffer();
  for (int32_t y = 0; y < back->Height(); ++y)
    for (int32_t x = 0; x < back->Width(); ++x)
      if (back->GetRaw(x, y) & 0xFFFFFF) {
        // One pixel is enough, so the scan leaves the row and lists it once. Rows come out from
        // top to bottom, which makes front() the highest drawn row.
        rows.push_back(y);
        break;
      }
  return rows;
}

}  // namespace

TEST_F(Screen, WindowedStartWritesTheLogInOrder) {
  ASSERT_EQ(Start(320, 240, 32), 1);
  // Compared as one text, so a line that is missing, added or out of order fails the test. It is
  // written in UTF-8 with plain line feeds, the form Report returns.
  const std::string want =
      "Velk-Engine v2.8.5 Debug\n"
      "コマンド引数 ＝ -wm window\n"
      "画面 = 320 × 240 / ウィンドウ表示 / 32ビットカラー\n"
      "使用可能VRAM = 64.000 MB\n\n"
      "表画面の生成 = VRAM\n"
      "裏画面の生成 = VRAM\n"
      "画面生成後のVRAM空き = 64.000 MB\n\n"
      "クリップの生成 = OK / 表画面\n\n"
      "描画バッファ用スプライトの生成(No.0) = RAM\n"
      "画面退避用スプライトの生成(No.1) = RAM\n"
      "フォント用スプライトの生成(No.2) = RAM\n"
      "フォントバッファ用スプライトの生成(No.3) = RAM\n"
      "内部スプライト生成後のVRAM空き = 64.000 MB\n\n"
      "ハードウェアサポート = 拡大縮小\n"
      "ピクセル情報(R:G:B) = ff:ff:ff / ff0000:ff00:00ff\n\n"
      // The 3D layer and input start in between.
      "テクスチャーサイズの範囲 = 1,1 ～ 4096,4096\n"
      "アルファブレンド = 通常 加算 減算 反転 明度 乗算\n"
      "Ｚバッファ = 16ビット\n"
      "アルファ付きテクスチャー = 32 ビット / ff000000:ff0000:ff00:00ff\n"
      "ff000000,ff0000,ff00,00ff 00ff,00ff,00ff,00ff 0018,0010,0008,0000\n"
      "3D初期化後のVRAM空き = 64.000 MB\n\n"
      "キーボード = 136 キー\n"
      "マウス = 3 軸 / 4 ボタン\n\n"
      "ビデオカード = 不明\n"
      "DirectDraw HEL\n"
      "Direct3D HEL\n"
      "\n……　初期化完了　……\n\n";
  EXPECT_EQ(Report(), want);
  // Six progress lines, each shown alone on a cleared screen 13 rows above
  // its bottom: the last one is still there.
  EXPECT_EQ(host::test::PresentCount(), 6);
  const std::vector<int32_t> rows = DrawnRows();
  ASSERT_FALSE(rows.empty());
  // 240 - 13 = 227 is the first row the last progress line may touch; a picture left over from
  // before it would show up higher.
  EXPECT_GE(rows.front(), 227);
  // Reserved objects and the free slots.
  for (int i = 0; i < 4; ++i) {
    // Slots 0 to 3 are the internal sprites the log lists as No.0 to No.3; slot 4 is the first one
    // free for pictures.
    const auto& o = kaDraw::DrawObjectTable[i];
    ASSERT_TRUE(o.surface);
    EXPECT_EQ(o.width, 320);
    // Set to 1 beforehand, so reading 0 proves that GetColorKey stored the key.
    uint32_t key = 1;
    EXPECT_EQ(o.surface->GetColorKey(&key), host::DD_OK);
    EXPECT_EQ(key, 0u);
  }
  EXPECT_EQ(host::SjisToUtf8(kaDraw::DrawObjectTable[0].name), "内部用１");
  EXPECT_FALSE(kaDraw::DrawObjectTable[4].surface);
  EXPECT_EQ(kaDraw::State.clipRect[2], 320);
  EXPECT_EQ(kaDraw::State.sourceRect.right, 320);
  // The system services see the screen's depth, not the desktop's.
  host::test::SetDesktopMode({1920, 1200, 16});
  EXPECT_EQ(kaSystem::GetColorDepth(), 32);
}

TEST_F(Screen, DesktopSizeWhenConfiguredWidthIsMinusOne) {
  ASSERT_EQ(Start(-1, -1, 32), 1);
  EXPECT_EQ(kaDraw::State.screenWidth, 1920);
  EXPECT_EQ(kaDraw::State.screenHeight, 1200);
  EXPECT_EQ(kaDraw::BackBuffer()->Width(), 1920);
}

TEST_F(Screen, FullScreenFallbacks) {
  // A null wantLog marks the case in which start-up must fail; its wanted mode and display size
  // are not looked at.
  struct Case {
    const char* name;
    int32_t desktopW, desktopH, w, h, depth;
    std::vector<host::DisplayMode> refused;
    host::DisplayMode wantMode;
    int32_t wantDisplayW, wantDisplayH;
    const char* wantLog;
  };
  // The replacement size keeps the shape of the request. 640 x 480 on a desktop 1200 high takes
  // 1200 / 2 = 600 rows and 600 * 4 / 3 = 800 columns; 1280 x 720 takes the width 1920, or 3840 /
  // 2 = 1920, and 1920 * 9 / 16 = 1080 rows.
  const std::vector<Case> cases = {
      {"no 16-bit modes", 1920, 1200, 640, 480, 16, {{640, 480, 16}}, {640, 480, 32}, 640, 480,
       "フルスクリーン表示 / 32ビットカラー\n"},
      {"4:3 on 16:10 takes half the height", 1920, 1200, 640, 480, 16, {{640, 480, 16}, {640, 480, 32}},
       {800, 600, 32}, 800, 600, "サイズ変更( 800 × 600 ) / 32ビットカラー\n"},
      {"wide request takes the width", 1920, 1200, 1280, 720, 32, {{1280, 720, 32}}, {1920, 1080, 32}, 1920,
       1080, "サイズ変更( 1920 × 1080 ) / 32ビットカラー\n"},
      {"wide desktop halves the width", 3840, 2160, 1280, 720, 32, {{1280, 720, 32}}, {1920, 1080, 32}, 1920,
       1080, "サイズ変更( 1920 × 1080 ) / 32ビットカラー\n"},
      {"800 x 600 as last try", 1920, 1200, 640, 480, 32, {{640, 480, 32}, {800, 600, 32}}, {800, 600, 32},
       0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The resets come first, so that modes refused for one case do not carry over into the next.
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::AssetFolder = [] { return velk_test::AssetRoot(); };
    host::test::SetDesktopMode({c.desktopW, c.desktopH, 32});
    for (const auto& m : c.refused) host::test::RefuseDisplayMode(m.width, m.height, m.bitCount);
    const int32_t ok = Start(c.w, c.h, c.depth, true);
    if (!c.wantLog) {
      // Every mode refused: a reported failure.
      EXPECT_EQ(ok, 0);
      EXPECT_NE(Report().find("失敗 サイズ変更( 800 × 600 ) / 32ビットカラー\n"), std::string::npos);
      const auto boxes = BoxTexts();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], "解像度が変更できません");
      EXPECT_NE(Report().find("DDERR_INVALIDMODE"), std::string::npos);
      continue;
    }
    ASSERT_EQ(ok, 1);
    const host::DisplayMode m = host::Display::Get().CurrentMode();
    EXPECT_EQ(m.width, c.wantMode.width);
    EXPECT_EQ(m.height, c.wantMode.height);
    EXPECT_EQ(m.bitCount, c.wantMode.bitCount);
    EXPECT_EQ(kaDraw::State.displayWidth, c.wantDisplayW);
    EXPECT_EQ(kaDraw::State.displayHeight, c.wantDisplayH);
    // 32 even where 16 was asked for, because the mode finally set decides the depth.
    EXPECT_EQ(kaDraw::State.colorDepth, 32);
    EXPECT_NE(Report().find(c.wantLog), std::string::npos) << Report();
    // The back buffer keeps the game's size; only the display is scaled.
    EXPECT_EQ(kaDraw::BackBuffer()->Width(), c.w);
  }
}

TEST_F(Screen, PixelFormatAndTables) {
  ASSERT_EQ(Start(64, 48, 16), 1);
  // Here pixels are 5-6-5: red starts at bit 11, and the upper five of green's six bits start at
  // bit 6. halfMask is 0xFFFF >> 1 without bits 10 and 4, where a shift right by one would push a
  // bit of one channel into the next; halfMask2 holds the same mask for two pixels at once.
  const auto& p = kaDraw::ScreenPixelFormat;
  EXPECT_EQ(p.redShift, 11);
  EXPECT_EQ(p.greenMax, 63u);
  EXPECT_EQ(p.green5Shift, 6);
  EXPECT_EQ(p.halfMask, 0x7BEFu);
  EXPECT_EQ(p.halfMask2, 0x7BEF7BEFu);
  EXPECT_EQ(p.colorMask, 0xFFFFu);
  EXPECT_NE(Report().find("ピクセル情報(R:G:B) = 1f:3f:1f / f800:07e0:001f\n"), std::string::npos);
  ASSERT_EQ(kaDraw::PixelDecode16.size(), 65536u);
  // Each channel is decoded to five bits, so full green, 63 in the pixel, becomes 31 like the
  // others.
  const auto& white = kaDraw::PixelDecode16[0xFFFF];
  EXPECT_EQ(white[0], 31);
  EXPECT_EQ(white[1], 31);
  EXPECT_EQ(white[2], 31);
  const auto& green = kaDraw::PixelDecode16[0x07E0];
  EXPECT_EQ(green[1], 31);
  EXPECT_EQ(green[0], 0);
  // 93 = 3 * 31 is the largest sum of three five-bit channels.
  EXPECT_EQ(kaDraw::DivideBy3Table[93], 31);
  ASSERT_EQ(kaDraw::NoiseTable.size(), 10000u);
  for (uint8_t n : kaDraw::NoiseTable) ASSERT_LT(n, 3);
  // Truncated toward zero: sin 30° × 360 is 179.99…
  EXPECT_EQ(kaDraw::SineTable[30], 179);
  EXPECT_EQ(kaDraw::SineTable[90], 360);
  EXPECT_EQ(kaDraw::SineTable[270], -360);
  // Index 449 is 360 + 89, and sin 89° * 360 = 359.9… is cut to 359. Running 90 entries past the
  // full turn lets a cosine be read at angle + 90.
  EXPECT_EQ(kaDraw::SineTable[449], 359);

  kaDraw::PixelFormatInfo q;
  kaDraw::AnalysePixelFormat(0xFF0000, 0xFF00, 0xFF, &q);
  EXPECT_EQ(q.halfMask, 0x7F7F7Fu);
  EXPECT_EQ(q.red5Shift, 16);
}

TEST_F(Screen, StartEmptiesFreeSlotsAnEarlierScreenLeftFilled) {
  auto& table = kaDraw::DrawObjectTable;
  const int32_t last = kaDraw::kObjectCount - 1;
  table[10].surface.reset(host::CreateSurface(4, 4, host::PixelFormat::X8R8G8B8, host::MemoryKind::System));
  std::snprintf(table[10].name, sizeof table[10].name, "a.bmp");
  table[10].kind = 3;
  // Slots differing from a free one in a single field each.
  table[11].colorKey = -1;
  table[12].width = 7;
  table[13].height = 9;
  table[14].fromPack = 1;
  table[15].name[0] = '*';
  table[last].kind = 1;
  ASSERT_EQ(Start(64, 48, 32), 1);
  // A free slot has kind 2, not 0, and nothing in the other fields. As several slots were
  // disturbed in one field alone, judging a slot by its surface or name would leave some of them
  // filled; the last slot guards the end of the range.
  for (int32_t i = kaDraw::kFirstFreeSlot; i < kaDraw::kObjectCount; ++i) {
    const kaDraw::DrawObject& o = table[i];
    ASSERT_TRUE(!o.surface && o.name[0] == 0 && o.fromPack == 0 && o.kind == 2 && o.colorKey == 0 && o.width == 0 &&
                o.height == 0)
        << i;
  }
}

TEST_F(Screen, ThirtyTwoBitDesktopBuildsNoSixteenBitTables) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  // Both tables are empty at this depth, so code that indexes them has to be sure of a 16-bit
  // screen first.
  EXPECT_TRUE(kaDraw::PixelDecode16.empty());
  EXPECT_TRUE(kaDraw::NoiseTable.empty());
}

TEST_F(Screen, EndRunsOnceAndPostsCloseOnlyFromStateZero) {
  host::test::ResetMessageState();
  MainWindow = host::CreateAppWindow(host::WindowDesc{});
  ASSERT_NE(MainWindow, nullptr);
  // Clears what creating the window may have queued, so it is not counted below.
  TakeCloseMessages(MainWindow);
  ASSERT_EQ(Start(64, 48, 32), 1);
  EXPECT_EQ(kaDraw::End(), 1);
  EXPECT_EQ(kaDraw::End(), 1);
  EXPECT_EQ(TakeCloseMessages(MainWindow), 1);
  EXPECT_EQ(kaDraw::WindowCloseState, 2);
  EXPECT_FALSE(kaDraw::DrawObjectTable[0].surface);
  EXPECT_EQ(kaDraw::BackBuffer(), nullptr);
  const std::string log = Report();
  EXPECT_NE(log.find("DestroyObject = 内部用１ / No.0 / VRAM 64.000 MB\n"), std::string::npos);
  const std::string tail = "\n……　プログラム終了　……\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  // Searching from the front finds the closing line at the very end, so it occurs just once.
  EXPECT_EQ(log.find(tail), log.size() - tail.size());  // the second End did nothing

  // Started by the window procedure (state 1): no second WM_CLOSE.
  kaDraw::test::ResetScreen();
  host::test::ResetDisplay();
  ASSERT_EQ(Start(64, 48, 32), 1);
  // With a close already under way, End still finishes and moves the state to 2, but posts
  // nothing.
  kaDraw::WindowCloseState = 1;
  EXPECT_EQ(kaDraw::End(), 1);
  EXPECT_EQ(TakeCloseMessages(MainWindow), 0);
  EXPECT_EQ(kaDraw::WindowCloseState, 2);
  host::DestroyWindow(MainWindow);
  // Cleared so that no later test meets a pointer to the destroyed window.
  MainWindow = nullptr;
}

TEST_F(Screen, SurfaceLossReloadsNamedPicturesWithTheirKey) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::AssetFolder = [] { return velk_test::AssetRoot(); };
    ASSERT_EQ(Start(64, 48, depth), 1);
    Write("a.bmp", velk_test::MakeBmp24(2, 1, {0xFF0000, 0x0000FF}));
    // A COLORREF keeps blue in bits 16 to 23, so this number means blue here, while the same
    // number in the bitmap above is the red pixel.
    kaDraw::UseColorKey(0xFF0000 /* COLORREF blue */);
    const int32_t pic = kaDraw::LoadObject("a.bmp", 2);
    ASSERT_EQ(pic, 4);
    const int32_t empty = kaDraw::CreateObject(2, 2, 1);
    ASSERT_EQ(empty, 5);
    // A mark that has to be gone after the loss; without it, the 0 read at the end would prove
    // nothing.
    Obj(empty).PutRaw(1, 1, 0x1234);
    // Raw values differ between the two depths, so they are read from the loaded picture instead
    // of being written as constants.
    const uint32_t red = Obj(pic).GetRaw(0, 0), blue = Obj(pic).GetRaw(1, 0);
    // The current key is changed before the loss, so the reload passes only if it takes the key
    // kept in the slot, which is still 0xFF0000 afterwards.
    kaDraw::UseColorKey(0);
    host::test::LoseAllSurfaces();
    kaDraw::RestoreSurfaces();
    EXPECT_FALSE(kaDraw::BackBuffer()->IsLost());
    EXPECT_FALSE(Obj(0).IsLost());
    ASSERT_EQ(kaDraw::DrawObjectTable[pic].surface != nullptr, true);
    EXPECT_EQ(Obj(pic).GetRaw(0, 0), red);
    EXPECT_EQ(Obj(pic).GetRaw(1, 0), blue);
    uint32_t key = 0;
    ASSERT_EQ(Obj(pic).GetColorKey(&key), host::DD_OK);
    EXPECT_EQ(key, blue);
    EXPECT_EQ(kaDraw::DrawObjectTable[pic].colorKey, 0xFF0000);
    // The empty object keeps its surface, not its picture.
    ASSERT_TRUE(kaDraw::DrawObjectTable[empty].surface);
    EXPECT_FALSE(Obj(empty).IsLost());
    EXPECT_EQ(Obj(empty).GetRaw(1, 1), 0u);
    EXPECT_NE(Report().find("SwapObject = a.bmp / No.4 / BMPファイル / "), std::string::npos);
  }
}

TEST_F(Screen, FailedSurfaceEndsStartUpAndEndStillCleansUp) {
  host::test::SetSurfaceCreationFails(true);
  EXPECT_EQ(Start(64, 48, 32), 0);
  // Switched off again at once, as the setting belongs to the host and not to this screen.
  host::test::SetSurfaceCreationFails(false);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "表画面が生成できません");
  const std::string log = Report();
  EXPECT_NE(log.find("表画面の生成 = VRAM\n\n\n　<エラー>　kaDraw::Screen関数 / 表画面が生成できません\n"),
            std::string::npos)
      << log;
  // A failed Start leaves the display open; closing it is left to End, which therefore has to be
  // called after a failure too.
  EXPECT_TRUE(host::Display::Get().IsOpen());
  EXPECT_EQ(kaDraw::End(), 1);
  EXPECT_FALSE(host::Display::Get().IsOpen());
}

TEST_F(Screen, SetClipStaysInsideTheScreen) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  // Only the edges outside the screen move: -5 becomes 0 and 100 becomes 64, while 3 and 40 stay.
  // The right edge may equal the width, since it lies one past the last column.
  kaDraw::SetClip(-5, 3, 100, 40);
  EXPECT_EQ(kaDraw::State.clipRect[0], 0);
  EXPECT_EQ(kaDraw::State.clipRect[1], 3);
  EXPECT_EQ(kaDraw::State.clipRect[2], 64);
  EXPECT_EQ(kaDraw::State.clipRect[3], 40);
}
