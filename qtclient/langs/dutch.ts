<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Afwezig</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Beschikbaar</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Bedankt voor je steun aan Marlpine!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Steun Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>Nog %1 dagen</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Gedeelde map toevoegen</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>&amp;Map kiezen</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Map toegankelijk voor iedereen</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Map toegankelijk voor alle gebruikers in de lijst</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Map toegankelijk voor bepaalde groepen uit de lijst:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Map is zichtbaar voor iedereen</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Te delen map kiezen</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Gebruiker toevoegen</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Gebruikersnaam:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Gebruikersnaam mag niet leeg zijn.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>Gebruiker staat al in de lijst.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Gebruiker aan lijst toegevoegd.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Gebruikersnaam bestaat niet.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Beheerdersbericht van MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Verzonden</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Luisterpoort wijzigen</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Nieuwe poort:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Wijzigen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Ongeldig poortnummer</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Het poortnummer moet tussen 1 en %1 liggen.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Poortnummer niet gewijzigd</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Het poortnummer is niet gewijzigd.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Wijziging luisterpoort in afwachting</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Wijzigingen van de luisterpoort gaan in na een herstart van de client.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Wachtwoord wijzigen</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nieuw wachtwoord:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Niet verbonden: bericht niet verzonden.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Logboek wissen</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Het logboek kon niet worden gewist: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Logboek wissen?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Weet je zeker dat je de inhoud van dit logboek wilt wissen?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Het begin van dit logboek wordt niet getoond: alleen de nieuwste %1 MiB.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Berichtenlijst</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Kleuren kiezen</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Wijzigen</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Kamer maken</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Privékamer maken</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Kamer maken/binnengaan</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Je moet online zijn om een kamer te maken of binnen te gaan.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Gegevens</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Items</translation>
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
        <translation>Formulier</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Gevolgde gebruikers</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Logboeken</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Gegevens wegschrijven</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Gegevens tonen</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Typenavigator</translation>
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
        <translation>Gegevens weggeschreven</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Clientgegevens zijn naar het bestand weggeschreven.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Gegevens wegschrijven mislukt</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Fout bij het wegschrijven van de clientgegevens naar het bestand.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Bestanden in map downloaden</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Bestandsnaam</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Opslaan in submap:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles selecteren</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Niets selecteren</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Zichtbare in zoekresultaten selecteren</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Wachtrij gepauzeerd</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Selectie downloaden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Lijst van bestanden in map wordt opgevraagd...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Alle bestanden worden getoond.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Alleen de eerste %1 bestanden worden getoond.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Bestand openen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Map openen</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Download opnieuw proberen</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Downloads opnieuw proberen</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Download pauzeren</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Downloads pauzeren</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Download hervatten</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Downloads hervatten</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Downloads verwijderen</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Download verwijderen</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Meld het me als...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Download van bestand voltooid is</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Download van map voltooid is</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Alle downloads van gebruiker voltooid</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Zoekopdracht herhalen: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Uitgesloten downloadextensies</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Nieuwe uitgesloten extensie</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwijderen</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Filterhulp</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Typ woorden in het filtervak om alleen combinaties van mappen en bestanden te tonen die die woorden bevatten. Als je bijvoorbeeld dit invoert:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>in het filtervak, toont alleen bestanden die beide woorden bevatten (ook hun map telt mee.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Zet een streepje voor een woord om ervoor te zorgen dat getoonde bestanden het woord </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>niet</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> bevatten:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Toont dezelfde bestanden als het eerste voorbeeld, behalve bestanden met </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> in hun naam of in de naam van hun map hebben.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Daarnaast filteren deze speciale woorden bestanden op bepaalde kenmerken:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>getal</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (toont audiobestanden met een bitrate van minstens </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (toont bestanden van minstens </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (toont mappen met minstens </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> bestanden)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (toont audiobestanden met variabele bitrate)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (toont audiobestanden met constante bitrate)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Toegestane afkortingen: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> in plaats van </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>in plaats van </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Als je bijvoorbeeld dit in het filtervak typt:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Toont alle bestanden met &apos;lackluster&apos; en &apos;container&apos; in hun naam of mapnaam, die met constante bitrate zijn gecodeerd, met een bitrate van minstens 320, een grootte van minstens 10 megabytes en die in mappen staan met minstens 8 zichtbare (niet gefilterde) bestanden.</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Met afkortingen is dit voorbeeld gelijk aan het vorige:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Gefilterde chatwoorden</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Gefilterde berichten</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Filterwoorden</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Verwijderen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Toevoegen</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Privileges schenken aan</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Aantal dagen om te schenken</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Schenken</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Je moet online zijn om privileges te schenken.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Ongeldige gebruikersnaam en wachtwoord</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>Inloggen is mislukt door een verkeerde combinatie van gebruikersnaam en wachtwoord. Als je al een tijd niet hebt ingelogd, kan je gebruikersnaam zijn vrijgegeven en door iemand anders zijn genomen. Probeer in te loggen met een andere gebruikersnaam en wachtwoord via de knop hieronder, of via de knop &apos;Inloggen als&apos; boven het tabblad Opties-&amp;gt;Inloggen.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Inloggen met andere gebruikersnaam/wachtwoord</translation>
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
        <translation>Itemlogboek</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Iedereen</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Inloggen als...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Gebruikersnaam</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Wachtwoord</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Inloggen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Gebruikersnaam/wachtwoord instellen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Achtergrond vensters</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Tekst vensters</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Achtergrond invoervelden</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Tekst invoervelden</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Achtergrond knoppen</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Tekst knoppen</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Overdrachten - In wachtrij</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Overdrachten - Voltooid</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Overdrachten - Bezig</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Overdrachten - Mislukt</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Overdrachten - Gepauzeerd</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Overdrachten - Overig</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Chat - Gebruikersnamen</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Chat - Tijdstempels</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Chat - Statussen</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Chat - Eigen berichten</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Kleuren herstellen?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Weet je zeker dat je de kleuren van de client wilt herstellen?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Taalinstelling</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Je taalinstelling gaat in bij de volgende start van MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Iedereen</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Gebruikerslijst</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Niemand</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Geen]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Dit bureaublad heeft geen systeemvak.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>De versleutelde poort is %1; als je je poorten handmatig doorstuurt,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>zorg dan dat je die ook openzet.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Afbeelding kiezen</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Formaatinstellingen herstellen</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>De formaatinstellingen worden hersteld bij de volgende start van de client.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Geluidsbestand kiezen</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Geluidsbestanden</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Standaardgeluid:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Privéchat:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Kamerchat:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Resultaten van verlanglijst:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Bekeken share:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Downloadmelding:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Melding gebruiker online:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Gebruikersinfo:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Luisterpoorten automatisch uitschakelen na</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>verbindingspogingen in</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>seconden gedurende</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>seconden</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Poorten controleren</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Serverpoort</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Luisterpoort</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>De versleutelde poort is...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>NAT-PMP-poorttoewijzing gebruiken</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Luisterpoorten inschakelen</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>UPnP-poorttoewijzing gebruiken</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Gebruikersnaam</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Inloggen</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Downloadmap</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Gedeelde mappen</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Aantal uploads in de wachtrij per gebruiker beperken</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Aantal megabytes aan uploads in de wachtrij per gebruiker beperken</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Bestanden direct uploaden als ze kleiner zijn dan</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobytes</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Uploads van alle gebruikers in de lijst accepteren</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Waarschuwing sturen naar downloadende gebruikers die niets delen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Opslaan</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Extensies die bij het downloaden van mappen worden overgeslagen:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bewerken</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Geen submappen maken voor losse downloads</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Downloads niet splitsen in de mappen Downloading en Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Geen mappen met gebruikersnaam maken</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Aantal zoekresultaten per zoekopdracht beperken</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Privé gedeelde zoekresultaten tonen</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Privé gedeelde bestanden tonen bij het bekijken van shares</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Bestanden tonen in mapvenster bij het downloaden van mappen uit zoekresultaten</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Bestanden delen</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Taal:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Bij sluiten naar systeemvak minimaliseren</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Klassieke overdrachtenweergave gebruiken (lijst in plaats van boom, vereist een herstart van de client)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Klassieke zoekresultaten gebruiken (lijst in plaats van boom, geldt voor nieuwe zoekvensters)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Uploads en downloads op hetzelfde tabblad tonen</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Nieuw bekeken shares automatisch uitklappen</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Eerste tabblad bij opstarten:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Overdrachten</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Kamers</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Zoeken</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Gebruikers</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Tijdstempels in chat:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Op basis van activiteit</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Per bericht (kort)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Per bericht (lang)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Geen tijdstempels</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Afwezigheid in toepassingspictogram tonen</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Groepenvenster openen als een gebruiker aan de lijst wordt toegevoegd</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Diagnose tonen</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Gebeurtenisknoppen tonen</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Mappen downloaden bij dubbelklikken</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Kleuren van toepassing kiezen</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Standaardkleuren</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Lettertype van toepassing kiezen</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Standaardlettertype</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Qt-toepassingsstijl:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Venster- en kolomgroottes herstellen</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Clientgegevens opslaan elke</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minuten</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Automatisch afwezig worden bij inactiviteit</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Kamerchats vastleggen</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Privéchats vastleggen</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Melden bij privéberichten van</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Codetabel voor het vertalen van niet-Unicode-tekens </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Logboek per gebruiker inschakelen (alleen voor speciale foutopsporing)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Zoekgeschiedenis wissen</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Gefilterde chatwoorden</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Algemeen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wissen</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Gebruikersinfo</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Bestand kiezen</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Meldingsgeluiden</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Configuratiegegevens van client exporteren</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Configuratiegegevens van client importeren</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Gebruikerslijst uit de oorspronkelijke Marlpine-client importeren</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 bestanden toegevoegd.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 bestanden verwijderd.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Gedeelde bestanden opnieuw gescand</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Gedeelde map</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Toegankelijk voor</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Maprechten instellen</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Map niet meer delen</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Gegevens geïmporteerd</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Clientgegevens zijn geïmporteerd!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Importeren van gegevens mislukt</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>De clientgegevens konden niet worden geïmporteerd.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Fout bij het laden van de configuratiegegevens</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Je configuratiegegevens konden niet worden geladen. Er wordt opnieuw begonnen...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Kies een bestand om je configuratiegegevens naar te schrijven</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Clientgegevens geëxporteerd</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Je clientgegevens zijn naar het gekozen bestand geschreven.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Exporteren van clientgegevens mislukt</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Je clientgegevens konden niet naar het gekozen bestand worden geschreven.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Kies een bestand om je configuratiegegevens uit te laden</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Marlpine-clientgegevens</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Importeren van gegevens geweigerd</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Het gekozen bestand is door een andere versie van de client geschreven en kan niet worden geïmporteerd. Je huidige clientgegevens blijven in gebruik.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Het gekozen bestand is beschadigd of bevat geen configuratiegegevens van de client, en kan niet worden geïmporteerd. Je huidige clientgegevens blijven in gebruik.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Start je client opnieuw</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Sluit je Marlpine-client en start hem opnieuw om de configuratiegegevens uit het gekozen bestand te laden.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Downloadmap instellen</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Map delen</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Shares opnieuw scannen</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Inloggen als</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Luisterpoort wijzigen</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Wachtwoord wijzigen</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Gebruiker een bericht sturen</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Bestanden van gebruiker bekijken</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Gebruiker toevoegen</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Dubbelklik om je gebruikersnaam en wachtwoord te wijzigen</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Een map delen?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Veel Marlpine-gebruikers vragen dat je iets deelt voordat je van hen downloadt. Wil je nu een map delen?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>In de toekomst</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Je kunt altijd meer mappen delen met de knop Map delen op het tabblad Opties-&gt;Bestanden delen.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinden...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Verbinding verbreken</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Inloggen mislukt: gebruikersnaam ongeldig</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Inloggen mislukt. De opgegeven gebruikersnaam is ongeldig. Wijzig je inloginstellingen op het tabblad Opties en probeer opnieuw te verbinden.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Inloggen mislukt</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Inloggen mislukt. Opgegeven reden: %1. Wijzig je inloginstellingen op het tabblad Opties en probeer opnieuw te verbinden.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Wachtwoord gewijzigd</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Je wachtwoord is gewijzigd.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Elders ingelogd</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Je Marlpine-account is gebruikt om elders in te loggen.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Gebruikersnaam kan niet worden gewijzigd terwijl je online bent</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Je moet de verbinding met de Marlpine-server verbreken om je gebruikersnaam te wijzigen.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt is naar het systeemvak geminimaliseerd. Klik op het pictogram om het weer te tonen, of kies Afsluiten in het menu van het pictogram om te stoppen.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Chatlogboek</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Logboek wissen</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Logboekmap openen</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Berichtenlijst leegmaken</translation>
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
        <translation>Bladeren</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opties</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Gebruikerslijst uit de oorspronkelijke Marlpine-client importeren</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Om je gebruikerslijst te importeren moet je oorspronkelijke Marlpine-client zo zijn ingesteld dat hij de configuratiegegevens niet in het register opslaat (onder Options-&gt;General), en moet je daarna het bestand hotlist.cfg op je computer opzoeken. Het volgende venster vraagt je naar de precieze locatie van hotlist.cfg te gaan.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Configuratiebestand van gebruikerslijst zoeken</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Het importeren kon niet worden voltooid.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>De nieuwste kopie van uw clientconfiguratiegegevens kon niet worden gelezen, daarom is een oudere kopie geladen. De onleesbare kopie blijft bewaard in %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Fout bij het opslaan van de configuratiegegevens</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Uw clientconfiguratiegegevens konden niet worden opgeslagen in %1. Wat sinds de laatste geslaagde opslag is gewijzigd, gaat verloren als de client stopt voordat een opslag slaagt.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Gesprek verwijderen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Weet je zeker dat je alle geselecteerde gesprekken wilt verwijderen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Weet je zeker dat je je gesprek met %1 wilt verwijderen?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Alle gesprekken verwijderen?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Weet je zeker dat je AL je gesprekken wilt verwijderen?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Gesprek uit lijst verwijderen</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Gesprekken uit lijst verwijderen</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Bericht aan meerdere gebruikers</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Bericht versturen</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Alle gebruikers in de lijst</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Downloadende gebruikers</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>groep: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Je moet online zijn om gebruikers een bericht te sturen.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Huidige versie</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Nieuwste beschikbaar</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Deze versie overslaan</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Downloaden</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Update van MarlpineQt</translation>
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
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Zoeken</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Overeenkomst</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pauzeren</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Hervatten</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Automatisch binnengaan [aan]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Automatisch binnengaan [uit]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Activiteitsmelding [aan]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Activiteitsmelding [uit]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Niet verbonden: de regel is niet verzonden.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Bestanden</translation>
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
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Kamermuur</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Je moet online zijn om op de muur te plaatsen.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Kamernaam</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Gebruikers</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Kamer maken</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Kamerlijst vernieuwen</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Uitnodigingen voor privékamers accepteren</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Automatisch binnengaan aan/uit</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Activiteitsmelding aan/uit</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Chatlogboek</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Kamermuur</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Lidmaatschap opgeven</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Kamer opgeven</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Kamer binnengaan</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Lidmaatschap opgeven?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Weet je zeker dat je je lidmaatschap van de privékamer %1 wilt opgeven?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Weet je ZEKER dat je je eigendom van de privékamer %1 wilt opgeven?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>ECHT WAAR?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Uitnodigingen voor privékamers weigeren</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Iedereen</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Gebruikerslijst</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Sorteren op beschikbaar</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Sorteren op snelst</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Mappen uitklappen</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Gebruikers uitklappen</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Aan verlanglijst toevoegen</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Zoekopdracht opnieuw invoeren</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Zoeken stoppen</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Alle zoekopdrachten sluiten</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Vrij</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Kenmerken</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Van verlanglijst verwijderen</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Sorteren op beschikbaar [aan]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Mappen uitklappen [aan]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Gebruikers uitklappen [aan]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Mappen uitklappen [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Gebruikers uitklappen [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>aan</translation>
    </message>
    <message>
        <source>off</source>
        <translation>uit</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Sorteren op snelst [aan]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Zoeken gestopt</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Niets om te zoeken: woorden van één letter worden bij het zoeken weggelaten.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Zoeken</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Zoeken in:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Handmatige zoekopdrachten</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Zoekopdrachten op verlanglijst</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Ontvangen zoekopdrachten</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Kamer: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Zoekopdracht op verlanglijst</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Alle zoekopdrachten op de verlanglijst inschakelen</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Alle zoekopdrachten op de verlanglijst uitschakelen</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Handmatig zoeken</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Herhaalde resultaten tonen</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Herhaalde resultaten negeren</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Zoekopdracht van verlanglijst verwijderen</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Bestand(en) downloaden</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Map(pen) downloaden</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Map bekijken</translation>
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
        <translation>Filter opslaan</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Filter verwijderen</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>verwante zoekopdrachten</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Herhaalde resultaten negeren</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhulp</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- opgeslagen filters</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wissen</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Standaardfilter</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Kenmerken</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Bestandslijst wordt opgevraagd...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Geen bestanden ontvangen. De gebruiker deelt geen bestanden of deelt al zijn bestanden privé.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Map downloaden</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Map gepauzeerd in wachtrij zetten</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Bestand(en) downloaden</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Niveau uitklappen</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Niveau uitklappen [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Share naar bestand exporteren</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>De share kon niet naar %1 worden geschreven: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Er kon geen verbinding met de gebruiker worden gemaakt. Als dit je vaak overkomt, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>Controleer hier</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> om te controleren of je poort open is.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhulp</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialoogvenster</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Mappen worden gescand</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Laatst gescande map:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>laatste map</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Bestanden gescand:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>aantal bestanden</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Niveau uitklappen</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Alles inklappen</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Alles uitklappen</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Naar bestand opslaan</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Gebruiker opnieuw bekijken</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Uploaden naar %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Houd Marlpine in leven!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Beste Marlpine-gebruiker,</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine is gratis, toont geen reclame en bevat geen meegeleverde software. We zijn volledig afhankelijk van jouw steun om het systeem in leven te houden! Als dank voor je steun bieden we een aantal blijvende en tijdelijke voordelen, die op onze donatiepagina staan.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Breng me erheen!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Later herinneren</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Nee, bedankt</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Voortgang</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Resterend</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Plaats</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Mappen uitklappen [aan]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Mappen uitklappen [uit]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Gebruikers uitklappen [aan]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Gebruikers uitklappen [uit]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Downloadsnelheid beperken tot</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobytes per seconde</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Voltooide downloads wissen</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Uploadplaatsen</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Uploadsnelheid beperken tot</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Voltooide/afgebroken uploads wissen</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Uploads</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Mappen uitklappen</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Gebruikers uitklappen</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Voltooide wissen</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Downloadmap openen</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Voltooide en afgebroken wissen</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Uploads afmaken en afsluiten [uit]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Uploads afmaken en afsluiten [aan]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Overdrachten</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Voltooid</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>In wachtrij</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Afgebroken</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Lokale fout</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Bezig met downloaden</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Bezig met uploaden</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Geweigerd</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Aanvragen</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Wachten op offset</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Gepauzeerd</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Verbannen</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Bestand niet gedeeld</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Geannuleerd</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Afsluiten in afwachting</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Te veel bestanden</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Te veel megabytes</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Fout bij lezen van bestand</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Extensie niet toegestaan</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Typenavigator</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Filterhulp</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Kenmerken</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Map uploaden</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Bestand(en) uploaden</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Niveau uitklappen [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Niveau uitklappen</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Bestand openen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Map openen</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Uploads verwijderen</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Upload verwijderen</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Gebruikersgroepen instellen</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Downloadprioriteit</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Bepaalt de downloadprioriteit van gebruikers in deze groep. Gebruikers die in meer dan één groep zitten, krijgen de prioriteit van hun hoogst geplaatste groep.

Een prioriteit van 0 verandert de volgorde van downloads door gebruikers van deze groep ten opzichte van andere downloads niet. Een prioriteit van 1 of meer zet downloads door gebruikers van deze groep vóór alle andere downloads, behalve die met een hogere prioriteit.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Uploads van gebruikers in deze groep accepteren</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Groep verwijderen</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Groep verwijderen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Weet je zeker dat je deze gebruikersgroep wilt verwijderen?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Nieuwe groep maken</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Gebruikersgroepen van</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Uploadplaatsen</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Vrij om te uploaden?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Uploads in wachtrij</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Aanvragen...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nee</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Geen gebruikersinfo.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Er kon geen verbinding met de gebruiker worden gemaakt.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Gebruiker</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Bestanden</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groepen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notitie</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Gebruikerslijst</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Gebruikersinfo</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Niet gedeeld</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Genegeerd</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Onlinemeldingen</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Gebruiker toevoegen</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Gebruikersgroepen instellen</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Gebruikers een bericht sturen</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Gebruiker een bericht sturen</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Groepen van gebruiker instellen</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Gebruiker uit lijst verwijderen</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Gebruiker aan lijst toevoegen</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Bestanden van gebruiker bekijken</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Bestanden naar gebruiker uploaden</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Gebruikersinfo opvragen</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Notitie bij gebruiker bewerken</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Notitie bij gebruiker toevoegen</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Onlinemelding verwijderen</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Melden wanneer gebruiker online komt</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Privileges schenken</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Bestanden weer met gebruiker delen</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Bestanden niet meer met gebruiker delen</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Gebruiker niet meer negeren</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Gebruiker negeren</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Logboek van gebruiker bekijken</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Privékamers</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Lidmaatschap van gebruiker intrekken</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Gebruiker lid maken</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Gebruiker operator maken</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Operatorstatus van gebruiker intrekken</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Opslaan</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wissen</translation>
    </message>
</context>
</TS>
