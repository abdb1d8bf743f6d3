# MarlpineQt's user windows: the user list with two other users online, one
# user's info tab with his description and picture, the groups dialogs, the
# add-user and message dialogs. bob and carol are headless peers.

# users_page: the user list tab with its tool bar commands.
users_page() {
  ask tab MainWindow tabControl tab_2 >/dev/null
  ask tab MainWindow userListTabs userListPage >/dev/null
  ask focus MainWindow userListTree >/dev/null
}
# users_add <name>: through the Add User dialog; grabbed once when asked to.
users_add() {
  local i
  users_page
  until_toolbar "Add User"
  ask action "Add User" >/dev/null
  shown AddUserDialog
  ask set AddUserDialog userNameEdit "$1" >/dev/null
  ask click AddUserDialog addUserButton >/dev/null
  for i in $(seq 600); do
    [ "$(ask text AddUserDialog statusEdit)" = "User added to list." ] && break
  done
  [ -n "${2:-}" ] && grab AddUserDialog "$2"
  ask invoke AddUserDialog close >/dev/null
}

# A picture of a sunny field, 240 x 120, as bob publishes it.
users_picture=89504e470d0a1a0a0000000d49484452000000f000000078080200000043d4e870000001704944415478daeddd3b1180400c4551846d8da6d5841244a0840a0b40957d3933c74032b7dccf368f0b626c5680a041d02068103482064183a041d02068040d82064183a041d0081a040d82064183a01134081a040d82e6a3fb1c6f089a848e33ca16b494a3b216b49aa39a16b49aa39a16b494a3b216b49aa39a16b4a0054dd79aeb372d683547352d683547352d68410b9af635976d5ad08216348216346135d76c5ad08216348216348216348216b4a0058da0058da0058da0058da0052d6841236841236841e3b49da011b4a0052d6834ed4e218216348b365d760f82d6b4979368dc74f10d085ad082a66bd3f5c717b4acbde04fb3a6179a5ad09af60b163db25e7158412bdb4fb220681034081a4183a041d02068103482064183a041d02068040d82064183a041d034097acc1d62081a4183a041d02068040d82064183a041d0081a040d82064183a01134081a040d82064123681034081a040d8246d020681034081a048da041d02068f8ed012318cab211a567870000000049454e44ae426082
peer_start bob
peer_start carol
peer_do bob my-info "$(hex 'Oboe player in a folk band.
Ask me about rare jazz records.')" "$users_picture" 3
peer_wait bob '^my-info set'

users_add bob add-user
users_add carol
ask invoke UserContextMenu OpenUserNote carol >/dev/null
shown UserNoteDialog
ask type UserNoteDialog noteEdit 'Met at the festival\nLikes folk' >/dev/null
ask click UserNoteDialog saveButton >/dev/null

ask invoke UserContextMenu OpenUserGroups bob >/dev/null
shown UserGroupsDialog
for users_group in Band Friends "Jazz fans"; do
  ask set UserGroupsDialog newGroupEdit "$users_group" >/dev/null
  ask click UserGroupsDialog createGroupButton >/dev/null
done
ask check UserGroupsDialog groupList Band >/dev/null
ask check UserGroupsDialog groupList "Jazz fans" >/dev/null
grab UserGroupsDialog user-groups-for

for users_try in $(seq 600); do
  case "$(ask userrows MainWindow userListTree)" in *"bob|"*"(online)"*"carol|"*"(online)"*) break ;; esac
done
users_page
grab MainWindow user-list

ask invoke UserListForm OpenUserInfo bob >/dev/null
for users_try in $(seq 600); do
  case "$(ask document MainWindow infoText)" in *UserImage*) break ;; esac
done
grab MainWindow user-info

users_page
until_toolbar "Configure User Groups"
ask action "Configure User Groups" >/dev/null
shown UserGroupConfigDialog
ask pick UserGroupConfigDialog groupList Band >/dev/null
grab UserGroupConfigDialog user-group-settings
ask invoke UserGroupConfigDialog close >/dev/null

users_page
until_toolbar "Message Users"
ask action "Message Users" >/dev/null
shown MessageUsersDialog
ask type MessageUsersDialog messageEdit 'Rehearsal moved to Friday at eight.' >/dev/null
grab MessageUsersDialog message-users
ask invoke MessageUsersDialog close >/dev/null
users_page
