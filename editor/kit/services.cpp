#include "editor/kit/services.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "editor/kit/window_registry.h"
#include "editor/shell/editor_ui.h"
#include "host/core/file_manager.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/process.h"
#include "host/core/sjis.h"

namespace editor::kit {

namespace {

EditorServices* g_current = nullptr;
bool g_endRequested = false;

DesktopServices& Desktop() {
  static DesktopServices d;
  return d;
}

// The logic layer's boxes go through the installed service, the caption is
// the tool bar's title, and the message loop is Qt's.
class WindowUi : public editor::EditorUi {
 public:
  int messageBox(std::string_view text, std::string_view caption, uint32_t type) override {
    return Services().messageBox(FromSjis(std::string(text)), FromSjis(std::string(caption)), type);
  }
  void setCaption(std::string_view caption) override {
    if (ToolBarForm* tb = ToolBar()) tb->setWindowTitle(FromSjis(std::string(caption)));
  }
  void pumpMessages() override { QCoreApplication::processEvents(); }
  void runAside(const std::function<void()>& work, const std::function<void()>& meanwhile) override;
};

// While work runs aside the windows draw, but a window manager's close is
// refused: the caller carries on with its window once the work is done.
class HoldCloses : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Close && e->spontaneous()) {
      e->ignore();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }
};

void WindowUi::runAside(const std::function<void()>& work, const std::function<void()>& meanwhile) {
  static bool busy = false;
  QCoreApplication* app = QCoreApplication::instance();
  // Nested or off the windows' thread: nothing to keep drawing.
  if (busy || !app || QThread::currentThread() != app->thread()) {
    EditorUi::runAside(work, meanwhile);
    return;
  }
  busy = true;
  QEventLoop loop;
  HoldCloses hold;
  app->installEventFilter(&hold);
  std::exception_ptr failed, meanwhileFailed;
  std::atomic<bool> done{false};
  // The worker's end reaches the loop as a queued call; should that call
  // find no memory, the loop still sees the flag on its next look.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  look.start(50);
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        failed = std::current_exception();
      }
      done = true;
      try {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      } catch (...) {
      }
    });
  } catch (...) {
    // No thread to be had (out of memory or of threads): the work runs
    // here, with the windows still until it is done.
    app->removeEventFilter(&hold);
    busy = false;
    EditorUi::runAside(work, meanwhile);
    return;
  }
  try {
    if (meanwhile) meanwhile();
  } catch (...) {
    meanwhileFailed = std::current_exception();
  }
  // Paints, timers and the accessibility bridge go on; keys and clicks stay
  // queued until the work is done, so nothing edits or saves meanwhile.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  app->removeEventFilter(&hold);
  busy = false;
  if (meanwhileFailed) std::rethrow_exception(meanwhileFailed);
  if (failed) std::rethrow_exception(failed);
}

}  // namespace

EditorServices& Services() { return g_current ? *g_current : Desktop(); }

void SetServices(EditorServices* s) {
  g_current = s;
  static WindowUi ui;
  editor::SetUi(&ui);
}

bool EndRequested() { return g_endRequested; }
void SetEndRequested(bool on) { g_endRequested = on; }

int Message(const QString& text, uint32_t type) {
  return Services().messageBox(text, QString::fromLatin1(editor::kAppTitle), type);
}

QString FromSjis(const std::string& sjis) { return QString::fromStdString(host::SjisToUtf8(sjis)); }
std::string ToSjis(const QString& text) { return host::Utf8ToSjis(text.toStdString()); }

QStringList QtNameFilters(const QString& vbFilter) {
  QStringList parts = vbFilter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QString patterns = parts[i + 1];
    if (desc.isEmpty() && patterns.isEmpty()) continue;
    // The description carries its patterns in parentheses with ";"; Qt reads
    // the patterns from the last parenthesised part, separated by blanks.
    const int open = desc.lastIndexOf(u'(');
    if (open > 0 && desc.endsWith(u')')) desc = desc.left(open).trimmed();
    patterns.replace(u';', u' ');
    out << QStringLiteral("%1 (%2)").arg(desc, patterns);
  }
  return out;
}

