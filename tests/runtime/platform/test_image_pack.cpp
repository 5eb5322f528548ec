// Image packs: records appended from pictures, loaded back by name, packed
// folders, and packed pictures brought back after surface loss.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/gdi/pixels.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_pack.h"
#include "runtime/platform/texture.h"
#include "screen_fixture.h"
#include "tests/support/pictures.h"

using velk_test::ScreenFixture;

namespace {

// Top row red, green, blue; bottom row black, a near-black, white (0xRRGGBB).
const std::vector<uint32_t> kPixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x070707, 0xFFFFFF};

// Adds helpers for looking at a pack from both ends: its raw bytes on disk and the pixels of a
// picture loaded from it.
class ImagePack : public ScreenFixture {
 protected:
  std::vector<uint8_t> Pack(const std::string& name) const { return velktest::ReadFile(dir_ + "/" + name); }
  // The five-bit channels of a pixel read back through the device context.
  static uint32_t Five(const host::Surface& s, int32_t x, int32_t y) {
    // A COLORREF has red in the low byte, so pure red 0x0000FF gives 0xF8 << 7 = 0x7C00. Cutting
    // green to five bits as well lets a 16-bit surface with six bits of green be compared with the
    // same expected values.
    const uint32_t c = host::GdiGetPixel(s, x, y);
    return (c & 0xF8) << 7 | (c >> 8 & 0xF8) << 2 | (c >> 16 & 0xF8) >> 3;  // as X1R5G5B5
  }
};

TEST_F(ImagePack, AppendedPicturesLoadBackByNameAtEitherDepth) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::AssetFolder = [] { return velk_test::AssetRoot(); };
    ASSERT_EQ(Start(64, 48, depth), 1);
    std::filesystem::create_directories(dir_ + "/pics");
    // Appending adds to a pack that exists, so the record of the first depth would spoil the size
    // check of the second.
    std::filesystem::remove(dir_ + "/img.pak");
    Write("pics/Hero.bmp", velk_test::MakeBmp24(3, 2, kPixels));

    ASSERT_EQ(kaDraw::AppendPackImage("img.pak", ".\\pics\\hero.bmp"), 1);
    const std::vector<uint8_t> pack = Pack("img.pak");
    const std::string name = "HERO.BMP";
    // A record is a header of 4 bytes, the name with its closing zero, and two bytes per pixel: 4
    // + 8 + 1 + 12 = 25 here. The name is stored in capitals and without its folder.
    ASSERT_EQ(pack.size(), 4 + name.size() + 1 + 6 * 2u);
    EXPECT_EQ(pack[0], 3);
    EXPECT_EQ(pack[2], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pack[4])), name);
    std::vector<uint32_t> stored;
    // Pixels are stored low byte first, top row first.
    for (size_t i = 4 + name.size() + 1; i < pack.size(); i += 2) stored.push_back(pack[i] | pack[i + 1] << 8);
    // Red, green, blue; black stays 0, a colour too dark for five bits keeps blue 1.
    EXPECT_EQ(stored, (std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F, 0, 1, 0x7FFF}));
    EXPECT_EQ(kaDraw::DrawObjectTable[4].name[0], 0) << "the loaded picture is freed again";

    kaDraw::SetPackFile("IMG.PAK");
    // With black as the key, the difference between the stored 0 and 1 matters: the black pixel
    // matches the key, the near-black one does not.
    kaDraw::UseColorKey(0);
    const int32_t slot = kaDraw::LoadPack("hero.bmp");
    ASSERT_GE(slot, kaDraw::kFirstFreeSlot);
    const kaDraw::DrawObject& o = kaDraw::DrawObjectTable[slot];
    EXPECT_EQ(o.fromPack, 1);
    EXPECT_EQ(o.kind, 2);
    EXPECT_EQ(o.width, 3);
    EXPECT_EQ(o.height, 2);
    // The slot keeps the name as the caller spelled it, not the capitals from the record.
    EXPECT_STREQ(o.name, "hero.bmp");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Five(Obj(slot), i % 3, i / 3), stored[i]) << i;
    EXPECT_NE(Report().find("LoadPack = hero.bmp"), std::string::npos);
  }
}

