// The shares manager's object, item schema, share index (folder codes,
// virtual paths, word index, attribute texts), visibility rules and what it
// tells the server after a log-in.
#include "qtclient/transfers/sharedfoldersmanager.h"

#include "qtclient/transfers/sharereplies.h"
#include "qtclient/transfers/shareresults.h"
#include "qtclient/transfers/sharescans.h"

#include "qtclient/transfers/searchquery.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemrecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

// Set by the constructor and cleared by the destructor of the same object. Instance returns it,
// which is null before any manager exists.
SharedFoldersManager* SharedFoldersManager::s_instance = nullptr;

namespace {

// The alphabet from which the five random letters of a folder code are drawn.
const QString kCodeLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");

Type& createType(const char* name, TypeKind kind, bool autoCreate)
{
    return DataStore::Instance().CreateType(name, kind, autoCreate);
}

Type& type(const char* name)
{
    return DataStore::Instance().GetType(name);
}

void persistentType(const char* name)
{
    // Persistence is registered only when a DataSaver exists; otherwise the call does nothing.
    if (DataSaver* saver = DataSaver::Instance())
        saver->AddPersistentType(name);
}

void persistentRelation(const char* name, const char* related)
{
    if (DataSaver* saver = DataSaver::Instance())
        saver->AddPersistentRelation(name, related);
}

} // namespace

// The helpers hold references to m_index and m_services, which RegisterSchema and SetServices
// fill. The lambdas turn the helpers' reports into this object's signals.
SharedFoldersManager::SharedFoldersManager(QObject* parent)
    : QObject(parent), m_replies(std::make_unique<ShareReplies>(
                           *this, m_index, m_services,
                           [this](const QString& query, bool answered) { emit searchProcessed(query, answered); })),
      m_results(std::make_unique<ShareResults>([this](const Item& batch) { emit searchResults(batch); })),
      m_scans(std::make_unique<ShareScans>(static_cast<ShareScans::Host&>(*this), m_index))
{
    s_instance = this;
    qRegisterMetaType<FolderListingPtr>("FolderListingPtr");
    RegisterSchema();

    m_thread.setObjectName(QStringLiteral("File Scanner"));
    // The thread is started and the scanner is moved onto it. The queued connections below then
    // run scanner slots on that thread and deliver their results back on this object's thread.
    m_thread.start(QThread::InheritPriority);
    m_scanner.moveToThread(&m_thread);
    connect(this, &SharedFoldersManager::folderListingRequested, &m_scanner, &FileScanner::scanFolders,
            Qt::QueuedConnection);
    connect(this, &SharedFoldersManager::audioScanRequested, &m_scanner, &FileScanner::scanFile, Qt::QueuedConnection);
    connect(&m_scanner, &FileScanner::foldersScanned, this, &SharedFoldersManager::onFoldersScanned,
            Qt::QueuedConnection);
    connect(&m_scanner, &FileScanner::fileScanned, this, &SharedFoldersManager::onFileScanned, Qt::QueuedConnection);

    // Without a Server instance at construction, none of these three server signals is connected.
    if (Server* server = Server::Instance()) {
        connect(server, &Server::Connected, this, &SharedFoldersManager::onConnectedToServer);
        connect(server, &Server::ReceivedUserStats, this, &SharedFoldersManager::onReceivedUserStats);
        connect(server, &Server::DirectFileSearch, this, &SharedFoldersManager::onDirectFileSearch);
    }
}

SharedFoldersManager::~SharedFoldersManager()
{
    // A walk under way ends at its next folder; queued requests are dropped
    // with the thread's event loop.
    m_scanner.Stop();
    // quit ends the event loop only after the running slot returns; the Stop above makes a walk in
    // progress return soon. wait then blocks until the thread has ended, before the scanner member
    // is destroyed.
    m_thread.quit();
    m_thread.wait();
    // The pointer is cleared only when it still points here, so a newer manager's registration
    // stays.
    if (s_instance == this)
        s_instance = nullptr;
}

SharedFoldersManager* SharedFoldersManager::Instance()
{
    return s_instance;
}

void SharedFoldersManager::SetServices(Services services)
{
    m_services = std::move(services);
}

// --- schema ------------------------------------------------------------------------

