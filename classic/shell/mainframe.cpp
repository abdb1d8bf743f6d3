/*
 * Builds and runs the program's main window, a multi-window frame with a command bar, a views bar,
 * docked user and room lists, a tray icon and the option and list windows. It listens to the
 * login, status, alert, messaging and port managers and turns their events into status text,
 * message boxes, automatic reconnects, a flashing tray icon and an alert sound. A small array of
 * flag bytes (m_ui) holds which bars show and which one-time notices were seen. SaveUi writes that
 * array to the persistence manager, while SaveProfile and RestoreProfile keep the window, bar and
 * per-kind view placements in an INI file. The constructor must run before Create, and Create must
 * finish before SaveProfile writes anything.
 */
#include "classic/shell/mainframe.h"

#include "classic/core/functor.h"
#include "classic/core/overlappedsocketmanager.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/threadpump.h"
#include "classic/network/httpget.h"
#include "classic/network/peerconnector.h"
#include "classic/network/socketdumper.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"
#include "classic/platform/tick.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/shell/browserview.h"
#include "classic/shell/commandbar.h"
#include "classic/shell/dialogs.h"
#include "classic/shell/menus.h"
#include "classic/shell/systemtray.h"
#include "classic/shell/viewsbar.h"
#include "classic/social/messagingmanager.h"
#include "classic/uikit/formviewbase.h"
#include "classic/uikit/resources.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/uikit/textpanedialog.h"
#include "classic/uikit/weblinks.h"
#include "classic/views/downloadbanlistdialog.h"
#include "classic/views/filesharingdialog.h"
#include "classic/views/generaloptionsdialog.h"
#include "classic/views/ignorelistdialog.h"
#include "classic/views/recommendview.h"
#include "classic/views/roomlistctrl.h"
#include "classic/views/searchlogdialog.h"
#include "classic/views/searchview.h"
#include "classic/views/setuserinfodialog.h"
#include "classic/views/tipsdialog.h"
#include "classic/views/transfersview.h"
#include "classic/views/uploadbrowseview.h"
#include "classic/views/userlistbar.h"
#include "classic/views/usermenu.h"
#include "classic/views/viewhost.h"
#include "classic/views/wishlistdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <set>
#include <sstream>

namespace {
// The one live frame, set by the constructor and cleared first thing in the destructor, so
// GetInstance returns null once the frame is being torn down.
CMainFrame *g_frame = nullptr;
// Optional replacement for the tick count; when empty, Now falls back to plat::TickCount.
std::function<uint32_t()> g_clock;

} // namespace

CMainFrame *CMainFrame::GetInstance()
{
    return g_frame;
}

void CMainFrame::SetClock(std::function<uint32_t()> clock)
{
    g_clock = std::move(clock);
}

// Millisecond time used for reconnect spacing, taken from the clock given to SetClock when there
// is one. Differences of two readings stay correct across a 32-bit wrap because they are taken in
// unsigned arithmetic.
uint32_t CMainFrame::Now()
{
    return g_clock ? g_clock() : plat::TickCount();
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("MarlPine"));
    setWindowIcon(res::Icon(103));
    // Set before the managers are hooked up, so any handler they call already finds the frame
    // through GetInstance.
    g_frame = this;
    if (LoginManager *login = LoginManager::GetInstance())
        login->StateChanged.Connect(this, &CMainFrame::OnLoginStateChanged);
    if (UserStatusManager *statuses = UserStatusManager::GetInstance()) {
        statuses->OwnStatusChanged.Connect(this, &CMainFrame::OnOwnStatusChanged);
        statuses->OwnPrivilegesTimeReceived.Connect(this, &CMainFrame::OnPrivilegesTimeLeft);
    }
    if (AlertManager *alerts = AlertManager::GetInstance())
        alerts->m_alertEvent.Connect(this, &CMainFrame::OnAlert);
    if (MessagingManager *messaging = MessagingManager::GetInstance())
        messaging->AdminMessageReceived.Connect(this, &CMainFrame::OnAdminMessage);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Load(kPersistenceKey, this);
    // A zero disclaimer byte shows the disclaimer. Accepting it sets the byte, which SaveUi stores
    // with the rest, for example when the destructor runs. Rejecting it leaves the byte at zero,
    // so the disclaimer comes back at the next start.
    if (!m_ui[kDisclaimer]) {
        CDisclaimerDialog disclaimer(this);
        if (ui::ExecDialog(&disclaimer) == QDialog::Accepted)
            m_ui[kDisclaimer] = 1;
    }
    // The timer only starts in Create (every 30 s). Until then this connection never fires.
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CMainFrame::~CMainFrame()
{
    // The UI bytes and the layout are saved before the tray icon goes, while the frame's windows
    // still exist for SaveProfile to measure.
    g_frame = nullptr;
    SaveUi();
    SaveProfile();
    if (m_tray)
        m_tray->RemoveIcon();
    delete m_tray;
    m_tray = nullptr;
}

