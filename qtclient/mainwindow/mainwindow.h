// The main window of MarlpineQt. The client itself (its components, the
// start-up and shut-down order, the saving of the client data) is the
// composition root Client, which the window owns; the window adds its
// widgets and forms at the steps of the client's start-up where they belong.
#pragma once

#include "qtclient/app/client.h"
#include "qtclient/forms/account/updatechecker.h"
#include "qtclient/forms/users/usercontextmenu.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/uikit/resizablewindow.h"
#include "qtclient/uikit/uihost.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

class AppearanceOptions;
class ChatsForm;
class DiagnosticsForm;
class FilterWordsDialog;
class LoginAsDialog;
class OptionsController;
class RoomsForm;
class SharedFolderList;
class EventToolBar;
class QMenu;
class SearchForm;
class Ui_MainWindow;
class UserListForm;

// The one main window (set by its constructor, never cleared).
class MainWindow;
extern MainWindow* g_mainWindow;
// The client's build number (yyyymmdd), read by the window titles and the
// update check.
extern qint64 g_buildNumber;

class MainWindow : public QMainWindow, public DataHandler, public ClientOwner, public UiHost {
    Q_OBJECT
public:
    // The main window's geometry as the window-size manager sees it.
    class SizeProxy : public ResizableWindow {
    public:
        int GetX() override;
        int GetY() override;
        int GetWidth() override;
        int GetHeight() override;
        void SetPosition(int x, int y) override;
        void SetSize(int width, int height) override;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    // The client's shut-down (the final save first), then the window's own
    // parts.
    ~MainWindow() override;

    // The start-up routine; run once by main after show().
    void Initialize();
    bool IsInitialized() const override { return m_client.IsInitialized(); }

    // --- what the tool bars ask of the window (UiHost) ---
    bool IsMainWindowActive() const override;
    // A tray balloon, only where a system tray exists.
    void ShowTrayMessage(const QString& text) override;
    // The application's, the window's and (where a tray exists) the tray's
    // icon.
    void SetApplicationIcon(const QString& iconPath) override;
    // Offline, online or away, as the connection and the away state say.
    void UpdateStatusIcon() override;

    // Shows, raises and activates the window, keeping it maximised if it was.
    void RestoreFromTray();
    // Hides the window into the tray; explains it once per client data.
    void MinimizeToTray();
    // Closing and minimising go to the tray only when the setting asks for it
    // and the window's own icon is in a system tray to bring it back.
    bool CanMinimizeToTray() const;
    QSystemTrayIcon* trayIcon() { return &m_trayIcon; }
    UpdateChecker* updateChecker() { return &m_updateChecker; }

    Client& client() { return m_client; }
    Ui_MainWindow* form() const { return ui; }
    QTimer* saveTimer() { return m_client.saveTimer(); }
    SizeProxy* sizeProxy() { return &m_sizeProxy; }

signals:
    // The window was closed, not into the tray: the program ends (main ends
    // its loop on it; a notice that closes ends nothing).
    void closedForGood();

public slots:
    void onSaveDataEveryValueChanged(int minutes);
    void processMoveEvent(int x, int y);
    void processResizeEvent(int width, int height);
    void onExportClientDataClicked();
    void onImportClientDataClicked();
    // --- users ---
    void onImportUserListClicked();

    // --- connection status and server notices ---
    // The server's notices open their boxes without waiting for the user:
    // they are shown while a server message is handled, and the connection
    // reads on behind them.
    void onConnecting();
    void onConnected();
    void onDisconnected();
    void onConnectionFailed(QString i_reason);
    void onAdminMessage(QString i_message);
    void onPasswordChanged(QString i_newPassword);
    void onLoggedInElsewhere();
    void onNewVersion(qint64 i_version, QString i_downloadLink, QStringList i_description);

    // --- the tool bar's commands ---
    void onToolBarActionTriggered(QWidget* ip_widget, QString i_actionId);
    // Changes the account in a log-in dialog that does not block the window
    // (a double-click on the Login page's user name).
    void onChangeUsernamePasswordClicked();

    // --- the tray ---
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason i_reason);
    void onTrayMenuTitleClicked();
    void onQuit();
    void showMinimizedToTrayMessage();

