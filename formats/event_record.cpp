#include "formats/event_record.h"

#include <cstring>

namespace formats {

EventFileHeader EventFileHeader::Load(const uint8_t* p) {
  EventFileHeader h;
  h.total = LoadI32(p);
  h.drawAreaSize = LoadI32(p + 4);
  h.dataAreaSize = LoadI32(p + 8);
  h.charAreaSize = LoadI32(p + 12);
  h.firstCharId = LoadI32(p + 16);
  h.charCount = LoadI32(p + 20);
  return h;
}

void EventFileHeader::Store(uint8_t* p) const {
  StoreI32(p, total);
  StoreI32(p + 4, drawAreaSize);
  StoreI32(p + 8, dataAreaSize);
  StoreI32(p + 12, charAreaSize);
  StoreI32(p + 16, firstCharId);
  StoreI32(p + 20, charCount);
}

EventFileTrailer EventFileTrailer::Load(const uint8_t* p) {
  EventFileTrailer t;
  t.left = LoadI32(p);
  t.top = LoadI32(p + 4);
  t.right = LoadI32(p + 8);
  t.bottom = LoadI32(p + 12);
  t.colorKeyMode = p[16];
  t.r = p[17];
  t.g = p[18];
  t.b = p[19];
  return t;
}

void EventFileTrailer::Store(uint8_t* p) const {
  StoreI32(p, left);
  StoreI32(p + 4, top);
  StoreI32(p + 8, right);
  StoreI32(p + 12, bottom);
  p[16] = colorKeyMode;
  p[17] = r;
  p[18] = g;
  p[19] = b;
}

const char* EventFileErrorText(EventFileError e) {
  switch (e) {
    case EventFileError::kNone: return "ok";
    case EventFileError::kTooShort: return "event file too short for its header";
    case EventFileError::kBadCount: return "event count outside 1 to 32767";
    case EventFileError::kSizeMismatch: return "event file size does not match its event count";
    case EventFileError::kBadAreas: return "event areas do not add up to the event count";
  }
  return "unknown error";
}

EventFileError ParseEventFile(std::span<const uint8_t> bytes, EventFile& out,
                              bool allowTrailingBytes, bool checkAreas) {
  if (bytes.size() < EventFileHeader::kSize) return EventFileError::kTooShort;
  EventFileHeader h = EventFileHeader::Load(bytes.data());
  if (h.total < 1 || h.total > kMaxEvents) return EventFileError::kBadCount;
  const size_t need = EventFileSize(size_t(h.total));
  if (bytes.size() < need || (!allowTrailingBytes && bytes.size() != need))
    return EventFileError::kSizeMismatch;
  if (checkAreas) {
    int64_t sum = int64_t(h.drawAreaSize) + h.dataAreaSize + h.charAreaSize;
    if (h.drawAreaSize < 0 || h.dataAreaSize < 0 || h.charAreaSize < 0 || sum != h.total ||
        int64_t(h.firstCharId) != int64_t(h.drawAreaSize) + h.dataAreaSize ||
        h.charCount != h.charAreaSize)
      return EventFileError::kBadAreas;
  }
  out.header = h;
  out.records.resize(size_t(h.total));
  std::memcpy(out.records.data(), bytes.data() + EventFileHeader::kSize,
              size_t(h.total) * EventRecord::kSize);
  out.trailer = EventFileTrailer::Load(bytes.data() + EventFileHeader::kSize +
                                       size_t(h.total) * EventRecord::kSize);
  return EventFileError::kNone;
}

std::vector<uint8_t> SerializeEventFile(const EventFile& file) {
  std::vector<uint8_t> out(EventFileSize(file.records.size()));
  EventFileHeader h = file.header;
  h.Store(out.data());
  if (!file.records.empty())
    std::memcpy(out.data() + EventFileHeader::kSize, file.records.data(),
                file.records.size() * EventRecord::kSize);
  file.trailer.Store(out.data() + EventFileHeader::kSize +
                     file.records.size() * EventRecord::kSize);
  return out;
}

}  // namespace formats
