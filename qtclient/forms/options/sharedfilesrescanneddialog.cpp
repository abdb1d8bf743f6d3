/*
 * Builds a small notice with a text box above an OK button and grows it to fit two lines of text.
 * ShowCounts fills in the added and removed counts and shows the dialog without blocking. The
 * dialog deletes itself when it closes, so the pointer ShowCounts returns is only good until then.
 */
#include "qtclient/forms/options/sharedfilesrescanneddialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

SharedFilesRescannedDialog::SharedFilesRescannedDialog(QWidget* parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SharedFilesRescannedDialog"));
    resize(337, 88);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(QRect(190, 60, 141, 21));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    plainTextEdit = new QPlainTextEdit(this);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    plainTextEdit->setGeometry(QRect(10, 10, 321, 41));
    // Room for both lines in the font in use (with a line's worth of the
    // editor's own spacing): the fixed 41 pixels show only one line of a
    // common desktop font.
    const int needed = 3 * plainTextEdit->fontMetrics().lineSpacing() + 2 * plainTextEdit->frameWidth() +
                       2 * int(plainTextEdit->document()->documentMargin());
    // The window only grows, never shrinks. For example, line spacing 17, frame 1 and margin 4
    // give 51+2+8=61, so extra is 20: the text box gets 61 tall, and the button row moves down and
    // the window grows by those same 20 pixels.
    if (needed > 41) {
        const int extra = needed - 41;
        plainTextEdit->resize(321, needed);
        buttonBox->move(190, 60 + extra);
        resize(337, 88 + extra);
    }
    setWindowTitle(QCoreApplication::translate("SharedFilesRescannedDialog", "Dialog"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closing the dialog deletes it, so no caller may use its pointer after close.
    setAttribute(Qt::WA_DeleteOnClose);
}

void SharedFilesRescannedDialog::AppendText(const QString& text)
{
    plainTextEdit->appendPlainText(text);
    // The notice reads from its first line.
    plainTextEdit->moveCursor(QTextCursor::Start);
}

SharedFilesRescannedDialog* SharedFilesRescannedDialog::ShowCounts(QWidget* parent, int added, int removed)
{
    auto* dialog = new SharedFilesRescannedDialog(parent);
    dialog->AppendText(QCoreApplication::translate("MainWindow", "%1 files added.").arg(added));
    dialog->AppendText(QCoreApplication::translate("MainWindow", "%1 files removed.").arg(removed));
    dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "Shared Files Rescanned"));
    dialog->show();
    return dialog;
}
