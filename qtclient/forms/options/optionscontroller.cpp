#include "qtclient/forms/options/optionscontroller.h"

#include "qtclient/forms/options/optionsdialogs.h"
#include "qtclient/forms/options/optionslayout.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/awaymanager.h"
#include "qtclient/shell/portforwarder.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/extendedasciitranslator.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/storetypes.h"
#include "qtclient/uikit/websitehost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTextCodec>
#include <QValidator>

namespace {

// The order of each array matches its combo box's entries, so a box index is an array index and
// IndexOf maps a stored value back to one.
const char* const kFirstOpenTabValues[] = {"transfers", "rooms", "search", "users"};
const char* const kChatTimestampValues[] = {"activity_based", "per_message_short", "per_message_long", "no_timestamps"};
const char* const kNotifyValues[] = {"everyone", "user_list", "no_one"};

// Linear, case-sensitive search: "search" gives 2, but "Search" or an unknown value gives -1.
template <size_t N>
int IndexOf(const char* const (&values)[N], const QString& value)
{
    for (size_t i = 0; i < N; ++i)
        if (value == QLatin1String(values[i]))
            return int(i);
    return -1;
}

// A missing or non-numeric stored value reads as 0.
int StoredInt(const char* key)
{
    return GlobalSetting(key).toInt();
}

// Searches the page's whole child tree by object name; yields null when no widget of that type has
// the name, and callers skip those rows.
template <typename W>
W* Find(QWidget* page, const char* name)
{
    return page->findChild<W*>(QString::fromLatin1(name));
}

} // namespace

// Built once on first use and shared by FillAndConnect and ConnectCheckBoxes; each row pairs a
// widget's object name with the key it stores as "yes" or "no".
const std::vector<OptionsController::CheckSetting>& OptionsController::CheckSettings()
{
    static const std::vector<CheckSetting> settings = {
        {"uPnPCheckBox", "use_upnp"},
        {"NATPMPCheckBox", "use_natpmp"},
        {"enableListeningPortsCheckBox", "enable_listening_ports"},
        {"autoDisableListeningPortsCheckBox", "auto_disable_listening_ports"},
        {"maxUploadsPerUserCheckBox", "max_queued_uploads_per_user_enabled"},
        {"maxMBPerUserCheckBox", "max_queued_mb_per_user_enabled"},
        {"immediatelyUploadSmallFilesCheckBox", "immediately_upload_small_files_enabled"},
        {"acceptUserListUploadsCheckBox", "accept_userlist_uploads"},
        {"emptyShareWarningCheckBox", "check_for_empty_shares"},
        {"dontDownloadSingleFilesIntoSubfolders", "dont_create_subfolders_for_single_downloads"},
        {"dontSplitDownloadsCheckBox", "dont_split_downloads"},
        {"dontCreateUsernameFoldersCheckBox", "dont_create_username_folders"},
        {"maxResultsPerSearchCheckBox", "max_results_per_search_enabled"},
        {"showPrivateResultsCheckBox", "show_private_search_results"},
        {"showPrivatelySharedFilesInSharesCheckBox", "show_privately_shared_files_in_shares"},
        {"useDownloadFolderDialogCheckBox", "use_download_folder_dialog"},
        {"minimizeToTrayOnCloseCheckBox", "minimize_on_close"},
        {"useOldStyleTransfersCheckBox", "use_old_style_transfers"},
        {"useOldStyleSearchResultsCheckBox", "use_old_style_search_results"},
        {"showDownloadsAndUploadsInSameTabCheckBox", "show_downloads_and_uploads_in_same_tab"},
        {"autoExpandSharesCheckBox", "expand_new_shares"},
        {"showAwayStatusCheckBox", "show_away_status_in_application_icon"},
        {"openGroupsOnUserAddCheckBox", "open_groups_on_user_add"},
        {"showDiagnosticsCheckBox", "show_diagnostics"},
        {"showEventButtonsCheckBox", "show_event_buttons"},
        {"downloadFoldersOnDoubleClickCheckBox", "download_folders_on_double_click"},
        {"autoAwayOnIdleCheckBox", "auto_away_on_idle"},
        {"logRoomChatCheckBox", "log_room_chat"},
        {"logPrivateChatCheckBox", "log_private_chat"},
        {"userLevelLoggingCheckBox", "user_level_logging"},
    };
    return settings;
}

