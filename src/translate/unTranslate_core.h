#pragma once

#include "StringList.h"

#include <QRecursiveMutex>
#include <QString>
#include <QThread>

#include <memory>

class TVSCollectConstants;

// The process-wide keeper of the texts the suite builds in code: every catalogue text in the
// base language and in the language selected on this computer, with look-ups both ways.
// Reached through GetInstance; the public constructor refuses to make a second keeper.
class TMultiLingualManager
{
public:
    // Always raises VelmarError: the keeper is reached through GetInstance only.
    TMultiLingualManager();
    TMultiLingualManager(const TMultiLingualManager &) = delete;
    TMultiLingualManager &operator=(const TMultiLingualManager &) = delete;

    static TMultiLingualManager *GetInstance();

    // Fills the keeper from the catalogue and applies the selected language. Runs once, on
    // the loader thread; failures reach the caller with the lock released.
    static void Init();
    // The text in the selected language, or `AText` itself.
    static QString TranslateText(const QString &AText);
    // The base-language text whose translation is `AText`, or `AText` itself.
    static QString GetOriginalText(const QString &AText);
    // Opens the translation editor on the keeper's texts and applies the selected language
    // again. Waits for a loading under way to finish first.
    static void OpenTranslateForm();

private:
    struct PrivateTag
    {
    };
    explicit TMultiLingualManager(PrivateTag);
    ~TMultiLingualManager();

    QRecursiveMutex FWordsListLock;
    std::unique_ptr<TVSCollectConstants> FTranslatedGlobalWordsList;
    std::unique_ptr<TVSCollectConstants> FBulgarianGlobalWordsList;
    std::unique_ptr<TStringList> FWordsToTranslate;
};

// Fills the translation manager on a thread of its own, then deletes itself.
class TLoadingTranslateSystem final : public QThread
{
    Q_OBJECT

public:
    // Starts the thread at once.
    TLoadingTranslateSystem();

protected:
    void run() override;
};
