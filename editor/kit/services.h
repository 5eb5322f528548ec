// What the editor's windows ask of the desktop: message boxes, file and font
// dialogs, help pages, starting programs, opening folders, the clipboard and
// ending the program. One service is in use; tests install their own to
// answer dialogs and read message texts.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QWidget;

namespace editor::kit {

// A file dialog as the forms describe it: an open dialog unless `save`.
struct FileDialogRequest {
  QString title;
  bool save = false;          // a save dialog (a name may be new; no overwrite question)
  bool createPrompt = false;  // ask before a file that does not exist is created
  QString defaultSuffix;      // added to a name typed without one ("evt")
  // Filter pairs in the forms' notation: "desc|pattern|desc|pattern|".
  QString filter;
  int filterIndex = 1;  // 1-based
  QString fileName;     // initial name; may be a folder followed by a pattern
  bool hideReadOnly = true;
};

class EditorServices {
 public:
  virtual ~EditorServices() = default;
  // Returns the button chosen (host::ID* values); `type` holds host::MB_* bits.
  virtual int messageBox(const QString& text, const QString& caption, uint32_t type) = 0;
  // The chosen file's full path; nullopt when cancelled.
  virtual std::optional<QString> openFile(const FileDialogRequest& request, QWidget* parent) = 0;
  // The chosen face name; nullopt when cancelled.
  virtual std::optional<QString> chooseFont(QWidget* parent) = 0;
  // Shows a page of the manual ("file.chm" or "file.chm::/page.html#anchor").
  virtual bool openHelp(const QString& page) = 0;
  // Starts a program with an argument vector in `workFolder`; does not wait.
  virtual bool startProgram(const QString& program, const QStringList& args,
                            const QString& workFolder) = 0;
  // Shows a folder in the desktop's file manager.
  virtual bool openFolder(const QString& path) = 0;
  virtual void setClipboardText(const QString& text) = 0;
  virtual QString clipboardText() = 0;
  // Ends the editor at once: nothing more is asked or saved.
  virtual void endProgram() = 0;
};

// The desktop's own dialogs; programs and the file manager are started
// through host/core (process.h, file_manager.h). There is no
// viewer for the compiled manual here: openHelp says so on standard error and
// returns false, so callers take their failure path.
class DesktopServices : public EditorServices {
 public:
  int messageBox(const QString& text, const QString& caption, uint32_t type) override;
  std::optional<QString> openFile(const FileDialogRequest& request, QWidget* parent) override;
  std::optional<QString> chooseFont(QWidget* parent) override;
  bool openHelp(const QString& page) override;
  bool startProgram(const QString& program, const QStringList& args,
                    const QString& workFolder) override;
  bool openFolder(const QString& path) override;
  void setClipboardText(const QString& text) override;
  QString clipboardText() override;
  void endProgram() override;
};

// The service in use (a DesktopServices until another is installed).
EditorServices& Services();
// Installs `s` (not owned; nullptr puts the desktop service back) and routes
// the logic layer's message boxes, caption and message loop through it.
void SetServices(EditorServices* s);

// True once endProgram ran in this process (main then leaves without
// entering the event loop).
bool EndRequested();
void SetEndRequested(bool on);

// A box with the application title "Velk-Editor".
int Message(const QString& text, uint32_t type);

// Qt name filters from the forms' "desc|pattern|" notation.
QStringList QtNameFilters(const QString& vbFilter);

// Shift-JIS bytes and the text a person sees.
QString FromSjis(const std::string& sjis);
std::string ToSjis(const QString& text);

}  // namespace editor::kit
