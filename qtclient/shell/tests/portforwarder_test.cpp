// The port forwarding worker against a fake router: the choices it makes, the
// lines it reports and the thread it reports them from. Nothing here reaches
// a real router.
#include "qtclient/shell/portforwarder.h"
#include "qtclient/shell/threadedservices.h"

#include "qtclient/shell/tests/servertestsupport.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace servertest;

namespace {

// The fake is scripted through its public fields before a call and records every call as a line of
// text, which the tests compare. Discover, AddPortMapping and BeginNatPmpMapping each open and
// close a real socket, so the tests can see which descriptor numbers those calls would get.
class FakeRouter : public PortMappingBackend {
public:
    // --- script ---
    bool discoverOk = true;
    // This value is copied into the error output of every Discover, whether it succeeds or not.
    int discoverError = 0;
    QList<Device> devices;
    bool descriptionOk = true;
    // A successful LoadGatewayDescription sets this control URL. ControlUrl stays empty until
    // then, or until SetControlUrl sets it.
    QByteArray controlUrlAfterLoad = "http://192.168.1.1:5000/ctl/IPConn";
    std::deque<int> addResults; // 0 when used up
    // Every DeletePortMapping returns this value.
    int deleteResult = 0;
    std::deque<int> natPmpResults; // 0 when used up

    // --- record ---
    // The highest descriptor number a call that opens a socket got (as the
    // library's calls do).
    std::atomic<int> highestSocket{-1};
    // Calls returns a copy taken under the lock, since the worker thread may still be recording.
    QStringList Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    // A reset forgets the control URL, so no gateway is known afterwards.
    void ResetGateway() override
    {
        Record("reset");
        m_controlUrl.clear();
    }
    bool Discover(int delayMs, QList<Device>* found, int* error) override
    {
        Record(QString("discover %1").arg(delayMs));
        // A socket is opened on every Discover, failing or not.
        OpenSocket();
        *error = discoverError;
        // The device list is written only on success; on failure the caller's list is left as it
        // was.
        if (discoverOk)
            *found = devices;
        return discoverOk;
    }
    bool LoadGatewayDescription(const Device& device) override
    {
        Record("load " + QString::fromUtf8(device.descriptionUrl));
        if (descriptionOk)
            m_controlUrl = controlUrlAfterLoad;
        return descriptionOk;
    }
    QByteArray ControlUrl() const override { return m_controlUrl; }
    // Arguments are recorded as "add <port> <client> <description>", the form the tests match.
    int AddPortMapping(const QByteArray& port, const QByteArray& client, const QByteArray& description) override
    {
        Record(QString("add %1 %2 %3").arg(QString(port), QString(client), QString(description)));
        OpenSocket();
        // Results are taken front first, one per call. Once the queue is empty, every later call
        // gets 0.
        return Next(addResults);
    }
    int DeletePortMapping(const QByteArray& port) override
    {
        Record("delete " + QString(port));
        return deleteResult;
    }
    void BeginNatPmpMapping(int port, quint32 lifetime) override
    {
        // The lifetime is recorded too, so the tests can check the value the worker asks for.
        Record(QString("natpmp %1 %2").arg(port).arg(lifetime));
        OpenSocket();
    }
    // Each read consumes one scripted result. kNatPmpTryAgain makes the worker pause and read
    // again.
    int ReadNatPmpResponse() override
    {
        Record("read");
        return Next(natPmpResults);
    }
    void EndNatPmpMapping() override { Record("close"); }
    // Pauses are recorded, not slept, so the polling tests run without waiting.
    void Pause(int milliseconds) override { Record(QString("pause %1").arg(milliseconds)); }

    void SetControlUrl(const QByteArray& url) { m_controlUrl = url; }

private:
    // socket() returns the lowest free number, and the socket is closed at once. A failed socket()
    // gives -1, which cannot raise the maximum above its starting -1.
    void OpenSocket()
    {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s > highestSocket.load())
            highestSocket.store(s);
        if (s >= 0)
            ::close(s);
    }
    void Record(const QString& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << call;
    }
    static int Next(std::deque<int>& results)
    {
        if (results.empty())
            return 0;
        const int r = results.front();
        results.pop_front();
        return r;
    }

