// Loads the translation manager once against a full translation file (a translation for every
// catalogue text) and, in the same run, parses that same file bare, so the two can be compared.
// Prints one line: "parse_ms=<median of the bare parses> init_ms=<the one Init>".

#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "translate/StringList.h"
#include "translate/unStaticMessageLoader.h"
#include "translate/unTranslateForm.h"
#include "translate/unTranslate_core.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {
void writeFullTranslation(const QString &language)
{
    QDir().mkpath(language + u"en"_qs);
    ProfileIni::write(language + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);

    TStringList texts(TStringList::Order::SortedIgnoringDuplicates);
    TStaticMessageLoader::LoadStaticMessages(&texts);
    ProfileIni ini(language + u"en/fGlobalConstant.ini"_qs);
    for (const QString &text : texts.texts()) {
        ini.writeString(u"translate"_qs, EncodeIniText(u"fGlobalConstant_"_qs + text),
                        EncodeIniText(u"[en] "_qs + text));
    }
    ini.save();
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path());
    const QString language = dir.path() + u"/Language/"_qs;
    writeFullTranslation(language);
    const QString file = language + u"en/fGlobalConstant.ini"_qs;

    std::vector<double> parses;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ProfileIni ini(file);
        parses.push_back(milliseconds(timer));
        if (!ini.containsKey(u"translate"_qs, u"fGlobalConstant_Печат"_qs))
            return 1;
    }
    std::sort(parses.begin(), parses.end());

    QElapsedTimer timer;
    timer.start();
    TMultiLingualManager::Init();
    const double init = milliseconds(timer);
    if (TMultiLingualManager::TranslateText(u"Печат"_qs) != u"[en] Печат"_qs)
        return 1;

    QTextStream(stdout) << "parse_ms=" << parses[parses.size() / 2] << " init_ms=" << init
                        << Qt::endl;
    return 0;
}
