/*
 * Shows one user's published info in a window that deletes itself. The constructor builds the
 * widgets and starts two requests, one for the info and one for the user's interests. OnUserInfo
 * fills the description, the picture button and the queue text, and OnUserInterests fills the
 * likes and dislikes lists. The picture is decoded only when its button is pressed, from the bytes
 * kept in m_info. A right click on a like offers to add it to our own likes through
 * RecommendManager.
 */
#include "classic/views/userinfowindow.h"

#include "classic/uikit/picturewindow.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace {

QTreeWidget *InterestList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    // Headers can't be clicked, so the lists stay sorted ascending on their single column.
    list->header()->setSectionsClickable(false);
    return list;
}

// Rows ordered by their text without regard to case.
class InterestItem : public QTreeWidgetItem {
public:
    explicit InterestItem(const QString &text) : QTreeWidgetItem(QStringList{text}) {}
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // Case-insensitive, so "apple" sorts before "Banana"; a plain comparison would put
        // "Banana" first, as upper-case letters come before lower-case ones.
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
};

void AddRows(QTreeWidget *list, const RecommendManager::Items &items)
{
    // An empty list shows a single "None" row; this function only appends rows and clears none.
    if (items.empty()) {
        list->addTopLevelItem(new InterestItem(QStringLiteral("None")));
        return;
    }
    for (const std::string &item : items)
        list->addTopLevelItem(new InterestItem(ui::Ui(item)));
}

QString PermissionText(uint32_t permission)
{
    switch (permission) {
    case 0: return QStringLiteral("Unknown");
    case 1: return QStringLiteral("All");
    case 2: return QStringLiteral("Userlist only");
    case 3: return QStringLiteral("Upload allowed only");
    // Any other value gives empty text, so the queue text's last line ends at "Uploads accepted
    // from: ".
    default: return QString();
    }
}

} // namespace

