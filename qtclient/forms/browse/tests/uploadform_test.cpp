// The upload picker on the own share, read from the share index: what it
// lists for a user, what it sends, its filter, and that it keeps nothing of
// the share in the store.
#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/forms/browse/uploadform.h"
#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/tests/sharestestsupport.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/tabwidget.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

using namespace sharestest;

namespace {

// The upload queue's messages; only the notices of pushed files are kept,
// as "user|path".
class NoticeRecorder : public TransferQueueManager::UploadOutput {
public:
    explicit NoticeRecorder(QStringList* notices) : m_notices(notices) {}
    quint32 SendTransferRequest(const QString&, const QString&, qint64) override { return ++m_token; }
    void OpenFileConnection(const QString&) override {}
    void SendUploadDenied(const QString&, const QString&, const QString&) override {}
    void SendUploadPlaceInLine(const QString&, const QString&, quint32) override {}
    void SendUploadNotice(const QString& user, const QString& file, qint64) override
    {
        m_notices->append(user + QLatin1Char('|') + file);
    }
    void SendGetSharedFileList(const QString&) override {}
    void SendMessageToUser(const QString&, const MemStream&) override {}
    void TrackUser(const QString&) override {}
    void SendMessageUser(const QString&, const QString&) override {}

private:
    QStringList* m_notices;
    quint32 m_token = 0;
};

// /home/me/Music, shared with everyone: a.mp3 and Rock (r1, r2);
// /home/me/Private, shared with the user list (p.mp3); /home/me/Docs, shared
// with everyone (d.txt). "/home/me" is "@@aaaaa" to other users.
class UploadFormTest : public SharesFixture {
protected:
    void SetUp() override
    {
        SharesFixture::SetUp();
        m_queue = std::make_unique<TransferQueueManager>();
        m_queue->SetUploadOutput(std::make_unique<NoticeRecorder>(&notices));
        shares = std::make_unique<SharesForm>();
        shares->Initialize(nullptr, m_queue.get());
        Code("/home/me", "@@aaaaa");
        const Item music = Root("/home/me/Music");
        Flag(music, "shared_public");
        m_music = Folder("/home/me/Music", music);
        File(m_music, "a.mp3", 1024);
        m_rock = Folder("/home/me/Music/Rock", music);
        File(m_rock, "r1.mp3", 0);
        File(m_rock, "r2.mp3", 5);
        const Item listed = Root("/home/me/Private");
        Flag(listed, "shared_userlist");
        File(Folder("/home/me/Private", listed), "p.mp3", 7);
        const Item docs = Root("/home/me/Docs");
        Flag(docs, "shared_public");
        File(Folder("/home/me/Docs", docs), "d.txt", 3);
    }
    void TearDown() override
    {
        shares.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_queue.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SharesFixture::TearDown();
    }