void SharedFoldersManager::RegisterSchema()
{
    // Relate(a, b, manyA, manyB): manyA lets one b item serve many a items,
    // manyB lets one a item hold many b items.
    Type& sharedFolder = createType("shared_folder", TypeKind::Entity, true);
    persistentType("shared_folder");

    // Searches (their items are made by the server connection and filled by
    // the received results).
    Type& request = createType("search_request", TypeKind::Entity, false);
    Type& requestText = createType("search_request_text", TypeKind::Entity, true);
    Type& results = createType("search_results", TypeKind::Entity, true);
    Type& result = createType("search_result", TypeKind::Link, true);
    Type& available = createType("search_results_user_available", TypeKind::Value, true);
    Type& speed = createType("search_results_user_speed", TypeKind::Value, true);
    Type& inQueue = createType("search_results_uploads_in_queue", TypeKind::Value, true);
    Type& resultName = createType("search_result_file_name", TypeKind::Value, true);
    Type& resultFolder = createType("search_result_file_folder", TypeKind::Value, true);
    Type& fileSize = createType("file_size", TypeKind::Value, true);
    Type& stopped = createType("search_stopped", TypeKind::Value, true);
    Type& discardRepeated = createType("discard_repeated_results", TypeKind::Value, true);
    Type& wishListItem = createType("wish_list_item", TypeKind::Entity, true);
    Type& wishListEnabled = createType("wish_list_item_enabled", TypeKind::Value, true);
    Type& heardFrom = createType("received_results_from_users", TypeKind::Link, true);
    Type& correlation = createType("search_correlation", TypeKind::Link, true);
    Type& correlationText = createType("correlation_text", TypeKind::Value, true);
    Type& correlationRank = createType("correlation_rank", TypeKind::Value, true);
    Type& user = type("user");
    // By the rule above, one text item may serve many requests, while each request has a single
    // text.
    request.Relate(requestText, 1, 0);
    request.Relate(wishListItem, 1, 0);
    request.Relate(results, 0, 1);
    request.Relate(stopped, 1, 0);
    results.Relate(result, 0, 1);
    results.Relate(user, 1, 0);
    results.Relate(available, 1, 0);
    results.Relate(speed, 1, 0);
    results.Relate(inQueue, 1, 0);
    result.Relate(resultName, 1, 0);
    result.Relate(resultFolder, 1, 0);
    result.Relate(fileSize, 1, 0);
    result.Relate(type("is_private"), 1, 0);
    wishListItem.Relate(wishListEnabled, 1, 0);
    wishListItem.Relate(discardRepeated, 1, 0);
    wishListItem.Relate(heardFrom, 0, 0);
    heardFrom.Relate(user, 1, 1);
    requestText.Relate(correlation, 0, 1);
    correlation.Relate(correlationText, 1, 0);
    correlation.Relate(correlationRank, 1, 0);
    persistentType("wish_list_item");
    persistentType("wish_list_item_enabled");
    persistentType("received_results_from_users");
    persistentType("discard_repeated_results");
    persistentRelation("user", "received_results_from_users");

    // Audio attributes, shared by shared files and received results.
    const char* const audio[] = {"bitrate_mode", "bitrate", "sample_rate", "bits_per_sample", "length_seconds"};
    // The audio value types are created here and related to search results. Further down they are
    // also related to shared files and saved with them.
    for (const char* name : audio)
        result.Relate(createType(name, TypeKind::Value, true), 1, 0);

    // The share tree.
    Type& folder = createType("shared_file_folder", TypeKind::Link, true);
    Type& file = createType("shared_file", TypeKind::Link, true);
    Type& fileName = createType("shared_file_name", TypeKind::Link, true);
    Type& size = createType("shared_file_size", TypeKind::Value, true);
    Type& nameKey = createType("shared_file_lowercase_name", TypeKind::Value, true);
    Type& folderKey = createType("shared_file_folder_lowercase_name", TypeKind::Value, true);
    Type& scanned = createType("is_scanned", TypeKind::Value, true);
    Type& isPublic = createType("shared_public", TypeKind::Value, true);
    Type& userList = createType("shared_userlist", TypeKind::Value, true);
    Type& visible = createType("visible_to_non_shared", TypeKind::Value, true);
    // Both sides many: a root holds many folders, and a folder may lie in several roots when roots
    // are nested.
    sharedFolder.Relate(folder, 1, 1);
    file.Relate(folder, 1, 0);
    folder.Relate(folderKey, 1, 0);
    file.Relate(fileName, 1, 0);
    fileName.Relate(nameKey, 1, 0);
    file.Relate(size, 1, 0);
    sharedFolder.Relate(isPublic, 1, 0);
    sharedFolder.Relate(userList, 1, 0);
    sharedFolder.Relate(visible, 1, 0);
    folder.Relate(scanned, 1, 0);
    sharedFolder.Relate(type("user_list_group"), 1, 1);
    persistentRelation("shared_public", "shared_folder");
    persistentRelation("shared_userlist", "shared_folder");

    // The lower-case keys are not saved: these handlers rebuild them as the
    // client data file is loaded.
    fileName.itemAddedHandlers.Insert(
        new EventHandler<SharedFoldersManager, Item>(this, &SharedFoldersManager::OnSharedFileNameAdded));
    folder.itemAddedHandlers.Insert(
        new EventHandler<SharedFoldersManager, Item>(this, &SharedFoldersManager::OnSharedFileFolderAdded));

    Type& folderName = createType("folder_name", TypeKind::Entity, true);
    Type& folderCode = createType("folder_code", TypeKind::Value, true);
    // Neither side many: each name has one code and each code one name, so LocalPathFromVirtual
    // finds exactly one folder for a code.
    folderName.Relate(folderCode, 0, 0);
    persistentType("folder_name");
    persistentType("folder_code");

    Type& token = createType("search_token", TypeKind::Value, true);
    // Both sides many: a word token points at many files, and a file carries many tokens.
    token.Relate(file, 1, 1);

    for (const char* name : audio)
        file.Relate(type(name), 1, 0);
    file.Relate(scanned, 1, 0);
    persistentType("is_scanned");
    persistentRelation("shared_file", "shared_file_folder");
    persistentRelation("shared_file_folder", "shared_folder");
    persistentRelation("shared_file_name", "shared_file");
    persistentRelation("shared_file_size", "shared_file");
    for (const char* name : audio)
        persistentRelation(name, "shared_file");

    Type& unshared = createType("unshared", TypeKind::Value, true);
    user.Relate(unshared, 1, 0);
    persistentType("unshared");
    persistentRelation("user", "unshared");
    persistentType("visible_to_non_shared");

    // Replies built from the index are kept until it changes.
    for (Type* changing : {&sharedFolder, &folder, &file}) {
        changing->itemAddedHandlers.Insert(
            new EventHandler<SharedFoldersManager, Item>(this, &SharedFoldersManager::OnShareItemChanged));
        changing->itemRemovedHandlers.Insert(
            new EventHandler<SharedFoldersManager, Item>(this, &SharedFoldersManager::OnShareItemChanged));
    }

    // The helpers and the fast paths below reach these types through m_index rather than by name.
    m_index.sharedFolder = &sharedFolder;
    m_index.sharedFileFolder = &folder;
    m_index.sharedFile = &file;
    m_index.sharedFileName = &fileName;
    m_index.sharedFileLowercaseName = &nameKey;
    m_index.sharedFileSize = &size;
    m_index.searchToken = &token;
}

