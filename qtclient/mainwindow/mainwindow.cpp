#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/delayedinvoker.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/store/extendedasciitranslator.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/quitting.h"
#include "qtclient/shell/awaymanager.h"
#include "qtclient/peer/dnetmanager.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/shell/server.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSettings>
#include <QTabWidget>

MainWindow* g_mainWindow = nullptr;
qint64 g_buildNumber = 0;

namespace {

const char* const kConfigurationArea = "Configuration Data";
const char* const kImportKey = "ImportClientDataFrom";

const char* const kOrganisation = "MarlpineQt";

// Each default is written before the client data file is loaded, so a stored
// value replaces it. Order as written.
struct Default {
    const char* key;
    const char* value;
};
const Default kFirstDefaults[] = {
    {"expand_new_shares", "yes"},
    {"chat_timestamps", "per_message_short"},
    {"first_open_tab", "search"},
    {"show_away_status_in_application_icon", "yes"},
    {"use_download_folder_dialog", "yes"},
    {"save_data_every", "60"},
    {"minimize_on_close", "yes"},
    {"qt_style", "Fusion"},
};
const Default kLaterDefaults[] = {
    {"log_room_chat", "yes"},
    {"log_private_chat", "yes"},
    {"show_private_search_results", "yes"},
    {"show_privately_shared_files_in_shares", "yes"},
    {"max_results_per_search", "10000"},
    {"max_results_per_search_enabled", "yes"},
    {"enable_listening_ports", "yes"},
    {"auto_disable_listening_ports", "no"},
    {"auto_disable_listening_ports_connection_count", "1000"},
    {"auto_disable_listening_ports_connection_seconds", "60"},
    {"auto_disable_listening_ports_for_seconds", "60"},
    {"notify_for_messages_from", "everyone"},
};

} // namespace

// --- geometry proxy -----------------------------------------------------

int MainWindow::SizeProxy::GetX()
{
    return g_mainWindow->geometry().x();
}

int MainWindow::SizeProxy::GetY()
{
    return g_mainWindow->geometry().y();
}

int MainWindow::SizeProxy::GetWidth()
{
    return g_mainWindow->geometry().width();
}

int MainWindow::SizeProxy::GetHeight()
{
    return g_mainWindow->geometry().height();
}

void MainWindow::SizeProxy::MoveTo(int x, int y)
{
    const QRect current = g_mainWindow->geometry();
    g_mainWindow->setGeometry(x, y, current.width(), current.height());
}

void MainWindow::SizeProxy::ResizeTo(int width, int height)
{
    const QRect current = g_mainWindow->geometry();
    g_mainWindow->setGeometry(current.x(), current.y(), width, height);
}

// --- construction and teardown --------------------------------------------

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    g_mainWindow = this;
    ui->setupUi(this);
    m_initialized = false;
    setWindowIcon(QIcon(QStringLiteral(":/icons/offline_icon")));
    // The shared-folder list of the options page gets its column width and
    // headers here once the options page is built.
    g_buildNumber = 20181116;
}

MainWindow::~MainWindow()
{
    // The size records are cleared here when the user asked for it (with the
    // window-size manager).
    SaveClientData();
    g_quitting = true;
    if (server)
        server->Disconnect();
    // Its running tasks end before the shares and the peer layer they use.
    delete transferQueue;
    transferQueue = nullptr;
    m_trayIcon.hide();
    delete sharesManager;
    sharesManager = nullptr;
    delete DelayedInvoker::Instance();
    delete dnetManager;
    dnetManager = nullptr;
    delete peerMessenger;
    peerMessenger = nullptr;
    delete server;
    server = nullptr;
    delete DataSaver::Instance();
    delete PeriodicTimers::Instance();
    delete ExtendedAsciiTranslator::Instance();
    delete ui;
    ui = nullptr;
    // The window-size manager is deleted here.
    // The diagnostics window goes with the window's widgets when it is one of
    // its tabs; otherwise it has no parent and is deleted here.
    if (m_diagnosticsForm && !m_diagnosticsForm->parent())
        delete m_diagnosticsForm;
    m_diagnosticsForm = nullptr;
}

// --- start-up -------------------------------------------------------------

