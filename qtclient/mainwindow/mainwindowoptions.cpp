// The main window's options page: the controls and their settings, the
// appearance, the shared-folder list and its dialog, the share scan notices.
// Each start-up step here is called once from the client's step where it
// belongs (see mainwindow.cpp).
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/account/colorselectiondialog.h"
#include "qtclient/forms/chat/filterwordsdialog.h"
#include "qtclient/forms/options/addsharedfolderdialog.h"
#include "qtclient/forms/options/appearanceoptions.h"
#include "qtclient/forms/options/optionscontroller.h"
#include "qtclient/forms/options/sharedfilesrescanneddialog.h"
#include "qtclient/forms/options/sharedfolderlist.h"
#include "qtclient/forms/options/sharedfolderscanninginprogressdialog.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

// After the transfer queue: the page's parts exist and the shared folders
// are followed before the client data brings the stored ones.
void MainWindow::CreateOptionsPage()
{
    // The controller, the appearance options and the folder list all work on this one options
    // layout and are parented to the window.
    Ui_OptionsPage* page = &ui->options;
    m_options = new OptionsController(page, this);
    m_appearance = new AppearanceOptions(page, this);
    m_sharedFolderList = new SharedFolderList(page->sharedFoldersList, this);
    m_sharedFolderList->Initialize();

    connect(m_options, &OptionsController::showDiagnosticsChanged, this, &MainWindow::ShowDiagnostics);
    connect(m_options, &OptionsController::showAwayStatusChanged, this, &MainWindow::UpdateStatusIcon);
    connect(m_options, &OptionsController::saveIntervalChanged, this, &MainWindow::onSaveDataEveryValueChanged);
    connect(m_options, &OptionsController::exportClientDataRequested, this, &MainWindow::onExportClientDataClicked);
    connect(m_options, &OptionsController::importClientDataRequested, this, &MainWindow::onImportClientDataClicked);
    connect(m_options, &OptionsController::editExcludedExtensionsRequested, this,
            &MainWindow::onEditExcludedDownloadExtensionsClicked);
    connect(m_options, &OptionsController::chatFilterWordsRequested, this, &MainWindow::onChatFilterWordsButtonClicked);
    // Each request makes a new colour dialog; when it finishes, the client data is saved soon.
    connect(m_appearance, &AppearanceOptions::selectColorsRequested, this, [this] {
        auto* dialog = new ColorSelectionDialog(this);
        connect(dialog, &QDialog::finished, &m_client, &Client::SaveSoon);
        dialog->show();
    });
    // A change of option page goes to onOptionsTabSelectionChanged, which focuses the folder list
    // on the File Sharing page.
    connect(ui->optionsTabControl, &QTabWidget::currentChanged, this, &MainWindow::onOptionsTabSelectionChanged);

    SharedFoldersManager* shares = m_client.sharesManager();
    // The added and removed counts of a rescan go straight to the notice.
    connect(shares, &SharedFoldersManager::sharedFilesRescanned, this,
            [this](int added, int removed) { SharedFilesRescannedDialog::ShowCounts(this, added, removed); });
    connect(shares, &SharedFoldersManager::folderScanningStarted, this, [this, shares] {
        // The dialog gets the manager so it can follow the scan that just started.
        auto* dialog = new SharedFolderScanningInProgressDialog(shares, this);
        dialog->show();
    });
}

void MainWindow::DeclareAppearanceSettings()
{
    m_appearance->DeclareSettings();
}

void MainWindow::FollowOptionSettings()
{
    m_options->FollowSettings();
}

void MainWindow::ApplyStoredAppearance()
{
    m_appearance->ApplyStoredAppearance();
}

void MainWindow::FillOptionsPage()
{
    m_options->FillAndConnect();
    // A negative result leaves the tab setupUi chose, the Options page.
    const int first = OptionsController::FirstOpenMainTab(GlobalSetting("first_open_tab"));
    if (first >= 0)
        ui->tabControl->setCurrentIndex(first);
}

void MainWindow::FillStyleAndLanguage()
{
    m_appearance->FillStyleAndLanguage();
}

void MainWindow::OpenAddSharedFolderDialog()
{
    auto* dialog = new AddSharedFolderDialog(Item(), this);
    // Saves the client data soon after the dialog writes the folder's access.
    connect(dialog, &AddSharedFolderDialog::accessWritten, &m_client, &Client::SaveSoon);
    dialog->show();
}

void MainWindow::SaveOptionChanges()
{
    // Every control of the options page saves the client data soon after
    // the user changes it (its own slot writes the setting first), and so
    // do the shared-folder list and the dialogs the page opens.
    const auto save = [this] { m_client.SaveSoon(); };
    // findChildren searches recursively, so controls nested inside group boxes and inner pages are
    // reached too.
    const QList<QWidget*> controls = ui->optionsTabControl->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Buttons come first, so check boxes, radio buttons and push buttons all save on click.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::clicked, this, save);
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, save);
        else if (auto* box = qobject_cast<QComboBox*>(control)) {
            // Both a new selection and typed text in an editable box count as changes.
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, save);
            connect(box, &QComboBox::editTextChanged, this, save);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textEdited, this, save);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
            connect(text, &QPlainTextEdit::textChanged, this, save);
        else if (auto* rich = qobject_cast<QTextEdit*>(control))
            connect(rich, &QTextEdit::textChanged, this, save);
    }
    connect(m_sharedFolderList, &SharedFolderList::sharesChanged, this, save);
    // The dialog exists only if InitializeChatWindows ran before this; otherwise it is not
    // connected.
    if (m_filterWordsDialog)
        connect(m_filterWordsDialog, &QDialog::finished, this, save);
}

void MainWindow::ShowDiagnostics(bool shown)
{
    if (!m_diagnosticsForm)
        return;
    // indexOf gives -1 while the form is not a tab.
    const int index = ui->tabControl->indexOf(m_diagnosticsForm);
    if (shown) {
        // Appended after every other tab, wherever it was before.
        if (index >= 0)
            ui->tabControl->removeTab(index);
        // With the seven standard tabs it becomes tab 7, as the start-up test checks.
        ui->tabControl->addTab(m_diagnosticsForm, tr("Diagnostics"));
    } else if (index >= 0) {
        // Hiding only removes the tab; the form itself remains, so DiagnosticsForm::Instance() is
        // still set when diagnostics is off.
        ui->tabControl->removeTab(index);
    }
}

void MainWindow::onOptionsTabSelectionChanged(int index)
{
    // -1 comes when the tab control has no current page.
    if (index < 0)
        return;
    // The page is recognised by its caption rather than its index, so the order of the option
    // pages does not matter here.
    if (ui->optionsTabControl->tabText(index) == tr("File Sharing"))
        ui->options.sharedFoldersList->setFocus(Qt::OtherFocusReason);
}
