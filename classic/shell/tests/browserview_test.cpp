// The web view's own logic with a page that records what it is told: where
// it goes as the login state, the user name and the port change, its
// history buttons and its layout. No page is loaded from anywhere.
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/platform/modal.h"
#include "classic/shell/browserview.h"
#include "classic/uikit/weblinks.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingPage : public CWebPage {
public:
    // Each call the view makes is appended as one string to the vector the test owns, so a test
    // reads the page's instructions in the order they were given.
    explicit RecordingPage(std::vector<std::string> *told) : m_widget(new QWidget), m_told(told) {}
    QWidget *Widget() override { return m_widget; }
    // The three-character "go " prefix is what the first test strips with substr(3) to get the
    // address back.
    void Navigate(const QUrl &url) override { m_told->push_back("go " + url.toString().toStdString()); }
    void Back() override { m_told->push_back("back"); }
    void Forward() override { m_told->push_back("forward"); }

private:
    QWidget *m_widget;
    std::vector<std::string> *m_told;
};

class BrowserViewTest : public ::testing::Test {
protected:
    // The environment variable is set before the view is made, so its addresses use the host in
    // kPage. The opener is replaced so "open in browser" only records the address. The listen
    // function returns the port it is asked for, so the listener takes 2234.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        SetApplicationPump(&pump);
        ui::SetModalDriver(&driver);
        qputenv("MARLPINE_WEB_HOST", "127.0.0.1:8");
        web::SetOpener([this](const QUrl &url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
        persistence = std::make_unique<PersistenceManager>(folder.path().toStdString());
        login = std::make_unique<LoginManager>();
        peers = std::make_unique<PeerConnector>();
        peers->SetListenFunction([](uint16_t port) { return port; });
        peers->SetConfiguredListenPort(2234);
        peers->Start();
        view = std::make_unique<CBrowserView>(std::make_unique<RecordingPage>(&told));
    }
    // Objects are released in the reverse of the order they were made, with the view first. The
    // global hooks are then cleared so no later test inherits this fixture's opener, host, driver
    // or pump.
    void TearDown() override
    {
        view.reset();
        peers.reset();
        login.reset();
        persistence.reset();
        web::SetOpener(nullptr);
        qunsetenv("MARLPINE_WEB_HOST");
        ui::SetModalDriver(nullptr);
        SetApplicationPump(nullptr);
    }

    QTemporaryDir folder;
    ThreadPump pump;
    ui::RecordingDriver driver;
    std::unique_ptr<PersistenceManager> persistence;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<PeerConnector> peers;
    // The page's calls go to told; addresses handed to the opener go to opened.
    std::vector<std::string> told, opened;
    std::unique_ptr<CBrowserView> view;
    // The page's address and the query's port, which the listener chose.
    const std::string kPage = "http://127.0.0.1:8/userlogin.php";
    // The port is read when Port() is called, so with the listen function above it gives
    // "&port=2234".
    std::string Port() const { return "&port=" + std::to_string(peers->GetListenPort()); }
};

TEST_F(BrowserViewTest, GoesToThePageOnlyWhenTheAddressChanges)
{
    struct Step {
        const char *user;
        LoginState state;
        std::string wentTo; // empty: the page is not told anything
    };
    // The rows run in order and depend on one another: whether the page is told anything depends
    // on the address sent before.
    const Step steps[] = {
        // The first change of state goes there, even without a user name.
        {"", LS_LOGGING_IN, kPage + "?username=&version=156.1" + Port()},
        {"", LS_FAILED, ""},
        {"", LS_OFFLINE, ""},
        {"a b", LS_LOGGING_IN, kPage + "?username=a+b&version=156.1" + Port()},
        {"a b", LS_DISCONNECTING, ""},
        {"a b", LS_OFFLINE, ""},
        // Letters, digits and blanks only: no escapes; anything else is.
        {"Ann 2", LS_LOGGING_IN, kPage + "?username=Ann+2&version=156.1" + Port()},
        {"Ann 2", LS_OFFLINE, ""},
        {"r&d/x", LS_LOGGING_IN, kPage + "?username=r%26d%2fx&version=156.1" + Port()},
    };
    for (const Step &step : steps) {
        // The vector is cleared first, so each row checks only what its own change caused.
        told.clear();
        login->SetUserName(step.user);
        login->SetState(step.state);
        if (step.wentTo.empty()) {
            EXPECT_TRUE(told.empty()) << step.user << " " << step.state;
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << step.user << " " << step.state;
        // The page's address is compared as a parsed URL. The next check compares the view's own
        // address text exactly, including the lowercase "%2f".
        EXPECT_EQ(QUrl(QString::fromStdString(told[0].substr(3))),
                  QUrl::fromEncoded(QByteArray::fromStdString(step.wentTo)))
            << told[0];
        EXPECT_EQ(view->Address(), step.wentTo);
    }
}

TEST_F(BrowserViewTest, HistoryButtonsTellThePageAndOpenInBrowserHandsOnTheAddress)
{
    auto *back = view->findChild<QPushButton *>(QStringLiteral("backButton"));
    auto *forward = view->findChild<QPushButton *>(QStringLiteral("forwardButton"));
    auto *open = view->findChild<QPushButton *>(QStringLiteral("openInBrowser"));
    ASSERT_TRUE(back && forward && open);
    EXPECT_EQ(back->text(), QStringLiteral("&Back"));
    EXPECT_EQ(forward->text(), QStringLiteral("&Forward"));
    // The button stays disabled until the view has an address.
    EXPECT_FALSE(open->isEnabled()); // nowhere yet

    login->SetUserName("carol");
    login->SetState(LS_LOGGING_IN);
    // Cleared after the login, so the navigation it caused is dropped and only the history calls
    // remain.
    told.clear();
    back->click();
    forward->click();
    back->click();
    EXPECT_EQ(told, (std::vector<std::string>{"back", "forward", "back"}));
    ASSERT_TRUE(open->isEnabled());
    open->click();
    EXPECT_EQ(opened, std::vector<std::string>{kPage + "?username=carol&version=156.1" + Port()});
}

TEST_F(BrowserViewTest, ThePageFillsTheViewBelowTheButtons)
{
    view->show(); // a hidden window's resizes wait for it to be shown
    view->ShowWeb();
    EXPECT_EQ(view->GetTitle(), "Web");
    struct Size {
        int width, height;
    };
    // The last size is smaller than the margins. The page's size is then clamped to zero: width
    // 8-10 becomes 0 and height 20-33 becomes 0.
    for (Size size : {Size{400, 300}, Size{640, 220}, Size{8, 20}}) {
        view->resize(size.width, size.height);
        // The buttons must be direct children of the view, so their geometries are in the view's
        // coordinates.
        QWidget *page = view->findChild<QPushButton *>(QStringLiteral("backButton"))->parentWidget();
        ASSERT_EQ(page, view.get());
        const QList<QWidget *> children = view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *shown = nullptr;
        // The page is taken to be the direct child that is not a button; if there were several,
        // the last one found wins.
        for (QWidget *child : children) {
            if (!qobject_cast<QPushButton *>(child))
                shown = child;
        }
        ASSERT_NE(shown, nullptr);
        // The top of 28 is the 5-pixel margin, a 20-pixel button row and a 3-pixel gap. At 400x300
        // the page is expected at (5, 28) with a size of 390x267.
        EXPECT_EQ(shown->geometry(), QRect(5, 28, qMax(0, size.width - 10), qMax(0, size.height - 33)));
        // The buttons in a row above the page, each showing its whole text.
        const QRect back = view->findChild<QPushButton *>(QStringLiteral("backButton"))->geometry();
        const QRect forward = view->findChild<QPushButton *>(QStringLiteral("forwardButton"))->geometry();
        const QRect open = view->findChild<QPushButton *>(QStringLiteral("openInBrowser"))->geometry();
        EXPECT_EQ(back.topLeft(), QPoint(5, 5));
        EXPECT_GE(back.width(), 40);
        // QRect::right() is the last pixel inside the rectangle, so "+ 4" leaves a 3-pixel gap
        // between buttons.
        EXPECT_EQ(forward.left(), back.right() + 4);
        EXPECT_GE(forward.width(), 50);
        EXPECT_EQ(open.left(), forward.right() + 4);
        for (const char *name : {"backButton", "forwardButton", "openInBrowser"}) {
            auto *button = view->findChild<QPushButton *>(QLatin1String(name));
            // Each button is at least as wide as its size hint, so its text is not cut.
            EXPECT_GE(button->width(), button->sizeHint().width()) << name;
            EXPECT_EQ(button->y(), 5);
            EXPECT_EQ(button->height(), 20);
        }
    }
}

} // namespace