    // The worker records, the test reads (a std::mutex: ThreadSanitizer sees
    // it wait, where a QMutex waits inside Qt).
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QByteArray m_controlUrl;
};

// Descriptors of the test's own, held until the lowest free number is past
// a bound, as a client with many transfers and connections holds them.
class HeldDescriptors {
public:
    ~HeldDescriptors()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    // False when the open-file limit does not allow it.
    bool HoldUntilLowestFreeIsAbove(int bound)
    {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        // The soft limit must leave 256 numbers to spare beyond the bound; for a bound of 1100
        // that means 1356. It is raised when lower, and a hard limit below that makes the hold
        // impossible.
        const rlim_t wanted = rlim_t(bound) + 256;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
            if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
                return false;
            limit.rlim_cur = wanted;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return false;
        }
        // Each open takes the lowest free number, so the loop ends holding every number up to the
        // first one above the bound.
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            m_fds.push_back(fd);
            if (fd > bound)
                return true;
        }
    }

private:
    std::vector<int> m_fds;
};

// The worker's slots called directly on this thread, its reports collected.
class ThreadedServicesTest : public ::testing::Test {
protected:
    // Each call makes a fresh fake and worker; the case loops below call SetUp again to start each
    // case over. The address-list callback reads m_addresses at call time, so a test can change it
    // between calls.
    void SetUp() override
    {
        auto router = std::make_unique<FakeRouter>();
        m_router = router.get();
        m_services = std::make_unique<ThreadedServices>(std::move(router));
        m_services->SetAddressList([this] { return m_addresses; });
        // Each slot run that reports emits one list of lines, and m_reports keeps them in order.
        QObject::connect(m_services.get(), &ThreadedServices::linesReady,
                         [this](const QStringList& lines) { m_reports << lines; });
    }

    FakeRouter* m_router = nullptr;
    std::unique_ptr<ThreadedServices> m_services;
    QList<QHostAddress> m_addresses;
    QList<QStringList> m_reports; // one list per slot run
};

// Two init calls give one report and one discovery, so a failed discovery is not retried within
// the same worker.
TEST_F(ThreadedServicesTest, DiscoveryRunsOncePerRunEvenWhenItFound_nothing)
{
    m_router->discoverOk = false;
    m_router->discoverError = -102;
    m_services->init();
    m_services->init();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0],
              (QStringList{"Initializing UPnP", "No device list found during discovery. miniupnp error code: -102"}));
    // The worker gives discovery a delay of 2000 ms.
    EXPECT_EQ(m_router->Calls(), (QStringList{"reset", "discover 2000"}));

    // Without a gateway, a mapping fails inside the library, a removal is
    // refused here.
    m_router->addResults = {-3};
    // The add still reaches the fake and gets the scripted -3. The removal stops before any router
    // call.
    m_services->addUPnPPortMapping("10.0.0.5", 2234);
    m_services->removeUPnPPortMapping(2234);
    EXPECT_EQ(m_reports[1].last(), "Port 2234 mapping failure, miniupnp error: -3");
    EXPECT_EQ(m_reports[2],
              (QStringList{"Removing mapping for port 2234", "UPnP appears to not have been initialized, aborting."}));
}

