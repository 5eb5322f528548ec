#pragma once
// The preview link's folder as the running game sees it.

namespace kaSystem {

// Writes one line to REPORT.TXT when the per-user folder of the preview link
// cannot be used (owned by another user, open to others, a link or a plain
// file), so the editor's updates are not lost without a word. Once per run.
void ReportPreviewLinkRefusal();

}  // namespace kaSystem
