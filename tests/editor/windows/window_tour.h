// Opens every editor window on a game, the way an author reaches it: the
// start-up's folder and scene choosers, the tool bar, the event file window
// and its list, each kind's editor on an event of that kind, their dialogs,
// the placement view, the map editor with its palette and dialog, and the
// release window. Each window is handed to a visitor while it is shown.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace windowtour {

using Visitor = std::function<void(const QString& name, QWidget* window)>;

// `dataFolder` holds the editor's data files (func.csv, val.csv,
// template.evt); they are copied into a fresh editor folder. Message boxes
// are answered with their default button and written to standard error.
// Returns the names of the windows that did not open.
QStringList Tour(const QString& dataFolder, const QString& workFolder, const Visitor& visit);

}  // namespace windowtour
