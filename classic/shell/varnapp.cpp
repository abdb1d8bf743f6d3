#include "classic/shell/varnapp.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"
#include "classic/platform/modal.h"
#include "classic/shell/browserview.h"
#include "classic/shell/clientupdater.h"
#include "classic/shell/dnetdialog.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/statusbarlogger.h"
#include "classic/social/autoawaysetter.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/filesharinguimanager.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/transfersview.h"
#include "classic/views/usermenu.h"

#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {
template <class T>
void Delete(T *&object)
{
    delete object;
    object = nullptr;
}
} // namespace

CVarnApp::CVarnApp(plat::EventSource *events) : CPumpApp(events) {}

// The client goes before the application's pump does.
CVarnApp::~CVarnApp() = default;

std::string CVarnApp::FindInstallFolder()
{
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return std::string();
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/MarlPine";
    // The folder holds the account password: readable by its owner only.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    return folder;
}

bool CVarnApp::InitInstance()
{
    // No crash reporter is loaded on this platform.
    m_installFolder = FindInstallFolder();
    if (m_installFolder.empty()) {
        ui::MsgOk(QStringLiteral("MarlPine's installation is corrupt or missing. Please reinstall MarlPine."));
        return false;
    }
    CreateManagers();

    m_frame = new CMainFrame;
    if (!m_frame->DisclaimerAccepted()) {
        delete m_frame;
        m_frame = nullptr;
        return false;
    }
    if (!m_frame->Create()) {
        delete m_frame;
        m_frame = nullptr;
        return false;
    }
    // A newer client is only announced: nothing is downloaded or run here,
    // so the start always goes on.
    LoginManager *login = m_client->Login();
    if (m_updater && ClientUpdater::IsNewer(login->GetNewestVersion(), login->GetNewestMinorVersion()))
        m_updater->OfferUpdate();
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    // The frame goes before the pump stops, as the shut-down expects.
    QObject::connect(m_frame, &QObject::destroyed, [this] {
        m_frame = nullptr;
        OnMainFrameGone();
    });

    auto *web = new CBrowserView(CreateWebPage(nullptr));
    ui::ChildFrame *webFrame = m_frame->OpenView(web);
    if (!m_frame->HasPlacement(CBrowserView::kKind))
        webFrame->resize(640, 220);
    web->ShowWeb();

    m_frame->show();

    m_client->FinishStart();
    // The Transfers window was made before the stored limits were loaded.
    if (CTransfersView *transfers = CTransfersView::GetInstance())
        transfers->ShowLimits();
    // It goes in front of the windows opened so far, maximised.
    m_frame->MaximizeTransfers();
    return true;
}

void CVarnApp::CreateManagers()
{
    VarnClient::Options options;
    options.folder = m_installFolder;
    m_client = std::make_unique<VarnClient>(*this, *this, options);
    m_client->CreateManagers();
}

void CVarnApp::SocketLayerUnusable()
{
    ui::MsgOk(QStringLiteral("The marlpine client is incompatible with your operating system. Sorry!"));
}

void CVarnApp::QueueCreated()
{
    m_userMenu = new CUserContextMenu;
    m_privateChats = new PrivateChatViewManager;
    m_icons = new StatusIconMap;
    m_alerts = new AlertManager;
    m_updater = new ClientUpdater;
    // The child-parent map the server sends on request opens its window.
    m_client->Distribution()->ChildParentMapReceived.Connect(this, &CVarnApp::OnChildParentMap);
}

void CVarnApp::WishListCreated()
{
    m_fileSharingUI = new FileSharingUIManager;
    m_roomWindows = new ChatroomUIManager;
}

void CVarnApp::UserNotesCreated()
{
    m_statusLogger = new StatusBarLogger;
}

void CVarnApp::AutoAwaySetterCreated(AutoAwaySetter &setter)
{
    if (!m_frame)
        return;
    m_frame->m_hiddenEvent.Connect(&setter, &AutoAwaySetter::OnMainFrameHidden);
    m_frame->m_shownEvent.Connect(&setter, &AutoAwaySetter::OnMainFrameShown);
}

bool CVarnApp::IsMainWindowHidden() const
{
    return m_frame && m_frame->IsHidden();
}

void CVarnApp::ExtensionFilterDeleted()
{
    Delete(m_statusLogger);
}

void CVarnApp::RecommendationsDeleted()
{
    Delete(m_roomWindows);
    Delete(m_fileSharingUI);
}

void CVarnApp::BanListDeleted()
{
    Delete(m_updater);
    Delete(m_alerts);
    Delete(m_icons);
    Delete(m_privateChats);
    Delete(m_userMenu);
}

void CVarnApp::OnMainFrameGone()
{
    m_quitting = true;
    LoginManager *login = m_client ? m_client->Login() : nullptr;
    if (!login || login->GetState() == LS_OFFLINE) {
        RequestQuit();
        return;
    }
    login->StateChanged.Connect(this, &CVarnApp::OnLoginStateChanged);
    login->Logout();
    // A server that never closes its side does not keep the program.
    GetPump()->Schedule(new member_call0<CPumpApp>(this, &CPumpApp::RequestQuit), kLogoutWaitMs, false);
}

void CVarnApp::OnLoginStateChanged(LoginState state)
{
    if (m_quitting && state == LS_OFFLINE)
        RequestQuit();
}

void CVarnApp::OnChildParentMap(ChildParentMap map)
{
    CDNetDialog::Open(map);
}

void CVarnApp::QuitBySignal()
{
    // The loops of modal windows and popups end first.
    ui::CloseModalWindows();
    if (!m_frame) {
        RequestQuit();
        return;
    }
    // From the window thread's own loop, once the modal loops unwound.
    QPointer<CMainFrame> frame(m_frame);
    QMetaObject::invokeMethod(
        m_frame,
        [frame] {
            if (frame)
                frame->CloseWithoutAsking();
        },
        Qt::QueuedConnection);
}
