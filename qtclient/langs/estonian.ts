<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="et">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Eemal</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Saadaval</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Aitäh, et toetad Marlpine&apos;i!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Toeta Marlpine&apos;i!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>%1 päeva jäänud</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Lisa jagatud kaust</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Vali &amp;kaust</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Kaust on kättesaadav kõigile</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Kaust on kättesaadav kõigile loendi kasutajatele</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Kaust on kättesaadav valitud loendi gruppidele:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Kaust on kõigile nähtav</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Vali jagatav kaust</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Lisa kasutaja</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Kasutajanimi:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Kasutajanimi ei tohi olla tühi.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>Kasutaja on juba loendis.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Kasutaja lisati loendisse.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Sellist kasutajanime pole.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>MarlpineQt administraatori sõnum</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Saadetud</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Muuda kuulamisporti</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Uus port:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Muuda</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Vigane pordi number</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Pordi number peab olema vahemikus 1 kuni %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Pordi number muutmata</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Pordi numbrit ei muudetud.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Kuulamispordi muutmine ootel</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Kuulamispordi muudatused jõustuvad pärast kliendi taaskäivitamist.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Muuda parooli</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Uus parool:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Ühendus puudub: sõnumit ei saadetud.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Tühjenda logi</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Logi ei õnnestunud kustutada: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Kas tühjendada logi?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Kas soovid kindlasti selle logi sisu kustutada?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Selle logi algust ei näidata: ainult viimased %1 MiB.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Sõnumite loend</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Vali värvid</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Muuda</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Loo tuba</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Loo privaattuba</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Loo tuba/sisene tuppa</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Toa loomiseks või sinna sisenemiseks pead olema võrgus.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Andmed</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tüüp</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Elem</translation>
    </message>
    <message>
        <source>#Cnct</source>
        <translation>#Seos</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Jälgitavad kasutajad</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Logid</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Tee andmetest väljavõte</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Näita andmeid</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Tüübinavigaator</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Võrgus</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Võrgust väljas</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Andmete väljavõte õnnestus</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Kliendi andmed kirjutati edukalt faili.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Andmete väljavõte ebaõnnestus</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Kliendi andmete faili kirjutamisel tekkis viga.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Laadi kausta failid alla</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Failinimi</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Salvesta alamkausta:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Vali kõik</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Tühista valik</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Vali otsingutulemustes nähtavad</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Järjekord peatatud</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Laadi valitud alla</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Kausta failide loendi pärimine...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Näidatakse kõiki faile.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Näidatakse ainult esimest %1 faili.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Ava fail</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ava kaust</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Proovi allalaadimist uuesti</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Proovi allalaadimisi uuesti</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Peata allalaadimine</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Peata allalaadimised</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Jätka allalaadimist</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Jätka allalaadimisi</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Eemalda allalaadimised</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Eemalda allalaadimine</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Teata mulle, kui...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Faili allalaadimine on lõpetatud</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Kausta allalaadimine on lõpetatud</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Kõik kasutajalt allalaadimised on lõpetatud</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Korda otsingut: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Välistatud allalaadimislaiendid</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Uus välistatud laiend</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eemalda</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Filtri abi</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Kirjuta filtrikasti sõnad, et näidata ainult neid kaustade ja failide kombinatsioone, mis neid sõnu sisaldavad. Näiteks kui kirjutad:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>filtrikasti, näidatakse ainult faile, mis sisaldavad mõlemat sõna (arvestades ka nende kausta.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Lisa sõna ette kriips, et näidatud failid </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>ei</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> sisalda sõna:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Näitab samu faile mis esimene näide, välja arvatud failid, millel on </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> oma nimes või kausta nimes.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Lisaks filtreerivad need erisõnad faile teatud omaduste järgi:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>arv</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (näitab helifaile, mille bitikiirus on vähemalt </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (näitab faile, mille suurus on vähemalt </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (näitab kaustu, milles on vähemalt </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> faili)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (näitab muutuva bitikiirusega helifaile)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (näitab püsiva bitikiirusega helifaile)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Lubatud lühendid: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> asemel </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>asemel </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Näiteks kui kirjutad filtrikasti:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Näitab kõiki faile, mille nimes või kausta nimes on &apos;lackluster&apos; ja &apos;container&apos;, mis on kodeeritud püsiva bitikiirusega, bitikiirusega vähemalt 320, suurusega vähemalt 10 megabaiti ja mis asuvad kaustades, kus on vähemalt 8 nähtavat (filtreerimata) faili.</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Lühenditega on see näide sama mis eelmine:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Vestluse filtrisõnad</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Filtreeritud sõnumid</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Filtrisõnad</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eemalda</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Lisa</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Kingi privileege kasutajale</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Kingitavate päevade arv</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Kingi</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Privileegide kinkimiseks pead olema võrgus.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Vigane kasutajanimi ja parool</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>Sisselogimine ebaõnnestus vale kasutajanime ja parooli kombinatsiooni tõttu. Kui sa pole tükk aega sisse loginud, võib su kasutajanimi olla vabastatud ja kellegi teise poolt võetud. Proovi sisse logida teise kasutajanime ja parooliga allpool oleva nupuga või nupuga &apos;Logi sisse kui&apos; kaardi Valikud-&amp;gt;Sisselogimine kohal.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Logi sisse teise kasutajanime/parooliga</translation>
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
        <translation>Elemendi logi</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Kõik</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Logi sisse kui...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Kasutajanimi</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Parool</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Sisselogimine</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Määra kasutajanimi/parool</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Akende taust</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Akende tekst</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Sisestusväljade taust</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Sisestusväljade tekst</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Nuppude taust</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Nuppude tekst</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Ülekanded - Järjekorras</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Ülekanded - Lõpetatud</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Ülekanded - Pooleli</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Ülekanded - Ebaõnnestunud</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Ülekanded - Peatatud</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Ülekanded - Muud</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Vestlus - Kasutajanimed</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Vestlus - Ajatemplid</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Vestlus - Olekud</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Vestlus - Omad sõnumid</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Kas lähtestada värvid?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Kas soovid kindlasti kliendi värvid lähtestada?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Keele seade</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Keele seade jõustub MarlpineQt järgmisel käivitamisel.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Kõik</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Kasutajaloend</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Mitte keegi</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Puudub]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Sellel töölaual pole süsteemisalve.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>Hägustatud port on %1; kui suunad oma porte käsitsi,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>ava kindlasti ka see.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Vali pilt</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Lähtesta suuruste seaded</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Suuruste seaded lähtestatakse kliendi järgmisel käivitamisel.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Vali helifail</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Helifailid</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Vaikeheli:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Privaatvestlus:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Toa vestlus:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Soovinimekirja tulemused:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Sirvitud jagamine:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Allalaadimise teade:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Kasutaja võrgus:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Kasutaja teave:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Lülita kuulamispordid automaatselt välja pärast</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>ühenduskatset ajaga</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>sekundiks</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>sekundit</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Kontrolli porte</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Serveri port</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Kuulamisport</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>Hägustatud port on...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Kasuta NAT-PMP pordivastendust</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Luba kuulamispordid</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Kasuta UPnP pordivastendust</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Kasutajanimi</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Sisselogimine</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Allalaadimiste kaust</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Jagatud kaustad</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Piira kasutaja järjekorras olevate üleslaadimiste arvu</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Piira kasutaja järjekorras olevate üleslaadimiste megabaite</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Laadi kohe üles failid, mis on väiksemad kui</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobaiti</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Võta vastu üleslaadimisi kõigilt loendi kasutajatelt</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Saada hoiatus allalaadivatele kasutajatele, kes midagi ei jaga</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvesta</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Kaustade allalaadimisel välistatud failinimelaiendid:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Muuda</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Ära loo üksikute allalaadimiste jaoks alamkaustu</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Ära jaga allalaadimisi kaustadesse Downloading ja Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Ära loo kasutajanimega kaustu</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Piira otsingu tulemuste arvu</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Näita privaatselt jagatud otsingutulemusi</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Näita privaatselt jagatud faile jagamiste sirvimisel</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Näita faile dialoogis, kui laadid otsingutulemustest kaustu alla</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Failide jagamine</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Keel:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Minimeeri sulgemisel salve</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Kasuta klassikalist ülekannete vaadet (loend puu asemel, vajab kliendi taaskäivitamist)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Kasuta klassikalisi otsingutulemusi (loend puu asemel, kehtib uutele otsingutele)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Näita üles- ja allalaadimisi samal kaardil</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Laienda äsja sirvitud jagamised automaatselt</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Käivitamisel avatav kaart:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Ülekanded</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Toad</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Otsi</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Kasutajad</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Vestluse ajatemplid:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Tegevuse järgi</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Iga sõnumi juures (lühike)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Iga sõnumi juures (pikk)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Ajatempliteta</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Näita eemal-olekut rakenduse ikoonil</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Ava gruppide aken, kui kasutaja lisatakse loendisse</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Näita diagnostikat</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Näita sündmuste nuppe</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Laadi kaustad topeltklõpsuga alla</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Vali rakenduse värvid</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Vaikevärvid</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Vali rakenduse font</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Vaikefont</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Qt rakenduse stiil:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Lähtesta akende ja veergude suurused</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Liides</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Salvesta kliendi andmed iga</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuti järel</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Lülitu jõudeolekus automaatselt eemal-olekusse</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Logi tubade vestlused</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Logi privaatvestlused</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Teata privaatsõnumitest kasutajatelt</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Koodileht mitte-Unicode märkide tõlkimiseks </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Luba kasutajapõhine logimine (ainult erilise silumise jaoks)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Tühjenda otsinguajalugu</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Vestluse filtrisõnad</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Üldine</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Tühjenda</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Kasutaja teave</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Vali fail</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Teavitushelid</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Ekspordi kliendi seadistusandmed</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Impordi kliendi seadistusandmed</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Impordi kasutajaloend algsest Marlpine&apos;i kliendist</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Lisad</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 faili lisatud.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 faili eemaldatud.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Jagatud failid uuesti skannitud</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Jagatud kaust</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Kättesaadav</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Määra kausta õigused</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Lõpeta kausta jagamine</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostika</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Andmed imporditi edukalt</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Kliendi andmed imporditi edukalt!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Andmete import ebaõnnestus</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Kliendi andmeid ei õnnestunud importida.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Seadistusandmete laadimisel tekkis viga</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Kliendi seadistusandmeid ei õnnestunud laadida. Alustatakse algusest...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Vali fail, kuhu seadistusandmed kirjutada</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Kliendi andmed eksporditud</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Kliendi andmed kirjutati edukalt valitud faili.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Kliendi andmete eksport ebaõnnestus</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Kliendi andmeid ei õnnestunud valitud faili kirjutada.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Vali fail, millest seadistusandmed laadida</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Marlpine&apos;i kliendi andmed</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Andmete importimisest keelduti</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Valitud faili kirjutas kliendi teine versioon ja seda ei saa importida. Kasutusse jäävad praegused andmed.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Valitud fail on kahjustatud või ei sisalda kliendi seadistusandmeid ja seda ei saa importida. Kasutusse jäävad praegused andmed.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Käivita klient uuesti</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Sulge ja käivita Marlpine&apos;i klient uuesti, et laadida seadistusandmed valitud failist.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Määra allalaadimiste kaust</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Jaga kausta</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Skanni jagamised uuesti</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Ühenda</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Logi sisse kui</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Muuda kuulamisporti</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Muuda parooli</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Saada kasutajale sõnum</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Sirvi kasutaja faile</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Lisa kasutaja</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Topeltklõpsa, et muuta oma kasutajanime ja parooli</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Kas jagada kausta?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Paljud Marlpine&apos;i kasutajad nõuavad, et jagaksid midagi, enne kui neilt alla laadid. Kas soovid kohe mõne kausta jagada?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>Edaspidi</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Lisakaustu saad alati jagada nupuga Jaga kausta kaardil Valikud-&gt;Failide jagamine.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Ühendamine...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Katkesta ühendus</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Sisselogimine ebaõnnestus: vigane kasutajanimi</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Sisselogimine ebaõnnestus. Antud kasutajanimi on vigane. Muuda oma sisselogimise seadeid kaardil Valikud ja proovi uuesti ühendust luua.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Sisselogimine ebaõnnestus</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Sisselogimine ebaõnnestus. Teatatud põhjus: %1. Muuda oma sisselogimise seadeid kaardil Valikud ja proovi uuesti ühendust luua.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Parool muudetud</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Parool muudeti edukalt.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Mujal sisse logitud</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Sinu Marlpine&apos;i kontoga logiti mujal sisse.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Võrgus olles ei saa kasutajanime muuta</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Kasutajanime muutmiseks peab ühendus Marlpine&apos;i serveriga olema katkestatud.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt on minimeeritud süsteemisalve. Klõpsa ikoonil, et seda uuesti näidata, või vali ikooni menüüst Välju, et sulgeda.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Vestluslogi</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Tühjenda logi</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Ava logide kaust</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Tühjenda sõnumite loend</translation>
    </message>
    <message>
        <source>MarlpineQt</source>
        <translation>MarlpineQt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Vestlus</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Sirvi</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Valikud</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Kasutajaloendi import algsest Marlpine&apos;i kliendist</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Kasutajaloendi importimiseks peab algne Marlpine&apos;i klient olema seadistatud seadistusandmeid registrisse mitte salvestama (menüüs Options-&gt;General), ja seejärel tuleb fail hotlist.cfg arvutist üles leida. Järgmine dialoog palub sul liikuda faili hotlist.cfg täpsesse asukohta.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Leia kasutajaloendi seadistusfail</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Importi ei õnnestunud lõpule viia.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>Kliendi seadistusandmete uusimat koopiat ei õnnestunud lugeda, seetõttu laaditi vanem koopia. Loetamatu koopia hoitakse alles kaustas %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Viga seadistusandmete salvestamisel</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Kliendi seadistusandmeid ei õnnestunud salvestada kausta %1. Viimasest õnnestunud salvestamisest saadik tehtud muudatused lähevad kaotsi, kui klient lõpetab enne, kui salvestamine õnnestub.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Kas eemaldada vestlus?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Kas soovid kindlasti eemaldada kõik valitud vestlused?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Kas soovid kindlasti eemaldada oma vestluse kasutajaga %1?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Kas eemaldada kõik vestlused?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Kas soovid kindlasti eemaldada KÕIK oma vestlused?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Eemalda vestlus loendist</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Eemalda vestlused loendist</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Sõnum mitmele kasutajale</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Saada sõnum</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Kõik loendi kasutajad</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Allalaadivad kasutajad</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>grupp: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Kasutajatele sõnumite saatmiseks pead olema võrgus.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Praegune versioon</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Uusim saadaolev</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Jäta see versioon vahele</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Laadi alla</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>MarlpineQt uuendus</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Versioon %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Otsi</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Vaste</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Peata</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Jätka</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Automaatne sisenemine [sees]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Automaatne sisenemine [väljas]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Tegevusteade [sees]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Tegevusteade [väljas]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Ühendus puudub: rida ei saadetud.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Failid</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
