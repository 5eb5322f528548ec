#pragma once
// The runtime's log "REPORT.TXT" and its one way of reporting failures.
#include <cstdint>
#include <string_view>

namespace kaDraw {

// Logs a failure and shows it in a warning box captioned with the engine
// banner; waits for the box to close. `func` and `messageSjis` are Shift-JIS;
// `result` is the host result code or 0. Always returns 0, which callers
// return as their failure value. Does not stop the run.
int Error(const char* func, const char* messageSjis, int32_t result);

// The name of a result code (Shift-JIS); "不明" for codes it does not know.
const char* ErrorName(int32_t result);

// Caption of the warning box (Shift-JIS).
extern const char* const kEngineBanner;

}  // namespace kaDraw

// Deletes "REPORT.TXT" in the current folder (a link there is removed, not
// what it names); a failed delete is ignored. The log begins again: the
// causes ReportOnce remembers are forgotten.
void ReportReset();
// Appends one formatted piece to "REPORT.TXT": opens, writes, closes. '\n'
// becomes CR LF. Our own format strings only, never text from game data as
// the format. A piece that cannot be written is dropped silently. A link
// named "REPORT.TXT" is replaced by the log, never written through.
void ReportPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends `pieceSjis` as it is (with the same line-end conversion).
void ReportWrite(std::string_view pieceSjis);

// For a failure that is retried (a refused write, every frame while a
// request stands): appends `pieceSjis` only the first time `cause` (the
// reason, in any words) is given for `topic` (the file) since the log began.
// A success in between does not make the same cause news: a failure that
// comes and goes would log a line each time. True when the piece was written.
bool ReportOnce(std::string_view topic, std::string_view cause, std::string_view pieceSjis);
