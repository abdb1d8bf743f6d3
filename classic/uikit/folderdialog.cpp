/*
 * Builds a folder-only, non-native file dialog labelled by mode and turns its result into one
 * cleaned folder path.
 */
#include "classic/uikit/folderdialog.h"

#include "classic/platform/modal.h"

#include <QDir>
#include <QFileInfo>

QString CFolderDialog::StartFolder(const QString &path)
{
    // Either separator counts: "/home/ann/a.txt" and "/home/ann/" both give "/home/ann", "/a"
    // gives "/", and a bare name gives an empty string, so no start folder is set.
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return QString();
    // The root itself keeps its separator.
    return cut == 0 ? path.left(1) : path.left(cut);
}

CFolderDialog::CFolderDialog(const QString &path, int mode, QWidget *parent)
    : QFileDialog(parent), m_folder(StartFolder(path)), m_mode(mode)
{
    setObjectName(QStringLiteral("folderDialog"));
    // The window layer's own dialog, so the labels below can be set.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (!m_folder.isEmpty())
        setDirectory(m_folder);
    setLabelText(QFileDialog::FileName, QStringLiteral("Folder name:"));
    setLabelText(QFileDialog::FileType, QString());
    // Any other mode leaves the button and the title empty.
    switch (m_mode) {
    case 0:
        setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        setWindowTitle(QStringLiteral("Open Folder"));
        break;
    case 1:
        setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
        setWindowTitle(QStringLiteral("Select Folder"));
        break;
    default:
        setLabelText(QFileDialog::Accept, QString());
        setWindowTitle(QString());
        break;
    }
}

int CFolderDialog::DoModal()
{
    const int result = ui::ExecDialog(this);
    if (result == QDialog::Accepted) {
        const QStringList chosen = selectedFiles();
        // With nothing selected, the folder being shown is taken.
        QString folder = chosen.isEmpty() ? directory().absolutePath() : chosen.front();
        // A file typed or selected stands for the folder it is in.
        if (!QFileInfo(folder).isDir())
            folder = QFileInfo(folder).absolutePath();
        // cleanPath drops doubled separators and dot parts, so m_folder has one form whichever way
        // the folder was picked.
        m_folder = QDir::cleanPath(folder);
    }
    return result;
}
