// The local server's handlers of the interests and recommendations
// messages.
#include "centralserver.h"
#include "messagecodes.h"

namespace localserver {

namespace {

// Writes the list count, then each item's bytes and its score as a u32, so a negative score is
// sent as its two's-complement value; for example, -2 goes out as 4294967294.
void writeScores(WireWriter& w, const InterestTable::Scores& scores)
{
    w.u32(static_cast<uint32_t>(scores.size()));
    for (const auto& entry : scores)
        w.bytes(entry.first).u32(static_cast<uint32_t>(entry.second));
}

// Writes the item count, then each item's bytes, in the order of the list given.
void writeItems(WireWriter& w, const QList<QByteArray>& items)
{
    w.u32(static_cast<uint32_t>(items.size()));
    for (const QByteArray& item : items)
        w.bytes(item);
}

} // namespace

// Each assignment overwrites any handler already stored for the same code in m_handlers.
void CentralServer::registerInterestHandlers()
{
    m_handlers[SM_ADD_LIKE_TERM] = &CentralServer::onAddLikeTerm;
    m_handlers[SM_REMOVE_LIKE_TERM] = &CentralServer::onRemoveLikeTerm;
    m_handlers[SM_ADD_HATE_TERM] = &CentralServer::onAddHateTerm;
    m_handlers[SM_REMOVE_HATE_TERM] = &CentralServer::onRemoveHateTerm;
    m_handlers[SM_GET_RECOMMENDATIONS] = &CentralServer::onGetRecommendations;
    m_handlers[SM_GET_GLOBAL_RECOMMENDATIONS] = &CentralServer::onGetGlobalRecommendations;
    m_handlers[SM_GET_USER_RECOMMENDATIONS] = &CentralServer::onGetUserInterests;
    m_handlers[SM_GET_RECOMMENDED_USERS] = &CentralServer::onGetSimilarUsers;
    m_handlers[SM_GET_TERM_RECOMMENDATIONS] = &CentralServer::onGetTermRecommendations;
    m_handlers[SM_GET_RECOMMENDATION_USERS] = &CentralServer::onGetTermUsers;
}

void CentralServer::onAddLikeTerm(ClientSession& s, WireReader& r)
{
    // The term is stored only when the body held a complete byte string, so a truncated message
    // leaves the table unchanged.
    const QByteArray item = r.bytes();
    if (r.ok())
        m_interests.addLike(s.user, item);
}

void CentralServer::onRemoveLikeTerm(ClientSession& s, WireReader& r)
{
    const QByteArray item = r.bytes();
    if (r.ok())
        m_interests.removeLike(s.user, item);
}

void CentralServer::onAddHateTerm(ClientSession& s, WireReader& r)
{
    const QByteArray item = r.bytes();
    if (r.ok())
        m_interests.addHate(s.user, item);
}

void CentralServer::onRemoveHateTerm(ClientSession& s, WireReader& r)
{
    const QByteArray item = r.bytes();
    if (r.ok())
        m_interests.removeHate(s.user, item);
}

// The request body is not read. The reply holds two scored lists, recommended first and then those
// scored below zero, both computed for the session's own user.
void CentralServer::onGetRecommendations(ClientSession& s, WireReader&)
{
    InterestTable::Scores recommended, unrecommended;
    m_interests.recommendations(s.user, recommended, unrecommended);
    WireWriter w(SM_GET_RECOMMENDATIONS);
    writeScores(w, recommended);
    writeScores(w, unrecommended);
    s.send(w.body());
}

// Same reply layout as onGetRecommendations, but scored over every user rather than relative to
// the asker.
void CentralServer::onGetGlobalRecommendations(ClientSession& s, WireReader&)
{
    InterestTable::Scores recommended, unrecommended;
    m_interests.global(recommended, unrecommended);
    WireWriter w(SM_GET_GLOBAL_RECOMMENDATIONS);
    writeScores(w, recommended);
    writeScores(w, unrecommended);
    s.send(w.body());
}

// The reply repeats the requested name, then that user's likes and hates, each sorted by bytes. An
// unknown name gets two empty lists, because QMap::value returns an empty set.
void CentralServer::onGetUserInterests(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    if (!r.ok())
        return;
    WireWriter w(SM_GET_USER_RECOMMENDATIONS);
    w.str(user);
    writeItems(w, m_interests.likes(user));
    writeItems(w, m_interests.hates(user));
    s.send(w.body());
}

// Each entry is the other user's name and the number of likes they share with the session's user,
// in name order.
void CentralServer::onGetSimilarUsers(ClientSession& s, WireReader&)
{
    const InterestTable::UserScores users = m_interests.similarUsers(s.user);
    WireWriter w(SM_GET_RECOMMENDED_USERS);
    w.u32(static_cast<uint32_t>(users.size()));
    for (const auto& entry : users)
        w.str(entry.first).u32(static_cast<uint32_t>(entry.second));
    s.send(w.body());
}

// The requested term is echoed before its scores, so the client can match the reply to its
// request.
void CentralServer::onGetTermRecommendations(ClientSession& s, WireReader& r)
{
    const QByteArray item = r.bytes();
    if (!r.ok())
        return;
    WireWriter w(SM_GET_TERM_RECOMMENDATIONS);
    w.bytes(item);
    writeScores(w, m_interests.related(item));
    s.send(w.body());
}

// Users are listed in name order, each with no score, after the echoed term and a count.
void CentralServer::onGetTermUsers(ClientSession& s, WireReader& r)
{
    const QByteArray item = r.bytes();
    if (!r.ok())
        return;
    WireWriter w(SM_GET_RECOMMENDATION_USERS);
    w.bytes(item);
    const QList<QString> users = m_interests.usersLiking(item);
    w.u32(static_cast<uint32_t>(users.size()));
    for (const QString& user : users)
        w.str(user);
    s.send(w.body());
}

} // namespace localserver
