<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Absent</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Merci de soutenir Marlpine !</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Soutenez Marlpine !</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>%1 jours restants</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Ajouter un dossier partagé</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Choisir le &amp;dossier</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Dossier accessible à tout le monde</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Dossier accessible à tous les utilisateurs de la liste</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Dossier accessible à certains groupes de la liste :</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Le dossier est visible par tout le monde</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Choisir le dossier à partager</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Ajouter un utilisateur</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nom d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Le nom d&apos;utilisateur ne doit pas être vide.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>L&apos;utilisateur est déjà dans la liste.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Utilisateur ajouté à la liste.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Le nom d&apos;utilisateur n&apos;existe pas.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Message de l&apos;administrateur MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Envoyé</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Changer le port d&apos;écoute</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Nouveau port :</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Numéro de port non valide</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Le numéro de port doit être compris entre 1 et %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Numéro de port inchangé</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Le numéro de port n&apos;a pas été modifié.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Changement du port d&apos;écoute en attente</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Les changements du port d&apos;écoute prendront effet au redémarrage du client.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Changer le mot de passe</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nouveau mot de passe :</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Non connecté : message non envoyé.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Effacer le journal</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Le journal n&apos;a pas pu être effacé : %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Effacer le journal ?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Voulez-vous vraiment effacer le contenu de ce journal ?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Le début de ce journal n&apos;est pas affiché : seuls ses %1 Mio les plus récents le sont.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Liste des messages</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Choisir les couleurs</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modifier</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Créer un salon</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Créer un salon privé</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Créer/entrer dans le salon</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Vous devez être connecté pour créer un salon ou y entrer.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Données</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Élém</translation>
    </message>
    <message>
        <source>#Cnct</source>
        <translation>#Cnx</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Utilisateurs suivis</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Journaux</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Vider les données</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Afficher les données</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Navigateur de types</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>En ligne</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Données vidées avec succès</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Les données du client ont bien été vidées dans le fichier.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Échec du vidage des données</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Erreur lors du vidage des données du client dans le fichier.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Télécharger les fichiers du dossier</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Nom de fichier</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Enregistrer dans le sous-dossier :</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Ne rien sélectionner</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Sélectionner ceux visibles dans les résultats de recherche</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>File en pause</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Télécharger la sélection</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Demande de la liste des fichiers du dossier...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Tous les fichiers sont affichés.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Seuls les %1 premiers fichiers sont affichés.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Ouvrir le fichier</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Réessayer le téléchargement</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Réessayer les téléchargements</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Mettre le téléchargement en pause</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Mettre les téléchargements en pause</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Reprendre le téléchargement</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Reprendre les téléchargements</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Retirer les téléchargements</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Retirer le téléchargement</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Prévenez-moi quand...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Le téléchargement du fichier est terminé</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Le téléchargement du dossier est terminé</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Tous les téléchargements de l&apos;utilisateur sont terminés</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Relancer la recherche : </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Extensions exclues des téléchargements</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Nouvelle extension exclue</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Aide du filtre</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Saisissez des mots dans le champ de filtre pour n&apos;afficher que les combinaisons de dossiers et de fichiers contenant ces mots. Par exemple, saisir :</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>dans le champ de filtre n&apos;affichera que les fichiers qui contiennent ces deux mots (en tenant compte de leur dossier.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Préfixez un mot d&apos;un tiret pour que les fichiers affichés </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>ne contiennent</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> pas le mot :</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Affichera les mêmes fichiers que le premier exemple, sauf ceux qui ont </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> dans leur nom ou dans le nom de leur dossier.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>De plus, ces mots spéciaux filtrent les fichiers selon certains attributs :</translation>
    </message>
    <message>
        <source>number</source>
        <translation>nombre</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (affiche les fichiers audio d&apos;un débit minimal de </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (affiche les fichiers d&apos;une taille minimale de </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (affiche les dossiers contenant au moins </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> fichiers)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (affiche les fichiers audio à débit variable)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (affiche les fichiers audio à débit constant)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Abréviations acceptées : </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> au lieu de </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>au lieu de </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Par exemple, saisir ceci dans le champ de filtre :</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Affichera tous les fichiers contenant &apos;lackluster&apos; et &apos;container&apos; dans leur nom ou celui de leur dossier, encodés à débit constant, d&apos;un débit minimal de 320, d&apos;une taille minimale de 10 mégaoctets et placés dans des dossiers d&apos;au moins 8 fichiers visibles (non filtrés).</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Avec les abréviations, cet exemple est identique au précédent :</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Mots filtrés des discussions</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Messages filtrés</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Mots filtrés</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Offrir des privilèges à</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Nombre de jours à offrir</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Offrir</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Vous devez être connecté pour offrir des privilèges.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Nom d&apos;utilisateur et mot de passe non valides</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>La connexion a échoué à cause d&apos;une mauvaise combinaison nom d&apos;utilisateur/mot de passe. Si vous ne vous êtes pas connecté depuis longtemps, votre nom d&apos;utilisateur a peut-être été libéré et repris par un autre utilisateur. Essayez de vous connecter avec un autre nom d&apos;utilisateur et mot de passe à l&apos;aide du bouton ci-dessous, ou du bouton &apos;Se connecter en tant que&apos; au-dessus de l&apos;onglet Options-&amp;gt;Connexion.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Se connecter avec un autre nom d&apos;utilisateur/mot de passe</translation>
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
        <translation>Journal de l&apos;élément</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Se connecter en tant que...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Nom d&apos;utilisateur et mot de passe</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Fond des fenêtres</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Texte des fenêtres</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Fond des champs de saisie</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Texte des champs de saisie</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Fond des boutons</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Texte des boutons</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Transferts - En file</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Transferts - Terminés</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Transferts - En cours</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Transferts - Échoués</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Transferts - En pause</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Transferts - Autres</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Discussion - Noms d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Discussion - Horodatages</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Discussion - États</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Discussion - Messages personnels</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Réinitialiser les couleurs ?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Voulez-vous vraiment réinitialiser les couleurs du client ?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Votre choix de langue prendra effet au prochain lancement de MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Tout le monde</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Liste d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Personne</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Aucune]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Ce bureau n&apos;a pas de zone de notification.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>Le port masqué est %1 ; si vous redirigez vos ports à la main,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>pensez à l&apos;ouvrir aussi.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Réinitialiser les tailles</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Les tailles seront réinitialisées au prochain lancement du client.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Choisir un fichier son</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Fichiers son</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Son par défaut :</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Discussion privée :</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Discussion de salon :</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Résultats de la liste de souhaits :</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Partage parcouru :</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Alerte de téléchargement :</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Alerte de connexion d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Infos utilisateur :</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Désactiver automatiquement les ports d&apos;écoute après</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>tentatives de connexion en</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>secondes pendant</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Vérifier les ports</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Port du serveur</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Port d&apos;écoute</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>Le port masqué est...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Utiliser la redirection de ports NAT-PMP</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Activer les ports d&apos;écoute</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Utiliser la redirection de ports UPnP</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Dossier des téléchargements</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Dossiers partagés</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Limiter le nombre d&apos;envois en file par utilisateur</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Limiter les mégaoctets d&apos;envois en file par utilisateur</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Envoyer immédiatement les fichiers de moins de</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilo-octets</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Accepter les envois de tous les utilisateurs de la liste</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Envoyer un avertissement aux utilisateurs qui téléchargent sans rien partager</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Extensions exclues des téléchargements de dossiers :</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Ne pas créer de sous-dossiers pour les téléchargements isolés</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Ne pas séparer les téléchargements en dossiers Downloading et Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Ne pas créer de dossiers au nom de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Limiter le nombre de résultats par recherche</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Afficher les résultats de recherche partagés en privé</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Afficher les fichiers partagés en privé en parcourant les partages</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Afficher les fichiers dans une fenêtre lors du téléchargement de dossiers depuis les résultats</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Partage de fichiers</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Réduire dans la zone de notification à la fermeture</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Utiliser la vue classique des transferts (liste au lieu d&apos;arbre, nécessite de redémarrer le client)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Utiliser les résultats de recherche classiques (liste au lieu d&apos;arbre, pour les nouvelles recherches)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Afficher les envois et téléchargements dans le même onglet</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Déplier automatiquement les partages parcourus</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Onglet ouvert au démarrage :</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferts</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Salons</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Utilisateurs</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Horodatage des discussions :</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Selon l&apos;activité</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Par message (court)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Par message (long)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Pas d&apos;horodatage</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Afficher l&apos;absence dans l&apos;icône de l&apos;application</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Ouvrir la fenêtre des groupes quand un utilisateur est ajouté à la liste</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Afficher le diagnostic</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Afficher les boutons d&apos;événements</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Télécharger les dossiers par double-clic</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Choisir les couleurs de l&apos;application</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Couleurs par défaut</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Choisir la police de l&apos;application</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Police par défaut</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Style de l&apos;application Qt :</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Réinitialiser les tailles des fenêtres et des colonnes</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Enregistrer les données du client toutes les</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Passer automatiquement en absent en cas d&apos;inactivité</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Journaliser les discussions des salons</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Journaliser les discussions privées</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Prévenir à la réception de messages privés de</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Page de codes pour traduire les caractères non Unicode </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Activer la journalisation par utilisateur (pour un débogage particulier uniquement)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Effacer l&apos;historique des recherches</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Mots filtrés des discussions</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Infos utilisateur</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Sons de notification</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Exporter les données de configuration du client</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Importer les données de configuration du client</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Importer la liste d&apos;utilisateurs du client Marlpine d&apos;origine</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 fichiers ajoutés.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 fichiers supprimés.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Fichiers partagés réanalysés</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Dossier partagé</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Accessible à</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Définir les droits du dossier</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Ne plus partager le dossier</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Données importées avec succès</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Données du client importées avec succès !</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Échec de l&apos;importation des données</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Les données du client n&apos;ont pas pu être importées.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Erreur lors du chargement des données de configuration</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Vos données de configuration n&apos;ont pas pu être chargées. Redémarrage à zéro...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Choisissez un fichier où écrire vos données de configuration</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Données du client exportées</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Vos données du client ont bien été écrites dans le fichier choisi.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Échec de l&apos;exportation des données du client</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Vos données du client n&apos;ont pas pu être écrites dans le fichier choisi.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Choisissez un fichier d&apos;où charger vos données de configuration</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Données du client Marlpine</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Importation refusée</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Le fichier choisi a été écrit par une autre version du client et ne peut pas être importé. Vos données actuelles restent utilisées.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Le fichier choisi est endommagé ou ne contient pas de données de configuration du client, et ne peut pas être importé. Vos données actuelles restent utilisées.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Veuillez redémarrer votre client</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Fermez puis relancez votre client Marlpine pour charger les données de configuration du fichier choisi.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Choisir le dossier des téléchargements</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Partager un dossier</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Réanalyser les partages</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Se connecter en tant que</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Changer le port d&apos;écoute</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Changer le mot de passe</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Envoyer un message à l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Parcourir les fichiers de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Ajouter un utilisateur</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Double-cliquez pour changer votre nom d&apos;utilisateur et votre mot de passe</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Partager un dossier ?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Beaucoup d&apos;utilisateurs de Marlpine exigent que vous partagiez quelque chose avant de télécharger chez eux. Voulez-vous partager un dossier maintenant ?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>À l&apos;avenir</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Vous pouvez toujours partager d&apos;autres dossiers avec le bouton Partager un dossier de l&apos;onglet Options-&gt;Partage de fichiers.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Échec de la connexion : nom d&apos;utilisateur non valide</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>La connexion a échoué. Le nom d&apos;utilisateur fourni n&apos;est pas valide. Modifiez vos paramètres de connexion dans l&apos;onglet Options et reconnectez-vous.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Échec de la connexion</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>La connexion a échoué. Raison indiquée : %1. Modifiez vos paramètres de connexion dans l&apos;onglet Options et reconnectez-vous.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Mot de passe modifié</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Votre mot de passe a bien été modifié.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Connecté ailleurs</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Votre compte Marlpine a servi à se connecter ailleurs.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Impossible de changer de nom d&apos;utilisateur en étant connecté</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Vous devez être déconnecté du serveur Marlpine pour changer de nom d&apos;utilisateur.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt a été réduit dans la zone de notification. Cliquez sur son icône pour l&apos;afficher de nouveau, ou choisissez Quitter dans le menu de l&apos;icône pour le fermer.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Journal de discussion</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Effacer le journal</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Ouvrir le dossier des journaux</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Vider la liste des messages</translation>
    </message>
    <message>
        <source>MarlpineQt</source>
        <translation>MarlpineQt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Discussion</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Importation de la liste d&apos;utilisateurs du client Marlpine d&apos;origine</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Pour importer votre liste d&apos;utilisateurs, votre client Marlpine d&apos;origine doit être réglé pour ne pas enregistrer les données de configuration dans le registre (sous Options-&gt;General), puis le fichier hotlist.cfg doit être retrouvé sur votre ordinateur. La fenêtre suivante vous demandera d&apos;aller à l&apos;emplacement exact du fichier hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Trouver le fichier de configuration de la liste d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>L&apos;importation n&apos;a pas pu aboutir.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>La copie la plus récente de vos données de configuration n&apos;a pas pu être lue ; une copie plus ancienne a donc été chargée. La copie illisible est conservée dans %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Erreur lors de l&apos;enregistrement des données de configuration</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Vos données de configuration n&apos;ont pas pu être enregistrées dans %1. Les modifications depuis le dernier enregistrement réussi seront perdues si le client se ferme avant qu&apos;un enregistrement réussisse.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Retirer la conversation ?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Voulez-vous vraiment retirer toutes les conversations sélectionnées ?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Voulez-vous vraiment retirer votre conversation avec %1 ?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Retirer toutes les conversations ?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Voulez-vous vraiment retirer TOUTES vos conversations ?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Retirer la conversation de la liste</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Retirer les conversations de la liste</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Message à plusieurs utilisateurs</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Envoyer le message</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Tous les utilisateurs de la liste</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Utilisateurs qui téléchargent</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>groupe : </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Vous devez être connecté pour envoyer des messages aux utilisateurs.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Version actuelle</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Dernière version disponible</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Ignorer cette version</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Mise à jour de MarlpineQt</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Version %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Correspondance</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Entrée automatique [oui]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Entrée automatique [non]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Alerte d&apos;activité [oui]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Alerte d&apos;activité [non]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Non connecté : la ligne n&apos;a pas été envoyée.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>Ko/s</translation>
    </message>
</context>
<context>
    <name>RoomWallForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Mur du salon</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Vous devez être connecté pour publier sur le mur.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Nom du salon</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Utilisateurs</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Créer un salon</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Actualiser la liste des salons</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Accepter les invitations aux salons privés</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Activer/désactiver l&apos;entrée automatique</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Activer/désactiver l&apos;alerte d&apos;activité</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Journal de discussion</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Mur du salon</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Quitter le salon</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Abandonner le salon</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Entrer dans le salon</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Quitter le salon ?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Voulez-vous vraiment quitter le salon privé %1 ?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Êtes-vous VRAIMENT sûr de vouloir renoncer à la propriété du salon privé %1 ?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>VRAIMENT ?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Refuser les invitations aux salons privés</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Liste d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Trier par disponibilité</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Trier par rapidité</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Déplier les dossiers</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Déplier les utilisateurs</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Ajouter à la liste de souhaits</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Ressaisir la recherche</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Arrêter la recherche</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Fermer toutes les recherches</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Libre</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributs</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Retirer de la liste de souhaits</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Trier par disponibilité [oui]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Déplier les dossiers [oui]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Déplier les utilisateurs [oui]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Déplier les dossiers [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Déplier les utilisateurs [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>oui</translation>
    </message>
    <message>
        <source>off</source>
        <translation>non</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Trier par rapidité [oui]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Recherche arrêtée</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Rien à rechercher : les mots d&apos;une seule lettre sont ignorés dans les recherches.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Rechercher dans :</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Recherches manuelles</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Recherches de la liste de souhaits</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Recherches reçues</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Salon : </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Recherche de la liste de souhaits</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Activer toutes les recherches de la liste de souhaits</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Désactiver toutes les recherches de la liste de souhaits</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Recherche manuelle</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Afficher les résultats répétés</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Ignorer les résultats répétés</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Retirer la recherche de la liste de souhaits</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Télécharger le(s) fichier(s)</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Télécharger le(s) dossier(s)</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Parcourir le dossier</translation>
    </message>
</context>
<context>
    <name>SearchResultsForm</name>
    <message>
        <source>Y</source>
        <translation>O</translation>
    </message>
    <message>
        <source>Save Filter</source>
        <translation>Enregistrer le filtre</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Retirer le filtre</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>recherches associées</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Ignorer les résultats répétés</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aide du filtre</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- filtres enregistrés</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Filtre par défaut</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributs</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Demande de la liste des fichiers...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Aucun fichier reçu. L&apos;utilisateur ne partage aucun fichier ou les partage tous en privé.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Télécharger le dossier</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Mettre le dossier en file en pause</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Télécharger le(s) fichier(s)</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Déplier un niveau</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Déplier un niveau [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Exporter le partage dans un fichier</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Le partage n&apos;a pas pu être écrit dans %1 : %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Impossible d&apos;établir une connexion avec l&apos;utilisateur. Si cela vous arrive souvent, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>Vérifiez ici</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> pour vérifier que votre port est ouvert.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aide du filtre</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Boîte de dialogue</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Analyse des dossiers en cours</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Dernier dossier analysé :</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>dernier dossier</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Fichiers analysés :</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>nombre de fichiers</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Déplier un niveau</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Tout replier</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Tout déplier</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Enregistrer dans un fichier</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Reparcourir l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Envoi à %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Faites vivre Marlpine !</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Cher utilisateur de Marlpine,</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine est gratuit, n&apos;affiche aucune publicité et n&apos;installe aucun logiciel supplémentaire. Nous dépendons entièrement de votre soutien pour faire vivre le système ! Pour vous remercier de votre soutien, nous offrons un certain nombre d&apos;avantages permanents et temporaires, présentés sur notre page de dons.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Emmenez-moi là-bas !</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Me le rappeler plus tard</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Non, merci</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Déplier les dossiers [oui]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Déplier les dossiers [non]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Déplier les utilisateurs [oui]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Déplier les utilisateurs [non]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Limiter la vitesse de téléchargement à</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilo-octets par seconde</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Retirer les téléchargements terminés</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Créneaux d&apos;envoi</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Limiter la vitesse d&apos;envoi à</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Retirer les envois terminés/interrompus</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Envois</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Déplier les dossiers</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Déplier les utilisateurs</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Retirer les terminés</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Ouvrir le dossier des téléchargements</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Retirer les terminés et interrompus</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Finir les envois et quitter [non]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Finir les envois et quitter [oui]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferts</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>En file d&apos;attente</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Interrompu</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Erreur locale</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Envoi</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Refusé</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Demande en cours</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>En attente du décalage</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Banni</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Fichier non partagé</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Annulé</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Arrêt en attente</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Trop de fichiers</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Trop de mégaoctets</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Erreur de lecture du fichier</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Extension non autorisée</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Navigateur de types</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Aide du filtre</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attributs</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Envoyer le dossier</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Envoyer le(s) fichier(s)</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Déplier un niveau [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Déplier un niveau</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Ouvrir le fichier</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Retirer les envois</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Retirer l&apos;envoi</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Configurer les groupes d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Priorité de téléchargement</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Définit la priorité de téléchargement des utilisateurs de ce groupe. Les utilisateurs membres de plusieurs groupes reçoivent la priorité de leur groupe le mieux classé.

Une priorité de 0 ne change pas l&apos;ordre des téléchargements des utilisateurs de ce groupe par rapport aux autres. Une priorité de 1 ou plus place les téléchargements des utilisateurs de ce groupe avant tous les autres, sauf ceux de priorité supérieure.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Accepter les envois des utilisateurs de ce groupe</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Supprimer le groupe</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Supprimer le groupe ?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Voulez-vous vraiment supprimer ce groupe d&apos;utilisateurs ?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Créer un groupe</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Groupes de l&apos;utilisateur</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Créneaux d&apos;envoi</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Libre pour envoyer ?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Envois en file d&apos;attente</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Demande en cours...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Pas d&apos;informations sur l&apos;utilisateur.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Impossible d&apos;établir une connexion avec l&apos;utilisateur.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groupes</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Liste d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Infos utilisateur</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Non partagé</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignorés</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Alertes de connexion</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Ajouter un utilisateur</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Configurer les groupes d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Envoyer un message aux utilisateurs</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Envoyer un message à l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Définir les groupes de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Retirer l&apos;utilisateur de la liste</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Ajouter l&apos;utilisateur à la liste</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Parcourir les fichiers de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Envoyer des fichiers à l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Obtenir les infos de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Modifier la note sur l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Ajouter une note sur l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Retirer l&apos;alerte de connexion</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Prévenir quand l&apos;utilisateur se connecte</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Offrir des privilèges</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Repartager les fichiers avec l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Ne plus partager les fichiers avec l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Ne plus ignorer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Ignorer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Voir le journal de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Salons privés</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Retirer l&apos;utilisateur des membres</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Rendre l&apos;utilisateur membre</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Nommer l&apos;utilisateur opérateur</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Retirer le statut d&apos;opérateur de l&apos;utilisateur</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
</TS>