</context>
<context>
    <name>RoomWallForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Toa sein</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Seinale postitamiseks pead olema võrgus.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Toa nimi</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Kasutajad</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Loo tuba</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Värskenda tubade loendit</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Võta vastu kutseid privaattubadesse</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Lülita automaatne sisenemine sisse/välja</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Lülita tegevusteade sisse/välja</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Vestluslogi</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Toa sein</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Loobu liikmesusest</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Loobu toast</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Sisene tuppa</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Kas loobuda liikmesusest?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Kas soovid kindlasti loobuda privaattoa %1 liikmesusest?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Kas oled TÕESTI kindel, et soovid loobuda privaattoa %1 omandist?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>TÕESTI?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Keeldu kutsetest privaattubadesse</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Kõik</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Kasutajaloend</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Järjesta saadavuse järgi</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Järjesta kiiruse järgi</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Laienda kaustad</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Laienda kasutajad</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Lisa soovinimekirja</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Sisesta otsing uuesti</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Peata otsing</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Sulge kõik otsingud</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Vaba</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Kaust</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Suurus</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Omadused</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Eemalda soovinimekirjast</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Järjesta saadavuse järgi [sees]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Laienda kaustad [sees]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Laienda kasutajad [sees]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Laienda kaustad [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Laienda kasutajad [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>sees</translation>
    </message>
    <message>
        <source>off</source>
        <translation>väljas</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Järjesta kiiruse järgi [sees]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Otsing peatatud</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Pole midagi otsida: ühetähelised sõnad jäetakse otsingutest välja.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Otsi</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Otsingu sihtmärk:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Käsitsi otsingud</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Soovinimekirja otsingud</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Saabunud otsingud</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Tuba: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Soovinimekirja otsing</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Lülita kõik soovinimekirja otsingud sisse</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Lülita kõik soovinimekirja otsingud välja</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Käsitsi otsing</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Näita korduvaid tulemusi</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Jäta korduvad tulemused kõrvale</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Eemalda otsing soovinimekirjast</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Laadi fail(id) alla</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Laadi kaust(ad) alla</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Sirvi kausta</translation>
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
        <translation>Salvesta filter</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Eemalda filter</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>seotud otsingud</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Jäta korduvad tulemused kõrvale</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filtri abi</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- salvestatud filtrid</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Tühjenda</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Vaikefilter</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Kaust</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Suurus</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Omadused</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Failide loendi pärimine...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Faile ei saadud. Kasutaja ei jaga ühtegi faili või jagab kõiki privaatselt.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Laadi kaust alla</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Lisa kaust järjekorda peatatuna</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Laadi fail(id) alla</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Laienda taset</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Laienda taset [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Ekspordi jagamine faili</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Jagamist ei õnnestunud kirjutada faili %1: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Kasutajaga ei õnnestunud ühendust luua. Kui see juhtub sageli, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>kontrolli siit</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> — kas su port on avatud.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filtri abi</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialoog</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Kaustade skannimine käib</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Viimati skannitud kaust:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>viimane kaust</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Skannitud faile:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>failide arv</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Laienda taset</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Ahenda kõik</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Laienda kõik</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Salvesta faili</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Sirvi kasutajat uuesti</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Üleslaadimine kasutajale %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Hoia Marlpine elus!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Hea Marlpine&apos;i kasutaja!</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine on tasuta, ei näita reklaame ega sisalda kaasapandud tarkvara. Süsteemi elushoidmine sõltub täielikult sinu toetusest! Tänutäheks pakume mitmeid püsivaid ja ajutisi hüvesid, mis on loetletud meie annetuste lehel.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Vii mind sinna!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Tuleta hiljem meelde</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Ei, aitäh</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Kaust</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Olek</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Edenemine</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Jäänud aeg</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Suurus</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Koht</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Laienda kaustad [sees]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Laienda kaustad [väljas]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Laienda kasutajad [sees]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Laienda kasutajad [väljas]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Piira allalaadimise kiirust</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobaiti sekundis</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Eemalda lõpetatud allalaadimised</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Allalaadimised</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Üleslaadimiskohad</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Piira üleslaadimise kiirust</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Eemalda lõpetatud/katkestatud üleslaadimised</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Üleslaadimised</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Laienda kaustad</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Laienda kasutajad</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Eemalda lõpetatud</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Ava allalaadimiste kaust</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Eemalda lõpetatud ja katkestatud</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Lõpeta üleslaadimised ja välju [väljas]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Lõpeta üleslaadimised ja välju [sees]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Ülekanded</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Lõpetatud</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>Järjekorras</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Katkestatud</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Kohalik viga</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Allalaadimisel</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Üleslaadimisel</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Keelatud</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Ühendamine</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Päring</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Nihke ootamine</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Peatatud</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Keelatud</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Fail pole jagatud</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Tühistatud</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Sulgemine ootel</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Liiga palju faile</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Liiga palju megabaite</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Faili lugemise viga</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Lubamatu laiend</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Tüübinavigaator</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filtri abi</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Kaust</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Suurus</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Omadused</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Laadi kaust üles</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Laadi fail(id) üles</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Laienda taset [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Laienda taset</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Ava fail</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ava kaust</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Eemalda üleslaadimised</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Eemalda üleslaadimine</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Seadista kasutajagrupid</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Allalaadimise prioriteet</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Määrab selle grupi kasutajate allalaadimiste prioriteedi. Mitmesse gruppi kuuluvad kasutajad saavad oma kõrgeimal kohal oleva grupi prioriteedi.

Prioriteet 0 ei muuda selle grupi kasutajate allalaadimiste järjekorda teiste allalaadimiste suhtes. Prioriteet 1 või rohkem seab selle grupi kasutajate allalaadimised kõigist teistest ettepoole, välja arvatud kõrgema prioriteediga allalaadimised.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Võta vastu üleslaadimisi selle grupi kasutajatelt</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Kustuta grupp</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Kas kustutada grupp?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Kas soovid kindlasti selle kasutajagrupi kustutada?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Loo uus grupp</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Kasutaja grupid</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Üleslaadimiskohad</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Vaba üleslaadima?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Järjekorras üleslaadimised</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Pärimine...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Jah</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Ei</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Kasutaja teave puudub.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Kasutajaga ei õnnestunud ühendust luua.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Kasutaja</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Failid</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Grupid</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Märkus</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Kasutajaloend</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Kasutaja teave</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Jagamata</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignoreeritud</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Võrku tulemise teated</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Lisa kasutaja</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Seadista kasutajagrupid</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Saada kasutajatele sõnum</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Saada kasutajale sõnum</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Määra kasutaja grupid</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Eemalda kasutaja loendist</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Lisa kasutaja loendisse</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Sirvi kasutaja faile</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Laadi kasutajale faile üles</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Küsi kasutaja teavet</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Muuda kasutaja märkust</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Lisa kasutaja kohta märkus</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Eemalda võrku tulemise teade</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Teata, kui kasutaja tuleb võrku</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Kingi privileege</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Jaga kasutajaga faile uuesti</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Lõpeta kasutajaga failide jagamine</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Lõpeta kasutaja ignoreerimine</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Ignoreeri kasutajat</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Vaata kasutaja logi</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Privaattoad</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Eemalda kasutaja liikmesus</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Tee kasutaja liikmeks</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Tee kasutaja operaatoriks</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Eemalda kasutaja operaatoriõigus</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Salvesta</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Tühjenda</translation>
    </message>
</context>
</TS>