// Third field is the floor: queued uploads at least 10, queued MB at least 50, results per search
// at least 1000; 0 means no floor.
const std::vector<OptionsController::SpinSetting>& OptionsController::SpinSettings()
{
    static const std::vector<SpinSetting> settings = {
        {"autoDisableListeningPortsConnectionCountSpinBox", "auto_disable_listening_ports_connection_count", 0},
        {"autoDisableListeningPortsConnectionSecondsSpinBox", "auto_disable_listening_ports_connection_seconds", 0},
        {"autoDisableListeningPortsForSecondsSpinBox", "auto_disable_listening_ports_for_seconds", 0},
        {"maxUploadsPerUserSpinBox", "max_queued_uploads_per_user", 10},
        {"maxMBPerUserSpinBox", "max_queued_mb_per_user", 50},
        {"immediatelyUploadSmallFilesSpinBox", "immediately_upload_small_files_kb", 0},
        {"maxResultsPerSearchSpinBox", "max_results_per_search", 1000},
        {"saveEverySpinBox", "save_data_every", 0},
    };
    return settings;
}

QString OptionsController::FirstOpenTabValue(int index)
{
    // An index outside 0..3, such as -1 from a box with nothing selected, maps to "users".
    return QLatin1String(kFirstOpenTabValues[index >= 0 && index < 4 ? index : 3]);
}

QString OptionsController::ChatTimestampsValue(int index)
{
    // Out-of-range indexes fall back to "no_timestamps".
    return QLatin1String(kChatTimestampValues[index >= 0 && index < 4 ? index : 3]);
}

QString OptionsController::NotifyForMessagesFromValue(int index)
{
    // Out-of-range indexes fall back to "everyone", the first entry.
    return QLatin1String(kNotifyValues[index >= 0 && index < 3 ? index : 0]);
}

int OptionsController::FirstOpenMainTab(const QString& value)
{
    // The main window's Search tab comes after Chat, Users after Search.
    static const int mainTabs[] = {0, 1, 3, 4};
    const int index = IndexOf(kFirstOpenTabValues, value);
    // Example: "search" is value index 2, so mainTabs[2] gives main tab 3; an unknown value gives
    // -1.
    return index < 0 ? -1 : mainTabs[index];
}

// The window is the QObject parent, so the controller is deleted with it; the form is only pointed
// to.
OptionsController::OptionsController(Ui_OptionsPage* form, QWidget* window)
    : QObject(window), ui(form), m_window(window)
{}

// --- before the load ----------------------------------------------------------

