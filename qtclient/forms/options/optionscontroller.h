// OptionsController: binds the controls of the options page to their
// settings in the item store. Every control writes its setting the moment the
// user changes it (there is no OK or Apply); the page is filled from the
// settings once the client data is loaded. What reaches beyond the page (the
// diagnostics tab, the status icon, the save timer, the client data export)
// is announced by signals that the main window connects.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QObject>
#include <QString>

#include <vector>

class QWidget;
class Ui_OptionsPage;

class OptionsController : public QObject, public DataHandler {
    Q_OBJECT
public:
    // A check box and the yes/no setting it writes.
    struct CheckSetting {
        const char* object;
        const char* key;
    };
    // A spin box, its setting and the least value it stores (0: none).
    struct SpinSetting {
        const char* object;
        const char* key;
        int floor;
    };
    static const std::vector<CheckSetting>& CheckSettings();
    static const std::vector<SpinSetting>& SpinSettings();

    // The page's widgets (not owned) and the window its dialogs belong to.
    OptionsController(Ui_OptionsPage* ui, QWidget* window);

    // Before the client data is loaded: follows the listening-port settings
    // and fills the boxes whose entries do not come from the data.
    void FollowSettings();
    // After the load: every control shows its setting, then writes it.
    void FillAndConnect();
    // Whether "Minimize to tray on close" can be chosen: a desktop panel
    // started after the program brings its tray later.
    void ShowTrayAvailable(bool available);

    // The value the index of an enumeration box stands for.
    static QString FirstOpenTabValue(int index);
    static QString ChatTimestampsValue(int index);
    static QString NotifyForMessagesFromValue(int index);
    // The main window's tab index the stored first_open_tab opens, or -1.
    static int FirstOpenMainTab(const QString& value);

signals:
    void showDiagnosticsChanged(bool shown);
    void showAwayStatusChanged();
    void saveIntervalChanged(int minutes);
    void exportClientDataRequested();
    void importClientDataRequested();
    void editExcludedExtensionsRequested();
    void chatFilterWordsRequested();
    void importUserListRequested();

public slots:
    void onCheckPortsClicked();
    void onServerPortBoxSelectionChanged(const QString& text);
    void onCodePageSelected(int index);
    void onEmptyShareWarningEditEdited(const QString& text);
    void onSaveEmptyShareWarningMessageButtonClicked();
    void onSelectPictureClicked();
    void onClearPictureClicked();
    void onUserInfoTextChanged();
    void onClearSizeSettingsButtonClicked();
    void onClearSearchHistoryClicked();
    void onSelectSoundFile(int row);
    void onClearSoundFile(int row);

private:
    void OnObfuscatedPortChanged(const Item& changed);
    void OnNewListeningPortChanged(const Item& changed);
    void OnExcludedExtensionAdded(const Item& added);
    // The names of every excluded extension but the one being removed.
    void RefreshExcludedExtensions(const Item& removed);
    void ShowObfuscatedPort(qint64 port);
    void ConnectCheckBoxes();
    void ConnectSpinBoxes();
    void ConnectComboBoxes();
    void ConnectButtons();
    void FillSounds();

    Ui_OptionsPage* ui;
    QWidget* m_window;
};
