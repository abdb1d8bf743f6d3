#pragma once

// What the frames still arriving may take of memory. A message socket
// claims the whole announced length of a frame when its length prefix has
// come, and gives it back when the frame is complete or the connection
// ends. A claim that would take one remote address past its share, or all
// connections together past theirs, is refused, and the socket closes: an
// unfinished frame of the largest size is cheap to announce and slow to
// send, and many of them would otherwise hold memory for as long as their
// connections stay open.
//
// The message sockets claim and release on the window thread; the budget
// is locked all the same, so that nothing else can see it half changed.

#include <cstdint>
#include <mutex>
#include <unordered_map>

class FrameBudget {
public:
    static constexpr uint64_t kPerAddressBytes = 64u << 20;
    static constexpr uint64_t kTotalBytes = 256u << 20;

    explicit FrameBudget(uint64_t perAddressBytes = kPerAddressBytes, uint64_t totalBytes = kTotalBytes);

    FrameBudget(const FrameBudget &) = delete;
    FrameBudget &operator=(const FrameBudget &) = delete;

    // Claims bytes for a frame from the address (IPv4, host order); false,
    // claiming nothing, when the address or the total would pass its share.
    bool Claim(uint32_t address, uint64_t bytes);
    // Gives back what a claim took.
    void Release(uint32_t address, uint64_t bytes);

    uint64_t GetClaimed(uint32_t address) const;
    uint64_t GetTotalClaimed() const;
    uint64_t GetPerAddressBytes() const { return m_perAddress; }
    uint64_t GetTotalBytes() const { return m_total; }

private:
    const uint64_t m_perAddress;
    const uint64_t m_total;
    mutable std::mutex m_mutex; // guards what follows
    std::unordered_map<uint32_t, uint64_t> m_claimed;
    uint64_t m_totalClaimed = 0;
};
