// SharedFilesRescannedDialog: the small modeless notice of what a rescan of
// the shared folders changed. Deleted when it closes.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QPlainTextEdit;

class SharedFilesRescannedDialog : public QDialog {
    Q_OBJECT
public:
    explicit SharedFilesRescannedDialog(QWidget* parent = nullptr);
    // Appends the text as a new paragraph of plain text.
    void AppendText(const QString& text);

    // The notice the main window opens for one rescan, shown.
    static SharedFilesRescannedDialog* ShowCounts(QWidget* parent, int added, int removed);

    QDialogButtonBox* buttonBox = nullptr;
    QPlainTextEdit* plainTextEdit = nullptr;
};
