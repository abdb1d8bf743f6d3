// The file and folder choosers of the options page and its dialogs. The
// platform's dialogs by default; tests put a chooser of their own in place.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace OptionsDialogs {

enum class Choice { OpenFile, SaveFile, Folder };

// Returns the chosen path (native separators as the platform gives them), or
// an empty text when the user cancelled.
using Chooser = std::function<QString(Choice choice, QWidget* parent, const QString& caption, const QString& filter)>;
// Null restores the platform dialogs.
void SetChooser(Chooser chooser);
QString Choose(Choice choice, QWidget* parent, const QString& caption, const QString& filter = QString());

} // namespace OptionsDialogs
