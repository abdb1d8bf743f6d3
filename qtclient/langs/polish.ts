<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Zaraz wracam</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Dostępny</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Dziękujemy za wspieranie Marlpine!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Wesprzyj Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>Pozostało dni: %1</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Dodaj udostępniony folder</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Wybierz &amp;folder</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Folder dostępny dla wszystkich</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Folder dostępny dla wszystkich użytkowników z listy</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Folder dostępny dla wybranych grup z listy:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Folder jest widoczny dla wszystkich</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Wybierz folder do udostępnienia</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Dodaj użytkownika</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nazwa użytkownika:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Nazwa użytkownika nie może być pusta.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>Użytkownik jest już na liście.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Dodano użytkownika do listy.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Taka nazwa użytkownika nie istnieje.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Wiadomość administratora MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Wysłano</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Zmień port nasłuchu</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Nowy port:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Zmień</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Nieprawidłowy numer portu</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Numer portu musi być z zakresu od 1 do %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Numer portu bez zmian</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Numer portu nie został zmieniony.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Zmiana portu nasłuchu oczekuje</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Zmiana portu nasłuchu zacznie działać po ponownym uruchomieniu klienta.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Zmień hasło</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nowe hasło:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Brak połączenia: wiadomość nie została wysłana.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Wyczyść dziennik</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Nie udało się wymazać dziennika: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Wyczyścić dziennik?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Czy na pewno wymazać zawartość tego dziennika?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Początek tego dziennika nie jest wyświetlany: tylko najnowsze %1 MiB.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Lista wiadomości</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Wybierz kolory</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Zmień</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Utwórz pokój</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Utwórz pokój prywatny</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Utwórz/wejdź do pokoju</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Aby utworzyć pokój lub do niego wejść, trzeba być połączonym.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Dane</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Elem</translation>
    </message>
    <message>
        <source>#Cnct</source>
        <translation>#Pow</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Śledzeni użytkownicy</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Dzienniki</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Zrzuć dane</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Pokaż dane</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Nawigator typów</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Połączony</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Niepołączony</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Zrzut danych udany</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Dane klienta zrzucono do pliku.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Zrzut danych nie powiódł się</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Błąd zrzutu danych klienta do pliku.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Pobierz pliki z folderu</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Nazwa pliku</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Zapisz do podfolderu:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Zaznacz wszystko</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Odznacz wszystko</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Zaznacz widoczne w wynikach wyszukiwania</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Kolejka wstrzymana</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Pobierz zaznaczone</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Żądanie listy plików w folderze...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Pokazano wszystkie pliki.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Pokazano tylko pierwsze %1 plików.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Otwórz plik</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Otwórz folder</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Ponów pobieranie</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Ponów pobierania</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Wstrzymaj pobieranie</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Wstrzymaj pobierania</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Wznów pobieranie</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Wznów pobierania</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Usuń pobierania</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Usuń pobieranie</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Powiadom mnie, gdy...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Ukończy się pobieranie pliku</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Ukończy się pobieranie folderu</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Ukończono wszystkie pobierania od użytkownika</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Powtórz wyszukiwanie: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Wykluczone rozszerzenia pobierania</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Nowe wykluczone rozszerzenie</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Pomoc filtra</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Wpisz słowa w polu filtra, aby pokazywać tylko te połączenia folderów i plików, które zawierają te słowa. Na przykład wpisanie:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>w polu filtra pokaże tylko pliki zawierające oba słowa (biorąc pod uwagę także ich folder.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Poprzedź słowo myślnikiem, aby pokazane pliki </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>nie</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> zawierały tego słowa:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Pokaże te same pliki co pierwszy przykład, oprócz plików zawierających </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> w nazwie lub w nazwie folderu.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Ponadto te specjalne słowa filtrują pliki według pewnych atrybutów:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>liczba</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (pokazuje pliki audio o przepływności co najmniej </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (pokazuje pliki o rozmiarze co najmniej </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (pokazuje foldery zawierające co najmniej </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> plików)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (pokazuje pliki audio o zmiennej przepływności)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (pokazuje pliki audio o stałej przepływności)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Dopuszczalne skróty: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> zamiast </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>zamiast </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Na przykład wpisanie w polu filtra:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Pokaże wszystkie pliki ze słowami &apos;lackluster&apos; i &apos;container&apos; w nazwie pliku lub folderu, zakodowane ze stałą przepływnością, o przepływności co najmniej 320, rozmiarze co najmniej 10 megabajtów i leżące w folderach z co najmniej 8 widocznymi (nieodfiltrowanymi) plikami.</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Ze skrótami ten przykład jest taki sam jak poprzedni:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Filtrowane słowa czatu</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Odfiltrowane wiadomości</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Filtrowane słowa</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Dodaj</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Podaruj przywileje dla</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Liczba dni do podarowania</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Podaruj</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Aby podarować przywileje, trzeba być połączonym.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Nieprawidłowa nazwa użytkownika i hasło</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>Logowanie nie powiodło się z powodu błędnej nazwy użytkownika lub hasła. Jeśli dawno się nie logowałeś, Twoja nazwa mogła zostać zwolniona i zajęta przez kogoś innego. Spróbuj zalogować się inną nazwą i hasłem przyciskiem poniżej albo przyciskiem &apos;Zaloguj jako&apos; nad kartą Opcje-&amp;gt;Logowanie.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Zaloguj się inną nazwą/hasłem</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ItemLogDialog</name>
    <message>
        <source>Item Log</source>
        <translation>Dziennik elementu</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Wszyscy</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Zaloguj jako...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nazwa użytkownika</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Logowanie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Ustaw nazwę użytkownika i hasło</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Tło okien</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Tekst okien</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Tło pól wprowadzania</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Tekst pól wprowadzania</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Tło przycisków</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Tekst przycisków</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Transfery - W kolejce</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Transfery - Ukończone</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Transfery - W toku</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Transfery - Nieudane</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Transfery - Wstrzymane</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Transfery - Inne</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Czat - Nazwy użytkowników</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Czat - Znaczniki czasu</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Czat - Stany</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Czat - Własne wiadomości</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Przywrócić kolory?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Czy na pewno przywrócić kolory klienta?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Ustawienie języka</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Ustawienie języka zacznie działać przy następnym uruchomieniu MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Wszyscy</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista użytkowników</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Nikt</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Brak]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Ten pulpit nie ma zasobnika systemowego.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>Port zaciemniony to %1; jeśli przekierowujesz porty ręcznie,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>pamiętaj, aby go też otworzyć.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Wybierz obraz</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Przywróć rozmiary</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Rozmiary zostaną przywrócone przy następnym uruchomieniu klienta.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Wybierz plik dźwiękowy</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Pliki dźwiękowe</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Dźwięk domyślny:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Czat prywatny:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Czat pokoju:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Wyniki z listy życzeń:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Przeglądany udział:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Powiadomienie o pobraniu:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Użytkownik połączony:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Informacje o użytkowniku:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Automatycznie wyłączaj porty nasłuchu po</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>prób połączenia w ciągu</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>sekund na</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekund</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Sprawdź porty</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Port serwera</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Port nasłuchu</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>Port zaciemniony to...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Używaj przekierowania portów NAT-PMP</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Włącz porty nasłuchu</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Używaj przekierowania portów UPnP</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nazwa użytkownika</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Logowanie</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Folder pobierania</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Udostępnione foldery</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Ogranicz liczbę wysyłań w kolejce na użytkownika</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Ogranicz liczbę megabajtów wysyłań w kolejce na użytkownika</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Od razu wysyłaj pliki mniejsze niż</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobajtów</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Przyjmuj przesyłane pliki od wszystkich użytkowników z listy</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Wysyłaj ostrzeżenie pobierającym użytkownikom, którzy nic nie udostępniają</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Rozszerzenia pomijane przy pobieraniu folderów:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edytuj</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Nie twórz podfolderów dla pojedynczych pobrań</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Nie dziel pobrań na foldery Downloading i Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Nie twórz folderów z nazwami użytkowników</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Ogranicz liczbę wyników jednego wyszukiwania</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Pokazuj wyniki wyszukiwania udostępnione prywatnie</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Pokazuj pliki udostępnione prywatnie przy przeglądaniu udziałów</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Pokazuj pliki w oknie przy pobieraniu folderów z wyników wyszukiwania</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Udostępnianie plików</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Język:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Minimalizuj do zasobnika przy zamknięciu</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Używaj klasycznego widoku transferów (lista zamiast drzewa, wymaga ponownego uruchomienia)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Używaj klasycznych wyników wyszukiwania (lista zamiast drzewa, dla nowych okien wyszukiwania)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Pokazuj wysyłania i pobierania na jednej karcie</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Automatycznie rozwijaj przeglądane udziały</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Karta otwierana przy starcie:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transfery</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Pokoje</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Użytkownicy</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Znaczniki czasu w czacie:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Według aktywności</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Przy każdej wiadomości (krótkie)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Przy każdej wiadomości (długie)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Bez znaczników czasu</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Pokazuj stan zaraz wracam na ikonie aplikacji</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Otwieraj okno grup po dodaniu użytkownika do listy</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Pokazuj diagnostykę</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Pokazuj przyciski zdarzeń</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Pobieraj foldery dwukrotnym kliknięciem</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Wybierz kolory aplikacji</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Kolory domyślne</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Wybierz czcionkę aplikacji</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Czcionka domyślna</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Styl aplikacji Qt:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Przywróć rozmiary okien i kolumn</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Interfejs</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Zapisuj dane klienta co</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minut</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Automatycznie przechodź w stan zaraz wracam przy bezczynności</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Zapisuj czaty pokojów</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Zapisuj czaty prywatne</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Powiadamiaj o prywatnych wiadomościach od</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Strona kodowa dla znaków spoza Unicode </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Włącz dziennik dla użytkowników (tylko do specjalnego debugowania)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Wyczyść historię wyszukiwania</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Filtrowane słowa czatu</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Ogólne</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wyczyść</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Informacje o użytkowniku</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Wybierz plik</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Dźwięki powiadomień</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Eksportuj dane konfiguracji klienta</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Importuj dane konfiguracji klienta</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Importuj listę użytkowników z oryginalnego klienta Marlpine</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Dodatki</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>Dodano plików: %1.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>Usunięto plików: %1.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Udostępnione pliki przeskanowane ponownie</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Udostępniony folder</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Dostępny dla</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Ustaw uprawnienia folderu</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Przestań udostępniać folder</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostyka</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Dane zaimportowane</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Dane klienta zaimportowane!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Import danych nie powiódł się</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Nie udało się zaimportować danych klienta.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Błąd wczytywania danych konfiguracji</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Nie udało się wczytać danych konfiguracji klienta. Zaczynamy od nowa...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Wybierz plik, do którego zapisać dane konfiguracji</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Dane klienta wyeksportowane</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Dane klienta zapisano do wybranego pliku.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Eksport danych klienta nie powiódł się</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Nie udało się zapisać danych klienta do wybranego pliku.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Wybierz plik, z którego wczytać dane konfiguracji</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Dane klienta Marlpine</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Import danych odrzucony</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Wybrany plik zapisała inna wersja klienta i nie można go zaimportować. Obecne dane klienta pozostają w użyciu.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Wybrany plik jest uszkodzony lub nie zawiera danych konfiguracji klienta i nie można go zaimportować. Obecne dane klienta pozostają w użyciu.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Uruchom ponownie klienta</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Zamknij i uruchom ponownie klienta Marlpine, aby wczytać dane konfiguracji z wybranego pliku.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Ustaw folder pobierania</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Udostępnij folder</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Przeskanuj udziały ponownie</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Połącz</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Zaloguj jako</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Zmień port nasłuchu</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Zmień hasło</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Wyślij wiadomość do użytkownika</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Przeglądaj pliki użytkownika</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Dodaj użytkownika</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Kliknij dwukrotnie, aby zmienić nazwę użytkownika i hasło</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Udostępnić folder?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Wielu użytkowników Marlpine wymaga, aby coś udostępniać, zanim się od nich pobierze. Czy chcesz teraz udostępnić folder?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>W przyszłości</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Zawsze możesz udostępnić kolejne foldery przyciskiem Udostępnij folder na karcie Opcje-&gt;Udostępnianie plików.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Łączenie...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Rozłącz</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Logowanie nieudane: nieprawidłowa nazwa użytkownika</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Logowanie nie powiodło się. Podana nazwa użytkownika jest nieprawidłowa. Zmień ustawienia logowania na karcie Opcje i połącz się ponownie.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Logowanie nieudane</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Logowanie nie powiodło się. Podany powód: %1. Zmień ustawienia logowania na karcie Opcje i połącz się ponownie.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Hasło zmienione</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Hasło zostało zmienione.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Zalogowano gdzie indziej</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Twoje konto Marlpine zostało użyte do zalogowania się gdzie indziej.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Nie można zmienić nazwy użytkownika podczas połączenia</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Aby zmienić nazwę użytkownika, musisz rozłączyć się z serwerem Marlpine.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt zminimalizowano do zasobnika systemowego. Kliknij jego ikonę, aby znów go pokazać, albo wybierz Zakończ z menu ikony, aby go zamknąć.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Dziennik czatu</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Wyczyść dziennik</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Otwórz folder dzienników</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Wyczyść listę wiadomości</translation>
    </message>
    <message>
        <source>MarlpineQt</source>
        <translation>MarlpineQt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Czat</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Przeglądaj</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opcje</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Import listy użytkowników z oryginalnego klienta Marlpine</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Aby zaimportować listę użytkowników, oryginalny klient Marlpine musi mieć wyłączone zapisywanie danych konfiguracji w rejestrze (w Options-&gt;General), a następnie trzeba odnaleźć na komputerze plik hotlist.cfg. Następne okno poprosi o wskazanie dokładnego położenia pliku hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Znajdź plik konfiguracji listy użytkowników</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Nie udało się ukończyć importu.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>Nie można odczytać najnowszej kopii danych konfiguracyjnych klienta, dlatego wczytano starszą kopię. Nieczytelna kopia jest zachowana w %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Błąd zapisu danych konfiguracyjnych</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Nie można zapisać danych konfiguracyjnych klienta w %1. Zmiany od ostatniego udanego zapisu zostaną utracone, jeśli klient zakończy działanie, zanim zapis się powiedzie.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Usunąć rozmowę?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Czy na pewno usunąć wszystkie zaznaczone rozmowy?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Czy na pewno usunąć rozmowę z %1?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Usunąć wszystkie rozmowy?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Czy na pewno usunąć WSZYSTKIE rozmowy?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Usuń rozmowę z listy</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Usuń rozmowy z listy</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Wiadomość do wielu użytkowników</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Wyślij wiadomość</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Wszyscy użytkownicy z listy</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Użytkownicy pobierający</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>grupa: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Aby pisać do użytkowników, trzeba być połączonym.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Obecna wersja</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Najnowsza dostępna</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Pomiń tę wersję</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Pobierz</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Aktualizacja MarlpineQt</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Wersja %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Dopasowanie</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Wstrzymaj</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Wznów</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Automatyczne wejście [wł.]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Automatyczne wejście [wył.]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Powiadomienie o aktywności [wł.]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Powiadomienie o aktywności [wył.]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Brak połączenia: wiersz nie został wysłany.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Pliki</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