    static QStringList Listed(UploadForm& picker)
    {
        QStringList names;
        for (int i = 0; i < picker.fileList()->topLevelItemCount(); ++i)
            names << picker.fileList()->topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
    // The visible folder rows, each as its path of row texts.
    static QStringList Shown(UploadForm& picker)
    {
        QStringList names;
        QTreeWidgetItemIterator it(picker.folderTree());
        for (; *it; ++it) {
            bool shown = true;
            QStringList path;
            for (QTreeWidgetItem* row = *it; row; row = row->parent()) {
                shown = shown && !row->isHidden();
                path.prepend(row->text(0));
            }
            if (shown)
                names << path.join('/');
        }
        return names;
    }
    static QTreeWidgetItem* Row(UploadForm& picker, const QString& path)
    {
        QTreeWidgetItemIterator it(picker.folderTree());
        for (; *it; ++it) {
            QStringList names;
            for (QTreeWidgetItem* row = *it; row; row = row->parent())
                names.prepend(row->text(0));
            if (names.join('/') == path)
                return *it;
        }
        return nullptr;
    }
    // Items of every type of the store, by type.
    static std::map<QByteArray, int> Counts()
    {
        std::map<QByteArray, int> counts;
        const QMap<QByteArray, Type*> types = DataStore::Instance().GetTypes();
        for (auto type = types.cbegin(); type != types.cend(); ++type)
            counts[type.key()] = type.value()->ItemCount();
        return counts;
    }
    // "type: before -> now" for each type whose count changed since.
    static QStringList ChangedSince(const std::map<QByteArray, int>& before)
    {
        QStringList changed;
        for (const auto& now : Counts()) {
            const auto was = before.find(now.first);
            const int count = was == before.end() ? 0 : was->second;
            if (count != now.second)
                changed << QStringLiteral("%1: %2 -> %3").arg(QString(now.first)).arg(count).arg(now.second);
        }
        return changed;
    }
    QStringList TakeNotices()
    {
        QStringList taken = notices;
        notices.clear();
        taken.sort();
        return taken;
    }

    std::unique_ptr<TransferQueueManager> m_queue;
    std::unique_ptr<SharesForm> shares;
    QStringList notices;
    Item m_music, m_rock;
};

TEST_F(UploadFormTest, PicksFilesAndWholeFoldersForTheTargetUser)
{
    UploadForm picker("ann", m_queue.get());
    EXPECT_TRUE(picker.folderTree()->isHidden());
    picker.ShowShare(SharesForm::UploadFolders("ann"));
    EXPECT_FALSE(picker.folderTree()->isHidden());
    // Byte order of the paths; the user-list folder is not ann's to see.
    EXPECT_EQ(Shown(picker), (QStringList{"Docs", "Music", "Music/Rock"}));
    EXPECT_EQ(picker.DeepestLevel(), 1);

    QTreeWidgetItem* musicRow = Row(picker, "Music");
    ASSERT_NE(musicRow, nullptr);
    picker.folderTree()->setCurrentItem(musicRow);
    ASSERT_EQ(picker.fileList()->topLevelItemCount(), 1);
    QTreeWidgetItem* fileRow = picker.fileList()->topLevelItem(0);
    EXPECT_EQ(fileRow->text(0), QStringLiteral("a.mp3"));
    EXPECT_EQ(fileRow->text(1), QStringLiteral("1,024"));
    EXPECT_EQ(picker.FullPathOf(fileRow), QStringLiteral("@@aaaaa\\Music\\a.mp3"));
    picker.OnFileDoubleClicked(fileRow, 0);
    EXPECT_EQ(TakeNotices(), QStringList{"ann|@@aaaaa\\Music\\a.mp3"});
    EXPECT_FALSE(fileRow->icon(0).isNull());

    // A filter that hides the folder's files does not keep them back.
    picker.filterEdit()->setText("zzz");
    EXPECT_EQ(picker.fileList()->topLevelItemCount(), 0);
    picker.OnFolderDoubleClicked(musicRow, 0);
    EXPECT_EQ(TakeNotices(), (QStringList{"ann|@@aaaaa\\Music\\Rock\\r1.mp3", "ann|@@aaaaa\\Music\\Rock\\r2.mp3",
                                          "ann|@@aaaaa\\Music\\a.mp3"}));

    picker.OnActionBarTriggered(&picker, "expand_level");
    EXPECT_EQ(picker.ExpandLevel(), 1);
    picker.OnActionBarTriggered(&picker, "expand_level");
    EXPECT_EQ(picker.ExpandLevel(), 1);
    picker.OnActionBarTriggered(&picker, "collapse_all");
    EXPECT_EQ(picker.ExpandLevel(), 0);
}

TEST_F(UploadFormTest, AMemberSeesTheUserListFolderToo)
{
    Member("carl");
    UploadForm picker("carl", m_queue.get());
    picker.ShowShare(SharesForm::UploadFolders("carl"));
    EXPECT_EQ(Shown(picker), (QStringList{"Docs", "Music", "Music/Rock", "Private"}));
    picker.OnFolderDoubleClicked(Row(picker, "Private"), 0);
    EXPECT_EQ(TakeNotices(), QStringList{"carl|@@aaaaa\\Private\\p.mp3"});
}

// A root shared with the user list inside the public one narrows nothing:
// its folders lie in the public root too and are offered to everyone.
TEST_F(UploadFormTest, AFolderInsideAPublicRootIsOfferedToEveryone)
{
    Flag(Root("/home/me/Music/Inner"), "shared_userlist");
    // As the start-up listing leaves it: reached under the outer root.
    File(Folder("/home/me/Music/Inner", m_music.Get("shared_folder")), "i.mp3", 1);
    UploadForm picker("ann", m_queue.get());
    picker.ShowShare(SharesForm::UploadFolders("ann"));
    EXPECT_EQ(Shown(picker), (QStringList{"Docs", "Music", "Music/Inner", "Music/Rock"}));
    picker.OnFolderDoubleClicked(Row(picker, "Music/Inner"), 0);
    EXPECT_EQ(TakeNotices(), QStringList{"ann|@@aaaaa\\Music\\Inner\\i.mp3"});
}

TEST_F(UploadFormTest, TheFilterSpeaksTheResultFilterLanguage)
{
    const Item live = Folder("/home/me/Music/Live", m_music.Get("shared_folder"));
    File(m_music, "low.mp3", 3000000, {{"bitrate", "128"}, {"bitrate_mode", "cbr"}});
    File(m_music, "high.mp3", 9000000, {{"bitrate", "320"}, {"bitrate_mode", "cbr"}});
    File(m_music, "loose.mp3", 8000000, {{"bitrate", "256"}, {"bitrate_mode", "vbr"}});
    File(live, "one.mp3", 1, {{"bitrate", "320"}, {"bitrate_mode", "cbr"}});
    File(live, "two.mp3", 1, {{"bitrate", "320"}, {"bitrate_mode", "cbr"}});
    UploadForm picker("ann", m_queue.get());
    picker.ShowShare(SharesForm::UploadFolders("ann"));
    QTreeWidgetItem* musicRow = Row(picker, "Music");
    picker.folderTree()->setCurrentItem(musicRow);

    const struct {
        const char* filter;
        QStringList listed; // files of Music
        QStringList shown;  // visible folders
    } cases[] = {
        {"", {"a.mp3", "high.mp3", "loose.mp3", "low.mp3"}, {"Docs", "Music", "Music/Live", "Music/Rock"}},
        {"mbr:256", {"high.mp3", "loose.mp3"}, {"Music", "Music/Live"}},
        {"minbitrate:300 iscbr", {"high.mp3"}, {"Music", "Music/Live"}},
        {"isvbr", {"loose.mp3"}, {"Music"}},
        {"mfs:8", {"high.mp3", "loose.mp3"}, {"Music"}},
        // Two passing files of its own are not three.
        {"mfif:3 one", {}, {}},
        {"mfif:2", {"a.mp3", "high.mp3", "loose.mp3", "low.mp3"}, {"Music", "Music/Live", "Music/Rock"}},
        {"music -low", {"a.mp3", "high.mp3", "loose.mp3"}, {"Music", "Music/Live", "Music/Rock"}},
        {"-music", {}, {"Docs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        picker.filterEdit()->setText(QString::fromLatin1(c.filter));
        EXPECT_EQ(Shown(picker), c.shown);
        if (!musicRow->isHidden())
            EXPECT_EQ(Listed(picker), c.listed);
        else
            EXPECT_TRUE(Listed(picker).isEmpty());
    }
    // Its help is the one filter help of every window.
    picker.OnFilterHelpClicked();
    ASSERT_NE(FilterHelpDialog::Instance(), nullptr);
    EXPECT_EQ(FilterHelpDialog::Instance()->parent(), &picker);
}

// The picker reads the files from the share index when it needs them: a
// file gone from the share since it opened is neither listed nor sent.
TEST_F(UploadFormTest, FilesAreReadFromTheShareAsItIsNow)
{
    UploadForm picker("ann", m_queue.get());
    picker.ShowShare(SharesForm::UploadFolders("ann"));
    File(m_rock, "r3.mp3", 9);
    ItemSet::RemoveItems(ItemSet::HavingValue(m_rock.Related("shared_file"), "shared_file_name", "r1.mp3"));
    picker.folderTree()->setCurrentItem(Row(picker, "Music/Rock"));
    EXPECT_EQ(Listed(picker), (QStringList{"r2.mp3", "r3.mp3"}));
    m_rock.Remove(); // the folder is no longer shared
    picker.folderTree()->setCurrentItem(Row(picker, "Music"));
    picker.folderTree()->setCurrentItem(Row(picker, "Music/Rock"));
    EXPECT_TRUE(Listed(picker).isEmpty());
    picker.OnFolderDoubleClicked(Row(picker, "Music"), 0);
    EXPECT_EQ(TakeNotices(), QStringList{"ann|@@aaaaa\\Music\\a.mp3"});
}

// Opening copies nothing of the share into the store (the picker's tab item
// alone is made), and closing leaves the store as it found it.
TEST_F(UploadFormTest, OpeningAndClosingThePickerLeaveTheStoreAsItWas)
{
    m_store["user"]["ann"];
    const std::map<QByteArray, int> before = Counts();
    UploadForm* picker = shares->UploadToUser("ann");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(shares->tabControl()->tabText(shares->tabControl()->currentIndex()), "Upload to ann");
    picker->folderTree()->setCurrentItem(Row(*picker, "Music/Rock"));
    EXPECT_EQ(Listed(*picker), (QStringList{"r1.mp3", "r2.mp3"}));
    EXPECT_EQ(ChangedSince(before), QStringList{"upload_share_tab: 0 -> 1"});

    shares->OnTabCloseRequested(shares->tabControl()->indexOf(picker));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shares->tabControl()->count(), 0);
    EXPECT_EQ(ChangedSince(before), QStringList());
}

} // namespace
