// Loads the translation manager once against a full translation file (a translation for every
// catalogue text) and, in the same run and in the same state, reads that same file bare: opened
// and every translation in it read once by its key, the keys made beforehand (the reader decodes
// a line only when it is asked for, so opening alone reads no text). Init runs once per process,
// so each side is timed once per run and the script compares the runs.
// Runs in the locale named as its argument, bg_BG when none is given.
// Prints one line: "parse_ms=<the bare read> init_ms=<the Init>".

#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "translate/StringList.h"
#include "translate/TranslationCodec.h"
#include "translate/unStaticMessageLoader.h"
#include "translate/unTranslate_core.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Writes a translation of every catalogue text and returns their keys.
QStringList writeFullTranslation(const QString &language)
{
    QDir().mkpath(language + u"en"_qs);
    ProfileIni::write(language + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);

    TStringList texts(TStringList::Order::SortedIgnoringDuplicates);
    TStaticMessageLoader::LoadStaticMessages(&texts);
    ProfileIni ini(language + u"en/fGlobalConstant.ini"_qs);
    QStringList keys;
    for (const QString &text : texts.texts()) {
        keys.append(EncodeIniText(u"fGlobalConstant_"_qs + text));
        ini.writeString(u"translate"_qs, keys.constLast(), EncodeIniText(u"[en] "_qs + text));
    }
    ini.save();
    return keys;
}

// Reads the value of each of `keys` from the file's section "translate"; returns how many it has.
qsizetype readEvery(const ProfileIni &ini, const QStringList &keys)
{
    qsizetype found = 0;
    for (const QString &key : keys)
        found += ini.find(u"translate"_qs, key).has_value();
    return found;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Init sorts the catalogue by the locale's collation. The suite runs in a Bulgarian (or
    // Russian, English) locale, never in the C locale a build machine often has, where Qt
    // skips collation and Init would look cheaper than it is on any user's computer. A name
    // Qt does not know would fall back to that C locale, so it is refused.
    const QString localeName = app.arguments().value(1, u"bg_BG"_qs);
    const QLocale locale(localeName);
    if (locale.name() != localeName) {
        QTextStream(stderr) << "unknown locale " << localeName << Qt::endl;
        return 2;
    }
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path());
    const QString language = dir.path() + u"/Language/"_qs;
    const QStringList keys = writeFullTranslation(language);
    const QString file = language + u"en/fGlobalConstant.ini"_qs;

    // An untimed read first: the timed read then finds the file cached and its code run once,
    // as Init, which follows it, does (the set-up above has run the catalogue code). The timed
    // read leaves out freeing the document; Init's time includes it.
    if (readEvery(ProfileIni(file), keys) != keys.size())
        return 1;

    double parse = 0;
    {
        QElapsedTimer timer;
        timer.start();
        const ProfileIni ini(file);
        const qsizetype found = readEvery(ini, keys);
        parse = milliseconds(timer);
        if (found != keys.size())
            return 1;
    }

    QElapsedTimer timer;
    timer.start();
    TMultiLingualManager::Init();
    const double init = milliseconds(timer);
    if (TMultiLingualManager::TranslateText(u"Печат"_qs) != u"[en] Печат"_qs)
        return 1;

    QTextStream(stdout) << "parse_ms=" << parse << " init_ms=" << init << Qt::endl;
    return 0;
}