TEST_F(ThreadedServicesTest, TheFirstGatewayDeviceIsChosenElseTheFirstDevice)
{
    // Each case holds the devices Discover returns, whether loading the description works, the
    // lines expected and the last call made.
    const struct {
        const char* what;
        QList<PortMappingBackend::Device> devices;
        bool descriptionOk;
        QStringList lines;
        QString loaded;
    } cases[] = {
        {"gateway second",
         {{"http://a/desc", "urn:schemas-upnp-org:service:WANIPConnection:1"},
          {"http://b/desc", "urn:schemas-upnp-org:device:InternetGatewayDevice:1"},
          {"http://c/desc", "urn:schemas-upnp-org:device:InternetGatewayDevice:2"}},
         true,
         {"Initializing UPnP", "Device list found",
          "http://a/desc, urn:schemas-upnp-org:service:WANIPConnection:1 skipping",
          "http://b/desc, InternetGatewayDevice, found", "Device XML found."},
         "load http://b/desc"},
        {"no gateway",
         {{"http://a/desc", "upnp:rootdevice"}, {"http://b/desc", "ssdp:all"}},
         false,
         {"Initializing UPnP", "Device list found", "http://a/desc, upnp:rootdevice skipping",
          "http://b/desc, ssdp:all skipping", "Defaulting to first device found, upnp:rootdevice",
          "Device XML not found."},
         "load http://a/desc"},
    };
    // The first device whose type names InternetGatewayDevice is loaded, and the devices before it
    // are reported as skipped. With none, every device is skipped, and the first one is loaded
    // with its type reported.
    for (const auto& c : cases) {
        // SetUp runs again so each case gets a new worker, since init runs only once per worker.
        SetUp();
        m_router->devices = c.devices;
        m_router->descriptionOk = c.descriptionOk;
        m_services->init();
        ASSERT_EQ(m_reports.size(), 1) << c.what;
        EXPECT_EQ(m_reports[0], c.lines) << c.what;
        EXPECT_EQ(m_router->Calls().last(), c.loaded) << c.what;
        m_reports.clear();
    }
}

TEST_F(ThreadedServicesTest, MappingResultsAndTheRetryAfterAConflict)
{
    // The cases show 718 as the result the worker takes for an existing mapping. It removes that
    // mapping, reported as a list of its own before the add's list, and tries once more. A second
    // 718 adds no further line, and any other non-zero result is reported as the second attempt's
    // failure.
    const struct {
        const char* what;
        std::deque<int> results;
        QList<QStringList> reports;
    } cases[] = {
        {"mapped", {0}, {{"Found own address to be 10.0.0.5", "Port 2234 successfully mapped."}}},
        {"failed", {501}, {{"Found own address to be 10.0.0.5", "Port 2234 mapping failure, miniupnp error: 501"}}},
        {"conflict, then mapped",
         {718, 0},
         {{"Removing mapping for port 2234", "Port mapping successfully removed."},
          {"Found own address to be 10.0.0.5",
           "Port already mapped, attempting to remove existing mapping before retrying.",
           "Second mapping attempt successful."}}},
        {"conflict twice",
         {718, 718},
         {{"Removing mapping for port 2234", "Port mapping successfully removed."},
          {"Found own address to be 10.0.0.5",
           "Port already mapped, attempting to remove existing mapping before retrying."}}},
        {"conflict, then failed",
         {718, 402},
         {{"Removing mapping for port 2234", "Port mapping successfully removed."},
          {"Found own address to be 10.0.0.5",
           "Port already mapped, attempting to remove existing mapping before retrying.",
           "Second mapping attempt failed, miniupnp error: 402"}}},
    };
    for (const auto& c : cases) {
        SetUp();
        // A control URL is set directly, so the mapping goes ahead without init.
        m_router->SetControlUrl("http://10.0.0.1/ctl");
        m_router->addResults = c.results;
        m_services->addUPnPPortMapping("10.0.0.5", 2234);
        EXPECT_EQ(m_reports, c.reports) << c.what;
        // In every case the first call is the add with the given client address and the fixed
        // description.
        EXPECT_EQ(m_router->Calls().first(), "add 2234 10.0.0.5 MarlpineQT") << c.what;
        m_reports.clear();
    }
}

