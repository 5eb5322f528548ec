#pragma once
// Program code reaches files, folders, other programs and the environment
// only through the host layer: host/core/files.h and paths.h (whole-file
// reads under a cap, files replaced whole, stored paths kept inside the game
// folder, folders, the current and home folders), process.h (programs started
// with an argument vector), file_manager.h (a folder shown in the desktop's
// file manager), profile.h and dynlib.h. This header makes the other ways in
// a compile error: the C library's and POSIX's file, folder, process and
// environment calls, the calls of the C libraries host/ wraps (SDL2,
// libsndfile, FreeType, fontconfig, FluidSynth, libvorbisfile, zlib) that
// take a path, open a library, start a program or touch the environment, and
// Qt's classes for files, folders, settings, programs, the environment,
// dynamic libraries, picture files and translations. The build force-includes
// it (-include) into each target of runtime/, editor/, fileaccess/, formats/,
// tools/ and examples/; host/ is the one place these calls live and never
// takes it.
//
// How, and why this way (g++ 12 and clang 14, glibc, Qt 6):
//
// - C library and POSIX functions are declared again with the `unavailable`
//   attribute. The attribute lands on that one function, so every way of
//   naming it fails: `rename(a, b)`, `std::rename(a, b)`, `::remove(p)`,
//   `*out = std::fopen(...)`, `&std::fopen`, a call through a using-
//   declaration. Other functions of the same name are untouched:
//   `std::remove(first, last, value)`, `list.remove(x)`, `QLocale::system()`.
//   <cstdio> and <cstdlib> come first and their functions are declared again
//   through decltype, which carries each exact type, `noexcept` included. The
//   POSIX functions are declared here ahead of their headers with glibc's own
//   types; a POSIX header read later (libstdc++'s <atomic> reads <unistd.h>)
//   then only declares them again, and the attribute stays. Unlike a
//   deprecation, `unavailable` is an error inside system headers too, so only
//   functions that no standard or Qt header calls inline are listed.
//
// - `#pragma GCC poison` bans a token, not a function: every member or
//   algorithm of that name and every system header read later that merely
//   mentions it would fail too (poisoning `remove` breaks <algorithm>,
//   `system` breaks <QLocale>, `filesystem` breaks libstdc++'s <chrono>). It
//   is used only where the names are the forbidden things themselves and no
//   header that program code reads mentions them: the file stream classes
//   (after <iosfwd>, the one header besides <fstream> that names them) and
//   posix_spawn, whose argument types are unnamed structs that cannot be
//   declared ahead of <spawn.h>. Including <fstream> or <spawn.h> then fails.
//
// - Classes cannot take `unavailable` once defined, and a class declared
//   `unavailable` ahead of its definition also fails inside Qt's own headers,
//   which name these classes (qfiledialog.h takes a QDir, qfileinfo.h a
//   QFile). So Qt's file, folder, process and environment classes, and the
//   std::filesystem namespace, are declared ahead `deprecated`, and a
//   deprecated name used in our code is made an error below. Qt and libstdc++
//   come in as system headers (CMake passes imported targets' folders with
//   -isystem), where the compiler reports no deprecation; our own headers come
//   in with -I and are checked. Naming the class is what fails: `QDir d;`,
//   `QDir::setCurrent(...)`, `QDir::mkdir`, `QFileInfo::exists(...)`. A QDir
//   that a Qt call hands back unnamed (`auto d = dialog.directory();`) is not
//   seen; the editor's dialog service (editor/kit/services.cpp) is the one
//   holder of a QFileDialog. QTranslator is one of them: the one translator
//   program code gets is velk::InstallQtTranslation's, loaded from bytes.
//
// - Members of Qt classes that program code needs for other work cannot be
//   marked from outside: QImage's, QPixmap's and QIcon's constructors, load
//   and save that take a file name, and QFontDatabase::addApplicationFont,
//   are not held here. Program code gives them bytes (loadFromData) or a
//   QBuffer.
//
// The build also passes -Werror=deprecated-declarations, so a stray
// `#pragma GCC diagnostic pop` in program code (which falls back to the
// command line's state) keeps the error. What a compiler cannot see — an
// #include of a POSIX header, a pragma or option that turns the deprecation
// error back off, code made a system header (`#pragma GCC system_header`, a
// line marker, a SYSTEM include folder) — scripts/check-file-access.sh checks.

