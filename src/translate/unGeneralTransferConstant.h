#pragma once

#include <QStringList>

class TVSCollectConstants;

// The two process-wide constant lists of the transfer server's texts: one to be translated and
// its untranslated origin. Both are built on first use; the program entry asks for them at
// start-up, before any window exists.
TVSCollectConstants *GeneralTransferConstants();
TVSCollectConstants *GeneralTransferConstants_origin();

// The fixed texts the lists are built from, in the order they are added (repeats included).
QStringList GeneralTransferTexts();
