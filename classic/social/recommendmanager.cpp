/*
 * Keeps the user's liked and disliked items, reports each change by event, saves it and tells the
 * server, and turns the server's recommendation replies into events. The constructor sets the
 * instance slot and connects seven reply codes to handlers, plus the just-logged-in state to a
 * resend of both lists. Add and Remove hold the steps shared by both lists. Each Request method
 * sends a query whose answer arrives later through the matching On handler, which reads it
 * leniently and stores nothing.
 */
#include "classic/social/recommendmanager.h"

#include "classic/social/serverlink.h"

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"

namespace {
RecommendManager *g_theRecommendManager = nullptr;
}

RecommendManager::RecommendManager()
{
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        auto &received = messenger->MessageReceived;
        received.Connect(this, &RecommendManager::OnSimilarTerms, SM_GET_SIMILAR_TERMS);
        received.Connect(this, &RecommendManager::OnRecommendations, SM_GET_RECOMMENDATIONS);
        received.Connect(this, &RecommendManager::OnGlobalRecommendations, SM_GET_GLOBAL_RECOMMENDATIONS);
        received.Connect(this, &RecommendManager::OnUserInterests, SM_GET_USER_RECOMMENDATIONS);
        received.Connect(this, &RecommendManager::OnSimilarUsers, SM_GET_RECOMMENDED_USERS);
        received.Connect(this, &RecommendManager::OnTermRecommendations, SM_GET_TERM_RECOMMENDATIONS);
        received.Connect(this, &RecommendManager::OnTermUsers, SM_GET_RECOMMENDATION_USERS);
    }
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &RecommendManager::OnLoggedIn, LS_JUST_LOGGED_IN);
    g_theRecommendManager = this;
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

RecommendManager::~RecommendManager()
{
    if (g_theRecommendManager == this)
        g_theRecommendManager = nullptr;
}

RecommendManager *RecommendManager::GetInstance()
{
    return g_theRecommendManager;
}

// Example: "Rock & Roll" becomes "rock & roll"; adding 0x20 maps 'A'..'Z' onto 'a'..'z', and every
// other byte, non-ASCII ones included, stays as it is.
std::string RecommendManager::LowerCaseAscii(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    }
    return lower;
}

// Example: AddLike("Jazz") stores "jazz", and a later AddLike("JAZZ") finds "jazz" and does
// nothing, with no event, save or message. Items longer than the limit are dropped the same way,
// as are additions to a list that already holds the limit's count.
void RecommendManager::Add(Items &items, event1<std::string> &added, uint32_t code, const std::string &item)
{
    const std::string lower = LowerCaseAscii(item);
    // An item the file could not hold again is refused.
    if (items.count(lower) || lower.size() > social::kMaxWireLength || items.size() >= social::kMaxWireLength)
        return;
    // The event fires before the insert, so handlers still see the old list; the set is then saved
    // and the server told.
    added.Fire(lower);
    items.insert(lower);
    SavePersistent(this);
    social::SendToServer(code, social::StringBody(lower));
}

// Looks the item up exactly as given, so a caller must pass the lower-cased form that Add stored;
// an absent item changes nothing.
void RecommendManager::Remove(Items &items, event1<std::string> &removed, uint32_t code, const std::string &item)
{
    if (!items.count(item))
        return;
    removed.Fire(item);
    items.erase(item);
    SavePersistent(this);
    social::SendToServer(code, social::StringBody(item));
}

void RecommendManager::AddLike(const std::string &item)
{
    Add(m_likes, LikeAdded, SM_ADD_LIKE_TERM, item);
}

void RecommendManager::RemoveLike(const std::string &item)
{
    Remove(m_likes, LikeRemoved, SM_REMOVE_LIKE_TERM, item);
}

void RecommendManager::AddDislike(const std::string &item)
{
    Add(m_dislikes, DislikeAdded, SM_ADD_HATE_TERM, item);
}

