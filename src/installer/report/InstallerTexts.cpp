/*
 * Builds the installer's user-facing texts in three languages and hands out the set for a chosen
 * language. Each of bulgarian(), english() and russian() fills a fresh TInstallerTexts field by
 * field, using explanation() and untrusted() to join the texts that have more than one part.
 * installer_texts() builds all three sets once, on its first call, and returns a reference to one
 * of them. Placeholders such as %1 are left in the strings for callers to fill with QString::arg.
 */
#include "InstallerTexts.h"

// The texts are kept exactly as the suite has always shown them, slips and odd letters
// included: users and their documentation know them so. An access key's "&" adds no letter.

namespace {

// The explanation holds no line feed: its two parts are joined by CR, space, CR.
QString explanation(const QString &server, const QString &client)
{
    // For example, explanation("A", "B") gives "A\r \rB": the server's part, then carriage return,
    // space, carriage return, then the client's part.
    return server + QStringLiteral("\r \r") + client;
}

// What was not run, and the setting that allows it, named as the site writes it.
QString untrusted(const QString &what, const QString &allow)
{
    // The result has two lines: `what`, a line feed, then `allow` followed by a space and the
    // setting text that permits it (file, section and key=value). For example, untrusted("X", "To
    // allow it:") gives "X" on the first line and "To allow it: " plus that setting on the second.
    return what + u'\n' + allow
           + QStringLiteral(" velmar_install.ini [liveupdate] allow_insecure=1");
}

// Builds the Bulgarian set. It is also the set installer_texts falls back to for any language it
// does not name.
TInstallerTexts bulgarian()
{
    // Starts from a default-constructed set, so any field not assigned below keeps whatever
    // TInstallerTexts gives it by default.
    TInstallerTexts t;
    t.Label2 = QStringLiteral("Велмар Софт - ERP systems");
    t.Label1 = QStringLiteral("Изберете &папка в която да се инсталира програмата");
    t.Label3 = QStringLiteral("&Език");
    t.Label7 = QStringLiteral("&Вид инсталация");
    t.Label8 = QStringLiteral("&Сървър: IP адрес");
    t.Label9 = QStringLiteral("Път до &базата данни в сървъра");
    t.Label10 = QStringLiteral("&Задай път по подразбиране");
    t.Button1 = QStringLiteral("&Откажи");
    t.Button2 = QStringLiteral("&Инсталирай");
    t.Button5 = QStringLiteral("&Откажи");
    t.Label5 = QStringLiteral("Инсталиране на програма Велмар");
    // The caption string is the same in all three sets.
    t.Caption = QStringLiteral("Велмар Софт 23.01161047");
    t.msg_enter_server = QStringLiteral("Въведете \"Сървър: IP адрес\"");
    t.msg_enter_database_path = QStringLiteral("Въведете \"Път до базата данни\"");
    t.msg_confirm_cancel = QStringLiteral("Желаете ли да спрете инсталирането на програма Велмар?");
    t.msg_downloading = QStringLiteral("Сваляне на");
    t.msg_cannot_create_folder = QStringLiteral("Не може да се създаде папката");
    // The first part says why two post-install steps were skipped; untrusted() then adds, on a
    // second line, how a site allows them.
    t.msg_downloaded_code_not_run = untrusted(
        QStringLiteral("Файловете са свалени по незащитена връзка (http) от друг компютър, "
                       "затова midas.dll не е регистрирана и преинсталирането на Firebird не е "
                       "стартирано."),
        QStringLiteral("Разрешава се с:"));
    t.proxy_login_heading = QStringLiteral("Вход в прокси сървъра");
    // %1 is the proxy's name or address; the refused text below takes it the same way.
    t.proxy_login_needed = QStringLiteral("Прокси сървърът %1 иска потребител и парола.");
    t.proxy_login_refused =
        QStringLiteral("Прокси сървърът %1 не прие потребителя и паролата. Опитайте отново.");
    t.proxy_user = QStringLiteral("&Потребител");
    // The access key sits on the second letter, so it does not clash with the user field's key on
    // the same letter.
    t.proxy_password = QStringLiteral("П&арола");
    t.proxy_log_in = QStringLiteral("&Вход");
    // %1 is the count of files not installed; files_not_installed_more takes the count of those
    // left unnamed after the ones listed.
    t.files_not_installed = QStringLiteral("Не всички файлове са инсталирани (%1 не са):");
    t.files_not_installed_more = QStringLiteral("и още %1.");
    // The end_* texts take the folder (%1) or, for the tree, configuration and language failures,
    // the reason (%1).
    t.end_cancelled =
        QStringLiteral("Инсталирането е прекъснато. Инсталацията в папката %1 не е завършена.");
    t.end_busy = QStringLiteral(
        "В папката %1 вече тече друга инсталация. Опитайте отново, когато тя завърши.");
    t.end_tree_not_fetched =
        QStringLiteral("Списъкът с файловете на програмата не можа да бъде получен: %1");
    t.end_tree_incomplete = QStringLiteral("Не всички файлове са инсталирани: %1");
    t.end_configuration =
        QStringLiteral("Настройките на програмата не можаха да бъдат записани: %1");
    t.end_language = QStringLiteral("Езиковият файл не можа да бъде избран: %1");
    t.end_no_result = QStringLiteral("Инсталирането завърши без резултат.");
    // %1 names the file whose [liveupdate] section holds the url and proxy settings.
    t.try_service_address = QStringLiteral(
        "Проверете адреса на услугата за обновяване (url в раздел [liveupdate] на %1) и прокси "
        "сървъра (proxy в същия раздел или настройките на системата) и опитайте отново.");
    t.try_proxy_login =
        QStringLiteral("Прокси сървърът иска потребител и парола: опитайте отново и ги въведете.");
    t.reinstaller_missing = QStringLiteral(
        "Програмата за преинсталиране на Firebird %1 липсва, затова не е стартирана.");
    t.log_place = QStringLiteral("Дневник на инсталирането: %1");
    // The date goes first: its format ends with "г.".
    t.update_question = QStringLiteral(
        "На %3 в папката %1 е инсталирана програма Велмар%2.\nЖелаете ли да бъде обновена? Ще "
        "се свалят само променените файлове, с настройките на инсталацията, а не с избраните в "
        "този прозорец.");
    // The leading space lets this piece follow the program's name directly as the question's %2.
    t.update_version = QStringLiteral(" версия %1");
    t.update_afresh = QStringLiteral("Инсталирай наново");
    t.update_heading = QStringLiteral("Обновяване на програма Велмар");
    t.record_unreadable =
        QStringLiteral("Записът на инсталацията в папката %1 не може да бъде прочетен:\n%2");
    t.uninstall_nothing = QStringLiteral("В папката %1 няма инсталация на програма Велмар.");
    // %1 goes on a line of its own between the question and the note that the databases stay.
    t.uninstall_question = QStringLiteral(
        "Желаете ли да премахнете програма Велмар от тази папка?\n%1\nБазата данни за вход и "
        "другите бази данни (папка DataBases) остават.");
    t.uninstall_heading = QStringLiteral("Премахване на програма Велмар");
    t.uninstall_removing = QStringLiteral("Премахване на файловете от папката %1");
    t.uninstall_bar = QStringLiteral("Премахнати файлове");
    t.uninstall_confirm_cancel = QStringLiteral(
        "Желаете ли да спрете премахването на програма Велмар? Премахнатите досега файлове няма "
        "да бъдат възстановени.");
    t.uninstall_done =
        QStringLiteral("Програма Велмар е премахната от папката %1\nПремахнати файлове: %2");
    t.uninstall_kept_changed = QStringLiteral("Останаха, защото са променени след инсталирането:");
    t.uninstall_kept_data = QStringLiteral("Останаха базите данни:");
    t.uninstall_at_restart = QStringLiteral(
        "Файловете, които се използват, ще бъдат премахнати при следващото стартиране на Windows:");
    // QString::arg fills the lowest-numbered placeholder first, wherever it stands, so %1 is still
    // the folder and %2 the count of files removed, even though %2 comes first in the text.
    t.uninstall_stopped = QStringLiteral(
        "Премахването е прекъснато. Премахнатите файлове (%2) не се възстановяват; останалите в "
        "папката %1 се премахват, като стартирате премахването отново.");
    t.uninstall_not_removed = QStringLiteral(
        "Не всички файлове в папката %1 можаха да бъдат премахнати. Записът на инсталацията "
        "остава, за да бъдат премахнати по-късно:");
    t.uninstall_failed =
        QStringLiteral("Програма Велмар не можа да бъде премахната от папката %1\n%2");
    // The set carries a locale to match its language, alongside its strings.
    t.locale = QLocale(QLocale::Bulgarian, QLocale::Bulgaria);
    // %1 and %2 are the amounts done and in total. The two rate strings differ only in the unit,
    // and the caller picks one of them.
    t.progress_megabytes = QStringLiteral("%1 от %2 МБ");
    t.progress_rate_kb = QStringLiteral("%1 КБ/с");
    t.progress_rate_mb = QStringLiteral("%1 МБ/с");
    t.progress_left = QStringLiteral("остават %1");
    // %1 is the number of seconds without data before the request is tried again.
    t.progress_stalled = QStringLiteral("няма данни от %1 с, нов опит");
    // Two entries, server first and client second, in every set, so an index chosen in one
    // language stays valid in the others.
    t.ComboBox1 = {QStringLiteral("Сървър"), QStringLiteral("Клиент")};
    // Fourteen entries in each of the three sets, with the desktop shortcut first; callers that
    // index into it rely on the count and positions being the same in every language.
    t.nodes = {
        QStringLiteral("Създай пряк път на работния плот"),
        QStringLiteral("Програма Велмар"),
        QStringLiteral("Продажби"),
        QStringLiteral("Етикети"),
        QStringLiteral("Производство"),
        QStringLiteral("Директна връзка"),
        QStringLiteral("Кухненски терминал"),
        QStringLiteral("Приемане на стока"),
        QStringLiteral("Потвърждаване на приемането"),
        QStringLiteral("Счетоводство"),
        QStringLiteral("Велмар Старт"),
        QStringLiteral("Трансферен сървър"),
        QStringLiteral("Хотел"),
        QStringLiteral("Отчитане на оборот"),
    };
    // Both parts end with a trailing space, kept as the set has it.
    t.RichEdit2 =
        explanation(QStringLiteral("Сървер - създава база данни "),
                    QStringLiteral("Клиент не се създава база данни. Посочва се път до сървъра. "));
    // Returned by value; installer_texts keeps it in a static for the life of the program.
    return t;
}

// Builds the English set, field for field the same as the Bulgarian one, with the same
// placeholders.
TInstallerTexts english()
{
    TInstallerTexts t;
    t.Label2 = QStringLiteral("Velmar Soft - ERP systems");
    t.Label1 = QStringLiteral("the program will be installd in f&older: ");
    t.Label3 = QStringLiteral("&Language");
    t.Label7 = QStringLiteral("installation &type");
    t.Label8 = QStringLiteral("&Server ip");
    t.Label9 = QStringLiteral("&database path");
    t.Label10 = QStringLiteral("set d&efault database path");
    t.Button1 = QStringLiteral("&Cancel");
    t.Button2 = QStringLiteral("&install");
    t.Button5 = QStringLiteral("&Cancel");
    t.Label5 = QStringLiteral("installing Velmar software");
    t.Caption = QStringLiteral("Velmar Soft 23.01161047");
    t.msg_enter_server = QStringLiteral("Specify Server IP");
    t.msg_enter_database_path = QStringLiteral("Specify database path");
    t.msg_confirm_cancel = QStringLiteral("Cancel installation?");
    t.msg_downloading = QStringLiteral("Downloading");
    t.msg_cannot_create_folder = QStringLiteral("Folder could not be created");
    // Same structure as the Bulgarian text: reason on the first line, the setting that allows it
    // on the second.
    t.msg_downloaded_code_not_run = untrusted(
        QStringLiteral("The program's files were downloaded over an unprotected connection "
                       "(http) from another computer, so midas.dll was not registered and the "
                       "Firebird re-installer was not started."),
        QStringLiteral("To allow it:"));
    t.proxy_login_heading = QStringLiteral("Proxy login");
    // %1 is the proxy, as in the other sets.
    t.proxy_login_needed = QStringLiteral("The proxy %1 asks for a user and password.");
    t.proxy_login_refused =
        QStringLiteral("The proxy %1 did not accept the user and password. Please try again.");
    t.proxy_user = QStringLiteral("&User");
    // Unlike the Bulgarian and Russian sets, the user, password and log-in keys here fall on
    // different first letters, so every key can sit on the first letter.
    t.proxy_password = QStringLiteral("&Password");
    t.proxy_log_in = QStringLiteral("&Log in");
    t.files_not_installed = QStringLiteral("Not every file was installed (%1 not):");
    t.files_not_installed_more = QStringLiteral("and %1 more.");
    t.end_cancelled = QStringLiteral(
        "The installation was cancelled. The installation in the folder %1 is incomplete.");
    t.end_busy = QStringLiteral(
        "Another installation into the folder %1 is running. Try again once it has ended.");
    t.end_tree_not_fetched =
        QStringLiteral("The list of the program's files could not be fetched: %1");
    t.end_tree_incomplete = QStringLiteral("Not every file was installed: %1");
    t.end_configuration = QStringLiteral("The program's configuration could not be written: %1");
    t.end_language = QStringLiteral("The language file could not be selected: %1");
    t.end_no_result = QStringLiteral("The installation ended without a result.");
    t.try_service_address = QStringLiteral(
        "Check the address of the live-update service (url in section [liveupdate] of %1) and "
        "the proxy (proxy in the same section, or the system's settings), then try again.");
    t.try_proxy_login =
        QStringLiteral("The proxy asks for a user and password: try again and give them.");
    t.reinstaller_missing =
        QStringLiteral("The Firebird re-installer %1 is missing, so it was not started.");
    t.log_place = QStringLiteral("The installation's log: %1");
    // The placeholders are %1 the folder, %2 the update_version piece and %3 the date; arg fills
    // them by number, so each language can put them in its own order.
    t.update_question = QStringLiteral(
        "The folder %1 holds an installation of Velmar%2 made on %3.\nBring it up to date? Only "
        "the files that changed are downloaded, with the installation's own settings, not those "
        "chosen in this window.");
    t.update_version = QStringLiteral(" version %1");
    t.update_afresh = QStringLiteral("Install afresh");
    t.update_heading = QStringLiteral("updating Velmar software");
    t.record_unreadable =
        QStringLiteral("The installation's record in the folder %1 cannot be read:\n%2");
    t.uninstall_nothing = QStringLiteral("%1 holds no installation of Velmar.");
    t.uninstall_question = QStringLiteral(
        "Remove Velmar from this folder?\n%1\nThe login database and the other databases (the "
        "folder DataBases) stay.");
    t.uninstall_heading = QStringLiteral("Removing Velmar");
    t.uninstall_removing = QStringLiteral("Removing the files from the folder %1");
    t.uninstall_bar = QStringLiteral("Files removed");
    t.uninstall_confirm_cancel =
        QStringLiteral("Stop removing Velmar? The files removed so far are not brought back.");
    t.uninstall_done = QStringLiteral("Velmar was removed from the folder %1\nFiles removed: %2");
    t.uninstall_kept_changed = QStringLiteral("Kept, as they changed since the installation:");
    t.uninstall_kept_data = QStringLiteral("Kept, the databases:");
    t.uninstall_at_restart = QStringLiteral("Files in use are removed when Windows next starts:");
    // As in the Bulgarian set, %2 (the count of files removed) comes before %1 (the folder) in the
    // text; arg still fills them by number.
    t.uninstall_stopped = QStringLiteral(
        "The removal was stopped. The files removed (%2) are not brought back; to remove the "
        "rest from the folder %1, run the removal again.");
    t.uninstall_not_removed = QStringLiteral(
        "Not every file in the folder %1 could be removed. The installation's record stays, so "
        "that they can be removed later:");
    t.uninstall_failed = QStringLiteral("Velmar could not be removed from the folder %1\n%2");
    // The English set uses the United Kingdom locale.
    t.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    t.progress_megabytes = QStringLiteral("%1 of %2 MB");
    t.progress_rate_kb = QStringLiteral("%1 kB/s");
    t.progress_rate_mb = QStringLiteral("%1 MB/s");
    t.progress_left = QStringLiteral("%1 left");
    t.progress_stalled = QStringLiteral("no data for %1 s, trying again");
    // The same order as the other sets: server, then client.
    t.ComboBox1 = {QStringLiteral("Server"), QStringLiteral("Client")};
    // The tenth entry starts with a non-Latin letter (see its comment), so matching it as a plain
    // ASCII string fails.
    t.nodes = {
        QStringLiteral("Create a shortcut on the desktop"),
        QStringLiteral("Store"),
        QStringLiteral("Sales"),
        QStringLiteral("Labels"),
        QStringLiteral("Production"),
        QStringLiteral("Direct connection"),
        QStringLiteral("kitchen terminal"),
        QStringLiteral("Receiving goods"),
        QStringLiteral("Confirmation of acceptance"),
        QStringLiteral("\u0410ccounting"), // the first letter is the Cyrillic capital A
        QStringLiteral("Velmar Start"),
        QStringLiteral("Transfer server"),
        QStringLiteral("Hotel"),
        QStringLiteral("Reporting turnover"),
    };
    // Joined with "\r \r" like the other sets' explanations, so there is no line feed in it.
    t.RichEdit2 = explanation(
        QStringLiteral("Server - creates a database "),
        QStringLiteral("Client does not create a database. A path to the server is specified. "));
    return t;
}

// Builds the Russian set, with the same fields and placeholders as the other two.
TInstallerTexts russian()
{
    TInstallerTexts t;
    t.Label2 = QStringLiteral("Velmarsoft ERP systems");
    t.Label1 = QStringLiteral("Программа уснановит Velmar в следующую &папку:");
    t.Label3 = QStringLiteral("&Язык");
    t.Label7 = QStringLiteral("&Тип установочная");
    t.Label8 = QStringLiteral("IP-адрес &сервера");
    t.Label9 = QStringLiteral("Путь к &базе данных");
    t.Label10 = QStringLiteral("&Набор путь к базе данных по умолчанию");
    t.Button1 = QStringLiteral("&Отмена");
    t.Button2 = QStringLiteral("Yст&анавливать"); // the first letter is the Latin capital Y
    t.Button5 = QStringLiteral("&Откажи");        // the Bulgarian word in the Russian set too
    t.Label5 = QStringLiteral("Установка программного обеспечения velmar");
    t.Caption = QStringLiteral("Velmar Soft 23.01161047");
    t.msg_enter_server = QStringLiteral("Введите IP-адрес сервера");
    t.msg_enter_database_path = QStringLiteral("Указать путь к базе данных");
    t.msg_confirm_cancel = QStringLiteral("Отменить установку программного обеспечения Velmar?");
    t.msg_downloading = QStringLiteral("загрузка");
    t.msg_cannot_create_folder = QStringLiteral("Создать папку невозможно");
    // The same two-line form that untrusted() gives the other sets; only the wording of the prefix
    // changes.
    t.msg_downloaded_code_not_run = untrusted(
        QStringLiteral("Файлы загружены по незащищённому соединению (http) с другого "
                       "компьютера, поэтому midas.dll не зарегистрирована и переустановка "
                       "Firebird не запущена."),
        QStringLiteral("Разрешить:"));
    t.proxy_login_heading = QStringLiteral("Вход на прокси-сервер");
    t.proxy_login_needed =
        QStringLiteral("Прокси-сервер %1 запрашивает имя пользователя и пароль.");
    t.proxy_login_refused =
        QStringLiteral("Прокси-сервер %1 не принял имя пользователя и пароль. Попробуйте ещё раз.");
    t.proxy_user = QStringLiteral("&Пользователь");
    // The key is on the second letter, for the same reason as the Bulgarian password field: the
    // user field's key is the first letter, the same one.
    t.proxy_password = QStringLiteral("П&ароль");
    t.proxy_log_in = QStringLiteral("&Войти");
    t.files_not_installed = QStringLiteral("Установлены не все файлы (не установлено: %1):");
    t.files_not_installed_more = QStringLiteral("и ещё %1.");
    t.end_cancelled = QStringLiteral("Установка прервана. Установка в папке %1 не завершена.");
    t.end_busy = QStringLiteral(
        "В папку %1 уже идёт другая установка. Повторите попытку, когда она завершится.");
    t.end_tree_not_fetched = QStringLiteral("Не удалось получить список файлов программы: %1");
    t.end_tree_incomplete = QStringLiteral("Установлены не все файлы: %1");
    t.end_configuration = QStringLiteral("Не удалось записать настройки программы: %1");
    t.end_language = QStringLiteral("Не удалось выбрать языковой файл: %1");
    t.end_no_result = QStringLiteral("Установка завершилась без результата.");
    t.try_service_address = QStringLiteral(
        "Проверьте адрес службы обновления (url в разделе [liveupdate] файла %1) и "
        "прокси-сервер (proxy в том же разделе или настройки системы), затем повторите попытку.");
    t.try_proxy_login = QStringLiteral(
        "Прокси-сервер запрашивает имя пользователя и пароль: повторите попытку и введите их.");
    t.reinstaller_missing =
        QStringLiteral("Программа переустановки Firebird %1 отсутствует, поэтому она не запущена.");
    t.log_place = QStringLiteral("Журнал установки: %1");
    // %3 is the date and %2 the version piece (" версии %1"), which follows the program's name
    // directly.
    t.update_question = QStringLiteral(
        "В папке %1 есть установка программы Velmar%2 от %3.\nОбновить её? Будут загружены "
        "только изменённые файлы, с параметрами этой установки, а не выбранными в этом окне.");
    t.update_version = QStringLiteral(" версии %1");
    t.update_afresh = QStringLiteral("Установить заново");
    t.update_heading = QStringLiteral("Обновление программного обеспечения velmar");
    t.record_unreadable =
        QStringLiteral("Не удаётся прочитать запись об установке в папке %1:\n%2");
    t.uninstall_nothing = QStringLiteral("В папке %1 нет установки программы Velmar.");
    t.uninstall_question = QStringLiteral(
        "Удалить программу Velmar из этой папки?\n%1\nБаза данных входа и остальные базы данных "
        "(папка DataBases) сохраняются.");
    t.uninstall_heading = QStringLiteral("Удаление программы Velmar");
    t.uninstall_removing = QStringLiteral("Удаление файлов из папки %1");
    t.uninstall_bar = QStringLiteral("Удалено файлов");
    t.uninstall_confirm_cancel = QStringLiteral(
        "Остановить удаление программы Velmar? Уже удалённые файлы не будут восстановлены.");
    t.uninstall_done = QStringLiteral("Программа Velmar удалена из папки %1\nУдалено файлов: %2");
    t.uninstall_kept_changed = QStringLiteral("Сохранены, так как изменены после установки:");
    t.uninstall_kept_data = QStringLiteral("Сохранены базы данных:");
    t.uninstall_at_restart =
        QStringLiteral("Используемые файлы будут удалены при следующем запуске Windows:");
    // %2 (files removed) again comes before %1 (folder) in the text; arg fills them by number.
    t.uninstall_stopped = QStringLiteral(
        "Удаление прервано. Удалённые файлы (%2) не восстанавливаются; чтобы удалить остальное из "
        "папки %1, запустите удаление снова.");
    t.uninstall_not_removed = QStringLiteral(
        "Не все файлы в папке %1 удалось удалить. Запись об установке сохранена, чтобы удалить "
        "их позже:");
    t.uninstall_failed = QStringLiteral("Не удалось удалить программу Velmar из папки %1\n%2");
    // The locale for Russian, in Russia.
    t.locale = QLocale(QLocale::Russian, QLocale::Russia);
    t.progress_megabytes = QStringLiteral("%1 из %2 МБ");
    t.progress_rate_kb = QStringLiteral("%1 КБ/с");
    t.progress_rate_mb = QStringLiteral("%1 МБ/с");
    t.progress_left = QStringLiteral("осталось %1");
    t.progress_stalled = QStringLiteral("нет данных %1 с, повторная попытка");
    // Server first and client second, as in every set.
    t.ComboBox1 = {QStringLiteral("Сервер"), QStringLiteral("Клиент")};
    t.nodes = {
        QStringLiteral("Создайте ярлык на рабочем столе"),
        QStringLiteral("Программа Велмар"),
        QStringLiteral("Продажи"),
        QStringLiteral("Етикетки"),
        QStringLiteral("Производство"),
        QStringLiteral("Прямая ссылка"),
        QStringLiteral("Кухня терминал"),
        QStringLiteral("Приемка товара"),
        QStringLiteral("Подтверждение о принятии"),
        QStringLiteral("Бухгалтерия"),
        QStringLiteral("Велмар Старт"),
        QStringLiteral("Трансфер сервер"),
        QStringLiteral("Отель"),
        QStringLiteral("Учет оборота"),
    };
    // Unlike the Bulgarian and English texts, both parts here have the " - " separator after the
    // role's name.
    t.RichEdit2 = explanation(
        QStringLiteral("Сервер - создает база данных "),
        QStringLiteral("Клиент - не создает база данных. Указать путь к базе данных. "));
    return t;
}

} // namespace

// Returns a reference to a set that lives until the program exits, so callers may keep it; they
// never own it.
const TInstallerTexts &installer_texts(TLanguage language)
{
    // Function-local statics are built once, on the first call, and C++ makes that first
    // construction thread-safe. All three sets are built then, whichever language was asked for,
    // and later calls only pick among them.
    static const TInstallerTexts Bulgarian = bulgarian();
    static const TInstallerTexts English = english();
    static const TInstallerTexts Russian = russian();
    // The switch has no default, so any TLanguage value it does not list, as well as lBulgara,
    // reaches the return below the switch.
    switch (language) {
    case lEnglish:
        return English;
    case lRussian:
        return Russian;
    // Breaking out of the switch here sends Bulgarian along the same path as the fallback, instead
    // of returning it twice.
    case lBulgara:
        break;
    }
    // The fallback: Bulgarian, for lBulgara and for any value the switch does not list.
    return Bulgarian;
}