bool SharedFoldersManager::IsOwnPathKey(const QByteArray& name)
{
    // Eight bytes at a time (asked twice for every file of a scan): a byte
    // is wrong when it is NUL, not ASCII, a capital or "\", and so is a "/"
    // after a "/".
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    constexpr quint64 lows = 0x7F7F7F7F7F7F7F7FULL;
    // 0x80 in exactly the bytes of v that are zero.
    const auto zeros = [](quint64 v) { return ~(((v & lows) + lows) | v | lows); };
    const char* text = name.constData();
    const size_t size = size_t(name.size());
    bool slashBefore = false;
    size_t i = 0;
    // Byte i of the chunk is loaded into bits 8i to 8i+7 (little-endian order). Any tail shorter
    // than eight bytes is handled one byte at a time below.
    for (; i + 8 <= size; i += 8) {
        quint64 v;
        std::memcpy(&v, text + i, 8);
        // Capitals: bytes above 0x40 and below 0x5B (all bytes are ASCII here).
        const quint64 capitals = ((ones * (127 + 0x5B) - (v & lows)) & ~v & ((v & lows) + ones * (127 - 0x40))) & highs;
        const quint64 slashes = zeros(v ^ (ones * '/'));
        // slashes << 8 moves each byte's slash flag onto the next byte, so two adjacent slashes in
        // the chunk overlap. A slash in the first byte is checked against slashBefore, which says
        // the previous chunk ended in a slash.
        if ((v & highs) || zeros(v) || capitals || zeros(v ^ (ones * '\\')) || (slashes & (slashes << 8)) ||
            (slashBefore && (slashes & 0x80)))
            return false;
        // Whether the chunk's last byte (bits 56 to 63) is a slash, for the next chunk's first
        // byte.
        slashBefore = (slashes >> 63) != 0;
    }
    // The same rules applied to the remaining bytes one at a time; slashBefore carries over from
    // the chunk loop.
    for (; i < size; ++i) {
        const unsigned char u = uchar(text[i]);
        if (u == 0 || u >= 0x80 || (u >= 'A' && u <= 'Z') || u == '\\' || (u == '/' && slashBefore))
            return false;
        slashBefore = u == '/';
    }
    return true;
}

