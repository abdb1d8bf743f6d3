// Results of the user's own searches as other users send them: filtered
// against the search text, repeats and limits, and stored as items under the
// search for the search windows. A search never holds more results than its
// limit, however many one reply brings.
#include "qtclient/transfers/shareresults.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/transfers/searchquery.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"

#include <string>
#include <unordered_map>

namespace {

Type& resultType(const char* name)
{
    return DataStore::Instance().GetType(name);
}

// The searches a result is stored for: the wish's runs, or the one request.
ItemSet SearchesOf(const Item& request, const Item& wishListItem)
{
    if (wishListItem)
        return wishListItem.Related("search_request");
    ItemSet searches;
    searches.Insert(request);
    return searches;
}

// Whether the path (its name and folder items) is already stored for one of
// the searches in a batch of the sender's: a repeat.
bool HeldByUser(const Item& name, const Item& folder, const Item& sender, const ItemSet& searches)
{
    if (!name || !folder || !sender)
        return false;
    const ItemSet earlier =
        ItemSet::Related(DataStore::Instance().CommonRelatedOfPair(name, folder, "search_result"), "search_results");
    return !ItemSet::RelatedToItem(ItemSet::RelatedTo(earlier, searches), sender).IsEmpty();
}

} // namespace

ShareResults::ShareResults(std::function<void(const Item& batch)> stored) : m_stored(std::move(stored)) {}

void ShareResults::onReceivedSearchResults(QString i_user, quint32 i_req, const std::list<FileInfo>& i_publicResults,
                                           const std::list<FileInfo>& i_privateResults, bool i_freeSlots,
                                           int i_uploadSpeed, int i_uploadsInQueue)
{
    const Item request = resultType("search_request").FindItem(ItemKey(i_req));
    const Item sender = resultType("user").FindItem(i_user);
    if (sender.Has("is_ignored")) {
        Log(QStringLiteral("Search"), 1, QStringLiteral("Discarding search results from ignored user %1").arg(i_user));
        return;
    }
    if (!request || request.Has("search_stopped"))
        return;

    // Results are only kept when they match the search; a text that cannot
    // be parsed matches nothing, so the whole message is dropped.
    const QString text = request.Get("search_request_text").toQString();
    SearchQuery query;
    if (!query.Parse(text)) {
        Log(QStringLiteral("Search"), 1,
            QStringLiteral("Discarding search results from user %1 for unusable search string %2").arg(i_user, text));
        return;
    }

    const Item wishListItem = request.Get("wish_list_item");
    if (wishListItem.Has("discard_repeated_results")) {
        Item heardFrom = wishListItem.Get("received_results_from_users");
        if (!heardFrom) {
            heardFrom = resultType("received_results_from_users").NewItem();
            wishListItem.Relate(heardFrom);
        }
        const Item known = resultType("user").FindItem(i_user);
        if (known && known.IsRelatedTo(heardFrom)) {
            Log(QStringLiteral("Wish List"), 1,
                QStringLiteral("Throwing away repeated search results from user %1").arg(i_user));
            return;
        }
        heardFrom.Relate(resultType("user").GetItem(i_user));
    }

    // The searches whose results count together: a wish's runs all show in
    // one tab, so they share its repeats and its limit.
    const ItemSet searches = SearchesOf(request, wishListItem);
    const bool limited = GlobalSettingIs("max_results_per_search_enabled", "yes");
    const qint64 limit = limited ? GlobalSetting("max_results_per_search").toLongLong() : 0;
    qint64 held = limited ? ItemSet::CountRelated(ItemSet::Related(searches, "search_results"), "search_result") : 0;
    bool full = false;

    // A reply may repeat one path as often as it likes at a byte a copy. The
    // earlier batches a repeat is looked for in do not change while this
    // reply is read, so each path is looked up once. (A user item made just
    // above holds no batch yet: the sender found at the start answers the
    // same.)
    std::unordered_map<std::string, bool> repeated;
    Type& names = resultType("search_result_file_name");
    Type& folders = resultType("search_result_file_folder");

    const Item batch = resultType("search_results").NewItem();
    const auto take = [&](const std::list<FileInfo>& records, bool locked) {
        for (const FileInfo& record : records) {
            const QString path = DecodeText(record.m_name);
            if (!query.Matches(path)) {
                Log(QStringLiteral("Search"), 1,
                    QStringLiteral("Filtered out search result %1 from user %2").arg(path, i_user));
                continue;
            }
            auto known = repeated.find(record.m_name);
            if (known == repeated.end()) {
                const bool repeat = HeldByUser(names.FindItem(NamePart(record.m_name)),
                                               folders.FindItem(FolderPart(record.m_name)), sender, searches);
                known = repeated.emplace(record.m_name, repeat).first;
            }
            if (known->second)
                continue;
            // The rest of the reply is not even looked at once the search
            // holds all it may.
            if (limited && held >= limit) {
                full = true;
                return;
            }
            const Item result = NewSearchResult(record);
            batch.Relate(result);
            ++held;
            if (locked)
                result.Relate(resultType("is_private").FirstItem());
        }
    };
    take(i_publicResults, false);
    if (!full && GlobalSettingIs("show_private_search_results", "yes"))
        take(i_privateResults, true);

    if (batch.Has("search_result")) {
        batch.Relate(request);
        batch.Relate(resultType("user").GetItem(i_user));
        batch.Relate(resultType("search_results_user_available").GetItem(i_freeSlots ? "yes" : "no"));
        batch.Relate(resultType("search_results_user_speed").GetItem(ItemKey(i_uploadSpeed)));
        batch.Relate(resultType("search_results_uploads_in_queue").GetItem(ItemKey(i_uploadsInQueue)));
        m_stored(batch);
    } else {
        batch.Remove();
        if (!full)
            return;
    }

    // A search stops once more results came than it may hold.
    if (limited && (full || held > limit)) {
        request.Relate(resultType("search_stopped").FirstItem());
        Log(QStringLiteral("Shared"), 1, QStringLiteral("Stopping search for %1 at %2 results.").arg(text).arg(held));
    }
}

