/*
 * Keeps one process-wide chooser in a function-local static. Choose sends each request to that
 * chooser when one is set, and otherwise to the matching QFileDialog call. SetChooser replaces it,
 * and an empty one brings the platform dialogs back.
 */
#include "qtclient/forms/options/optionsdialogs.h"

#include <QFileDialog>

namespace OptionsDialogs {

namespace {
Chooser& Current()
{
    static Chooser chooser;
    return chooser;
}
} // namespace

void SetChooser(Chooser chooser)
{
    Current() = std::move(chooser);
}

QString Choose(Choice choice, QWidget* parent, const QString& caption, const QString& filter)
{
    if (Current())
        return Current()(choice, parent, caption, filter);
    switch (choice) {
    case Choice::OpenFile: return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    case Choice::SaveFile: return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
    // The filter is not used for folders; only directories are listed.
    case Choice::Folder:
        return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
    }
    return QString();
}

} // namespace OptionsDialogs