// Writes the key into out, which must have room for name.size() bytes; the key is never longer
// than the name. Example: "A\\B//c" gives "a/b/c", length 5. Returns -1 on a NUL or non-ASCII
// byte, with out partly written.
int SharedFoldersManager::AsciiPathKeyInto(const QByteArray& name, char* out)
{
    int n = 0;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0 || u >= 0x80)
            return -1;
        char k = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == '\\' ? '/' : c;
        // Backslashes have already become slashes, so a run mixing "/" and "\" collapses to a
        // single "/" too.
        if (k == '/' && n > 0 && out[n - 1] == '/')
            continue;
        out[n++] = k;
    }
    return n;
}

namespace {

// SharedPathKey of a name made of printable ASCII only, on its bytes: the
// scans make a million of these, and for such names the text's lower case,
// its UTF-8 and the byte-wise ASCII lower case are one and the same.
bool asciiPathKey(const QByteArray& name, QByteArray& key)
{
    // Most names are their own key: the key then shares the name's bytes.
    if (SharedFoldersManager::IsOwnPathKey(name)) {
        // QByteArray assignment shares the data implicitly, so no bytes are copied.
        key = name;
        return true;
    }
    // The name's size is always room enough, because the key never grows; the resize below trims
    // it to the written length.
    key.resize(name.size());
    const int n = SharedFoldersManager::AsciiPathKeyInto(name, key.data());
    if (n < 0)
        return false;
    key.resize(n);
    return true;
}

} // namespace

void SharedFoldersManager::OnSharedFileNameAdded(const Item& name)
{
    Type& lowercase = *m_index.sharedFileLowercaseName;
    QByteArray key;
    // A name with a NUL or non-ASCII byte takes the QString route, which lower-cases by Unicode
    // rules.
    if (asciiPathKey(name.toByteArray(), key))
        name.Relate(lowercase.GetItem(key));
    else
        name.Relate(lowercase.GetItem(SharedPathKey(name.toQString())));
}

void SharedFoldersManager::OnSharedFileFolderAdded(const Item& folder)
{
    // Folder keys always take the QString route; there are far fewer folders than files.
    folder.Relate(type("shared_file_folder_lowercase_name").GetItem(SharedPathKey(folder.toQString())));
}

// --- folder codes and paths ---------------------------------------------------------

QString SharedFoldersManager::FolderCodeFor(const QString& path)
{
    const Item name = type("folder_name").GetItem(path);
    const Item existing = name.Get("folder_code");
    // A path's code, once related, is reused, so a folder keeps the same virtual prefix for as
    // long as the folder_name item stays.
    if (existing)
        return existing.toQString();
    Type& codes = type("folder_code");
    for (;;) {
        // Seven characters, "@@" plus five letters, which is the length LocalPathFromVirtual cuts
        // off. There are 26^5 possible codes; one already in use is simply drawn again.
        const QString code = QStringLiteral("@@") + RandomString(kCodeLetters, 5);
        if (!codes.FindItem(code)) {
            name.Relate(codes.CreateItem(code));
            return code;
        }
    }
}

QString SharedFoldersManager::VirtualFolderPath(const Item& folder)
{
    if (!folder)
        return QString();
    const Item root = folder.Get("shared_folder");
    if (!root)
        return QString();
    // FolderPart is taken of the folder's root path, and the result becomes the prefix that a code
    // replaces.
    const QString prefix = QString::fromStdString(FolderPart(root.toQString().toStdString()));
    const QString name = folder.toQString();
    if (!name.startsWith(prefix))
        return QString();
    // Example: with prefix "/music" coded "@@abcde", the folder "/music/rock" becomes
    // "@@abcde/rock".
    return FolderCodeFor(prefix) + name.mid(prefix.size());
}

QString SharedFoldersManager::VirtualFilePath(const Item& file)
{
    if (!file)
        return QString();
    const QString folder = VirtualFolderPath(file.Get("shared_file_folder"));
    if (folder.isEmpty())
        return QString();
    // The file's name is joined to its virtual folder with "/". A file whose folder has no virtual
    // path gets an empty result.
    return folder + QLatin1Char('/') + file.Get("shared_file_name").toQString();
}

