#pragma once
// Why a file or system step failed, in the words the author or player reads:
// Japanese (UTF-8), one table for every message of the host layer, so a
// reason reads the same in the runtime's log and in the editor's boxes.
#include <string>

namespace host {

// The reason for the system error number `err` (an errno value), e.g.
// ENOSPC "ディスクの空き容量が足りません". A number the table does not know
// is named by its value.
std::string ErrorText(int err);

// Reasons of the host's own checks, not of a system call.
inline constexpr const char* kReasonNoFileName = "ファイル名がありません";
inline constexpr const char* kReasonNameLeadsOutside = "名前がゲームフォルダの外を指しています";
inline constexpr const char* kReasonFolderOutside = "書き込み先のフォルダがゲームフォルダの外にあります";
inline constexpr const char* kReasonNotRegularFile = "通常のファイルではありません";

}  // namespace host
