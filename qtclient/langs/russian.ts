<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>ActionSetToolBar</name>
    <message>
        <source>Away</source>
        <translation>Отошёл</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Доступен</translation>
    </message>
    <message>
        <source>Thank you for supporting Marlpine!</source>
        <translation>Спасибо за поддержку Marlpine!</translation>
    </message>
    <message>
        <source>Support Marlpine!</source>
        <translation>Поддержите Marlpine!</translation>
    </message>
    <message>
        <source>%1 Days Left</source>
        <translation>Осталось дней: %1</translation>
    </message>
</context>
<context>
    <name>AddSharedFolderDialog</name>
    <message>
        <source>Add Shared Folder</source>
        <translation>Добавить общую папку</translation>
    </message>
    <message>
        <source>Select &amp;Folder</source>
        <translation>Выбрать &amp;папку</translation>
    </message>
    <message>
        <source>Folder accessible to everyone</source>
        <translation>Папка доступна всем</translation>
    </message>
    <message>
        <source>Folder accessible to all user list users</source>
        <translation>Папка доступна всем пользователям списка</translation>
    </message>
    <message>
        <source>Folder accessible to specific user list groups:</source>
        <translation>Папка доступна выбранным группам списка:</translation>
    </message>
    <message>
        <source>Folder is visible to everyone</source>
        <translation>Папка видна всем</translation>
    </message>
    <message>
        <source>Select Folder to Share</source>
        <translation>Выберите папку для общего доступа</translation>
    </message>
</context>
<context>
    <name>AddUserDialog</name>
    <message>
        <source>Add User</source>
        <translation>Добавить пользователя</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Имя пользователя:</translation>
    </message>
    <message>
        <source>User name must not be empty.</source>
        <translation>Имя пользователя не может быть пустым.</translation>
    </message>
    <message>
        <source>User already in list.</source>
        <translation>Пользователь уже в списке.</translation>
    </message>
    <message>
        <source>User added to list.</source>
        <translation>Пользователь добавлен в список.</translation>
    </message>
    <message>
        <source>User name does not exist.</source>
        <translation>Такого имени пользователя нет.</translation>
    </message>
</context>
<context>
    <name>AdminMessageDialog</name>
    <message>
        <source>MarlpineQt Admin Message</source>
        <translation>Сообщение администратора MarlpineQt</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Отправлено</translation>
    </message>
</context>
<context>
    <name>ChangeListeningPortDialog</name>
    <message>
        <source>Change Listening Port</source>
        <translation>Изменить порт</translation>
    </message>
    <message>
        <source>New port:</source>
        <translation>Новый порт:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Invalid Port Number</source>
        <translation>Неверный номер порта</translation>
    </message>
    <message>
        <source>Port number must be in the range of 1 to %1.</source>
        <translation>Номер порта должен быть от 1 до %1.</translation>
    </message>
    <message>
        <source>Port Number Not Changed</source>
        <translation>Номер порта не изменён</translation>
    </message>
    <message>
        <source>Port number has not been changed.</source>
        <translation>Номер порта не изменён.</translation>
    </message>
    <message>
        <source>Change to Listening Port Pending</source>
        <translation>Смена порта отложена</translation>
    </message>
    <message>
        <source>Changes to the listening port will take effect after a client restart.</source>
        <translation>Изменение порта вступит в силу после перезапуска клиента.</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Изменить пароль</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Новый пароль:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>ChatForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Not connected: message not sent.</source>
        <translation>Нет соединения: сообщение не отправлено.</translation>
    </message>
</context>
<context>
    <name>ChatLogForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Очистить журнал</translation>
    </message>
    <message>
        <source>The log could not be erased: %1</source>
        <translation>Не удалось стереть журнал: %1</translation>
    </message>
    <message>
        <source>Clear log?</source>
        <translation>Очистить журнал?</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the contents of this log?</source>
        <translation>Стереть содержимое этого журнала?</translation>
    </message>
    <message>
        <source>The start of this log is not shown: only its newest %1 MiB are.</source>
        <translation>Начало этого журнала не показано: только последние %1 МиБ.</translation>
    </message>
</context>
<context>
    <name>ChatsForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Message List</source>
        <translation>Список сообщений</translation>
    </message>
</context>
<context>
    <name>ColorSelectionDialog</name>
    <message>
        <source>Select Colors</source>
        <translation>Выбрать цвета</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
</context>
<context>
    <name>CreateRoomDialog</name>
    <message>
        <source>Create Room</source>
        <translation>Создать комнату</translation>
    </message>
    <message>
        <source>Create private room</source>
        <translation>Создать закрытую комнату</translation>
    </message>
    <message>
        <source>Create/Enter Room</source>
        <translation>Создать/войти в комнату</translation>
    </message>
    <message>
        <source>Must be online to create or enter a room.</source>
        <translation>Чтобы создать комнату или войти в неё, нужно быть в сети.</translation>
    </message>
</context>
<context>
    <name>DataDialog</name>
    <message>
        <source>Data</source>
        <translation>Данные</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>#Itm</source>
        <translation>#Элем</translation>
    </message>
    <message>
        <source>#Cnct</source>
        <translation>#Связ</translation>
    </message>
</context>
<context>
    <name>DiagnosticsForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Tracked Users</source>
        <translation>Отслеживаемые пользователи</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Журналы</translation>
    </message>
    <message>
        <source>Dump Data</source>
        <translation>Выгрузить данные</translation>
    </message>
    <message>
        <source>Show Data</source>
        <translation>Показать данные</translation>
    </message>
    <message>
        <source>Type Navigator</source>
        <translation>Навигатор типов</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>Data Dump Succeeded</source>
        <translation>Данные выгружены</translation>
    </message>
    <message>
        <source>Client data successfully dumped to file.</source>
        <translation>Данные клиента выгружены в файл.</translation>
    </message>
    <message>
        <source>Data Dump Failed</source>
        <translation>Ошибка выгрузки данных</translation>
    </message>
    <message>
        <source>Error dumping client data to file.</source>
        <translation>Ошибка при выгрузке данных клиента в файл.</translation>
    </message>
</context>
<context>
    <name>DownloadFilesInFolderDialog</name>
    <message>
        <source>Download Files in Folder</source>
        <translation>Скачать файлы из папки</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>Save to subfolder:</source>
        <translation>Сохранить в подпапку:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выбрать всё</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Снять выделение</translation>
    </message>
    <message>
        <source>Select Visible in Search Results</source>
        <translation>Выбрать видимые в результатах поиска</translation>
    </message>
    <message>
        <source>Queue paused</source>
        <translation>В очередь на паузе</translation>
    </message>
    <message>
        <source>Download Selected</source>
        <translation>Скачать выбранное</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Requesting list of files in folder...</source>
        <translation>Запрос списка файлов в папке...</translation>
    </message>
    <message>
        <source>All files shown.</source>
        <translation>Показаны все файлы.</translation>
    </message>
    <message>
        <source>Only the first %1 files shown.</source>
        <translation>Показаны только первые %1 файлов.</translation>
    </message>