QString SharedFoldersManager::LocalPathFromVirtual(const QString& path)
{
    // A path that does not start with "@@" is returned unchanged.
    if (!path.startsWith(QLatin1String("@@")))
        return path;
    // The first seven characters are the code, as FolderCodeFor makes them; the rest of the path
    // is appended to the folder's name.
    const Item code = type("folder_code").FindItem(path.left(7));
    const Item name = code.Get("folder_name");
    // A known code stands for its folder even when that folder's name is
    // empty: the parent of a root directly under "/".
    if (!name)
        return path;
    return name.toQString() + path.mid(7);
}

QString SharedFoldersManager::SharedPathKey(const QString& path)
{
    // Example: "C:\\Music\\\\Rock" gives "c:/music/rock": lower case, backslashes turned into
    // slashes, and runs of slashes collapsed to one.
    const QString lower = path.toLower();
    QString key;
    key.reserve(lower.size());
    for (QChar c : lower) {
        if (c == QLatin1Char('\\'))
            c = QLatin1Char('/');
        if (c == QLatin1Char('/') && key.endsWith(QLatin1Char('/')))
            continue;
        key.append(c);
    }
    return key;
}

void SharedFoldersManager::IndexSharedFileTokens(const Item& file)
{
    m_scans->IndexFileTokens(file);
}

bool SharedFoldersManager::IsAudioFileName(const QString& name)
{
    // The text after the last dot, ASCII letters in lower case, packed into
    // one number (asked once per file of every scan, so without strings).
    constexpr auto pack = [](const char* text) {
        quint32 packed = 0;
        for (int i = 0; text[i] != 0; ++i)
            packed |= quint32(uchar(text[i])) << (8 * i);
        return packed;
    };
    static constexpr quint32 audio[] = {pack("mp3"), pack("flac"), pack("m4a"), pack("ogg"), pack("wav"), pack("aiff"),
                                        pack("aif"), pack("ape"),  pack("wv"),  pack("wma"), pack("mp2"), pack("aac")};
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Computed before the dot test, but read only after it has passed. Example: "Song.FLAC" has
    // the dot at 4 and length 4; the letters lower-case and pack to pack("flac").
    const int length = name.size() - dot - 1;
    if (dot < 0 || length < 2 || length > 4)
        return false;
    quint32 extension = 0;
    for (int i = 0; i < length; ++i) {
        const ushort u = name.at(dot + 1 + i).unicode();
        // A NUL or non-ASCII character makes the name non-audio, so no wide character is folded
        // into a byte.
        if (u == 0 || u >= 0x80)
            return false;
        // Only 'A' to 'Z' are lowered; digits and other ASCII characters are packed as they are.
        extension |= quint32(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u) << (8 * i);
    }
    return std::find(std::begin(audio), std::end(audio), extension) != std::end(audio);
}

namespace {

QString attributesText(bool hasBitrate, int bitrate, bool hasSampleFormat, int sampleRate, int bitsPerSample,
                       bool hasLength, int length)
{
    QString text;
    if (hasBitrate)
        text += QString::number(bitrate) + QStringLiteral("kbps");
    if (hasSampleFormat) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        // Example: bitrate 320, 16 bits and 44100 Hz give "320kbps, 16/44.1kHz", followed by ", "
        // and the FormatDuration text when a length is present.
        text += QStringLiteral("%1/%2kHz").arg(bitsPerSample).arg(sampleRate / 1000.0, 0, 'f', 1);
    }
    if (hasLength) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += FormatDuration(length);
    }
    return text;
}

} // namespace

QString SharedFoldersManager::FileAttributesText(const Item& item)
{
    if (!item)
        return QString();
    const bool hasSampleFormat = item.Has("sample_rate") && item.Has("bits_per_sample");
    return attributesText(item.Has("bitrate"), item.Get("bitrate").toInt(), hasSampleFormat,
                          item.Get("sample_rate").toInt(), item.Get("bits_per_sample").toInt(),
                          item.Has("length_seconds"), item.Get("length_seconds").toInt());
}

QString SharedFoldersManager::AudioAttributesText(const AttributeMap& attributes)
{
    // Attribute codes as used below: 0 is the bitrate, 1 the length, 4 the sample rate and 5 the
    // bits per sample. Codes of 6 and above are ignored, and a repeated code keeps its last value.
    bool has[6] = {};
    int value[6] = {};
    for (const AttributeMap::Attribute& a : attributes.m_attributes) {
        if (a.first < 6) {
            has[a.first] = true;
            value[a.first] = int(a.second);
        }
    }
    // The sample format is shown only when both the rate and the depth came with the result.
    return attributesText(has[0], value[0], has[4] && has[5], value[4], value[5], has[1], value[1]);
}

