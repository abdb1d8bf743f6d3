// The main window's account side: the connection status and the server's
// notices, the tray icon, the tool bar's commands and the first-run log-in.
// Each start-up step here is called once by MainWindow::Initialize.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/mainwindow/mainwindowlayout.h"

#include "qtclient/forms/account/adminmessagedialog.h"
#include "qtclient/forms/account/changelisteningportdialog.h"
#include "qtclient/forms/account/changepassworddialog.h"
#include "qtclient/forms/account/invalidpassworddialog.h"
#include "qtclient/forms/account/loginasdialog.h"
#include "qtclient/forms/account/newversiondialog.h"
#include "qtclient/forms/account/supportmarlpinepopupmanager.h"
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/chat/chatform.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/options/optionscontroller.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/awaymanager.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/quitting.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/widgetchain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>

namespace {

const char* const kOfflineIcon = ":/icons/offline_icon";
const char* const kOnlineIcon = ":/icons/online_icon";
const char* const kAwayIcon = ":/icons/away_icon";
// How often a window started without a system tray asks whether one came.
constexpr int kTrayWaitMs = 2000;

void Information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

// A notice of the server's, shown over the window without waiting for the
// user (the handler that opens it returns at once); its text may carry the
// server's words, shown as they are. It goes when closed. Given flags replace
// the box's own.
QMessageBox* ShowNotice(QWidget* parent, const QString& title, const QString& text, Qt::WindowFlags onlyFlags = {})
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Before the flags: a message box's modality sets its flags back to a
    // dialog's.
    box->setWindowModality(Qt::ApplicationModal);
    if (onlyFlags)
        box->setWindowFlags(onlyFlags);
    box->show();
    return box;
}

} // namespace

// --- start-up steps ----------------------------------------------------------

void MainWindow::ConnectServerStatus()
{
    connect(m_client.server(), &Server::Connected, this, &MainWindow::onConnected);
    connect(m_client.server(), &Server::Connecting, this, &MainWindow::onConnecting);
    connect(m_client.server(), &Server::Disconnected, this, &MainWindow::onDisconnected);
}

void MainWindow::CreateToolBars()
{
    ActionSetToolBar* toolBar = ui->mainToolBar;
    toolBar->Initialize(this, m_client.server(), AwayManager::Instance());
    const QString browse = QStringLiteral(":/icons/browse_icon");
    toolBar->AddAction("shared_folders", "set_download_folder", tr("Set Download Folder"), browse);
    toolBar->AddAction("shared_folders", "share_folder", tr("Share Folder"), browse);
    toolBar->AddAction("shared_folders", "rescan_shares", tr("Rescan Shares"), browse);
    toolBar->AttachActionSet(ui->fileSharingOptionsTab, "shared_folders");
    const QString online = QStringLiteral(":icons/online_icon");
    toolBar->AddAction("login_options", "connect_disconnect", tr("Connect"), online);
    toolBar->AddAction("login_options", "login_as", tr("Login As"), online);
    toolBar->AddAction("login_options", "set_listening_port", tr("Change Listening Port"), online);
    toolBar->AddAction("login_options", "change_password", tr("Change Password"), online);
    toolBar->AttachActionSet(ui->loginOptionsTab, "login_options");
    toolBar->AddAction("user", "message_user", tr("Message User"), QStringLiteral(":/icons/chat_icon"), true);
    toolBar->AddAction("user", "browse_user", tr("Browse User's Files"), browse, true);
    toolBar->AddAction("user", "add_user", tr("Add User"), QStringLiteral(":/icons/add_user_icon"), true);
    connect(toolBar, &ActionSetToolBar::actionTriggered, this, &MainWindow::onToolBarActionTriggered);
    // The field cannot be typed into; a double-click on it changes the
    // account without holding up the window.
    ui->usernameEdit->setToolTip(tr("Double-click to change your username and password"));
    ui->usernameEdit->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->usernameEdit && event->type() == QEvent::MouseButtonDblClick) {
        onChangeUsernamePasswordClicked();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::onChangeUsernamePasswordClicked()
{
    auto* dialog = new LoginAsDialog(false, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SaveAccountWhenChanged(dialog);
    dialog->show();
}

void MainWindow::SaveAccountWhenChanged(LoginAsDialog* dialog)
{
    // The account outlasts a crash before the periodic save, as it does when
    // the options page's command changes it.
    connect(dialog, &QDialog::accepted, &m_client, &Client::SaveSoon);
}

void MainWindow::CreateTray()
{
    m_trayIcon.setIcon(QIcon(QString::fromLatin1(kOfflineIcon)));
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* title = m_trayMenu->addAction(windowTitle());
    QFont bold = title->font();
    bold.setWeight(75);
    title->setFont(bold);
    connect(title, &QAction::triggered, this, &MainWindow::onTrayMenuTitleClicked);
    m_trayMenu->addSeparator();
    QAction* quit = m_trayMenu->addAction(QStringLiteral("Quit"));
    connect(quit, &QAction::triggered, this, &MainWindow::onQuit);
    m_trayIcon.setContextMenu(m_trayMenu);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon.show();
        return;
    }
    // A desktop panel started after the program brings its tray later: the
    // icon is shown once there is one (after that, Qt moves it into whichever
    // tray the desktop has). One question to the display every few seconds.
    m_trayWait.setInterval(kTrayWaitMs);
    connect(&m_trayWait, &QTimer::timeout, this, [this] {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        m_trayWait.stop();
        m_trayIcon.show();
        if (m_options)
            m_options->ShowTrayAvailable(true);
    });
    m_trayWait.start();
}

void MainWindow::ConnectTrayActivation()
{
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayIconActivated);
}

