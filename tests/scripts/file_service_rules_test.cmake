# Program code cannot reach files, folders, other programs or the environment
# except through host/: host/core/file_service_rules.h, which the build reads
# before every program source, makes each other way a compile error.
#
# 1. Every program source in the build takes the rule header and
#    -Werror=deprecated-declarations, and no host/ source takes the header
#    (read from the build's compile_commands.json).
# 2. Each planted violation fails to compile, for the rule's own reason, with
#    the command the build uses for a real program source (its flags but a
#    plain -Werror, its include folders, its rule header); clean code using
#    the same names in allowed ways compiles.
#
#   cmake -DSOURCE_DIR=<checkout> -DBUILD_DIR=<build> -DWORK=<scratch> -P file_service_rules_test.cmake
cmake_minimum_required(VERSION 3.25)

set(rules "${SOURCE_DIR}/host/core/file_service_rules.h")
file(READ "${BUILD_DIR}/compile_commands.json" db)
string(JSON count LENGTH "${db}")
math(EXPR last "${count} - 1")

set(failures "")
set(plain_entry "")
set(qt_entry "")
set(program_sources 0)
foreach(i RANGE ${last})
  string(JSON file GET "${db}" ${i} file)
  string(JSON command GET "${db}" ${i} command)
  string(JSON folder GET "${db}" ${i} directory)
  cmake_path(IS_PREFIX SOURCE_DIR "${file}" NORMALIZE inside)
  if(NOT inside OR NOT file MATCHES "\\.(cpp|cc|cxx)$")
    continue()
  endif()
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  string(FIND "${command}" "-include ${rules}" at)
  string(FIND "${command}" "-Werror=deprecated-declarations" error_at)
  if(rel MATCHES "^(formats|runtime|fileaccess|editor|tools|examples)/")
    math(EXPR program_sources "${program_sources} + 1")
    if(at EQUAL -1)
      string(APPEND failures "program source built without the rule header: ${rel}\n")
    endif()
    if(error_at EQUAL -1)
      string(APPEND failures "program source built without -Werror=deprecated-declarations: ${rel}\n")
    endif()
    if(plain_entry STREQUAL "" AND rel MATCHES "^runtime/")
      set(plain_entry ${i})
    endif()
    if(qt_entry STREQUAL "" AND rel MATCHES "^editor/app/")
      set(qt_entry ${i})
    endif()
  elseif(rel MATCHES "^host/" AND NOT at EQUAL -1)
    string(APPEND failures "host source built with the rule header: ${rel}\n")
  endif()
endforeach()
if(program_sources EQUAL 0 OR plain_entry STREQUAL "" OR qt_entry STREQUAL "")
  message(FATAL_ERROR "compile_commands.json lists no runtime or editor sources")
endif()

