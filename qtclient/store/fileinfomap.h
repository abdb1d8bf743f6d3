// The composite records that shared-file lists and folder contents carry:
// FileInfoSet, FileInfoMap (with its shared pointer) and
// AttributeTranslationTable, declared as Qt meta-types for signals.
#pragma once

#include "qtclient/store/fileinfo.h"
#include "qtclient/store/stream.h"

#include <QMetaType>

Q_DECLARE_METATYPE(FileInfo)
Q_DECLARE_METATYPE(FileInfoSet)
Q_DECLARE_METATYPE(FileInfoMap)
Q_DECLARE_METATYPE(FileInfoMapPtr)
Q_DECLARE_METATYPE(AttributeTranslationTable)