void OptionsController::FollowSettings()
{
    DataStore& store = DataStore::Instance();
    // These types and their relation are set up before the load, so the sound rows read and
    // written by FillSounds and the sound slots can take stored data.
    uikit::EnsureType(store, "event_sound", TypeKind::Entity);
    uikit::EnsureType(store, "event_sound_file", TypeKind::Value);
    uikit::EnsureRelation(store, "event_sound", "event_sound_file", false, true);

    EventPath* obfuscated = EventPath::FromItem(Item::FromKey("global", "obfuscated_listening_port"));
    EventPath::Step(obfuscated, "global_value", MaskRelatedOnly);
    store.Subscribe(obfuscated,
                    new EventHandler<OptionsController, Item>(this, &OptionsController::OnObfuscatedPortChanged));

    // Adding an extension rebuilds the list; removal passes the removed item so it can be left out
    // while still filed. Without the type no handlers are attached.
    if (Type* excluded = store.FindType("excluded_download_extension")) {
        excluded->itemAddedHandlers.Insert(
            new EventHandler<OptionsController, Item>(this, &OptionsController::OnExcludedExtensionAdded));
        excluded->itemRemovedHandlers.Insert(
            new EventHandler<OptionsController, Item>(this, &OptionsController::RefreshExcludedExtensions));
    }

    // Entry order must match kNotifyValues: 0 everyone, 1 user list, 2 no one.
    ui->notifyForMessagesFromBox->addItems({QCoreApplication::translate("MainWindow", "Everyone"),
                                            QCoreApplication::translate("MainWindow", "User List"),
                                            QCoreApplication::translate("MainWindow", "No One")});
    // Index 0 stands for no code page; onCodePageSelected and FillAndConnect both treat index 0
    // that way. The rest are the codec names Qt knows.
    ui->codePageBox->addItem(QCoreApplication::translate("MainWindow", "[None]"));
    for (const QByteArray& codec : QTextCodec::availableCodecs())
        ui->codePageBox->addItem(QString::fromLatin1(codec));
    // Offers 100 ports spaced by 29: 2242, 2271, 2300 and so on up to 2242 + 29 × 99 = 5113.
    for (int k = 0; k < 100; ++k)
        ui->serverPortBox->addItem(QString::number(2242 + 29 * k));
    // Typed text is judged by this validator in the editTextChanged handler; only whole ports 1 to
    // 65535 count.
    ui->serverPortBox->setValidator(new QIntValidator(1, 65535, ui->serverPortBox));
    // Keeps the save interval at least 1, which also clamps stored values below 1 when
    // FillAndConnect sets the box.
    ui->saveEverySpinBox->setMinimum(1);
}

// --- after the load -----------------------------------------------------------

void OptionsController::ShowTrayAvailable(bool available)
{
    // Closing into the tray needs a tray to come back from.
    ui->minimizeToTrayOnCloseCheckBox->setEnabled(available);
    // An empty tooltip removes the note when a tray appears later.
    ui->minimizeToTrayOnCloseCheckBox->setToolTip(
        available ? QString() : QCoreApplication::translate("MainWindow", "This desktop has no system tray."));
}

