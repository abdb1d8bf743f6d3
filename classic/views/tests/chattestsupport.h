/*
 * Builds server messages from fields of four little-endian bytes and length-prefixed strings, and
 * hands them to the messenger's receive event as if they had come off the wire. Managers installs
 * the pump, the modal driver and a send hook, so every message a manager sends lands in `sent`
 * instead of leaving the process. A test calls LogIn first, then Receive for each server message,
 * and RunPump wherever posted work must finish. Lines and Texts turn a text control's text and
 * colour ranges back into per-line results that a test can compare.
 */
#pragma once

// The managers a chat window lives among, each made the way the application
// makes it, over a data folder of the test's own; a login that succeeds as
// the server would answer it; and the lines a text window holds.

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/tests/pumpdrain.h"
#include "classic/core/threadpump.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/social/chatroommanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/messagingmanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/roomtickermanager.h"
#include "classic/social/serverlink.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/uikit/textctrl.h"
#include "classic/views/roomlistctrl.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chattest {

// Least significant byte first, e.g. U32(258) gives the bytes 02 01 00 00.
inline std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

inline std::string Str(const std::string &text)
{
    // The length comes first, then the bytes with no terminator, e.g. Str("hi") gives 02 00 00 00
    // 'h' 'i'; an empty string is four zero bytes.
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// One line of a text window with the colour of each of its ranges.
// The server's room list: each room with the count of its users.
inline std::string RoomListBody(const std::vector<std::pair<std::string, int>> &rooms)
{
    // Two blocks, each led by the room count: first all the names, then all the user counts in the
    // same order.
    std::string body = U32(static_cast<uint32_t>(rooms.size()));
    for (const auto &room : rooms)
        body += Str(room.first);
    body += U32(static_cast<uint32_t>(rooms.size()));
    for (const auto &room : rooms)
        body += U32(static_cast<uint32_t>(room.second));
    return body;
}

// The room list's rows, each "<room> <users>".
inline std::vector<std::string> RoomRows(const CRoomListCtrl &list)
{
    std::vector<std::string> rows;
    // Column 0 and column 1 of each top-level row, joined by one space.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back(list.topLevelItem(i)->text(0).toStdString() + " " + list.topLevelItem(i)->text(1).toStdString());
    return rows;
}

struct ShownLine {
    std::string text;
    std::vector<std::pair<std::string, uint32_t>> parts;
};

// The lines of a text window; parts are the coloured pieces in order.
inline std::vector<ShownLine> Lines(const CTextCtrl *control)
{
    // Lines are split at '\n', and the newline is kept out of each line's text; e.g. "a\nbc" gives
    // "a" and "bc".
    std::vector<ShownLine> lines;
    std::string all = control->Text().toStdString();
    size_t start = 0;
    // One iterator serves all the lines, so the ranges are taken to be in order of their start.
    auto range = control->Ranges().begin();
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        ShownLine line;
        line.text = all.substr(start, end - start - (all[end - 1] == '\n' ? 1 : 0));
        // Each range starting before this line's end is cut off at that end; a trailing newline is
        // dropped and empty pieces are skipped.
        for (; range != control->Ranges().end() && static_cast<size_t>(range->start) < end; ++range) {
            size_t from = static_cast<size_t>(range->start);
            size_t to = std::min(static_cast<size_t>(range->end), end);
            std::string piece = all.substr(from, to - from);
            if (!piece.empty() && piece.back() == '\n')
                piece.pop_back();
            if (!piece.empty())
                line.parts.emplace_back(piece, range->color);
        }
        lines.push_back(line);
        start = end;
    }
    return lines;
}

// Only the text of each line, without its colours.
inline std::vector<std::string> Texts(const CTextCtrl *control)
{
    std::vector<std::string> texts;
    for (const ShownLine &line : Lines(control))
        texts.push_back(line.text);
    return texts;
}

class Managers {
public:
    Managers()
    {
        // The data folder must exist before PersistenceManager is made over it below.
        EXPECT_TRUE(folder.isValid());
        // Calls still posted when the pump is destroyed are run, not dropped.
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        ui::SetModalDriver(&driver);
        // Each outgoing message is stored as its code and raw body bytes, and the hook reports it
        // as sent; the previous hook is kept so the destructor can put it back.
        m_previousHook = social::SetServerSendHook([this](uint32_t code, const MemStream &body) {
            sent.emplace_back(code, std::string(reinterpret_cast<const char *>(body.GetData()), body.GetSize()));
            return true;
        });
        // Made in this order over the test's own folder; the destructor takes them down in the
        // reverse order.
        persistence = std::make_unique<PersistenceManager>(folder.path().toStdString());
        messenger = std::make_unique<ServerMessenger>();
        login = std::make_unique<LoginManager>();
        statuses = std::make_unique<UserStatusManager>();
        messaging = std::make_unique<MessagingManager>();
        ignores = std::make_unique<IgnoreManager>();
        rooms = std::make_unique<ChatroomManager>();
        alerts = std::make_unique<AlertManager>();
        tickers = std::make_unique<RoomTickerManager>();
        recommendations = std::make_unique<RecommendManager>();
        // The logged-in name, which the chat windows treat as the user's own; LogIn answers with
        // this password's MD5.
        login->SetUserName("alice");
        login->SetPassword("secret");
    }
    ~Managers()
    {
        // Every manager goes while the hook, driver and pump are still installed, so whatever one
        // sends or posts while going is still caught.
        recommendations.reset();
        tickers.reset();
        alerts.reset();
        rooms.reset();
        ignores.reset();
        messaging.reset();
        statuses.reset();
        login.reset();
        messenger.reset();
        persistence.reset();
        social::SetServerSendHook(m_previousHook);
        ui::SetModalDriver(nullptr);
        SetApplicationPump(nullptr);
    }

    // A login the server accepts, carried through to its end.
    void LogIn(const std::string &greeting = "Welcome")
    {
        // The state must be LS_LOGGING_IN before the login answer arrives; the answer carries a
        // leading 1 byte, the greeting, a 32-bit field and the password's MD5 in hex.
        login->SetState(LS_LOGGING_IN);
        Receive(LoginManager::SM_LOGIN,
                std::string(1, '\1') + Str(greeting) + U32(0x0100007f) + Str(Md5Hex(login->GetPassword())));
        RunPump();
    }

    void Receive(uint32_t code, const std::string &body)
    {
        // The body is wrapped without a copy of its own, so the string must outlive the event,
        // which it does here because the event fires at once.
        MemStream stream(body.data(), static_cast<unsigned>(body.size()));
        messenger->MessageReceived.Fire(code, stream);
    }

    void RunPump()
    {
        // Posted calls are run until none wait, then Qt events are handled, so work that either
        // one starts gets done.
        pumptest::RunPostedCallsUntilNoneWait(pump);
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    ThreadPump pump;
    ui::RecordingDriver driver;
    std::vector<std::pair<uint32_t, std::string>> sent;
    std::unique_ptr<PersistenceManager> persistence;
    std::unique_ptr<ServerMessenger> messenger;
    std::unique_ptr<LoginManager> login;
    std::unique_ptr<UserStatusManager> statuses;
    std::unique_ptr<MessagingManager> messaging;
    std::unique_ptr<IgnoreManager> ignores;
    std::unique_ptr<ChatroomManager> rooms;
    std::unique_ptr<AlertManager> alerts;
    std::unique_ptr<RoomTickerManager> tickers;
    std::unique_ptr<RecommendManager> recommendations;

private:
    social::ServerSendHook m_previousHook;
};

} // namespace chattest
