/*
 * Builds the main window and splits its set-up into hooks named for stages of the client's
 * start-up, so that each part is made once what it needs exists. SizeProxy gives the size manager
 * the window's geometry, reading and setting it through g_mainWindow, and move and resize events
 * reach it through queued calls. Shut-down applies a pending reset of size records, then stops the
 * client with m_closing set, so that a failed last save is reported without the window. Also
 * exports and imports the client data file and reports failed loads and saves.
 */
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/options/optionsdialogs.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/widgetchain.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTreeWidget>

// Set by the constructor, and SizeProxy goes through it, so the proxy works only once a MainWindow
// exists.
MainWindow* g_mainWindow = nullptr;
qint64 g_buildNumber = 0;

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

// Moves only and keeps the current size. SetSize does the reverse and keeps the position.
void MainWindow::SizeProxy::SetPosition(int x, int y)
{
    const QRect current = g_mainWindow->geometry();
    g_mainWindow->setGeometry(x, y, current.width(), current.height());
}

void MainWindow::SizeProxy::SetSize(int width, int height)
{
    const QRect current = g_mainWindow->geometry();
    g_mainWindow->setGeometry(current.x(), current.y(), width, height);
}

// --- construction and teardown --------------------------------------------

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow)
{
    g_mainWindow = this;
    ui->setupUi(this);
    m_searchForm = ui->searchForm;
    m_roomsForm = ui->roomsForm;
    m_chatsForm = ui->chatsForm;
    m_userListForm = ui->userListForm;
    SetApplicationIcon(QStringLiteral(":/icons/offline_icon"));
    g_buildNumber = 20181116;
}

MainWindow::~MainWindow()
{
    // A reset of the size records chosen on the options page takes effect now,
    // so that the next start finds none.
    if (m_client.IsInitialized() && GlobalSettingIs("reset_size_settings", "yes")) {
        if (SizeManager* sizes = SizeManager::Instance())
            sizes->ResetSizeSettings();
        if (Type* settings = DataStore::Instance().FindType("global"))
            settings->FindItem("reset_size_settings").Remove();
    }
    // Set before Shutdown, so that a save failing during it takes the parentless path in
    // ClientDataSaveFailed.
    m_closing = true;
    m_client.Shutdown();
    delete ui;
    ui = nullptr;
    // The size records were reset above while the manager still existed, and the manager is
    // deleted only after the window's widgets.
    delete SizeManager::Instance();
    // The diagnostics window goes with the window's widgets when it is one of
    // its tabs; otherwise it has no parent and is deleted here.
    if (m_diagnosticsForm && !m_diagnosticsForm->parent())
        delete m_diagnosticsForm;
    m_diagnosticsForm = nullptr;
}

// --- start-up -------------------------------------------------------------

void MainWindow::Initialize()
{
    // The build number splits into three parts: ten-thousands and up, then hundreds, then units.
    // For example, 10203 would read 1.2.3.
    setWindowTitle(QStringLiteral("MarlpineQt %1.%2.%3")
                       .arg(g_buildNumber / 10000)
                       .arg((g_buildNumber % 10000) / 100)
                       .arg(g_buildNumber % 100));
    m_client.Start();
}

void MainWindow::ServerCreated()
{
    ConnectServerStatus();
    // The tool bar's set-up is the away manager's first use, so that it
    // follows idleness and Connected before the client data file is read.
    CreateToolBars();
}

void MainWindow::SharesCreated()
{
    CreateTray();
}

void MainWindow::ChatTypesDeclared()
{
    // The size manager is made here. SaveTimerStarted uses SizeManager::Instance() and needs this
    // to have run first.
    new SizeManager();
    m_diagnosticsForm = new DiagnosticsForm();
    m_diagnosticsForm->Initialize();
    // Its tool-bar actions: the dump of the store and the store browsers.
    ActionSetToolBar* toolBar = ui->mainToolBar;
    for (const DiagnosticsForm::ToolBarAction& action : DiagnosticsForm::ToolBarActions())
        toolBar->AddAction(QStringLiteral("diagnostics"), action.id, action.caption, action.icon, false);
    toolBar->AttachActionSet(m_diagnosticsForm, QStringLiteral("diagnostics"));
    connect(toolBar, &ActionSetToolBar::actionTriggered, m_diagnosticsForm, &DiagnosticsForm::onActionTriggered);
    // Item logs are allowed for users only if the user type is already declared at this point.
    if (DataStore::Instance().FindType("user"))
        m_diagnosticsForm->AllowItemLogs(QStringLiteral("user"));
    CreateChatWindows();
}

