// The data phase over a real socket pair: byte-identical files, resume from
// the bytes already held, a cut connection that resumes, hostile offsets,
// the token, a stop, and the shared speed limit's pacing.
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/sharing/transferdataphase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace sharingtest;

// A socket end as a stream; Shutdown cuts the connection from this side.
class FdStream : public Stream {
public:
    explicit FdStream(int fd) : m_fd(fd) {}
    ~FdStream() override { close(m_fd); }
    bool Read(void *data, unsigned count) override
    {
        auto *bytes = static_cast<char *>(data);
        while (count > 0) {
            const ssize_t got = read(m_fd, bytes, count);
            if (got <= 0)
                return false;
            bytes += got;
            count -= static_cast<unsigned>(got);
        }
        return true;
    }
    // One read, as a socket's: what has arrived.
    unsigned ReadSome(void *data, unsigned count) override
    {
        const ssize_t got = read(m_fd, data, count);
        return got > 0 ? static_cast<unsigned>(got) : 0;
    }
    bool Write(const void *data, unsigned count) override
    {
        if (m_limit >= 0 && m_written + count > static_cast<uint64_t>(m_limit)) {
            shutdown(m_fd, SHUT_RDWR);
            return false;
        }
        const auto *bytes = static_cast<const char *>(data);
        while (count > 0) {
            const ssize_t put = send(m_fd, bytes, count, MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            bytes += put;
            count -= static_cast<unsigned>(put);
            m_written += static_cast<uint64_t>(put);
        }
        return true;
    }
    // Cuts the connection once this many bytes would be exceeded.
    void CutAfter(int64_t bytes) { m_limit = bytes; }

private:
    int m_fd;
    int64_t m_limit = -1;
    uint64_t m_written = 0;
};

// Waits (in short steps, bounded) until the condition holds.
bool WaitUntil(const std::function<bool()> &done, int limitMs = 10000)
{
    for (int waited = 0; waited < limitMs; waited += 5) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

std::string Contents(const std::string &native)
{
    std::ifstream in(native, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    bool uploaded;
    bool downloaded;
    AbortReason uploadReason;
    AbortReason downloadReason;
    uint64_t offsetSeen;
};

// One upload and one download of the same file over a socket pair.
Outcome Exchange(TempTree &tree, uint64_t size, uint64_t resume, int64_t cutAfter = -1, uint64_t announced = UINT64_MAX)
{
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    FdStream uploaderSide(fds[0]), downloaderSide(fds[1]);
    uploaderSide.CutAfter(cutAfter);
    TransferDataPhase::Params up;
    up.direction = TD_UPLOAD;
    up.size = size;
    up.filePath = tree.Path("share/file.bin");
    TransferDataPhase::Params down;
    down.direction = TD_DOWNLOAD;
    down.size = announced == UINT64_MAX ? size : announced;
    down.resumeOffset = resume;
    down.filePath = tree.Path("dl/INCOMPLETE~file.bin");
    TransferDataPhase uploader(up), downloader(down);
    Outcome outcome{};
    std::thread upThread([&] {
        outcome.uploaded = uploader.Run(uploaderSide);
        shutdown(fds[0], SHUT_RDWR);
    });
    outcome.downloaded = downloader.Run(downloaderSide);
    shutdown(fds[1], SHUT_RDWR);
    upThread.join();
    outcome.uploadReason = uploader.GetAbortReason();
    outcome.downloadReason = downloader.GetAbortReason();
    outcome.offsetSeen = uploader.GetResumeOffset();
    return outcome;
}

TEST(TransferDataPhase, FilesArriveByteIdenticalFromTheResumeOffset)
{
    struct Case {
        uint64_t size;
        uint64_t resume;
    } cases[] = {{0, 0}, {1500, 0}, {1500, 1000}, {1500, 1500}, {300000, 0}, {300000, 123457}};
    for (const Case &c : cases) {
        TempTree tree;
        const std::string data = Pattern(c.size);
        tree.File("share/file.bin", data);
        if (c.resume > 0)
            tree.File("dl/INCOMPLETE~file.bin", data.substr(0, c.resume));
        const Outcome outcome = Exchange(tree, c.size, c.resume);
        EXPECT_TRUE(outcome.uploaded && outcome.downloaded) << c.size << "@" << c.resume;
        EXPECT_EQ(outcome.offsetSeen, c.resume);
        EXPECT_TRUE(Contents(tree.Native() + "/dl/INCOMPLETE~file.bin") == data) << c.size << "@" << c.resume;
    }
}

TEST(TransferDataPhase, ACutTransferResumesFromTheBytesWritten)
{
    TempTree tree;
    const std::string data = Pattern(500000);
    tree.File("share/file.bin", data);
    const Outcome cut = Exchange(tree, data.size(), 0, 200000);
    EXPECT_FALSE(cut.downloaded);
    EXPECT_EQ(cut.downloadReason, AR_FILE_BLOCK_RECEIVE_ERROR);
    EXPECT_EQ(cut.uploadReason, AR_FILE_BLOCK_SEND_ERROR);
    const std::string partial = Contents(tree.Native() + "/dl/INCOMPLETE~file.bin");
    ASSERT_LT(partial.size(), data.size());
    EXPECT_EQ(partial, data.substr(0, partial.size()));

    const Outcome resumed = Exchange(tree, data.size(), partial.size());
    EXPECT_TRUE(resumed.uploaded && resumed.downloaded);
    EXPECT_EQ(resumed.offsetSeen, partial.size());
    EXPECT_TRUE(Contents(tree.Native() + "/dl/INCOMPLETE~file.bin") == data);
}

TEST(TransferDataPhase, OffsetsBeyondTheFileAreRefused)
{
    TempTree tree;
    tree.File("share/file.bin", Pattern(1000));
    tree.File("dl/INCOMPLETE~file.bin", Pattern(2000));
    // The downloader holds more than the uploader has.
    const Outcome outcome = Exchange(tree, 1000, 2000, -1, 3000);
    EXPECT_FALSE(outcome.uploaded);
    EXPECT_EQ(outcome.uploadReason, AR_FILE_ERROR);
    EXPECT_FALSE(outcome.downloaded);

    // A downloader never asks past the size it was told.
    const Outcome told = Exchange(tree, 1000, 2000, -1, 1000);
    EXPECT_EQ(told.downloadReason, AR_FILE_ERROR);
    EXPECT_EQ(Contents(tree.Native() + "/dl/INCOMPLETE~file.bin").size(), 2000u) << "the file is left alone";
}

TEST(TransferDataPhase, TheRequesterWritesTheTokenFirstAndAStopEndsTheLoop)
{
    TempTree tree;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    FdStream ours(fds[0]), theirs(fds[1]);
    TransferDataPhase::Params params;
    params.direction = TD_DOWNLOAD;
    params.sendToken = true;
    params.token = 0x01020304;
    params.size = 10;
    params.filePath = tree.Path("dl/INCOMPLETE~x");
    TransferDataPhase phase(params);
    phase.RequestStop();
    bool result = true;
    std::thread worker([&] { result = phase.Run(ours); });
    uint32_t token = 0;
    uint64_t offset = 1;
    EXPECT_TRUE(ReadValue(theirs, token));
    EXPECT_TRUE(ReadValue(theirs, offset));
    worker.join();
    EXPECT_EQ(token, 0x01020304u);
    EXPECT_EQ(offset, 0u);
    EXPECT_FALSE(result);
    EXPECT_EQ(phase.GetAbortReason(), AR_LOCAL_ABORT);
}

// Under a speed limit the file moves in blocks of 1024 bytes (1500 bytes go
// as 1024 and 476); without one, in larger blocks. Either way the file
// arrives whole.
TEST(TransferDataPhase, BlocksFollowTheLimit)
{
    struct Case {
        double limit; // kilobytes per second, both directions; 0: none
        uint64_t size;
        std::vector<uint64_t> uploaded; // bytes done after each block sent
    } cases[] = {
        {100000, 1500, {1024, 1500}},
        {100000, 2048, {1024, 2048}},
        {0, 1500, {1500}},
        {0, 70000, {65536, 70000}},
    };
    for (const Case &c : cases) {
        TempTree tree;
        const std::string data = Pattern(c.size);
        tree.File("share/file.bin", data);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        FdStream uploaderSide(fds[0]), downloaderSide(fds[1]);
        TransferThrottle upLimit(5000), downLimit(2000);
        upLimit.SetLimit(c.limit);
        downLimit.SetLimit(c.limit);
        std::vector<uint64_t> sent, received;
        TransferDataPhase::Params up;
        up.direction = TD_UPLOAD;
        up.size = c.size;
        up.filePath = tree.Path("share/file.bin");
        up.onBlock = [&sent](uint64_t done) { sent.push_back(done); };
        TransferDataPhase::Params down;
        down.direction = TD_DOWNLOAD;
        down.size = c.size;
        down.filePath = tree.Path("dl/INCOMPLETE~file.bin");
        down.onBlock = [&received](uint64_t done) { received.push_back(done); };
        TransferDataPhase uploader(up, &upLimit), downloader(down, &downLimit);
        bool uploaded = false;
        std::thread upThread([&] { uploaded = uploader.Run(uploaderSide); });
        EXPECT_TRUE(downloader.Run(downloaderSide)) << c.limit << " " << c.size;
        upThread.join();
        EXPECT_TRUE(uploaded);
        EXPECT_EQ(sent, c.uploaded) << c.limit << " " << c.size;
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), c.size);
        uint64_t before = 0;
        for (uint64_t done : received) {
            EXPECT_LE(done - before, c.limit > 0 ? 1024u : 65536u) << "a download takes at most a block at a time";
            before = done;
        }
        EXPECT_TRUE(Contents(tree.Native() + "/dl/INCOMPLETE~file.bin") == data);
    }
}

// A low limit makes every block wait long, but the wait counts as activity
// piece by piece, so the stall check never takes a slow transfer for a dead
// one; a stop ends the wait at once.
TEST(TransferDataPhase, ALimitsWaitIsActivityAndAStopEndsIt)
{
    TempTree tree;
    tree.File("share/file.bin", Pattern(4096));
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    FdStream uploaderSide(fds[0]), downloaderSide(fds[1]);
    // 0.1 KiB/s: each 1024-byte block is followed by a wait of ten seconds.
    TransferThrottle limit(5000);
    limit.SetLimit(0.1);
    TransferDataPhase::Params up;
    up.direction = TD_UPLOAD;
    up.size = 4096;
    up.filePath = tree.Path("share/file.bin");
    TransferDataPhase uploader(up, &limit);
    bool result = true;
    std::thread worker([&] { result = uploader.Run(uploaderSide); });
    ASSERT_TRUE(WriteValue(downloaderSide, uint64_t(0)));
    char block[1024];
    ASSERT_TRUE(downloaderSide.Read(block, sizeof block));
    ASSERT_TRUE(WaitUntil([&] { return uploader.GetBytesDone() == 1024u; }));
    const uint32_t afterBlock = uploader.GetLastActivity();
    EXPECT_TRUE(WaitUntil([&] { return uploader.GetLastActivity() != afterBlock; })) << "the wait renews the activity";
    EXPECT_EQ(uploader.GetBytesDone(), 1024u) << "while no further byte moved";
    uploader.RequestStop();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(uploader.GetAbortReason(), AR_LOCAL_ABORT);
}

TEST(TransferThrottle, SharedLimitPacing)
{
    struct Case {
        double limit;
        int active;
        uint32_t bytes;
        uint32_t elapsed;
        uint32_t delay;
    } cases[] = {
        {0, 1, 1024, 0, 0},    // no limit
        {100, 2, 1024, 5, 15}, // 20 ms per block for each of two
        {100, 1, 1024, 20, 0},
        {100, 1, 65536, 0, 640}, // a 64 KiB block at 100 KiB/s
    };
    for (const Case &c : cases) {
        TransferThrottle throttle(2000);
        throttle.SetLimit(c.limit);
        for (int i = 0; i < c.active; ++i)
            throttle.Enter();
        EXPECT_EQ(throttle.Delay(c.bytes, c.elapsed), c.delay) << c.limit << " " << c.active;
    }
    // Time left over by a slow block lets the next one go at once.
    TransferThrottle throttle(2000);
    throttle.SetLimit(100);
    throttle.Enter();
    EXPECT_EQ(throttle.Delay(1024, 50), 0u);
    EXPECT_EQ(throttle.Delay(1024, 0), 0u) << "40 ms in the pool";
    EXPECT_EQ(throttle.Delay(1024, 0), 0u) << "30 ms left";
}

} // namespace