CUserInfoDialog::CUserInfoDialog(const std::string &user, QWidget *parent) : QDialog(parent), m_user(user)
{
    setObjectName(QStringLiteral("CUserInfoDialog"));
    // Closing deletes the dialog; since finished is connected to close below, Escape and OK delete
    // it too.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("User Info"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Personal Description"), this), 0, 0);
    m_pictureButton = new QPushButton(QStringLiteral("See Picture"), this);
    m_pictureButton->setObjectName(QStringLiteral("pictureButton"));
    // Not an auto-default button, so Enter goes to OK rather than to See Picture.
    m_pictureButton->setAutoDefault(false);
    layout->addWidget(m_pictureButton, 0, 1, Qt::AlignRight);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionBox"));
    m_description->setReadOnly(true);
    layout->addWidget(m_description, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Queue info:"), this), 2, 0, Qt::AlignTop);
    m_queueInfo = new QPlainTextEdit(this);
    m_queueInfo->setObjectName(QStringLiteral("queueInfoBox"));
    m_queueInfo->setReadOnly(true);
    // No scroll bar, because the fixed height fits four lines: 16-pixel line spacing, a 1-pixel
    // frame and a 4-pixel margin give 16*4 + 2*(1+4) + 2 = 76 pixels.
    m_queueInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the four lines of the queue text.
    m_queueInfo->setFixedHeight(m_queueInfo->fontMetrics().lineSpacing() * 4 +
                                2 * (m_queueInfo->frameWidth() + int(m_queueInfo->document()->documentMargin())) + 2);
    layout->addWidget(m_queueInfo, 2, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    layout->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);
    m_likes = InterestList(this, "likesList");
    m_dislikes = InterestList(this, "dislikesList");
    layout->addWidget(m_likes, 0, 2, 2, 1);
    layout->addWidget(m_dislikes, 2, 2, 2, 1);
    resize(720, 460);

    m_likes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_likes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { OnContextMenu(m_likes->viewport()->mapToGlobal(point)); });
    connect(m_pictureButton, &QPushButton::clicked, this, [this] { OnSeePicture(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // OK and Cancel both end the window.
    connect(this, &QDialog::finished, this, [this] { close(); });
    OnInitDialog();
}

CUserInfoDialog::~CUserInfoDialog() = default;

void CUserInfoDialog::OnInitDialog()
{
    // The info request's id is kept. If OnUserInfo already ran during Start, an info or an error
    // text is already shown, and the waiting text below is not written over it.
    if (UserInfoManager *infos = UserInfoManager::GetInstance())
        m_requestId = infos->InfoRequests.Start(m_user, this, &CUserInfoDialog::OnUserInfo);
    // The request may have ended while it started.
    if (!m_info && m_description->toPlainText().isEmpty())
        m_description->setPlainText(QStringLiteral("Getting user info..."));
    setWindowTitle(QStringLiteral("User Info: ") + ui::Ui(m_user));
    if (RecommendManager *recommendations = RecommendManager::GetInstance()) {
        // Connected before requesting, so an answer delivered during RequestUserInterests still
        // arrives here.
        recommendations->UserInterestsReceived.Connect(this, &CUserInfoDialog::OnUserInterests, m_user);
        recommendations->RequestUserInterests(m_user);
    }
    m_likes->setHeaderLabels({QStringLiteral("Things I Like")});
    m_dislikes->setHeaderLabels({QStringLiteral("Things I Dislike")});
    m_likes->setColumnWidth(0, 245);
    m_dislikes->setColumnWidth(0, 245);
}

QString CUserInfoDialog::QueueInfoText(const UserInfo &info)
{
    // For 5 total, 2 queued, a free slot and permission 3, it gives four CRLF-separated lines
    // ending in "Upload slots available: YES" and "Uploads accepted from: Upload allowed only".
    return QStringLiteral("%1 total uploads allowed\r\n%2 queued uploads\r\nUpload slots available: %3\r\n"
                          "Uploads accepted from: %4")
        .arg(static_cast<int32_t>(info.totalUploads))
        .arg(static_cast<int32_t>(info.queuedUploads))
        .arg(info.slotAvailable ? QStringLiteral("YES") : QStringLiteral("NO"))
        .arg(PermissionText(info.uploadPermission));
}

void CUserInfoDialog::OnUserInfo(uint32_t, RCPtr<UserInfo> info)
{
    // A null info means the request failed: only the error text is shown, m_info stays empty and
    // See Picture does nothing.
    if (!info) {
        m_description->setPlainText(QStringLiteral("Error getting user info..."));
        return;
    }
    m_info = info;
    m_description->setPlainText(ui::Ui(info->description));
    m_pictureAvailable = info->hasPicture;
    if (!m_pictureAvailable)
        m_pictureButton->setText(QStringLiteral("No picture"));
    // The text control shows the line breaks of the text itself.
    QString queue = QueueInfoText(*info);
    queue.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_queueInfo->setPlainText(queue);
}

void CUserInfoDialog::OnUserInterests(const RecommendManager::Items &likes, const RecommendManager::Items &dislikes)
{
    AddRows(m_likes, likes);
    AddRows(m_dislikes, dislikes);
}

void CUserInfoDialog::OnSeePicture()
{
    if (!m_pictureAvailable || !m_info)
        return;
    // The bytes are copied out of m_info, which keeps them, so the button can be pressed again.
    const QByteArray bytes(reinterpret_cast<const char *>(m_info->picture.data()),
                           static_cast<int>(m_info->picture.size()));
    // A peer's picture: its announced size is checked before anything is
    // decoded.
    auto *window = new CPictureWindow(bytes, this);
    // An invalid window is deleted at once and never shown.
    if (!window->IsValid()) {
        delete window;
        ui::MsgOk(QStringLiteral("Could not load this user's picture, looks like it's corrupt. Sorry."), this);
        return;
    }
    window->show();
}

void CUserInfoDialog::OnContextMenu(const QPoint &screenPoint)
{
    // Points outside the likes list open no menu; inside it, itemAt needs viewport coordinates,
    // and a point on no row also opens nothing.
    const QRect listRect(m_likes->mapToGlobal(QPoint(0, 0)), m_likes->size());
    if (!listRect.contains(screenPoint))
        return;
    QTreeWidgetItem *item = m_likes->itemAt(m_likes->viewport()->mapFromGlobal(screenPoint));
    if (!item)
        return;
    // Kept for OnAddToLikes, which runs after the menu closes and adds this text to our own likes.
    m_chosenLike = ui::Wire(item->text(0));
    QMenu menu;
    menu.setObjectName(QStringLiteral("likesMenu"));
    menu.addAction(QStringLiteral("&Add to Things I Like"))->setData(ID_ADD_TO_LIKES);
    if (ui::TrackMenu(&menu, screenPoint, this) == ID_ADD_TO_LIKES)
        OnAddToLikes();
}

void CUserInfoDialog::OnAddToLikes()
{
    if (RecommendManager *recommendations = RecommendManager::GetInstance())
        recommendations->AddLike(m_chosenLike);
}
