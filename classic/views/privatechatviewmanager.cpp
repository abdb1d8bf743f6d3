#include "classic/views/privatechatviewmanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/views/privatechatview.h"
#include "classic/views/viewhost.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
PrivateChatViewManager *g_thePrivateChatViewManager = nullptr;

// A conversation or a text longer than the reader accepts would make the
// whole file unreadable at the next start, losing every later chat and the
// options: what is written is kept within what can be read back.
constexpr uint32_t kMaxCount = kMaxStreamLength;
constexpr size_t kMaxText = kMaxStreamLength;

bool WriteCapped(OutputStream &out, const std::string &text)
{
    return out << (text.size() > kMaxText ? text.substr(0, kMaxText) : text);
}
} // namespace

bool PrivateChatViewManager::MessageInfo::ReadFrom(InputStream &in)
{
    uint8_t own = 0;
    if (!ReadValue(in, own) || !(in >> text))
        return false;
    isOwn = own ? 1 : 0;
    return true;
}

bool PrivateChatViewManager::MessageInfo::WriteTo(OutputStream &out) const
{
    return WriteValue(out, static_cast<uint8_t>(isOwn ? 1 : 0)) && WriteCapped(out, text);
}

PrivateChatViewManager::PrivateChatViewManager()
{
    g_thePrivateChatViewManager = this;
    if (MessagingManager *messaging = MessagingManager::GetInstance())
        messaging->PrivateMessageReceived.Connect(this, &PrivateChatViewManager::OnPrivateMessage);
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &PrivateChatViewManager::OnLoggedIn, LS_JUST_LOGGED_IN);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

PrivateChatViewManager::~PrivateChatViewManager()
{
    if (g_thePrivateChatViewManager == this)
        g_thePrivateChatViewManager = nullptr;
}

PrivateChatViewManager *PrivateChatViewManager::GetInstance()
{
    return g_thePrivateChatViewManager;
}

CPrivateChatView *PrivateChatViewManager::GetView(const std::string &user) const
{
    auto found = m_views.find(user);
    // A window destroyed without its close report (the frame went with the
    // program's end, or with its parent) is no window.
    if (found == m_views.end() || !found->second.IsAlive())
        return nullptr;
    return static_cast<CPrivateChatView *>(found->second.Get());
}

CPrivateChatView *PrivateChatViewManager::FindOrCreate(const std::string &user, bool *created)
{
    *created = false;
    if (CPrivateChatView *view = GetView(user))
        return view;
    m_views.erase(user); // a window gone without its close report
    auto *view = new CPrivateChatView;
    if (!ViewHost::Open(view))
        return nullptr;
    view->SetUser(user);
    m_views[user] = WeakRef(view);
    *created = true;
    return view;
}

void PrivateChatViewManager::OpenChat(const std::string &user)
{
    bool created = false;
    CPrivateChatView *view = FindOrCreate(user, &created);
    if (!view)
        return;
    if (created)
        m_openChats.push_back(user);
    view->BringForward();
    view->FocusInput();
}

void PrivateChatViewManager::SendChatMessage(const std::string &user, const std::string &text)
{
    CPrivateChatView *view = GetView(user);
    if (!view)
        return;
    MessagingManager *messaging = MessagingManager::GetInstance();
    bool sent = messaging && messaging->SendPrivateMessage(user, text);
    view->AddOwnMessage(sent, text);
    Record(user, true, text);
}

void PrivateChatViewManager::OnChatClosed(const std::string &user)
{
    m_views.erase(user);
    auto found = std::find(m_openChats.begin(), m_openChats.end(), user);
    if (found != m_openChats.end())
        m_openChats.erase(found);
    Forget(user);
}

void PrivateChatViewManager::SetTimestampMessages(bool on)
{
    uint8_t value = on ? 1 : 0;
    if ((m_timestampMessages != 0) == on)
        return;
    m_timestampMessages = value;
    SavePersistent(this);
}

void PrivateChatViewManager::SetReopenChats(bool on)
{
    m_reopenChats = on ? 1 : 0;
    SavePersistent(this);
}