void MainWindow::CreateEventToolBar()
{
    m_eventToolBar = new EventToolBar(this, this);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_eventToolBar);
}

void MainWindow::FollowUsername()
{
    DataStore& store = DataStore::Instance();
    EventPath* path = EventPath::FromItem(Item::FromKey("global", "username"));
    EventPath::Step(path, "global_value", MaskRelated);
    store.Subscribe(path, new EventHandler<MainWindow, Item>(this, &MainWindow::OnUsernameChanged));
}

void MainWindow::ConnectServerNotices()
{
    connect(m_client.server(), &Server::ConnectionFailed, this, &MainWindow::onConnectionFailed);
    connect(m_client.server(), &Server::LoggedInElsewhere, this, &MainWindow::onLoggedInElsewhere);
    connect(m_client.server(), &Server::PasswordChanged, this, &MainWindow::onPasswordChanged);
}

void MainWindow::StartUpdateCheck()
{
    m_updateChecker.ConnectSignals(m_client.server());
    connect(&m_updateChecker, &UpdateChecker::NewVersion, this, &MainWindow::onNewVersion);
}

void MainWindow::ShowFirstRunLogIn()
{
    if (!GlobalSetting("username").isEmpty())
        return;
    {
        LoginAsDialog login(true, nullptr);
        login.exec();
    }
    // The account outlasts a crash before the periodic save.
    m_client.SaveSoon();
    QMessageBox question(QMessageBox::Question, tr("Share a folder?"),
                         tr("Many Marlpine users require that you share something before downloading from them. "
                            "Would you like to share a folder now?"),
                         QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::Yes);
    if (question.exec() == QMessageBox::Yes)
        OpenAddSharedFolderDialog();
    QMessageBox::information(nullptr, tr("In the future"),
                             tr("You can always share additional folders by clicking the Share Folder button when "
                                "viewing the Options->File Sharing tab."),
                             QMessageBox::Ok);
}

void MainWindow::CreateSupportPrompt()
{
    new SupportMarlpinePopupManager(this);
}

// --- user name ---------------------------------------------------------------

void MainWindow::OnUsernameChanged(const Item&)
{
    const QString name = GlobalSetting("username");
    ui->usernameEdit->setText(name);
    if (name.isEmpty())
        return;
    setWindowTitle(QStringLiteral("MarlpineQt build %3.%1.%2 [%4]")
                       .arg((g_buildNumber % 10000) / 100)
                       .arg(g_buildNumber % 100)
                       .arg(g_buildNumber / 10000)
                       .arg(name));
}