bool CMainFrame::Create()
{
    // A first start's size: room for the widest window (the search window)
    // beside the docked lists, as far as the screen allows.
    QSize first(1220, 780);
    // The start size is clamped to the screen's free area. For example, a 1366×728 work area gives
    // 1220×728.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        first = first.boundedTo(screen->availableGeometry().size());
    resize(first);
    SetMenuTable(menus::MainMenu());

    // The command bar must exist before any AddCommand or SetCommandTarget call, because both do
    // nothing while m_commandBar is null.
    m_commandBar = new CCommandBar(this);
    m_commandBar->Dialog()->onExit = [this] { close(); };
    // The two thin bars sit in rows of their own, the command bar first.
    AddRowBar(m_commandBar, QStringLiteral("Views"), QStringLiteral("commandRowBar"));
    m_viewsBar = new CViewsBar(this);
    AddRowBar(m_viewsBar, QStringLiteral("Views"), QStringLiteral("viewsRowBar"));
    m_commandBar->SetDefaultTarget(this);

    CCommandDialog *commands = m_commandBar->Dialog();
    // Global commands are available whatever window is active, while AddCommand ties Refresh File
    // list to windows of class "view:111" only.
    commands->AddGlobalCommand(209, "Search Files", ID_SEARCH_FILES);
    commands->AddGlobalCommand(213, "File Sharing", ID_FILE_SHARING);
    commands->AddGlobalCommand(202, "Toggle Away", ID_TOGGLE_AWAY);
    commands->AddGlobalCommand(261, "Wishlist", ID_WISH_LIST);
    commands->AddGlobalCommand(265, "Things I Like", ID_THINGS_I_LIKE);
    commands->AddGlobalCommand(212, "Tile Windows", ID_TILE);
    commands->AddGlobalCommand(215, "User list", ID_VIEW_USER_LIST);
    commands->AddCommand("view:111", 208, "Refresh File list", ID_REFRESH_FILES);

    m_viewsBar->Attach();

    // The user list on the right, the room list below it in the same row.
    auto *userList = new CUserListBar(this);
    userList->Initialize();
    QDockWidget *userListDock = AddDockBar(userList, QStringLiteral("User list"), QStringLiteral("userListDock"),
                                           Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea, Qt::RightDockWidgetArea);
    // Only the user list dock is registered here, so ToggleByte shows and hides it by itself. The
    // room list bar is not registered and is shown by OnCommand directly.
    m_dockBars[kUserListBar] = userListDock;

    m_roomListBar = new CRoomListBar(this);
    m_roomListBar->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    DockBelow(userListDock, m_roomListBar);
    resizeDocks({userListDock}, {220}, Qt::Horizontal);

    // Where the user left the window and its bars; which bars show is the
    // "ui" record's.
    RestoreProfile();
    // The saved dock state may say otherwise, but the UI bytes decide in the end which of the two
    // lists show.
    userListDock->setVisible(m_ui[kUserListBar] != 0);
    m_roomListBar->setVisible(m_ui[kRoomListBar] != 0);

    m_wishListDialog = new CWishListDialog(this);
    m_wishListDialog->setWindowFlags(Qt::Dialog);
    m_wishListDialog->move(110, 110);
    CreateOptionWindows();

    // The file windows: the uploads-permitted list, hidden until asked
    // for, and the one Transfers window, which the user cannot close.
    m_uploadsPermitted = new CUploadAllowedListDialog(this);
    m_uploadsPermitted->setWindowFlags(Qt::Dialog);
    m_uploadsPermitted->Initialize();
    auto *transfers = new CTransfersView;
    m_transfersFrame = OpenView(transfers, true);
    // Its place for when the user restores it: the start shows it
    // maximised (MaximizeTransfers).
    if (!m_placements.count(CTransfersView::kKind))
        m_transfersFrame->setGeometry(0, 0, 500, 400);
    transfers->Initialize();

    // A view takes the focus when its frame becomes the active one.
    connect(Mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        // The window is null when no child is active any more, which resets the title to the bare
        // program name.
        auto *view = window ? dynamic_cast<CFormViewBase *>(window->widget()) : nullptr;
        // The window title names the active view after the program.
        setWindowTitle(view && !view->GetTitle().empty() ? QStringLiteral("MarlPine - ") + ui::Ui(view->GetTitle())
                                                         : QStringLiteral("MarlPine"));
        if (view)
            view->OnSetFocus();
    });

    m_tray = new CSystemTray;
    UserStatus own = US_OFFLINE;
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        own = statuses->GetOwnStatus();
    const StatusIconMap *icons = StatusIconMap::GetInstance();
    // Without a status icon map the tray falls back to a fixed resource icon. Tray menu clicks
    // come back through OnTrayCommand.
    m_tray->Create(QStringLiteral("MarlPine"), icons ? icons->GetIcon(own) : res::Icon(218), menus::TrayMenu(),
                   [this](int id) { OnTrayCommand(id); });

    m_timer.start(30000);

    if (PeerConnector *peers = PeerConnector::GetInstance()) {
        peers->ListenPortChosen.Connect(this, &CMainFrame::OnFirstPort);
        peers->ListenPortUnavailable.Connect(this, &CMainFrame::OnPortTaken);
        peers->ConfiguredListenPortChanged.Connect(this, &CMainFrame::OnPortChanged);
    }
    // Shows the state the login manager is already in, since StateChanged only reports later
    // changes.
    ShowLoginState(LoginManager::GetInstance() ? LoginManager::GetInstance()->GetState() : LS_OFFLINE);
    // Marks the layout as worth saving. A frame destroyed before this point never writes the
    // profile.
    m_created = true;
    return true;
}