</context>
<context>
    <name>RoomWallForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Ściana pokoju</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Aby pisać na ścianie, trzeba być połączonym.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Nazwa pokoju</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Użytkownicy</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Utwórz pokój</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Odśwież listę pokojów</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Przyjmuj zaproszenia do pokojów prywatnych</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Przełącz automatyczne wejście</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Przełącz powiadomienie o aktywności</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Dziennik czatu</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Ściana pokoju</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Zrezygnuj z członkostwa</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Zrzeknij się pokoju</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Wejdź do pokoju</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Zrezygnować z członkostwa?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Czy na pewno zrezygnować z członkostwa w pokoju prywatnym %1?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Czy NA PEWNO chcesz zrzec się własności pokoju prywatnego %1?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>NAPRAWDĘ?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Odrzucaj zaproszenia do pokojów prywatnych</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Wszyscy</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista użytkowników</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Sortuj według dostępności</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Sortuj według szybkości</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Rozwiń foldery</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Rozwiń użytkowników</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Dodaj do listy życzeń</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Wpisz wyszukiwanie ponownie</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Zatrzymaj wyszukiwanie</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Zamknij wszystkie wyszukiwania</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Wolne</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atrybuty</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Usuń z listy życzeń</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Sortuj według dostępności [wł.]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Rozwiń foldery [wł.]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Rozwiń użytkowników [wł.]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Rozwiń foldery [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Rozwiń użytkowników [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>wł.</translation>
    </message>
    <message>
        <source>off</source>
        <translation>wył.</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Sortuj według szybkości [wł.]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Wyszukiwanie zatrzymane</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Nie ma czego szukać: słowa jednoliterowe są pomijane w wyszukiwaniu.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Gdzie szukać:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Wyszukiwania ręczne</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Wyszukiwania z listy życzeń</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Otrzymane wyszukiwania</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Pokój: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Wyszukiwanie z listy życzeń</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Włącz wszystkie wyszukiwania z listy życzeń</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Wyłącz wszystkie wyszukiwania z listy życzeń</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Wyszukaj ręcznie</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Pokaż powtórzone wyniki</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Odrzucaj powtórzone wyniki</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Usuń wyszukiwanie z listy życzeń</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Pobierz plik(i)</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Pobierz folder(y)</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Przeglądaj folder</translation>
    </message>
</context>
<context>
    <name>SearchResultsForm</name>
    <message>
        <source>Y</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Save Filter</source>
        <translation>Zapisz filtr</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Usuń filtr</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>podobne wyszukiwania</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Odrzucaj powtórzone wyniki</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Pomoc filtra</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- zapisane filtry</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wyczyść</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Filtr domyślny</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atrybuty</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Żądanie listy plików...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Nie otrzymano plików. Użytkownik nic nie udostępnia albo udostępnia wszystko prywatnie.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Pobierz folder</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Dodaj folder do kolejki wstrzymany</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Pobierz plik(i)</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Rozwiń poziom</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Rozwiń poziom [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Eksportuj udział do pliku</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Nie udało się zapisać udziału do %1: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Nie udało się nawiązać połączenia z użytkownikiem. Jeśli zdarza się to często, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>sprawdź tutaj</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> — czy Twój port jest otwarty.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Pomoc filtra</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Okno dialogowe</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Trwa skanowanie folderów</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Ostatni przeskanowany folder:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>ostatni folder</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Przeskanowane pliki:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>liczba plików</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Rozwiń poziom</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Zwiń wszystko</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Rozwiń wszystko</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Zapisz do pliku</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Przeglądaj użytkownika ponownie</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Wysyłanie do %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Utrzymaj Marlpine przy życiu!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Drogi użytkowniku Marlpine,</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine jest darmowy, nie wyświetla reklam i nie instaluje dodatkowego oprogramowania. Utrzymanie systemu zależy całkowicie od Twojego wsparcia! W podziękowaniu oferujemy szereg stałych i czasowych korzyści, opisanych na naszej stronie darowizn.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Zabierz mnie tam!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Przypomnij później</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Nie, dziękuję</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Postęp</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Pozostało</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Miejsce</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Rozwiń foldery [wł.]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Rozwiń foldery [wył.]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Rozwiń użytkowników [wł.]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Rozwiń użytkowników [wył.]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Ogranicz prędkość pobierania do</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobajtów na sekundę</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Usuwaj ukończone pobierania</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Pobierania</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Miejsca wysyłania</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Ogranicz prędkość wysyłania do</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Usuwaj ukończone/przerwane wysyłania</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Wysyłania</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Rozwiń foldery</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Rozwiń użytkowników</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Usuń ukończone</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Otwórz folder pobierania</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Usuń ukończone i przerwane</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Dokończ wysyłanie i zakończ [wył.]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Dokończ wysyłanie i zakończ [wł.]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transfery</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Ukończone</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>W kolejce</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Przerwane</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Błąd lokalny</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Pobieranie</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Wysyłanie</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Odmówiono</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Łączenie</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Żądanie</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Oczekiwanie na przesunięcie</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Wstrzymane</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Zablokowany</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Plik nie jest udostępniony</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Anulowane</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Oczekuje na zamknięcie</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Za dużo plików</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Za dużo megabajtów</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Błąd odczytu pliku</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Niedozwolone rozszerzenie</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Nawigator typów</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Pomoc filtra</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atrybuty</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Wyślij folder</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Wyślij plik(i)</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Rozwiń poziom [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Rozwiń poziom</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Otwórz plik</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Otwórz folder</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Usuń wysyłania</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Usuń wysyłanie</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Konfiguruj grupy użytkowników</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Priorytet pobierania</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Określa priorytet pobierania użytkowników z tej grupy. Użytkownicy należący do kilku grup otrzymują priorytet najwyżej ocenionej z nich.

Priorytet 0 nie zmienia kolejności pobierań użytkowników z tej grupy względem innych pobierań. Priorytet 1 lub wyższy stawia pobierania użytkowników z tej grupy przed wszystkimi innymi, oprócz tych o wyższym priorytecie.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Przyjmuj przesyłane pliki od użytkowników z tej grupy</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Usuń grupę</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Usunąć grupę?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Czy na pewno usunąć tę grupę użytkowników?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Utwórz nową grupę</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Grupy użytkownika</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Miejsca wysyłania</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Wolne do wysyłania?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Wysyłania w kolejce</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Żądanie...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Brak informacji o użytkowniku.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Nie udało się nawiązać połączenia z użytkownikiem.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Użytkownik</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Pliki</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Grupy</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notatka</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista użytkowników</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Informacje o użytkowniku</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Nieudostępnione</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignorowani</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Powiadomienia o połączeniu</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Dodaj użytkownika</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Konfiguruj grupy użytkowników</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Wyślij wiadomość do użytkowników</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Wyślij wiadomość do użytkownika</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Ustaw grupy użytkownika</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Usuń użytkownika z listy</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Dodaj użytkownika do listy</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Przeglądaj pliki użytkownika</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Wyślij pliki użytkownikowi</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Pobierz informacje o użytkowniku</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Edytuj notatkę o użytkowniku</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Dodaj notatkę o użytkowniku</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Usuń powiadomienie o połączeniu</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Powiadom, gdy użytkownik się połączy</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Podaruj przywileje</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Udostępnij pliki użytkownikowi ponownie</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Przestań udostępniać pliki użytkownikowi</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Przestań ignorować użytkownika</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Ignoruj użytkownika</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Pokaż dziennik użytkownika</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Pokoje prywatne</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Odbierz członkostwo</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Nadaj członkostwo</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Nadaj status operatora</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Odbierz status operatora</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wyczyść</translation>
    </message>
</context>
</TS>
