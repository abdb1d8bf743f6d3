// The main window of MarlpineQt. The client itself (its components, the
// start-up and shut-down order, the saving of the client data) is the
// composition root Client, which the window owns; the window adds its
// widgets and forms at the steps of the client's start-up where they belong.
#pragma once

#include "qtclient/app/client.h"
#include "qtclient/mainwindow/resizablewindow.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>

class DiagnosticsForm;
class Ui_MainWindow;

// The one main window (set by its constructor, never cleared).
class MainWindow;
extern MainWindow* g_mainWindow;
// The client's build number (yyyymmdd), read by the window titles and the
// update check.
extern qint64 g_buildNumber;

class MainWindow : public QMainWindow, public DataHandler, public ClientOwner {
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

    explicit MainWindow(QWidget* parent = nullptr);
    // The client's shut-down (the final save first), then the window's own
    // parts.
    ~MainWindow() override;

    // The start-up routine; run once by main after show().
    void Initialize();
    bool IsInitialized() const { return m_client.IsInitialized(); }

    Client& client() { return m_client; }
    Ui_MainWindow* form() const { return ui; }
    QTimer* saveTimer() { return m_client.saveTimer(); }
    SizeProxy* sizeProxy() { return &m_sizeProxy; }

public slots:
    void onSaveDataEveryValueChanged(int minutes);
    void processMoveEvent(int x, int y);
    void processResizeEvent(int width, int height);
    void onExportClientDataClicked();
    void onImportClientDataClicked();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window's steps of the client's start-up and shut-down.
    void ChatTypesDeclared() override;
    void WriteAppearanceDefaults() override;
    void ClientDataLoaded() override;
    void PeriodicWorkConnected() override;
    void ClientDataImported(bool succeeded) override;
    void ClientDataLoadFailed() override;
    void TransfersStopped() override;

    Ui_MainWindow* ui = nullptr;
    Client m_client{this};
    SizeProxy m_sizeProxy;
    QSystemTrayIcon m_trayIcon;
    DiagnosticsForm* m_diagnosticsForm = nullptr;
};