</context>
<context>
    <name>DownloadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>Retry download</source>
        <translation>Повторить загрузку</translation>
    </message>
    <message>
        <source>Retry downloads</source>
        <translation>Повторить загрузки</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Приостановить загрузку</translation>
    </message>
    <message>
        <source>Pause downloads</source>
        <translation>Приостановить загрузки</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Продолжить загрузку</translation>
    </message>
    <message>
        <source>Resume downloads</source>
        <translation>Продолжить загрузки</translation>
    </message>
    <message>
        <source>Remove downloads</source>
        <translation>Удалить загрузки</translation>
    </message>
    <message>
        <source>Remove download</source>
        <translation>Удалить загрузку</translation>
    </message>
    <message>
        <source>Notify me when...</source>
        <translation>Сообщить, когда...</translation>
    </message>
    <message>
        <source>File download completes</source>
        <translation>Файл загрузится</translation>
    </message>
    <message>
        <source>Folder download completes</source>
        <translation>Папка загрузится</translation>
    </message>
    <message>
        <source>All downloads from user complete</source>
        <translation>Завершены все загрузки от пользователя</translation>
    </message>
    <message>
        <source>Re-run Search: </source>
        <translation>Повторить поиск: </translation>
    </message>
</context>
<context>
    <name>ExcludedExtensionsDialog</name>
    <message>
        <source>Excluded Download Extensions</source>
        <translation>Исключённые расширения</translation>
    </message>
    <message>
        <source>New Excluded Extension</source>
        <translation>Новое исключённое расширение</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