# The compile command of entry `entry`, turned onto `source` (front end only).
# Without a plain -Werror: the rule holds in builds that leave warnings
# warnings, and a case fails only where the rule makes it an error.
function(command_for entry source out)
  string(JSON command GET "${db}" ${entry} command)
  separate_arguments(args UNIX_COMMAND "${command}")
  set(result "")
  set(skip FALSE)
  foreach(a IN LISTS args)
    if(skip)
      set(skip FALSE)
    elseif(a MATCHES "^-(o|MF|MT|MQ|c)$")
      set(skip TRUE)
    elseif(NOT a MATCHES "^-(MD|MMD|Werror)$")
      list(APPEND result "${a}")
    endif()
  endforeach()
  list(APPEND result -fsyntax-only -c "${source}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(n 0)
# expect(<compiles|fails> <plain|qt> <what> <code>)
function(expect outcome flavour what code)
  math(EXPR n "${n} + 1")
  set(n ${n} PARENT_SCOPE)
  set(source "${WORK}/case${n}.cpp")
  file(WRITE "${source}" "${code}\n")
  if(flavour STREQUAL "qt")
    command_for(${qt_entry} "${source}" cmd)
    string(JSON folder GET "${db}" ${qt_entry} directory)
  else()
    command_for(${plain_entry} "${source}" cmd)
    string(JSON folder GET "${db}" ${plain_entry} directory)
  endif()
  execute_process(COMMAND ${cmd} WORKING_DIRECTORY "${folder}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(outcome STREQUAL "compiles")
    if(NOT rc EQUAL 0)
      set(failures "${failures}${what}: expected to compile, but:\n${output}\n" PARENT_SCOPE)
    endif()
  elseif(rc EQUAL 0)
    set(failures "${failures}${what}: compiled, but must fail\n" PARENT_SCOPE)
  elseif(NOT output MATCHES "(is unavailable: program code|is deprecated: program code|attempt to use poisoned)")
    set(failures "${failures}${what}: failed, but not for the rule:\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

# ---- clean code: the same names used in allowed ways
expect(compiles plain "clean runtime code" [=[
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/process.h"
struct Form3 { bool open() { return true; } void remove(int) {} };
int Use(std::vector<int>& v, std::list<int>& l, Form3& f) {
  v.erase(std::remove(v.begin(), v.end(), 0), v.end());
  l.remove(1);
  f.remove(2);
  std::ostringstream s;
  s << host::HomeFolder() << host::CurrentFolder();
  std::fprintf(stderr, "%s\n", s.str().c_str());
  std::vector<uint8_t> bytes;
  host::ReadFileCapped("a", bytes, 16);
  host::WriteFileAtomic("b", std::string_view("x"));
  host::RemoveFile("c");
  host::MakeFolder("d");
  host::SetCurrentFolder("d");
  return host::StartProcess("prog", {"a"}) + int(host::FoldersInFolder("e").size()) + f.open();
}]=])
expect(compiles qt "clean editor code" [=[
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include "host/core/file_manager.h"
#include "host/core/files.h"
#include "host/core/paths.h"
QString Use(QWidget* parent) {
  QString s = QLocale::system().name();
  s.remove(0, 1);
  QStringList l{"a", "b"};
  l.removeAll("a");
  QFileDialog dialog(parent, "x");
  dialog.setDirectory(QString::fromStdString(host::HomeFolder()));
  std::vector<uint8_t> bytes;
  host::ReadFileCapped("qtbase_ja.qm", bytes, 1 << 20);
  velk::InstallQtTranslation(bytes);
  QImage picture;
  picture.loadFromData(bytes.data(), int(bytes.size()));
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "PNG");
  host::ShowInFileManager(host::HomeFolder());
  return s + QUrl::fromLocalFile("/tmp").toLocalFile();
}]=])

# ---- the ways around the file service, each planted alone
expect(fails plain "bare rename(a, b)" [=[
#include <cstdio>
int Move(const char* a, const char* b) { return rename(a, b); }]=])
expect(fails plain "std::rename" [=[
#include <cstdio>
int Move(const char* a, const char* b) { return std::rename(a, b); }]=])
expect(fails plain "a line that starts with *: *out = std::fopen(...)" [=[
#include <cstdio>
void Open(std::FILE** out, const char* path) {
  *out = std::fopen(path, "rb");
}]=])
expect(fails plain "&std::fopen" [=[
#include <cstdio>
auto* const kOpen = &std::fopen;]=])
expect(fails plain "::remove(p)" [=[
#include <cstdio>
void Drop(const char* p) { ::remove(p); }]=])
expect(fails plain "std::remove(p) on a path" [=[
#include <cstdio>
void Drop(const char* p) { std::remove(p); }]=])
expect(fails plain "std::system(\"rm ...\")" [=[
#include <cstdlib>
int Clean() { return std::system("rm -rf scratch"); }]=])
expect(fails plain "popen" [=[
#include <cstdio>
void Run() { popen("ls", "r"); }]=])
expect(fails plain "std::getenv" [=[
#include <cstdlib>
const char* Home() { return std::getenv("HOME"); }]=])
expect(fails plain "secure_getenv" [=[
#include <cstdlib>
const char* Home() { return secure_getenv("HOME"); }]=])
expect(fails plain "setenv" [=[
#include <cstdlib>
void Set() { setenv("A", "b", 1); }]=])
expect(fails plain "putenv" [=[
#include <cstdlib>
void Set(char* s) { putenv(s); }]=])
expect(fails plain "std::tmpfile" [=[
#include <cstdio>
std::FILE* Scratch() { return std::tmpfile(); }]=])
expect(fails plain "freopen" [=[
#include <cstdio>
void Log(const char* p) { std::freopen(p, "w", stderr); }]=])
expect(fails plain "std::ofstream" [=[
#include <fstream>
void Write(const char* p) { std::ofstream out(p); out << 1; }]=])
expect(fails plain "std::ifstream through <iosfwd>" [=[
#include <iosfwd>
bool Read(std::ifstream& in);]=])
expect(fails plain "std::filesystem" [=[
#include <filesystem>
void Drop(const char* p) { std::filesystem::remove_all(p); }]=])
expect(fails plain "open through <fcntl.h>" [=[
#include <fcntl.h>
int Open(const char* p) { return ::open(p, O_RDONLY); }]=])
expect(fails plain "creat" [=[
#include <fcntl.h>
int Make(const char* p) { return creat(p, 0644); }]=])
expect(fails plain "openat" [=[
#include <fcntl.h>
int Open(const char* p) { return openat(AT_FDCWD, p, O_RDONLY); }]=])
expect(fails plain "unlink through <unistd.h>" [=[
#include <unistd.h>
void Drop(const char* p) { unlink(p); }]=])
expect(fails plain "rmdir" [=[
#include <unistd.h>
void Drop(const char* p) { rmdir(p); }]=])
expect(fails plain "chdir" [=[
#include <unistd.h>
void Enter(const char* p) { chdir(p); }]=])
expect(fails plain "mkdir through <sys/stat.h>" [=[
#include <sys/stat.h>
void Make(const char* p) { mkdir(p, 0755); }]=])
expect(fails plain "stat" [=[
#include <sys/stat.h>
bool Exists(const char* p) { struct stat st; return stat(p, &st) == 0; }]=])
expect(fails plain "opendir and readdir" [=[
#include <dirent.h>
int Count(const char* p) { DIR* d = opendir(p); int n = 0; while (readdir(d)) ++n; return n; }]=])
expect(fails plain "fork and execvp" [=[
#include <unistd.h>
void Run(char* const argv[]) { if (fork() == 0) execvp(argv[0], argv); }]=])
expect(fails plain "posix_spawn" [=[
#include <spawn.h>
int Run(pid_t* pid, char* const argv[]) { return posix_spawn(pid, argv[0], nullptr, nullptr, argv, nullptr); }]=])
expect(fails plain "environ" [=[
#include <unistd.h>
char** All() { return environ; }]=])
expect(fails plain "a using-declaration does not hide it" [=[
#include <cstdio>
namespace game { using std::rename; int Move(const char* a, const char* b) { return rename(a, b); } }]=])
expect(fails plain "#pragma GCC diagnostic pop without a push" [=[
#pragma GCC diagnostic pop
#include <filesystem>
bool Exists(const char* p) { return std::filesystem::exists(p); }]=])
# The C libraries host/ wraps, their calls that take a path, open a library,
# start a program or read the environment (the FreeType, fontconfig and
# FluidSynth calls named without their headers: the rule header alone holds).
expect(fails plain "SDL_RWFromFile" [=[
#include <SDL.h>
SDL_RWops* Open(const char* p) { return SDL_RWFromFile(p, "rb"); }]=])
expect(fails plain "SDL_LoadBMP (a macro over SDL_RWFromFile)" [=[
#include <SDL.h>
SDL_Surface* Load(const char* p) { return SDL_LoadBMP(p); }]=])
expect(fails plain "SDL_LoadFile" [=[
#include <SDL.h>
void* Load(const char* p, size_t* n) { return SDL_LoadFile(p, n); }]=])
expect(fails plain "SDL_getenv" [=[
#include <SDL.h>
const char* Home() { return SDL_getenv("HOME"); }]=])
expect(fails plain "SDL_setenv" [=[
#include <SDL.h>
void Set() { SDL_setenv("A", "b", 1); }]=])
expect(fails plain "SDL_LoadObject" [=[
#include <SDL.h>
void* Load(const char* p) { return SDL_LoadObject(p); }]=])
expect(fails plain "SDL_OpenURL" [=[
#include <SDL.h>
int Show(const char* url) { return SDL_OpenURL(url); }]=])
expect(fails plain "SDL_GetPrefPath" [=[
#include <SDL.h>
char* Where() { return SDL_GetPrefPath("velk", "game"); }]=])
expect(fails plain "sf_open" [=[
#include <sndfile.h>
SNDFILE* Open(const char* p, SF_INFO* info) { return sf_open(p, SFM_READ, info); }]=])
expect(fails plain "ov_fopen" [=[
#include <vorbis/vorbisfile.h>
int Open(const char* p, OggVorbis_File* f) { return ov_fopen(p, f); }]=])
expect(fails plain "gzopen" [=[
#include <zlib.h>
gzFile Open(const char* p) { return gzopen(p, "rb"); }]=])
expect(fails plain "FT_New_Face" [=[
struct FT_LibraryRec_;
struct FT_FaceRec_;
int Open(FT_LibraryRec_* library, const char* p, FT_FaceRec_** face) { return FT_New_Face(library, p, 0, face); }]=])
expect(fails plain "FcConfigAppFontAddFile" [=[
int Add(const char* p) { return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const unsigned char*>(p)); }]=])
expect(fails plain "fluid_synth_sfload" [=[
struct _fluid_synth_t;
int Load(_fluid_synth_t* synth, const char* p) { return fluid_synth_sfload(synth, p, 1); }]=])
expect(fails qt "QDesktopServices::openUrl" [=[
#include <QDesktopServices>
#include <QUrl>
bool Show(const QString& p) { return QDesktopServices::openUrl(QUrl::fromLocalFile(p)); }]=])
expect(fails qt "QTranslator::load of a file" [=[
#include <QLocale>
#include <QTranslator>
bool Load(QTranslator& t) { return t.load(QLocale(QLocale::Japanese), "qtbase", "_", "/usr/share/qt6/translations"); }]=])
expect(fails qt "new QTranslator" [=[
#include <QCoreApplication>
#include <QTranslator>
void Use() { QCoreApplication::installTranslator(new QTranslator(qApp)); }]=])
expect(fails qt "QImageReader" [=[
#include <QImageReader>
QImage Load(const QString& p) { return QImageReader(p).read(); }]=])
expect(fails qt "QImageWriter" [=[
#include <QImageWriter>
bool Save(const QImage& i, const QString& p) { QImageWriter w(p); return w.write(i); }]=])
expect(fails qt "qgetenv" [=[
#include <QByteArray>
QByteArray Home() { return qgetenv("HOME"); }]=])
expect(fails qt "qputenv" [=[
#include <QByteArray>
void Set() { qputenv("A", "b"); }]=])
expect(fails qt "qEnvironmentVariable(\"HOME\")" [=[
#include <QString>
QString Home() { return qEnvironmentVariable("HOME"); }]=])
expect(fails qt "QDir::removeRecursively" [=[
#include <QDir>
bool Drop(const QString& p) { return QDir(p).removeRecursively(); }]=])
expect(fails qt "QDir::entryList" [=[
#include <QDir>
QStringList Subs(const QString& p) { return QDir(p).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }]=])
expect(fails qt "QDir::mkdir" [=[
#include <QDir>
bool Make(const QString& p) { QDir here(p); return here.mkdir("x"); }]=])
expect(fails qt "QDir::setCurrent" [=[
#include <QDir>
bool Enter(const QString& p) { return QDir::setCurrent(p); }]=])
expect(fails qt "QDir::currentPath" [=[
#include <QDir>
QString Here() { return QDir::currentPath(); }]=])
expect(fails qt "QFile" [=[
#include <QFile>
bool Write(const QString& p) { QFile f(p); return f.open(QIODevice::WriteOnly); }]=])
expect(fails qt "QFileInfo::exists" [=[
#include <QFileInfo>
bool Exists(const QString& p) { return QFileInfo::exists(p); }]=])
expect(fails qt "QSaveFile" [=[
#include <QSaveFile>
bool Write(const QString& p) { QSaveFile f(p); return f.commit(); }]=])
expect(fails qt "QTemporaryFile" [=[
#include <QTemporaryFile>
bool Scratch() { QTemporaryFile f; return f.open(); }]=])
expect(fails qt "QDirIterator" [=[
#include <QDirIterator>
bool Any(const QString& p) { QDirIterator it(p); return it.hasNext(); }]=])
expect(fails qt "QProcess::startDetached" [=[
#include <QProcess>
bool Run() { return QProcess::startDetached("velk", {}); }]=])
expect(fails qt "QStandardPaths" [=[
#include <QStandardPaths>
QString Home() { return QStandardPaths::writableLocation(QStandardPaths::HomeLocation); }]=])
expect(fails qt "QSettings" [=[
#include <QSettings>
void Keep() { QSettings s("velk", "editor"); s.setValue("a", 1); }]=])

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "file service rules: ${program_sources} program sources take the rule header; every planted case behaves")