void MainWindow::TransferQueueCreated()
{
    InitializeSearchForm();
    CreateEventToolBar();
    FollowUsername();
    ConnectServerNotices();
    InitializeTransfersForm();
    InitializeSharesForm();
    CreateOptionsPage();
    // The window offers no context menu of its own (the tool bars' menu of
    // which to show would otherwise appear).
    setContextMenuPolicy(Qt::NoContextMenu);
}

void MainWindow::WriteAppearanceDefaults()
{
    // The font the application starts with becomes both the stored setting and
    // default_application_font.
    const QString font = QApplication::font().toString();
    SetGlobalSetting("application_font", font);
    SetVolatileSetting("default_application_font", font);
    DeclareAppearanceSettings();
}

void MainWindow::DefaultsWritten()
{
    FollowOptionSettings();
}

void MainWindow::CodePageTranslatorCreated()
{
    CreateUserWindows();
}

void MainWindow::ClientDataLoaded()
{
    if (GlobalSettingIs("show_diagnostics", "yes"))
        ui->tabControl->addTab(m_diagnosticsForm, tr("Diagnostics"));
    InitializeChatWindows();
    ApplyStoredAppearance();
}

void MainWindow::DataVersionWritten()
{
    FillOptionsPage();
}

void MainWindow::PeriodicWorkConnected()
{
    ConnectTrayActivation();
    activateWindow();
}

void MainWindow::SharesRescanStarted()
{
    // The Login page's field and the File Sharing page's list take the focus
    // when their page is shown, so the page's commands are on the tool bar.
    SetFocusPriority(ui->usernameEdit, 1);
    SetFocusPriority(ui->options.sharedFoldersList, 1);
    RegisterChatActions();
    StartUpdateCheck();
    connect(m_client.server(), &Server::AdminMessage, this, &MainWindow::onAdminMessage);
    // The first-run log-in may set the account before the auto-connect.
    ShowFirstRunLogIn();
}

void MainWindow::Initialized()
{
    CreateSupportPrompt();
    FillStyleAndLanguage();
    AddMessageList();
    ConnectUserMenus();
}

void MainWindow::SaveTimerStarted()
{
    // Relies on the SizeManager made in ChatTypesDeclared. The window's records are kept under
    // main_window.
    SizeManager::Instance()->ManageWindow(QStringLiteral("main_window"), &m_sizeProxy);
    SaveOptionChanges();
}

void MainWindow::ClientDataImported(bool succeeded)
{
    if (succeeded) {
        QMessageBox::information(this, tr("Data successfully imported"), tr("Client data successfully imported!"),
                                 QMessageBox::Ok);
    } else {
        QMessageBox::information(this, tr("Data import failed"), tr("Client data could not be successfully imported."),
                                 QMessageBox::Ok);
    }
}

void MainWindow::ClientDataLoadFailed(bool olderCopyLoaded)
{
    // Without an older copy, the client starts with no data. With one, the message names the
    // folder of the first unreadable copy.
    if (!olderCopyLoaded) {
        QMessageBox::information(this, tr("Error loading configuration data"),
                                 tr("Your client configuration data could not be loaded. Starting from scratch..."),
                                 QMessageBox::Ok);
        return;
    }
    const QStringList unreadable = DataSaver::Instance()->UnreadableCopies();
    // With no unreadable copy listed, the folder is empty and the message shows nothing in place
    // of %1.
    const QString folder = unreadable.isEmpty() ? QString() : QFileInfo(unreadable.first()).absolutePath();
    QMessageBox::information(this, tr("Error loading configuration data"),
                             tr("The newest copy of your client configuration data could not be read, so an older "
                                "copy was loaded. The unreadable copy is kept in %1.")
                                 .arg(folder),
                             QMessageBox::Ok);
}