</context>
<context>
    <name>FilterHelpDialog</name>
    <message>
        <source>Filter Help</source>
        <translation>Справка по фильтру</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Enter words into the filter box to only show combinations of folders and files that contain those words. For example entering:</source>
        <translation>Введите слова в поле фильтра, чтобы показывать только те сочетания папок и файлов, которые содержат эти слова. Например, если ввести:</translation>
    </message>
    <message>
        <source>into the filter box will only show files that either contain both those words (considering the folder they are in as well.)</source>
        <translation>в поле фильтра, будут показаны только файлы, содержащие оба слова (с учётом имени их папки.)</translation>
    </message>
    <message>
        <source>Prefix a word with a dash to make sure files shown </source>
        <translation>Поставьте перед словом дефис, чтобы показанные файлы </translation>
    </message>
    <message>
        <source>don&apos;t</source>
        <translation>не</translation>
    </message>
    <message>
        <source> contain the word:</source>
        <translation> содержали это слово:</translation>
    </message>
    <message>
        <source>Will show the same files as the first example, except for files that have </source>
        <translation>Покажет те же файлы, что и первый пример, кроме файлов со словом </translation>
    </message>
    <message>
        <source> in their name or in their folder name.</source>
        <translation> в имени или в имени папки.</translation>
    </message>
    <message>
        <source>In addition, these special tokens will filter files based on certain attributes:</source>
        <translation>Кроме того, эти особые слова фильтруют файлы по их атрибутам:</translation>
    </message>
    <message>
        <source>number</source>
        <translation>число</translation>
    </message>
    <message>
        <source> (show audio files with a minimum bitrate of </source>
        <translation> (аудиофайлы с битрейтом не ниже </translation>
    </message>
    <message>
        <source> (show files with a minimum filesize of </source>
        <translation> (файлы размером не меньше </translation>
    </message>
    <message>
        <source> (show folders with at least </source>
        <translation> (папки, в которых не меньше </translation>
    </message>
    <message>
        <source> files in them)</source>
        <translation> файлов)</translation>
    </message>
    <message>
        <source> (show variable bitrate audio files)</source>
        <translation> (аудиофайлы с переменным битрейтом)</translation>
    </message>
    <message>
        <source> (show constant bitrate audio files)</source>
        <translation> (аудиофайлы с постоянным битрейтом)</translation>
    </message>
    <message>
        <source>(Acceptable shorthands: </source>
        <translation>(Допустимые сокращения: </translation>
    </message>
    <message>
        <source> instead of </source>
        <translation> вместо </translation>
    </message>
    <message>
        <source>instead of </source>
        <translation>вместо </translation>
    </message>
    <message>
        <source>For example typing this into the filter box:</source>
        <translation>Например, если ввести в поле фильтра:</translation>
    </message>
    <message>
        <source>Will show all files with &apos;lackluster&apos; and &apos;container&apos; in their name or folder name, that are constant bitrate encoded, of a minimum bitrate of 320, a minimum file size of 10 megabytes and that are in folders with at least 8 visible (non-filtered) files in them.</source>
        <translation>Покажет все файлы со словами &apos;lackluster&apos; и &apos;container&apos; в имени файла или папки, закодированные с постоянным битрейтом, с битрейтом не ниже 320, размером не меньше 10 мегабайт и лежащие в папках, где не меньше 8 видимых (не отфильтрованных) файлов.</translation>
    </message>
    <message>
        <source>Using shorthands, this example is identical to the one above:</source>
        <translation>С сокращениями этот пример такой же, как предыдущий:</translation>
    </message>
</context>
<context>
    <name>FilterWordsDialog</name>
    <message>
        <source>Chat Filter Words</source>
        <translation>Фильтр слов в чате</translation>
    </message>
    <message>
        <source>Filtered Messages</source>
        <translation>Отфильтрованные сообщения</translation>
    </message>
    <message>
        <source>Filter Words</source>
        <translation>Слова фильтра</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
</context>
<context>
    <name>GiftPrivilegesDialog</name>
    <message>
        <source>Gift Privileges to</source>
        <translation>Подарить привилегии пользователю</translation>
    </message>
    <message>
        <source>Number of days to gift</source>
        <translation>Сколько дней подарить</translation>
    </message>
    <message>
        <source>Gift</source>
        <translation>Подарить</translation>
    </message>
    <message>
        <source>Must be online to gift privileges.</source>
        <translation>Чтобы подарить привилегии, нужно быть в сети.</translation>
    </message>
</context>
<context>
    <name>InvalidPasswordDialog</name>
    <message>
        <source>Invalid Username and Password</source>
        <translation>Неверное имя пользователя или пароль</translation>
    </message>
    <message>
        <source>Login failed due to a wrong username/password combination. If you haven&apos;t logged in in a while, it&apos;s possible your username was recycled and taken by another user. Please try logging in with a different username and password using the button below, or via the &apos;Login As&apos; button above the Options-&amp;gt;Login tab.</source>
        <translation>Вход не удался: неверное сочетание имени пользователя и пароля. Если вы давно не входили, ваше имя могло освободиться и достаться другому пользователю. Попробуйте войти с другим именем и паролем с помощью кнопки ниже или кнопки &apos;Войти как&apos; над вкладкой Настройки-&amp;gt;Вход.</translation>
    </message>
    <message>
        <source>Log In with Different Username/Password</source>
        <translation>Войти под другим именем/паролем</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>ItemLogDialog</name>
    <message>
        <source>Item Log</source>
        <translation>Журнал элемента</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
</context>
<context>
    <name>LoginAsDialog</name>
    <message>
        <source>Login As...</source>
        <translation>Войти как...</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Set Username/Password</source>
        <translation>Имя пользователя и пароль</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Window Background</source>
        <translation>Фон окон</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Текст окон</translation>
    </message>
    <message>
        <source>Input Background</source>
        <translation>Фон полей ввода</translation>
    </message>
    <message>
        <source>Input Text</source>
        <translation>Текст полей ввода</translation>
    </message>
    <message>
        <source>Button Background</source>
        <translation>Фон кнопок</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Текст кнопок</translation>
    </message>
    <message>
        <source>Transfers - Queued</source>
        <translation>Передачи - В очереди</translation>
    </message>
    <message>
        <source>Transfers - Complete</source>
        <translation>Передачи - Завершённые</translation>
    </message>
    <message>
        <source>Transfers - In Progress</source>
        <translation>Передачи - Идущие</translation>
    </message>
    <message>
        <source>Transfers - Failed</source>
        <translation>Передачи - Неудачные</translation>
    </message>
    <message>
        <source>Transfers - Paused</source>
        <translation>Передачи - На паузе</translation>
    </message>
    <message>
        <source>Transfers - Other</source>
        <translation>Передачи - Прочие</translation>
    </message>
    <message>
        <source>Chat - Usernames</source>
        <translation>Чат - Имена пользователей</translation>
    </message>
    <message>
        <source>Chat - Timestamps</source>
        <translation>Чат - Время</translation>
    </message>
    <message>
        <source>Chat - Statuses</source>
        <translation>Чат - Состояния</translation>
    </message>
    <message>
        <source>Chat - Own Messages</source>
        <translation>Чат - Свои сообщения</translation>
    </message>
    <message>
        <source>Reset color settings?</source>
        <translation>Сбросить цвета?</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your client&apos;s color settings?</source>
        <translation>Сбросить цвета клиента?</translation>
    </message>
    <message>
        <source>Language Setting</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Your language setting will take effect next time you run MarlpineQt.</source>
        <translation>Выбранный язык будет применён при следующем запуске MarlpineQt.</translation>
    </message>
    <message>
        <source>Everyone</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Список пользователей</translation>
    </message>
    <message>
        <source>No One</source>
        <translation>Никого</translation>
    </message>
    <message>
        <source>[None]</source>
        <translation>[Нет]</translation>
    </message>
    <message>
        <source>This desktop has no system tray.</source>
        <translation>На этом рабочем столе нет системного лотка.</translation>
    </message>
    <message>
        <source>Obfuscated port is %1, if you&apos;re manually forwarding</source>
        <translation>Зашифрованный порт: %1; если вы перенаправляете порты вручную,</translation>
    </message>
    <message>
        <source>your ports be sure to open it as well.</source>
        <translation>не забудьте открыть и его.</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Выбрать изображение</translation>
    </message>
    <message>
        <source>Reset Size Settings</source>
        <translation>Сброс размеров</translation>
    </message>
    <message>
        <source>Size settings will be reset the next time you run the client.</source>
        <translation>Размеры будут сброшены при следующем запуске клиента.</translation>
    </message>
    <message>
        <source>Select Wave File</source>
        <translation>Выберите звуковой файл</translation>
    </message>
    <message>
        <source>Wave Files</source>
        <translation>Звуковые файлы</translation>
    </message>
    <message>
        <source>Default Sound:</source>
        <translation>Звук по умолчанию:</translation>
    </message>
    <message>
        <source>Private Chat:</source>
        <translation>Личный чат:</translation>
    </message>
    <message>
        <source>Room Chat:</source>
        <translation>Чат комнаты:</translation>
    </message>
    <message>
        <source>Wishlist Results:</source>
        <translation>Результаты списка желаний:</translation>
    </message>
    <message>
        <source>Browsed Share:</source>
        <translation>Просмотр ресурса:</translation>
    </message>
    <message>
        <source>Download Alert:</source>
        <translation>Уведомление о загрузке:</translation>
    </message>
    <message>
        <source>User Online Alert:</source>
        <translation>Пользователь в сети:</translation>
    </message>
    <message>
        <source>User Info:</source>
        <translation>Сведения о пользователе:</translation>
    </message>
    <message>
        <source>Automatically disable listening ports after</source>
        <translation>Автоматически отключать порты после</translation>
    </message>
    <message>
        <source>connection attempts in</source>
        <translation>попыток подключения за</translation>
    </message>
    <message>
        <source>seconds for</source>
        <translation>секунд на</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>секунд</translation>
    </message>
    <message>
        <source>Check Ports</source>
        <translation>Проверить порты</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Порт сервера</translation>
    </message>
    <message>
        <source>Listening port</source>
        <translation>Порт для входящих соединений</translation>
    </message>
    <message>
        <source>Obfuscated port is...</source>
        <translation>Зашифрованный порт...</translation>
    </message>
    <message>
        <source>Use NAT-PMP port mapping</source>
        <translation>Использовать проброс портов NAT-PMP</translation>
    </message>
    <message>
        <source>Enable listening ports</source>
        <translation>Включить порты для входящих соединений</translation>
    </message>
    <message>
        <source>Use UPnP port mapping</source>
        <translation>Использовать проброс портов UPnP</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Папка загрузок</translation>
    </message>
    <message>
        <source>Shared Folders</source>
        <translation>Общие папки</translation>
    </message>
    <message>
        <source>Limit maximum number of queued uploads per user</source>
        <translation>Ограничить число отдач в очереди на пользователя</translation>
    </message>
    <message>
        <source>Limit maximum megabytes of queued uploads per user</source>
        <translation>Ограничить объём отдач в очереди на пользователя (МБ)</translation>
    </message>
    <message>
        <source>Immediately upload files smaller than</source>
        <translation>Сразу отдавать файлы меньше чем</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Кбайт</translation>
    </message>
    <message>
        <source>Accept uploads from all user list users</source>
        <translation>Принимать загрузки от всех пользователей списка</translation>
    </message>
    <message>
        <source>Send warning message to downloading users with empty shares</source>
        <translation>Предупреждать скачивающих пользователей, которые ничем не делятся</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Filename extensions excluded from folder downloads:</source>
        <translation>Расширения, пропускаемые при загрузке папок:</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Don&apos;t create subfolders for single downloads</source>
        <translation>Не создавать подпапки для отдельных загрузок</translation>
    </message>
    <message>
        <source>Don&apos;t put downloads in Downloading and Complete folders</source>
        <translation>Не разделять загрузки на папки Downloading и Complete</translation>
    </message>
    <message>
        <source>Don&apos;t create username folders</source>
        <translation>Не создавать папки с именами пользователей</translation>
    </message>
    <message>
        <source>Limit maximum number of search results per search</source>
        <translation>Ограничить число результатов одного поиска</translation>
    </message>
    <message>
        <source>Show privately shared search results</source>
        <translation>Показывать результаты поиска для избранных</translation>
    </message>
    <message>
        <source>Show privately shared files when browsing user shares</source>
        <translation>Показывать файлы для избранных при просмотре ресурсов</translation>
    </message>
    <message>
        <source>Show files in folder dialog when downloading folders from search results</source>
        <translation>Показывать файлы в окне при загрузке папок из результатов поиска</translation>
    </message>
    <message>
        <source>File Sharing</source>
        <translation>Общий доступ</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Язык:</translation>
    </message>
    <message>
        <source>Minimize to tray on close</source>
        <translation>Сворачивать в лоток при закрытии</translation>
    </message>
    <message>
        <source>Use old-style transfers view (list instead of tree, requires a client restart to apply)</source>
        <translation>Классический вид передач (список вместо дерева, нужен перезапуск клиента)</translation>
    </message>
    <message>
        <source>Use old-style search results (list instead of tree, applies to new search windows)</source>
        <translation>Классические результаты поиска (список вместо дерева, для новых окон поиска)</translation>
    </message>
    <message>
        <source>Show uploads and downloads in same tab</source>
        <translation>Показывать загрузки и отдачи на одной вкладке</translation>
    </message>
    <message>
        <source>Auto-expand newly browsed shares</source>
        <translation>Автоматически раскрывать просматриваемые ресурсы</translation>
    </message>
    <message>
        <source>First open tab when starting:</source>
        <translation>Вкладка при запуске:</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Передачи</translation>
    </message>
    <message>
        <source>Rooms</source>
        <translation>Комнаты</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Пользователи</translation>
    </message>
    <message>
        <source>Chat timestamps:</source>
        <translation>Время в чате:</translation>
    </message>
    <message>
        <source>Activity based</source>
        <translation>По активности</translation>
    </message>
    <message>
        <source>Per message (short)</source>
        <translation>У каждого сообщения (короткое)</translation>
    </message>
    <message>
        <source>Per message (long)</source>
        <translation>У каждого сообщения (длинное)</translation>
    </message>
    <message>
        <source>No timestamps</source>
        <translation>Без времени</translation>
    </message>
    <message>
        <source>Show Away status in application icon</source>
        <translation>Показывать режим «отошёл» в значке приложения</translation>
    </message>
    <message>
        <source>Open groups dialog when a user is added to the list</source>
        <translation>Открывать окно групп при добавлении пользователя в список</translation>
    </message>
    <message>
        <source>Show diagnostics</source>
        <translation>Показывать диагностику</translation>
    </message>
    <message>
        <source>Show event buttons</source>
        <translation>Показывать кнопки событий</translation>
    </message>
    <message>
        <source>Download folders on double-click</source>
        <translation>Скачивать папки двойным щелчком</translation>
    </message>
    <message>
        <source>Select Application Colors</source>
        <translation>Выбрать цвета приложения</translation>
    </message>
    <message>
        <source>Default Colors</source>
        <translation>Цвета по умолчанию</translation>
    </message>
    <message>
        <source>Select Application Font</source>
        <translation>Выбрать шрифт приложения</translation>
    </message>
    <message>
        <source>Default Font</source>
        <translation>Шрифт по умолчанию</translation>
    </message>
    <message>
        <source>Qt application style:</source>
        <translation>Стиль приложения Qt:</translation>
    </message>
    <message>
        <source>Reset Window and Column Size Settings</source>
        <translation>Сбросить размеры окон и столбцов</translation>
    </message>
    <message>
        <source>UI</source>
        <translation>Интерфейс</translation>
    </message>
    <message>
        <source>Save client data every</source>
        <translation>Сохранять данные клиента каждые</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>минут</translation>
    </message>
    <message>
        <source>Automatically toggle away mode when idle</source>
        <translation>Автоматически переходить в режим «отошёл» при бездействии</translation>
    </message>
    <message>
        <source>Log room chat</source>
        <translation>Вести журнал чата комнат</translation>
    </message>
    <message>
        <source>Log private chat</source>
        <translation>Вести журнал личных бесед</translation>
    </message>
    <message>
        <source>Notify when receiving private messages from</source>
        <translation>Уведомлять о личных сообщениях от</translation>
    </message>
    <message>
        <source>Code Page to use to translate non-Unicode characters </source>
        <translation>Кодовая страница для символов не в Юникоде </translation>
    </message>
    <message>
        <source>Enable user-level logging (only for special debugging purposes)</source>
        <translation>Включить журнал по пользователям (только для особой отладки)</translation>
    </message>
    <message>
        <source>Clear Search History</source>
        <translation>Очистить историю поиска</translation>
    </message>
    <message>
        <source>Chat Filter Words</source>
        <translation>Фильтр слов в чате</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Сведения о пользователе</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Выбрать файл</translation>
    </message>
    <message>
        <source>Notification Sounds</source>
        <translation>Звуки уведомлений</translation>
    </message>
    <message>
        <source>Export Client Configuration Data</source>
        <translation>Экспортировать настройки клиента</translation>
    </message>
    <message>
        <source>Import Client Configuration Data</source>
        <translation>Импортировать настройки клиента</translation>
    </message>
    <message>
        <source>Import User List from original Marlpine client</source>
        <translation>Импортировать список пользователей из исходного клиента Marlpine</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Дополнительно</translation>
    </message>
    <message>
        <source>%1 files added.</source>
        <translation>Добавлено файлов: %1.</translation>
    </message>
    <message>
        <source>%1 files removed.</source>
        <translation>Удалено файлов: %1.</translation>
    </message>
    <message>
        <source>Shared Files Rescanned</source>
        <translation>Общие файлы пересканированы</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Общая папка</translation>
    </message>
    <message>
        <source>Accessible to</source>
        <translation>Доступна для</translation>
    </message>
    <message>
        <source>Set Folder Permissions</source>
        <translation>Права доступа к папке</translation>
    </message>
    <message>
        <source>Unshare Folder</source>
        <translation>Закрыть доступ к папке</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Диагностика</translation>
    </message>
    <message>
        <source>Data successfully imported</source>
        <translation>Данные импортированы</translation>
    </message>
    <message>
        <source>Client data successfully imported!</source>
        <translation>Данные клиента импортированы!</translation>
    </message>
    <message>
        <source>Data import failed</source>
        <translation>Ошибка импорта данных</translation>
    </message>
    <message>
        <source>Client data could not be successfully imported.</source>
        <translation>Не удалось импортировать данные клиента.</translation>
    </message>
    <message>
        <source>Error loading configuration data</source>
        <translation>Ошибка загрузки настроек</translation>
    </message>
    <message>
        <source>Your client configuration data could not be loaded. Starting from scratch...</source>
        <translation>Не удалось загрузить настройки клиента. Начинаем с чистого листа...</translation>
    </message>
    <message>
        <source>Select a file to write your configuration data to</source>
        <translation>Выберите файл, в который записать настройки</translation>
    </message>
    <message>
        <source>Client data exported</source>
        <translation>Данные клиента экспортированы</translation>
    </message>
    <message>
        <source>Your client data was successfully written to the file you selected.</source>
        <translation>Данные клиента записаны в выбранный файл.</translation>
    </message>
    <message>
        <source>Client data export failed</source>
        <translation>Не удалось экспортировать данные клиента</translation>
    </message>
    <message>
        <source>Your client data could not be successfully written to the file you selected.</source>
        <translation>Не удалось записать данные клиента в выбранный файл.</translation>
    </message>
    <message>
        <source>Select a file to load your configuration data from</source>
        <translation>Выберите файл, из которого загрузить настройки</translation>
    </message>
    <message>
        <source>Marlpine Client Data</source>
        <translation>Данные клиента Marlpine</translation>
    </message>
    <message>
        <source>Data import refused</source>
        <translation>Импорт отклонён</translation>
    </message>
    <message>
        <source>The file you selected was written by another version of the client and cannot be imported. Your current client data stays in use.</source>
        <translation>Выбранный файл записан другой версией клиента, импортировать его нельзя. Используются текущие данные клиента.</translation>
    </message>
    <message>
        <source>The file you selected is damaged or is not client configuration data, and cannot be imported. Your current client data stays in use.</source>
        <translation>Выбранный файл повреждён или не содержит настроек клиента, импортировать его нельзя. Используются текущие данные клиента.</translation>
    </message>
    <message>
        <source>Please restart your client</source>
        <translation>Перезапустите клиент</translation>
    </message>
    <message>
        <source>Please close and restart your Marlpine client to load configuration data from the file you selected.</source>
        <translation>Закройте и снова запустите клиент Marlpine, чтобы загрузить настройки из выбранного файла.</translation>
    </message>
    <message>
        <source>Set Download Folder</source>
        <translation>Папка загрузок</translation>
    </message>
    <message>
        <source>Share Folder</source>
        <translation>Открыть доступ к папке</translation>
    </message>
    <message>
        <source>Rescan Shares</source>
        <translation>Пересканировать ресурсы</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключиться</translation>
    </message>
    <message>
        <source>Login As</source>
        <translation>Войти как</translation>
    </message>
    <message>
        <source>Change Listening Port</source>
        <translation>Изменить порт</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Изменить пароль</translation>
    </message>
    <message>
        <source>Message User</source>
        <translation>Написать пользователю</translation>
    </message>
    <message>
        <source>Browse User&apos;s Files</source>
        <translation>Просмотреть файлы пользователя</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Добавить пользователя</translation>
    </message>
    <message>
        <source>Double-click to change your username and password</source>
        <translation>Дважды щёлкните, чтобы сменить имя пользователя и пароль</translation>
    </message>
    <message>
        <source>Share a folder?</source>
        <translation>Открыть доступ к папке?</translation>
    </message>
    <message>
        <source>Many Marlpine users require that you share something before downloading from them. Would you like to share a folder now?</source>
        <translation>Многие пользователи Marlpine требуют, чтобы вы чем-то делились, прежде чем скачивать у них. Открыть общий доступ к папке сейчас?</translation>
    </message>
    <message>
        <source>In the future</source>
        <translation>В дальнейшем</translation>
    </message>
    <message>
        <source>You can always share additional folders by clicking the Share Folder button when viewing the Options-&gt;File Sharing tab.</source>
        <translation>Вы всегда можете открыть доступ к другим папкам кнопкой «Открыть доступ к папке» на вкладке Настройки-&gt;Общий доступ.</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Подключение...</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Отключиться</translation>
    </message>
    <message>
        <source>Login Failure: Username is Invalid</source>
        <translation>Ошибка входа: недопустимое имя пользователя</translation>
    </message>
    <message>
        <source>Login failed. The username you supplied is invalid. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Вход не удался. Указанное имя пользователя недопустимо. Измените настройки входа на вкладке «Настройки» и подключитесь снова.</translation>
    </message>
    <message>
        <source>Login Failure</source>
        <translation>Ошибка входа</translation>
    </message>
    <message>
        <source>Login failed. Reported failure reason: %1. Please change your login settings in the Options tab and try reconnecting.</source>
        <translation>Вход не удался. Сообщённая причина: %1. Измените настройки входа на вкладке «Настройки» и подключитесь снова.</translation>
    </message>
    <message>
        <source>Password Changed</source>
        <translation>Пароль изменён</translation>
    </message>
    <message>
        <source>Your password was successfully changed.</source>
        <translation>Пароль успешно изменён.</translation>
    </message>
    <message>
        <source>Logged In Elsewhere</source>
        <translation>Вход выполнен в другом месте</translation>
    </message>
    <message>
        <source>Your Marlpine account was used to log in elsewhere.</source>
        <translation>С вашей учётной записью Marlpine выполнен вход в другом месте.</translation>
    </message>
    <message>
        <source>Cannot change username while online</source>
        <translation>Нельзя сменить имя пользователя, находясь в сети</translation>
    </message>
    <message>
        <source>You must be disconnected from the Marlpine server to change your username.</source>
        <translation>Чтобы сменить имя пользователя, нужно отключиться от сервера Marlpine.</translation>
    </message>
    <message>
        <source>MarlpineQt has been minimized to your tray. Click the tray icon to show it again, or select Quit from the tray icon menu to exit.</source>
        <translation>MarlpineQt свёрнут в системный лоток. Щёлкните по его значку, чтобы снова открыть окно, или выберите «Выход» в меню значка, чтобы закрыть программу.</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Журнал чата</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Очистить журнал</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Открыть папку журналов</translation>
    </message>
    <message>
        <source>Clear Message List</source>
        <translation>Очистить список сообщений</translation>
    </message>
    <message>
        <source>MarlpineQt</source>
        <translation>MarlpineQt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Чат</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Обзор</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Importing user list from original Marlpine client</source>
        <translation>Импорт списка пользователей из исходного клиента Marlpine</translation>
    </message>
    <message>
        <source>To import your user list, your original Marlpine client must be set not to save configuration data to the registry (under Options-&gt;General), and the hotlist.cfg file must then be located on your computer. The next dialog will ask you to navigate to the exact location of the hotlist.cfg file.</source>
        <translation>Чтобы импортировать список пользователей, в исходном клиенте Marlpine нужно отключить сохранение настроек в реестре (в Options-&gt;General), а затем найти на компьютере файл hotlist.cfg. В следующем окне укажите точное расположение файла hotlist.cfg.</translation>
    </message>
    <message>
        <source>Find User List Configuration File</source>
        <translation>Найти файл настроек списка пользователей</translation>
    </message>
    <message>
        <source>Import could not be completed successfully.</source>
        <translation>Не удалось завершить импорт.</translation>
    </message>
    <message>
        <source>The newest copy of your client configuration data could not be read, so an older copy was loaded. The unreadable copy is kept in %1.</source>
        <translation>Не удалось прочитать самую новую копию данных конфигурации клиента, поэтому загружена более старая копия. Нечитаемая копия сохранена в %1.</translation>
    </message>
    <message>
        <source>Error saving configuration data</source>
        <translation>Ошибка сохранения данных конфигурации</translation>
    </message>
    <message>
        <source>Your client configuration data could not be saved in %1. What changed since the last successful save is lost if the client ends before a save succeeds.</source>
        <translation>Не удалось сохранить данные конфигурации клиента в %1. Изменения после последнего успешного сохранения будут потеряны, если клиент завершится до успешного сохранения.</translation>
    </message>
</context>
<context>
    <name>MessageListForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Remove chat?</source>
        <translation>Удалить беседу?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove all selected chats?</source>
        <translation>Удалить все выбранные беседы?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove your chat with %1?</source>
        <translation>Удалить беседу с %1?</translation>
    </message>
    <message>
        <source>Remove all chats?</source>
        <translation>Удалить все беседы?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove ALL of your chats?</source>
        <translation>Удалить ВСЕ ваши беседы?</translation>
    </message>
    <message>
        <source>Remove chat from list</source>
        <translation>Убрать беседу из списка</translation>
    </message>
    <message>
        <source>Remove chats from list</source>
        <translation>Убрать беседы из списка</translation>
    </message>
</context>
<context>
    <name>MessageUsersDialog</name>
    <message>
        <source>Message Multiple Users</source>
        <translation>Сообщение нескольким пользователям</translation>
    </message>
    <message>
        <source>Send Message</source>
        <translation>Отправить сообщение</translation>
    </message>
    <message>
        <source>All User List Users</source>
        <translation>Все пользователи списка</translation>
    </message>
    <message>
        <source>Downloading Users</source>
        <translation>Скачивающие пользователи</translation>
    </message>
    <message>
        <source>group: </source>
        <translation>группа: </translation>
    </message>
    <message>
        <source>Must be online to message users.</source>
        <translation>Чтобы писать пользователям, нужно быть в сети.</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Currently Using</source>
        <translation>Текущая версия</translation>
    </message>
    <message>
        <source>Newest Available</source>
        <translation>Последняя доступная</translation>
    </message>
    <message>
        <source>Skip this version</source>
        <translation>Пропустить эту версию</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Скачать</translation>
    </message>
    <message>
        <source>MarlpineQt Update</source>
        <translation>Обновление MarlpineQt</translation>
    </message>
    <message>
        <source>Build %1/%2/%3</source>
        <translation>Сборка %1/%2/%3</translation>
    </message>
</context>
<context>
    <name>ReceivedSearchesForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Совпадение</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Продолжить</translation>
    </message>
</context>
<context>
    <name>RoomForm</name>
    <message>
        <source>Auto-Join [on]</source>
        <translation>Автовход [вкл]</translation>
    </message>
    <message>
        <source>Auto-Join [off]</source>
        <translation>Автовход [выкл]</translation>
    </message>
    <message>
        <source>Activity Alert [on]</source>
        <translation>Уведомление об активности [вкл]</translation>
    </message>
    <message>
        <source>Activity Alert [off]</source>
        <translation>Уведомление об активности [выкл]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Not connected: the line was not sent.</source>
        <translation>Нет соединения: строка не отправлена.</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>КБ/с</translation>
    </message>
</context>
<context>
    <name>RoomWallForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Стена комнаты</translation>
    </message>
    <message>
        <source>Must be online to post on the wall.</source>
        <translation>Чтобы писать на стене, нужно быть в сети.</translation>
    </message>
</context>
<context>
    <name>RoomsForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Room Name</source>
        <translation>Название комнаты</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Пользователи</translation>
    </message>
    <message>
        <source>Create Room</source>
        <translation>Создать комнату</translation>
    </message>
    <message>
        <source>Refresh Room List</source>
        <translation>Обновить список комнат</translation>
    </message>
    <message>
        <source>Accept Private Room Invitations</source>
        <translation>Принимать приглашения в закрытые комнаты</translation>
    </message>
    <message>
        <source>Toggle Autojoin</source>
        <translation>Автовход вкл/выкл</translation>
    </message>
    <message>
        <source>Toggle Activity Alert</source>
        <translation>Уведомление об активности вкл/выкл</translation>
    </message>
    <message>
        <source>Chat Log</source>
        <translation>Журнал чата</translation>
    </message>
    <message>
        <source>Room Wall</source>
        <translation>Стена комнаты</translation>
    </message>
    <message>
        <source>Give Up Membership</source>
        <translation>Выйти из участников</translation>
    </message>
    <message>
        <source>Give Up Room</source>
        <translation>Отказаться от комнаты</translation>
    </message>
    <message>
        <source>Enter Room</source>
        <translation>Войти в комнату</translation>
    </message>
    <message>
        <source>Give up membership?</source>
        <translation>Выйти из участников?</translation>
    </message>
    <message>
        <source>Are you sure you want to give up your membership to the %1 private room?</source>
        <translation>Выйти из участников закрытой комнаты %1?</translation>
    </message>
    <message>
        <source>Are you SURE you want to give up your ownership of the %1 private room?</source>
        <translation>Вы ТОЧНО хотите отказаться от владения закрытой комнатой %1?</translation>
    </message>
    <message>
        <source>REALLY?</source>
        <translation>ТОЧНО?</translation>
    </message>
    <message>
        <source>Reject Private Room Invitations</source>
        <translation>Отклонять приглашения в закрытые комнаты</translation>
    </message>
</context>
<context>
    <name>SearchForm</name>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Список пользователей</translation>
    </message>
    <message>
        <source>Order by Available</source>
        <translation>Сначала доступные</translation>
    </message>
    <message>
        <source>Order by Fastest</source>
        <translation>Сначала быстрые</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Развернуть папки</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Развернуть пользователей</translation>
    </message>
    <message>
        <source>Add to Wishlist</source>
        <translation>Добавить в список желаний</translation>
    </message>
    <message>
        <source>Re-enter Search</source>
        <translation>Повторить ввод поиска</translation>
    </message>
    <message>
        <source>Stop Search</source>
        <translation>Остановить поиск</translation>
    </message>
    <message>
        <source>Close All Searches</source>
        <translation>Закрыть все поиски</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Своб.</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>КБ/с</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Атрибуты</translation>
    </message>
    <message>
        <source>Remove from Wish List</source>
        <translation>Удалить из списка желаний</translation>
    </message>
    <message>
        <source>Order by Available [on]</source>
        <translation>Сначала доступные [вкл]</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Развернуть папки [вкл]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Развернуть пользователей [вкл]</translation>
    </message>
    <message>
        <source>Expand Folders [%1]</source>
        <translation>Развернуть папки [%1]</translation>
    </message>
    <message>
        <source>Expand Users [%1]</source>
        <translation>Развернуть пользователей [%1]</translation>
    </message>
    <message>
        <source>on</source>
        <translation>вкл</translation>
    </message>
    <message>
        <source>off</source>
        <translation>выкл</translation>
    </message>
    <message>
        <source>Order by Fastest [on]</source>
        <translation>Сначала быстрые [вкл]</translation>
    </message>
    <message>
        <source>Search Stopped</source>
        <translation>Поиск остановлен</translation>
    </message>
    <message>
        <source>Nothing to search for: words of one letter are left out of searches.</source>
        <translation>Искать нечего: слова из одной буквы в поиске не учитываются.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Search target:</source>
        <translation>Где искать:</translation>
    </message>
    <message>
        <source>Manual Searches</source>
        <translation>Ручной поиск</translation>
    </message>
    <message>
        <source>Wish List Searches</source>
        <translation>Поиски из списка желаний</translation>
    </message>
    <message>
        <source>Received Searches</source>
        <translation>Полученные поиски</translation>
    </message>
    <message>
        <source>Room: </source>
        <translation>Комната: </translation>
    </message>
    <message>
        <source>Wish List Search</source>
        <translation>Поиск из списка желаний</translation>
    </message>
    <message>
        <source>Enable All Wish List Searches</source>
        <translation>Включить все поиски из списка желаний</translation>
    </message>
    <message>
        <source>Disable All Wish List Searches</source>
        <translation>Отключить все поиски из списка желаний</translation>
    </message>
    <message>
        <source>Manual Search</source>
        <translation>Искать вручную</translation>
    </message>
    <message>
        <source>Show Repeated Results</source>
        <translation>Показывать повторные результаты</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Отбрасывать повторные результаты</translation>
    </message>
    <message>
        <source>Remove Wish List Search</source>
        <translation>Удалить поиск из списка желаний</translation>
    </message>
</context>
<context>
    <name>SearchResultMenuOptions</name>
    <message>
        <source>Download File(s)</source>
        <translation>Скачать файл(ы)</translation>
    </message>
    <message>
        <source>Download Folder(s)</source>
        <translation>Скачать папку(и)</translation>
    </message>
    <message>
        <source>Browse Folder</source>
        <translation>Открыть папку у пользователя</translation>
    </message>
</context>
<context>
    <name>SearchResultsForm</name>
    <message>
        <source>Y</source>
        <translation>Д</translation>
    </message>
    <message>
        <source>Save Filter</source>
        <translation>Сохранить фильтр</translation>
    </message>
    <message>
        <source>Remove Filter</source>
        <translation>Удалить фильтр</translation>
    </message>
    <message>
        <source>related searches</source>
        <translation>похожие поиски</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Discard Repeated Results</source>
        <translation>Отбрасывать повторные результаты</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Справка по фильтру</translation>
    </message>
    <message>
        <source>-- saved filters</source>
        <translation>-- сохранённые фильтры</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Default Filter</source>
        <translation>Фильтр по умолчанию</translation>
    </message>
</context>
<context>
    <name>ShareForm</name>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Атрибуты</translation>
    </message>
    <message>
        <source>Requesting file list...</source>
        <translation>Запрос списка файлов...</translation>
    </message>
    <message>
        <source>No files returned. The user is either not sharing any files, or is sharing all of their files privately.</source>
        <translation>Файлы не получены. Пользователь ничего не раздаёт или раздаёт всё только избранным.</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Скачать папку</translation>
    </message>
    <message>
        <source>Queue Folder Paused</source>
        <translation>Поставить папку в очередь на паузе</translation>
    </message>
    <message>
        <source>Download File(s)</source>
        <translation>Скачать файл(ы)</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Развернуть уровень</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Развернуть уровень [%1]</translation>
    </message>
    <message>
        <source>Export Share To File</source>
        <translation>Экспортировать ресурс в файл</translation>
    </message>
    <message>
        <source>The share could not be written to %1: %2</source>
        <translation>Не удалось записать ресурс в %1: %2</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user. If this is happening to you a lot, </source>
        <translation>Не удалось установить соединение с пользователем. Если это часто случается, </translation>
    </message>
    <message>
        <source>Check here</source>
        <translation>проверьте здесь</translation>
    </message>
    <message>
        <source> to make sure that your port is open.</source>
        <translation> — открыт ли ваш порт.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Справка по фильтру</translation>
    </message>
</context>
<context>
    <name>SharedFilesRescannedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
</context>
<context>
    <name>SharedFolderScanningInProgressDialog</name>
    <message>
        <source>Folder Scanning in Progress</source>
        <translation>Идёт просмотр папок</translation>
    </message>
    <message>
        <source>Last folder scanned:</source>
        <translation>Последняя просмотренная папка:</translation>
    </message>
    <message>
        <source>last folder</source>
        <translation>последняя папка</translation>
    </message>
    <message>
        <source>Files scanned:</source>
        <translation>Просмотрено файлов:</translation>
    </message>
    <message>
        <source>file count</source>
        <translation>число файлов</translation>
    </message>
</context>
<context>
    <name>SharesForm</name>
    <message>
        <source>Expand Level</source>
        <translation>Развернуть уровень</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Свернуть всё</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Развернуть всё</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Сохранить в файл</translation>
    </message>
    <message>
        <source>Re-Browse User</source>
        <translation>Обновить просмотр пользователя</translation>
    </message>
    <message>
        <source>Upload to %1</source>
        <translation>Отдать пользователю %1</translation>
    </message>
</context>
<context>
    <name>SupportMarlpineDialog</name>
    <message>
        <source>Keep Marlpine Alive!</source>
        <translation>Поддержите Marlpine!</translation>
    </message>
    <message>
        <source>Dear Marlpine user,</source>
        <translation>Уважаемый пользователь Marlpine!</translation>
    </message>
    <message>
        <source>Marlpine is free, and does not show any advertising or include any bundled software. We rely entirely on your support to keep the system alive! As a thank you for supporting us, we offer a number of permanent and temporary perks listed on our donation page.</source>
        <translation>Marlpine бесплатен, не показывает рекламу и не устанавливает дополнительных программ. Система живёт только благодаря вашей поддержке! В благодарность мы предлагаем ряд постоянных и временных преимуществ, перечисленных на нашей странице пожертвований.</translation>
    </message>
    <message>
        <source>Take Me There!</source>
        <translation>Перейти!</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Напомнить позже</translation>
    </message>
    <message>
        <source>No, Thanks</source>
        <translation>Нет, спасибо</translation>
    </message>
</context>
<context>
    <name>TransfersForm</name>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Ход</translation>
    </message>
    <message>
        <source>ETA</source>
        <translation>Осталось</translation>
    </message>
    <message>
        <source>Kbs</source>
        <translation>КБ/с</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>Expand Folders [on]</source>
        <translation>Развернуть папки [вкл]</translation>
    </message>
    <message>
        <source>Expand Folders [off]</source>
        <translation>Развернуть папки [выкл]</translation>
    </message>
    <message>
        <source>Expand Users [on]</source>
        <translation>Развернуть пользователей [вкл]</translation>
    </message>
    <message>
        <source>Expand Users [off]</source>
        <translation>Развернуть пользователей [выкл]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Limit Download Speed to</source>
        <translation>Ограничить скорость загрузки до</translation>
    </message>
    <message>
        <source>Kilobytes Per Second</source>
        <translation>Кбайт в секунду</translation>
    </message>
    <message>
        <source>Clear Complete Downloads</source>
        <translation>Убирать завершённые загрузки</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Загрузки</translation>
    </message>
    <message>
        <source>Upload Slots</source>
        <translation>Слоты отдачи</translation>
    </message>
    <message>
        <source>Limit Upload Speed to</source>
        <translation>Ограничить скорость отдачи до</translation>
    </message>
    <message>
        <source>Clear Complete/Aborted Uploads</source>
        <translation>Убирать завершённые/прерванные отдачи</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Отдачи</translation>
    </message>
    <message>
        <source>Expand Folders</source>
        <translation>Развернуть папки</translation>
    </message>
    <message>
        <source>Expand Users</source>
        <translation>Развернуть пользователей</translation>
    </message>
    <message>
        <source>Clear Complete</source>
        <translation>Убрать завершённые</translation>
    </message>
    <message>
        <source>Open Download Folder</source>
        <translation>Открыть папку загрузок</translation>
    </message>
    <message>
        <source>Clear Complete and Aborted</source>
        <translation>Убрать завершённые и прерванные</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [off]</source>
        <translation>Завершить отдачи и выйти [выкл]</translation>
    </message>
    <message>
        <source>Finish Uploads and Quit [on]</source>
        <translation>Завершить отдачи и выйти [вкл]</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Передачи</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Завершено</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>В очереди</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Прервано</translation>
    </message>
    <message>
        <source>Local Error</source>
        <translation>Локальная ошибка</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Загружается</translation>
    </message>
    <message>
        <source>Uploading</source>
        <translation>Отдаётся</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Отказано</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>Requesting</source>
        <translation>Запрос</translation>
    </message>
    <message>
        <source>Waiting for Offset</source>
        <translation>Ожидание смещения</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Приостановлено</translation>
    </message>
    <message>
        <source>Banned</source>
        <translation>Заблокирован</translation>
    </message>
    <message>
        <source>File not shared</source>
        <translation>Файл не в общем доступе</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Отменено</translation>
    </message>
    <message>
        <source>Pending shutdown</source>
        <translation>Ожидается выключение</translation>
    </message>
    <message>
        <source>Too many files</source>
        <translation>Слишком много файлов</translation>
    </message>
    <message>
        <source>Too many megabytes</source>
        <translation>Слишком много мегабайт</translation>
    </message>
    <message>
        <source>File read error</source>
        <translation>Ошибка чтения файла</translation>
    </message>
    <message>
        <source>Disallowed extension</source>
        <translation>Недопустимое расширение</translation>
    </message>
</context>
<context>
    <name>TypeNavigatorDialog</name>
    <message>
        <source>Type Navigator</source>
        <translation>Навигатор типов</translation>
    </message>
</context>
<context>
    <name>UploadForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Filter Help</source>
        <translation>Справка по фильтру</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Атрибуты</translation>
    </message>
    <message>
        <source>Upload Folder</source>
        <translation>Отдать папку</translation>
    </message>
    <message>
        <source>Upload File(s)</source>
        <translation>Отдать файл(ы)</translation>
    </message>
    <message>
        <source>Expand Level [%1]</source>
        <translation>Развернуть уровень [%1]</translation>
    </message>
    <message>
        <source>Expand Level</source>
        <translation>Развернуть уровень</translation>
    </message>
</context>
<context>
    <name>UploadMenuOptions</name>
    <message>
        <source>Open File</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>Remove uploads</source>
        <translation>Удалить отдачи</translation>
    </message>
    <message>
        <source>Remove upload</source>
        <translation>Удалить отдачу</translation>
    </message>
</context>
<context>
    <name>UserGroupConfigDialog</name>
    <message>
        <source>Configure User Groups</source>
        <translation>Настроить группы пользователей</translation>
    </message>
    <message>
        <source>Download Priority</source>
        <translation>Приоритет загрузок</translation>
    </message>
    <message>
        <source>Defines the download priority of users belonging to this group. Users who belong to more than one group will be prioritized by their highest-ranked group.

A priority of 0 will not affect the order of downloads by users of this group relative to other downloads. A priority of 1 or more will order downloads by users of this group ahead of all other downloads, except for ones with a higher priority.</source>
        <translation>Задаёт приоритет загрузок пользователей этой группы. Пользователи из нескольких групп получают приоритет самой высокой из них.

Приоритет 0 не меняет порядок загрузок пользователей этой группы относительно других загрузок. Приоритет 1 и выше ставит загрузки пользователей этой группы впереди всех остальных, кроме загрузок с более высоким приоритетом.</translation>
    </message>
    <message>
        <source>Accept uploads from users in this group</source>
        <translation>Принимать загрузки от пользователей этой группы</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Удалить группу</translation>
    </message>
    <message>
        <source>Delete group?</source>
        <translation>Удалить группу?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user group?</source>
        <translation>Удалить эту группу пользователей?</translation>
    </message>
</context>
<context>
    <name>UserGroupsDialog</name>
    <message>
        <source>Create New Group</source>
        <translation>Новая группа</translation>
    </message>
    <message>
        <source>User Groups for</source>
        <translation>Группы пользователя</translation>
    </message>
</context>
<context>
    <name>UserInfoForm</name>
    <message>
        <source>Upload slots</source>
        <translation>Слоты отдачи</translation>
    </message>
    <message>
        <source>Free to upload?</source>
        <translation>Можно отдавать?</translation>
    </message>
    <message>
        <source>Queued uploads</source>
        <translation>Отдачи в очереди</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Запрос...</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>No user info.</source>
        <translation>Нет сведений о пользователе.</translation>
    </message>
    <message>
        <source>A connection could not be successfully formed to the user.</source>
        <translation>Не удалось установить соединение с пользователем.</translation>
    </message>
</context>
<context>
    <name>UserListForm</name>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>K/s</source>
        <translation>КБ/с</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Группы</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Заметка</translation>
    </message>
    <message>
        <source>User List</source>
        <translation>Список пользователей</translation>
    </message>
    <message>
        <source>User Info</source>
        <translation>Сведения о пользователе</translation>
    </message>
    <message>
        <source>Unshared</source>
        <translation>Доступ закрыт</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>Игнорируемые</translation>
    </message>
    <message>
        <source>Online Alerts</source>
        <translation>Уведомления о входе</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Добавить пользователя</translation>
    </message>
    <message>
        <source>Configure User Groups</source>
        <translation>Настроить группы пользователей</translation>
    </message>
    <message>
        <source>Message Users</source>
        <translation>Написать пользователям</translation>
    </message>
</context>
<context>
    <name>UserMenuOptions</name>
    <message>
        <source>Message user</source>
        <translation>Написать пользователю</translation>
    </message>
    <message>
        <source>Set user&apos;s groups</source>
        <translation>Группы пользователя</translation>
    </message>
    <message>
        <source>Remove user from list</source>
        <translation>Удалить пользователя из списка</translation>
    </message>
    <message>
        <source>Add user to list</source>
        <translation>Добавить пользователя в список</translation>
    </message>
    <message>
        <source>Browse user&apos;s files</source>
        <translation>Просмотреть файлы пользователя</translation>
    </message>
    <message>
        <source>Upload files to user</source>
        <translation>Отдать файлы пользователю</translation>
    </message>
    <message>
        <source>Get User Info</source>
        <translation>Сведения о пользователе</translation>
    </message>
    <message>
        <source>Edit user note</source>
        <translation>Изменить заметку о пользователе</translation>
    </message>
    <message>
        <source>Add user note</source>
        <translation>Добавить заметку о пользователе</translation>
    </message>
    <message>
        <source>Remove online status alert</source>
        <translation>Убрать уведомление о входе</translation>
    </message>
    <message>
        <source>Alert when user goes online</source>
        <translation>Сообщить, когда пользователь появится в сети</translation>
    </message>
    <message>
        <source>Gift Privileges</source>
        <translation>Подарить привилегии</translation>
    </message>
    <message>
        <source>Re-share files with user</source>
        <translation>Снова открыть доступ пользователю</translation>
    </message>
    <message>
        <source>Unshare files from user</source>
        <translation>Закрыть доступ к файлам для пользователя</translation>
    </message>
    <message>
        <source>Unignore user</source>
        <translation>Не игнорировать пользователя</translation>
    </message>
    <message>
        <source>Ignore user</source>
        <translation>Игнорировать пользователя</translation>
    </message>
    <message>
        <source>See User Log</source>
        <translation>Журнал пользователя</translation>
    </message>
    <message>
        <source>Private Rooms</source>
        <translation>Закрытые комнаты</translation>
    </message>
    <message>
        <source>Remove User&apos;s Membership</source>
        <translation>Исключить из участников</translation>
    </message>
    <message>
        <source>Give User Membership</source>
        <translation>Сделать участником</translation>
    </message>
    <message>
        <source>Make User Operator</source>
        <translation>Сделать оператором</translation>
    </message>
    <message>
        <source>Remove User&apos;s Operator Status</source>
        <translation>Снять статус оператора</translation>
    </message>
</context>
<context>
    <name>UserNoteDialog</name>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
</context>
</TS>
