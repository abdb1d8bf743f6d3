/*
 * Tests a manager that saves each registered component to "<key>.cfg" in a directory and reads it
 * back at start-up. Each test gets a fresh directory from mkdtemp, removed again in TearDown. The
 * helpers read, write and stat files there, and Encoded builds the bytes a Settings writes, so
 * files are compared byte for byte. The cases cover saving before the start-up load, empty files,
 * two components under one key, files that cannot be parsed or read, and failed saves.
 */
#include "classic/core/memstream.h"
#include "classic/core/persistencemanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A component with two settings stored as a string and a u32.
struct Settings : Persistent {
    std::string user = "default";
    uint32_t port = 2234;
    // Counts ReadFrom calls, so a test can tell whether the manager handed a file to the component
    // at all.
    int reads = 0;
    // Makes WriteTo report failure, to check that a failed write leaves the old file in place.
    bool failWrite = false;

    bool ReadFrom(InputStream &in) override
    {
        ++reads;
        // The port is read only if the string was read, so a file cut inside the string fails here
        // and counts as damaged.
        return (in >> user) && ReadValue(in, port);
    }
    bool WriteTo(OutputStream &out) const override
    {
        if (failWrite)
            return false;
        // Same order as Encoded, so a saved file equals Encoded(user, port) byte for byte.
        return (out << user) && WriteValue(out, port);
    }
};

// Writes no bytes, so its saved file is 0 bytes long.
struct Empty : Persistent {
    bool ReadFrom(InputStream &) override { return true; }
    bool WriteTo(OutputStream &) const override { return true; }
};

// Records every key that FileDamaged reports, in order.
struct Listener : Weakable {
    std::vector<std::string> keys;
    void OnDamaged(std::string key) { keys.push_back(key); }
};

struct PersistenceFixture : ::testing::Test {
    std::string native;

    void SetUp() override
    {
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/varn-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        native = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + native + "'").c_str()); }

    std::string Path(const std::string &name) const { return native + "/" + name; }
    bool Exists(const std::string &name) const
    {
        struct stat st;
        return stat(Path(name).c_str(), &st) == 0;
    }
    std::string Contents(const std::string &name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string &name, const std::string &bytes) const
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the test goes on.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    static std::string Encoded(const std::string &user, uint32_t port)
    {
        MemStream s;
        s << user;
        WriteValue(s, port);
        // Copies the stream's bytes into a string to compare with Contents.
        return std::string(reinterpret_cast<const char *>(s.GetData()), s.GetSize());
    }
};