// ---- C library: declared first by the standard headers, declared again here
#include <cstdio>
#include <cstdlib>
#include <iosfwd>

#define VELK_FILE_SERVICE_ONLY(use)                                                       \
  __attribute__((unavailable("program code reaches files, folders, programs and the " \
                             "environment through host/core: " use)))

extern "C" {
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
decltype(::fopen) fopen;
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
decltype(::freopen) freopen;
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
decltype(::fopen64) fopen64;
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
decltype(::freopen64) freopen64;
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
decltype(::fdopen) fdopen;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::tmpfile) tmpfile;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::tmpfile64) tmpfile64;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::tmpnam) tmpnam;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::tmpnam_r) tmpnam_r;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::tempnam) tempnam;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile, KeepBackup")
decltype(::rename) rename;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile, KeepBackup")
decltype(::renameat) renameat;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile, KeepBackup")
decltype(::renameat2) renameat2;
VELK_FILE_SERVICE_ONLY("RemoveFile, RemoveFolder")
decltype(::remove) remove;
VELK_FILE_SERVICE_ONLY("StartProcess (an argument vector, never a shell)")
decltype(::popen) popen;

VELK_FILE_SERVICE_ONLY("StartProcess (an argument vector, never a shell)")
decltype(::system) system;
VELK_FILE_SERVICE_ONLY("HomeFolder, UserConfigFolder, UserCacheFolder")
decltype(::getenv) getenv;
VELK_FILE_SERVICE_ONLY("HomeFolder, UserConfigFolder, UserCacheFolder")
decltype(::secure_getenv) secure_getenv;
VELK_FILE_SERVICE_ONLY("the environment is the host's")
decltype(::setenv) setenv;
VELK_FILE_SERVICE_ONLY("the environment is the host's")
decltype(::unsetenv) unsetenv;
VELK_FILE_SERVICE_ONLY("the environment is the host's")
decltype(::putenv) putenv;
VELK_FILE_SERVICE_ONLY("the environment is the host's")
decltype(::clearenv) clearenv;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::mkstemp) mkstemp;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::mkstemps) mkstemps;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::mkostemp) mkostemp;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::mkostemps) mkostemps;
VELK_FILE_SERVICE_ONLY("MakeFolder")
decltype(::mkdtemp) mkdtemp;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
decltype(::mktemp) mktemp;
// glibc's checked build (_FORTIFY_SOURCE) defines realpath inline in
// <stdlib.h>, and clang takes no attribute after a definition.
#if !defined(__clang__) || !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL == 0
VELK_FILE_SERVICE_ONLY("RealPath, AbsolutePath")
decltype(::realpath) realpath;
#endif
VELK_FILE_SERVICE_ONLY("RealPath, AbsolutePath")
decltype(::canonicalize_file_name) canonicalize_file_name;
}  // extern "C"

// ---- POSIX: declared here first, with the types glibc gives them (x86-64,
// 64-bit file offsets throughout). <unistd.h>, <fcntl.h>, <sys/stat.h> and
// <dirent.h> declare them again compatibly when something reads them.
struct stat;
struct stat64;
struct statx;
struct dirent;
struct dirent64;
struct __dirstream;

