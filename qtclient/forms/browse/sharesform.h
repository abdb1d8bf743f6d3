// SharesForm: the "Browse" page: one tab per browsed user's share, and the
// one way the client opens another user's share (user menu, search results,
// re-browse). It turns every shared-file list the peer layer delivers into
// the browsed-share model and hands it to that user's open view, if any.
#pragma once

#include "qtclient/forms/browse/browsedshare.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/fileinfomap.h"
#include "qtclient/store/item.h"

#include <QWidget>

#include <vector>

class PeerMessenger;
class QVBoxLayout;
class ShareForm;
class TabWidget;
class TransferQueueManager;

class SharesForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    explicit SharesForm(QWidget* parent = nullptr);
    ~SharesForm() override;

    // The one form (null before it exists).
    static SharesForm* Instance();

    // Once, after the peer layer, the tool bar and the transfer queue exist.
    void Initialize(PeerMessenger* messenger, TransferQueueManager* queue);

    // The user's view, opened (with a request for the list) when there is none.
    ShareForm* ShareFormForUser(const QString& user);
    // Closes the user's view and opens a new one with a new request.
    ShareForm* RebrowseUser(const QString& user);
    // The user's view showing a share list asked for now: a new view when
    // one is open (a view shows only the answer to its own request), else
    // the first one.
    ShareForm* ShareFormWithFreshList(const QString& user);
    // The user's open view, or null.
    ShareForm* FindShareForm(const QString& user) const;
    // The upload picker for the user (the user menu's "Upload files to
    // user"): the user's open one brought forward, else a new tab showing
    // the own shared folders that user may see.
    UploadForm* UploadToUser(const QString& user);
    // The own shared folders the user may see, as the upload picker shows
    // them (their files stay in the share index).
    static std::vector<UploadFolder> UploadFolders(const QString& user);
    TabWidget* tabControl() const { return m_tabs; }

public slots:
    // ShareFormForUser, for the commands that name a user.
    void BrowseUser(QString user) { ShareFormForUser(user); }
    void OnTabCloseRequested(int i_tabIndex);
    void onUserShare(QString i_user, FileInfoMapPtr ip_share, FileInfoMapPtr ip_privateShare,
                     const AttributeTranslationTable& i_translationTable);

private:
    ShareForm* OpenShareForm(const QString& user);

    QVBoxLayout* m_layout = nullptr;
    TabWidget* m_tabs = nullptr;
    PeerMessenger* m_messenger = nullptr;
    TransferQueueManager* m_queue = nullptr;
};