// Four failing loads give four boxes in order. A pack that is named but does not exist gets the
// same message as no pack name at all, while a name that is not in the pack and a record cut short
// share the other message.
TEST_F(ImagePack, MissingPacksNamesAndCutRecordsAreReported) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  EXPECT_EQ(kaDraw::LoadPack("a.bmp"), 0);  // no pack file named yet
  kaDraw::SetPackFile("none.pak");
  EXPECT_EQ(kaDraw::LoadPack("a.bmp"), 0);
  Write("a.bmp", velk_test::MakeBmp24(2, 2, {1, 2, 3, 4}));
  ASSERT_EQ(kaDraw::AppendPackImage("p.pak", "a.bmp"), 1);
  kaDraw::SetPackFile("p.pak");
  EXPECT_EQ(kaDraw::LoadPack("b.bmp"), 0);
  std::vector<uint8_t> cut = Pack("p.pak");
  // One byte short: the header promises 2×2 pixels, which is 8 bytes, and 7 are left.
  cut.resize(cut.size() - 1);
  Write("p.pak", cut);
  EXPECT_EQ(kaDraw::LoadPack("a.bmp"), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"パックファイル名が指定されていません",
                                                  "パックファイル名が指定されていません",
                                                  "BMPファイルを読み込めません", "BMPファイルを読み込めません"}));
  for (int32_t i = kaDraw::kFirstFreeSlot; i < 16; ++i) EXPECT_EQ(kaDraw::DrawObjectTable[i].name[0], 0) << i;
}

// Convert returns the number of bitmaps packed. It takes the extension in any case and passes over
// the PNG. The last argument decides whether an existing pack is replaced (1) or added to (0).
TEST_F(ImagePack, ConvertPacksAFoldersBitmaps) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  std::filesystem::create_directories(dir_ + "/art");
  Write("art/one.bmp", velk_test::MakeBmp24(1, 1, {0xFF0000}));
  Write("art/Two.BMP", velk_test::MakeBmp24(2, 1, {0x00FF00, 0x0000FF}));
  Write("art/three.png", velktest::MakePng(1, 1));
  EXPECT_EQ(kaDraw::Convert("art", "all.pak", 1), 2);
  const size_t once = Pack("all.pak").size();
  // One record per bitmap: header, seven letters of name plus the zero, and two bytes per pixel,
  // so 14 + 16 = 30 bytes.
  EXPECT_EQ(once, (4 + 8 + 2) + (4 + 8 + 4u));
  EXPECT_EQ(kaDraw::Convert("art", "all.pak", 0), 2);  // appended
  EXPECT_EQ(Pack("all.pak").size(), 2 * once);
  EXPECT_EQ(kaDraw::Convert("art", "all.pak", 1), 2);  // started afresh
  EXPECT_EQ(Pack("all.pak").size(), once);
  kaDraw::SetPackFile("all.pak");
  const int32_t slot = kaDraw::LoadPack("two.bmp");
  ASSERT_NE(slot, 0);
  EXPECT_EQ(kaDraw::DrawObjectTable[slot].width, 2);

  // A 16-bit desktop cannot hold the full colours the pack is made from.
  host::test::SetDesktopMode({1920, 1200, 16});
  EXPECT_EQ(kaDraw::Convert("art", "x.pak", 1), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"画面をフルカラーにして下さい"});
  // The refusal comes before the pack is created, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.pak"));
}

