#pragma once

// The last known IPv4 address and listening port of each user, filled from
// the server's answers to address requests and from components that learn
// addresses, and the address requests (GetAddressProcess) that answer one
// user's address from the cache or by asking the server. Window thread only.

#include "classic/network/process.h"

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// (IPv4 address with the first octet most significant, listening port).
using UserAddress = std::pair<uint32_t, int32_t>;

class GetAddressProcess;

class UserAddressManager : public Weakable {
public:
    // Central-server code of the address request and its reply.
    static constexpr uint32_t SM_GET_PEER_ADDRESS = 3;
    // How long a request waits for the server's answer.
    static constexpr uint32_t kAddressTimeoutMs = 30000;

    // Becomes the instance and listens to the server's address replies.
    UserAddressManager();
    ~UserAddressManager() override;

    UserAddressManager(const UserAddressManager &) = delete;
    UserAddressManager &operator=(const UserAddressManager &) = delete;

    // Fired with the pair just stored for the user (the key).
    keyed_event1<std::string, UserAddress> UserAddressStored;
    // Fired for every stored pair: (user name, pair).
    event2<std::string, UserAddress> AddressStored;

    // Stores and fires when the user has no entry or a different one;
    // nothing when the entry holds exactly this pair.
    void SetAddress(const std::string &user, uint32_t address, int32_t port);
    // True and the cached pair when the user has an entry.
    bool LookupAddress(const std::string &user, UserAddress &out) const;
    // A new, not yet started request for the user's address. Subscribe to
    // its Finished, then call Start.
    RCPtr<GetAddressProcess> GetAddress(const std::string &user);
    void ForgetAddress(const std::string &user);
    // The first user, in name order, whose cached address is `address`;
    // empty when none.
    std::string FindUserByIp(uint32_t address) const;

    // The server's reply: string user, u32 address, u32 port.
    void OnPeerAddress(MemStream &body);

    static UserAddressManager *GetInstance();

private:
    void Store(const std::string &user, const UserAddress &pair);

    std::map<std::string, UserAddress> m_addresses;
};

class GetAddressProcess : public Process, public ReferenceCounted, public Weakable {
public:
    explicit GetAddressProcess(const std::string &user);
    ~GetAddressProcess() override;

    // Builds the chart and runs up to the first wait: with a cached address,
    // or when the request cannot be sent, Finished has fired on return.
    void Start();
    // The pair found (meaningful after a successful finish).
    UserAddress GetResult() const { return UserAddress(m_address, m_port); }
    const std::string &GetUser() const { return m_user; }

    // The callbacks; each acts only while the request is awaiting the
    // address.
    void OnAddress(UserAddress pair);
    void OnTimeout();

protected:
    virtual void BuildChart();

private:
    void Begin();
    void CheckAddressAvailable();
    void AddressAvailable();
    void NoAddressAvailable();
    void SendAddressRequest();
    void SendAddressRequestSuccess();
    void SendAddressRequestFailure();
    void AwaitingAddress();
    void AddressArrived();
    void AwaitingAddressTimeout();
    void Success();
    void Failure();

    std::string m_user;
    uint32_t m_address = 0;
    int32_t m_port = 0;
};
