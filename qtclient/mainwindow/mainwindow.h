// The main window of MarlpineQt and the spine of the program: its start-up
// routine creates every component in a fixed order, loads the client data and
// starts the periodic save; its destructor is the program's shut-down order.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/mainwindow/resizablewindow.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class DiagnosticsForm;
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

class MainWindow : public QMainWindow, public DataHandler {
    Q_OBJECT
public:
    // The main window's geometry as the window-size manager sees it.
    class SizeProxy : public ResizableWindow {
    public:
        int GetX() override;
        int GetY() override;
        int GetWidth() override;
        int GetHeight() override;
        void MoveTo(int x, int y) override;
        void ResizeTo(int width, int height) override;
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
    bool IsInitialized() const { return m_initialized; }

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

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DeclareItemTypes();
    void ConnectSharesManager();
    void ConnectTransferQueue();
    void WriteDefaultSettings();
    void LoadClientData();
    void StartSaveTimer();

    Ui_MainWindow* ui = nullptr;
    Server* server = nullptr;
    PeerMessenger* peerMessenger = nullptr;
    DNetManager* dnetManager = nullptr;
    SharedFoldersManager* sharesManager = nullptr;
    TransferQueueManager* transferQueue = nullptr;
    SizeProxy m_sizeProxy;
    QSystemTrayIcon m_trayIcon;
    bool m_initialized = false;
    QTimer m_saveTimer;
    DiagnosticsForm* m_diagnosticsForm = nullptr;
};
