#pragma once

// "No Save Folder": asks whether to go to the file sharing configuration
// because no save folder is set. The caller reads the modal result.

#include <QDialog>

class CNoSaveFolderSet : public QDialog {
public:
    explicit CNoSaveFolderSet(QWidget *parent = nullptr);
};
