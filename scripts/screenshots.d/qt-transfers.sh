# The transfers window with downloads in several states and the Browse page
# with another user's share: bob shares a music folder (an album at 320 kbit/s,
# a live recording at 128), alice browses it, filters it by bitrate, downloads
# one album and queues another paused.
mkdir -p "$work/bob-music/Music/Album" "$work/bob-music/Music/Live" "$work/alice-downloads"
for name in "01 Opening.mp3" "02 Middle.mp3" "03 Closing.mp3"; do
  sox -q -n -r 44100 -c 2 -C 320 "$work/bob-music/Music/Album/$name" synth 8 sine 440
done
for name in "Encore.mp3" "Soundcheck.mp3"; do
  sox -q -n -r 44100 -c 2 -C 128 "$work/bob-music/Music/Live/$name" synth 8 sine 330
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
# Only folders with files of 256 kbit/s or more stay.
ask set MainWindow filterEdit "mbr:256" >/dev/null
grab MainWindow browse-share-filtered
ask set MainWindow filterEdit "" >/dev/null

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
