<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Abwesend</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Danke, dass du Marlpine unterstützt!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Unterstütze Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>Noch %1 Tage</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Freigegebenen Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>&amp;Ordner wählen</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Ordner für alle zugänglich</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Ordner für alle Benutzer der Liste zugänglich</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Ordner für bestimmte Gruppen der Liste zugänglich:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Ordner ist für alle sichtbar</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Freizugebenden Ordner wählen</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Benutzer hinzufügen</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Benutzername darf nicht leer sein.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>Benutzer ist bereits in der Liste.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Benutzer zur Liste hinzugefügt.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Benutzername existiert nicht.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Administratornachricht von MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Empfangsport ändern</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Neuer Port:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Ungültige Portnummer</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Die Portnummer muss zwischen 1 und %1 liegen.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Portnummer nicht geändert</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Die Portnummer wurde nicht geändert.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Änderung des Empfangsports ausstehend</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Änderungen am Empfangsport gelten nach einem Neustart des Clients.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Neues Passwort:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Nicht verbunden: Nachricht nicht gesendet.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Das Protokoll konnte nicht gelöscht werden: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Protokoll leeren?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Willst du den Inhalt dieses Protokolls wirklich löschen?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Der Anfang dieses Protokolls wird nicht angezeigt: nur die neuesten %1 MiB.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Nachrichtenliste</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Farben wählen</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Raum anlegen</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Privaten Raum anlegen</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Raum anlegen/betreten</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Um einen Raum anzulegen oder zu betreten, musst du online sein.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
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
        <translation>#Verb</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Beobachtete Benutzer</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Protokolle</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Daten auslesen</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Daten anzeigen</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Typ-Navigator</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Datenauszug erfolgreich</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Die Clientdaten wurden in die Datei geschrieben.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Datenauszug fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Fehler beim Schreiben der Clientdaten in die Datei.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Dateien im Ordner herunterladen</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>In Unterordner speichern:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Nichts auswählen</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>In den Suchergebnissen sichtbare auswählen</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Angehalten einreihen</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Auswahl herunterladen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Liste der Dateien im Ordner wird angefordert...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Alle Dateien werden angezeigt.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Nur die ersten %1 Dateien werden angezeigt.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Download wiederholen</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Downloads wiederholen</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Download anhalten</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Downloads anhalten</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Download fortsetzen</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Downloads fortsetzen</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Downloads entfernen</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Download entfernen</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Benachrichtige mich, wenn...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Download der Datei fertig ist</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Download des Ordners fertig ist</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Alle Downloads vom Benutzer fertig sind</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Suche wiederholen: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Ausgeschlossene Dateiendungen</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Neue ausgeschlossene Dateiendung</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Filterhilfe</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Gib Wörter in das Filterfeld ein, um nur Kombinationen von Ordnern und Dateien anzuzeigen, die diese Wörter enthalten. Wenn du zum Beispiel</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>in das Filterfeld eingibst, werden nur Dateien angezeigt, die beide Wörter enthalten (auch ihr Ordner zählt mit.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Stelle einem Wort einen Bindestrich voran, damit angezeigte Dateien das Wort </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>nicht</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> enthalten:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Zeigt dieselben Dateien wie das erste Beispiel, außer Dateien, die </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> im Namen oder im Ordnernamen haben.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Außerdem filtern diese besonderen Wörter Dateien nach bestimmten Eigenschaften:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>Zahl</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (zeigt Audiodateien mit einer Bitrate von mindestens </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (zeigt Dateien mit einer Größe von mindestens </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (zeigt Ordner mit mindestens </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> Dateien)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (zeigt Audiodateien mit variabler Bitrate)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (zeigt Audiodateien mit konstanter Bitrate)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Erlaubte Abkürzungen: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> statt </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>statt </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Wenn du zum Beispiel dies in das Filterfeld eingibst:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Zeigt alle Dateien mit &apos;lackluster&apos; und &apos;container&apos; im Datei- oder Ordnernamen, die mit konstanter Bitrate kodiert sind, eine Bitrate von mindestens 320 und eine Größe von mindestens 10 Megabyte haben und in Ordnern mit mindestens 8 sichtbaren (nicht gefilterten) Dateien liegen.</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Mit Abkürzungen ist dieses Beispiel gleich dem vorigen:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Chat-Filterwörter</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Gefilterte Nachrichten</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Filterwörter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Privilegien schenken an</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Anzahl der zu schenkenden Tage</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Schenken</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Um Privilegien zu schenken, musst du online sein.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Ungültiger Benutzername und Passwort</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>Die Anmeldung ist an einer falschen Kombination aus Benutzername und Passwort gescheitert. Wenn du dich länger nicht angemeldet hast, wurde dein Benutzername vielleicht freigegeben und von jemand anderem übernommen. Versuche, dich mit der Schaltfläche unten oder mit &apos;Anmelden als&apos; über dem Reiter Optionen-&amp;gt;Anmeldung mit einem anderen Benutzernamen und Passwort anzumelden.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Mit anderem Benutzernamen/Passwort anmelden</translation>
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
        <translation>Elementprotokoll</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Anmelden als...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Benutzername/Passwort festlegen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Hintergrund Fenster</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Text Fenster</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Hintergrund Eingabefelder</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Text Eingabefelder</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Hintergrund Schaltflächen</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Text Schaltflächen</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Übertragungen - Wartend</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Übertragungen - Fertig</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Übertragungen - Laufend</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Übertragungen - Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Übertragungen - Angehalten</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Übertragungen - Sonstige</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Chat - Benutzernamen</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Chat - Zeitstempel</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Chat - Statusmeldungen</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Chat - Eigene Nachrichten</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Farben zurücksetzen?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Willst du die Farben des Clients wirklich zurücksetzen?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Spracheinstellung</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Deine Spracheinstellung gilt beim nächsten Start von MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Benutzerliste</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Niemand</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Keine]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Dieser Desktop hat keinen Infobereich.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>Der verschleierte Port ist %1; wenn du deine Ports von Hand weiterleitest,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>öffne diesen bitte ebenfalls.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Bild wählen</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Größeneinstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Die Größeneinstellungen werden beim nächsten Start des Clients zurückgesetzt.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Klangdatei wählen</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Klangdateien</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Standardklang:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Privater Chat:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Raumchat:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Wunschlistenergebnisse:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Durchsuchte Freigabe:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Download-Hinweis:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Benutzer online:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Benutzerinfo:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Empfangsports automatisch abschalten nach</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>Verbindungsversuchen in</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>Sekunden für</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Ports prüfen</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Serverport</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Empfangsport</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>Der verschleierte Port ist...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>NAT-PMP-Portweiterleitung verwenden</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Empfangsports einschalten</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>UPnP-Portweiterleitung verwenden</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Freigegebene Ordner</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Anzahl wartender Uploads je Benutzer begrenzen</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Megabyte wartender Uploads je Benutzer begrenzen</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Dateien sofort hochladen, wenn sie kleiner sind als</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobyte</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Uploads von allen Benutzern der Liste annehmen</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Herunterladenden Benutzern ohne Freigaben eine Warnung senden</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Bei Ordner-Downloads ausgeschlossene Dateiendungen:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Keine Unterordner für einzelne Downloads anlegen</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Downloads nicht auf die Ordner Downloading und Complete aufteilen</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Keine Ordner mit Benutzernamen anlegen</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Anzahl der Ergebnisse je Suche begrenzen</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Privat freigegebene Suchergebnisse zeigen</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Privat freigegebene Dateien beim Durchsuchen von Freigaben zeigen</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Beim Herunterladen von Ordnern aus Suchergebnissen die Dateien in einem Dialog zeigen</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Dateifreigabe</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Beim Schließen in den Infobereich minimieren</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Klassische Übertragungsansicht verwenden (Liste statt Baum, erfordert einen Neustart des Clients)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Klassische Suchergebnisse verwenden (Liste statt Baum, gilt für neue Suchfenster)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Uploads und Downloads im selben Reiter zeigen</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Neu durchsuchte Freigaben automatisch aufklappen</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Reiter beim Start:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Übertragungen</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Räume</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Zeitstempel im Chat:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Nach Aktivität</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Pro Nachricht (kurz)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Pro Nachricht (lang)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Keine Zeitstempel</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Abwesenheit im Anwendungssymbol anzeigen</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Gruppendialog öffnen, wenn ein Benutzer zur Liste hinzugefügt wird</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Diagnose anzeigen</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Ereignis-Schaltflächen anzeigen</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Ordner per Doppelklick herunterladen</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Anwendungsfarben wählen</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Standardfarben</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Anwendungsschrift wählen</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Standardschrift</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Qt-Anwendungsstil:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Fenster- und Spaltengrößen zurücksetzen</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Oberfläche</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Clientdaten speichern alle</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Bei Untätigkeit automatisch auf abwesend schalten</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Raumchats protokollieren</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Private Chats protokollieren</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Bei privaten Nachrichten benachrichtigen von</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Codepage für Nicht-Unicode-Zeichen </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Protokoll je Benutzer einschalten (nur zur besonderen Fehlersuche)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Suchverlauf löschen</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Chat-Filterwörter</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Benutzerinfo</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Benachrichtigungsklänge</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Konfigurationsdaten des Clients exportieren</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Konfigurationsdaten des Clients importieren</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Benutzerliste aus dem ursprünglichen Marlpine-Client importieren</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 Dateien hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 Dateien entfernt.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Freigegebene Dateien neu eingelesen</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Freigegebener Ordner</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Zugänglich für</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Ordnerrechte festlegen</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Ordner nicht mehr freigeben</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Daten erfolgreich importiert</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Clientdaten erfolgreich importiert!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Datenimport fehlgeschlagen</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Die Clientdaten konnten nicht importiert werden.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Fehler beim Laden der Konfigurationsdaten</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Deine Konfigurationsdaten konnten nicht geladen werden. Es wird neu begonnen...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Wähle eine Datei, in die deine Konfigurationsdaten geschrieben werden</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Clientdaten exportiert</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Deine Clientdaten wurden in die gewählte Datei geschrieben.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Export der Clientdaten fehlgeschlagen</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Deine Clientdaten konnten nicht in die gewählte Datei geschrieben werden.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Wähle eine Datei, aus der deine Konfigurationsdaten geladen werden</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Marlpine-Clientdaten</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Datenimport abgelehnt</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Die gewählte Datei wurde von einer anderen Version des Clients geschrieben und kann nicht importiert werden. Deine aktuellen Clientdaten bleiben in Gebrauch.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Die gewählte Datei ist beschädigt oder enthält keine Konfigurationsdaten des Clients und kann nicht importiert werden. Deine aktuellen Clientdaten bleiben in Gebrauch.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Bitte starte deinen Client neu</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Bitte schließe deinen Marlpine-Client und starte ihn neu, um die Konfigurationsdaten aus der gewählten Datei zu laden.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Download-Ordner festlegen</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Ordner freigeben</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Freigaben neu einlesen</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Anmelden als</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Empfangsport ändern</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Benutzer eine Nachricht senden</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Dateien des Benutzers durchsuchen</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Benutzer hinzufügen</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Doppelklicken, um Benutzernamen und Passwort zu ändern</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Einen Ordner freigeben?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Viele Marlpine-Nutzer verlangen, dass du etwas freigibst, bevor du bei ihnen herunterlädst. Möchtest du jetzt einen Ordner freigeben?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>Künftig</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Weitere Ordner kannst du jederzeit mit der Schaltfläche Ordner freigeben im Reiter Optionen-&gt;Dateifreigabe freigeben.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Anmeldung fehlgeschlagen: Benutzername ungültig</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Anmeldung fehlgeschlagen. Der angegebene Benutzername ist ungültig. Bitte ändere deine Anmeldeeinstellungen im Reiter Optionen und verbinde dich erneut.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Anmeldung fehlgeschlagen. Gemeldeter Grund: %1. Bitte ändere deine Anmeldeeinstellungen im Reiter Optionen und verbinde dich erneut.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Passwort geändert</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Dein Passwort wurde geändert.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Anderswo angemeldet</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Dein Marlpine-Konto wurde verwendet, um sich anderswo anzumelden.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Benutzername kann nicht online geändert werden</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Du musst vom Marlpine-Server getrennt sein, um deinen Benutzernamen zu ändern.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt wurde in den Infobereich minimiert. Klicke auf das Symbol, um es wieder anzuzeigen, oder wähle Beenden im Menü des Symbols, um es zu schließen.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Chatprotokoll</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Protokollordner öffnen</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Nachrichtenliste leeren</translation>
    </message>
    <message>
        <source>MarlpineQt</source>
        <translation>MarlpineQt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Benutzerliste aus dem ursprünglichen Marlpine-Client importieren</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Um deine Benutzerliste zu importieren, muss dein ursprünglicher Marlpine-Client so eingestellt sein, dass er Konfigurationsdaten nicht in der Registry speichert (unter Options-&gt;General), und die Datei hotlist.cfg muss dann auf deinem Rechner gefunden werden. Der nächste Dialog fragt dich nach dem genauen Ort der Datei hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Konfigurationsdatei der Benutzerliste suchen</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Der Import konnte nicht abgeschlossen werden.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>Die neueste Kopie Ihrer Client-Konfigurationsdaten konnte nicht gelesen werden, daher wurde eine ältere Kopie geladen. Die unlesbare Kopie bleibt in %1 erhalten.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Fehler beim Speichern der Konfigurationsdaten</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Ihre Client-Konfigurationsdaten konnten nicht in %1 gespeichert werden. Was sich seit dem letzten erfolgreichen Speichern geändert hat, geht verloren, wenn der Client endet, bevor ein Speichern gelingt.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Gespräch entfernen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Willst du wirklich alle ausgewählten Gespräche entfernen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Willst du dein Gespräch mit %1 wirklich entfernen?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Alle Gespräche entfernen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Willst du wirklich ALLE deine Gespräche entfernen?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Gespräch aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Gespräche aus der Liste entfernen</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Nachricht an mehrere Benutzer</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Nachricht senden</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Alle Benutzer der Liste</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Herunterladende Benutzer</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>Gruppe: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Um Benutzern Nachrichten zu senden, musst du online sein.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Aktuelle Version</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Neueste verfügbare</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Diese Version überspringen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>MarlpineQt-Aktualisierung</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Build %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Treffer</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Automatisch betreten [an]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Automatisch betreten [aus]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Aktivitätshinweis [an]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Aktivitätshinweis [aus]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Nicht verbunden: Die Zeile wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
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
        <translation>Formular</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Pinnwand des Raums</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Um auf die Pinnwand zu schreiben, musst du online sein.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Raumname</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Raum anlegen</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Raumliste aktualisieren</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Einladungen in private Räume annehmen</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Automatisch betreten umschalten</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Aktivitätshinweis umschalten</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Chatprotokoll</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Pinnwand des Raums</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Mitgliedschaft aufgeben</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Raum aufgeben</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Raum betreten</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Mitgliedschaft aufgeben?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Willst du deine Mitgliedschaft im privaten Raum %1 wirklich aufgeben?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Willst du WIRKLICH den Besitz des privaten Raums %1 aufgeben?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>WIRKLICH?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Einladungen in private Räume ablehnen</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Benutzerliste</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Nach Verfügbarkeit sortieren</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Nach Geschwindigkeit sortieren</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Ordner aufklappen</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Benutzer aufklappen</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Zur Wunschliste hinzufügen</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Suche erneut eingeben</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Suche anhalten</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Alle Suchen schließen</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Von der Wunschliste entfernen</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Nach Verfügbarkeit sortieren [an]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Ordner aufklappen [an]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Benutzer aufklappen [an]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Ordner aufklappen [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Benutzer aufklappen [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Nach Geschwindigkeit sortieren [an]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Suche angehalten</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Nichts zu suchen: Wörter aus einem Buchstaben werden bei der Suche ausgelassen.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Suchen in:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Manuelle Suchen</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Wunschlistensuchen</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Empfangene Suchen</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Raum: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Wunschlistensuche</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Alle Suchen der Wunschliste einschalten</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Alle Suchen der Wunschliste abschalten</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Manuell suchen</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Wiederholte Ergebnisse anzeigen</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Wiederholte Ergebnisse verwerfen</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Suche von der Wunschliste entfernen</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Datei(en) herunterladen</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Ordner herunterladen</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Ordner durchsuchen</translation>
    </message>
</context>
<context>
    <name>SearchResultsForm</name>
    <message>
        <source>Y</source>
        <translation>J</translation>
    </message>
    <message>
        <source>Save Filter</source>
        <translation>Filter speichern</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Filter entfernen</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>verwandte Suchen</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Wiederholte Ergebnisse verwerfen</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhilfe</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- gespeicherte Filter</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Standardfilter</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Dateiliste wird angefordert...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Keine Dateien erhalten. Der Benutzer gibt keine Dateien frei oder alle nur privat.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Ordner herunterladen</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Ordner angehalten einreihen</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Datei(en) herunterladen</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Ebene aufklappen</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Ebene aufklappen [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Freigabe in Datei exportieren</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Die Freigabe konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Es konnte keine Verbindung zum Benutzer hergestellt werden. Wenn dir das oft passiert, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>hier prüfen</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> — ob dein Port offen ist.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhilfe</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Ordner werden durchsucht</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Zuletzt durchsuchter Ordner:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>letzter Ordner</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Durchsuchte Dateien:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>Anzahl Dateien</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Ebene aufklappen</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Alle zuklappen</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Alle aufklappen</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>In Datei speichern</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Benutzer erneut durchsuchen</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Hochladen an %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Halte Marlpine am Leben!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Liebe Marlpine-Nutzerin, lieber Marlpine-Nutzer,</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine ist kostenlos, zeigt keine Werbung und bringt keine Zusatzsoftware mit. Wir sind ganz auf deine Unterstützung angewiesen, um das System am Leben zu halten! Als Dank für deine Unterstützung bieten wir eine Reihe dauerhafter und befristeter Vorteile, die auf unserer Spendenseite aufgeführt sind.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Bring mich hin!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Nein, danke</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Platz</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Ordner aufklappen [an]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Ordner aufklappen [aus]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Benutzer aufklappen [an]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Benutzer aufklappen [aus]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Download-Geschwindigkeit begrenzen auf</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobyte pro Sekunde</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Fertige Downloads entfernen</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Upload-Plätze</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Upload-Geschwindigkeit begrenzen auf</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Fertige/abgebrochene Uploads entfernen</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Uploads</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Ordner aufklappen</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Benutzer aufklappen</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Fertige entfernen</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Download-Ordner öffnen</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Fertige und abgebrochene entfernen</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Uploads beenden und schließen [aus]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Uploads beenden und schließen [an]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Übertragungen</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>Wartend</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Lokaler Fehler</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Lädt herunter</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Lädt hoch</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbinde</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Anfrage</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Warte auf Versatz</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Gesperrt</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Datei nicht freigegeben</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgesagt</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Beenden steht an</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Zu viele Dateien</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Zu viele Megabyte</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Fehler beim Lesen der Datei</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Nicht erlaubte Dateiendung</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Typ-Navigator</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhilfe</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Ordner hochladen</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Datei(en) hochladen</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Ebene aufklappen [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Ebene aufklappen</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Uploads entfernen</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Upload entfernen</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Benutzergruppen einrichten</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Download-Priorität</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Legt die Download-Priorität der Benutzer dieser Gruppe fest. Benutzer in mehreren Gruppen erhalten die Priorität ihrer am höchsten eingestuften Gruppe.

Eine Priorität von 0 ändert die Reihenfolge der Downloads von Benutzern dieser Gruppe gegenüber anderen Downloads nicht. Eine Priorität von 1 oder mehr stellt Downloads von Benutzern dieser Gruppe vor alle anderen Downloads, außer solche mit höherer Priorität.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Uploads von Benutzern dieser Gruppe annehmen</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Gruppe löschen</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Gruppe löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Willst du diese Benutzergruppe wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Neue Gruppe anlegen</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Benutzergruppen für</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Upload-Plätze</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Frei zum Hochladen?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Wartende Uploads</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Wird angefordert...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Keine Benutzerinfo.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Es konnte keine Verbindung zum Benutzer hergestellt werden.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Gruppen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Benutzerliste</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Benutzerinfo</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Nicht freigegeben</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignoriert</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Online-Hinweise</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Benutzer hinzufügen</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Benutzergruppen einrichten</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Benutzern eine Nachricht senden</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Benutzer eine Nachricht senden</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Gruppen des Benutzers festlegen</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Benutzer aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Benutzer zur Liste hinzufügen</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Dateien des Benutzers durchsuchen</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Dateien an den Benutzer hochladen</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Benutzerinfo abrufen</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Notiz zum Benutzer bearbeiten</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Notiz zum Benutzer hinzufügen</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Online-Hinweis entfernen</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Melden, wenn der Benutzer online kommt</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Privilegien schenken</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Dateien wieder für den Benutzer freigeben</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Dateien nicht mehr für den Benutzer freigeben</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Benutzer nicht mehr ignorieren</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Benutzer ignorieren</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Benutzerprotokoll ansehen</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Private Räume</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Mitgliedschaft entziehen</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Zum Mitglied machen</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Zum Operator machen</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Operatorstatus entziehen</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
</TS>
