// The main window of MarlpineQt and the spine of the program: its start-up
// routine creates every component in a fixed order, loads the client data and
// starts the periodic save; its destructor is the program's shut-down order.
#pragma once

#include "datahandler.h"
#include "item.h"
#include "qtclient/uikit/resizablewindow.h"
#include "qtclient/forms/account/updatechecker.h"
#include "qtclient/uikit/uihost.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QStringList>
#include <QTimer>

#include <memory>

class DiagnosticsForm;
class EventToolBar;
class QMenu;
class DNetManager;
class PeerMessenger;
class SharedFoldersManager;
class TransferQueueManager;
class Server;
class Ui_MainWindow;

// The one main window (set by its constructor, never cleared).
class MainWindow;
extern MainWindow* g_mainWindow;
// The client's build number (yyyymmdd), read by the window titles and the
// update check.
extern qint64 g_buildNumber;

class MainWindow : public QMainWindow, public DataHandler, public UiHost {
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

    // The save interval's bounds in minutes; a stored value outside them is
    // brought back inside when the timer starts.
    static constexpr int kMinSaveMinutes = 1;
    static constexpr int kMaxSaveMinutes = 99;
    static constexpr int kDefaultSaveMinutes = 60;

    explicit MainWindow(QWidget* parent = nullptr);
    // Saves the client data, sets the quitting flag, then takes the
    // components down in order.
    ~MainWindow() override;

    // The start-up routine; run once by main after show().
    void Initialize();
    bool IsInitialized() const override { return m_initialized; }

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
    // and a system tray exists to bring the window back.
    static bool CanMinimizeToTray();
    QSystemTrayIcon* trayIcon() { return &m_trayIcon; }
    UpdateChecker* updateChecker() { return &m_updateChecker; }

    Ui_MainWindow* form() const { return ui; }
    QTimer* saveTimer() { return &m_saveTimer; }
    SizeProxy* sizeProxy() { return &m_sizeProxy; }

    // The save interval in milliseconds for a stored save_data_every value.
    static int SaveIntervalMs(const QString& storedMinutes);

    // Imports the client data file the user chose in the previous run, if
    // any; true when it was imported (the ordinary load is then skipped).
    bool ImportPendingClientData();

public slots:
    void timeToSaveData();
    void everyFiveMinutes();
    void onSaveDataEveryValueChanged(int minutes);
    void processMoveEvent(int x, int y);
    void processResizeEvent(int width, int height);
    void onExportClientDataClicked();
    void onImportClientDataClicked();

    // --- connection status and server notices ---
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

    // --- the tray ---
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason i_reason);
    void onTrayMenuTitleClicked();
    void onQuit();
    void showMinimizedToTrayMessage();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DeclareItemTypes();
    void ConnectSharesManager();
    void ConnectTransferQueue();
    void WriteDefaultSettings();
    void LoadClientData();
    void StartSaveTimer();

    // Start-up steps of the status, tool-bar, tray and account parts; each
    // is called once by Initialize at its place in the order.
    void ConnectServerStatus();
    void CreateToolBars();
    void CreateTray();
    void ConnectTrayActivation();
    void CreateEventToolBar();
    void FollowUsername();
    void ConnectServerNotices();
    void StartUpdateCheck();
    void ShowFirstRunLogIn();
    void CreateSupportPrompt();
    // Store callback: the username setting changed.
    void OnUsernameChanged(const Item& value);
    void SetDownloadFolder();
    // The connect_disconnect caption on the Login options page.
    void SetConnectCaption(const QString& caption);

    Ui_MainWindow* ui = nullptr;
    Server* server = nullptr;
    PeerMessenger* peerMessenger = nullptr;
    DNetManager* dnetManager = nullptr;
    SharedFoldersManager* sharesManager = nullptr;
    TransferQueueManager* transferQueue = nullptr;
    SizeProxy m_sizeProxy;
    QSystemTrayIcon m_trayIcon;
    UpdateChecker m_updateChecker;
    QMenu* m_trayMenu = nullptr;
    EventToolBar* m_eventToolBar = nullptr;
    bool m_initialized = false;
    QTimer m_saveTimer;
    DiagnosticsForm* m_diagnosticsForm = nullptr;
};