extern "C" {
// <fcntl.h>: cancellation points, so not noexcept.
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
int open(const char* file, int flags, ...);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
int open64(const char* file, int flags, ...);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
int openat(int folderFd, const char* file, int flags, ...);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile, AppendToFile")
int openat64(int folderFd, const char* file, int flags, ...);
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
int creat(const char* file, __mode_t mode);
VELK_FILE_SERVICE_ONLY("WriteFileAtomic, AtomicFile")
int creat64(const char* file, __mode_t mode);

// <sys/stat.h>
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int stat(const char* file, struct stat* out) noexcept;
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int lstat(const char* file, struct stat* out) noexcept;
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int fstatat(int folderFd, const char* file, struct stat* out, int flags) noexcept;
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int stat64(const char* file, struct stat64* out) noexcept;
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int lstat64(const char* file, struct stat64* out) noexcept;
VELK_FILE_SERVICE_ONLY("IsRegularFile, IsFolder, PathExists, FileSize, FileModifiedTime, FileMode")
int statx(int folderFd, const char* file, int flags, unsigned int mask, struct statx* out) noexcept;
VELK_FILE_SERVICE_ONLY("MakeFolder")
int mkdir(const char* path, __mode_t mode) noexcept;
VELK_FILE_SERVICE_ONLY("MakeFolder")
int mkdirat(int folderFd, const char* path, __mode_t mode) noexcept;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic (mode)")
int chmod(const char* file, __mode_t mode) noexcept;
VELK_FILE_SERVICE_ONLY("the file service")
int mkfifo(const char* path, __mode_t mode) noexcept;

// <unistd.h>
VELK_FILE_SERVICE_ONLY("RemoveFile")
int unlink(const char* name) noexcept;
VELK_FILE_SERVICE_ONLY("RemoveFile, RemoveFolder")
int unlinkat(int folderFd, const char* name, int flags) noexcept;
VELK_FILE_SERVICE_ONLY("RemoveFolder")
int rmdir(const char* path) noexcept;
VELK_FILE_SERVICE_ONLY("SetCurrentFolder")
int chdir(const char* path) noexcept;
VELK_FILE_SERVICE_ONLY("SetCurrentFolder")
int fchdir(int fd) noexcept;
VELK_FILE_SERVICE_ONLY("CurrentFolder")
char* getcwd(char* buffer, size_t size) noexcept;
VELK_FILE_SERVICE_ONLY("CurrentFolder")
char* get_current_dir_name() noexcept;
VELK_FILE_SERVICE_ONLY("KeepBackup")
int link(const char* from, const char* to) noexcept;
VELK_FILE_SERVICE_ONLY("the file service")
int symlink(const char* from, const char* to) noexcept;
VELK_FILE_SERVICE_ONLY("RealPath, ExePath")
__ssize_t readlink(const char* path, char* buffer, size_t size) noexcept;
VELK_FILE_SERVICE_ONLY("WriteFileAtomic")
int truncate(const char* file, __off_t length) noexcept;
VELK_FILE_SERVICE_ONLY("CanOpenForReading, PathExists")
int access(const char* name, int type) noexcept;
VELK_FILE_SERVICE_ONLY("the file service")
int chown(const char* file, __uid_t owner, __gid_t group) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
__pid_t fork() noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
__pid_t vfork() noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execve(const char* path, char* const argv[], char* const envp[]) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int fexecve(int fd, char* const argv[], char* const envp[]) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execv(const char* path, char* const argv[]) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execle(const char* path, const char* arg, ...) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execl(const char* path, const char* arg, ...) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execvp(const char* file, char* const argv[]) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execlp(const char* file, const char* arg, ...) noexcept;
VELK_FILE_SERVICE_ONLY("StartProcess")
int execvpe(const char* file, char* const argv[], char* const envp[]) noexcept;
VELK_FILE_SERVICE_ONLY("HomeFolder, UserConfigFolder, UserCacheFolder")
extern char** environ;
// Not syscall: libstdc++'s <atomic> calls it inline (its futex waits), and an
// `unavailable` function fails inside a system header as well. Without a POSIX
// header (scripts/check-file-access.sh) program code cannot name it.

// <dirent.h>: cancellation points, so not noexcept.
VELK_FILE_SERVICE_ONLY("FilesInFolder, FoldersInFolder")
__dirstream* opendir(const char* name);
VELK_FILE_SERVICE_ONLY("FilesInFolder, FoldersInFolder")
__dirstream* fdopendir(int fd);
VELK_FILE_SERVICE_ONLY("FilesInFolder, FoldersInFolder")
struct dirent* readdir(__dirstream* folder);
VELK_FILE_SERVICE_ONLY("FilesInFolder, FoldersInFolder")
struct dirent64* readdir64(__dirstream* folder);
VELK_FILE_SERVICE_ONLY("FilesInFolder, FoldersInFolder")
int scandir(const char* folder, struct dirent*** names, int (*select)(const struct dirent*),
            int (*compare)(const struct dirent**, const struct dirent**));
}  // extern "C"

// ---- The C libraries host/ wraps: their calls that take a path (or open a
// library, start a program or touch the environment). Declared here first by
// their structs' tags, with the types their headers give them, so a header
// read later only declares them again and the attribute stays. SDL's
// SDL_LoadBMP, SDL_SaveBMP, SDL_LoadWAV and
// SDL_GameControllerAddMappingsFromFile are macros over SDL_RWFromFile.
struct SDL_RWops;
struct sf_private_tag;
struct SF_INFO;
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct _FcConfig;
struct _fluid_synth_t;
struct _fluid_player_t;
struct OggVorbis_File;
struct gzFile_s;