void MainWindow::Initialize()
{
    setWindowTitle(QStringLiteral("MarlpineQt %1.%2.%3")
                       .arg(g_buildNumber / 10000)
                       .arg((g_buildNumber % 10000) / 100)
                       .arg(g_buildNumber % 100));

    // The server connection comes first: every later component may relate
    // its types to the user types it declares.
    server = new Server();
    server->RegisterItemTypes();
    qRegisterMetaType<Item>("Item");
    // Here: the server's Connected, Connecting and Disconnected to the main
    // window's status slots; the action-set tool bar's Initialize and the
    // action sets shared_folders, login_options and user.
    // The tool bars' set-up is the away manager's first use; until they exist
    // it is made here, so that it follows idleness and Connected before the
    // client data file is read.
    AwayManager::Instance();
    peerMessenger = new PeerMessenger();
    // Stored values read later replace these.
    SetGlobalSetting("enable_listening_ports", "yes");
    SetGlobalSetting("auto_disable_listening_ports", "no");
    SetGlobalSetting("auto_disable_listening_ports_connection_count", "1000");
    SetGlobalSetting("auto_disable_listening_ports_connection_seconds", "60");
    SetGlobalSetting("auto_disable_listening_ports_for_seconds", "60");

    DeclareItemTypes();

    new DelayedInvoker();
    dnetManager = new DNetManager();
    sharesManager = new SharedFoldersManager(this);
    ConnectSharesManager();
    // Here: the tray icon and
    // its menu.

    DataStore& store = DataStore::Instance();
    if (store.FindType("user"))
        store.CreateType("user_chat_widget", TypeKind::Entity, true).RelateByName("user", 0, 0);
    // Here: the server's PrivateChat; the shared-folder list subscriptions;
    // the window-size manager.

    m_diagnosticsForm = new DiagnosticsForm();
    m_diagnosticsForm->Initialize();
    if (store.FindType("user"))
        m_diagnosticsForm->AllowItemLogs(QStringLiteral("user"));

    transferQueue = new TransferQueueManager();
    ConnectTransferQueue();
    // Here: the second stage of the transfers, shares and search forms; the
    // wish-list searcher (and the window's own context menu policy); the
    // event tool bar on a row of its own; the username subscription; the
    // server's ConnectionFailed, LoggedInElsewhere and PasswordChanged.

    WriteDefaultSettings();

    // Here: the check boxes and spin boxes of the options page that must be
    // connected before they are filled.
    new ExtendedAsciiTranslator(store);
    // Here: the code-page and notification boxes; the user-list online
    // alerts; the server-port box.

    store.CreateType("filter_word", TypeKind::Entity, true);
    DataSaver::Instance()->AddPersistentType("filter_word");
    // Here: the chats form's second stage.

    if (!ImportPendingClientData())
        LoadClientData();

    if (GlobalSettingIs("show_diagnostics", "yes"))
        ui->tabControl->addTab(m_diagnosticsForm, tr("Diagnostics"));

    // Here: the rooms form's second stage; the code-page and notification
    // boxes from the loaded settings; the colour settings and the application
    // font applied.
    SetGlobalSetting("data_version", "1");
    // Here: the options page filled from the settings; the first tab shown.

    connect(PeriodicTimers::Instance()->FiveMinuteTimer(), &QTimer::timeout, this, &MainWindow::everyFiveMinutes);
    // Here: the tray icon's activation; the user-note dialog type.
    activateWindow();
    sharesManager->RescanShares();
    // Here: focus priorities; the chat-log
    // types and action sets; the update check; the remaining option widgets;
    // the chat filter dialog and the style; the first-run login dialog and
    // share question when no user name is set.

    if (!GlobalSetting("username").isEmpty())
        server->Connect();
    m_initialized = true;

    // Here: the language box; the message-list tab; the support prompt.
    StartSaveTimer();
    // Here: the save interval's spin box; the window's stored geometry; the
    // flood-guard spin boxes.
}

// The shares manager answers through the peer layer and the distributed
// network, which know nothing of it.
void MainWindow::ConnectSharesManager()
{
    SharedFoldersManager* shares = sharesManager;
    PeerMessenger* peer = peerMessenger;
    shares->SetMessageSender([peer](const QString& user, const MemStream& message) {
        peer->SendMessageToUser(user, message);
    });
    peer->SetSharedFileListBuilder([shares](const QString& user) { return shares->SendSharedFileList(user); });
    connect(peer, &PeerMessenger::ReceivedSearchResults, shares, &SharedFoldersManager::onReceivedSearchResults);
    connect(peer, &PeerMessenger::SharedFilesInFolderRequested, shares,
            &SharedFoldersManager::onFilesInFoldersRequested);
    connect(dnetManager, &DNetManager::DNetSearchRequest, shares, &SharedFoldersManager::onDNetSearchRequest);
}

// Search answers carry the upload queue's state, and barring a user from the
// shares also ends his uploads.
void MainWindow::ConnectTransferQueue()
{
    TransferQueueManager* queue = transferQueue;
    sharesManager->SetUploadQueueState([queue] { return queue->HasFreeUploadSlot(); },
                                       [queue] { return queue->QueuedUploadCount(); });
    sharesManager->SetUnshareUser([queue](const QString& user) { queue->UnshareFilesFromUser(user); });
}

void MainWindow::DeclareItemTypes()
{
    DataStore& store = DataStore::Instance();
    Type& note = store.CreateType("user_note", TypeKind::Link, true);
    // A user has at most one note; one note item may serve many users.
    if (Type* user = store.FindType("user")) {
        user->Relate(note, 1, 0);
        DataSaver::Instance()->AddPersistentType("user_note");
        DataSaver::Instance()->AddPersistentRelation("user", "user_note");
    }
}

void MainWindow::WriteDefaultSettings()
{
    for (const Default& setting : kFirstDefaults)
        SetGlobalSetting(setting.key, setting.value);
    // Here: the colour settings, seeded from the application palette.
    const QString font = QApplication::font().toString();
    SetGlobalSetting("application_font", font);
    SetVolatileSetting("default_application_font", font);
    for (const Default& setting : kLaterDefaults)
        SetGlobalSetting(setting.key, setting.value);
}