int SharedFoldersManager::SharedFolderCount() const
{
    // Counts every shared_file_folder item, subfolders included, not only the roots.
    return m_index.sharedFileFolder->ItemCount();
}

int SharedFoldersManager::SharedFileCount() const
{
    return m_index.sharedFile->ItemCount();
}

// --- visibility ------------------------------------------------------------------------

ItemSet SharedFoldersManager::VisibleSharedFolders(const QString& userName)
{
    const Item user = type("user").FindItem(userName);
    // An unshared user sees no roots at all.
    if (user.Has("unshared"))
        return ItemSet();
    const ItemSet roots = m_index.sharedFolder->AllItems();
    // Every user sees the public roots. Users in the user list also see the roots shared with that
    // list, plus the roots tied to their own user-list group.
    ItemSet visible = ItemSet::HavingRelated(roots, "shared_public");
    if (user.Has("in_user_list")) {
        visible.Add(ItemSet::HavingRelated(roots, "shared_userlist"));
        const ItemSet groups = user.Get("in_user_list").Related("user_list_group");
        visible.Add(ItemSet::Related(groups, "shared_folder"));
    }
    return visible;
}

ItemSet SharedFoldersManager::LockedSharedFolders(const QString& userName)
{
    const Item user = type("user").FindItem(userName);
    if (user.Has("unshared"))
        return ItemSet();
    // Roots that are marked visible to others but are not open to this user: these are shown as
    // locked.
    return ItemSet::Difference(ItemSet::HavingRelated(m_index.sharedFolder->AllItems(), "visible_to_non_shared"),
                               VisibleSharedFolders(userName));
}

bool SharedFoldersManager::IsFileVisibleToUser(const Item& file, const QString& userName)
{
    const Item user = type("user").GetItem(userName);
    if (user.Has("unshared"))
        return false;
    // A file counts under every root its folder lies in, nested roots included, and is visible
    // when any of those roots allows it.
    const ItemSet roots = FolderRoots(*m_index.sharedFolder).Of(file.Get("shared_file_folder"));
    if (!ItemSet::HavingRelated(roots, "shared_public").IsEmpty())
        return true;
    if (!user.Has("in_user_list"))
        return false;
    if (!ItemSet::HavingRelated(roots, "shared_userlist").IsEmpty())
        return true;
    const ItemSet groups = user.Get("in_user_list").Related("user_list_group");
    // The roots tied to the user's group, intersected with the roots of the file's folder.
    return !ItemSet::RelatedTo(groups, roots).IsEmpty();
}

bool SharedFoldersManager::FolderUnderAny(const Item& folder, const ItemSet& roots)
{
    return FolderRoots(*m_index.sharedFolder).InAny(folder, roots);
}

ItemSet SharedFoldersManager::FoldersUnder(const ItemSet& roots)
{
    const FolderRoots folderRoots(*m_index.sharedFolder);
    // First the folders directly related to the given roots; with nesting, folders related only to
    // other roots are added when their path lies under a given root.
    ItemSet folders = ItemSet::Related(roots, "shared_file_folder");
    // Without nesting a folder lies only in the roots it is related to.
    if (!folderRoots.Nested())
        return folders;
    std::vector<Item> held;
    for (const Item& folder : ItemSet::Related(m_index.sharedFolder->AllItems(), "shared_file_folder"))
        if (!folders.Contains(folder) && folderRoots.InAny(folder, roots))
            held.push_back(folder);
    // FromUnsorted builds the set from the folders collected here, which are in no particular
    // order.
    folders.Add(ItemSet::FromUnsorted(std::move(held)));
    return folders;
}

FolderRoots::FolderRoots(const Type& roots) : m_type(roots)
{
    for (const Item& root : roots.AllItems())
        m_roots.emplace_back(root.toQString(), root);
    // Every ordered pair of roots is compared once, stopping at the first root that holds another;
    // i != j keeps a root from holding itself.
    for (size_t i = 0; i < m_roots.size() && !m_nested; ++i)
        for (size_t j = 0; j < m_roots.size() && !m_nested; ++j)
            m_nested = i != j && Holds(m_roots[i].first, m_roots[j].first);
}

bool FolderRoots::InAny(const Item& folder, const ItemSet& roots) const
{
    if (!folder || roots.IsEmpty())
        return false;
    // The direct relation is tried first; it settles most folders without comparing paths.
    if (const PartnerSet* related = folder.record()->Find(&m_type)) {
        bool found = false;
        related->ForEach([&](ItemRecord* root) { found = found || roots.Contains(Item(root)); });
        if (found)
            return true;
    }
    // The walks relate a folder only to roots it lies in; without nesting
    // that is all of them, and no path need be compared.
    if (!m_nested)
        return false;
    // With nesting, a folder may lie in a root it is not related to, so paths are compared.
    const QString path = folder.toQString();
    for (const auto& root : m_roots)
        if (roots.Contains(root.second) && Holds(root.first, path))
            return true;
    return false;
}