extern "C" {
// SDL2
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader, WriteFileAtomic, AtomicFile")
SDL_RWops* SDL_RWFromFile(const char* file, const char* mode);
VELK_FILE_SERVICE_ONLY("ReadFileCapped")
void* SDL_LoadFile(const char* file, size_t* size);
VELK_FILE_SERVICE_ONLY("UserConfigFolder, UserCacheFolder, MakeFolder")
char* SDL_GetPrefPath(const char* organisation, const char* application);
VELK_FILE_SERVICE_ONLY("HomeFolder, UserConfigFolder, UserCacheFolder")
char* SDL_getenv(const char* name);
VELK_FILE_SERVICE_ONLY("the environment is the host's")
int SDL_setenv(const char* name, const char* value, int overwrite);
VELK_FILE_SERVICE_ONLY("DynamicLibrary (dynlib.h)")
void* SDL_LoadObject(const char* file);
VELK_FILE_SERVICE_ONLY("ShowInFileManager, StartProcess")
int SDL_OpenURL(const char* url);
// libsndfile
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
sf_private_tag* sf_open(const char* path, int mode, SF_INFO* info);
// FreeType
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int FT_New_Face(FT_LibraryRec_* library, const char* path, long faceIndex, FT_FaceRec_** face);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int FT_Attach_File(FT_FaceRec_* face, const char* path);
// fontconfig
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int FcConfigAppFontAddFile(_FcConfig* config, const unsigned char* path);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int FcConfigAppFontAddDir(_FcConfig* config, const unsigned char* path);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int FcConfigParseAndLoad(_FcConfig* config, const unsigned char* path, int complain);
// FluidSynth
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int fluid_synth_sfload(_fluid_synth_t* synth, const char* path, int resetPresets);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int fluid_player_add(_fluid_player_t* player, const char* path);
VELK_FILE_SERVICE_ONLY("ReadFileHead")
int fluid_is_soundfont(const char* path);
VELK_FILE_SERVICE_ONLY("ReadFileHead")
int fluid_is_midifile(const char* path);
// libvorbisfile
VELK_FILE_SERVICE_ONLY("ReadFileCapped, FileReader")
int ov_fopen(const char* path, OggVorbis_File* file);
// zlib
VELK_FILE_SERVICE_ONLY("ReadFileCapped, WriteFileAtomic")
gzFile_s* gzopen(const char* path, const char* mode);
VELK_FILE_SERVICE_ONLY("ReadFileCapped, WriteFileAtomic")
gzFile_s* gzopen64(const char* path, const char* mode);
}  // extern "C"

#undef VELK_FILE_SERVICE_ONLY

// ---- Names that are the forbidden things themselves (see above).
#pragma GCC poison basic_filebuf basic_ifstream basic_ofstream basic_fstream
#pragma GCC poison filebuf ifstream ofstream fstream wfilebuf wifstream wofstream wfstream
#pragma GCC poison stdio_filebuf posix_spawn posix_spawnp

// ---- Classes and namespaces: declared ahead deprecated (see above).
namespace std {
namespace [[deprecated("program code reaches files and folders through host/core/files.h and paths.h")]]
filesystem {}
}  // namespace std