void CMainFrame::CreateOptionWindows()
{
    m_ignoreListDialog = new CIgnoreListDialog(this);
    m_ignoreListDialog->Initialize();
    // The ignore list dialog, unlike the others, keeps its default window flags.
    m_ignoreListDialog->setGeometry(100, 100, 200, 400);
    m_searchLogDialog = new CSearchLogDialog(this);
    m_searchLogDialog->setWindowFlags(Qt::Dialog);
    m_searchLogDialog->Initialize();
    m_tipsDialog = new CTipsDialog(this);
    m_tipsDialog->setWindowFlags(Qt::Dialog);
    // Found again through its own instance pointer; the frame owns it.
    auto *bans = new CDownloadBanListDialog(this);
    bans->Populate();
    bans->setGeometry(110, 110, 200, 400);
}

// A null window is ignored. Otherwise the window is shown, raised above its siblings and given the
// focus, whether it was hidden or only behind others.
void CMainFrame::ShowWindow(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

// Wraps a view in a child frame, sizes and places it, and hooks its close so the frame's last
// normal geometry is remembered per view kind. A constant frame is passed on to AddChild.
ui::ChildFrame *CMainFrame::OpenView(CFormViewBase *view, bool constant)
{
    view->setWindowIcon(res::Icon(view->Kind()));
    // The frame takes the size the view was made with.
    const QSize size = view->size();
    // Placed before it is shown: a window that opens maximised keeps this
    // place for when the user restores it.
    ui::ChildFrame *frame = AddChild(view, constant, false);
    // The extra 8×30 leaves room for the frame's border and title on top of the view's own size. A
    // larger size hint wins.
    frame->resize(frame->sizeHint().expandedTo(size + QSize(8, 30)));
    frame->commands = view;
    frame->onMinimized = [] {
        if (CViewsBar::s_instance)
            CViewsBar::s_instance->ClearSelection();
    };
    // The first window of its kind comes back where the last one was.
    auto placed = m_placements.find(view->Kind());
    if (placed != m_placements.end()) {
        // The remembered place is used only when no other open frame shows the same kind, so a
        // second window of a kind does not land exactly on top of the first.
        bool another = false;
        for (QMdiSubWindow *other : Mdi()->subWindowList()) {
            auto *shown = dynamic_cast<CFormViewBase *>(other->widget());
            another = another || (other != frame && shown && shown->Kind() == view->Kind());
        }
        if (!another)
            frame->setGeometry(placed->second);
    }
    // The QPointer turns null if the view is deleted before its frame closes, and then nothing is
    // recorded.
    const QPointer<CFormViewBase> kept(view);
    frame->onClosing = [this, kept, frame] {
        if (kept)
            RememberPlacement(kept, frame);
    };
    // Applied before showing, so a remembered place from a larger screen is pulled back into the
    // visible area.
    FitInClientArea(frame);
    frame->show();
    view->OnCreate();
    return frame;
}

// Raises and maximises the Transfers frame when it exists. Its normal geometry, set in Create,
// stays for when the user restores it.
void CMainFrame::MaximizeTransfers()
{
    if (!m_transfersFrame)
        return;
    Mdi()->setActiveSubWindow(m_transfersFrame);
    m_transfersFrame->showMaximized();
}

void CMainFrame::RememberPlacement(const CFormViewBase *view, const QMdiSubWindow *frame)
{
    // A minimised or maximised geometry is not a place to reopen at, so only a normal window
    // updates the record.
    if (frame->isMinimized() || frame->isMaximized())
        return;
    m_placements[view->Kind()] = frame->geometry();
}

// Shrinks a frame to fit the child area and then slides it inside. For example, in an 800-wide
// area a 300-wide frame at x=700 moves to x=500, and a 1000-wide frame becomes 800 wide at x=0.
void CMainFrame::FitInClientArea(QMdiSubWindow *frame) const
{
    // Before the frame is first shown the area has no size of its own yet:
    // the first show fits every window.
    if (!isVisible() || frame->isMaximized() || frame->isMinimized())
        return;
    const QRect area = Mdi()->viewport()->rect();
    // An area under 50 pixels is still being laid out, and fitting to it would crush every window.
    if (area.width() < 50 || area.height() < 50)
        return;
    QRect placed = frame->geometry();
    // Width and height are clamped first, so the upper bound of each qBound below never falls
    // under its lower bound.
    placed.setWidth(qMin(placed.width(), area.width()));
    placed.setHeight(qMin(placed.height(), area.height()));
    placed.moveLeft(qBound(area.left(), placed.left(), area.right() + 1 - placed.width()));
    placed.moveTop(qBound(area.top(), placed.top(), area.bottom() + 1 - placed.height()));
    if (placed != frame->geometry())
        frame->setGeometry(placed);
}

void CMainFrame::showEvent(QShowEvent *event)
{
    ui::MdiFrame::showEvent(event);
    // The area takes its size once the window and its bars are laid out.
    QTimer::singleShot(0, this, [this] {
        for (QMdiSubWindow *frame : Mdi()->subWindowList())
            FitInClientArea(frame);
    });
}

void CMainFrame::SaveProfile()
{
    // A start that ended before the window was made leaves no layout.
    PersistenceManager *persistence = PersistenceManager::GetInstance();
    if (!m_created || !persistence || persistence->GetFolder().empty())
        return;
    // Open windows are recorded first, so the saved places include windows still open at exit and
    // not just those closed earlier.
    for (QMdiSubWindow *frame : Mdi()->subWindowList()) {
        if (auto *view = dynamic_cast<CFormViewBase *>(frame->widget()))
            RememberPlacement(view, frame);
    }
    QSettings profile(QString::fromStdString(persistence->GetFolder()) + QLatin1Char('/') + QLatin1String(kProfileFile),
                      QSettings::IniFormat);
    profile.beginGroup(QStringLiteral("MainFrame"));
    profile.setValue(QStringLiteral("geometry"), saveGeometry());
    profile.setValue(QStringLiteral("bars"), saveState());
    profile.endGroup();
    profile.beginGroup(QStringLiteral("Views"));
    // An empty key inside the group clears the whole group, so kinds no longer in m_placements do
    // not linger in the file.
    profile.remove(QString());
    for (const auto &placed : m_placements)
        profile.setValue(QString::number(placed.first), placed.second);
    profile.endGroup();
    profile.sync();
}

void CMainFrame::RestoreProfile()
{
    PersistenceManager *persistence = PersistenceManager::GetInstance();
    if (!persistence || persistence->GetFolder().empty())
        return;
    QSettings profile(QString::fromStdString(persistence->GetFolder()) + QLatin1Char('/') + QLatin1String(kProfileFile),
                      QSettings::IniFormat);
    profile.beginGroup(QStringLiteral("MainFrame"));
    const QByteArray geometry = profile.value(QStringLiteral("geometry")).toByteArray();
    const QByteArray bars = profile.value(QStringLiteral("bars")).toByteArray();
    profile.endGroup();
    // Empty values mean a first start or a missing file, and the window keeps the size Create gave
    // it.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (!bars.isEmpty())
        restoreState(bars);
    profile.beginGroup(QStringLiteral("Views"));
    for (const QString &key : profile.childKeys()) {
        bool number = false;
        // Keys that are not numbers are skipped by the check below.
        const int kind = key.toInt(&number);
        const QRect placed = profile.value(key).toRect();
        // A place from a damaged file is ignored rather than used.
        if (number && placed.isValid() && placed.width() <= 10000 && placed.height() <= 10000)
            m_placements[kind] = placed;
    }
    profile.endGroup();
}

void CMainFrame::SaveUi()
{
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Save(kPersistenceKey, this);
}

bool CMainFrame::ReadFrom(InputStream &in)
{
    // Bytes are read in array order until the stream runs out. A shorter record from an older save
    // leaves the later bytes as they were, and it still counts as success.
    for (uint8_t &byte : m_ui) {
        uint8_t value = 0;
        if (!ReadValue(in, value))
            break;
        byte = value;
    }
    return true;
}

bool CMainFrame::WriteTo(OutputStream &out) const
{
    // Writes every byte in the same order ReadFrom reads them and stops at the first failed write.
    for (uint8_t byte : m_ui) {
        if (!WriteValue(out, byte))
            return false;
    }
    return true;
}

void CMainFrame::ShowSearchNotice()
{
    // Shown once in the program's life. The byte is set and saved only after the box has been
    // dismissed.
    if (m_ui[kSearchNotice])
        return;
    ui::MsgInfo(QStringLiteral("Please note that since file searches are not coordinated by the server, there is no "
                               "way to know for certain when a search has ended. The results you get within a "
                               "minute are usually all the results you're going to get."),
                this);
    m_ui[kSearchNotice] = 1;
    SaveUi();
}

// The sound and tray refresh settings take effect at their next use: OnAlert reads the sound
// setting, and OnTimer reads kRefreshTray every 30 s.
void CMainFrame::SetSoundNotifications(bool on)
{
    m_ui[kSound] = on ? 1 : 0;
    SaveUi();
}

void CMainFrame::SetRefreshTrayIcon(bool on)
{
    m_ui[kRefreshTray] = on ? 1 : 0;
    SaveUi();
}

// These calls forward to the command dialog and do nothing before Create has made the command bar.
void CMainFrame::AddCommand(const std::string &windowClass, int bitmap, const std::string &text, int command)
{
    if (m_commandBar)
        m_commandBar->Dialog()->AddCommand(windowClass, bitmap, text, command);
}

void CMainFrame::SetCommandTarget(ui::CommandTarget *window, const std::string &windowClass)
{
    if (m_commandBar)
        m_commandBar->Dialog()->SetCommandTarget(window, windowClass);
}

ui::CommandTarget *CMainFrame::CommandTarget() const
{
    return m_commandBar ? m_commandBar->Dialog()->CurrentTarget() : nullptr;
}

void CMainFrame::AddPermanentView(CFormViewBase *view)
{
    if (m_viewsBar)
        m_viewsBar->AddPermanentView(view);
}

// Returns null for any byte that has no dock registered, which is every byte but kUserListBar.
QDockWidget *CMainFrame::DockBar(UiByte byte) const
{
    auto found = m_dockBars.find(byte);
    return found == m_dockBars.end() ? nullptr : found->second;
}

void CMainFrame::ToggleByte(UiByte byte)
{
    // Flips between 0 and 1, so any nonzero value read from an old record becomes 0.
    m_ui[byte] = m_ui[byte] ? 0 : 1;
    if (QDockWidget *dock = DockBar(byte))
        dock->setVisible(m_ui[byte] != 0);
    SaveUi();
}

void CMainFrame::ShowLoginState(LoginState state)
{
    LoginManager *login = LoginManager::GetInstance();
    switch (state) {
    case LS_LOGGED_IN:
        // An absent login manager leaves the name blank instead of failing.
        SetStatusText(QStringLiteral("Logged in as %1").arg(login ? ui::Ui(login->GetUserName()) : QString()));
        break;
    case LS_LOGGING_IN:
        // Without an account there is nothing to connect with: the login
        // fails at once and asks for one.
        if (AccountMissing())
            SetStatusText(QStringLiteral("Offline"));
        else
            SetStatusText(QStringLiteral("Connecting to the server..."));
        break;
    case LS_FAILED: SetStatusText(QStringLiteral("Offline")); break;
    case LS_CONNECTION_LOST: SetStatusText(QStringLiteral("Connection to the server lost")); break;
    case LS_LOGGED_IN_ELSEWHERE: SetStatusText(QStringLiteral("Logged in elsewhere")); break;
    case LS_OFFLINE:
        // The reason of a lost connection stays until the next attempt.
        if (StatusText() != QStringLiteral("Connection to the server lost"))
            SetStatusText(QStringLiteral("Offline"));
        break;
    default: break;
    }
}

bool CMainFrame::AccountMissing() const
{
    LoginManager *login = LoginManager::GetInstance();
    // Without a login manager no account is reported missing, and notices are then shown at once.
    return login && login->GetUserName().empty();
}

void CMainFrame::ShowNotice(const QString &text)
{
    // Notices that come while the account dialog is open or before any user name exists wait in
    // m_waitingNotices and are shown in order later by ShowWaitingNotices.
    if (m_askingAccount || AccountMissing()) {
        m_waitingNotices.push_back(text);
        return;
    }
    ui::MsgOk(text);
}

void CMainFrame::ShowWaitingNotices()
{
    if (m_askingAccount || AccountMissing())
        return;
    std::vector<QString> waiting;
    // Swapping empties the member before any box runs the event loop. A notice arriving meanwhile
    // is then either shown directly or queued for the next round, never lost mid-iteration.
    waiting.swap(m_waitingNotices);
    for (const QString &text : waiting)
        ui::MsgOk(text);
}

void CMainFrame::OnLoginStateChanged(LoginState state)
{
    // Its boxes have no owner of their own, yet the frame's code goes on
    // after them: the frame stays until they have returned.
    ui::ModalScope inUse(this, ui::ModalScope::kCode);
    ShowLoginState(state);
    // An account set up some other way (Login As) lets the notices out.
    if (state == LS_LOGGING_IN && !m_waitingNotices.empty() && !AccountMissing()) {
        // Posted so the notices appear after this handler, and the login manager that called it,
        // have returned.
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<CMainFrame>(this, &CMainFrame::ShowWaitingNotices));
    }
    LoginManager *login = LoginManager::GetInstance();
    switch (state) {
    case LS_FAILED:
        // A failure with no login manager maps to -1, which matches no case and shows nothing.
        switch (login ? login->GetFailureReason() : -1) {
        case LF_RESOLVE_FAILED:
        case LF_CONNECT_FAILED:
            // During automatic reconnects a failed connection is retried after kRetryMs without a
            // box. A manual login that fails to connect tells the user instead.
            if (m_reconnecting) {
                if (ThreadPump *pump = GetApplicationPump())
                    pump->Schedule(new member_call0<CMainFrame>(this, &CMainFrame::Reconnect), kRetryMs, false);
            } else {
                ui::MsgOk(QStringLiteral("Could not connect to server. If your Internet connection is up, the server "
                                         "might be temporarily down. Please try again later."));
            }
            break;
        case LF_INVALID_PASS:
            ui::MsgOk(QStringLiteral("Wrong password supplied. If this is the first time you've tried logging under "
                                     "that username, it's probably taken by someone else. Please use the "
                                     "Connection->Login As... menu option to specify a different username and "
                                     "password."));
            break;
        case LF_INVALID_VERSION:
            ui::MsgOk(QStringLiteral("Your version of the client is obsolete. You will now be redirected to the "
                                     "MarlPine website to download the latest version."));
            if (!web::SiteAddress().isEmpty())
                web::Open(QUrl(web::SiteAddress() + QStringLiteral("/download/")));
            break;
        case LF_EMPTY_USER_NAME: {
            CUserDialog dialog(this);
            // The flag makes ShowNotice queue notices while the dialog is up, including any that
            // arrive through the event loop it runs.
            m_askingAccount = true;
            const int answer = ui::ExecDialog(&dialog);
            m_askingAccount = false;
            if (answer != QDialog::Accepted) {
                // Cancelling the account dialog closes the main window, since there is nothing to
                // log in with.
                close();
                break;
            }
            if (login) {
                login->SetUserName(ui::Wire(dialog.m_userName));
                login->SetPassword(ui::Wire(dialog.m_password));
                // The login manager is still telling this failure and takes a
                // new login only once it is offline again, which comes after
                // the notices below: their boxes run the pump meanwhile.
                m_loginWhenOffline = true;
            }
            // With an account now set, the notices held back since the start are shown.
            ShowWaitingNotices();
            break;
        }
        case LF_SERVER_PRIVATE:
            ui::MsgOk(QStringLiteral("Server in private mode. New user registration not accepted at the moment."));
            break;
        case LF_SERVER_FULL:
            ui::MsgOk(QStringLiteral("Server is full at the moment. Please wait a while and try again."));
            break;
        case LF_BAD_PASSWORD_ECHO:
            ui::MsgOk(QStringLiteral("Your MarlPine installation is corrupted. Visit ") + web::SiteAddress() +
                      QStringLiteral(" to get the latest version."));
            break;
        case LF_INVALID_USER_NAME:
            ui::MsgOk(QStringLiteral("Illegal username. Please make sure your username is shorter than 30 "
                                     "characters, has no leading or trailing spaces and doesn't have very weird "
                                     "characters."));
            break;
        case LF_EMPTY_PASSWORD: ui::MsgOk(QStringLiteral("Empty password rejected.")); break;
        case LF_BANNED: ui::MsgOk(QStringLiteral("You are banned from this server. Try again later.")); break;
        default: break;
        }
        break;
    case LS_JUST_LOGGED_IN:
        m_reconnecting = false;
        // The time of this login is the base for the spacing Reconnect keeps between login
        // attempts.
        m_lastLogin = Now();
        break;
    case LS_LOGGED_IN_ELSEWHERE:
        ui::MsgOk(QStringLiteral("You have been disconnected because your account was used to login on another "
                                 "computer."));
        m_reconnecting = false;
        break;
    case LS_CONNECTION_LOST:
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<CMainFrame>(this, &CMainFrame::Reconnect));
        m_reconnecting = true;
        break;
    case LS_OFFLINE:
        // The account just given logs in, once the others have heard of
        // the state change.
        if (m_loginWhenOffline && login) {
            // Cleared before posting, so a second offline report does not queue a second login.
            m_loginWhenOffline = false;
            if (ThreadPump *pump = GetApplicationPump())
                pump->Post(new member_call0<LoginManager>(login, &LoginManager::Login));
        }
        break;
    default: break;
    }
}

