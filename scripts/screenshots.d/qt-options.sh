# The options page, each of its tabs, and the add-shared-folder dialog with
# a folder shared for the user list only, then the rescan notice.
options_page() {
  ask tab MainWindow tabControl optionsTab >/dev/null
  ask tab MainWindow optionsTabControl "$1" >/dev/null
}
mkdir -p "$work/shared-music/Jazz"
printf 'not really music' >"$work/shared-music/Jazz/take-five.mp3"
printf 'not really music' >"$work/shared-music/Jazz/so-what.mp3"

options_page fileSharingOptionsTab
ask focus MainWindow sharedFoldersList >/dev/null
until_toolbar "Share Folder"
ask action "Share Folder" >/dev/null
shown AddSharedFolderDialog
ask set AddSharedFolderDialog selectedFolderEdit "$work/shared-music" >/dev/null
ask click AddSharedFolderDialog everyoneCheckBox >/dev/null
grab AddSharedFolderDialog add-shared-folder
ask press AddSharedFolderDialog OK >/dev/null

for page in loginOptionsTab fileSharingOptionsTab tab tab_3 tab_4 tab_5 extrasTab; do
  options_page "$page"
  grab MainWindow "options-$page"
done
# A file added since the share was scanned (the tab pictures gave the scan
# its time).
printf 'not really music' >"$work/shared-music/Jazz/blue-in-green.mp3"
options_page fileSharingOptionsTab
ask focus MainWindow sharedFoldersList >/dev/null
until_toolbar "Rescan Shares"
ask action "Rescan Shares" >/dev/null
shown SharedFilesRescannedDialog
grab SharedFilesRescannedDialog shared-files-rescanned
ask press SharedFilesRescannedDialog OK >/dev/null

options_page loginOptionsTab