// --- connection status -------------------------------------------------------

void MainWindow::SetConnectCaption(const QString& caption)
{
    ui->mainToolBar->SetActionText(ui->loginOptionsTab, "connect_disconnect", caption);
}

void MainWindow::onConnecting()
{
    SetConnectCaption(tr("Connecting..."));
}

void MainWindow::onConnected()
{
    SetConnectCaption(tr("Disconnect"));
    UpdateStatusIcon();
}

void MainWindow::onDisconnected()
{
    SetConnectCaption(tr("Connect"));
    SetApplicationIcon(QString::fromLatin1(kOfflineIcon));
}

void MainWindow::onConnectionFailed(QString i_reason)
{
    if (i_reason == QLatin1String("INVALIDPASS")) {
        // One at a time: after a log-in that succeeded, the connection tries
        // again every half minute, and each try is refused the same way.
        if (!m_invalidPasswordDialog || !m_invalidPasswordDialog->isVisible()) {
            auto* dialog = new InvalidPasswordDialog(nullptr);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &InvalidPasswordDialog::loginAsDialogOpened, this, &MainWindow::SaveAccountWhenChanged);
            dialog->show();
            m_invalidPasswordDialog = dialog;
        }
    } else if (m_loginFailureBox && m_loginFailureBox->isVisible()) {
        // A failure while its box is still open (each new attempt fails the
        // same way) adds no box over it.
    } else if (i_reason == QLatin1String("INVALIDUSERNAME")) {
        m_loginFailureBox =
            ShowNotice(this, tr("Login Failure: Username is Invalid"),
                       tr("Login failed. The username you supplied is invalid. Please change your login settings in "
                          "the Options tab and try reconnecting."));
    } else if (!m_client.server()->IsAutoReconnectEnabled()) {
        m_loginFailureBox =
            ShowNotice(this, tr("Login Failure"),
                       tr("Login failed. Reported failure reason: %1. Please change your login settings in the "
                          "Options tab and try reconnecting.")
                           .arg(i_reason));
    }
    SetConnectCaption(tr("Connect"));
}

void MainWindow::SetApplicationIcon(const QString& iconPath)
{
    const QIcon icon(iconPath);
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    // Also while no tray exists: one that comes later shows the status.
    m_trayIcon.setIcon(icon);
}

void MainWindow::UpdateStatusIcon()
{
    if (!m_client.server() || !m_client.server()->IsLoggedIn())
        SetApplicationIcon(QString::fromLatin1(kOfflineIcon));
    else if (AwayManager::Instance() && AwayManager::Instance()->IsAway())
        SetApplicationIcon(QString::fromLatin1(kAwayIcon));
    else
        SetApplicationIcon(QString::fromLatin1(kOnlineIcon));
}

bool MainWindow::IsMainWindowActive() const
{
    return isActiveWindow();
}

// --- server notices ----------------------------------------------------------

void MainWindow::onAdminMessage(QString i_message)
{
    auto* dialog = new AdminMessageDialog(i_message, this);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    dialog->show();
}

void MainWindow::onPasswordChanged(QString)
{
    m_client.SaveSoon();
    ShowNotice(this, tr("Password Changed"), tr("Your password was successfully changed."));
}

void MainWindow::onLoggedInElsewhere()
{
    // A box of its own on top of every window, not a dialog of this one; it
    // still goes with the window, which is not its parent.
    QMessageBox* box = ShowNotice(nullptr, tr("Logged In Elsewhere"),
                                  tr("Your Marlpine account was used to log in elsewhere."), Qt::WindowStaysOnTopHint);
    connect(this, &QObject::destroyed, box, [box] { delete box; });
}

void MainWindow::onNewVersion(qint64 i_version, QString i_downloadLink, QStringList i_description)
{
    auto* dialog = new NewVersionDialog(i_version, i_downloadLink, i_description, this);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    dialog->show();
}

// --- tool-bar commands -------------------------------------------------------

