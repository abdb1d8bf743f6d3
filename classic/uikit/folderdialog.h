#pragma once

// Picks a folder with the file dialog: OK takes the folder being shown, or
// the subfolder selected in it, and never asks for a file. Mode 0 opens
// ("Open", "Open Folder"), mode 1 selects ("Select", "Select Folder").

#include <QFileDialog>
#include <QString>

class CFolderDialog : public QFileDialog {
public:
    // Starts in the path's folder: the part before its last separator, so a
    // path ending in a separator opens that folder and a folder path without
    // one opens its parent.
    CFolderDialog(const QString &path, int mode, QWidget *parent = nullptr);

    // Runs the dialog modally; on OK m_folder holds the folder chosen.
    int DoModal();

    static QString StartFolder(const QString &path);

    QString m_folder;

private:
    int m_mode;
};
