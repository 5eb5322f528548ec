#pragma once
// Stored Windows paths (".\pic\a.png", any case, '\' separators, Shift-JIS
// bytes) resolved against this machine's file system.
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Splits a stored Shift-JIS path into its components on '\' and '/', never
// inside a double-byte character (a trail byte may be 0x5C). A lead byte
// followed by a byte that cannot trail it ('/' among them) stands alone, as
// the conversion to UTF-8 takes it, so '/' always splits. Empty components
// and "." are dropped; ".." is kept.
std::vector<std::string> SplitStoredPath(std::string_view storedSjis);

// Resolves `storedSjis` against the host folder `base` (UTF-8, file-system
// encoding; empty means the current folder). A leading ".\" is dropped; a path
// that starts with a separator or a drive ("C:") is taken from the root. Each
// component is converted to UTF-8 and matched exactly first, then
// case-insensitively. Components that match nothing are kept as converted, so
// the result names the file to create, or one that open() reports missing.
std::string ResolvePath(std::string_view base, std::string_view storedSjis);

// True when ResolvePath finds an existing file or folder.
bool StoredPathExists(std::string_view base, std::string_view storedSjis);

// The names (file-system encoding) of the plain files in a host folder,
// sorted; empty when it cannot be read (*error then holds the errno).
std::vector<std::string> FilesInFolder(const std::string& folder, int* error = nullptr);

// The names of the folders (links to folders included) in a host folder,
// without "." and "..", sorted bytewise; empty when it cannot be read (*error
// then holds the errno).
std::vector<std::string> FoldersInFolder(const std::string& folder, int* error = nullptr);

// True when `path` names something that exists, after links (a dangling
// link does not count).
bool PathExists(const std::string& path);

// `path` made absolute against the current folder, with "." and ".."
// components and repeated and trailing separators taken out by their text
// alone (links are not followed). The root stays "/".
std::string AbsolutePath(const std::string& path);
// The absolute path of what `path` names (empty: the current folder) with
// every link resolved; "" when it does not exist.
std::string RealPath(const std::string& path);
// True when `path` is the folder `root` or lies below it, by their text: both
// absolute and without a trailing '/', as AbsolutePath and RealPath give them.
bool PathIsWithin(const std::string& path, const std::string& root);

// Full path of the running executable, from /proc/self/exe (without /proc,
// from the name it was started by).
std::string ExePath();
// Its folder, ending in '/'.
std::string ExeFolder();
// The current working folder, ending in '/'.
std::string CurrentFolder();
// Makes `folder` the current working folder; false (nothing changed, *error
// holding the reason, see error_text.h) when it cannot be entered.
bool SetCurrentFolder(const std::string& folder, std::string* error = nullptr);
// This user's home folder as $HOME names it; "" when it is not set.
std::string HomeFolder();

}  // namespace host
