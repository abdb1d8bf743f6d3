// The stream layer's readers of the Qt client: each input is a selector
// byte list (one reader per byte) applied, in turn, to the rest of the input
// as one stream, the way a message handler reads field after field. A
// failed read ends the run, as it ends a handler.
#include "fuzz/fuzzsupport.h"

#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"
#include "qtclient/store/userstats.h"

#include <list>
#include <set>
#include <string>

namespace {

bool ReadOne(quint8 selector, MemStream& in)
{
    switch (selector % 17) {
    case 0: {
        quint8 v;
        return in.readNumber(v);
    }
    case 1: {
        quint32 v;
        return in.readNumber(v);
    }
    case 2: {
        quint64 v;
        return in.readNumber(v);
    }
    case 3: {
        bool v;
        return in.readBool(v);
    }
    case 4: {
        std::string v;
        return in.readStdString(v);
    }
    case 5: {
        QString v;
        return in.readQString(v);
    }
    case 6: {
        std::list<QString> v;
        return in.readStringList(v);
    }
    case 7: {
        std::set<QString> v;
        return in.readStringSet(v);
    }
    case 8: {
        std::list<quint32> v;
        return in.readNumberList(v);
    }
    case 9: {
        std::list<UserStats> v;
        return in.readUserStatsList(v);
    }
    case 10: {
        UserAddressList v;
        return in.readUserAddressList(v);
    }
    case 11: {
        StringPairList v;
        return in.readStringPairList(v);
    }
    case 12: {
        StringNumberList v;
        return in.readStringNumberList(v);
    }
    case 13: {
        std::pair<quint32, quint32> v;
        return in.readPair(v);
    }
    case 14: {
        std::list<FileInfo> v;
        return in.readFileInfoList(v);
    }
    case 15: {
        FileInfoMap v;
        return in.readFileInfoMap(v);
    }
    default: {
        AttributeTranslationTable v;
        return in.readAttributeTranslationTable(v);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte counts the selectors that follow it (at most 8).
    if (size < 1)
        return 0;
    const size_t selectors = std::min<size_t>(data[0] % 9, size - 1);
    MemStream in;
    in.write(reinterpret_cast<const char*>(data + 1 + selectors), int(size - 1 - selectors));
    for (size_t i = 0; i < selectors; ++i) {
        if (!ReadOne(data[1 + i], in))
            break;
    }
    return 0;
}