void CMainFrame::Reconnect()
{
    // A user's Connect or Disconnect since the loss ends the reconnecting:
    // a pending retry never overrides it.
    if (!m_reconnecting)
        return;
    // Unsigned subtraction keeps elapsed right across a tick counter wrap.
    const uint32_t elapsed = Now() - m_lastLogin;
    // At least kReconnectSpacingMs since the last login logs in now. Otherwise the call is
    // scheduled for the remainder: for example, 40 s after the last login it runs again
    // kReconnectSpacingMs − 40 s later.
    if (elapsed > kReconnectSpacingMs - 1) {
        m_reconnecting = true;
        if (LoginManager *login = LoginManager::GetInstance())
            login->Login();
        return;
    }
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<CMainFrame>(this, &CMainFrame::Reconnect), kReconnectSpacingMs - elapsed,
                       false);
}

void CMainFrame::OnOwnStatusChanged(UserStatus status)
{
    // The tray icon follows the user's own status whenever both the tray and the icon map exist.
    if (m_tray && StatusIconMap::GetInstance())
        m_tray->SetIcon(StatusIconMap::GetInstance()->GetIconId(status));
}

void CMainFrame::OnPrivilegesTimeLeft(int seconds)
{
    // Seconds are shown as days with one decimal. For example, 129600 shows "1.5" and 172800 shows
    // "2.0". Zero means no privileges.
    const QString text = seconds != 0 ? QStringLiteral("You have about %1 days of privileges left.")
                                            .arg(QString::number(seconds / 86400.0, 'f', 1))
                                      : QStringLiteral("You are not privileged.");
    // One window at a time, whatever the server sends: a status that
    // arrives while it is open replaces the text it shows.
    if (m_privilegesDialog) {
        if (auto *shown = m_privilegesDialog->findChild<QLineEdit *>(QStringLiteral("privilegesText")))
            shown->setText(text);
        return;
    }
    CPrivilegesStatusDialog dialog(text, this);
    // Points at the dialog on this stack frame only while ExecDialog runs, and is reset before the
    // dialog is destroyed.
    m_privilegesDialog = &dialog;
    ui::ExecDialog(&dialog);
    m_privilegesDialog = nullptr;
}