void RecommendManager::RemoveDislike(const std::string &item)
{
    Remove(m_dislikes, DislikeRemoved, SM_REMOVE_HATE_TERM, item);
}

// The three requests that take no argument send an empty body.
void RecommendManager::RequestRecommendations()
{
    social::SendToServer(SM_GET_RECOMMENDATIONS, MemStream());
}

void RecommendManager::RequestGlobalRecommendations()
{
    social::SendToServer(SM_GET_GLOBAL_RECOMMENDATIONS, MemStream());
}

void RecommendManager::RequestSimilarUsers()
{
    social::SendToServer(SM_GET_RECOMMENDED_USERS, MemStream());
}

void RecommendManager::RequestUserInterests(const std::string &user)
{
    social::SendToServer(SM_GET_USER_RECOMMENDATIONS, social::StringBody(user));
}

void RecommendManager::RequestTermRecommendations(const std::string &item)
{
    social::SendToServer(SM_GET_TERM_RECOMMENDATIONS, social::StringBody(item));
}

void RecommendManager::RequestTermUsers(const std::string &item)
{
    social::SendToServer(SM_GET_RECOMMENDATION_USERS, social::StringBody(item));
}

// The body holds the item, then the set of similar items; a field that cannot be read arrives
// empty.
void RecommendManager::OnSimilarTerms(MemStream &body)
{
    std::string item;
    Items similar;
    social::ReadLenientString(body, item);
    social::ReadPartialSet(body, similar);
    SimilarTermsReceived.Fire(item, similar);
}

// Two score lists, recommended then unrecommended, read one after the other from the same body.
void RecommendManager::OnRecommendations(MemStream &body)
{
    Scores recommended, unrecommended;
    social::ReadPartialScores(body, recommended);
    social::ReadPartialScores(body, unrecommended);
    RecommendationsReceived.Fire(recommended, unrecommended);
}

void RecommendManager::OnGlobalRecommendations(MemStream &body)
{
    Scores recommended, unrecommended;
    social::ReadPartialScores(body, recommended);
    social::ReadPartialScores(body, unrecommended);
    GlobalRecommendationsReceived.Fire(recommended, unrecommended);
}

void RecommendManager::OnUserInterests(MemStream &body)
{
    std::string user;
    Items likes, dislikes;
    social::ReadLenientString(body, user);
    social::ReadPartialSet(body, likes);
    social::ReadPartialSet(body, dislikes);
    UserInterestsReceived.Fire(user, likes, dislikes);
}

void RecommendManager::OnSimilarUsers(MemStream &body)
{
    Scores users;
    social::ReadPartialScores(body, users);
    SimilarUsersReceived.Fire(users);
}

void RecommendManager::OnTermRecommendations(MemStream &body)
{
    std::string item;
    Scores related;
    social::ReadLenientString(body, item);
    social::ReadPartialScores(body, related);
    TermRecommendationsReceived.Fire(item, related);
}

void RecommendManager::OnTermUsers(MemStream &body)
{
    std::string item;
    Items users;
    social::ReadLenientString(body, item);
    social::ReadPartialSet(body, users);
    TermUsersReceived.Fire(item, users);
}

// Each item goes out in its own message, likes first. The state argument is not used, since the
// subscription is keyed to the just-logged-in state.
void RecommendManager::OnLoggedIn(LoginState)
{
    for (const std::string &item : m_likes)
        social::SendToServer(SM_ADD_LIKE_TERM, social::StringBody(item));
    for (const std::string &item : m_dislikes)
        social::SendToServer(SM_ADD_HATE_TERM, social::StringBody(item));
}

// Dislikes come before likes, the same order WriteTo uses; if the first set fails, the likes are
// left as they were.
bool RecommendManager::ReadFrom(InputStream &in)
{
    if (!(in >> m_dislikes))
        return false;
    return static_cast<bool>(in >> m_likes);
}

bool RecommendManager::WriteTo(OutputStream &out) const
{
    return (out << m_dislikes) && (out << m_likes);
}
