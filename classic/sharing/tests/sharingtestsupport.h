#pragma once

// Support for the sharing tests: a folder tree on disk, the window thread's
// pump run until a condition holds (bounded in real time), and a recorder
// of the managers' events.

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sharingtest {

// The user list as the share index and the queue ask it: the users in the
// set, which the test may change (null: nobody).
inline std::function<bool(const std::string &)> UserListOf(const std::set<std::string> *users)
{
    return [users](const std::string &user) { return users && users->count(user) != 0; };
}

// A queue's collaborators: the user list above, and private messages kept
// in the list given (or dropped).
inline QueueManager::Services QueueServices(const std::set<std::string> *listed = nullptr,
                                            std::vector<std::string> *messages = nullptr)
{
    QueueManager::Services services;
    services.isInUserList = UserListOf(listed);
    services.sendPrivateMessage = [messages](const std::string &user, const std::string &text) {
        if (messages)
            messages->push_back(user + ": " + text);
        return true;
    };
    return services;
}

// The search side's collaborators: the user list above, no room joined, a
// free slot, nothing queued and no upload.
inline SearchManager::Services SearchServices(const std::set<std::string> *listed = nullptr)
{
    SearchManager::Services services;
    services.userList = [listed] {
        return listed ? std::vector<std::string>(listed->begin(), listed->end()) : std::vector<std::string>();
    };
    services.isInRoom = [](const std::string &) { return false; };
    services.hasFreeUploadSlot = [](const std::string &) { return true; };
    services.queuedUploadCount = [] { return 0; };
    services.uploadCount = [] { return 0; };
    return services;
}

class TempTree {
public:
    TempTree()
    {
        // Searches match the whole path, the tree's own folder too: its name
        // is letters and digits in one word, with no letter that varies, so
        // that no term of a test matches or excludes inside it ("*ne" or
        // "-live" in a random name), and no whole-word term starts in it (a
        // whole-word term is judged by its first occurrence at a word start
        // alone: "-0ab..." would decide "0" against every file).
        static int made = 0;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::string path = "/tmp/sharingtest" + std::to_string(getpid()) + "t" + std::to_string(made++);
            if (mkdir(path.c_str(), 0700) == 0) {
                m_root = path;
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    ~TempTree()
    {
        if (!m_root.empty())
            std::system(("rm -rf '" + m_root + "'").c_str());
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    // Native path under the root ("a/b.txt"); makes the folders on the way.
    void File(const std::string &relative, const std::string &content = "x")
    {
        const std::string path = m_root + "/" + relative;
        Folder(relative.substr(0, relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/')));
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    void Folder(const std::string &relative)
    {
        std::string path = m_root;
        size_t begin = 0;
        while (begin < relative.size()) {
            size_t cut = relative.find('/', begin);
            if (cut == std::string::npos)
                cut = relative.size();
            path += "/" + relative.substr(begin, cut - begin);
            mkdir(path.c_str(), 0700);
            begin = cut + 1;
        }
    }
    // The program's backslash form of a path under the root.
    std::string Path(const std::string &relative = "") const
    {
        return FromNativePath(relative.empty() ? m_root : m_root + "/" + relative);
    }
    const std::string &Native() const { return m_root; }

private:
    std::string m_root;
};

// Ends the pump's run once the condition holds or the time is up.
class PassChecker : public Weakable {
public:
    PassChecker(ThreadPump &pump, std::function<bool()> done, int limitMs)
        : m_pump(pump), m_done(std::move(done)),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
    {}
    void Check()
    {
        if (m_done() || std::chrono::steady_clock::now() > m_deadline)
            m_pump.RequestStop();
        else
            std::this_thread::yield(); // the indexing thread works meanwhile
    }

private:
    ThreadPump &m_pump;
    std::function<bool()> m_done;
    std::chrono::steady_clock::time_point m_deadline;
};

// Counts the calls posted and scheduled to a pump from any thread, and lets
// the pump's own thread sleep until the next one.
class PumpWakeups : public Weakable {
public:
    // Before any other thread can post to the pump: the pump fires these
    // events on whichever thread posts, and an event's subscribers may not
    // change while another thread fires it.
    void Watch(ThreadPump &pump)
    {
        pump.Posted.Connect(this, &PumpWakeups::OnPosted);
        pump.Scheduled.Connect(this, &PumpWakeups::OnScheduled);
    }
    uint64_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // Returns once the count has passed `seen`, or at `until`.
    void WaitPast(uint64_t seen, std::chrono::steady_clock::time_point until)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_until(lock, until, [&] { return m_count != seen; });
    }

private:
    void OnPosted(ThreadPump *, func_call *) { Wake(); }
    void OnScheduled(ThreadPump *) { Wake(); }
    void Wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
};

// Ends the pump's run once the condition holds or the time is up. Between
// passes the pump's thread sleeps until a call is posted or scheduled, or a
// timed call falls due: the threads it waits for keep the CPUs. A condition
// that changes with no call to the pump (another thread's state) is tested
// again at least every kRetestMs.
class WakingChecker : public Weakable {
public:
    static constexpr uint32_t kRetestMs = 5;

    WakingChecker(ThreadPump &pump, PumpWakeups &wakeups, std::function<bool()> done, int limitMs)
        : m_pump(pump), m_wakeups(wakeups), m_done(std::move(done)),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
    {}
    void Check()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_done() || now > m_deadline) {
            m_pump.RequestStop();
            return;
        }
        // Read before looking for work: whatever comes after it ends the wait.
        const uint64_t seen = m_wakeups.Count();
        if (m_pump.HasPendingCalls())
            return;
        const uint32_t timed = std::min(m_pump.TimeUntilNextTimedCall(), kRetestMs);
        m_wakeups.WaitPast(seen, std::min(m_deadline, now + std::chrono::milliseconds(timed)));
    }

private:
    ThreadPump &m_pump;
    PumpWakeups &m_wakeups;
    std::function<bool()> m_done;
    std::chrono::steady_clock::time_point m_deadline;
};

class PumpFixture : public ::testing::Test {
protected:
    // How long PumpUntil waits for its condition before it fails: only a
    // fail-safe, far past what a loaded machine under the sanitizers takes,
    // and within the seconds each test has.
    static constexpr int kPumpFailSafeMs = 60000;

    PumpFixture()
    {
        SetApplicationPump(&m_pump);
        m_wakeups.Watch(m_pump);
    }
    ~PumpFixture() override
    {
        RunPass();
        if (GetApplicationPump() == &m_pump)
            SetApplicationPump(nullptr);
    }

    // Runs the pump until done() holds; false when it still does not after
    // limitMs.
    bool PumpUntil(const std::function<bool()> &done, int limitMs = kPumpFailSafeMs)
    {
        if (done())
            return true;
        WakingChecker checker(m_pump, m_wakeups, done, limitMs);
        m_pump.AddLoopCall(new member_call0<WakingChecker>(&checker, &WakingChecker::Check));
        m_pump.Run(false);
        return done();
    }
    // A pass of the pump (posted, loop and due timed calls), no waiting,
    // and more while calls posted meanwhile wait: a pass gives the loop its
    // turn after a short time, which a slow build reaches before they ran.
    // A chain that never ends stops after pumptest::kMaxRuns.
    void RunPass() { pumptest::RunPassesUntilNoneWait(m_pump); }

    // Outlives the pump, whose events name it.
    PumpWakeups m_wakeups;
    ThreadPump m_pump;
};

// Records what the share index and the search side fire.
class Recorder : public Weakable {
public:
    void OnFinished(int32_t) { ++finished; }
    void OnProgress(int32_t indexed, int32_t found, std::string path)
    {
        lastIndexed = indexed;
        lastFound = found;
        paths.push_back(path);
    }
    void OnUnavailable(std::string folder) { unavailable.push_back(folder); }
    void OnSent(std::string user, int code, MemStream body)
    {
        sent.push_back({user, code, std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize())});
    }
    void OnListReceived(std::string user)
    {
        received.push_back(user);
        if (FileSharingManager *shares = FileSharingManager::GetInstance())
            if (shares->GetReceivedFileList())
                listing = *shares->GetReceivedFileList();
    }
    void OnListFailed(std::string user) { failed.push_back(user); }
    void OnFolderContents(uint32_t token, std::string user, std::string folder)
    {
        contentsToken = token;
        contentsFolder = folder;
        if (FileSharingManager *shares = FileSharingManager::GetInstance())
            if (shares->GetReceivedFileList())
                listing = *shares->GetReceivedFileList();
    }

    void Follow(FileSharingManager &shares)
    {
        shares.IndexingFinished.Connect(this, &Recorder::OnFinished);
        shares.IndexingProgress.Connect(this, &Recorder::OnProgress);
        shares.SharedFolderUnavailable.Connect(this, &Recorder::OnUnavailable);
        shares.PeerMessageSent.Connect(this, &Recorder::OnSent);
    }

    struct Sent {
        std::string user;
        int code;
        std::string body;
    };
    int finished = 0;
    int32_t lastIndexed = 0, lastFound = 0;
    std::vector<std::string> paths, unavailable, received, failed;
    std::vector<Sent> sent;
    FolderListing listing;
    uint32_t contentsToken = 0;
    std::string contentsFolder;
};

inline MemStream StreamOf(const std::string &bytes)
{
    return MemStream(bytes.data(), static_cast<unsigned>(bytes.size()));
}

} // namespace sharingtest