void CMainFrame::OnAlert(int)
{
    // Alerts flash the tray only while the frame is inactive. OnActivation keeps m_activation up
    // to date and stops the flashing.
    if (m_activation != 0)
        return;
    if (!m_tray)
        return;
    // The tray alternates between the two alert icons every 500 ms until OnActivation stops it.
    m_tray->SetIconList(190, 191);
    m_tray->Animate(500, -1);
    m_flashing = true;
    if (GetSoundNotifications())
        PlayAlertSound();
}

// Returns the first existing alert sound of the two places, cleaned of "..". It returns an empty
// string when neither exists.
QString CMainFrame::AlertSoundFile(const QString &programFolder)
{
    const QDir program(programFolder);
    // Installed: <prefix>/bin/Varn and <prefix>/share/varn/sounds; in a
    // build tree the sound is copied beside the program.
    const QString candidates[] = {
        program.filePath(QStringLiteral("../") + QStringLiteral(MARLPINE_VARN_SOUNDS_DIR) +
                         QStringLiteral("/message.wav")),
        program.filePath(QStringLiteral("sounds/message.wav")),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

void CMainFrame::PlayAlertSound()
{
    const QString file = AlertSoundFile(QCoreApplication::applicationDirPath());
    if (file.isEmpty()) {
        // Told once: a message every minute of a busy room would bury the
        // log.
        if (!m_soundMissingLogged)
            qWarning("Varn: the alert sound message.wav is not installed; alerts play no sound.");
        m_soundMissingLogged = true;
        return;
    }
    // A new effect is made per alert, so overlapping alerts can play together. Each one deletes
    // itself once it stops playing.
    auto *sound = new QSoundEffect(this);
    sound->setSource(QUrl::fromLocalFile(file));
    connect(sound, &QSoundEffect::playingChanged, sound, [sound] {
        if (!sound->isPlaying())
            sound->deleteLater();
    });
    sound->play();
}

void CMainFrame::OnActivation(bool active)
{
    // Returning to the frame ends any tray flashing that OnAlert started.
    if (active && m_flashing) {
        if (m_tray)
            m_tray->StopAnimation();
        m_flashing = false;
    }
    m_activation = active ? 1 : 0;
}

void CMainFrame::OnAdminMessage(std::string text)
{
    // Each admin message gets its own window that stays on top, so one message never replaces
    // another.
    auto *pane = new CTextPaneDialog(ui::Ui(text), this);
    pane->setWindowTitle(QStringLiteral("Admin message"));
    pane->resize(300, 200);
    pane->setWindowFlag(Qt::WindowStaysOnTopHint);
    pane->show();
}

void CMainFrame::OnFirstPort(int port)
{
    // These port notices go through ShowNotice, so at a first start they wait until an account
    // exists.
    ShowNotice(QStringLiteral("The marlpine client will be accepting connections on TCP port %1. If you are behind a "
                              "router, you can greatly improve connectivity to other users by configuring it to "
                              "forward connections on that port to your computer. You can manually set the TCP port "
                              "the Marlpine client listens on in Options->General Options.")
                   .arg(port));
}

void CMainFrame::OnPortTaken(int configured, int used)
{
    ShowNotice(QStringLiteral("The marlpine client can't accept connections on your configured listening port: %1, "
                              "because it is taken by another application. Port %2 will be used instead.")
                   .arg(configured)
                   .arg(used));
}

void CMainFrame::OnPortChanged(int, int)
{
    ShowNotice(QStringLiteral("Changes to the listening port will take effect the next time you run the client."));
}

void CMainFrame::OnTimer()
{
    // Re-applies the tray icon on each 30 s tick, but only when the user turned tray refresh on.
    if (m_ui[kRefreshTray] && m_tray)
        m_tray->RefreshIcon();
}

// Hides the frame to the tray and returns true. It returns false, without changing anything, when
// the frame is already hidden or no enabled tray icon exists to bring it back.
bool CMainFrame::OnMinimize()
{
    // Into the tray only where there is a tray icon to come back by.
    if (!m_visible || !m_tray || !m_tray->IsEnabled())
        return false;
    hide();
    m_visible = false;
    // Listeners of m_hiddenEvent and m_shownEvent hear about every switch between tray and window,
    // always after m_visible has changed.
    m_hiddenEvent.Fire(0);
    return true;
}

void CMainFrame::ShowFromTray()
{
    if (m_visible)
        return;
    showNormal();
    activateWindow();
    m_visible = true;
    m_shownEvent.Fire(0);
}

void CMainFrame::ShowAbout()
{
    CAboutDlg about(this);
    ui::ExecDialog(&about);
}

void CMainFrame::OnTrayCommand(int id)
{
    switch (id) {
    case ID_TRAY_OPEN: ShowFromTray(); break;
    case ID_TRAY_CONNECT:
        // A manual Connect or Disconnect clears m_reconnecting, so a retry still scheduled by
        // Reconnect ends without acting.
        m_reconnecting = false;
        if (LoginManager *login = LoginManager::GetInstance())
            login->Login();
        break;
    case ID_TRAY_DISCONNECT:
        m_reconnecting = false;
        if (LoginManager *login = LoginManager::GetInstance())
            login->Logout();
        break;
    case ID_TRAY_ABOUT: ShowAbout(); break;
    case ID_EXIT: close(); break;
    default: break;
    }
}

bool CMainFrame::CanClose()
{
    // Set by CloseWithoutAsking, so a close the program starts itself skips the question.
    if (m_closeWithoutAsking)
        return true;
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return true;
    std::set<QueueEntry *> entries;
    queue->GetQueueEntries(entries);
    // Only an active queue entry makes the frame ask. Queued but idle transfers close without a
    // question.
    const bool active = std::any_of(entries.begin(), entries.end(), [](QueueEntry *e) { return e->IsActive(); });
    if (!active)
        return true;
    return ui::MsgYesNo(QStringLiteral("There is one or more transfers still active, are you sure you want to quit?"),
                        this);
}

void CMainFrame::CloseWithoutAsking()
{
    m_closeWithoutAsking = true;
    close();
}

void CMainFrame::ShowDiagnostics()
{
    std::ostringstream text;
    if (PeerConnector *peers = PeerConnector::GetInstance())
        text << peers->GetUPnPStatusText();
    OverlappedSocketManager *sockets = OverlappedSocketManager::GetInstance();
    text << (sockets && sockets->IsActive() ? "Overlapped socket manager is active."
                                            : "Overlapped socket manager is inactive.");
    // Sections are separated by newlines in a fixed order: port mapping status, socket manager
    // state, socket dump, user statuses and file transfers.
    text << "\n" << SocketDumper().Dump() << "\n";
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->Dump(text);
    text << "\n";
    if (FileTransferManager *transfers = FileTransferManager::GetInstance())
        text << transfers->Dump();
    auto *pane = new CTextPaneDialog(ui::Ui(text.str()), this);
    pane->show();
}

// Both case groups return true. Other ids are claimed only if the user context menu can run them
// without a user.
bool CMainFrame::HandlesCommand(int id) const
{
    switch (id) {
    case ID_CONNECT:
    case ID_DISCONNECT:
    case ID_LOGIN_AS:
    case ID_EXIT:
    case ID_PRIVILEGES:
    case ID_VIEW_USER_LIST:
    case ID_VIEW_ROOM_LIST:
    case ID_THINGS_I_LIKE:
    case ID_WISH_LIST:
    case ID_VIEW_WEB:
    case ID_VIEW_DIAGNOSTICS:
    case ID_CASCADE:
    case ID_TILE:
    case ID_FAQ:
    case ID_ABOUT:
    case ID_TOGGLE_AWAY:
    case ID_SEARCH_FILES:
    case ID_FILE_SHARING: return true;
    case ID_GENERAL_OPTIONS:
    case ID_PERSONAL_INFO:
    case ID_IGNORE_LIST:
    case ID_DOWNLOAD_BANS:
    case ID_VIEW_SEARCHES:
    case ID_TIPS: return true;
    default:
        // Commands of windows this build does not have are shown greyed.
        return CUserContextMenu::HandlesUserlessCommand(id);
    }
}

void CMainFrame::OnCommand(int id)
{
    CCommandDialog *commands = m_commandBar ? m_commandBar->Dialog() : nullptr;
    switch (id) {
    case ID_CONNECT:
        if (commands)
            commands->OnConnect();
        break;
    case ID_DISCONNECT:
        if (commands)
            commands->OnDisconnect();
        break;
    case ID_LOGIN_AS:
        if (commands)
            commands->OnLoginAs();
        break;
    case ID_EXIT: close(); break;
    case ID_PRIVILEGES:
        if (UserStatusManager *statuses = UserStatusManager::GetInstance())
            statuses->RequestOwnPrivilegesStatus();
        break;
    case ID_VIEW_USER_LIST: ToggleByte(kUserListBar); break;
    case ID_VIEW_ROOM_LIST:
        // ToggleByte flips and saves the byte, but the room list bar has no registered dock, so it
        // is shown or hidden here.
        ToggleByte(kRoomListBar);
        if (m_roomListBar)
            m_roomListBar->setVisible(m_ui[kRoomListBar] != 0);
        break;
    case ID_WISH_LIST:
        // The byte is saved before the box shows, so the wishlist explanation never appears twice,
        // even if the program ends with the box open.
        if (!m_ui[kWishNotice]) {
            m_ui[kWishNotice] = 1;
            SaveUi();
            ui::MsgInfo(
                QStringLiteral(
                    "Your wishlist is an active file searcher, you can use it to store file searches, and you'll be "
                    "notified whenever a user joins the same room as you that has any matching files. The wishlist can "
                    "be useful for tracking down hard to find files."),
                this);
        }
        if (m_wishListDialog) {
            m_wishListDialog->show();
            m_wishListDialog->raise();
            m_wishListDialog->activateWindow();
        }
        break;
    case ID_THINGS_I_LIKE: {
        if (!m_ui[kLikesNotice]) {
            ui::MsgInfo(QStringLiteral("Recommendations you get are based on your own personal entries, so don't be "
                                       "alarmed if you can't get any recommendations to begin with. Once you add "
                                       "anything to your personal \"Things I Like \" list that's shared by other "
                                       "users, you will start getting results. The more entries you add, the more "
                                       "results you're likely to get. "),
                        this);
            m_ui[kLikesNotice] = 1;
            SaveUi();
        }
        // Each command opens a new recommendations view through the view host. The one-time notice
        // comes first.
        auto *view = new CRecommendView;
        ViewHost::Open(view);
        view->InitView();
        break;
    }
    case ID_VIEW_WEB:
        // Only one browser view is kept: while one exists, the command does nothing.
        if (!CBrowserView::GetInstance()) {
            auto *view = new CBrowserView(CreateWebPage(nullptr));
            OpenView(view);
            view->ShowWeb();
        }
        break;
    case ID_VIEW_DIAGNOSTICS: ShowDiagnostics(); break;
    case ID_SEARCH_FILES: CSearchView::Open(CSearchView::kFileSearch, std::string()); break;
    case ID_FILE_SHARING: (new CFileSharingDialog(this))->show(); break;
    case ID_CASCADE: Cascade(); break;
    case ID_TILE: Tile(); break;
    case ID_FAQ:
        if (!web::SiteAddress().isEmpty())
            web::Open(QUrl(web::SiteAddress() + QStringLiteral("/faq.php")));
        break;
    case ID_ABOUT: ShowAbout(); break;
    case ID_TOGGLE_AWAY:
        if (UserStatusManager *statuses = UserStatusManager::GetInstance())
            statuses->ToggleAway();
        break;
    // Options windows that collect input are made anew each time and go
    // when closed; the list windows and the tips are only shown.
    case ID_GENERAL_OPTIONS: ShowWindow(new CGeneralOptionsDialog(this)); break;
    case ID_PERSONAL_INFO: ShowWindow(new CSetUserInfoDialog(this)); break;
    case ID_IGNORE_LIST: ShowWindow(m_ignoreListDialog); break;
    case ID_DOWNLOAD_BANS: ShowWindow(CDownloadBanListDialog::GetInstance()); break;
    case ID_VIEW_SEARCHES: ShowWindow(m_searchLogDialog); break;
    case ID_TIPS: ShowWindow(m_tipsDialog); break;
    default:
        // Ids the frame does not handle are passed on only when the context menu handles them
        // without a user and an instance of it exists.
        if (CUserContextMenu::HandlesUserlessCommand(id) && CUserContextMenu::GetInstance())
            CUserContextMenu::GetInstance()->OnCommand(id);
        break;
    }
}