TEST_F(ThreadedServicesTest, ALoopbackAddressIsReplacedByTheAddressOnTheGatewaysNetwork)
{
    // The list holds IPv4 and IPv6 loopback entries, which the expected choices never include.
    m_addresses = {QHostAddress("10.1.2.3"), QHostAddress("::1"), QHostAddress("192.168.1.20"),
                   QHostAddress("127.0.0.1")};
    const struct {
        const char* controlUrl;
        const char* chosen;
    } cases[] = {
        {"http://192.168.1.1:5000/ctl", "192.168.1.20"},
        {"http://172.16.0.1/ctl", "10.1.2.3"}, // no match: the first usable one
    };
    for (const auto& c : cases) {
        // Only the reports are cleared between cases, so the same worker handles both mappings.
        m_reports.clear();
        m_router->SetControlUrl(c.controlUrl);
        m_services->addUPnPPortMapping("127.0.0.1", 2234);
        ASSERT_EQ(m_reports.size(), 1);
        EXPECT_EQ(m_reports[0][0], "Own address is reported as 127.0.0.1, checking all addresses.");
        EXPECT_EQ(m_reports[0][1], QString("Found own address to be %1").arg(c.chosen));
        EXPECT_EQ(m_router->Calls().last(), QString("add 2234 %1 MarlpineQT").arg(c.chosen));
    }

    // No usable address at all: loopback it stays.
    m_addresses = {QHostAddress("127.0.0.1")};
    m_reports.clear();
    m_services->addUPnPPortMapping("127.0.0.1", 2234);
    // With no other address, the second line names loopback itself.
    EXPECT_EQ(m_reports[0][1], "Found own address to be 127.0.0.1");
}

TEST_F(ThreadedServicesTest, NatPmpPollsUntilTheRouterAnswers)
{
    // The router answers try-again twice, then success.
    m_router->natPmpResults = {PortMappingBackend::kNatPmpTryAgain, PortMappingBackend::kNatPmpTryAgain, 0};
    m_services->addNatPMPPortMapping(2234);
    // Each read follows a 100 ms pause, and the mapping is closed after the final answer. The
    // requested lifetime is 999999999.
    EXPECT_EQ(m_router->Calls(), (QStringList{"natpmp 2234 999999999", "pause 100", "read", "pause 100", "read",
                                              "pause 100", "read", "close"}));
    EXPECT_EQ(m_reports.last(), QStringList{"Successfully added NAT-PMP mapping for port 2234"});

    // A result other than try-again or 0 ends the polling and is reported with its code.
    m_router->natPmpResults = {-7};
    m_services->addNatPMPPortMapping(2235);
    EXPECT_EQ(m_reports.last(), QStringList{"Attempted adding NAT-PMP mapping for port 2235, failed with code -7"});
}

// The router library waits with select(): however many descriptors the
// client holds, its sockets get numbers select() takes, and the work goes
// on as usual.
TEST_F(ThreadedServicesTest, TheRouterCallsGetLowDescriptorsHoweverManyTheClientHolds)
{
    // The held descriptors push the next free number past 1100, above the usual FD_SETSIZE of
    // 1024.
    HeldDescriptors held;
    if (!held.HoldUntilLowestFreeIsAbove(1100))
        GTEST_SKIP() << "the open-file limit does not allow 1,100 descriptors";
    m_router->devices = {{"http://10.0.0.1/desc.xml", "urn:schemas-upnp-org:device:InternetGatewayDevice:1", 0}};
    m_services->init();
    m_services->addUPnPPortMapping("10.0.0.5", 2234);
    m_services->addNatPMPPortMapping(2234);
    m_services->addUPnPPortMapping("10.0.0.5", 2235);
    // The four reports come from init, the first UPnP mapping, the NAT-PMP mapping and the second
    // UPnP mapping.
    ASSERT_EQ(m_reports.size(), 4);
    EXPECT_TRUE(m_reports[0].contains("Device list found"));
    EXPECT_EQ(m_reports[1].last(), "Port 2234 successfully mapped.");
    EXPECT_EQ(m_reports[2].last(), "Successfully added NAT-PMP mapping for port 2234");
    EXPECT_EQ(m_reports[3].last(), "Port 2235 successfully mapped.");
    // The fake opened its sockets inside the worker's calls, so their highest number shows what
    // those calls got. The test expects it to stay below FD_SETSIZE.
    EXPECT_GE(m_router->highestSocket.load(), 0);
    EXPECT_LT(m_router->highestSocket.load(), FD_SETSIZE);
}