TEST_F(PersistenceFixture, RoundTripThroughTheCfgFile)
{
    {
        PersistenceManager manager(native);
        Settings settings;
        manager.Register("login", &settings);
        // Even with no file, LoadAll marks the manager loaded, which any later save needs.
        manager.LoadAll(); // no file yet: defaults, loaded
        EXPECT_TRUE(manager.IsLoaded());
        EXPECT_EQ(settings.reads, 0);
        settings.user = "alice";
        settings.port = 51000;
        // Saved by object, not by key: the registration maps it to login.cfg, and the temporary
        // "~~~" file is gone afterwards.
        SavePersistent(&settings);
    }
    EXPECT_EQ(Contents("login.cfg"), Encoded("alice", 51000));
    EXPECT_FALSE(Exists("login~~~"));
    struct stat st;
    ASSERT_EQ(stat(Path("login.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // may hold the password

    PersistenceManager manager(native);
    Settings again;
    manager.Register("login", &again);
    manager.LoadAll();
    EXPECT_EQ(again.user, "alice");
    EXPECT_EQ(again.port, 51000u);
    EXPECT_TRUE(manager.GetDamagedKeys().empty());
}

TEST_F(PersistenceFixture, NothingIsSavedBeforeTheStartUpLoadOrForUnknownObjects)
{
    PersistenceManager manager(native);
    Settings registered, stranger;
    manager.Register("port", &registered);
    // Before LoadAll neither a single save nor SaveAll writes anything.
    SavePersistent(&registered);
    manager.SaveAll();
    EXPECT_FALSE(Exists("port.cfg"));

    manager.LoadAll();
    // Never registered, so saving it writes no file.
    SavePersistent(&stranger);
    EXPECT_FALSE(Exists("port.cfg"));
    manager.SaveAll();
    EXPECT_TRUE(Exists("port.cfg"));
}

TEST_F(PersistenceFixture, EmptyFilesAndEmptyRecords)
{
    Put("save.cfg", "");
    PersistenceManager manager(native);
    Settings settings;
    Empty empty;
    manager.Register("save", &settings);
    manager.Register("ticker", &empty);
    manager.LoadAll();
    EXPECT_EQ(settings.reads, 0); // a 0-byte file is not handed to the reader
    manager.SaveAll();
    // An object that writes nothing still gets its file, 0 bytes long.
    EXPECT_TRUE(Exists("ticker.cfg"));
    EXPECT_EQ(Contents("ticker.cfg"), "");
}

TEST_F(PersistenceFixture, ALaterObjectUnderTheSameKeyReplacesTheFirst)
{
    PersistenceManager manager(native);
    Settings first, second;
    second.user = "second";
    manager.Register("queue", &first);
    manager.Register("queue", &second);
    manager.LoadAll();
    manager.SaveAll();
    EXPECT_EQ(Contents("queue.cfg"), Encoded("second", 2234));
    // One entry only: the second Register replaced the first.
    EXPECT_EQ(manager.Dump(), "PersistenceManager:\n\nm_persistenceMap.size () = 1\n");
}

// A file the component cannot parse is reported and kept: the defaults that
// the application saves at exit must not destroy the only copy.
TEST_F(PersistenceFixture, DamagedFileIsReportedAndKept)
{
    const std::string damaged = Encoded("bob", 1).substr(0, 5); // cut inside the string
    Put("login.cfg", damaged);
    PersistenceManager manager(native);
    Listener listener;
    manager.FileDamaged().Connect(&listener, &Listener::OnDamaged);
    Settings settings;
    manager.Register("login", &settings);
    manager.LoadAll();

    EXPECT_EQ(listener.keys, std::vector<std::string>{"login"});
    EXPECT_EQ(manager.GetDamagedKeys().count("login"), 1u);
    EXPECT_EQ(Contents("login.cfg"), damaged); // left in place by the load

    manager.SaveAll(); // the exit save
    // The first save after a damaged load keeps the unparsed bytes as a ".bad" copy before writing
    // the defaults.
    EXPECT_EQ(Contents("login.cfg.bad"), damaged);
    EXPECT_EQ(Contents("login.cfg"), Encoded("default", 2234));
    // Cleared by that save, which is why the next save leaves the ".bad" copy alone.
    EXPECT_TRUE(manager.GetDamagedKeys().empty());

    settings.user = "carol";
    manager.SaveAll(); // later saves leave the kept copy alone
    EXPECT_EQ(Contents("login.cfg.bad"), damaged);
}

TEST_F(PersistenceFixture, SaveReplacesTheFileInOneStepAndFailuresKeepTheOldFile)
{
    PersistenceManager manager(native);
    Settings settings;
    manager.Register("port", &settings);
    manager.LoadAll();
    settings.user = "old";
    manager.SaveAll();

    // A reader holding the old file keeps seeing the old bytes: the new
    // contents arrive as a new file renamed over the old one, never by
    // rewriting it in place.
    std::ifstream reader(Path("port.cfg"), std::ios::binary);
    settings.user = "new";
    manager.SaveAll();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), Encoded("old", 2234));
    EXPECT_EQ(Contents("port.cfg"), Encoded("new", 2234));

    settings.failWrite = true; // a writer that fails
    settings.user = "lost";
    manager.SaveAll();
    // A failed WriteTo leaves the last good contents.
    EXPECT_EQ(Contents("port.cfg"), Encoded("new", 2234));
    settings.failWrite = false;

    ASSERT_EQ(mkdir(Path("port~~~").c_str(), 0700), 0); // the temporary file cannot be made
    manager.SaveAll();
    EXPECT_EQ(Contents("port.cfg"), Encoded("new", 2234));
}

TEST_F(PersistenceFixture, UnreadableFileFailsTheLoadAndIsNotSavedOver)
{
    ASSERT_EQ(mkdir(Path("hotlist.cfg").c_str(), 0700), 0); // exists, cannot be read as a file
    PersistenceManager manager(native);
    Settings settings;
    // A directory under the file's name makes the single load fail.
    EXPECT_FALSE(manager.Load("hotlist", &settings));
    manager.Register("hotlist", &settings);
    manager.LoadAll();
    // LoadAll still marks the manager loaded, leaving the defaults in place.
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_EQ(settings.user, "default");
    manager.SaveAll();
    struct stat st;
    ASSERT_EQ(stat(Path("hotlist.cfg").c_str(), &st), 0);
    // SaveAll did not replace the directory with a file.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

} // namespace
