#include "unTranslate_core.h"

#include "TranslationCodec.h"
#include "VSCollectConstants.h"
#include "unStaticMessageLoader.h"
#include "unTranslateForm.h"
#include "platform/VelmarError.h"

#include <QMutexLocker>

TMultiLingualManager::TMultiLingualManager()
{
    throw VelmarError(QStringLiteral("Don't call Create constructor directly!\r"
                                     "Use \"TMultiLingualManager.GetInstance\" method instead."));
}

TMultiLingualManager::TMultiLingualManager(PrivateTag)
    : FTranslatedGlobalWordsList(std::make_unique<TVSCollectConstants>())
    , FBulgarianGlobalWordsList(std::make_unique<TVSCollectConstants>())
    , FWordsToTranslate(std::make_unique<TStringList>(TStringList::Order::SortedIgnoringDuplicates,
                                                      Qt::CaseSensitive))
{
    FTranslatedGlobalWordsList->SetName(QStringLiteral("fGlobalConstant"));
}

TMultiLingualManager::~TMultiLingualManager() = default;

TMultiLingualManager *TMultiLingualManager::GetInstance()
{
    // Created once, even when two threads ask first at the same moment; it lives until the
    // process ends, so a loader still running at exit never finds it gone.
    static TMultiLingualManager *const instance = new TMultiLingualManager(PrivateTag());
    return instance;
}

void TMultiLingualManager::Init()
{
    TMultiLingualManager *self = GetInstance();
    QMutexLocker lock(&self->FWordsListLock);
    TStaticMessageLoader::LoadStaticMessages(self->FWordsToTranslate.get());
    self->FTranslatedGlobalWordsList->SetWords(self->FWordsToTranslate->texts());
    self->FBulgarianGlobalWordsList->SetWords(self->FTranslatedGlobalWordsList->Words());
    TTranslate::Translate_CollectConstants(self->FTranslatedGlobalWordsList.get(), QString(),
                                           QString());
}

QString TMultiLingualManager::TranslateText(const QString &AText)
{
    TMultiLingualManager *self = GetInstance();
    QMutexLocker lock(&self->FWordsListLock);
    const QString result = self->FTranslatedGlobalWordsList->GetValue(AText);
    return IsBlankText(result) ? AText : result;
}

QString TMultiLingualManager::GetOriginalText(const QString &AText)
{
    TMultiLingualManager *self = GetInstance();
    QMutexLocker lock(&self->FWordsListLock);
    const QString result = self->FTranslatedGlobalWordsList->GetKey(AText);
    return IsBlankText(result) ? AText : result;
}

void TMultiLingualManager::OpenTranslateForm()
{
    TMultiLingualManager *self = GetInstance();
    // The editor reads the tables as it opens; a loader still filling them finishes first.
    QMutexLocker lock(&self->FWordsListLock);
    TTranslate::Execute(self->FBulgarianGlobalWordsList.get(),
                        self->FTranslatedGlobalWordsList.get(), QString());
    TTranslate::Translate_CollectConstants(self->FTranslatedGlobalWordsList.get(), QString(),
                                           QString());
}

TLoadingTranslateSystem::TLoadingTranslateSystem()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TLoadingTranslateSystem::run()
{
    // A failed load leaves the tables as far as they were filled; look-ups answer from them.
    try {
        TMultiLingualManager::Init();
    } catch (...) {
    }
}