Item ShareResults::CreateSearchResult(const FileInfo& record, const QString& user, const Item& request,
                                      const Item& wishListItem)
{
    const Item name = resultType("search_result_file_name").GetItem(NamePart(record.m_name));
    const Item folder = resultType("search_result_file_folder").GetItem(FolderPart(record.m_name));
    if (HeldByUser(name, folder, resultType("user").FindItem(user), SearchesOf(request, wishListItem)))
        return Item();
    return NewSearchResult(record);
}

Item ShareResults::NewSearchResult(const FileInfo& record)
{
    const Item result = resultType("search_result").NewItem();
    for (const AttributeMap::Attribute& pair : record.m_attributes.m_attributes) {
        switch (pair.first) {
        case 0: result.Relate(resultType("bitrate").GetItem(ItemKey(pair.second))); break;
        case 1: result.Relate(resultType("length_seconds").GetItem(ItemKey(pair.second))); break;
        case 2: result.Relate(resultType("bitrate_mode").GetItem(pair.second != 0 ? "vbr" : "cbr")); break;
        case 4: result.Relate(resultType("sample_rate").GetItem(ItemKey(pair.second))); break;
        case 5: result.Relate(resultType("bits_per_sample").GetItem(ItemKey(pair.second))); break;
        default: break;
        }
    }
    result.Relate(resultType("search_result_file_name").GetItem(NamePart(record.m_name)));
    result.Relate(resultType("search_result_file_folder").GetItem(FolderPart(record.m_name)));
    result.Relate(resultType("file_size").GetItem(ItemKey(static_cast<long long>(record.m_size))));
    return result;
}
