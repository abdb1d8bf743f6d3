#pragma once

// The user's interests (things liked and disliked), saved as "rcmnd", told
// to the server on every change and again after every login; and the
// requests for what the server derives from everybody's interests, each
// reply turned into an event. Nothing of a reply is kept. Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

enum LoginState : int32_t;

class RecommendManager : public Weakable, public Persistent {
public:
    static constexpr uint32_t SM_GET_SIMILAR_TERMS = 50;
    static constexpr uint32_t SM_ADD_LIKE_TERM = 51;
    static constexpr uint32_t SM_REMOVE_LIKE_TERM = 52;
    static constexpr uint32_t SM_GET_RECOMMENDATIONS = 54;
    static constexpr uint32_t SM_GET_GLOBAL_RECOMMENDATIONS = 56;
    static constexpr uint32_t SM_GET_USER_RECOMMENDATIONS = 57;
    static constexpr uint32_t SM_GET_RECOMMENDED_USERS = 110;
    static constexpr uint32_t SM_GET_TERM_RECOMMENDATIONS = 111;
    static constexpr uint32_t SM_GET_RECOMMENDATION_USERS = 112;
    static constexpr uint32_t SM_ADD_HATE_TERM = 117;
    static constexpr uint32_t SM_REMOVE_HATE_TERM = 118;
    static constexpr const char *kPersistenceKey = "rcmnd";

    using Items = std::set<std::string>;
    using Scores = std::map<std::string, int32_t>;

    // Subscribes to the reply codes and to login state 4; registers
    // "rcmnd". Needs the server messenger, the login manager and the
    // persistence manager.
    RecommendManager();
    ~RecommendManager() override;
    RecommendManager(const RecommendManager &) = delete;
    RecommendManager &operator=(const RecommendManager &) = delete;

    event2<std::string, const Items &> SimilarTermsReceived;
    event1<std::string> LikeAdded;
    event1<std::string> LikeRemoved;
    event1<std::string> DislikeAdded;
    event1<std::string> DislikeRemoved;
    event2<const Scores &, const Scores &> RecommendationsReceived;
    event2<const Scores &, const Scores &> GlobalRecommendationsReceived;
    // Keyed by user: (likes, dislikes).
    keyed_event2<std::string, const Items &, const Items &> UserInterestsReceived;
    event1<const Scores &> SimilarUsersReceived;
    // Keyed by item.
    keyed_event1<std::string, const Scores &> TermRecommendationsReceived;
    keyed_event1<std::string, const Items &> TermUsersReceived;

    // Adding lower-cases A-Z only; removing takes the item as it is.
    void AddLike(const std::string &item);
    void RemoveLike(const std::string &item);
    void AddDislike(const std::string &item);
    void RemoveDislike(const std::string &item);
    void RequestRecommendations();
    void RequestGlobalRecommendations();
    void RequestSimilarUsers();
    void RequestUserInterests(const std::string &user);
    void RequestTermRecommendations(const std::string &item);
    void RequestTermUsers(const std::string &item);
    const Items &GetLikes() const { return m_likes; }
    const Items &GetDislikes() const { return m_dislikes; }

    // Only the ASCII capitals turn into small letters.
    static std::string LowerCaseAscii(const std::string &text);

    void OnSimilarTerms(MemStream &body);
    void OnRecommendations(MemStream &body);
    void OnGlobalRecommendations(MemStream &body);
    void OnUserInterests(MemStream &body);
    void OnSimilarUsers(MemStream &body);
    void OnTermRecommendations(MemStream &body);
    void OnTermUsers(MemStream &body);
    void OnLoggedIn(LoginState state);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static RecommendManager *GetInstance();

private:
    void Add(Items &items, event1<std::string> &added, uint32_t code, const std::string &item);
    void Remove(Items &items, event1<std::string> &removed, uint32_t code, const std::string &item);

    Items m_likes;
    Items m_dislikes;
};