// Made when no low number is free any more, the worker does not call the
// library (it would abort) and reports each call as failed.
TEST_F(ThreadedServicesTest, WithoutALowDescriptorTheRouterCallsFailWithoutAborting)
{
    // The worker is destroyed first so it can be made again after the descriptors are held, which
    // is the situation under test.
    m_services.reset();
    HeldDescriptors held;
    if (!held.HoldUntilLowestFreeIsAbove(1100))
        GTEST_SKIP() << "the open-file limit does not allow 1,100 descriptors";
    // This SetUp creates the worker while no low descriptor is free.
    SetUp();
    m_router->SetControlUrl("http://10.0.0.1/ctl");
    m_services->init();
    m_services->addUPnPPortMapping("10.0.0.5", 2234);
    m_services->addNatPMPPortMapping(2234);
    ASSERT_EQ(m_reports.size(), 3);
    // Every call reports -101. The fake records only the reset and one pause, so no discovery or
    // mapping reached it and no socket was opened.
    EXPECT_EQ(m_reports[0].last(), "No device list found during discovery. miniupnp error code: -101");
    EXPECT_EQ(m_reports[1].last(), "Port 2234 mapping failure, miniupnp error: -101");
    EXPECT_EQ(m_reports[2].last(), "Attempted adding NAT-PMP mapping for port 2234, failed with code -101");
    EXPECT_EQ(m_router->Calls(), (QStringList{"reset", "pause 100"}));
    EXPECT_EQ(m_router->highestSocket.load(), -1);
}

// This test runs the real forwarder with its worker thread. It checks the diagnostic log, which
// the show_diagnostics setting turns on.
TEST(PortForwarderTest, WorkRunsOnTheWorkerThreadInOrderAndIsLogged)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    SetGlobalSetting("show_diagnostics", "yes");
    LogCapture log;

    auto router = std::make_unique<FakeRouter>();
    FakeRouter* fake = router.get();
    fake->devices = {{"http://gw/desc", "urn:schemas-upnp-org:device:InternetGatewayDevice:1"}};
    fake->controlUrlAfterLoad = "http://10.0.0.1/ctl";
    PortForwarder forwarder(std::move(router));
    ASSERT_TRUE(forwarder.IsEnabled());
    EXPECT_EQ(PortForwarder::Instance(), &forwarder);
    // The worker object lives on a thread other than the test's.
    EXPECT_NE(forwarder.Services()->thread(), QThread::currentThread());

    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    // A real connection to a local listener gives a socket whose own address is loopback. That
    // makes the mapping look through the address list.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    forwarder.Init();
    forwarder.AddUPnPPortMapping(socket, 2234); // the socket is on loopback
    forwarder.AddNatPMPPortMapping(2235);
    // The work runs on the worker thread, so the test waits for eight lines. They are four from
    // init, two address lines and one per mapping.
    ASSERT_TRUE(WaitUntil([&] { return log.lines.size() >= 8; }));
    QStringList texts;
    for (const QString& line : qAsConst(log.lines)) {
        // Every log line carries the same prefix and a bracketed part; only the text after "] " is
        // compared.
        EXPECT_TRUE(line.startsWith("Port Forwarding: [")) << line.toStdString();
        texts << line.mid(line.indexOf("] ") + 2);
    }
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"Initializing UPnP", "Device list found",
                                            "http://gw/desc, InternetGatewayDevice, found", "Device XML found."}));
    EXPECT_EQ(texts[4], "Own address is reported as 127.0.0.1, checking all addresses.");
    // Which address is found depends on the machine, so only the start of the line is checked.
    EXPECT_TRUE(texts[5].startsWith("Found own address to be "));
    EXPECT_EQ(texts[6], "Port 2234 successfully mapped.");
    EXPECT_EQ(texts[7], "Successfully added NAT-PMP mapping for port 2235");
    EXPECT_TRUE(fake->Calls().contains("natpmp 2235 999999999"));
}