void PrivateChatViewManager::OnPrivateMessage(std::string sender, std::string text, bool isNew)
{
    bool created = false;
    CPrivateChatView *view = FindOrCreate(sender, &created);
    if (!view)
        return;
    if (created)
        m_openChats.push_back(sender);
    view->AddIncomingMessage(text, isNew);
    Record(sender, false, text);
}

void PrivateChatViewManager::Record(const std::string &user, bool own, const std::string &text)
{
    // No longer than can be read back; what is kept is what is written.
    MessageInfo message(own, text.size() > kMaxText ? text.substr(0, kMaxText) : text);
    const size_t bytes = message.text.size();
    m_messages[user].push_back(std::move(message));
    Kept &kept = m_kept[user];
    kept.serials.push_back(m_nextSerial);
    kept.bytes += bytes;
    m_order.push_back(Arrival{m_nextSerial++, user});
    ++m_count;
    m_bytes += bytes;
    // The new message is the user's newest and within the user's bytes: it
    // stays.
    while (kept.serials.size() > kMaxMessagesPerUser || kept.bytes > kMaxBytesPerUser)
        DropOldest(user);
    TrimAll();
}

void PrivateChatViewManager::DropOldest(const std::string &user)
{
    auto conversation = m_messages.find(user);
    auto kept = m_kept.find(user);
    if (conversation == m_messages.end() || conversation->second.empty() || kept == m_kept.end())
        return;
    const size_t bytes = conversation->second.front().text.size();
    conversation->second.pop_front();
    kept->second.serials.pop_front();
    kept->second.bytes -= bytes;
    --m_count;
    m_bytes -= bytes;
    if (!conversation->second.empty())
        return;
    m_messages.erase(conversation);
    m_kept.erase(kept);
}

void PrivateChatViewManager::Forget(const std::string &user)
{
    auto kept = m_kept.find(user);
    if (kept != m_kept.end()) {
        m_count -= kept->second.serials.size();
        m_bytes -= kept->second.bytes;
        m_kept.erase(kept);
    }
    m_messages.erase(user);
}

void PrivateChatViewManager::TrimAll()
{
    // A message is kept while its user's oldest kept one is not newer:
    // messages only ever go from the front of a conversation.
    auto isKept = [this](const Arrival &arrival) {
        auto kept = m_kept.find(arrival.user);
        return kept != m_kept.end() && !kept->second.serials.empty() && kept->second.serials.front() <= arrival.serial;
    };
    while ((m_count > kMaxMessages || m_bytes > kMaxBytes) && !m_order.empty()) {
        const Arrival oldest = std::move(m_order.front());
        m_order.pop_front();
        if (isKept(oldest))
            DropOldest(oldest.user);
    }
    // A user's own bound and a closed window leave entries behind here.
    if (m_order.size() > 2 * m_count + 64) {
        std::deque<Arrival> kept;
        for (Arrival &arrival : m_order)
            if (isKept(arrival))
                kept.push_back(std::move(arrival));
        m_order.swap(kept);
    }
}

void PrivateChatViewManager::TakeReadConversations()
{
    m_kept.clear();
    m_order.clear();
    m_count = 0;
    m_bytes = 0;
    // "pchat" does not say how the conversations went on side by side: they
    // are taken as running alongside each other, so that the k-th newest
    // messages of all of them count as equally old and the overall bound
    // takes the oldest of the longest conversations first.
    std::vector<std::pair<const std::string *, Kept *>> longestFirst;
    for (auto &entry : m_messages) {
        if (entry.second.empty())
            continue;
        Kept &kept = m_kept[entry.first];
        kept.serials.resize(entry.second.size());
        for (const MessageInfo &message : entry.second)
            kept.bytes += message.text.size();
        m_count += entry.second.size();
        m_bytes += kept.bytes;
        longestFirst.emplace_back(&entry.first, &kept);
    }
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const auto &a, const auto &b) { return a.second->serials.size() > b.second->serials.size(); });
    const size_t longest = longestFirst.empty() ? 0 : longestFirst.front().second->serials.size();
    for (size_t age = longest; age-- > 0;) {
        for (const auto &conversation : longestFirst) {
            std::deque<uint64_t> &serials = conversation.second->serials;
            if (serials.size() <= age)
                break;
            serials[serials.size() - 1 - age] = m_nextSerial;
            m_order.push_back(Arrival{m_nextSerial++, *conversation.first});
        }
    }
    TrimAll();
}

