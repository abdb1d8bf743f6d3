<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Assente</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponibile</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Grazie per sostenere Marlpine!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Sostieni Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>%1 giorni rimasti</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Aggiungi cartella condivisa</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Scegli &amp;cartella</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Cartella accessibile a tutti</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Cartella accessibile a tutti gli utenti della lista</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Cartella accessibile a gruppi specifici della lista:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>La cartella è visibile a tutti</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Scegli la cartella da condividere</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Aggiungi utente</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nome utente:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Il nome utente non può essere vuoto.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>L&apos;utente è già nella lista.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Utente aggiunto alla lista.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Il nome utente non esiste.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Messaggio dell&apos;amministratore di MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Inviato</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Cambia porta di ascolto</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Nuova porta:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambia</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Numero di porta non valido</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Il numero di porta deve essere compreso tra 1 e %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Numero di porta non cambiato</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Il numero di porta non è stato cambiato.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Cambio della porta di ascolto in sospeso</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Le modifiche alla porta di ascolto avranno effetto al riavvio del client.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Cambia password</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nuova password:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Non connesso: messaggio non inviato.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Cancella registro</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Non è stato possibile cancellare il registro: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Cancellare il registro?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Vuoi davvero cancellare il contenuto di questo registro?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>L&apos;inizio di questo registro non è mostrato: solo gli ultimi %1 MiB.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Lista messaggi</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Scegli i colori</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambia</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Crea stanza</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Crea stanza privata</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Crea/entra nella stanza</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Devi essere connesso per creare una stanza o entrarvi.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Dati</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Elem</translation>
    </message>
    <message>
        <source>#Cnct</source>
        <translation>#Conn</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Utenti seguiti</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Registri</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Scarica dati</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Mostra dati</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Navigatore dei tipi</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>In linea</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Non in linea</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Dati scaricati correttamente</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Dati del client scaricati correttamente nel file.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Scaricamento dei dati non riuscito</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Errore durante lo scaricamento dei dati del client nel file.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Scarica i file della cartella</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Nome file</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Salva nella sottocartella:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Deseleziona tutto</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Seleziona i visibili nei risultati di ricerca</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Coda in pausa</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Scarica selezionati</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Richiesta della lista dei file nella cartella...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Vengono mostrati tutti i file.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Sono mostrati solo i primi %1 file.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Apri file</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Apri cartella</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Riprova il download</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Riprova i download</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Metti in pausa il download</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Metti in pausa i download</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Riprendi il download</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Riprendi i download</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Rimuovi download</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Rimuovi download</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Avvisami quando...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Il download del file è completato</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Il download della cartella è completato</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Tutti i download dall&apos;utente sono completati</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Ripeti la ricerca: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Estensioni escluse dai download</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Nuova estensione esclusa</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Aiuto filtro</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Scrivi delle parole nel campo del filtro per mostrare solo le combinazioni di cartelle e file che contengono quelle parole. Per esempio, scrivere:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>nel campo del filtro mostrerà solo i file che contengono entrambe le parole (considerando anche la loro cartella.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Anteponi un trattino a una parola perché i file mostrati </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>non</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> contengano la parola:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Mostrerà gli stessi file del primo esempio, tranne quelli che hanno </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> nel nome o nel nome della cartella.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Inoltre, queste parole speciali filtrano i file in base ad alcuni attributi:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>numero</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (mostra i file audio con un bitrate minimo di </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (mostra i file con una dimensione minima di </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (mostra le cartelle con almeno </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> file)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (mostra i file audio a bitrate variabile)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (mostra i file audio a bitrate costante)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Abbreviazioni ammesse: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> invece di </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>invece di </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Per esempio, scrivendo questo nel campo del filtro:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Mostrerà tutti i file con &apos;lackluster&apos; e &apos;container&apos; nel nome o nel nome della cartella, codificati a bitrate costante, con un bitrate minimo di 320, una dimensione minima di 10 megabyte e che si trovano in cartelle con almeno 8 file visibili (non filtrati).</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Con le abbreviazioni, questo esempio è identico al precedente:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Parole filtrate della chat</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Messaggi filtrati</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Parole filtrate</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Aggiungi</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Regala privilegi a</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Numero di giorni da regalare</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Regala</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Devi essere connesso per regalare privilegi.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Nome utente e password non validi</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>L&apos;accesso non è riuscito perché la combinazione di nome utente e password è errata. Se non accedi da molto tempo, il tuo nome utente potrebbe essere stato liberato e preso da un altro utente. Prova ad accedere con un altro nome utente e password usando il pulsante qui sotto, o il pulsante &apos;Accedi come&apos; sopra la scheda Opzioni-&amp;gt;Accesso.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Accedi con un altro nome utente/password</translation>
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
        <translation>Registro dell&apos;elemento</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tutti</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Accedi come...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nome utente</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Accesso</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Imposta nome utente/password</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Sfondo delle finestre</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Testo delle finestre</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Sfondo dei campi</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Testo dei campi</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Sfondo dei pulsanti</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Testo dei pulsanti</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Trasferimenti - In coda</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Trasferimenti - Completati</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Trasferimenti - In corso</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Trasferimenti - Falliti</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Trasferimenti - In pausa</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Trasferimenti - Altri</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Chat - Nomi utente</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Chat - Orari</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Chat - Stati</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Chat - Messaggi propri</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Ripristinare i colori?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Vuoi davvero ripristinare i colori del client?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Impostazione della lingua</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>La lingua scelta avrà effetto al prossimo avvio di MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Tutti</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista utenti</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Nessuno</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Nessuna]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Questo desktop non ha un&apos;area di notifica.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>La porta offuscata è %1; se inoltri le porte manualmente,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>assicurati di aprire anche questa.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Scegli immagine</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Ripristina dimensioni</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Le dimensioni verranno ripristinate al prossimo avvio del client.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Scegli file audio</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>File audio</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Suono predefinito:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Chat privata:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Chat della stanza:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Risultati della lista dei desideri:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Condivisione sfogliata:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Avviso di download:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Avviso utente in linea:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Informazioni utente:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Disattiva automaticamente le porte di ascolto dopo</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>tentativi di connessione in</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>secondi per</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondi</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Verifica porte</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Porta del server</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Porta di ascolto</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>La porta offuscata è...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Usa la mappatura delle porte NAT-PMP</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Attiva porte di ascolto</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Usa la mappatura delle porte UPnP</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nome utente</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Accesso</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Cartella dei download</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Cartelle condivise</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Limita il numero di invii in coda per utente</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Limita i megabyte di invii in coda per utente</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Invia subito i file più piccoli di</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobyte</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Accetta invii da tutti gli utenti della lista</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Invia un avviso agli utenti che scaricano senza condividere nulla</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Estensioni escluse dai download di cartelle:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Non creare sottocartelle per i download singoli</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Non dividere i download nelle cartelle Downloading e Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Non creare cartelle con il nome dell&apos;utente</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Limita il numero di risultati per ricerca</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Mostra i risultati di ricerca condivisi privatamente</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Mostra i file condivisi privatamente quando sfogli le condivisioni</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Mostra i file in una finestra quando scarichi cartelle dai risultati di ricerca</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Condivisione file</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Lingua:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Riduci nell&apos;area di notifica alla chiusura</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Usa la vista classica dei trasferimenti (lista invece di albero, richiede il riavvio del client)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Usa i risultati di ricerca classici (lista invece di albero, vale per le nuove ricerche)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Mostra invii e download nella stessa scheda</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Espandi automaticamente le condivisioni appena sfogliate</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Scheda aperta all&apos;avvio:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Trasferimenti</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Stanze</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Utenti</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Orari nella chat:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>In base all&apos;attività</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Per messaggio (breve)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Per messaggio (lungo)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Nessun orario</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Mostra lo stato assente nell&apos;icona dell&apos;applicazione</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Apri la finestra dei gruppi quando un utente viene aggiunto alla lista</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Mostra la diagnostica</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Mostra i pulsanti degli eventi</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Scarica le cartelle con un doppio clic</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Scegli i colori dell&apos;applicazione</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Colori predefiniti</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Scegli il carattere dell&apos;applicazione</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Carattere predefinito</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Stile dell&apos;applicazione Qt:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Ripristina le dimensioni di finestre e colonne</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Interfaccia</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Salva i dati del client ogni</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuti</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Passa automaticamente ad assente quando inattivo</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Registra le chat delle stanze</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Registra le chat private</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Avvisa alla ricezione di messaggi privati da</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Codifica per tradurre i caratteri non Unicode </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Attiva il registro per utente (solo per debug particolari)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Cancella cronologia ricerche</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Parole filtrate della chat</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Informazioni utente</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Scegli file</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Suoni di notifica</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Esporta i dati di configurazione del client</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Importa i dati di configurazione del client</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Importa la lista utenti dal client Marlpine originale</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 file aggiunti.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 file rimossi.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>File condivisi rianalizzati</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Cartella condivisa</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Accessibile a</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Imposta permessi della cartella</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Non condividere più la cartella</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostica</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Dati importati correttamente</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Dati del client importati correttamente!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Importazione dei dati non riuscita</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Impossibile importare i dati del client.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Errore nel caricamento dei dati di configurazione</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Impossibile caricare i dati di configurazione del client. Si riparte da zero...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Scegli un file in cui scrivere i dati di configurazione</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Dati del client esportati</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>I dati del client sono stati scritti nel file scelto.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Esportazione dei dati del client non riuscita</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Impossibile scrivere i dati del client nel file scelto.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Scegli un file da cui caricare i dati di configurazione</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Dati del client Marlpine</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Importazione dei dati rifiutata</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Il file scelto è stato scritto da un&apos;altra versione del client e non può essere importato. Restano in uso i dati attuali.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Il file scelto è danneggiato o non contiene dati di configurazione del client e non può essere importato. Restano in uso i dati attuali.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Riavvia il client</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Chiudi e riavvia il client Marlpine per caricare i dati di configurazione dal file scelto.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Imposta cartella dei download</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Condividi cartella</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Rianalizza le condivisioni</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connetti</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Accedi come</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Cambia porta di ascolto</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Cambia password</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Invia un messaggio all&apos;utente</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Sfoglia i file dell&apos;utente</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Aggiungi utente</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Fai doppio clic per cambiare nome utente e password</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Condividere una cartella?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Molti utenti di Marlpine chiedono di condividere qualcosa prima di scaricare da loro. Vuoi condividere una cartella adesso?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>In futuro</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Puoi sempre condividere altre cartelle con il pulsante Condividi cartella nella scheda Opzioni-&gt;Condivisione file.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connessione...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Disconnetti</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Accesso non riuscito: nome utente non valido</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Accesso non riuscito. Il nome utente indicato non è valido. Modifica le impostazioni di accesso nella scheda Opzioni e riconnettiti.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Accesso non riuscito</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Accesso non riuscito. Motivo indicato: %1. Modifica le impostazioni di accesso nella scheda Opzioni e riconnettiti.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Password cambiata</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>La password è stata cambiata.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Accesso effettuato altrove</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Il tuo account Marlpine è stato usato per accedere altrove.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Impossibile cambiare nome utente mentre sei connesso</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Devi disconnetterti dal server di Marlpine per cambiare nome utente.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt è stato ridotto nell&apos;area di notifica. Fai clic sull&apos;icona per mostrarlo di nuovo, o scegli Esci dal menu dell&apos;icona per chiuderlo.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Registro chat</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Cancella registro</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Apri cartella dei registri</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Svuota lista messaggi</translation>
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
        <translation>Sfoglia</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opzioni</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Importazione della lista utenti dal client Marlpine originale</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Per importare la lista utenti, il client Marlpine originale deve essere impostato per non salvare i dati di configurazione nel registro (in Options-&gt;General), e poi bisogna trovare il file hotlist.cfg sul computer. La prossima finestra ti chiederà di andare nella posizione esatta del file hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Trova il file di configurazione della lista utenti</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Impossibile completare l&apos;importazione.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>Non è stato possibile leggere la copia più recente dei dati di configurazione del client, quindi è stata caricata una copia precedente. La copia illeggibile è conservata in %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Errore durante il salvataggio dei dati di configurazione</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Non è stato possibile salvare i dati di configurazione del client in %1. Le modifiche dall&apos;ultimo salvataggio riuscito andranno perse se il client termina prima che un salvataggio riesca.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Rimuovere la conversazione?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Vuoi davvero rimuovere tutte le conversazioni selezionate?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Vuoi davvero rimuovere la conversazione con %1?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Rimuovere tutte le conversazioni?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Vuoi davvero rimuovere TUTTE le conversazioni?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Rimuovi la conversazione dalla lista</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Rimuovi le conversazioni dalla lista</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Messaggio a più utenti</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Invia messaggio</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Tutti gli utenti della lista</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Utenti che scaricano</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>gruppo: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Devi essere connesso per inviare messaggi agli utenti.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Versione attuale</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Ultima disponibile</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Salta questa versione</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Aggiornamento di MarlpineQt</translation>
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
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Corrispondenza</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Riprendi</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Ingresso automatico [sì]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Ingresso automatico [no]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Avviso di attività [sì]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Avviso di attività [no]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Non connesso: la riga non è stata inviata.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>File</translation>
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
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Bacheca della stanza</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Devi essere connesso per scrivere sulla bacheca.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Nome della stanza</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Utenti</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Crea stanza</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Aggiorna la lista delle stanze</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Accetta inviti alle stanze private</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Attiva/disattiva ingresso automatico</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Attiva/disattiva avviso di attività</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Registro chat</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Bacheca della stanza</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Rinuncia all&apos;iscrizione</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Rinuncia alla stanza</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Entra nella stanza</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Rinunciare all&apos;iscrizione?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Vuoi davvero rinunciare all&apos;iscrizione alla stanza privata %1?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Sei DAVVERO sicuro di voler rinunciare alla proprietà della stanza privata %1?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>DAVVERO?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Rifiuta inviti alle stanze private</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Tutti</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista utenti</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Ordina per disponibilità</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Ordina per velocità</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Espandi cartelle</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Espandi utenti</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Aggiungi alla lista dei desideri</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Riscrivi la ricerca</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Interrompi ricerca</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Chiudi tutte le ricerche</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Libero</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributi</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Rimuovi dalla lista dei desideri</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Ordina per disponibilità [sì]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Espandi cartelle [sì]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Espandi utenti [sì]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Espandi cartelle [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Espandi utenti [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>sì</translation>
    </message>
    <message>
        <source>off</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Ordina per velocità [sì]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Ricerca interrotta</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Niente da cercare: le parole di una sola lettera vengono escluse dalle ricerche.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Cerca in:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Ricerche manuali</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Ricerche della lista dei desideri</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Ricerche ricevute</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Stanza: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Ricerca della lista dei desideri</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Attiva tutte le ricerche della lista dei desideri</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Disattiva tutte le ricerche della lista dei desideri</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Ricerca manuale</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Mostra risultati ripetuti</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Scarta risultati ripetuti</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Rimuovi la ricerca dalla lista dei desideri</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Scarica file</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Scarica cartelle</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Sfoglia cartella</translation>
    </message>
</context>
<context>
    <name>SearchResultsForm</name>
    <message>
        <source>Y</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Save Filter</source>
        <translation>Salva filtro</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Rimuovi filtro</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>ricerche correlate</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Scarta risultati ripetuti</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aiuto filtro</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- filtri salvati</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Filtro predefinito</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributi</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Richiesta della lista dei file...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Nessun file ricevuto. L&apos;utente non condivide alcun file o li condivide tutti privatamente.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Scarica cartella</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Metti la cartella in coda in pausa</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Scarica file</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Espandi livello</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Espandi livello [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Esporta condivisione su file</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Impossibile scrivere la condivisione in %1: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Impossibile stabilire una connessione con l&apos;utente. Se ti succede spesso, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>verifica qui</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> se la tua porta è aperta.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aiuto filtro</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Finestra di dialogo</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Analisi delle cartelle in corso</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Ultima cartella analizzata:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>ultima cartella</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>File analizzati:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>numero di file</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Espandi livello</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Comprimi tutto</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Espandi tutto</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Salva su file</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Sfoglia di nuovo l&apos;utente</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Invio a %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Mantieni in vita Marlpine!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Caro utente di Marlpine,</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine è gratuito, non mostra pubblicità e non include software aggiuntivo. Contiamo interamente sul tuo sostegno per mantenere in vita il sistema! Per ringraziarti del tuo sostegno offriamo alcuni vantaggi permanenti e temporanei, elencati nella nostra pagina delle donazioni.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Portami lì!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Ricordamelo più tardi</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>No, grazie</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stato</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Avanzamento</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Tempo rimasto</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Posto</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Espandi cartelle [sì]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Espandi cartelle [no]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Espandi utenti [sì]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Espandi utenti [no]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Limita la velocità di download a</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobyte al secondo</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Rimuovi i download completati</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Posti di invio</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Limita la velocità di invio a</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Rimuovi gli invii completati/interrotti</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Invii</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Espandi cartelle</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Espandi utenti</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Rimuovi completati</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Apri cartella dei download</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Rimuovi completati e interrotti</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Completa gli invii ed esci [no]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Completa gli invii ed esci [sì]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Trasferimenti</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Completato</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>In coda</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Interrotto</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Errore locale</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Download in corso</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Invio in corso</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Rifiutato</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connessione</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Richiesta</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>In attesa della posizione</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>In pausa</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Bandito</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>File non condiviso</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Annullato</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Chiusura in attesa</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Troppi file</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Troppi megabyte</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Errore di lettura del file</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Estensione non consentita</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Navigatore dei tipi</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aiuto filtro</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributi</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Invia cartella</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Invia file</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Espandi livello [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Espandi livello</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Apri file</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Apri cartella</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Rimuovi invii</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Rimuovi invio</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Configura gruppi di utenti</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Priorità di download</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Definisce la priorità di download degli utenti di questo gruppo. Gli utenti che appartengono a più gruppi ricevono la priorità del loro gruppo meglio classificato.

Una priorità di 0 non cambia l&apos;ordine dei download degli utenti di questo gruppo rispetto agli altri. Una priorità di 1 o più mette i download degli utenti di questo gruppo davanti a tutti gli altri, tranne quelli con priorità più alta.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Accetta invii dagli utenti di questo gruppo</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Elimina gruppo</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Eliminare il gruppo?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Vuoi davvero eliminare questo gruppo di utenti?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Crea nuovo gruppo</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Gruppi dell&apos;utente</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Posti di invio</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Libero di inviare?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Invii in coda</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Richiesta...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Nessuna informazione sull&apos;utente.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Impossibile stabilire una connessione con l&apos;utente.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Utente</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>File</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Gruppi</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista utenti</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Informazioni utente</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Non condiviso</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignorati</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Avvisi di connessione</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Aggiungi utente</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Configura gruppi di utenti</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Invia un messaggio agli utenti</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Invia un messaggio all&apos;utente</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Imposta i gruppi dell&apos;utente</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Rimuovi utente dalla lista</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Aggiungi utente alla lista</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Sfoglia i file dell&apos;utente</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Invia file all&apos;utente</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Informazioni sull&apos;utente</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Modifica nota sull&apos;utente</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Aggiungi nota sull&apos;utente</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Rimuovi avviso di connessione</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Avvisa quando l&apos;utente si connette</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Regala privilegi</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Condividi di nuovo i file con l&apos;utente</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Non condividere più i file con l&apos;utente</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Non ignorare più l&apos;utente</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Ignora utente</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Vedi registro utente</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Stanze private</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Revoca l&apos;iscrizione all&apos;utente</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Rendi l&apos;utente membro</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Rendi l&apos;utente operatore</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Revoca lo stato di operatore all&apos;utente</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
</context>
</TS>
