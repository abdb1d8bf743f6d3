# The chat windows: a room tab with a conversation beside the room list, the
# create room dialog, the room's wall and a private chat. Two other users,
# bob and carol, talk through the headless peer driver.

# chat_until <text> <command fields...>: asks until the answer holds the text.
chat_until() {
  local want=$1 i
  shift
  for i in $(seq 600); do
    case "$(ask "$@")" in *"$want"*) return 0 ;; esac
  done
  fail "$* never showed $want"
}

peer_start bob
peer_start carol
peer_do bob join lobby
peer_wait bob '^room-user-joined lobby bob'
peer_do carol join lobby
peer_do carol join jazz
peer_do bob join trading
peer_wait carol '^room-user-joined jazz carol'
ask setting chat_timestamps per_message_short >/dev/null
ask setting log_room_chat yes >/dev/null

ask tab MainWindow tabControl roomsTab >/dev/null
ask focus MainWindow roomList >/dev/null
until_toolbar "Refresh Room List"
ask action "Refresh Room List" >/dev/null
chat_until trading column MainWindow roomList 0
ask open MainWindow roomList lobby >/dev/null
peer_wait bob '^room-user-joined lobby alice'
chat_until carol column MainWindow RoomForm/userList 2
peer_do bob say lobby "$(hex 'Good morning! Has anyone got the live recordings from Saturday?')"
peer_wait carol '^room-chat lobby bob '
peer_do carol say lobby "$(hex 'Morning bob. The setlist is at http://127.0.0.1:9/setlist <- not mine')"
peer_wait bob '^room-chat lobby carol '
peer_do bob say lobby "$(hex '/me waves at alice')"
ask set MainWindow RoomForm/chatEdit "Hi both! I can share them in an hour." >/dev/null
ask enter MainWindow RoomForm/chatEdit >/dev/null
chat_until "[alice] Hi both" text MainWindow RoomForm/chatView
grab MainWindow chat-room

# The lobby's wall (while the lobby is the only room tab).
peer_do bob ticker lobby "$(hex 'Trading live recordings, ask me <anytime>')"
peer_do carol ticker lobby "$(hex 'Jazz night on Friday in #jazz')"
ask tab MainWindow roomTabs RoomForm >/dev/null
ask focus MainWindow RoomForm/chatEdit >/dev/null
until_toolbar "Room Wall"
ask action "Room Wall" >/dev/null
chat_until "Jazz night" text MainWindow RoomWallForm/wallView
grab MainWindow chat-room-wall

# The create room dialog over the room list; the room it makes opens last.
ask focus MainWindow roomList >/dev/null
until_toolbar "Create Room"
ask action "Create Room" >/dev/null
shown CreateRoomDialog
ask set CreateRoomDialog roomNameEdit "alice's listening party" >/dev/null
grab CreateRoomDialog create-room
ask click CreateRoomDialog createButton >/dev/null

# A private chat with bob.
peer_do bob pm alice "$(hex 'Hi alice, did the recordings arrive?')"
chat_until bob column MainWindow messageList 1
ask tab MainWindow tabControl chatTab >/dev/null
ask tab MainWindow chatTabControl ChatForm >/dev/null
ask set MainWindow ChatForm/chatEdit "Not yet - I will start the download now." >/dev/null
ask enter MainWindow ChatForm/chatEdit >/dev/null
peer_wait bob '^pm alice '
peer_do bob pm alice "$(hex 'Great, thanks! /me is patient')"
chat_until "Great, thanks" text MainWindow ChatForm/chatView
grab MainWindow chat-private
ask tab MainWindow tabControl roomsTab >/dev/null

# A room's chat log, searched for a word.
ask tab MainWindow roomTabs RoomForm >/dev/null
ask set MainWindow RoomForm/chatEdit "The recordings are in my share now." >/dev/null
ask enter MainWindow RoomForm/chatEdit >/dev/null
chat_until "The recordings are in" text MainWindow RoomForm/chatView
ask focus MainWindow RoomForm/chatEdit >/dev/null
until_toolbar "Chat Log"
ask action "Chat Log" >/dev/null
chat_until "The recordings are in" text MainWindow ChatLogForm/logView
ask set MainWindow ChatLogForm/searchEdit "recordings" >/dev/null
grab MainWindow chat-log
ask tab MainWindow tabControl roomsTab >/dev/null