#define VELK_HOST_SERVICE(use) [[deprecated("program code reaches files, folders, programs and the environment through " use)]]
// Files, folders and the names in them.
class VELK_HOST_SERVICE("host/core/files.h") QFile;
class VELK_HOST_SERVICE("host/core/files.h") QFileDevice;
class VELK_HOST_SERVICE("host/core/files.h (WriteFileAtomic)") QSaveFile;
class VELK_HOST_SERVICE("host/core/files.h (WriteFileAtomic)") QTemporaryFile;
class VELK_HOST_SERVICE("host/core/files.h (MakeFolder)") QTemporaryDir;
class VELK_HOST_SERVICE("host/core/files.h and paths.h") QDir;
class VELK_HOST_SERVICE("host/core/paths.h (FilesInFolder, FoldersInFolder)") QDirIterator;
class VELK_HOST_SERVICE("host/core/files.h and paths.h") QFileInfo;
class VELK_HOST_SERVICE("host/core/files.h") QLockFile;
class VELK_HOST_SERVICE("host/core/files.h") QFileSystemWatcher;
class VELK_HOST_SERVICE("host/core/files.h (FreeDiskBytes)") QStorageInfo;
class VELK_HOST_SERVICE("host/core/paths.h (FoldersInFolder)") QFileSystemModel;
// Settings files and the user's folders.
class VELK_HOST_SERVICE("host/core/profile.h and files.h (UserConfigFolder)") QSettings;
class VELK_HOST_SERVICE("host/core/files.h and paths.h (UserConfigFolder, HomeFolder)") QStandardPaths;
// Other programs, the environment and dynamic libraries.
class VELK_HOST_SERVICE("host/core/process.h (StartProcess)") QProcess;
class VELK_HOST_SERVICE("host/core/paths.h (HomeFolder)") QProcessEnvironment;
class VELK_HOST_SERVICE("host/core/dynlib.h") QLibrary;
class VELK_HOST_SERVICE("host/core/dynlib.h") QPluginLoader;
class VELK_HOST_SERVICE("host/core/file_manager.h and process.h") QDesktopServices;
// Classes whose work is reading or writing a named file. Pictures come in as
// bytes read through host/core (QImage::loadFromData) and go out the same way.
class VELK_HOST_SERVICE("host/core/files.h (ReadFileCapped) and QImage::loadFromData") QImageReader;
class VELK_HOST_SERVICE("host/core/files.h (WriteFileAtomic) and QImage::save to a QBuffer") QImageWriter;
class VELK_HOST_SERVICE("host/core/files.h (ReadFileCapped)") QMovie;
// A translator loads files; program code hands Qt a translation's bytes
// through velk::InstallQtTranslation below.
class VELK_HOST_SERVICE("host/core/files.h (ReadFileCapped) and velk::InstallQtTranslation") QTranslator;
#undef VELK_HOST_SERVICE

// Qt's environment functions, in targets that use Qt.
#if __has_include(<QtCore/qglobal.h>)
#include <QtCore/qglobal.h>
#define VELK_HOST_ENVIRONMENT \
  __attribute__((unavailable("program code reads the environment through host/core/paths.h (HomeFolder)")))
VELK_HOST_ENVIRONMENT decltype(::qgetenv) qgetenv;
VELK_HOST_ENVIRONMENT decltype(::qputenv) qputenv;
VELK_HOST_ENVIRONMENT decltype(::qunsetenv) qunsetenv;
VELK_HOST_ENVIRONMENT QString qEnvironmentVariable(const char* name);
VELK_HOST_ENVIRONMENT QString qEnvironmentVariable(const char* name, const QString& fallback);
VELK_HOST_ENVIRONMENT decltype(::qEnvironmentVariableIsEmpty) qEnvironmentVariableIsEmpty;
VELK_HOST_ENVIRONMENT decltype(::qEnvironmentVariableIsSet) qEnvironmentVariableIsSet;
// Written out: a decltype redeclaration here repeats the default argument.
VELK_HOST_ENVIRONMENT int qEnvironmentVariableIntValue(const char* name, bool* ok) noexcept;
#undef VELK_HOST_ENVIRONMENT
#endif

// The one way program code installs a Qt translation: the .qm file's bytes,
// read through host/core, handed to a translator that keeps them (Qt reads
// them in place) and that no code outside this function can name, so its
// file loads stay out of reach. False when Qt refuses the bytes or there is
// no application.
#if __has_include(<QtCore/qtranslator.h>)
#include <QtCore/qcoreapplication.h>
#include <QtCore/qtranslator.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
namespace velk {
inline bool InstallQtTranslation(std::vector<uint8_t> bytes) {
  class FromBytes final : public QTranslator {
   public:
    explicit FromBytes(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
    bool loadBytes() { return bytes_.size() <= size_t(INT_MAX) && load(bytes_.data(), int(bytes_.size())); }

   private:
    std::vector<uint8_t> bytes_;
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto* translator = new FromBytes(std::move(bytes));
  if (!translator->loadBytes() || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  translator->setParent(app);
  return true;
}
}  // namespace velk
#pragma GCC diagnostic pop
#endif

// A deprecated name used in program code is an error (Qt and the standard
// library, read as system headers, are not reported).
#pragma GCC diagnostic error "-Wdeprecated-declarations"