ItemSet FolderRoots::Of(const Item& folder) const
{
    if (!folder)
        return ItemSet();
    ItemSet roots;
    // Directly related roots come first; with nesting, every root whose path holds the folder is
    // added too.
    if (const PartnerSet* related = folder.record()->Find(&m_type))
        related->ForEach([&](ItemRecord* root) { roots.Insert(Item(root)); });
    if (!m_nested)
        return roots;
    const QString path = folder.toQString();
    for (const auto& root : m_roots)
        if (Holds(root.first, path))
            roots.Insert(root.second);
    return roots;
}

bool FolderRoots::Holds(const QString& rootPath, const QString& folderPath)
{
    // Holds only on a whole path segment: "/music" holds "/music" and "/music/rock" but not
    // "/musicals". A root ending in "/", such as "/", holds every path that starts with it.
    if (!folderPath.startsWith(rootPath))
        return false;
    return folderPath.size() == rootPath.size() || rootPath.endsWith(QLatin1Char('/')) ||
           folderPath.at(rootPath.size()) == QLatin1Char('/');
}

bool SharedFoldersManager::SharesAddressWithUnsharedUser(const QString& userName)
{
    DataStore& store = DataStore::Instance();
    // Without the user_address type there is no address to share.
    if (!store.FindType("user_address"))
        return false;
    const Item address = type("user").GetItem(userName).Get("user_address");
    if (!address)
        return false;
    // True when any user with the same address item is unshared.
    return !ItemSet::HavingRelated(address.Related("user"), "unshared").IsEmpty();
}

void SharedFoldersManager::OnUserAddressSet(const Item& user)
{
    // Nothing to do for a user who is already unshared; this also stops the rule from acting twice
    // on the same user.
    if (!user || user.Has("unshared"))
        return;
    const QString name = user.toQString();
    if (!SharesAddressWithUnsharedUser(name))
        return;
    // The unshareUser service is used when it is set; otherwise the marker is set on the item
    // directly.
    if (m_services.unshareUser)
        m_services.unshareUser(name);
    else
        user.Ensure("unshared");
}

// --- server ----------------------------------------------------------------------------------

void SharedFoldersManager::onConnectedToServer()
{
    Server* server = Server::Instance();
    if (!server)
        return;
    // After each log-in, the server is told how many folders and files are shared, and asked for
    // this user's own stats.
    server->SendSharedFoldersFiles(SharedFolderCount(), SharedFileCount());
    server->SendGetUserStats(GlobalSetting("username"));
}

void SharedFoldersManager::onReceivedUserStats(QString i_user, UserStats i_stats)
{
    if (i_user != GlobalSetting("username"))
        return;
    // Only the stats of the logged-in user are stored; their average speed becomes the
    // upload_speed setting.
    SetGlobalSetting("upload_speed", ItemKey(static_cast<unsigned int>(i_stats.m_averageSpeed)));
}

// --- replies, received results and scans ---------------------------------------

MemStream SharedFoldersManager::CompressedMessage(quint32 code, const MemStream& body)
{
    return ShareReplies::CompressedMessage(code, body);
}

// These methods pass straight on to ShareReplies, ShareResults or ShareScans, which do the work;
// the manager keeps the slots, signals and the ShareScans::Host side.
void SharedFoldersManager::AddFolderFileInfos(const Item& folder, FileInfoMap& folders)
{
    m_replies->AddFolderFileInfos(folder, folders);
}

void SharedFoldersManager::CollectSharedFileList(const QString& user, FileInfoMap& accessible, FileInfoMap& locked)
{
    m_replies->CollectSharedFileList(user, accessible, locked);
}

MemStream SharedFoldersManager::SendSharedFileList(const QString& user)
{
    return m_replies->SendSharedFileList(user);
}

void SharedFoldersManager::onFilesInFoldersRequested(QString i_user, quint32 i_req, QString i_folder)
{
    m_replies->onFilesInFoldersRequested(i_user, i_req, i_folder);
}

void SharedFoldersManager::BuildResultFileInfos(const ItemSet& files, std::list<FileInfo>& results)
{
    m_replies->BuildResultFileInfos(files, results);
}