void MainWindow::ClientDataSaveFailed(const QString& folder)
{
    const QString title = tr("Error saving configuration data");
    const QString text = tr("Your client configuration data could not be saved in %1. What changed since the last "
                            "successful save is lost if the client ends before a save succeeds.")
                             .arg(folder);
    // The final save of the shut-down: the window is going, so the notice
    // waits for the user on its own.
    if (m_closing) {
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
        return;
    }
    // Every later failure of the periodic save is told by the box already
    // open.
    if (m_saveFailedBox)
        return;
    // Parented to the window, not modal and deleted on close, so the window stays usable while the
    // notice shows.
    m_saveFailedBox = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    m_saveFailedBox->setObjectName(QStringLiteral("saveFailedBox"));
    m_saveFailedBox->setAttribute(Qt::WA_DeleteOnClose);
    m_saveFailedBox->setModal(false);
    m_saveFailedBox->show();
}

void MainWindow::TransfersStopped()
{
    m_trayIcon.hide();
}

// --- client data import and export -----------------------------------------

void MainWindow::onExportClientDataClicked()
{
    const QString chosen = OptionsDialogs::Choose(OptionsDialogs::Choice::SaveFile, this,
                                                  tr("Select a file to write your configuration data to"));
    // A cancelled choice gives an empty name and ends here without writing.
    if (chosen.isEmpty())
        return;
    // The data version is appended to the chosen name. For example, version 3 turns backup into
    // backup.mvx3, and the import reads the version back from the last character.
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
    const QString path = OptionsDialogs::Choose(OptionsDialogs::Choice::OpenFile, this,
                                                tr("Select a file to load your configuration data from"),
                                                tr("Marlpine Client Data") + QStringLiteral(" (*.mvx*)"));
    if (path.isEmpty())
        return;
    // Checked now, so that a damaged file or one of another version is
    // refused while the user is still here; the data in use stays.
    const QChar last = path.at(path.size() - 1);
    // Only the last character counts: backup.mvx3 gives 3, and a name that does not end in a digit
    // gives 0, which passes the version check and is left to IsReadable.
    const int version = last.isDigit() ? last.digitValue() : 0;
    // For example, with DataVersion 2, a file ending in 3 is refused here, while one ending in 1
    // or 2 goes on to the readability check.
    if (version > DataSaver::Instance()->DataVersion()) {
        QMessageBox::information(this, tr("Data import refused"),
                                 tr("The file you selected was written by another version of the client and cannot "
                                    "be imported. Your current client data stays in use."),
                                 QMessageBox::Ok);
        return;
    }
    if (!DataSaver::Instance()->IsReadable(path, version)) {
        QMessageBox::information(this, tr("Data import refused"),
                                 tr("The file you selected is damaged or is not client configuration data, and "
                                    "cannot be imported. Your current client data stays in use."),
                                 QMessageBox::Ok);
        return;
    }
    // The file is not read into the store now, which is why the message asks for a restart.
    Client::SetPendingImport(path);
    QMessageBox::information(
        this, tr("Please restart your client"),
        tr("Please close and restart your Marlpine client to load configuration data from the file you selected."),
        QMessageBox::Ok);
}

// --- running ----------------------------------------------------------------

void MainWindow::onSaveDataEveryValueChanged(int minutes)
{
    m_client.onSaveDataEveryValueChanged(minutes);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Moves while maximized are not passed on, so the size manager keeps the normal position.
    if (isMaximized())
        return;
    // Queued, so the geometry is read after the event is handled. processMoveEvent reads
    // geometry() itself and ignores the values passed.
    QMetaObject::invokeMethod(this, "processMoveEvent", Qt::QueuedConnection, Q_ARG(int, event->pos().x()),
                              Q_ARG(int, event->pos().y()));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Resizes are queued even while maximized, and processResizeEvent drops them then.
    QMetaObject::invokeMethod(this, "processResizeEvent", Qt::QueuedConnection, Q_ARG(int, event->size().width()),
                              Q_ARG(int, event->size().height()));
}

void MainWindow::processMoveEvent(int, int)
{
    // Checked again, as the window may have been maximized between the event and this queued call.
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