TEST(PortForwarderTest, TurnedOffByTheEnvironmentItDoesNothing)
{
    ScopedDataStore store;
    DeclareSettingTypes(store);
    SetGlobalSetting("show_diagnostics", "yes");
    LogCapture log;
    // The variable's previous value is saved and restored at the end, so later tests see the
    // environment unchanged.
    const QByteArray saved = qgetenv("MARLPINE_NO_PORT_MAPPING");
    qputenv("MARLPINE_NO_PORT_MAPPING", "1");
    {
        // The forwarder is made without a backend, inside a block so it is destroyed before the
        // log is checked.
        PortForwarder forwarder;
        EXPECT_FALSE(forwarder.IsEnabled());
        forwarder.Init();
        forwarder.AddNatPMPPortMapping(2234);
        forwarder.RemoveUPnPPortMapping(2234);
        // Router work and the lines it logs come only from the worker.
        EXPECT_EQ(forwarder.Services(), nullptr);
    }
    // Nothing was logged, not even on destruction.
    EXPECT_TRUE(log.lines.isEmpty());
    if (saved.isNull())
        qunsetenv("MARLPINE_NO_PORT_MAPPING");
    else
        qputenv("MARLPINE_NO_PORT_MAPPING", saved);
}

// The log-in maps the listening ports by each method switched on; the
// obfuscated port only when it is set.
TEST_F(ServerFixture, LogInMapsTheListeningPortsByEachMethodSwitchedOn)
{
    // Each case holds the two method settings and the second port setting, or null for none. It
    // also lists the mappings expected in order, each cut to method and port.
    const struct {
        const char* upnp;
        const char* natpmp;
        const char* obfuscated; // or null
        QStringList calls;
    } cases[] = {
        {"yes", "no", nullptr, {"add 2234"}},
        {"yes", "no", "0", {"add 2234"}},
        {"yes", "yes", "2235", {"add 2234", "add 2235", "natpmp 2234", "natpmp 2235"}},
        {"no", "yes", "2235", {"natpmp 2234", "natpmp 2235"}},
        {"no", "no", "2235", {}},
    };
    // A second port of "0" counts as unset, so only 2234 is mapped. With both methods on, every
    // UPnP add comes before any NAT-PMP mapping.
    for (const auto& c : cases) {
        auto router = std::make_unique<FakeRouter>();
        FakeRouter* fake = router.get();
        // The old server is destroyed before the new one is made with this case's fake.
        m_server.reset();
        m_server = std::make_unique<Server>(std::move(router));
        UseScripted();
        SetGlobalSetting("use_upnp", c.upnp);
        SetGlobalSetting("use_natpmp", c.natpmp);
        SetGlobalSetting("listening_port", "2234");
        // The second port setting is cleared first, since an earlier case may have set it.
        m_store["global"]["obfuscated_listening_port"].ClearRelated("global_value");
        if (c.obfuscated)
            SetGlobalSetting("obfuscated_listening_port", c.obfuscated);
        LogIn();
        // Everything queued on the worker has run once a call queued after
        // it returns.
        QMetaObject::invokeMethod(
            m_server->GetPortForwarder()->Services(), [] {}, Qt::BlockingQueuedConnection);
        QStringList mappings;
        for (const QString& call : fake->Calls()) {
            // section keeps the first two words, for example "add 2234", dropping the address and
            // description.
            if (call.startsWith("add ") || call.startsWith("natpmp "))
                mappings << call.section(' ', 0, 1);
        }
        EXPECT_EQ(mappings, c.calls) << c.upnp << c.natpmp << (c.obfuscated ? c.obfuscated : "-");
        // Closing the client logs the server out, and the wait makes the next case start logged
        // out.
        m_scripted.CloseClient();
        ASSERT_TRUE(WaitUntil([this] { return !m_server->IsLoggedIn(); }));
    }
}

} // namespace
