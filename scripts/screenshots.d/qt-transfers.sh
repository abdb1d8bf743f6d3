# The transfers window with downloads in several states and the Browse page
# with another user's share: bob shares a music folder, alice browses it,
# downloads one album and queues another paused.
mkdir -p "$work/bob-music/Music/Album" "$work/bob-music/Music/Live" "$work/alice-downloads"
for name in "01 Opening.mp3" "02 Middle.mp3" "03 Closing.mp3"; do
  head -c 300000 /dev/zero >"$work/bob-music/Music/Album/$name"
done
for name in "Encore.mp3" "Soundcheck.mp3"; do
  head -c 120000 /dev/zero >"$work/bob-music/Music/Live/$name"
done
ask setting download_folder "$work/alice-downloads" >/dev/null
peer_start bob
peer_do bob share "$work/bob-music/Music"
peer_wait bob '^shared 5'

ask invoke sharesForm BrowseUser bob >/dev/null
for _ in $(seq 1 100); do
  [ -n "$(ask rows MainWindow folderTree)" ] && break
  sleep 0.1
done
ask select MainWindow folderTree "Music/Album" >/dev/null
grab MainWindow browse-share

ask invoke ShareForm OnDownloadFolder >/dev/null
ask select MainWindow folderTree "Music/Live" >/dev/null
ask invoke ShareForm OnQueueFolderPaused >/dev/null
ask tab MainWindow tabControl transfersTab >/dev/null
for _ in $(seq 1 200); do
  case "$(ask rows MainWindow downloadsList)" in *"03 Closing.mp3|Complete"*) break ;; esac
  sleep 0.1
done
grab MainWindow transfers
ask tab MainWindow tabControl sharesTab >/dev/null
