#include "platform/Terminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

class tst_Terminal : public QObject
{
    Q_OBJECT

private slots:
    void writesUtf8ToFile_data();
    void writesUtf8ToFile();
    void writesCharactersToConsole_data();
    void writesCharactersToConsole();
};

// The texts the unattended installer writes, and what a console shows of each on its first line.
static void addTexts()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QStringLiteral("Installed into C:\\Velmar 6\n")
                           << QStringLiteral("Installed into C:\\Velmar 6");
    QTest::newRow("cyrillic") << QStringLiteral("Инсталирано в C:\\Велмар 6\n")
                              << QStringLiteral("Инсталирано в C:\\Велмар 6");
    QTest::newRow("surrogate-pair")
        << QStringLiteral("готово \U0001F680") << QStringLiteral("готово \U0001F680");
    QTest::newRow("redraw") << QStringLiteral("\r[ 10%] дълъг файл.txt\r[ 40%] файл\033[K")
                            << QStringLiteral("[ 40%] файл");
}

void tst_Terminal::writesUtf8ToFile_data()
{
    addTexts();
}

// A pipe or a log gets the text's UTF-8 bytes, after what the C stream held before it.
void tst_Terminal::writesUtf8ToFile()
{
    QFETCH(QString, text);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("out.txt"));
    // Binary, so that the bytes read back are those written on every system.
    std::FILE *stream = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(stream);
    std::fputs("before ", stream);
    write_text(stream, text);
    std::fclose(stream);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), "before " + text.toUtf8());
}

void tst_Terminal::writesCharactersToConsole_data()
{
    addTexts();
}

// A console shows the characters themselves, whatever its code page, and redraws the line.
void tst_Terminal::writesCharactersToConsole()
{
#ifndef Q_OS_WIN
    QSKIP("A terminal here takes UTF-8 bytes, as a file does");
#else
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The test's output goes to a file and it may have no console: one of its own then (none is
    // made when it has one), and a blank screen buffer for each row.
    AllocConsole();
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE)
        QSKIP("No console could be made");
    std::FILE *stream = _fdopen(_open_osfhandle(intptr_t(buffer), _O_WRONLY), "w");
    QVERIFY(stream);
    // As the program sees its console: with the redrawing sequences understood.
    QVERIFY(is_redrawable_terminal(stream));
    // Byte by byte in a code page that has no Cyrillic, unless the text goes as characters.
    const UINT codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(437);
    write_text(stream, text);
    std::fflush(stream);
    SetConsoleOutputCP(codePage);

    wchar_t characters[256] = {};
    DWORD read = 0;
    QVERIFY(ReadConsoleOutputCharacterW(buffer, characters, 256, COORD{0, 0}, &read));
    std::fclose(stream);
    // Wine's console moves back for "\r" but keeps the erasing sequence as characters.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QEXPECT_FAIL("redraw", "Wine's console does not erase to the end of the line", Continue);
    QCOMPARE(QString::fromWCharArray(characters, int(read)).trimmed(), shown);
#endif
}

QTEST_MAIN(tst_Terminal)
#include "tst_terminal.moc"
