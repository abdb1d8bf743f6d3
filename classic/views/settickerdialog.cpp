/*
 * Asks for a ticker text and one of three modes, kept in m_text and m_mode once OK passes the
 * ticker manager's check. A refused text leaves the dialog open with the check's own message.
 */
#include "classic/views/settickerdialog.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/roomtickermanager.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CSetTickerDialog::CSetTickerDialog(QWidget *parent)
    : QDialog(parent), m_edit(new QLineEdit(this)), m_modes(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("setTickerDialog"));
    setWindowTitle(QStringLiteral("Set Ticker"));
    m_edit->setObjectName(QStringLiteral("tickerText"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    const std::pair<const char *, const char *> modes[] = {{"justOnce", "Use just this once"},
                                                           {"thisRoom", "Always use in this room"},
                                                           {"allRooms", "Use in all rooms by default"}};
    // Ids start at kJustOnce and rise by one in the table's order, so the buttons get 0, 1 and 2,
    // matching kJustOnce, kThisRoom and kAllRooms.
    int id = kJustOnce;
    for (const auto &mode : modes) {
        auto *button = new QRadioButton(QString::fromLatin1(mode.second), this);
        button->setObjectName(QString::fromLatin1(mode.first));
        m_modes->addButton(button, id++);
        layout->addWidget(button);
    }
    m_modes->button(kJustOnce)->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
}

void CSetTickerDialog::accept()
{
    const std::string text = ui::Wire(m_edit->text());
    // The same check picks the message shown: too long or bracketed texts are refused outright,
    // while an empty one becomes a yes/no question.
    const RoomTickerManager::TickerCheck check = RoomTickerManager::CheckTickerText(text);
    const QString message = QString::fromLatin1(RoomTickerManager::TickerCheckText(check));
    if (check == RoomTickerManager::TickerTooLong || check == RoomTickerManager::TickerHasBracket) {
        ui::MsgOk(message, this);
        return;
    }
    // Answering No to the empty-text question keeps the dialog open with nothing stored.
    if (check == RoomTickerManager::TickerEmpty && !ui::MsgYesNo(message, this))
        return;
    // The results are written only on the path that accepts the dialog; a cancelled dialog leaves
    // their defaults or earlier values.
    m_text = text;
    m_mode = m_modes->checkedId() < 0 ? kAllRooms : m_modes->checkedId();
    QDialog::accept();
}