void MainWindow::LoadClientData()
{
    const QString location = ClientDataLocation();
    try {
        Log(kConfigurationArea, 1, QStringLiteral("Loading configuration data from %1").arg(location));
        DataSaver::Instance()->Load(location);
        Log(kConfigurationArea, 1, QStringLiteral("Data loaded successfully."));
    } catch (const DataLoadFailure&) {
        Log(kConfigurationArea, 1, QStringLiteral("Failure to load configuration data."));
        QMessageBox::information(this, tr("Error loading configuration data"),
                                 tr("Your client configuration data could not be loaded. Starting from scratch..."),
                                 QMessageBox::Ok);
    }
}

int MainWindow::SaveIntervalMs(const QString& storedMinutes)
{
    bool ok = false;
    int minutes = storedMinutes.toInt(&ok);
    // A stored 0, a negative number or garbage would otherwise save in a
    // tight loop; a huge number would overflow the interval.
    if (!ok)
        minutes = kDefaultSaveMinutes;
    minutes = qBound(kMinSaveMinutes, minutes, kMaxSaveMinutes);
    return minutes * 60000;
}

void MainWindow::StartSaveTimer()
{
    m_saveTimer.setSingleShot(false);
    m_saveTimer.setInterval(SaveIntervalMs(GlobalSetting("save_data_every")));
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::timeToSaveData, Qt::UniqueConnection);
    m_saveTimer.start();
}

// --- client data import and export -----------------------------------------

bool MainWindow::ImportPendingClientData()
{
    QSettings settings{QString::fromLatin1(kOrganisation), QString::fromLatin1(kOrganisation)};
    const QString path = settings.value(QLatin1String(kImportKey)).toString();
    if (!settings.contains(QLatin1String(kImportKey)))
        return false;
    settings.remove(QLatin1String(kImportKey));
    settings.sync();
    // The data version is the path's last character (".mvx1").
    const QChar last = path.isEmpty() ? QChar() : path.at(path.size() - 1);
    const int version = last.isDigit() ? last.digitValue() : 0;
    if (DataSaver::Instance()->Read(path, version)) {
        SaveClientData();
        QMessageBox::information(this, tr("Data successfully imported"), tr("Client data successfully imported!"),
                                 QMessageBox::Ok);
        return true;
    }
    QMessageBox::information(this, tr("Data import failed"), tr("Client data could not be successfully imported."),
                             QMessageBox::Ok);
    return false;
}

void MainWindow::onExportClientDataClicked()
{
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Select a file to write your configuration data to"));
    if (chosen.isEmpty())
        return;
    const QString path = chosen + QStringLiteral(".mvx%1").arg(DataSaver::Instance()->DataVersion());
    if (DataSaver::Instance()->Write(path))
        QMessageBox::information(this, tr("Client data exported"),
                                 tr("Your client data was successfully written to the file you selected."),
                                 QMessageBox::Ok);
    else
        QMessageBox::information(this, tr("Client data export failed"),
                                 tr("Your client data could not be successfully written to the file you selected."),
                                 QMessageBox::Ok);
}

void MainWindow::onImportClientDataClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select a file to load your configuration data from"),
                                                      QString(), tr("Marlpine Client Data") + QStringLiteral(" (*.mvx*)"));
    if (path.isEmpty())
        return;
    QSettings settings{QString::fromLatin1(kOrganisation), QString::fromLatin1(kOrganisation)};
    settings.setValue(QLatin1String(kImportKey), path);
    QMessageBox::information(
        this, tr("Please restart your client"),
        tr("Please close and restart your Marlpine client to load configuration data from the file you selected."),
        QMessageBox::Ok);
}

// --- running ----------------------------------------------------------------

void MainWindow::timeToSaveData()
{
    SaveClientData();
}

void MainWindow::everyFiveMinutes()
{
    DataStore::Instance().CollectGarbage();
}

void MainWindow::onSaveDataEveryValueChanged(int minutes)
{
    m_saveTimer.stop();
    m_saveTimer.setInterval(SaveIntervalMs(QString::number(minutes)));
    SetGlobalSetting("save_data_every", minutes);
    m_saveTimer.start();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isMaximized())
        return;
    QMetaObject::invokeMethod(this, "processMoveEvent", Qt::QueuedConnection, Q_ARG(int, event->pos().x()),
                              Q_ARG(int, event->pos().y()));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    QMetaObject::invokeMethod(this, "processResizeEvent", Qt::QueuedConnection, Q_ARG(int, event->size().width()),
                              Q_ARG(int, event->size().height()));
}

void MainWindow::processMoveEvent(int, int)
{
    if (isMaximized())
        return;
    emit m_sizeProxy.WindowMoved(geometry().x(), geometry().y());
}

void MainWindow::processResizeEvent(int, int)
{
    if (isMaximized())
        return;
    emit m_sizeProxy.WindowResized(geometry().width(), geometry().height());
}