void SharedFoldersManager::onDirectFileSearch(QString i_user, quint32 i_req, QString i_query)
{
    m_replies->onDirectFileSearch(i_user, i_req, i_query);
}

void SharedFoldersManager::onDNetSearchRequest(QString i_user, quint32 i_req, QString i_query)
{
    m_replies->onDNetSearchRequest(i_user, i_req, i_query);
}

bool SharedFoldersManager::AnswerSearch(const QString& user, quint32 token, const QString& query)
{
    return m_replies->AnswerSearch(user, token, query);
}

void SharedFoldersManager::onReceivedSearchResults(QString i_user, quint32 i_req,
                                                   const std::list<FileInfo>& i_publicResults,
                                                   const std::list<FileInfo>& i_privateResults, bool i_freeSlots,
                                                   int i_uploadSpeed, int i_uploadsInQueue)
{
    m_results->onReceivedSearchResults(i_user, i_req, i_publicResults, i_privateResults, i_freeSlots, i_uploadSpeed,
                                       i_uploadsInQueue);
}

Item SharedFoldersManager::CreateSearchResult(const FileInfo& record, const QString& user, const Item& request,
                                              const Item& wishListItem)
{
    return m_results->CreateSearchResult(record, user, request, wishListItem);
}

void SharedFoldersManager::RescanShares()
{
    m_scans->RescanShares();
    // Each rescan also tries to start following user addresses; once following has started, later
    // calls return at once.
    FollowUserAddresses();
}

void SharedFoldersManager::FollowUserAddresses()
{
    DataStore& store = DataStore::Instance();
    // Following starts at most once, and only when the user_address type exists.
    if (m_followingAddresses || !store.FindType("user_address"))
        return;
    m_followingAddresses = true;
    EventPath* path = EventPath::FromType(store, "user");
    EventPath::Step(path, "user_address", MaskRelatedOnly);
    // OnUserAddressSet then runs whenever a user's user_address relation changes.
    store.Subscribe(path, new EventHandler<SharedFoldersManager, Item>(this, &SharedFoldersManager::OnUserAddressSet));
}

bool SharedFoldersManager::IsScanning() const
{
    return m_scans->IsScanning();
}

void SharedFoldersManager::RequestListing(quint64 walk, const QStringList& roots)
{
    // Always one visited set for the whole walk: a folder reached from two roots is listed only
    // under the first root that reached it.
    emit folderListingRequested(walk, roots, true);
}

void SharedFoldersManager::RequestAudioScan(const QString& file)
{
    emit audioScanRequested(file);
}

void SharedFoldersManager::ScanningStarted()
{
    emit folderScanningStarted();
}

void SharedFoldersManager::IndexedFileCountUpdated(const QString& folder, qint64 count)
{
    emit indexedFileCountUpdated(folder, count);
}

void SharedFoldersManager::ScanningFinished()
{
    emit folderScanningFinished();
}

void SharedFoldersManager::FilesRescanned(int added, int removed)
{
    emit sharedFilesRescanned(added, removed);
}

void SharedFoldersManager::QueueReindex()
{
    // The slot is called by name, later from the event loop. A renamed slot or one without a
    // meta-object entry fails only at run time.
    QMetaObject::invokeMethod(this, "ReindexShares", Qt::QueuedConnection);
}

void SharedFoldersManager::QueueMerge()
{
    // Queued by name like ReindexShares, so the merge runs after the current event has finished.
    QMetaObject::invokeMethod(this, "onFoldersRescanned", Qt::QueuedConnection);
}

void SharedFoldersManager::ReindexShares()
{
    m_scans->ReindexShares();
}

Item SharedFoldersManager::AddSharedFolder(const QString& path)
{
    return m_scans->AddSharedFolder(path);
}

void SharedFoldersManager::IndexFolder(const QString& rootPath, const QString& folderPath, QSet<QString>& visited)
{
    m_scans->IndexFolder(rootPath, folderPath, visited);
}

void SharedFoldersManager::onFoldersScanned(quint64 i_request, FolderListingPtr i_part, bool i_last)
{
    m_scans->onFoldersScanned(i_request, i_part, i_last);
}

void SharedFoldersManager::onFoldersRescanned()
{
    m_scans->onFoldersRescanned();
}

void SharedFoldersManager::onFileScanned(QString i_file, int i_bitrate, int i_length, int i_sampleRate,
                                         int i_bitsPerSample)
{
    m_scans->onFileScanned(i_file, i_bitrate, i_length, i_sampleRate, i_bitsPerSample);
}

Item SharedFoldersManager::FindSharedFile(const QString& path)
{
    return m_scans->FindSharedFile(path);
}
