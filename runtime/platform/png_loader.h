// PNG pictures (plain, or with the release folder's leading 'Q') decoded by
// libpng into a bottom-up device-independent bitmap of 1, 4, 8, 24 or 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/video/dib.h"

// `path` is a host path (file-system encoding). Nothing when the file is
// missing, is not a PNG or is damaged.
std::optional<host::Dib> LoadPngBitmap(const std::string& path);
// The same from a file image in memory.
std::optional<host::Dib> LoadPngBitmapFromMemory(const uint8_t* data, size_t size);