// Tries the ways a pack name can lead out of the game's folder: through a linked folder, through a
// parent path and through a link in place of the pack itself.
TEST_F(ImagePack, PacksAreNeverWrittenOrRemovedOutsideTheGameFolder) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  Write("a.bmp", velk_test::MakeBmp24(1, 1, {0xFF0000}));
  velktest::TempDir outside;
  velktest::WriteFile(outside / "keep.pak", "not the game's");
  std::filesystem::create_directory_symlink(outside.path(), dir_ + "/out");
  EXPECT_EQ(kaDraw::AppendPackImage("out\\new.pak", "a.bmp"), 0);
  EXPECT_EQ(kaDraw::AppendPackImage("..\\new.pak", "a.bmp"), 0);
  // A link at the pack's name: the outside file it names is not taken into
  // the game's pack, and the link stays.
  std::filesystem::create_symlink(outside / "keep.pak", dir_ + "/linked.pak");
  EXPECT_EQ(kaDraw::AppendPackImage("linked.pak", "a.bmp"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/linked.pak"));
  std::filesystem::create_directories(dir_ + "/art");
  Write("art/one.bmp", velk_test::MakeBmp24(1, 1, {0xFF0000}));
  // Asking for a fresh pack would replace the old one, so this covers removal as well as writing.
  EXPECT_EQ(kaDraw::Convert("art", "out\\keep.pak", 1), 0);
  const std::vector<uint8_t> kept = velktest::ReadFile(outside / "keep.pak");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "not the game's");
  EXPECT_FALSE(std::filesystem::exists(outside / "new.pak"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/../new.pak"));
}

// The slot number must survive a surface loss, because the game goes on drawing by it. The setup
// makes a reload into the wrong slot, or with the wrong key, show up.
TEST_F(ImagePack, SurfaceLossReloadsAPackedPictureIntoItsOwnSlot) {
  ASSERT_EQ(Start(64, 48, 32), 1);
  Write("a.bmp", velk_test::MakeBmp24(3, 2, kPixels));
  ASSERT_EQ(kaDraw::AppendPackImage("p.pak", "a.bmp"), 1);
  kaDraw::SetPackFile("p.pak");
  const int32_t first = kaDraw::CreateObject(4, 4, 1);  // slot 4
  kaDraw::UseColorKey(0x00FF00);  // COLORREF green: the second pixel
  const int32_t slot = kaDraw::LoadPack("A.BMP");
  // Changes the current key after the load, so the reload has to use the key that the picture was
  // loaded with.
  kaDraw::UseColorKey(0);
  ASSERT_EQ(slot, 5);
  // A reload that simply took the first free slot would now land in 4 instead of 5.
  kaDraw::FreeObject(first);  // a lower slot is free now
  const uint32_t red = Obj(slot).GetRaw(0, 0);
  host::test::LoseAllSurfaces();
  kaDraw::RestoreSurfaces();
  ASSERT_TRUE(kaDraw::DrawObjectTable[slot].surface);
  EXPECT_EQ(kaDraw::DrawObjectTable[first].name[0], 0) << "the picture stays in its slot";
  EXPECT_FALSE(Obj(slot).IsLost());
  EXPECT_EQ(Obj(slot).GetRaw(0, 0), red);
  uint32_t key = 0;
  ASSERT_EQ(Obj(slot).GetColorKey(&key), host::DD_OK);
  // The second pixel is the green one that was keyed at load time.
  EXPECT_EQ(key, Obj(slot).GetRaw(1, 0));
  EXPECT_NE(Report().find("SwapPack = A.BMP"), std::string::npos);

  // The texture forms go the same way.
  ka4D::SetPackFile("p.pak", 0);
  // This form returns the slot number on success, and the picture stays where it was.
  EXPECT_EQ(ka4D::SwapTexturePack("A.BMP", slot), slot);
  EXPECT_EQ(kaDraw::DrawObjectTable[slot].fromPack, 1);
  const int32_t another = ka4D::LoadPack("a.bmp");
  EXPECT_NE(another, 0);
  EXPECT_NE(another, slot);
}

}  // namespace