// ---- the desktop

int DesktopServices::messageBox(const QString& text, const QString& caption, uint32_t type) {
  QMessageBox box;
  box.setWindowTitle(caption);
  // The forms break lines with a carriage return alone.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  box.setText(shown);
  switch (type & host::MB_ICONMASK) {
    case host::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case host::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case host::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case host::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct B {
    QMessageBox::StandardButton button;
    int id;
  };
  std::vector<B> buttons;
  switch (type & host::MB_TYPEMASK) {
    case host::MB_OKCANCEL: buttons = {{QMessageBox::Ok, host::IDOK}, {QMessageBox::Cancel, host::IDCANCEL}}; break;
    case host::MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, host::IDYES}, {QMessageBox::No, host::IDNO}, {QMessageBox::Cancel, host::IDCANCEL}};
      break;
    case host::MB_YESNO: buttons = {{QMessageBox::Yes, host::IDYES}, {QMessageBox::No, host::IDNO}}; break;
    case host::MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, host::IDRETRY}, {QMessageBox::Cancel, host::IDCANCEL}}; break;
    case host::MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, host::IDABORT}, {QMessageBox::Retry, host::IDRETRY}, {QMessageBox::Ignore, host::IDIGNORE}};
      break;
    default: buttons = {{QMessageBox::Ok, host::IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const auto& b : buttons) set |= b.button;
  box.setStandardButtons(set);
  const size_t def = (type & host::MB_DEFMASK) >> 8;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].button);
  const int chosen = box.exec();
  for (const auto& b : buttons)
    if (b.button == chosen) return b.id;
  // Closed without a button: Cancel where there is one, else the default.
  return host::DefaultMessageBoxAnswer(type);
}

std::optional<QString> DesktopServices::openFile(const FileDialogRequest& request, QWidget* parent) {
  QFileDialog dialog(parent, request.title);
  dialog.setFileMode(QFileDialog::AnyFile);  // a name still to be created may be typed
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  const QStringList filters = QtNameFilters(request.filter);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  if (!request.fileName.isEmpty()) {
    // The request's folder (made absolute) and the name after it.
    const qsizetype slash = request.fileName.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : request.fileName.left(slash);
    const QString name = request.fileName.mid(slash + 1);
    dialog.setDirectory(QString::fromStdString(host::AbsolutePath(folder.toStdString())));
    if (!name.contains(u'*')) dialog.selectFile(name);
  }
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    if (!request.createPrompt || host::PathExists(chosen.toStdString())) return chosen;
    const auto answer = QMessageBox::question(
        parent, request.title.isEmpty() ? QStringLiteral("名前を付けて保存") : request.title,
        QStringLiteral("%1 は存在しません。\nファイルを作成しますか?").arg(chosen.mid(chosen.lastIndexOf(u'/') + 1)));
    if (answer == QMessageBox::Yes) return chosen;
  }
}

std::optional<QString> DesktopServices::chooseFont(QWidget* parent) {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, QApplication::font(), parent);
  if (!ok) return std::nullopt;
  return font.family();
}

bool DesktopServices::openHelp(const QString& page) {
  std::fprintf(stderr, "VelkEditor: no viewer for the compiled manual here; cannot open %s\n",
               page.toLocal8Bit().constData());
  return false;
}

bool DesktopServices::startProgram(const QString& program, const QStringList& args,
                                   const QString& workFolder) {
  std::vector<std::string> arguments;
  for (const QString& a : args) arguments.push_back(a.toStdString());
  return host::StartProcess(program.toStdString(), arguments, workFolder.toStdString()) >= 0;
}

bool DesktopServices::openFolder(const QString& path) { return host::ShowInFileManager(path.toStdString()); }

void DesktopServices::setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }
QString DesktopServices::clipboardText() { return QApplication::clipboard()->text(); }

void DesktopServices::endProgram() {
  SetEndRequested(true);
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  QCoreApplication::exit(0);
}

}  // namespace editor::kit