void OptionsController::FillAndConnect()
{
    // The parent of the login tab is the root under which Find looks up every table row's widget.
    QWidget* page = ui->loginOptionsTab->parentWidget();
    for (const CheckSetting& setting : CheckSettings()) {
        QCheckBox* box = Find<QCheckBox>(page, setting.object);
        // Only the exact text "yes" checks a box; empty or any other value leaves it unchecked.
        if (box)
            box->setChecked(GlobalSettingIs(setting.key, "yes"));
    }
    // When an AwayManager exists, its state overrides the stored value just shown.
    if (AwayManager* away = AwayManager::Instance())
        ui->autoAwayOnIdleCheckBox->setChecked(away->IsAutoAwayOnIdle());
    ShowTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable());

    for (const SpinSetting& setting : SpinSettings()) {
        QSpinBox* spin = Find<QSpinBox>(page, setting.object);
        if (!spin)
            continue;
        // Keeps setValue from emitting valueChanged while the stored value is shown.
        QSignalBlocker block(spin);
        bool ok = false;
        // ok is false for empty or non-numeric text.
        int value = GlobalSetting(setting.key).toInt(&ok);
        if (spin == ui->saveEverySpinBox) {
            // What the save timer goes by: garbage is the default, the rest
            // kept inside the box's range.
            spin->setValue(ok ? value : 60);
            // No floor and no write-back for this box; its changes leave only through
            // saveIntervalChanged.
            continue;
        }
        if (!ok)
            value = 0;
        // A stored value below the floor is raised; 0 stays until the user
        // changes the box.
        if (setting.floor > 0 && value > 0 && value < setting.floor) {
            value = setting.floor;
            // Example: max_queued_mb_per_user stored as 20 is below the floor of 50, so the box
            // shows 50 and 50 is written back.
            SetGlobalSetting(setting.key, value);
        }
        // setValue still clamps to the box's own minimum and maximum.
        spin->setValue(value);
    }

    ui->downloadFolderEdit->setText(GlobalSetting("download_folder"));
    ui->userPictureFilenameEdit->setText(GlobalSetting("user_picture_file"));
    {
        // Without the blocker, setting the text would emit textChanged, which writes
        // user_description once connected.
        QSignalBlocker block(ui->userDescriptionEdit);
        ui->userDescriptionEdit->setPlainText(GlobalSetting("user_description"));
    }
    ui->emptyShareWarningEdit->setText(GlobalSetting("empty_share_message"));
    // Shows the start of a long message rather than its end.
    ui->emptyShareWarningEdit->setCursorPosition(0);

    const QString notify = GlobalSetting("notify_for_messages_from");
    // An unknown or empty value shows "Everyone" but is not written back.
    ui->notifyForMessagesFromBox->setCurrentIndex(notify == QLatin1String("no_one")      ? 2
                                                  : notify == QLatin1String("user_list") ? 1
                                                                                         : 0);
    const int stamps = IndexOf(kChatTimestampValues, GlobalSetting("chat_timestamps"));
    ui->chatTimestampsBox->setCurrentIndex(stamps < 0 ? 3 : stamps);
    // An unknown value is written as "no_timestamps" so the store matches the index 3 shown in the
    // box.
    if (stamps < 0)
        SetGlobalSetting("chat_timestamps", "no_timestamps");
    const int first = IndexOf(kFirstOpenTabValues, GlobalSetting("first_open_tab"));
    // An unknown first_open_tab leaves the box at the index the form gave it.
    if (first >= 0)
        ui->firstOpenTabBox->setCurrentIndex(first);

    const QString codePage = GlobalSetting("extended_ascii_codepage");
    // findText returns -1 for a codec name not in the list; that case and an empty setting both
    // select index 0, "[None]".
    const int codePageIndex = codePage.isEmpty() ? -1 : ui->codePageBox->findText(codePage, Qt::MatchExactly);
    ui->codePageBox->setCurrentIndex(codePageIndex > 0 ? codePageIndex : 0);

    ui->listeningPortEdit->setText(GlobalSetting("listening_port"));
    ShowObfuscatedPort(GlobalSetting("obfuscated_listening_port").toLongLong());
    ui->serverPortBox->setEditText(GlobalSetting("server_port"));
    EventPath* newPort = EventPath::FromItem(Item::FromKey("global", "new_listening_port"));
    EventPath::Step(newPort, "global_value", MaskRelatedOnly);
    DataStore::Instance().Subscribe(
        newPort, new EventHandler<OptionsController, Item>(this, &OptionsController::OnNewListeningPortChanged));

    // Passed a default Item as the removed argument, since nothing is being removed at this point.
    RefreshExcludedExtensions(Item());
    FillSounds();

    // Connecting last keeps the filling above from writing values back through the handlers.
    ConnectCheckBoxes();
    ConnectSpinBoxes();
    ConnectComboBoxes();
    ConnectButtons();
}

void OptionsController::ConnectCheckBoxes()
{
    QWidget* page = ui->loginOptionsTab->parentWidget();
    for (const CheckSetting& setting : CheckSettings()) {
        QCheckBox* box = Find<QCheckBox>(page, setting.object);
        if (!box)
            continue;
        const QByteArray key(setting.key);
        // clicked fires only on user action, not on setChecked, so only user changes are stored.
        // The key is a QByteArray copy held by the lambda.
        connect(box, &QCheckBox::clicked, this, [this, box, key](bool checked) {
            // With an AwayManager the auto-away choice goes to it instead of straight to the
            // setting.
            if (box == ui->autoAwayOnIdleCheckBox && AwayManager::Instance())
                AwayManager::Instance()->SetAutoAwayOnIdle(checked);
            else
                SetGlobalSetting(key, checked ? "yes" : "no");
            // Listening ports are switched at once; UPnP is only started on checking, and
            // unchecking just stores "no".
            if (box == ui->enableListeningPortsCheckBox) {
                if (PeerMessenger* peer = PeerMessenger::Instance())
                    peer->EnableListeningPorts(checked);
            } else if (box == ui->uPnPCheckBox && checked) {
                if (PortForwarder* forwarder = PortForwarder::Instance())
                    forwarder->Init();
            } else if (box == ui->showAwayStatusCheckBox) {
                emit showAwayStatusChanged();
            } else if (box == ui->showDiagnosticsCheckBox) {
                emit showDiagnosticsChanged(checked);
            }
        });
    }
}

