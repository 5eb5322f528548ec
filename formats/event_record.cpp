/*
 * Converts event files between their stored bytes and an EventFile in memory. Parsing loads the
 * header through its field table and checks it against the caller's rules before its count sizes
 * anything, then copies the records as raw bytes and loads the trailer if it is there. Serializing
 * writes the same three parts in the same order.
 */
#include "formats/event_record.h"

#include <algorithm>
#include <cstring>

#include "formats/field_table.h"

namespace formats {

namespace {

using HeaderFields =
    FieldTable<&EventFileHeader::total, &EventFileHeader::drawAreaSize, &EventFileHeader::dataAreaSize,
               &EventFileHeader::charAreaSize, &EventFileHeader::firstCharId, &EventFileHeader::charCount>;
// Six int32 make the 24 bytes; a member left out of the table stops the build here.
static_assert(HeaderFields::kSize == EventFileHeader::kSize);

using TrailerFields =
    FieldTable<&EventFileTrailer::left, &EventFileTrailer::top, &EventFileTrailer::right, &EventFileTrailer::bottom,
               &EventFileTrailer::colorKeyMode, &EventFileTrailer::r, &EventFileTrailer::g, &EventFileTrailer::b>;
static_assert(TrailerFields::kSize == EventFileTrailer::kSize);

}  // namespace

EventFileHeader EventFileHeader::Load(const uint8_t* p) { return HeaderFields::Load(p); }
void EventFileHeader::Store(uint8_t* p) const { HeaderFields::Store(*this, p); }

EventFileTrailer EventFileTrailer::Load(const uint8_t* p) { return TrailerFields::Load(p); }
void EventFileTrailer::Store(uint8_t* p) const { TrailerFields::Store(*this, p); }

const char* EventFileErrorText(EventFileError e) {
  switch (e) {
    case EventFileError::kNone: return "ok";
    case EventFileError::kTooShort: return "event file too short for its header";
    case EventFileError::kBadCount: return "event count outside the range this reader takes";
    case EventFileError::kSizeMismatch: return "event file size does not match its event count";
    case EventFileError::kBadAreas: return "event areas do not add up to the event count";
    case EventFileError::kBadPacking: return "packed event file is damaged";
  }
  return "unknown error";
}

EventFileError CheckEventFileHeader(const EventFileHeader& h, const EventFileRules& rules) {
  // With a minimum of 0 or 1 this also refuses a negative total, which ParseEventFile relies on
  // when it casts total to size_t.
  if (h.total < rules.minEvents || h.total > kMaxEvents) return EventFileError::kBadCount;
  if (rules.checkAreas) {
    // Summed in 64 bits, since three int32 from a damaged header can overflow 32. Sizes 2, 3 and 5
    // pass only with total 10, firstCharId 5 and charCount 5.
    const int64_t sum = int64_t(h.drawAreaSize) + h.dataAreaSize + h.charAreaSize;
    if (h.drawAreaSize < 0 || h.dataAreaSize < 0 || h.charAreaSize < 0 || sum != h.total ||
        int64_t(h.firstCharId) != int64_t(h.drawAreaSize) + h.dataAreaSize ||
        h.charCount != h.charAreaSize)
      return EventFileError::kBadAreas;
  }
  return EventFileError::kNone;
}

EventFileError ParseEventFile(std::span<const uint8_t> bytes, EventFile& out, const EventFileRules& rules) {
  if (bytes.size() < EventFileHeader::kSize) return EventFileError::kTooShort;
  const EventFileHeader h = EventFileHeader::Load(bytes.data());
  if (EventFileError e = CheckEventFileHeader(h, rules); e != EventFileError::kNone) return e;
  const size_t n = size_t(h.total);
  // Counts whole records only: with n = 3 and 2000 bytes after the header, 2000 / 1032 gives 1,
  // and the partial second record is dropped.
  const size_t held = std::min(n, (bytes.size() - EventFileHeader::kSize) / EventRecord::kSize);
  out.header = h;
  out.records.resize(held);
  if (held)
    std::memcpy(out.records.data(), bytes.data() + EventFileHeader::kSize, held * EventRecord::kSize);
  out.hasTrailer = bytes.size() >= EventFileSize(n);
  out.trailer = out.hasTrailer ? EventFileTrailer::Load(bytes.data() + EventFileHeader::kSize + n * EventRecord::kSize)
                               : EventFileTrailer{};
  // Tested last, so that the records and trailer found are already in out when the mismatch is
  // returned.
  if (held < n || (rules.needTrailer && !out.hasTrailer)) return EventFileError::kSizeMismatch;
  return EventFileError::kNone;
}

// The header is stored as it stands, so header.total must already equal records.size() for the
// result to parse back.
std::vector<uint8_t> SerializeEventFile(const EventFile& file) {
  std::vector<uint8_t> out(EventFileSize(file.records.size()));
  EventFileHeader h = file.header;
  h.Store(out.data());
  if (!file.records.empty())
    std::memcpy(out.data() + EventFileHeader::kSize, file.records.data(),
                file.records.size() * EventRecord::kSize);
  // Written even when hasTrailer is false, so the output has its full size.
  file.trailer.Store(out.data() + EventFileHeader::kSize +
                     file.records.size() * EventRecord::kSize);
  return out;
}

}  // namespace formats