    // --- the search page (mainwindowsearch.cpp) ---
    void onEditExcludedDownloadExtensionsClicked();
    // --- chat (mainwindowchat.cpp) ---
    // A received private message the chat filter let through: shown in the
    // sender's chat tab.
    void onPrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    void onChatFilterWordsButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window's steps of the client's start-up and shut-down.
    void ServerCreated() override;
    void SharesCreated() override;
    void ChatTypesDeclared() override;
    void TransferQueueCreated() override;
    void WriteAppearanceDefaults() override;
    void CodePageTranslatorCreated() override;
    void ClientDataLoaded() override;
    void PeriodicWorkConnected() override;
    void SharesRescanStarted() override;
    void Initialized() override;
    void SaveTimerStarted() override;
    void ClientDataImported(bool succeeded) override;
    void ClientDataLoadFailed(bool olderCopyLoaded) override;
    void ClientDataSaveFailed(const QString& folder) override;
    void TransfersStopped() override;
    void DefaultsWritten() override;
    void DataVersionWritten() override;

    // Start-up steps of the status, tool-bar, tray and account parts; each
    // is called once from the client's start-up step where it belongs.
    void ConnectServerStatus();
    void CreateToolBars();
    void CreateTray();
    void ConnectTrayActivation();
    void CreateEventToolBar();
    void FollowUsername();
    void ConnectServerNotices();
    void StartUpdateCheck();
    void ShowFirstRunLogIn();
    // Saves the client data soon once the log-in dialog has changed the
    // account.
    void SaveAccountWhenChanged(LoginAsDialog* dialog);
    void CreateSupportPrompt();
    // Chat: the chats page and the tool-bar actions of the chat windows
    // (before the client data load), the rooms page and the filter words
    // dialog (after it), the message list (once initialized).
    void CreateChatWindows();
    void RegisterChatActions();
    void InitializeChatWindows();
    void AddMessageList();
    // The user list window, the user context menu and the note dialogs.
    void CreateUserWindows();
    // The user menu and its hooks, for the windows of every group (once
    // all of them exist).
    void ConnectUserMenus();
    // Store callback: the username setting changed.
    void OnUsernameChanged(const Item& value);
    void SetDownloadFolder();
    // The connect_disconnect caption on the Login options page.
    void SetConnectCaption(const QString& caption);
    // The second stage of the transfers window (mainwindowtransfers.cpp).
    void InitializeTransfersForm();
    // The second stage of the Browse page's window (mainwindowbrowse.cpp).
    void InitializeSharesForm();

    // The second stage of the search window, once the transfer queue exists.
    void InitializeSearchForm();
    SearchForm* m_searchForm = nullptr;

    // --- the options page (mainwindowoptions.cpp), in start-up order ---
    void CreateOptionsPage();
    void DeclareAppearanceSettings();
    void FollowOptionSettings();
    void ApplyStoredAppearance();
    void FillOptionsPage();
    void FillStyleAndLanguage();
    // The add-shared-folder dialog for a new root, shown.
    void OpenAddSharedFolderDialog();
    // Changes on the options page save the client data soon; once the page
    // is filled.
    void SaveOptionChanges();
    void ShowDiagnostics(bool shown);
    void onOptionsTabSelectionChanged(int index);

    Ui_MainWindow* ui = nullptr;
    Client m_client{this};
    SizeProxy m_sizeProxy;
    QSystemTrayIcon m_trayIcon;
    // Asks now and then, while the icon waits for a tray to appear.
    QTimer m_trayWait;
    UpdateChecker m_updateChecker;
    QMenu* m_trayMenu = nullptr;
    EventToolBar* m_eventToolBar = nullptr;
    DiagnosticsForm* m_diagnosticsForm = nullptr;
    // The notice of a failed save while it is open; set while the window is
    // being destroyed.
    QPointer<QMessageBox> m_saveFailedBox;
    bool m_closing = false;
    OptionsController* m_options = nullptr;
    AppearanceOptions* m_appearance = nullptr;
    SharedFolderList* m_sharedFolderList = nullptr;
    ChatsForm* m_chatsForm = nullptr;
    RoomsForm* m_roomsForm = nullptr;
    FilterWordsDialog* m_filterWordsDialog = nullptr;
    // Exists from the start, so that every window that shows users can run
    // it whenever it is made.
    UserContextMenu m_userContextMenu{this};
    UserListForm* m_userListForm = nullptr;
    // The last "Login Failure" box, until it is deleted (it is closed when
    // hidden).
    QPointer<QMessageBox> m_loginFailureBox;
    // The invalid-password notice, until it is deleted: the refusals of the
    // connection's retries find it open.
    QPointer<QDialog> m_invalidPasswordDialog;
};