void OptionsController::ConnectSpinBoxes()
{
    QWidget* page = ui->loginOptionsTab->parentWidget();
    for (const SpinSetting& setting : SpinSettings()) {
        QSpinBox* spin = Find<QSpinBox>(page, setting.object);
        if (!spin)
            continue;
        const QByteArray key(setting.key);
        // Unlike the fill, a user's 0 is raised here too: 0 in the uploads-per-user box becomes
        // 10.
        const int floor = setting.floor;
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, spin, key, floor](int value) {
            if (spin == ui->saveEverySpinBox) {
                // The save interval is announced only, never written as a setting.
                emit saveIntervalChanged(value);
                return;
            }
            if (value < floor) {
                // The box and the setting always agree.
                QSignalBlocker block(spin);
                // The blocker stops this setValue from running the handler again. Example: typing
                // 500 into the results box resets it to 1000 and stores 1000.
                spin->setValue(floor);
                value = floor;
            }
            SetGlobalSetting(key, value);
        });
    }
}

void OptionsController::ConnectComboBoxes()
{
    connect(ui->firstOpenTabBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [](int index) { SetGlobalSetting("first_open_tab", FirstOpenTabValue(index)); });
    connect(ui->chatTimestampsBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [](int index) { SetGlobalSetting("chat_timestamps", ChatTimestampsValue(index)); });
    connect(ui->notifyForMessagesFromBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [](int index) { SetGlobalSetting("notify_for_messages_from", NotifyForMessagesFromValue(index)); });
    connect(ui->codePageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OptionsController::onCodePageSelected);
    // A choice from the list is parsed with toInt; non-numeric text stores 0.
    connect(ui->serverPortBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onServerPortBoxSelectionChanged(ui->serverPortBox->itemText(index)); });
    // A port typed into the box counts as soon as it is a whole port, not
    // only once Return makes it an entry: the user may leave the box with
    // Tab or a click, or press "Connect" with the cursor still in it.
    connect(ui->serverPortBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // A copy, because validate takes non-const references and may change them.
        QString typed = text;
        int position = 0;
        const QValidator* validator = ui->serverPortBox->validator();
        // Without a validator every text counts; with one, a value such as 70000 is not Acceptable
        // and stores nothing.
        if (!validator || validator->validate(typed, position) == QValidator::Acceptable)
            onServerPortBoxSelectionChanged(typed);
    });
}

