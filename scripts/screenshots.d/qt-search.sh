# The search page: a results tab from another user's share, the filter help
# and the wish list.
mkdir -p "$work/carol-share/Blue Album" "$work/carol-share/Live Sets"
for name in "01 cobalt sky.mp3" "02 cobalt sea.mp3" "03 cobalt night.mp3"; do
  head -c 4000 /dev/zero >"$work/carol-share/Blue Album/$name"
done
head -c 9000 /dev/zero >"$work/carol-share/Live Sets/cobalt encore.flac"
peer_start carol
peer_do carol share "$work/carol-share"
peer_wait carol '^shared '

ask tab MainWindow tabControl searchTab >/dev/null
ask tab MainWindow tabWidget manualSearchesTab >/dev/null
ask set MainWindow searchEditLine cobalt >/dev/null
ask click MainWindow searchButton >/dev/null
for i in $(seq 600); do
  case $(ask treerows MainWindow searchResultsTreeWidget) in *"cobalt encore.flac"*) break ;; esac
done
ask focus MainWindow searchResultsTreeWidget >/dev/null
grab MainWindow search-results

ask click MainWindow pushButton >/dev/null
shown FilterHelpDialog
grab FilterHelpDialog filter-help
ask click FilterHelpDialog okButton >/dev/null

ask focus MainWindow searchResultsTreeWidget >/dev/null
until_toolbar "Add to Wishlist"
ask action "Add to Wishlist" >/dev/null
ask set MainWindow searchEditLine "blue train" >/dev/null
ask click MainWindow searchButton >/dev/null
ask focus MainWindow searchResultsTreeWidget >/dev/null
until_toolbar "Add to Wishlist"
ask action "Add to Wishlist" >/dev/null
# The wish "cobalt" opens its own tab once a wish-list search finds carol's
# files; the manual tabs go first, so that only the wish's tab shows them.
ask action "Close All Searches" >/dev/null
ask tab MainWindow tabWidget wishListSearchesTab >/dev/null
for _ in $(seq 1 600); do
  case $(ask treerows MainWindow searchResultsTreeWidget 2>/dev/null || true) in *"cobalt encore.flac"*) break ;; esac
  sleep 0.1
done
ask focus MainWindow wishList >/dev/null
grab MainWindow wish-list
ask tab MainWindow tabWidget manualSearchesTab >/dev/null
