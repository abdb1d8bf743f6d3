// The classic client's reader of other users' search replies (peer code 9):
// zlib expansion within its cap, the replier and token, the file records
// (a record of nothing repeats the one before it), the optional trailing
// fields and the attribute text table, whose encoder texts are translated
// into this process's ids. Replies for a few tokens are followed, as a
// search window follows its own, so the delivered files are walked too.
//
// The first byte chooses how the rest arrives: bit 0 clear, as the body of
// the message (a zlib stream, as peers send it); set, as the plain reply,
// compressed here first, so that mutations reach the records directly.
// Set up once: the attribute registry, the translator, the MP3 extractor
// and the search manager, rebuilt every few thousand inputs.
#include "fuzz/classicfuzzsupport.h"
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/sharing/fileattributemanager.h"
#include "classic/sharing/fileinfo.h"
#include "classic/sharing/mp3attributeextractor.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/stringattributetranslator.h"

#include <list>
#include <memory>
#include <string>

namespace {

class Follower : public Weakable {
public:
    void OnResults(uint32_t, std::string user, std::list<FileInfo> &files, bool, int, int)
    {
        for (const FileInfo &file : files)
            described += file.attributes.GetDescription().size() + file.name.size() + user.size();
    }
    size_t described = 0;
};

struct Components {
    FileAttributeManager registry;
    StringAttributeTranslator translator;
    MP3AttributeExtractor mp3;
    SearchManager searches{fuzz::QuietSearchServices()};
    Follower follower;
    Components()
    {
        for (uint32_t token = 0; token < 4; ++token)
            searches.SearchResults.Connect(&follower, &Follower::OnResults, token);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<Components> components;
    static int inputsSinceRebuild = 0;
    if (!components || ++inputsSinceRebuild > 4096) {
        components.reset();
        components = std::make_unique<Components>();
        inputsSinceRebuild = 0;
    }
    if (size < 1)
        return 0;
    MemStream body(data + 1, unsigned(size - 1));
    if ((data[0] & 1) && !CompressStream(body))
        return 0;
    components->searches.OnSearchReply("peer", body);
    return 0;
}