void OptionsController::ConnectButtons()
{
    connect(ui->checkPortsButton, &QPushButton::clicked, this, &OptionsController::onCheckPortsClicked);
    connect(ui->emptyShareWarningEdit, &QLineEdit::textEdited, this, &OptionsController::onEmptyShareWarningEditEdited);
    connect(ui->saveEmptyShareWarningMessageButton, &QPushButton::clicked, this,
            &OptionsController::onSaveEmptyShareWarningMessageButtonClicked);
    connect(ui->selectPictureButton, &QPushButton::clicked, this, &OptionsController::onSelectPictureClicked);
    connect(ui->clearPictureButton, &QPushButton::clicked, this, &OptionsController::onClearPictureClicked);
    connect(ui->userDescriptionEdit, &QPlainTextEdit::textChanged, this, &OptionsController::onUserInfoTextChanged);
    connect(ui->clearSizeSettingsButton, &QPushButton::clicked, this,
            &OptionsController::onClearSizeSettingsButtonClicked);
    connect(ui->clearSearchHistoryButton, &QPushButton::clicked, this, &OptionsController::onClearSearchHistoryClicked);
    // These buttons only emit signals; the main window does the work.
    connect(ui->editExcludedExtensionsButton, &QPushButton::clicked, this,
            &OptionsController::editExcludedExtensionsRequested);
    connect(ui->chatFilterWordsButton, &QPushButton::clicked, this, &OptionsController::chatFilterWordsRequested);
    connect(ui->exportClientDataButton, &QPushButton::clicked, this, &OptionsController::exportClientDataRequested);
    connect(ui->importClientDataButton, &QPushButton::clicked, this, &OptionsController::importClientDataRequested);
    connect(ui->importUserListButton, &QPushButton::clicked, this, &OptionsController::importUserListRequested);
    for (int row = 0; row < Ui_OptionsPage::kSoundRows; ++row) {
        // row is captured by value so each button acts on its own row.
        connect(ui->sounds[row].selectButton, &QPushButton::clicked, this, [this, row] { onSelectSoundFile(row); });
        connect(ui->sounds[row].clearButton, &QPushButton::clicked, this, [this, row] { onClearSoundFile(row); });
    }
}

// --- network --------------------------------------------------------------------

void OptionsController::ShowObfuscatedPort(qint64 port)
{
    ui->obfuscatedPortLabel->setText(
        QCoreApplication::translate("MainWindow", "Obfuscated port is %1, if you're manually forwarding").arg(port) +
        QLatin1Char('\n') + QCoreApplication::translate("MainWindow", "your ports be sure to open it as well."));
}

void OptionsController::OnObfuscatedPortChanged(const Item&)
{
    // The changed item is ignored; the label re-reads the setting.
    ShowObfuscatedPort(GlobalSetting("obfuscated_listening_port").toLongLong());
}

void OptionsController::OnNewListeningPortChanged(const Item&)
{
    const QString port = GlobalSetting("new_listening_port");
    ui->listeningPortEdit->setText(port);
    // The label shows the new port plus one, e.g. 2234 gives 2235; non-numeric text gives 0, so
    // the label shows 1.
    ShowObfuscatedPort(port.toLongLong() + 1);
}

void OptionsController::onCheckPortsClicked()
{
    // Opens one test page per port; a non-numeric stored port is tested as 0.
    for (const char* key : {"listening_port", "obfuscated_listening_port"})
        QDesktopServices::openUrl(
            WebSitePage(QStringLiteral("porttest.php"), {{QStringLiteral("port"), QString::number(StoredInt(key))}}));
}

void OptionsController::onServerPortBoxSelectionChanged(const QString& text)
{
    SetGlobalSetting("server_port", text.toInt());
}

void OptionsController::onCodePageSelected(int index)
{
    ExtendedAsciiTranslator* translator = ExtendedAsciiTranslator::Instance();
    // Index 0 ("[None]") or -1 yields an empty name, meaning no code page.
    const QByteArray name = index <= 0 ? QByteArray() : ui->codePageBox->itemText(index).toUtf8();
    // With a translator the code page goes through it; otherwise only the setting is written.
    if (translator)
        translator->SetCodePage(name);
    else
        SetGlobalSetting("extended_ascii_codepage", name);
}

// --- file sharing -------------------------------------------------------------------

void OptionsController::onEmptyShareWarningEditEdited(const QString& text)
{
    // Blank or whitespace-only text keeps Save disabled; textEdited fires only for user edits, so
    // the fill does not enable it.
    ui->saveEmptyShareWarningMessageButton->setEnabled(!text.trimmed().isEmpty());
}

void OptionsController::onSaveEmptyShareWarningMessageButtonClicked()
{
    SetGlobalSetting("empty_share_message", ui->emptyShareWarningEdit->text());
    ui->emptyShareWarningEdit->setCursorPosition(0);
    // Disabled again until the next edit, so a saved message cannot be saved twice.
    ui->saveEmptyShareWarningMessageButton->setEnabled(false);
}

