/*
 * Copies each folder of the store's folder map into the browsed-share model, turning every file's
 * name, size and attribute pairs into a BrowsedFile appended to that folder's list.
 */
#include "qtclient/forms/browse/browsedshare.h"

#include "qtclient/store/fileinfo.h"

void MergeShare(const FileInfoMap& source, BrowsedShare& target, bool isPrivate)
{
    for (const auto& folder : source) {
        // operator[] creates a folder not yet present; a folder already there keeps its files and
        // only its private flag is overwritten.
        BrowsedFolder& browsed = target[folder.first];
        browsed.isPrivate = isPrivate;
        browsed.files.reserve(browsed.files.size() + folder.second.size());
        for (const FileInfo& info : folder.second) {
            BrowsedFile file;
            file.name = info.m_name;
            file.size = quint64(info.m_size);
            for (const auto& attribute : info.m_attributes.m_attributes)
                file.attributes[int(attribute.first)] = attribute.second;
            browsed.files.push_back(std::move(file));
        }
    }
}
