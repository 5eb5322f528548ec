// ka4D textures: image objects of kind 3 in the alpha texture format, their
// alpha taken from a companion mask picture ("a.png" appended to the name),
// from the picture's own alpha, or from the scene's colour key.
#pragma once

#include <cstdint>
#include <string>

namespace ka4D {

// The colour key as a pixel of the alpha texture format, alpha bits clear.
extern uint32_t TextureKeyPixel;

// Loads a picture as a texture and gives it alpha; the slot, 0 after a
// reported failure. hasAlpha = 1 when the alpha came from a mask or from the
// picture, 0 when from the colour key.
int32_t LoadTextureWithMask(const std::string& nameSjis, int32_t* hasAlpha);
void ColorKeyToPixel(float r, float g, float b);
// Texels of exactly the key colour become transparent, all others opaque.
// 1 done, 0 when the texture cannot be locked (or is no object).
int32_t ApplyColorKeyAlpha(int32_t slot);
// The mask's blue channel becomes the texture's alpha; 1 merged, 0 not.
int32_t MergeAlphaMask(int32_t texture, int32_t mask);
// The key pixel from the colour bits of a texture's own top-left texel, so
// that texel's colour keys exactly at any depth; black (and false) when it
// cannot be read.
bool KeyFromTopLeftTexel(int32_t slot);

// Texture forms of kaDraw's object operations.
int32_t CreateTexture(int32_t width, int32_t height);
int32_t SwapTexture(const std::string& nameSjis, int32_t slot);
void FreeTexture(int32_t slot);
// Texture forms of the image-pack operations: the pack file (`size` is not
// used), a packed picture as a new object, and one reloaded into `slot` as a
// texture.
void SetPackFile(const std::string& nameSjis, int32_t size);
int32_t LoadPack(const std::string& nameSjis);
int32_t SwapTexturePack(const std::string& nameSjis, int32_t slot);

}  // namespace ka4D