void OptionsController::OnExcludedExtensionAdded(const Item&)
{
    // The added item is ignored; the whole list is rebuilt from the store.
    RefreshExcludedExtensions(Item());
}

void OptionsController::RefreshExcludedExtensions(const Item& removed)
{
    Type* type = DataStore::Instance().FindType("excluded_download_extension");
    QStringList names;
    if (type)
        for (const Item& extension : type->AllItems())
            // A removed item is still filed while its handlers run.
            if (extension != removed)
                names.append(extension.toQString());
    // Names are joined by single spaces; with no type the edit is emptied.
    ui->excludedExtensionsEdit->setText(names.join(QLatin1Char(' ')));
}

// --- user info ----------------------------------------------------------------------

void OptionsController::onSelectPictureClicked()
{
    // A cancelled dialog gives an empty path and changes nothing; separators are stored as forward
    // slashes.
    const QString path = QDir::fromNativeSeparators(OptionsDialogs::Choose(
        OptionsDialogs::Choice::OpenFile, m_window, QCoreApplication::translate("MainWindow", "Select Picture")));
    if (path.isEmpty())
        return;
    SetGlobalSetting("user_picture_file", path);
    ui->userPictureFilenameEdit->setText(path);
}

void OptionsController::onClearPictureClicked()
{
    // The setting's relation is cleared rather than set to empty text; without the type or item
    // only the edit is cleared.
    if (Type* settings = DataStore::Instance().FindType("global"))
        if (const Item picture = settings->FindItem("user_picture_file"))
            picture.ClearRelated("global_value");
    ui->userPictureFilenameEdit->clear();
}

void OptionsController::onUserInfoTextChanged()
{
    // Every keystroke writes the whole text.
    SetGlobalSetting("user_description", ui->userDescriptionEdit->toPlainText());
}

// --- general ------------------------------------------------------------------------

void OptionsController::onClearSizeSettingsButtonClicked()
{
    // Only a flag is stored; the message tells the user the reset waits for the next start.
    SetGlobalSetting("reset_size_settings", "yes");
    QMessageBox::information(
        m_window, QCoreApplication::translate("MainWindow", "Reset Size Settings"),
        QCoreApplication::translate("MainWindow", "Size settings will be reset the next time you run the client."),
        QMessageBox::Ok);
}

void OptionsController::onClearSearchHistoryClicked()
{
    // Removes every search record; without the type nothing happens.
    if (Type* records = DataStore::Instance().FindType("search_record"))
        ItemSet::RemoveItems(records->AllItems());
}

// --- notification sounds -------------------------------------------------------------

void OptionsController::FillSounds()
{
    // Each row shows the file related to its event through the event_sound_file attribute.
    for (int row = 0; row < Ui_OptionsPage::kSoundRows; ++row)
        ui->sounds[row].edit->setText(
            Item::FromKeyAttribute("event_sound", kSoundEventRows[row].event, "event_sound_file").toQString());
}

void OptionsController::onSelectSoundFile(int row)
{
    const QString path = QDir::fromNativeSeparators(OptionsDialogs::Choose(
        OptionsDialogs::Choice::OpenFile, m_window, QCoreApplication::translate("MainWindow", "Select Wave File"),
        QCoreApplication::translate("MainWindow", "Wave Files") + " (*.wav)"));
    if (path.isEmpty())
        return;
    const Item event = Item::FromKey("event_sound", kSoundEventRows[row].event);
    // Old files are cleared before the new one is related, so a second choice replaces the first
    // instead of adding to it.
    event.ClearRelated("event_sound_file");
    event.Relate(Item::FromKey("event_sound_file", path));
    ui->sounds[row].edit->setText(path);
}

void OptionsController::onClearSoundFile(int row)
{
    // Drops the event's file relation and empties the row's edit.
    Item::FromKey("event_sound", kSoundEventRows[row].event).ClearRelated("event_sound_file");
    ui->sounds[row].edit->clear();
}