void PrivateChatViewManager::OnLoggedIn(LoginState)
{
    if (m_chatsReopened || !m_reopenChats)
        return;
    m_chatsReopened = true;
    uint8_t timestamps = m_timestampMessages;
    m_timestampMessages = 0;
    const std::list<std::string> users = m_openChats;
    for (const std::string &user : users) {
        bool created = false;
        CPrivateChatView *view = FindOrCreate(user, &created);
        if (!view)
            continue;
        for (const MessageInfo &message : m_messages[user]) {
            if (message.isOwn)
                view->AddOwnMessage(true, message.text);
            else
                view->AddIncomingMessage(message.text, false);
        }
    }
    m_timestampMessages = timestamps;
}

bool PrivateChatViewManager::ReadFrom(InputStream &in)
{
    // What was read before a failure stays, within the bounds.
    const bool read = ReadParts(in);
    TakeReadConversations();
    return read;
}

bool PrivateChatViewManager::ReadParts(InputStream &in)
{
    uint8_t timestamps = 0;
    if (!ReadValue(in, timestamps))
        return false;
    m_timestampMessages = timestamps ? 1 : 0;

    m_openChats.clear();
    if (!(in >> m_openChats))
        return false;

    m_messages.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > kMaxCount)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string user;
        uint32_t messages = 0;
        if (!(in >> user) || !ReadValue(in, messages) || messages > kMaxCount)
            return false;
        // A file written before the bounds may hold more than a user may
        // keep: the newest stay, and no more than that is ever held.
        std::list<MessageInfo> conversation;
        size_t bytes = 0;
        for (uint32_t m = 0; m < messages; ++m) {
            MessageInfo message;
            if (!message.ReadFrom(in))
                return false;
            bytes += message.text.size();
            conversation.push_back(std::move(message));
            while (conversation.size() > kMaxMessagesPerUser || bytes > kMaxBytesPerUser) {
                bytes -= conversation.front().text.size();
                conversation.pop_front();
            }
        }
        m_messages[user] = std::move(conversation);
    }

    uint8_t reopen = 0;
    if (!ReadValue(in, reopen))
        return false;
    m_reopenChats = reopen ? 1 : 0;
    return true;
}

bool PrivateChatViewManager::WriteTo(OutputStream &out) const
{
    if (!WriteValue(out, m_timestampMessages))
        return false;

    // Only the newest entries of an overlong list fit; a list this long
    // means a chat left open for a very long time.
    auto writeNewest = [&out](const auto &list, auto writeOne) {
        uint32_t count = static_cast<uint32_t>(std::min<size_t>(list.size(), kMaxCount));
        if (!WriteValue(out, count))
            return false;
        auto it = list.begin();
        std::advance(it, list.size() - count);
        for (; it != list.end(); ++it) {
            if (!writeOne(*it))
                return false;
        }
        return true;
    };

    if (!writeNewest(m_openChats, [&out](const std::string &user) { return WriteCapped(out, user); }))
        return false;

    uint32_t users = static_cast<uint32_t>(std::min<size_t>(m_messages.size(), kMaxCount));
    if (!WriteValue(out, users))
        return false;
    uint32_t written = 0;
    for (const auto &entry : m_messages) {
        if (written++ == users)
            break;
        if (!WriteCapped(out, entry.first))
            return false;
        if (!writeNewest(entry.second, [&out](const MessageInfo &message) { return message.WriteTo(out); }))
            return false;
    }
    return WriteValue(out, m_reopenChats);
}
