/*
 * Asks what to do with a download whose file already exists, and picks resume by itself after
 * kSeconds. The constructor takes the start time, and showEvent starts the one-second timer. Each
 * tick recomputes the elapsed seconds from the clock instead of counting ticks, so late ticks do
 * not stretch the countdown. Every button and the timeout go through Choose, which records the
 * choice, stops the timer and accepts. m_choice stays kAbort unless Choose runs.
 */
#include "classic/views/fileexistsdialog.h"

#include "classic/platform/tick.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<uint32_t()> &Clock()
{
    // A function-local static is built on first use, so SetClock works before any dialog exists.
    // While it is empty, Now falls back to the platform tick count.
    static std::function<uint32_t()> clock;
    return clock;
}

uint32_t Now()
{
    return Clock() ? Clock()() : plat::TickCount();
}
} // namespace

void CFileExistsDialog::SetClock(std::function<uint32_t()> clock)
{
    Clock() = std::move(clock);
}

CFileExistsDialog::CFileExistsDialog(QWidget *parent) : QDialog(parent), m_countdown(new QLineEdit(this))
{
    setObjectName(QStringLiteral("fileExistsDialog"));
    setWindowTitle(QStringLiteral("Downloaded file already exists..."));
    auto *text = new QLabel(QStringLiteral("The file you're trying to download already exists in your download "
                                           "directory. Would you like to resume the download, overwrite the existing "
                                           "file or abort the transfer?"),
                            this);
    text->setWordWrap(true);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    m_countdown->setReadOnly(true);
    m_countdown->setFixedWidth(40);
    m_countdown->setText(QString::number(kSeconds));
    auto *count = new QHBoxLayout;
    count->addStretch();
    count->addWidget(new QLabel(QStringLiteral("Auto-resuming in"), this));
    count->addWidget(m_countdown);
    count->addWidget(new QLabel(QStringLiteral("seconds"), this));
    count->addStretch();
    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name;
        const char *text;
        int choice;
    } kButtons[] = {{"resume", "&Resume", kResume},
                    {"alwaysResume", "Al&ways resume", kAlwaysResume},
                    {"overwrite", "&Overwrite", kOverwrite},
                    {"abort", "Abort", kAbort}};
    for (const auto &b : kButtons) {
        auto *button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // The choice is copied into a local so the lambda captures the int by value. The array is
        // local to the constructor, and a reference to its element would not outlive it.
        const int choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { Choose(choice); });
        buttons->addWidget(button);
        // As the default button, Resume is also what Enter picks, which matches the timeout.
        if (choice == kResume)
            button->setDefault(true);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(count);
    layout->addLayout(buttons);
    resize(460, 170);

    // The countdown starts at construction, not at show, so any time before showing counts toward
    // the 15 seconds.
    m_start = Now();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
}

void CFileExistsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_timer.start();
}

void CFileExistsDialog::Choose(int choice)
{
    m_choice = choice;
    m_timer.stop();
    accept();
}

void CFileExistsDialog::OnTick()
{
    // Unsigned subtraction stays correct across a tick-count wrap. With a start of 4294966296 and
    // a now of 1000, the difference is 2000 ms, which is 2 seconds.
    const uint32_t elapsed = (Now() - m_start) / 1000;
    // For example, an elapsed time of 15 seconds or more resumes the download at once.
    if (elapsed >= static_cast<uint32_t>(kSeconds)) {
        Choose(kResume);
        return;
    }
    // For example, 4 elapsed seconds shows "11".
    const QString left = QString::number(kSeconds - static_cast<int>(elapsed));
    // The text is only set when it changes, since several ticks can fall in the same second.
    if (m_countdown->text() != left)
        m_countdown->setText(left);
}
