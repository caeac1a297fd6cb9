#pragma once

#include "platform/VelmarError.h"

// A request that did not get through to the service, or that the service stopped answering.
// Asking again may help; the kind lets a caller say what to do about it.
class TransferFailure : public VelmarError
{
public:
    enum class Kind {
        Unreachable, // no connection to the service
        Stalled,     // it sent nothing, or too little to count, for a while (TransferWatchdog)
    };

    TransferFailure(Kind kind, QString message)
        : VelmarError(std::move(message))
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
