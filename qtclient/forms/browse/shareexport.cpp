/*
 * Writes the browse tree as XML by walking its rows depth first with an explicit stack: a folder
 * element opens when its row is entered, and its files are written and the element closed only
 * once every child row is done, so subfolders come before the folder's own files. Every name
 * passes through XmlSafe before it is written. WriteFile runs Write through a QSaveFile, which
 * replaces the target only on commit. SuggestedFileName derives a save name from the user's name.
 */
#include "qtclient/forms/browse/shareexport.h"

#include "qtclient/store/decodetext.h"
#include "qtclient/store/helpers.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTreeWidget>
#include <QXmlStreamWriter>

#include <vector>

namespace ShareExport {

QString XmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A valid surrogate pair is kept whole and the index skips past its low half; a surrogate
        // without its partner is dropped by the next check.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(c);
            safe.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate())
            continue;
        // XML 1.0 allows no control characters other than tab, line feed and carriage return, so a
        // character such as U+0001 is dropped.
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        // U+FFFE and U+FFFF are noncharacters that XML 1.0 does not allow.
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        safe.append(c);
    }
    return safe;
}

namespace {

void WriteFiles(QXmlStreamWriter& writer, const BrowsedFolder* folder)
{
    if (!folder)
        return;
    for (const BrowsedFile& file : folder->files) {
        writer.writeStartElement(QStringLiteral("file"));
        writer.writeAttribute(QStringLiteral("name"), XmlSafe(DecodeText(file.name)));
        writer.writeAttribute(QStringLiteral("size"), FormatThousands(qint64(file.size)));
        // Code 2 is the variable-bitrate flag: any nonzero value writes mode 2, zero writes 1, and
        // a file without the code gets no bitrate_mode attribute.
        const auto mode = file.attributes.find(2);
        if (mode != file.attributes.end())
            writer.writeAttribute(QStringLiteral("bitrate_mode"),
                                  mode->second != 0 ? QStringLiteral("2") : QStringLiteral("1"));
        const auto bitrate = file.attributes.find(0);
        if (bitrate != file.attributes.end())
            writer.writeAttribute(QStringLiteral("bitrate"), QString::number(bitrate->second));
        writer.writeEndElement();
    }
}

} // namespace

bool Write(QIODevice& device, const QString& user, const QTreeWidget& tree, const FolderOf& folderOf)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("user"));
    writer.writeAttribute(QStringLiteral("name"), XmlSafe(user));
    // A walk with its own stack: a share's nesting must not decide how deep
    // the program's stack grows.
    struct Frame {
        QTreeWidgetItem* item;
        int nextChild;
    };
    std::vector<Frame> stack;
    for (int top = 0; top < tree.topLevelItemCount(); ++top) {
        QTreeWidgetItem* root = tree.topLevelItem(top);
        writer.writeStartElement(QStringLiteral("folder"));
        writer.writeAttribute(QStringLiteral("name"), XmlSafe(root->text(0)));
        stack.push_back({root, 0});
        while (!stack.empty()) {
            // The frame reference is read before any push_back and not used after one, since a
            // push may reallocate the vector.
            Frame& frame = stack.back();
            if (frame.nextChild < frame.item->childCount()) {
                QTreeWidgetItem* child = frame.item->child(frame.nextChild++);
                writer.writeStartElement(QStringLiteral("folder"));
                writer.writeAttribute(QStringLiteral("name"), XmlSafe(child->text(0)));
                stack.push_back({child, 0});
                continue;
            }
            // All children are done: the folder's files follow its subfolders, then its element
            // closes.
            WriteFiles(writer, folderOf(frame.item));
            writer.writeEndElement();
            stack.pop_back();
        }
        // Checked once per top-level folder, so a failing device stops the walk before the next
        // root.
        if (writer.hasError())
            return false;
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

bool WriteFile(const QString& path, const QString& user, const QTreeWidget& tree, const FolderOf& folderOf,
               QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!Write(file, user, tree, folderOf)) {
        if (error)
            *error = file.errorString();
        // Discards the partly written temporary, leaving any file already at the path as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString SuggestedFileName(const QString& user)
{
    QString name = user;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // For example "../x" becomes ".._x" after the separator replacements and "_x" once the leading
    // dots are gone; a name made only of dots ends empty and falls back to "share".
    name.remove(QChar(0));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("share") : name;
}

} // namespace ShareExport