void MainWindow::onToolBarActionTriggered(QWidget*, QString i_actionId)
{
    ActionSetToolBar* toolBar = ui->mainToolBar;
    if (i_actionId == QLatin1String("share_folder")) {
        OpenAddSharedFolderDialog();
    } else if (i_actionId == QLatin1String("set_download_folder")) {
        SetDownloadFolder();
    } else if (i_actionId == QLatin1String("rescan_shares")) {
        if (m_client.sharesManager())
            m_client.sharesManager()->ReindexShares();
    } else if (i_actionId == QLatin1String("browse_user")) {
        const QString user = toolBar->GetActiveActionValue("user");
        // A fresh list also when the user's tab is open already.
        if (SharesForm* shares = SharesForm::Instance(); shares && !user.isEmpty())
            shares->ShareFormWithFreshList(user);
        else if (m_client.peerMessenger() && !user.isEmpty())
            m_client.peerMessenger()->SendGetSharedFileList(user);
    } else if (i_actionId == QLatin1String("message_user")) {
        const QString user = toolBar->GetActiveActionValue("user");
        if (m_chatsForm && !user.isEmpty())
            m_chatsForm->FindOrCreateChat(user)->Activate();
    } else if (i_actionId == QLatin1String("add_user")) {
        const QString user = toolBar->GetActiveActionValue("user");
        if (!user.isEmpty())
            Item::FromKey("user", user).Ensure("in_user_list");
    } else if (i_actionId == QLatin1String("login_as")) {
        if (m_client.server()->IsLoggedIn()) {
            Information(this, tr("Cannot change username while online"),
                        tr("You must be disconnected from the Marlpine server to change your username."));
        } else {
            LoginAsDialog dialog(false, this);
            dialog.exec();
            m_client.SaveSoon();
        }
    } else if (i_actionId == QLatin1String("set_listening_port")) {
        ChangeListeningPortDialog dialog(this);
        dialog.exec();
        m_client.SaveSoon();
    } else if (i_actionId == QLatin1String("connect_disconnect")) {
        if (m_client.server()->IsLoggedIn())
            m_client.server()->Disconnect();
        else
            m_client.server()->Connect();
    } else if (i_actionId == QLatin1String("change_password")) {
        ChangePasswordDialog dialog(nullptr);
        dialog.exec();
    }
}

void MainWindow::SetDownloadFolder()
{
    QString folder =
        QFileDialog::getExistingDirectory(this, tr("Set Download Folder"), QString(), QFileDialog::ShowDirsOnly);
    folder = QDir::fromNativeSeparators(folder);
    if (folder.isEmpty())
        return;
    SetGlobalSetting("download_folder", folder);
    ui->downloadFolderEdit->setText(folder);
    m_client.SaveSoon();
}

// --- tray --------------------------------------------------------------------

bool MainWindow::CanMinimizeToTray() const
{
    // A tray now, not the one there was at start: the icon is in whichever
    // tray exists, and nowhere when there is none.
    return m_trayIcon.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason i_reason)
{
    if (i_reason == QSystemTrayIcon::Trigger)
        RestoreFromTray();
}

void MainWindow::onTrayMenuTitleClicked()
{
    RestoreFromTray();
}

void MainWindow::RestoreFromTray()
{
    show();
    raise();
    activateWindow();
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void MainWindow::onQuit()
{
    QCoreApplication::quit();
}

void MainWindow::ShowTrayMessage(const QString& text)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_trayIcon.showMessage(QString(), text, QSystemTrayIcon::Information, 10000);
}

void MainWindow::showMinimizedToTrayMessage()
{
    m_trayIcon.showMessage(QString(),
                           tr("MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or "
                              "select Quit from the tray icon menu to exit."),
                           QSystemTrayIcon::Information, 10000);
}

void MainWindow::MinimizeToTray()
{
    hide();
    if (GlobalSettingIs("shown_minimize_to_tray_message", "yes"))
        return;
    SetGlobalSetting("shown_minimize_to_tray_message", "yes");
    QMetaObject::invokeMethod(this, "showMinimizedToTrayMessage", Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a tray nothing could bring a hidden window back: the window
    // then closes, which ends the client through its normal shut-down.
    if (GlobalSettingIs("minimize_on_close", "yes") && CanMinimizeToTray()) {
        MinimizeToTray();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closedForGood();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        raise();
}
