/*
 * Checks that TranslationLanguages::scan lists a base language first, then one entry for each
 * subfolder whose information.ini gives a non-blank caption under "settings"/"language". Each case
 * builds a layout in a temporary directory, scans it with a form ini name, and compares
 * "folder=caption" strings along with each entry's fullPath and iniFilePath. A separate case makes
 * one information.ini larger than ProfileIni::MaxFileSize and expects a VelmarError naming that
 * file, with the base entry already in the list.
 */
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"
#include "translate/TranslationLanguages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_TranslationLanguages : public QObject
{
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
    void unreadableInformationStopsTheScan();
};

namespace {

// A language folder with a language named `caption` in "settings"/"language" of its
// information.ini.
void addLanguage(const QString &root, const QString &folder, const QString &caption)
{
    QDir(root).mkpath(folder);
    ProfileIni::write(root + folder + u"/information.ini"_qs, u"settings"_qs, u"language"_qs,
                      caption);
}

// What a scan found, as "folder=caption" in the folders' order: the order the file system
// lists them in is no order to compare.
QStringList found(const QList<TLanguageInfo> &languages)
{
    QStringList found;
    for (const TLanguageInfo &language : languages)
        found.append(language.Folder + u'=' + language.Caption);
    // Starting at the second element leaves the base entry, which the scan puts first, in place
    // and sorts only the folders.
    std::sort(found.begin() + 1, found.end());
    return found;
}

} // namespace

void tst_TranslationLanguages::scan_data()
{
    QTest::addColumn<QStringList>("layout"); // "folder=caption"; a caption of "-": no file
    QTest::addColumn<QStringList>("expected");

    // The base language has no folder, so it shows as an empty name before the '='; every row
    // expects it first.
    const QString base = u"=Български"_qs;
    QTest::newRow("base-only") << QStringList{} << QStringList{base};
    // Listed as ru then en, yet expected as en then ru, because found() sorts everything after the
    // base entry.
    QTest::newRow("two-languages") << QStringList{u"ru=Русский"_qs, u"en=English"_qs}
                                   << QStringList{base, u"en=English"_qs, u"ru=Русский"_qs};
    QTest::newRow("blank-caption-left-out")
        << QStringList{u"en=English"_qs, u"de=  "_qs} << QStringList{base, u"en=English"_qs};
    QTest::newRow("no-information-left-out")
        << QStringList{u"en=English"_qs, u"old=-"_qs} << QStringList{base, u"en=English"_qs};
}

void tst_TranslationLanguages::scan()
{
    QFETCH(QStringList, layout);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    for (const QString &entry : layout) {
        const QString folder = entry.section(u'=', 0, 0);
        const QString caption = entry.section(u'=', 1);
        // A "-" caption makes the folder with no information.ini in it.
        if (caption == u"-")
            QDir(root).mkpath(folder);
        else
            addLanguage(root, folder, caption);
    }
    // The folder's own information.ini, and a folder in the place of a language's, name none.
    ProfileIni::write(root + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);
    QDir(root).mkpath(u"odd/information.ini"_qs);

    QList<TLanguageInfo> languages;
    TranslationLanguages::scan(root, u"TfmSample.ini"_qs, languages);
    QCOMPARE(found(languages), expected);
    // The base entry points at the root itself and has no form ini file.
    QCOMPARE(languages.first().fullPath, root);
    QCOMPARE(languages.first().iniFilePath, QString());
    for (const TLanguageInfo &language : languages.sliced(1)) {
        QCOMPARE(language.fullPath, root + language.Folder);
        // The folder path needs no separator of its own, since root already ends in '/', while the
        // ini path joins with the native separator.
        QCOMPARE(language.iniFilePath,
                 root + language.Folder + QDir::separator() + u"TfmSample.ini"_qs);
    }
}

void tst_TranslationLanguages::unreadableInformationStopsTheScan()
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QDir(root).mkpath(u"en"_qs);
    QFile information(root + u"en/information.ini"_qs);
    QVERIFY(information.open(QIODevice::WriteOnly));
    // One byte over the limit is enough for the scan to reject the file.
    QVERIFY(information.resize(ProfileIni::MaxFileSize + 1)); // sparse: no disk taken
    information.close();

    QList<TLanguageInfo> languages;
    try {
        TranslationLanguages::scan(root, u"TfmSample.ini"_qs, languages);
        QFAIL("the scan went through");
    } catch (const VelmarError &error) {
        // The message is expected to show the path with native separators; on failure the message
        // itself is printed.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(information.fileName())),
                 qPrintable(error.message()));
    }
    // The base language is there all the same.
    QCOMPARE(found(languages), QStringList{u"=Български"_qs});
}

QTEST_GUILESS_MAIN(tst_TranslationLanguages)
#include "tst_translationlanguages.moc"
