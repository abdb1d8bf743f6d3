<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Ausente</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>¡Gracias por apoyar a Marlpine!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>¡Apoya a Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>Quedan %1 días</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Añadir carpeta compartida</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Seleccionar &amp;carpeta</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Carpeta accesible para todo el mundo</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Carpeta accesible para todos los usuarios de la lista</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Carpeta accesible para estos grupos de la lista:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>La carpeta es visible para todo el mundo</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Elige la carpeta que compartir</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Añadir usuario</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nombre de usuario:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>El nombre de usuario no puede estar vacío.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>El usuario ya está en la lista.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Usuario añadido a la lista.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>El nombre de usuario no existe.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Mensaje del administrador de MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Enviado</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Cambiar puerto de escucha</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Puerto nuevo:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambiar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Número de puerto no válido</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>El número de puerto debe estar entre 1 y %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Número de puerto sin cambiar</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>El número de puerto no ha cambiado.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Cambio de puerto de escucha pendiente</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Los cambios del puerto de escucha se aplicarán al reiniciar el cliente.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Cambiar contraseña</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Contraseña nueva:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Sin conexión: mensaje no enviado.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Borrar registro</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>No se pudo borrar el registro: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>¿Borrar el registro?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>¿Seguro que quieres borrar el contenido de este registro?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>El principio de este registro no se muestra: solo sus %1 MiB más recientes.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Lista de mensajes</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Elegir colores</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Cambiar</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Crear sala</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Crear sala privada</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Crear/entrar en la sala</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Hay que estar conectado para crear una sala o entrar en ella.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Datos</translation>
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
        <translation>#Con</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Usuarios seguidos</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Volcar datos</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Ver datos</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Navegador de tipos</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Datos volcados correctamente</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Los datos del cliente se volcaron correctamente al archivo.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Error al volcar los datos</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Error al volcar los datos del cliente al archivo.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Descargar archivos de la carpeta</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Nombre de archivo</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Guardar en la subcarpeta:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>No seleccionar nada</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Seleccionar los visibles en los resultados de búsqueda</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>Cola en pausa</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Descargar selección</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Solicitando la lista de archivos de la carpeta...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Se muestran todos los archivos.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Solo se muestran los primeros %1 archivos.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Reintentar descarga</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Reintentar descargas</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Pausar descarga</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Pausar descargas</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Reanudar descarga</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Reanudar descargas</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Quitar descargas</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Quitar descarga</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Avisarme cuando...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Termine la descarga del archivo</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Termine la descarga de la carpeta</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Todas las descargas del usuario completas</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Repetir la búsqueda: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Extensiones de descarga excluidas</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Nueva extensión excluida</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Ayuda del filtro</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Escribe palabras en el cuadro de filtro para mostrar solo las combinaciones de carpetas y archivos que contengan esas palabras. Por ejemplo, escribir:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>en el cuadro de filtro mostrará solo los archivos que contengan ambas palabras (teniendo en cuenta también su carpeta.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Pon un guion delante de una palabra para que los archivos mostrados </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>no</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> contengan la palabra:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Mostrará los mismos archivos que el primer ejemplo, salvo los que tengan </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> en su nombre o en el nombre de su carpeta.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Además, estas palabras especiales filtran los archivos según algunos atributos:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>número</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (muestra archivos de audio con una tasa de bits mínima de </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (muestra archivos con un tamaño mínimo de </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (muestra carpetas con al menos </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> archivos)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (muestra archivos de audio con tasa de bits variable)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (muestra archivos de audio con tasa de bits constante)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Abreviaturas aceptadas: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> en lugar de </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>en lugar de </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Por ejemplo, escribir esto en el cuadro de filtro:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Mostrará todos los archivos con &apos;lackluster&apos; y &apos;container&apos; en su nombre o en el de su carpeta, codificados con tasa de bits constante, con una tasa de bits mínima de 320, un tamaño mínimo de 10 megabytes y que estén en carpetas con al menos 8 archivos visibles (no filtrados).</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>Con abreviaturas, este ejemplo es idéntico al anterior:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Palabras filtradas del chat</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Mensajes filtrados</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Palabras filtradas</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Regalar privilegios a</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Número de días a regalar</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Regalar</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Hay que estar conectado para regalar privilegios.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Nombre de usuario y contraseña no válidos</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>El inicio de sesión falló porque la combinación de usuario y contraseña es incorrecta. Si hace tiempo que no inicias sesión, es posible que tu nombre de usuario se haya liberado y lo haya tomado otra persona. Prueba a iniciar sesión con otro nombre de usuario y contraseña con el botón de abajo, o con el botón &apos;Iniciar sesión como&apos; de la pestaña Opciones-&amp;gt;Inicio de sesión.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Iniciar sesión con otro usuario/contraseña</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>ItemLogDialog</name>
    <message>
        <source>Item Log</source>
        <translation>Registro del elemento</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todos</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Iniciar sesión como...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Inicio de sesión</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Nombre de usuario y contraseña</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Fondo de las ventanas</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Texto de las ventanas</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Fondo de los campos</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Texto de los campos</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Fondo de los botones</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Texto de los botones</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Transferencias - En cola</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Transferencias - Completadas</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Transferencias - En curso</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Transferencias - Fallidas</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Transferencias - En pausa</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Transferencias - Otras</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Chat - Nombres de usuario</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Chat - Marcas de hora</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Chat - Estados</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Chat - Mensajes propios</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>¿Restablecer los colores?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>¿Seguro que quieres restablecer los colores del cliente?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>El idioma elegido se aplicará la próxima vez que inicies MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Todo el mundo</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista de usuarios</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Nadie</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Ninguna]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>Este escritorio no tiene bandeja del sistema.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>El puerto ofuscado es %1; si rediriges tus puertos a mano,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>asegúrate de abrirlo también.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Elegir imagen</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Restablecer tamaños</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Los tamaños se restablecerán la próxima vez que inicies el cliente.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Elegir archivo de sonido</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Archivos de sonido</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Sonido predeterminado:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Chat privado:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Chat de sala:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Resultados de la lista de deseos:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Carpeta explorada:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Aviso de descarga:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Aviso de usuario conectado:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Información del usuario:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Desactivar automáticamente los puertos de escucha tras</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>intentos de conexión en</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>segundos durante</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>segundos</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Comprobar puertos</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Puerto del servidor</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Puerto de escucha</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>El puerto ofuscado es...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Usar redirección de puertos NAT-PMP</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Activar puertos de escucha</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Usar redirección de puertos UPnP</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Inicio de sesión</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Carpeta de descargas</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Carpetas compartidas</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Limitar el número de subidas en cola por usuario</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Limitar los megabytes de subidas en cola por usuario</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Subir de inmediato los archivos de menos de</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobytes</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Aceptar subidas de todos los usuarios de la lista</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Enviar un aviso a los usuarios que descargan y no comparten nada</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Extensiones excluidas de las descargas de carpetas:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>No crear subcarpetas para descargas sueltas</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>No separar las descargas en las carpetas Downloading y Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>No crear carpetas con el nombre de usuario</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Limitar el número de resultados por búsqueda</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Mostrar resultados de búsqueda compartidos de forma privada</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Mostrar archivos compartidos de forma privada al explorar a un usuario</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Mostrar los archivos de la carpeta en un diálogo al descargar carpetas de los resultados</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Compartir archivos</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Idioma:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Minimizar en la bandeja al cerrar</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Usar la vista clásica de transferencias (lista en vez de árbol; requiere reiniciar el cliente)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Usar resultados de búsqueda clásicos (lista en vez de árbol; se aplica a las nuevas búsquedas)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Mostrar subidas y descargas en la misma pestaña</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Expandir automáticamente las carpetas compartidas al explorarlas</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Pestaña inicial al arrancar:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferencias</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Salas</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Usuarios</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Marcas de hora en el chat:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>Según la actividad</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>Por mensaje (corto)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>Por mensaje (largo)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Sin marcas de hora</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Mostrar el estado ausente en el icono de la aplicación</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Abrir el diálogo de grupos al añadir un usuario a la lista</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Mostrar diagnóstico</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Mostrar botones de eventos</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Descargar carpetas con doble clic</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Elegir colores de la aplicación</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Colores predeterminados</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Elegir fuente de la aplicación</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Fuente predeterminada</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Estilo de la aplicación Qt:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Restablecer tamaños de ventanas y columnas</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Interfaz</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Guardar los datos del cliente cada</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>minutos</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Pasar automáticamente a ausente cuando esté inactivo</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Registrar el chat de las salas</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Registrar el chat privado</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Avisar al recibir mensajes privados de</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Página de códigos para traducir caracteres no Unicode </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Activar registro por usuario (solo para depuración especial)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Borrar historial de búsquedas</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Palabras filtradas del chat</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Información del usuario</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Elegir archivo</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Sonidos de aviso</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Exportar datos de configuración del cliente</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Importar datos de configuración del cliente</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Importar la lista de usuarios del cliente original de Marlpine</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>%1 archivos añadidos.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>%1 archivos eliminados.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Archivos compartidos examinados de nuevo</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Carpeta compartida</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Accesible para</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Permisos de la carpeta</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Dejar de compartir carpeta</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnóstico</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Datos importados correctamente</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>¡Datos del cliente importados correctamente!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Error al importar los datos</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>No se pudieron importar los datos del cliente.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Error al cargar los datos de configuración</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>No se pudieron cargar los datos de configuración del cliente. Empezando de cero...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Elige un archivo en el que escribir tus datos de configuración</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Datos del cliente exportados</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Los datos del cliente se escribieron correctamente en el archivo elegido.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Error al exportar los datos del cliente</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>No se pudieron escribir los datos del cliente en el archivo elegido.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Elige un archivo del que cargar tus datos de configuración</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Datos del cliente de Marlpine</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Importación rechazada</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>El archivo elegido lo escribió otra versión del cliente y no se puede importar. Se siguen usando tus datos actuales.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>El archivo elegido está dañado o no contiene datos de configuración del cliente, y no se puede importar. Se siguen usando tus datos actuales.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Reinicia el cliente</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Cierra y vuelve a abrir el cliente de Marlpine para cargar los datos de configuración del archivo elegido.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Elegir carpeta de descargas</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Compartir carpeta</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Volver a examinar lo compartido</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Iniciar sesión como</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Cambiar puerto de escucha</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Cambiar contraseña</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Enviar mensaje al usuario</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Explorar archivos del usuario</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Añadir usuario</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Haz doble clic para cambiar tu nombre de usuario y contraseña</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>¿Compartir una carpeta?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Muchos usuarios de Marlpine exigen que compartas algo antes de descargar de ellos. ¿Quieres compartir una carpeta ahora?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>En el futuro</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Siempre puedes compartir más carpetas con el botón Compartir carpeta en la pestaña Opciones-&gt;Compartir archivos.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Error al iniciar sesión: nombre de usuario no válido</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>El inicio de sesión falló. El nombre de usuario no es válido. Cambia los ajustes de inicio de sesión en la pestaña Opciones y vuelve a conectar.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Error al iniciar sesión</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>El inicio de sesión falló. Motivo indicado: %1. Cambia los ajustes de inicio de sesión en la pestaña Opciones y vuelve a conectar.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Contraseña cambiada</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Tu contraseña se ha cambiado correctamente.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Sesión iniciada en otro lugar</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>Tu cuenta de Marlpine se ha usado para iniciar sesión en otro lugar.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>No se puede cambiar el nombre de usuario estando conectado</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Debes desconectarte del servidor de Marlpine para cambiar tu nombre de usuario.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt se ha minimizado en la bandeja del sistema. Haz clic en su icono para volver a mostrarlo, o elige Salir en el menú del icono para cerrarlo.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Registro de chat</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Borrar registro</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Abrir carpeta de registros</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Vaciar lista de mensajes</translation>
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
        <translation>Explorar</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Importar la lista de usuarios del cliente original de Marlpine</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Para importar tu lista de usuarios, tu cliente original de Marlpine debe estar configurado para no guardar los datos de configuración en el registro (en Options-&gt;General), y después hay que localizar el archivo hotlist.cfg en tu ordenador. El siguiente diálogo te pedirá que vayas a la ubicación exacta del archivo hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Buscar el archivo de configuración de la lista de usuarios</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>No se pudo completar la importación.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>No se pudo leer la copia más reciente de los datos de configuración del cliente, así que se cargó una copia anterior. La copia ilegible se conserva en %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Error al guardar los datos de configuración</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>No se pudieron guardar los datos de configuración del cliente en %1. Lo que haya cambiado desde el último guardado correcto se perderá si el cliente termina antes de que un guardado tenga éxito.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>¿Quitar la conversación?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>¿Seguro que quieres quitar todas las conversaciones seleccionadas?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>¿Seguro que quieres quitar tu conversación con %1?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>¿Quitar todas las conversaciones?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>¿Seguro que quieres quitar TODAS tus conversaciones?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Quitar la conversación de la lista</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Quitar las conversaciones de la lista</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Mensaje a varios usuarios</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Enviar mensaje</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Todos los usuarios de la lista</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Usuarios que descargan</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>grupo: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Hay que estar conectado para enviar mensajes a usuarios.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Versión actual</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Última disponible</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Omitir esta versión</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Actualización de MarlpineQt</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Versión %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Coincidencia</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reanudar</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Entrada automática [sí]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Entrada automática [no]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Aviso de actividad [sí]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Aviso de actividad [no]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Sin conexión: la línea no se envió.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Archivos</translation>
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
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Muro de la sala</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Hay que estar conectado para publicar en el muro.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Nombre de la sala</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Usuarios</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Crear sala</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Actualizar la lista de salas</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Aceptar invitaciones a salas privadas</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Activar/desactivar entrada automática</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Activar/desactivar aviso de actividad</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Registro de chat</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Muro de la sala</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Renunciar a ser miembro</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Renunciar a la sala</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Entrar en la sala</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>¿Renunciar a ser miembro?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>¿Seguro que quieres renunciar a ser miembro de la sala privada %1?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>¿Seguro, SEGURO que quieres renunciar a la propiedad de la sala privada %1?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>¿DE VERDAD?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Rechazar invitaciones a salas privadas</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista de usuarios</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Ordenar por disponibles</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Ordenar por más rápidos</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Expandir carpetas</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Expandir usuarios</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Añadir a la lista de deseos</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Volver a escribir la búsqueda</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Detener búsqueda</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Cerrar todas las búsquedas</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Libre</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atributos</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Quitar de la lista de deseos</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Ordenar por disponibles [sí]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Expandir carpetas [sí]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Expandir usuarios [sí]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Expandir carpetas [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Expandir usuarios [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>sí</translation>
    </message>
    <message>
        <source>off</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Ordenar por más rápidos [sí]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Búsqueda detenida</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>No hay nada que buscar: las palabras de una sola letra se omiten en las búsquedas.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Buscar en:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Búsquedas manuales</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Búsquedas de la lista de deseos</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Búsquedas recibidas</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Sala: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Búsqueda de la lista de deseos</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Activar todas las búsquedas de la lista de deseos</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Desactivar todas las búsquedas de la lista de deseos</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Búsqueda manual</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Mostrar resultados repetidos</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Descartar resultados repetidos</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Quitar búsqueda de la lista de deseos</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Descargar archivo(s)</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Descargar carpeta(s)</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Explorar carpeta</translation>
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
        <translation>Guardar filtro</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Quitar filtro</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>búsquedas relacionadas</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Descartar resultados repetidos</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Ayuda del filtro</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- filtros guardados</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Filtro predeterminado</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atributos</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Solicitando la lista de archivos...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>No se ha recibido ningún archivo. El usuario no comparte nada o lo comparte todo de forma privada.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Descargar carpeta</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Poner carpeta en cola en pausa</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Descargar archivo(s)</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Expandir nivel</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Expandir nivel [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Exportar lo compartido a un archivo</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>No se pudo escribir lo compartido en %1: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>No se pudo establecer una conexión con el usuario. Si esto te ocurre a menudo, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>Comprueba aquí</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> para asegurarte de que tu puerto está abierto.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Ayuda del filtro</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Examinando carpetas</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Última carpeta examinada:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>última carpeta</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Archivos examinados:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>número de archivos</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Expandir nivel</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Contraer todo</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Expandir todo</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Guardar en archivo</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Volver a explorar al usuario</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Subir a %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>¡Mantén vivo Marlpine!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Estimado usuario de Marlpine:</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine es gratuito, no muestra publicidad y no incluye software adicional. ¡Dependemos por completo de tu apoyo para mantener vivo el sistema! Como agradecimiento por apoyarnos, ofrecemos varias ventajas permanentes y temporales que se enumeran en nuestra página de donaciones.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>¡Llévame allí!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Recordármelo más tarde</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>No, gracias</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Tiempo restante</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>KB/s</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Puesto</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Expandir carpetas [sí]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Expandir carpetas [no]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Expandir usuarios [sí]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Expandir usuarios [no]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Limitar la velocidad de descarga a</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Kilobytes por segundo</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Quitar descargas completadas</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Descargas</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Huecos de subida</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Limitar la velocidad de subida a</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Quitar subidas completadas/canceladas</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Subidas</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Expandir carpetas</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Expandir usuarios</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Quitar completadas</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Abrir carpeta de descargas</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Quitar completadas y canceladas</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Terminar subidas y salir [no]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Terminar subidas y salir [sí]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferencias</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Completada</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>En cola</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Cancelada</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Error local</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Descargando</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Subiendo</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Denegada</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Solicitando</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Esperando el desplazamiento</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pausa</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Vetado</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Archivo no compartido</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Anulada</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Cierre pendiente</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Demasiados archivos</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Demasiados megabytes</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Error de lectura del archivo</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Extensión no permitida</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Navegador de tipos</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Ayuda del filtro</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Atributos</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Subir carpeta</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Subir archivo(s)</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Expandir nivel [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Expandir nivel</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Quitar subidas</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Quitar subida</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Configurar grupos de usuarios</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Prioridad de descarga</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Define la prioridad de descarga de los usuarios de este grupo. Los usuarios que pertenecen a más de un grupo reciben la prioridad de su grupo mejor situado.

Una prioridad de 0 no cambia el orden de las descargas de los usuarios de este grupo respecto a las demás. Una prioridad de 1 o más pone las descargas de los usuarios de este grupo por delante de todas las demás, salvo las de mayor prioridad.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Aceptar subidas de los usuarios de este grupo</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Borrar grupo</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>¿Borrar el grupo?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>¿Seguro que quieres borrar este grupo de usuarios?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Crear grupo nuevo</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Grupos del usuario</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Huecos de subida</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>¿Puede subir?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Subidas en cola</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Solicitando...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Sin información del usuario.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>No se pudo establecer una conexión con el usuario.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Archivos</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>K/s</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Grupos</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Lista de usuarios</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Información del usuario</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Sin compartir</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Ignorados</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Avisos de conexión</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Añadir usuario</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Configurar grupos de usuarios</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Enviar mensaje a usuarios</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Enviar mensaje al usuario</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Grupos del usuario</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Quitar usuario de la lista</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Añadir usuario a la lista</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Explorar archivos del usuario</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Subir archivos al usuario</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Ver información del usuario</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Editar nota del usuario</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Añadir nota al usuario</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Quitar aviso de conexión</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Avisar cuando el usuario se conecte</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Regalar privilegios</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Volver a compartir archivos con el usuario</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Dejar de compartir archivos con el usuario</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Dejar de ignorar al usuario</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Ignorar al usuario</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Ver registro del usuario</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Salas privadas</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Quitar al usuario como miembro</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Hacer miembro al usuario</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Hacer operador al usuario</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Quitar al usuario como operador</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
</context>
</TS>
